/*
 * Builds the element class descriptions of the speed button and the slider: the name kept in the
 * screens file, the item that adds one in the designer, the dialog page, a factory, and the
 * property rows that read and write each stored value. The slider's Min, Max and Position rows are
 * deferred: their values arrive in the map of the loaded hook, which applies them together after
 * the rest of the record.
 */
#include "kalvero/screens/elements/ElementRooms.h"

#include "kalvero/screens/ScreenServices.h"
#include "kalvero/screens/elements/navigation/PNavigation.h"
#include "kalvero/screens/elements/navigation/SliderPage.h"
#include "kalvero/screens/elements/TitlePage.h"
#include "kalvero/screens/elements/PropertyRows.h"

namespace kalvero {

using namespace rows;

ElementClass SpeedButtonClass()
{
    using W = TPSpeedButton;
    ElementClass c;
    c.name = "TPSpeedButton";
    c.addItem = {"ButtonGadget1", "Przycisk", nullptr, 100};
    // Runs when the designer adds a new button: the stored caption is set from ScreenStr and the
    // width becomes 80 with the height kept.
    c.added = [](QWidget& w) {
        SetStoredProperty(w, "Caption", screens::StreamValue::Str(ScreenStr(40029).toStdString()));
        w.resize(80, w.height());
    };
    c.dialogMode = 11;
    c.dialogPage = PageMaker<TNavigationPage>();
    c.create = [](QWidget* parent) -> QWidget* { return new TPSpeedButton(parent); };
    auto& p = c.properties;
    AddControlRows<W>(p, kHandCursor);
    p.push_back(CaptionProp<W>());
    p.push_back(FlagProp<W>("Flat", &W::Flat));
    AddFont<W>(p);
    p.push_back(NotParent<W>("ParentFont"));
    p.push_back(VisibleProp<W>());
    return c;
}

ElementClass TrackBarClass()
{
    using W = TPTrackBar;
    ElementClass c;
    c.name = "TPTrackBar";
    c.addItem = {"Suwak1", "Suwak", nullptr, 90};
    c.dialogMode = 13;
    c.dialogPage = PageMaker<TSliderPage>();
    c.create = [](QWidget* parent) -> QWidget* { return new TPTrackBar(parent); };
    auto& p = c.properties;
    AddControlRows<W>(p, kHandCursor);
    // A stored range is applied whole, so a stored Min above the new slider's Max is kept.
    p.push_back(Deferred(Typed<W, int>("Max", [](const W& w) { return IntOr(w.maximum(), 10); }, ToInt,
                                       [](W& w, int v) { w.setMaximum(v); })));
    p.push_back(Deferred(Typed<W, int>("Min", [](const W& w) { return IntOr(w.minimum(), 0); }, ToInt,
                                       [](W& w, int v) { w.setMinimum(v); })));
    // Through the property by name (the slider of another slider): the handler runs.
    p.push_back(Deferred(Typed<W, int>("Position", [](const W& w) { return IntOr(w.value(), 0); }, ToInt,
                                       [](W& w, int v) { w.setValue(v); })));
    // Any other name is horizontal, as before.
    p.push_back(Prop<W>(
        "Orientation",
        [](const W& w) -> std::optional<StreamValue> {
            // Vertical is always written; horizontal, the constructor's orientation, only when
            // StoringEveryValue asks for every value, otherwise the row is left out.
            if (w.orientation() == Qt::Vertical)
                return StreamValue::Ident("trVertical");
            if (StoringEveryValue())
                return StreamValue::Ident("trHorizontal");
            return std::nullopt;
        },
        [](W& w, const StreamValue& v) {
            // Returns false for any stream value that is not an identifier.
            if (v.type != screens::vaIdent)
                return false;
            w.setOrientation(v.bytes == "trVertical" ? Qt::Vertical : Qt::Horizontal);
            return true;
        }));
    // The two identifiers offered as choices for this row.
    p.back().choices = {"trHorizontal", "trVertical"};
    p.push_back(VisibleProp<W>());
    // Runs after the record is read: each of Min, Max and Position falls back to the slider's
    // current value when it is absent or not an integer.
    c.loaded = [](QWidget& widget, const std::map<std::string, StreamValue>& deferred) {
        auto& w = static_cast<W&>(widget);
        auto get = [&](const char* n, int current) {
            const auto it = deferred.find(n);
            const auto x = it == deferred.end() ? std::nullopt : it->second.Integer();
            return x ? static_cast<int>(*x) : current;
        };
        // setRange may clamp the position and emit valueChanged, which would run BnClick and write
        // to the Hint target while loading; signals are blocked around it and the earlier blocking
        // state is restored.
        const bool was = w.blockSignals(true);
        w.setRange(get("Min", w.minimum()), get("Max", w.maximum()));
        w.blockSignals(was);
        // The position comes last, inside the new range, and without running the handler.
        w.SetPositionQuietly(get("Position", w.value()));
    };
    return c;
}

} // namespace kalvero
