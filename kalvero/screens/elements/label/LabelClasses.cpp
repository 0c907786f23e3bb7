/*
 * Describes the two label element classes for the screen editor. Each class gets a name, an
 * add-menu item, a Hint-to-Caption binding, a dialog page and a factory. It also gets bind and
 * refresh hooks run with a TElementRun, and its property rows. AddLabelBase pushes the rows both
 * labels share, each pairing a getter with its default and a setter, and each class then appends
 * its own rows. TPLabel shows the text that TElementRun gives for its Tag and can recolour by
 * limits. TPCLabel resolves its Hint to a variable when bound and turns that variable's value into
 * text on each refresh.
 */
#include "kalvero/screens/elements/ElementRooms.h"

#include "kalvero/model/NoValue.h"
#include "kalvero/model/Zmienna.h"
#include "kalvero/screens/ElementRun.h"

#include "kalvero/screens/elements/PropertyRows.h"
#include "kalvero/screens/elements/label/LabelPage.h"
#include "kalvero/screens/elements/label/MessagePage.h"
#include "kalvero/screens/elements/label/PLabel.h"

namespace kalvero {

using namespace rows;

namespace {

// The properties of the class library's label that both labels store.
template <class W> void AddLabelBase(std::vector<PropertyDesc>& p, TAlignment alignDefault, TTextLayout layoutDefault)
{
    AddControlRows<W>(p);
    // The setter calls update because paintEvent reads Alignment directly.
    p.push_back(EnumProp<W>("Alignment", kAlignmentNames, alignDefault, [](const W& w) { return w.Alignment; },
                            [](W& w, int v) { w.Alignment = TAlignment(v); w.update(); }));
    // A missing AutoSize reads as true, and a missing colour reads as clBtnFace.
    p.push_back(Typed<W, bool>("AutoSize", [](const W& w) { return BoolOr(w.AutoSize, true); }, ToBool,
                               [](W& w, bool v) { w.AutoSize = v; }));
    // The row reads the stored caption, so text shown at run time is never written out. SetCaption
    // updates both the stored and the shown text.
    p.push_back(Typed<W, QString>("Caption", [](const W& w) { return TextAlways(w.StoredCaption()); }, ToText,
                                  [](W& w, QString v) { w.SetCaption(v); }));
    p.push_back(Typed<W, TColor>("Color", [](const W& w) { return ColorOr(w.StoredColor(), clBtnFace); }, ToColor,
                                 [](W& w, TColor v) { w.SetColor(v); }));
    AddFont<W>(p);
    p.push_back(EnumProp<W>("Layout", kTextLayoutNames, layoutDefault, [](const W& w) { return w.Layout; },
                            [](W& w, int v) { w.Layout = TTextLayout(v); w.update(); }));
    p.push_back(NotParent<W>("ParentColor"));
    p.push_back(NotParent<W>("ParentFont"));
    p.push_back(ShowHintProp<W>());
    p.push_back(FlagProp<W>("Transparent", &W::Transparent));
    p.push_back(VisibleProp<W>());
    p.push_back(FlagProp<W>("WordWrap", &W::WordWrap));
}

} // namespace

ElementClass LabelClass()
{
    using W = TPLabel;
    ElementClass c;
    c.name = "TPLabel";
    c.addItem = {"Tekst1", "&Tekst", nullptr, 30};
    c.bindings = {{"Hint", "Caption"}};
    c.dialogMode = 2;
    c.dialogPage = PageMaker<TLabelPage>();
    c.create = [](QWidget* parent) -> QWidget* { return new TPLabel(parent); };
    // Bind runs with the element and its run context, before any refresh.
    c.bind = [](QWidget& w, TElementRun& run) {
        auto& label = static_cast<TPLabel&>(w);
        // Edit mode shows the design; run mode the limits' colours from the first refresh on.
        if (run.EditMode())
            label.ShowStoredColor();
        BindShownValue(label, run, [&label](const QString& text) { label.ShowCaption(text); });
    };
    c.refresh = [](QWidget& w, TElementRun& run) {
        auto& label = static_cast<TPLabel&>(w);
        // A label without a Tag keeps whatever it shows.
        if (!label.Tag)
            return;
        double value = 0;
        // ValueText returns the text and fills value, and UpdateColor then uses that number.
        const QString text = run.ValueText(*label.Tag, &value);
        label.UpdateColor(value);
        label.ShowCaption(text);
    };
    // The plain label defaults to centred both ways, and the message label to left and top.
    AddLabelBase<W>(c.properties, taCenter, tlCenter);
    // ChangeColor defaults to false, so limit colours are off unless set.
    c.properties.push_back(Typed<W, bool>("ChangeColor", [](const W& w) { return BoolOr(w.ChangeColor, false); },
                                          ToBool, [](W& w, bool v) { w.ChangeColor = v; }));
    AddLimits<W>(c.properties);
    return c;
}

ElementClass CLabelClass()
{
    using W = TPCLabel;
    ElementClass c;
    c.name = "TPCLabel";
    c.addItem = {"TekstMsg1", "TekstMsg", nullptr, 40};
    c.bindings = {{"Hint", "Caption"}};
    c.dialogMode = 20;
    c.dialogPage = PageMaker<TMessagePage>();
    c.create = [](QWidget* parent) -> QWidget* { return new TPCLabel(parent); };
    c.bind = [](QWidget& w, TElementRun& run) {
        auto& label = static_cast<TPCLabel&>(w);
        // Cleared first, so edit mode or a failed resolve leaves no variable and refresh does
        // nothing.
        label.Tag = nullptr;
        if (run.EditMode()) {
            label.ShowCaption(label.Hint);
            return;
        }
        // In run mode the Hint names the variable to show.
        TZmienna* obj = run.Resolve(label.Hint);
        label.setCursor(Qt::ArrowCursor);
        if (obj) {
            // NoValue counts as a marker, so "***" shows until the first refresh brings a value.
            label.ShowValue(NoValue);
            // Only an index message is written by a click.
            if (run.Writable(obj) && label.Mode == mmIndex)
                label.setCursor(Qt::PointingHandCursor);
        } else {
            // An unresolved name shows the Hint text itself.
            label.ShowCaption(label.Hint);
        }
        label.Tag = obj;
    };
    c.refresh = [](QWidget& w, TElementRun&) {
        auto& label = static_cast<TPCLabel&>(w);
        if (label.Tag)
            label.ShowValue(label.Tag->GetValue(nullptr));
    };
    auto& p = c.properties;
    AddLabelBase<W>(p, taLeftJustify, tlTop);
    p.push_back(EnumProp<W>("Mode", kMsgModeNames, mmIndex, [](const W& w) { return w.Mode; },
                            [](W& w, int v) { w.Mode = TMsgMode(v); }));
    p.push_back(Typed<W, bool>("BitField", [](const W& w) { return BoolOr(w.BitField, false); }, ToBool,
                               [](W& w, bool v) { w.BitField = v; }));
    p.push_back(Typed<W, int>("BitNumber", [](const W& w) { return IntOr(w.BitNumber, 0); }, ToInt,
                              [](W& w, int v) { w.BitNumber = v; }));
    p.push_back(Typed<W, int>("BitsCount", [](const W& w) { return IntOr(w.BitsCount, 1); }, ToInt,
                              [](W& w, int v) { w.BitsCount = v; }));
    // An empty list writes nothing. Reading accepts only a list whose every item converts to text,
    // and anything else returns false and leaves Lines untouched. For example, ["0=Off", "1=On"]
    // becomes two lines.
    p.push_back(Prop<W>(
        "Lines.Strings",
        [](const W& w) -> std::optional<StreamValue> {
            if (w.Lines.isEmpty())
                return std::nullopt;
            std::vector<StreamValue> items;
            for (const QString& line : w.Lines)
                items.push_back(StreamValue::Str(line.toStdString()));
            return StreamValue::List(std::move(items));
        },
        [](W& w, const StreamValue& v) {
            if (v.type != screens::vaList)
                return false;
            QStringList lines;
            for (const StreamValue& item : v.list) {
                const auto t = ToText(item);
                if (!t)
                    return false;
                lines << *t;
            }
            w.Lines = lines;
            return true;
        }));
    return c;
}

} // namespace kalvero
