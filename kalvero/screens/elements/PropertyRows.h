#pragma once
// The row makers of the element class tables: how each kind of stored property is read,
// written and omitted at its default. Every element's own table (in its room beside this file)
// is made of these rows.
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "kalvero/screens/ElementClasses.h"
#include "kalvero/screens/ElementStyle.h"
#include "kalvero/screens/EnumNames.h"
#include "kalvero/screens/ScreenColors.h"

namespace kalvero::rows {

using screens::StreamValue;

// True while a StoreEveryValue exists: the getters then give defaults too.
bool StoringEveryValue();

std::optional<StreamValue> IntOr(int64_t v, int64_t def);

// Floating-point properties are stored unless 0, whatever the new element holds.
std::optional<StreamValue> FloatOr0(double v);

std::optional<StreamValue> BoolOr(bool v, bool def);

std::optional<StreamValue> TextAlways(const QString& s);

// A text stored unless empty (the inspector still lists an empty one).
std::optional<StreamValue> TextOrEmpty(const QString& s);

std::optional<StreamValue> ColorOr(TColor c, std::optional<TColor> def);

std::optional<int64_t> ToInt(const StreamValue& v);

std::optional<bool> ToBool(const StreamValue& v);

std::optional<double> ToFloat(const StreamValue& v);

std::optional<QString> ToText(const StreamValue& v);

std::optional<TColor> ToColor(const StreamValue& v);

// A property applied with the others of its group in the class's `loaded` step.
PropertyDesc Deferred(PropertyDesc d);

template <class W> using Getter = std::function<std::optional<StreamValue>(const W&)>;
template <class W> using Setter = std::function<bool(W&, const StreamValue&)>;

inline constexpr bool kHandCursor = true;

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
    if ((v == def && !StoringEveryValue()) || v < 0 || static_cast<size_t>(v) >= N)
        return std::nullopt;
    return StreamValue::Ident(names[v].stored);
}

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
        "Hint", [](const W& w) { return TextOrEmpty(w.Hint); },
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

// The component's Tag, the first property of every element: a number of the user's, whose bit 0
// keeps the element in place in the designer. Not the variable that a bind pass finds.
template <class W> PropertyDesc TagProp()
{
    return Typed<W, int>("Tag", [](const W& w) { return IntOr(w.property("Tag").toInt(), 0); }, ToInt,
                         [](W& w, int v) { w.setProperty("Tag", v); });
}

// Whether the element shows its Hint when the mouse rests on it.
template <class W> PropertyDesc ShowHintProp()
{
    return Typed<W, bool>("ShowHint", [](const W& w) { return BoolOr(w.ShowHint, false); }, ToBool,
                          [](W& w, bool v) { w.ShowHint = v; });
}

// The rows of the class library's component and control that most elements store first: the
// Tag, the bounds, the hand cursor of the elements that have one, and the hint.
template <class W> void AddControlRows(std::vector<PropertyDesc>& props, bool handCursor = false)
{
    props.push_back(TagProp<W>());
    AddBounds<W>(props);
    if (handCursor)
        props.push_back(HandCursor<W>());
    props.push_back(HintProp<W>());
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

// An enumeration stored by its names, omitted at its declared default.
template <class W, size_t N>
PropertyDesc EnumProp(std::string name, const TEnumName (&names)[N], int def, std::function<int(const W&)> get,
                      std::function<void(W&, int)> set)
{
    PropertyDesc d = Typed<W, int>(
        std::move(name), [&names, def, get](const W& w) { return EnumOr(get(w), def, names); },
        [&names](const StreamValue& v) { return ToEnum(v, names); }, std::move(set));
    d.choices = StoredNames(names);
    return d;
}

// The rows of a widget's Font field in the class library's order: Charset, Color, Height,
// Name, Orientation, Pitch, Size, Style. Size is listed and set, never stored: Height holds it.
template <class W> void AddFont(std::vector<PropertyDesc>& props)
{
    props.push_back(Prop<W>(
        "Font.Charset",
        [](const W& w) -> std::optional<StreamValue> {
            return w.Font.charset == 1 ? StreamValue::Ident("DEFAULT_CHARSET") : StreamValue::Int(w.Font.charset);
        },
        [](W& w, const StreamValue& v) {
            if (v.type == screens::vaIdent) {
                w.Font.charset = CharsetOfName(v.bytes);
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
    props.push_back(Typed<W, int>("Font.Orientation", [](const W& w) { return IntOr(w.Font.orientation, 0); },
                                  ToInt, [](W& w, int v) { w.Font.orientation = v; w.update(); }));
    props.push_back(EnumProp<W>(
        "Font.Pitch", kFontPitchNames, fpDefault, [](const W& w) { return int(w.Font.pitch); },
        [](W& w, int v) { w.Font.pitch = static_cast<TFontPitch>(v); w.update(); }));
    PropertyDesc size = Typed<W, int>(
        "Font.Size", [](const W& w) { return StreamValue::Int(FontSizeOfHeight(w.Font.height)); }, ToInt,
        [](W& w, int v) { w.Font.height = FontHeightOfSize(v); w.update(); });
    size.derived = true;
    props.push_back(std::move(size));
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

} // namespace kalvero::rows
