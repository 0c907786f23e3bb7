#include "kalvero/screens/ElementClasses.h"

#include <deque>
#include <mutex>

#include <QLoggingCategory>
#include <QWidget>

#include "kalvero/screens/PGauge.h"
#include "kalvero/screens/PLabel.h"
#include "kalvero/screens/KeptProperties.h"
#include "kalvero/screens/PChart.h"
#include "kalvero/screens/PGrid.h"
#include "kalvero/screens/PImage.h"
#include "kalvero/screens/PNavigation.h"
#include "kalvero/screens/PageControl.h"
#include "kalvero/screens/elements/GaugePage.h"
#include "kalvero/screens/elements/LabelPage.h"
#include "kalvero/screens/elements/MessagePage.h"
#include "kalvero/screens/elements/PicturePage.h"
#include "kalvero/screens/elements/RowsPage.h"
#include "kalvero/screens/elements/SliderPage.h"
#include "kalvero/screens/elements/StripPage.h"
#include "kalvero/screens/elements/TitlePage.h"

Q_LOGGING_CATEGORY(lcScreenFile, "kalvero.screens.file")

namespace kalvero {

using screens::StreamValue;

namespace {

// --- Values ------------------------------------------------------------------------------------

thread_local int storeEvery = 0;

std::optional<StreamValue> IntOr(int64_t v, int64_t def)
{
    if (v == def && !storeEvery)
        return std::nullopt;
    return StreamValue::Int(v);
}

// Floating-point properties are stored unless 0, whatever the new element holds.
std::optional<StreamValue> FloatOr0(double v)
{
    if (v == 0 && !storeEvery)
        return std::nullopt;
    return StreamValue::Float(v);
}

std::optional<StreamValue> BoolOr(bool v, bool def)
{
    if (v == def && !storeEvery)
        return std::nullopt;
    return StreamValue::Bool(v);
}

std::optional<StreamValue> TextAlways(const QString& s) { return StreamValue::Str(s.toStdString()); }

std::optional<StreamValue> ColorOr(TColor c, std::optional<TColor> def)
{
    if (def && c == *def && !storeEvery)
        return std::nullopt;
    if (const auto name = ColorName(c))
        return StreamValue::Ident(*name);
    return StreamValue::Int(c);
}

std::optional<int64_t> ToInt(const StreamValue& v) { return v.Integer(); }

std::optional<bool> ToBool(const StreamValue& v)
{
    if (!v.IsBool())
        return std::nullopt;
    return v.type == screens::vaTrue;
}

std::optional<double> ToFloat(const StreamValue& v) { return v.Number(); }

std::optional<QString> ToText(const StreamValue& v)
{
    const auto t = v.Text();
    if (!t)
        return std::nullopt;
    return QString::fromStdString(*t);
}

std::optional<TColor> ToColor(const StreamValue& v)
{
    if (v.type == screens::vaIdent)
        return ColorFromName(v.bytes);
    if (const auto n = v.Integer())
        return static_cast<TColor>(*n);
    return std::nullopt;
}

template <size_t N> std::optional<int> ToEnum(const StreamValue& v, const TEnumName (&names)[N])
{
    if (v.type != screens::vaIdent)
        return std::nullopt;
    for (size_t i = 0; i < N; ++i)
        if (v.bytes == names[i].stored)
            return static_cast<int>(i);
    return std::nullopt;
}

template <size_t N> std::optional<StreamValue> EnumOr(int v, int def, const TEnumName (&names)[N])
{
    if ((v == def && !storeEvery) || v < 0 || static_cast<size_t>(v) >= N)
        return std::nullopt;
    return StreamValue::Ident(names[v].stored);
}

// The class library's Align, which these elements read and drop (the page control stores alClient).
const TEnumName kAligns[] = {{"alNone"}, {"alTop"},    {"alBottom"}, {"alLeft"},
                             {"alRight"}, {"alClient"}, {"alCustom"}};

// --- Property makers ------------------------------------------------------------------------------

template <class W> using Getter = std::function<std::optional<StreamValue>(const W&)>;
template <class W> using Setter = std::function<bool(W&, const StreamValue&)>;

template <class W> PropertyDesc Prop(std::string name, Getter<W> get, Setter<W> set)
{
    PropertyDesc d;
    d.name = std::move(name);
    d.get = [get](const QObject& o) { return get(static_cast<const W&>(o)); };
    d.set = [set](QObject& o, const StreamValue& v) { return set(static_cast<W&>(o), v); };
    return d;
}

// A property whose writer takes the converted value.
template <class W, class T, class Conv>
PropertyDesc Typed(std::string name, Getter<W> get, Conv conv, std::function<void(W&, T)> apply)
{
    return Prop<W>(std::move(name), std::move(get), [conv, apply](W& w, const StreamValue& v) {
        const auto x = conv(v);
        if (!x)
            return false;
        apply(w, static_cast<T>(*x));
        return true;
    });
}

// Left, Top, Width, Height: always stored.
template <class W> void AddBounds(std::vector<PropertyDesc>& props)
{
    props.push_back(Typed<W, int>("Left", [](const W& w) { return StreamValue::Int(w.x()); }, ToInt,
                                  [](W& w, int v) { w.move(v, w.y()); }));
    props.push_back(Typed<W, int>("Top", [](const W& w) { return StreamValue::Int(w.y()); }, ToInt,
                                  [](W& w, int v) { w.move(w.x(), v); }));
    props.push_back(Typed<W, int>("Width", [](const W& w) { return StreamValue::Int(w.width()); }, ToInt,
                                  [](W& w, int v) { w.resize(std::max(0, v), w.height()); }));
    props.push_back(Typed<W, int>("Height", [](const W& w) { return StreamValue::Int(w.height()); }, ToInt,
                                  [](W& w, int v) { w.resize(w.width(), std::max(0, v)); }));
}

template <class W> PropertyDesc HintProp()
{
    return Typed<W, QString>(
        "Hint", [](const W& w) -> std::optional<StreamValue> {
            if (w.Hint.isEmpty() && !storeEvery)
                return std::nullopt;
            return TextAlways(w.Hint);
        },
        ToText, [](W& w, QString v) { w.Hint = v; });
}

template <class W> PropertyDesc VisibleProp()
{
    return Typed<W, bool>("Visible", [](const W& w) { return BoolOr(!w.isHidden(), true); }, ToBool,
                          [](W& w, bool v) { w.setVisible(v); });
}

// Elements the program gives the hand cursor: stored, as the class library stores it.
template <class W> PropertyDesc HandCursor()
{
    return Prop<W>("Cursor", [](const W&) { return StreamValue::Ident("crHandPoint"); },
                   [](W&, const StreamValue& v) { return v.type == screens::vaIdent || v.Integer().has_value(); });
}

constexpr bool kHandCursor = true;

// The rows of the class library's control that most elements store first: the bounds, the hand
// cursor of the elements that have one, and the hint.
template <class W> void AddControlRows(std::vector<PropertyDesc>& props, bool handCursor = false)
{
    AddBounds<W>(props);
    if (handCursor)
        props.push_back(HandCursor<W>());
    props.push_back(HintProp<W>());
}

// Read and dropped: a Boolean the class library stores that these elements do not keep.
template <class W> PropertyDesc IgnoredBool(std::string name)
{
    return Typed<W, bool>(std::move(name), [](const W&) { return std::nullopt; }, ToBool, [](W&, bool) {});
}

// Read and dropped whatever its value: properties that files of other origins may carry.
template <class W> void AddIgnored(std::vector<PropertyDesc>& props, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        props.push_back(Prop<W>(name, [](const W&) { return std::nullopt; }, [](W&, const StreamValue&) { return true; }));
}

// Always stored as false (the element keeps its own colour or font); a stored value is dropped.
template <class W> PropertyDesc NotParent(std::string name)
{
    return Typed<W, bool>(std::move(name), [](const W&) { return StreamValue::Bool(false); }, ToBool,
                          [](W&, bool) {});
}

// A Boolean field stored when it is not false; the element repaints when it changes.
template <class W> PropertyDesc FlagProp(std::string name, bool W::*member)
{
    return Typed<W, bool>(std::move(name), [member](const W& w) { return BoolOr(w.*member, false); }, ToBool,
                          [member](W& w, bool v) { w.*member = v; w.update(); });
}

// The Caption field, always stored; the element repaints when it changes.
template <class W> PropertyDesc CaptionProp()
{
    return Typed<W, QString>("Caption", [](const W& w) { return TextAlways(w.Caption); }, ToText,
                             [](W& w, QString v) { w.Caption = v; w.update(); });
}

// A property applied with the others of its group in the class's `loaded` step.
PropertyDesc Deferred(PropertyDesc d)
{
    d.deferred = true;
    return d;
}

// Font.Charset, Font.Color, Font.Height, Font.Name, Font.Style of a widget's Font field.
template <class W> void AddFont(std::vector<PropertyDesc>& props)
{
    props.push_back(Prop<W>(
        "Font.Charset",
        [](const W& w) -> std::optional<StreamValue> {
            return w.Font.charset == 1 ? StreamValue::Ident("DEFAULT_CHARSET") : StreamValue::Int(w.Font.charset);
        },
        [](W& w, const StreamValue& v) {
            if (v.type == screens::vaIdent) {
                w.Font.charset = v.bytes == "DEFAULT_CHARSET" ? 1 : v.bytes == "ANSI_CHARSET" ? 0
                                 : v.bytes == "EASTEUROPE_CHARSET"                          ? 238
                                                                                            : 1;
                return true;
            }
            if (const auto n = v.Integer()) {
                w.Font.charset = static_cast<int>(*n);
                return true;
            }
            return false;
        }));
    props.push_back(Typed<W, TColor>("Font.Color", [](const W& w) { return ColorOr(w.Font.color, std::nullopt); },
                                     ToColor, [](W& w, TColor c) { w.Font.color = c; w.update(); }));
    props.push_back(Typed<W, int>("Font.Height", [](const W& w) { return StreamValue::Int(w.Font.height); }, ToInt,
                                  [](W& w, int v) { w.Font.height = v; w.update(); }));
    props.push_back(Typed<W, QString>("Font.Name", [](const W& w) { return TextAlways(w.Font.name); }, ToText,
                                      [](W& w, QString v) { w.Font.name = v; w.update(); }));
    props.push_back(Prop<W>(
        "Font.Style",
        [](const W& w) -> std::optional<StreamValue> {
            std::vector<std::string> m;
            if (w.Font.bold) m.push_back("fsBold");
            if (w.Font.italic) m.push_back("fsItalic");
            if (w.Font.underline) m.push_back("fsUnderline");
            if (w.Font.strikeOut) m.push_back("fsStrikeOut");
            return StreamValue::Set(std::move(m));
        },
        [](W& w, const StreamValue& v) {
            if (v.type != screens::vaSet)
                return false;
            auto has = [&](const char* s) { return std::find(v.set.begin(), v.set.end(), s) != v.set.end(); };
            w.Font.bold = has("fsBold");
            w.Font.italic = has("fsItalic");
            w.Font.underline = has("fsUnderline");
            w.Font.strikeOut = has("fsStrikeOut");
            w.update();
            return true;
        }));
}

// The five limit colours and four limits that the gauge and the label share.
template <class W> void AddLimits(std::vector<PropertyDesc>& props)
{
    const std::pair<const char*, TColor W::*> colors[] = {{"HiHiColor", &W::HiHiColor},
                                                          {"HiLoColor", &W::HiLoColor},
                                                          {"LoHiColor", &W::LoHiColor},
                                                          {"LoLoColor", &W::LoLoColor},
                                                          {"NormalColor", &W::NormalColor}};
    for (const auto& [name, member] : colors)
        props.push_back(Typed<W, TColor>(
            name, [m = member](const W& w) { return ColorOr(w.*m, 0); }, ToColor,
            [m = member](W& w, TColor c) { w.*m = c; }));
    const std::pair<const char*, double W::*> limits[] = {{"HiHiLimit", &W::HiHiLimit},
                                                          {"HiLoLimit", &W::HiLoLimit},
                                                          {"LoHiLimit", &W::LoHiLimit},
                                                          {"LoLoLimit", &W::LoLoLimit}};
    for (const auto& [name, member] : limits)
        props.push_back(Typed<W, double>(
            name, [m = member](const W& w) { return FloatOr0(w.*m); }, ToFloat,
            [m = member](W& w, double v) { w.*m = v; }));
}

// --- The classes ------------------------------------------------------------------------------------

ElementClass GaugeClass()
{
    using W = TPGauge;
    ElementClass c;
    c.name = "TPGauge";
    c.dialogMode = 4;
    c.dialogPage = PageMaker<TGaugePage>();
    c.create = [](QWidget* parent) -> QWidget* { return new TPGauge(parent); };
    auto& p = c.properties;
    AddControlRows<W>(p);
    p.push_back(Typed<W, int>("Align", [](const W&) { return std::nullopt; },
                              [](const StreamValue& v) { return ToEnum(v, kAligns); }, [](W&, int) {}));
    p.back().choices = StoredNames(kAligns);
    p.push_back(Typed<W, TColor>("Color", [](const W& w) { return ColorOr(w.Color, clBtnFace); }, ToColor,
                                 [](W& w, TColor v) { w.Color = v; }));
    p.push_back(Typed<W, bool>("Enabled", [](const W& w) { return BoolOr(w.isEnabled(), true); }, ToBool,
                               [](W& w, bool v) { w.setEnabled(v); }));
    p.push_back(Typed<W, int>("Kind", [](const W& w) { return EnumOr(w.Kind(), gkText, kGaugeKindNames); },
                              [](const StreamValue& v) { return ToEnum(v, kGaugeKindNames); },
                              [](W& w, int v) { w.SetKind(TGaugeKind(v)); }));
    p.back().choices = StoredNames(kGaugeKindNames);
    p.push_back(Typed<W, bool>("ShowText", [](const W& w) { return BoolOr(w.ShowText(), true); }, ToBool,
                               [](W& w, bool v) { w.SetShowText(v); }));
    AddFont<W>(p);
    p.push_back(Typed<W, int>("BorderStyle", [](const W& w) { return EnumOr(w.BorderStyle(), rsSingle, kBorderStyleNames); },
                              [](const StreamValue& v) { return ToEnum(v, kBorderStyleNames); },
                              [](W& w, int v) { w.SetBorderStyle(TBStyle(v)); }));
    p.back().choices = StoredNames(kBorderStyleNames);
    p.push_back(Typed<W, TColor>("ForeColor", [](const W& w) { return ColorOr(w.ForeColor(), 0); }, ToColor,
                                 [](W& w, TColor v) { w.SetForeColor(v); }));
    p.push_back(Typed<W, TColor>("BackColor", [](const W& w) { return ColorOr(w.BackColor(), 0xFFFFFF); }, ToColor,
                                 [](W& w, TColor v) { w.SetBackColor(v); }));
    p.push_back(Typed<W, int>("ForeIndex", [](const W& w) { return IntOr(w.ForeIndex, 0); }, ToInt,
                              [](W& w, int v) { w.ForeIndex = v; }));
    // Declared default 1 while a new gauge has 15: a gauge with 1 reads back with 15.
    p.push_back(Typed<W, int>("BackIndex", [](const W& w) { return IntOr(w.BackIndex, 1); }, ToInt,
                              [](W& w, int v) { w.BackIndex = v; }));
    p.push_back(Deferred(Typed<W, float>("MinValue", [](const W& w) { return FloatOr0(w.MinValue()); }, ToFloat,
                                         [](W& w, float v) { w.SetMinValue(v); })));
    p.push_back(Deferred(Typed<W, float>("MaxValue", [](const W& w) { return FloatOr0(w.MaxValue()); }, ToFloat,
                                         [](W& w, float v) { w.SetMaxValue(v); })));
    p.push_back(Deferred(Typed<W, float>("Progress", [](const W& w) { return FloatOr0(w.Progress()); }, ToFloat,
                                         [](W& w, float v) { w.SetProgress(v); })));
    p.push_back(Typed<W, QString>("Text", [](const W& w) { return TextAlways(w.Text()); }, ToText,
                                  [](W& w, QString v) { w.SetText(v); }));
    p.push_back(Typed<W, bool>("Transparent", [](const W& w) { return BoolOr(w.Transparent(), false); }, ToBool,
                               [](W& w, bool v) { w.SetTransparent(v); }));
    p.push_back(Typed<W, bool>("Gradient", [](const W& w) { return BoolOr(w.Gradient(), false); }, ToBool,
                               [](W& w, bool v) { w.SetGradient(v); }));
    p.push_back(IgnoredBool<W>("ShowHint"));
    p.push_back(VisibleProp<W>());
    p.push_back(Typed<W, int>("Alignment", [](const W& w) { return EnumOr(w.Alignment(), taCenter, kAlignmentNames); },
                              [](const StreamValue& v) { return ToEnum(v, kAlignmentNames); },
                              [](W& w, int v) { w.SetAlignment(TAlignment(v)); }));
    p.back().choices = StoredNames(kAlignmentNames);
    p.push_back(Typed<W, int>("ChangeColor", [](const W& w) { return EnumOr(w.ChangeColor, ccNone, kChangeColorNames); },
                              [](const StreamValue& v) { return ToEnum(v, kChangeColorNames); },
                              [](W& w, int v) { w.ChangeColor = TChangeColor(v); }));
    p.back().choices = StoredNames(kChangeColorNames);
    AddLimits<W>(p);
    // A stored range is applied as a pair: read one after the other, a MinValue above the new
    // gauge's MaxValue would be refused.
    c.loaded = [](QWidget& widget, const std::map<std::string, StreamValue>& deferred) {
        auto& w = static_cast<W&>(widget);
        auto get = [&](const char* n, float current) {
            const auto it = deferred.find(n);
            const auto x = it == deferred.end() ? std::nullopt : it->second.Number();
            return x ? static_cast<float>(*x) : current;
        };
        w.SetRange(get("MinValue", w.MinValue()), get("MaxValue", w.MaxValue()), get("Progress", w.Progress()));
    };
    return c;
}

// The properties of the class library's label that both labels store.
template <class W> void AddLabelBase(std::vector<PropertyDesc>& p, TAlignment alignDefault, TTextLayout layoutDefault)
{
    AddControlRows<W>(p);
    p.push_back(Typed<W, int>("Alignment",
                              [alignDefault](const W& w) { return EnumOr(w.Alignment, alignDefault, kAlignmentNames); },
                              [](const StreamValue& v) { return ToEnum(v, kAlignmentNames); },
                              [](W& w, int v) { w.Alignment = TAlignment(v); w.update(); }));
    p.back().choices = StoredNames(kAlignmentNames);
    p.push_back(Typed<W, bool>("AutoSize", [](const W& w) { return BoolOr(w.AutoSize, true); }, ToBool,
                               [](W& w, bool v) { w.AutoSize = v; }));
    p.push_back(Typed<W, QString>("Caption", [](const W& w) { return TextAlways(w.Caption()); }, ToText,
                                  [](W& w, QString v) { w.SetCaption(v); }));
    p.push_back(Typed<W, TColor>("Color", [](const W& w) { return ColorOr(w.Color(), clBtnFace); }, ToColor,
                                 [](W& w, TColor v) { w.SetColor(v); }));
    AddFont<W>(p);
    p.push_back(Typed<W, int>("Layout",
                              [layoutDefault](const W& w) { return EnumOr(w.Layout, layoutDefault, kTextLayoutNames); },
                              [](const StreamValue& v) { return ToEnum(v, kTextLayoutNames); },
                              [](W& w, int v) { w.Layout = TTextLayout(v); w.update(); }));
    p.back().choices = StoredNames(kTextLayoutNames);
    p.push_back(NotParent<W>("ParentColor"));
    p.push_back(NotParent<W>("ParentFont"));
    p.push_back(IgnoredBool<W>("ShowHint"));
    p.push_back(FlagProp<W>("Transparent", &W::Transparent));
    p.push_back(VisibleProp<W>());
    p.push_back(FlagProp<W>("WordWrap", &W::WordWrap));
}

ElementClass LabelClass()
{
    using W = TPLabel;
    ElementClass c;
    c.name = "TPLabel";
    c.dialogMode = 2;
    c.dialogPage = PageMaker<TLabelPage>();
    c.create = [](QWidget* parent) -> QWidget* { return new TPLabel(parent); };
    AddLabelBase<W>(c.properties, taCenter, tlCenter);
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
    c.dialogMode = 20;
    c.dialogPage = PageMaker<TMessagePage>();
    c.create = [](QWidget* parent) -> QWidget* { return new TPCLabel(parent); };
    auto& p = c.properties;
    AddLabelBase<W>(p, taLeftJustify, tlTop);
    p.push_back(Typed<W, int>("Mode", [](const W& w) { return EnumOr(w.Mode, mmIndex, kMsgModeNames); },
                              [](const StreamValue& v) { return ToEnum(v, kMsgModeNames); },
                              [](W& w, int v) { w.Mode = TMsgMode(v); }));
    p.back().choices = StoredNames(kMsgModeNames);
    p.push_back(Typed<W, bool>("BitField", [](const W& w) { return BoolOr(w.BitField, false); }, ToBool,
                               [](W& w, bool v) { w.BitField = v; }));
    p.push_back(Typed<W, int>("BitNumber", [](const W& w) { return IntOr(w.BitNumber, 0); }, ToInt,
                              [](W& w, int v) { w.BitNumber = v; }));
    p.push_back(Typed<W, int>("BitsCount", [](const W& w) { return IntOr(w.BitsCount, 1); }, ToInt,
                              [](W& w, int v) { w.BitsCount = v; }));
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

ElementClass TabSheetClass()
{
    using W = TPTabSheet;
    ElementClass c;
    c.name = "TPTabSheet";
    c.dialogMode = 3;
    c.dialogPage = PageMaker<TTabSheetPage>();
    c.container = true;
    c.create = [](QWidget* parent) -> QWidget* {
        auto* page = new TPTabSheet;
        if (auto* pc = qobject_cast<TPageControl*>(parent))
            pc->AddPage(page);
        else
            page->setParent(parent);
        return page;
    };
    auto& p = c.properties;
    p.push_back(Typed<W, QString>("Caption", [](const W& w) { return TextAlways(w.Caption()); }, ToText,
                                  [](W& w, QString v) { w.SetCaption(v); }));
    p.push_back(Typed<W, int>("ImageIndex", [](const W& w) { return IntOr(w.ImageIndex(), 0); }, ToInt,
                              [](W& w, int v) { w.SetImageIndex(v); }));
    // The page's own handlers: stored with the page's stream, set again by the page itself.
    for (const char* name : {"OnShow", "OnHide"}) {
        PropertyDesc d = Prop<W>(
            name,
            [name](const W&) -> std::optional<StreamValue> {
                return StreamValue::Ident(std::string_view(name) == "OnShow" ? "tabShow" : "tabHide");
            },
            [](W&, const StreamValue& v) { return v.type == screens::vaIdent; });
        d.rootOnly = true;
        p.push_back(std::move(d));
    }
    // Bounds that files of other origins may carry; the page control places its pages.
    AddIgnored<W>(p, {"Left", "Top", "Width", "Height", "PageIndex", "TabVisible"});
    return c;
}

ElementClass PageControlClass()
{
    using W = TPageControl;
    ElementClass c;
    c.name = "TPageControl";
    c.container = true;
    auto& p = c.properties;
    AddBounds<W>(p);
    p.push_back(Prop<W>(
        "ActivePage",
        [](const W& w) -> std::optional<StreamValue> {
            const TPTabSheet* page = w.ActivePage();
            if (!page || page->objectName().isEmpty())
                return std::nullopt;
            return StreamValue::Ident(page->objectName().toStdString());
        },
        [](W&, const StreamValue& v) { return v.type == screens::vaIdent; }));
    p.back().deferred = true;
    p.push_back(Typed<W, int>("Align", [](const W&) { return StreamValue::Ident("alClient"); },
                              [](const StreamValue& v) { return ToEnum(v, kAligns); }, [](W&, int) {}));
    p.back().choices = StoredNames(kAligns);
    p.push_back(HintProp<W>());
    p.push_back(Typed<W, bool>("OwnerDraw", [](const W& w) { return BoolOr(w.OwnerDraw(), false); }, ToBool,
                               [](W& w, bool v) { w.SetOwnerDraw(v); }));
    AddIgnored<W>(p, {"Images", "TabOrder", "TabIndex", "ParentShowHint", "ShowHint", "MultiLine"});
    c.loaded = [](QWidget& widget, const std::map<std::string, StreamValue>& deferred) {
        auto& w = static_cast<W&>(widget);
        const auto it = deferred.find("ActivePage");
        if (it == deferred.end())
            return;
        for (int i = 0; i < w.PageCount(); ++i)
            if (w.Page(i)->objectName().toStdString() == it->second.bytes)
                w.setCurrentIndex(i);
    };
    return c;
}

ElementClass PanelClass()
{
    using W = TPanel;
    ElementClass c;
    c.name = "TPanel";
    c.container = true;
    c.create = [](QWidget* parent) -> QWidget* { return new TPanel(parent); };
    auto& p = c.properties;
    AddControlRows<W>(p);
    p.push_back(CaptionProp<W>());
    p.push_back(Typed<W, TColor>("Color", [](const W& w) { return ColorOr(w.Color, clBtnFace); }, ToColor,
                                 [](W& w, TColor v) { w.Color = v; w.update(); }));
    p.push_back(VisibleProp<W>());
    p.push_back(Typed<W, int>("TabOrder", [](const W&) { return std::nullopt; }, ToInt, [](W&, int) {}));
    return c;
}

// --- Pictures, tables, trends, buttons, sliders -------------------------------------------------------

std::optional<StreamValue> PictureOr(const TPicture& picture)
{
    if (picture.Empty())
        return std::nullopt;
    return StreamValue::Binary(EncodePictureData(picture));
}

TColor FromQColor(const QColor& c)
{
    return static_cast<TColor>(c.red() | (c.green() << 8) | (c.blue() << 16));
}

std::optional<TPicture> ToPicture(const StreamValue& v)
{
    if (v.type != screens::vaBinary)
        return std::nullopt;
    return DecodePictureData(v.bytes);
}

template <class W> PropertyDesc TextProp(std::string name, QString W::*member)
{
    return Typed<W, QString>(
        std::move(name), [member](const W& w) -> std::optional<StreamValue> {
            if ((w.*member).isEmpty())
                return std::nullopt;
            return TextAlways(w.*member);
        },
        ToText, [member](W& w, QString v) { w.*member = v; });
}

ElementClass ImageClass()
{
    using W = TPImage;
    ElementClass c;
    c.name = "TPImage";
    c.dialogMode = 1;
    c.dialogPage = PageMaker<TPicturePage>();
    c.create = [](QWidget* parent) -> QWidget* { return new TPImage(parent); };
    auto& p = c.properties;
    p.push_back(Typed<W, int>("Tag", [](const W& w) { return IntOr(w.Anchor, 0); }, ToInt,
                              [](W& w, int v) { w.Anchor = v; }));
    AddControlRows<W>(p);
    p.push_back(Typed<W, TPicture>("Picture.Data", [](const W& w) { return PictureOr(w.Picture()); }, ToPicture,
                                   [](W& w, TPicture v) { w.SetPicture(std::move(v)); }));
    p.push_back(FlagProp<W>("Stretch", &W::Stretch));
    p.push_back(FlagProp<W>("Transparent", &W::Transparent));
    p.push_back(VisibleProp<W>());
    p.push_back(TextProp<W>("plik", &W::plik));
    return c;
}

template <class W> void AddStripPaths(std::vector<PropertyDesc>& p)
{
    p.push_back(TextProp<W>("plik", &W::plik));
    p.push_back(TextProp<W>("in", &W::in));
    p.push_back(TextProp<W>("out", &W::out));
}

// The frames of a picture strip: how many, all in one picture, and whether they run backwards.
template <class W> void AddStripFrames(std::vector<PropertyDesc>& p)
{
    p.push_back(Typed<W, int>("invert", [](const W& w) { return IntOr(w.invert, 0); }, ToInt,
                              [](W& w, int v) { w.invert = v; }));
    p.push_back(Typed<W, int>("count", [](const W& w) { return IntOr(w.count(), 3); }, ToInt,
                              [](W& w, int v) { w.SetCount(v); }));
    p.push_back(Typed<W, TPicture>("BmpAll.Data", [](const W& w) { return PictureOr(w.BmpAll()); }, ToPicture,
                                   [](W& w, TPicture v) { w.SetBmpAll(v); }));
}

ElementClass ImgButtonClass()
{
    using W = TPImgButton;
    ElementClass c;
    c.name = "TPImgButton";
    c.dialogMode = 6;
    c.dialogPage = PageMaker<TImgButtonPage>();
    c.create = [](QWidget* parent) -> QWidget* { return new TPImgButton(parent); };
    auto& p = c.properties;
    AddControlRows<W>(p, kHandCursor);
    p.push_back(FlagProp<W>("Stretch", &W::Stretch));
    p.push_back(FlagProp<W>("Transparent", &W::Transparent));
    p.push_back(VisibleProp<W>());
    AddStripPaths<W>(p);
    AddStripFrames<W>(p);
    return c;
}

ElementClass ImgBoxClass()
{
    using W = TPImgBox;
    ElementClass c;
    c.name = "TPImgBox";
    c.dialogMode = 9;
    c.dialogPage = PageMaker<TImgBoxPage>();
    c.create = [](QWidget* parent) -> QWidget* { return new TPImgBox(parent); };
    auto& p = c.properties;
    AddControlRows<W>(p, kHandCursor);
    p.push_back(VisibleProp<W>());
    AddStripPaths<W>(p);
    p.push_back(Typed<W, bool>("transparent", [](const W& w) { return BoolOr(w.transparent(), false); }, ToBool,
                               [](W& w, bool v) { w.SetTransparent(v); }));
    AddStripFrames<W>(p);
    p.push_back(Prop<W>("OnClick", [](const W&) { return std::nullopt; },
                        [](W&, const StreamValue& v) { return v.type == screens::vaIdent; }));
    p.push_back(Typed<W, int>("rotation", [](const W& w) { return IntOr(w.rotation(), 0); }, ToInt,
                              [](W& w, int v) { w.SetRotation(v); }));
    return c;
}

ElementClass StringGridClass()
{
    using W = TPStringGrid;
    ElementClass c;
    c.name = "TPStringGrid";
    c.dialogMode = 7;
    c.dialogPage = PageMaker<TGridRowsPage>();
    c.create = [](QWidget* parent) -> QWidget* { return new TPStringGrid(parent); };
    auto& p = c.properties;
    AddBounds<W>(p);
    p.push_back(Typed<W, int>("ColCount", [](const W& w) { return IntOr(w.ColCount(), 5); }, ToInt,
                              [](W& w, int v) { w.SetColCount(v); }));
    p.push_back(Typed<W, int>("DefaultColWidth", [](const W& w) { return IntOr(w.DefaultColWidth, 64); }, ToInt,
                              [](W& w, int v) { w.DefaultColWidth = v; }));
    p.push_back(Typed<W, int>("DefaultRowHeight", [](const W& w) { return IntOr(w.DefaultRowHeight, 24); },
                              ToInt, [](W& w, int v) { w.DefaultRowHeight = v; w.update(); }));
    p.push_back(Typed<W, int>("FixedCols", [](const W& w) { return IntOr(w.FixedCols, 1); }, ToInt,
                              [](W& w, int v) { w.FixedCols = v; w.update(); }));
    p.push_back(Typed<W, int>("RowCount", [](const W& w) { return IntOr(w.RowCount(), 5); }, ToInt,
                              [](W& w, int v) { w.SetRowCount(v); }));
    AddFont<W>(p);
    p.push_back(HintProp<W>());
    p.push_back(VisibleProp<W>());
    p.push_back(Typed<W, QString>("param", [](const W& w) { return TextAlways(w.param()); }, ToText,
                                  [](W& w, QString v) { w.SetParam(v); }));
    return c;
}

ElementClass ChartClass()
{
    using W = TPChart;
    ElementClass c;
    c.name = "TPChart";
    c.dialogMode = 8;
    c.dialogPage = PageMaker<TChartRowsPage>();
    c.container = true;
    c.create = [](QWidget* parent) -> QWidget* { return new TPChart(parent); };
    auto& p = c.properties;
    AddBounds<W>(p);
    p.push_back(Prop<W>(
        "Title.Text.Strings",
        [](const W& w) -> std::optional<StreamValue> {
            if (w.Chart().title.isEmpty())
                return std::nullopt;
            return StreamValue::List({StreamValue::Str(w.Chart().title.toStdString())});
        },
        [](W& w, const StreamValue& v) {
            if (v.type != screens::vaList)
                return false;
            QStringList lines;
            for (const StreamValue& item : v.list)
                if (const auto t = ToText(item))
                    lines << *t;
            w.Chart().title = lines.join(QLatin1Char('\n'));
            return true;
        }));
    const std::pair<const char*, bool> axes[] = {{"LeftAxis", false}, {"RightAxis", true}};
    for (const auto& [axisName, right] : axes) {
        auto axis = [right = right](W& w) -> platform::chart::Axis& { return right ? w.Chart().right : w.Chart().left; };
        const std::string base = axisName;
        p.push_back(Typed<W, bool>(base + ".Automatic",
                                   [axis](const W& w) { return BoolOr(axis(const_cast<W&>(w)).automatic, true); },
                                   ToBool, [axis](W& w, bool v) { axis(w).automatic = v; }));
        p.push_back(Typed<W, double>(base + ".Maximum",
                                     [axis](const W& w) { return FloatOr0(axis(const_cast<W&>(w)).max); }, ToFloat,
                                     [axis](W& w, double v) { axis(w).max = v; }));
        p.push_back(Typed<W, double>(base + ".Minimum",
                                     [axis](const W& w) { return FloatOr0(axis(const_cast<W&>(w)).min); }, ToFloat,
                                     [axis](W& w, double v) { axis(w).min = v; }));
    }
    p.push_back(Typed<W, bool>("View3D", [](const W& w) { return BoolOr(w.View3D, false); }, ToBool,
                               [](W& w, bool v) { w.View3D = v; w.update(); }));
    p.push_back(HintProp<W>());
    p.push_back(VisibleProp<W>());
    p.push_back(Typed<W, QString>("param", [](const W& w) { return TextAlways(w.param); }, ToText,
                                  [](W& w, QString v) { w.param = v; }));
    p.push_back(Typed<W, double>("Period", [](const W& w) { return FloatOr0(w.Period()); }, ToFloat,
                                 [](W& w, double v) { w.SetPeriod(v); }));
    return c;
}

template <class W> ElementClass SeriesClass(const char* name)
{
    ElementClass c;
    c.name = name;
    c.create = [](QWidget* parent) -> QWidget* { return new W(parent); };
    auto& p = c.properties;
    p.push_back(Prop<W>(
        "ParentChart",
        [](const W& w) -> std::optional<StreamValue> {
            if (!w.parentWidget() || w.parentWidget()->objectName().isEmpty())
                return std::nullopt;
            return StreamValue::Ident(w.parentWidget()->objectName().toStdString());
        },
        [](W&, const StreamValue& v) { return v.type == screens::vaIdent; }));
    p.push_back(Typed<W, QString>(
        "Title", [](const W& w) -> std::optional<StreamValue> {
            if (w.data.title.isEmpty())
                return std::nullopt;
            return TextAlways(w.data.title);
        },
        ToText, [](W& w, QString v) { w.data.title = v; }));
    p.push_back(Typed<W, TColor>("SeriesColor",
                                 [](const W& w) { return ColorOr(FromQColor(w.data.color), std::nullopt); },
                                 ToColor, [](W& w, TColor v) { w.data.color = ToQColor(v); }));
    p.push_back(Prop<W>(
        "VertAxis",
        [](const W& w) -> std::optional<StreamValue> {
            if (!w.RightAxis)
                return std::nullopt;
            return StreamValue::Ident("aRightAxis");
        },
        [](W& w, const StreamValue& v) {
            if (v.type != screens::vaIdent)
                return false;
            w.RightAxis = v.bytes == "aRightAxis";
            return true;
        }));
    p.push_back(Typed<W, bool>("XValues.DateTime", [](const W&) { return StreamValue::Bool(true); }, ToBool,
                               [](W&, bool) {}));
    p.push_back(Typed<W, QString>("YValues.Name", [](const W& w) { return TextAlways(w.YValuesName); }, ToText,
                                  [](W& w, QString v) { w.YValuesName = v; }));
    return c;
}

ElementClass SpeedButtonClass()
{
    using W = TPSpeedButton;
    ElementClass c;
    c.name = "TPSpeedButton";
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
    p.push_back(Prop<W>(
        "Orientation",
        [](const W& w) -> std::optional<StreamValue> {
            if (w.orientation() == Qt::Horizontal)
                return std::nullopt;
            return StreamValue::Ident("trVertical");
        },
        [](W& w, const StreamValue& v) {
            if (v.type != screens::vaIdent)
                return false;
            w.setOrientation(v.bytes == "trVertical" ? Qt::Vertical : Qt::Horizontal);
            return true;
        }));
    p.push_back(VisibleProp<W>());
    c.loaded = [](QWidget& widget, const std::map<std::string, StreamValue>& deferred) {
        auto& w = static_cast<W&>(widget);
        auto get = [&](const char* n, int current) {
            const auto it = deferred.find(n);
            const auto x = it == deferred.end() ? std::nullopt : it->second.Integer();
            return x ? static_cast<int>(*x) : current;
        };
        const bool was = w.blockSignals(true);
        w.setRange(get("Min", w.minimum()), get("Max", w.maximum()));
        w.blockSignals(was);
        w.SetPositionQuietly(get("Position", w.value()));
    };
    return c;
}

// Screen windows are not stored as elements; the class gives the dialog its page.
ElementClass WindowClass()
{
    ElementClass c;
    c.name = "TOkno";
    c.dialogMode = 10;
    c.dialogPage = PageMaker<TWindowPage>();
    return c;
}

struct Registry {
    std::mutex lock;
    std::deque<ElementClass> classes; // a deque keeps the tables in place as classes are added
};

Registry& TheRegistry()
{
    static Registry* r = [] {
        auto* reg = new Registry;
        // The classes a screen file may name, in the order the program registered them.
        const char* const known[] = {"TPGauge", "TPLabel", "TPCLabel", "TPTabSheet", "TPImgButton",
                                     "TPImage", "TPChart", "TPStringGrid", "TLineSeries", "TPointSeries",
                                     "TPageControl", "TOkno", "TTrackBar", "TProgressBar", "TPSpeedButton",
                                     "TPImgBox", "TPanel", "TPTrackBar", "TButton", "TWinControl"};
        for (const char* name : known) {
            ElementClass c;
            c.name = name;
            reg->classes.push_back(std::move(c));
        }
        for (ElementClass c : {GaugeClass(), LabelClass(), CLabelClass(), TabSheetClass(), PageControlClass(),
                               PanelClass(), ImageClass(), ImgButtonClass(), ImgBoxClass(), StringGridClass(),
                               ChartClass(), SeriesClass<TLineSeries>("TLineSeries"),
                               SeriesClass<TPointSeries>("TPointSeries"), SpeedButtonClass(), TrackBarClass(),
                               WindowClass()})
            for (ElementClass& slot : reg->classes)
                if (slot.name == c.name)
                    slot = c;
        return reg;
    }();
    return *r;
}

void CreateChildren(const screens::StreamComponent& stored, QWidget& parent)
{
    for (const screens::StreamComponent& child : stored.children)
        CreateComponent(child, &parent);
}

void ApplyProperties(QWidget& widget, const ElementClass& cls, const screens::StreamComponent& stored,
                     std::map<std::string, StreamValue>& deferred)
{
    for (const screens::StreamProperty& prop : stored.properties) {
        const PropertyDesc* d = cls.Find(prop.name);
        if (!d && dynamic_cast<TKeptProperties*>(&widget)) {
            dynamic_cast<TKeptProperties*>(&widget)->keptProperties.push_back(prop);
            continue;
        }
        if (!d) {
            qCWarning(lcScreenFile) << "Skipping unknown property" << QString::fromStdString(prop.name) << "of"
                                    << QString::fromStdString(stored.className) << QString::fromStdString(stored.name);
            continue;
        }
        if (d->deferred) {
            deferred[prop.name] = prop.value;
            continue;
        }
        if (!d->set(widget, prop.value))
            qCWarning(lcScreenFile) << "Skipping property" << QString::fromStdString(prop.name) << "of"
                                    << QString::fromStdString(stored.name) << ": value of type" << prop.value.type
                                    << "does not fit";
    }
}

} // namespace

StoreEveryValue::StoreEveryValue() { ++storeEvery; }
StoreEveryValue::~StoreEveryValue() { --storeEvery; }

const PropertyDesc* ElementClass::Find(std::string_view property) const
{
    for (const PropertyDesc& d : properties)
        if (d.name == property)
            return &d;
    return nullptr;
}

const ElementClass* FindElementClass(std::string_view name)
{
    Registry& r = TheRegistry();
    std::lock_guard g(r.lock);
    for (const ElementClass& c : r.classes)
        if (c.name == name)
            return &c;
    return nullptr;
}

const ElementClass* ElementClassOf(const QObject& widget)
{
    return FindElementClass(ClassNameOf(widget).toStdString());
}

void RegisterElementClass(ElementClass cls)
{
    Registry& r = TheRegistry();
    std::lock_guard g(r.lock);
    for (ElementClass& slot : r.classes)
        if (slot.name == cls.name) {
            slot = std::move(cls);
            return;
        }
    r.classes.push_back(std::move(cls));
}

QWidget* CreateComponent(const screens::StreamComponent& stored, QWidget* parent)
{
    const ElementClass* cls = FindElementClass(stored.className);
    if (!cls)
        throw screens::ScreenStreamError("klasa " + stored.className + " nie jest zarejestrowana");
    if (!cls->create) {
        qCWarning(lcScreenFile) << "Keeping" << QString::fromStdString(stored.className)
                                << QString::fromStdString(stored.name) << "as read: not shown by this program";
        return new TKeptComponent(stored, parent);
    }
    QWidget* w = cls->create(parent);
    w->setObjectName(QString::fromStdString(stored.name));
    ApplyComponent(*w, stored);
    // A child made on a parent that is already shown stays hidden until it is shown itself:
    // the elements of a window's active page would neither appear nor be stored visible again.
    // Pages belong to their page control, which shows one at a time.
    const StreamValue* visible = stored.Find("Visible");
    if (parent && !qobject_cast<TPTabSheet*>(w) && !(visible && visible->type == screens::vaFalse))
        w->show();
    return w;
}

void ApplyComponent(QWidget& widget, const screens::StreamComponent& stored, QWidget* childParent)
{
    const ElementClass* cls = ElementClassOf(widget);
    if (!cls)
        throw screens::ScreenStreamError("klasa " + ClassNameOf(widget).toStdString() + " nie jest zarejestrowana");
    std::map<std::string, StreamValue> deferred;
    ApplyProperties(widget, *cls, stored, deferred);
    CreateChildren(stored, childParent ? *childParent : widget);
    if (cls->loaded)
        cls->loaded(widget, deferred);
    else
        for (const auto& [name, value] : deferred)
            cls->Find(name)->set(widget, value);
}

screens::StreamComponent StoreComponent(const QWidget& widget, bool root)
{
    if (const auto* kept = qobject_cast<const TKeptComponent*>(&widget))
        return kept->Stored();
    screens::StreamComponent c;
    const ElementClass* cls = ElementClassOf(widget);
    if (!cls)
        throw screens::ScreenStreamError("klasa " + ClassNameOf(widget).toStdString() + " nie jest zarejestrowana");
    c.className = cls->name;
    c.name = widget.objectName().toStdString();
    for (const PropertyDesc& d : cls->properties) {
        if (d.rootOnly && !root)
            continue;
        if (auto v = d.get(widget))
            c.properties.push_back({d.name, std::move(*v)});
    }
    if (const auto* kept = dynamic_cast<const TKeptProperties*>(&widget))
        c.properties.insert(c.properties.end(), kept->keptProperties.begin(), kept->keptProperties.end());
    if (cls->container && !qobject_cast<const TPageControl*>(&widget))
        for (QObject* o : widget.children())
            if (auto* w = qobject_cast<QWidget*>(o); w && (qobject_cast<TKeptComponent*>(w) || ElementClassOf(*w)))
                c.children.push_back(StoreComponent(*w, false));
    return c;
}

bool SetPropertyByName(QWidget& widget, std::string_view property, const StreamValue& value)
{
    const ElementClass* cls = ElementClassOf(widget);
    const PropertyDesc* d = cls ? cls->Find(property) : nullptr;
    return d && d->set(widget, value);
}

std::optional<StreamValue> GetStoredProperty(const QWidget& widget, std::string_view property)
{
    if (const auto* kept = qobject_cast<const TKeptComponent*>(&widget)) {
        const StreamValue* v = kept->Stored().Find(property);
        return v ? std::optional<StreamValue>(*v) : std::nullopt;
    }
    const ElementClass* cls = ElementClassOf(widget);
    const PropertyDesc* d = cls ? cls->Find(property) : nullptr;
    return d ? d->get(widget) : std::nullopt;
}

bool SetStoredProperty(QWidget& widget, std::string_view property, const StreamValue& value)
{
    auto* kept = qobject_cast<TKeptComponent*>(&widget);
    if (!kept)
        return SetPropertyByName(widget, property, value);
    for (screens::StreamProperty& p : kept->Stored().properties)
        if (p.name == property) {
            p.value = value;
            return true;
        }
    kept->Stored().properties.push_back({std::string(property), value});
    return true;
}

std::string StoredClassName(const QWidget& widget)
{
    if (const auto* kept = qobject_cast<const TKeptComponent*>(&widget))
        return kept->Stored().className;
    return ClassNameOf(widget).toStdString();
}

} // namespace kalvero
