/*
 * Describes the TPGauge screen element to the editor: its name, its entry for adding it, its
 * dialog page, how to create it, and how it binds and refreshes in a running screen. The property
 * list gives the stream names and the getters and setters used to read and write a stored gauge,
 * in an order that matters. MinValue, MaxValue and Progress are deferred and applied together by
 * the loaded hook through SetRange, so neither bound is refused against the other's old value.
 */
#include "kalvero/screens/elements/ElementRooms.h"

#include "kalvero/screens/ElementRun.h"

#include "kalvero/screens/elements/PropertyRows.h"
#include "kalvero/screens/elements/gauge/GaugePage.h"
#include "kalvero/screens/elements/gauge/PGauge.h"

namespace kalvero {

using namespace rows;

ElementClass GaugeClass()
{
    using W = TPGauge;
    ElementClass c;
    c.name = "TPGauge";
    c.addItem = {"Pole1", "&Pole", nullptr, 10};
    c.bindings = {{"Hint", "Text"}};
    c.dialogMode = 4;
    c.dialogPage = PageMaker<TGaugePage>();
    c.create = [](QWidget* parent) -> QWidget* { return new TPGauge(parent); };
    // Binding in edit mode puts back the stored colours and progress. In both modes the text shown
    // is then driven by the bound value.
    c.bind = [](QWidget& w, TElementRun& run) {
        auto& gauge = static_cast<TPGauge&>(w);
        // Edit mode shows the design; run mode the values from the first refresh on.
        if (run.EditMode())
            gauge.ShowStored();
        BindShownValue(gauge, run, [&gauge](const QString& text) { gauge.ShowValueText(text); });
    };
    c.refresh = [](QWidget& w, TElementRun& run) {
        auto& gauge = static_cast<TPGauge&>(w);
        // A gauge with no variable keeps its design values.
        if (!gauge.Tag)
            return;
        double value = 0;
        gauge.ShowValueText(run.ValueText(*gauge.Tag, &value));
        // Uses the non-storing ShowProgress, so run-time values and the limit colours they pick
        // never overwrite the stored design values.
        gauge.ShowProgress(static_cast<float>(value));
    };
    auto& p = c.properties;
    AddControlRows<W>(p);
    // After the bounds, so that a read gauge is placed from the bounds it was stored with.
    p.push_back(EnumProp<W>("Align", kAlignNames, alNone, [](const W& w) { return w.Align(); },
                            [](W& w, int v) { w.SetAlign(TAlign(v)); }));
    p.push_back(Typed<W, TColor>("Color", [](const W& w) { return ColorOr(w.Color, clBtnFace); }, ToColor,
                                 [](W& w, TColor v) { w.Color = v; }));
    p.push_back(Typed<W, bool>("Enabled", [](const W& w) { return BoolOr(w.isEnabled(), true); }, ToBool,
                               [](W& w, bool v) { w.setEnabled(v); }));
    p.push_back(EnumProp<W>("Kind", kGaugeKindNames, gkText, [](const W& w) { return w.Kind(); },
                            [](W& w, int v) { w.SetKind(TGaugeKind(v)); }));
    p.push_back(Typed<W, bool>("ShowText", [](const W& w) { return BoolOr(w.ShowText(), true); }, ToBool,
                               [](W& w, bool v) { w.SetShowText(v); }));
    AddFont<W>(p);
    p.push_back(EnumProp<W>("BorderStyle", kBorderStyleNames, rsSingle, [](const W& w) { return w.BorderStyle(); },
                            [](W& w, int v) { w.SetBorderStyle(TBStyle(v)); }));
    // Writes the stored colour, not the shown one, so a colour set by ChangeColor at run time is
    // never written.
    p.push_back(Typed<W, TColor>("ForeColor", [](const W& w) { return ColorOr(w.StoredForeColor(), 0); }, ToColor,
                                 [](W& w, TColor v) { w.SetForeColor(v); }));
    p.push_back(Typed<W, TColor>("BackColor", [](const W& w) { return ColorOr(w.StoredBackColor(), 0xFFFFFF); }, ToColor,
                                 [](W& w, TColor v) { w.SetBackColor(v); }));
    // The index is stored as a plain field, and no colour setter is called when it is read.
    p.push_back(Typed<W, int>("ForeIndex", [](const W& w) { return IntOr(w.ForeIndex, 0); }, ToInt,
                              [](W& w, int v) { w.ForeIndex = v; }));
    // Declared default 1 while a new gauge has 15: a gauge with 1 reads back with 15.
    p.push_back(Typed<W, int>("BackIndex", [](const W& w) { return IntOr(w.BackIndex, 1); }, ToInt,
                              [](W& w, int v) { w.BackIndex = v; }));
    // Deferred values are not set while reading; they reach the loaded hook in the map it
    // receives.
    p.push_back(Deferred(Typed<W, float>("MinValue", [](const W& w) { return FloatOr0(w.MinValue()); }, ToFloat,
                                         [](W& w, float v) { w.SetMinValue(v); })));
    p.push_back(Deferred(Typed<W, float>("MaxValue", [](const W& w) { return FloatOr0(w.MaxValue()); }, ToFloat,
                                         [](W& w, float v) { w.SetMaxValue(v); })));
    p.push_back(Deferred(Typed<W, float>("Progress", [](const W& w) { return FloatOr0(w.StoredProgress()); }, ToFloat,
                                         [](W& w, float v) { w.SetProgress(v); })));
    // Writes the stored text, not the value text shown at run time.
    p.push_back(Typed<W, QString>("Text", [](const W& w) { return TextAlways(w.StoredText()); }, ToText,
                                  [](W& w, QString v) { w.SetText(v); }));
    p.push_back(Typed<W, bool>("Transparent", [](const W& w) { return BoolOr(w.Transparent(), false); }, ToBool,
                               [](W& w, bool v) { w.SetTransparent(v); }));
    p.push_back(Typed<W, bool>("Gradient", [](const W& w) { return BoolOr(w.Gradient(), false); }, ToBool,
                               [](W& w, bool v) { w.SetGradient(v); }));
    p.push_back(ShowHintProp<W>());
    p.push_back(VisibleProp<W>());
    p.push_back(EnumProp<W>("Alignment", kAlignmentNames, taCenter, [](const W& w) { return w.Alignment(); },
                            [](W& w, int v) { w.SetAlignment(TAlignment(v)); }));
    p.push_back(EnumProp<W>("ChangeColor", kChangeColorNames, ccNone, [](const W& w) { return w.ChangeColor; },
                            [](W& w, int v) { w.ChangeColor = TChangeColor(v); }));
    AddLimits<W>(p);
    // A stored range is applied as a pair: read one after the other, a MinValue above the new
    // gauge's MaxValue would be refused.
    c.loaded = [](QWidget& widget, const std::map<std::string, StreamValue>& deferred) {
        auto& w = static_cast<W&>(widget);
        // Uses the gauge's current value when a deferred entry is missing or not a number.
        auto get = [&](const char* n, float current) {
            const auto it = deferred.find(n);
            const auto x = it == deferred.end() ? std::nullopt : it->second.Number();
            return x ? static_cast<float>(*x) : current;
        };
        w.SetRange(get("MinValue", w.MinValue()), get("MaxValue", w.MaxValue()), get("Progress", w.StoredProgress()));
    };
    return c;
}

} // namespace kalvero
