/*
 * Converts element property values to the StreamValues a screen file stores, and back. The writing
 * helpers return nothing when a value equals its default, so the property is left out, unless a
 * StoreEveryValue guard is alive on the current thread. The reading helpers return nothing when
 * the stored type does not fit.
 */
#include "kalvero/screens/elements/PropertyRows.h"

namespace kalvero {

namespace {

// A count, not a flag, so guards can nest and the mode ends only when the last one is destroyed;
// thread_local keeps one thread's guard from affecting another.
thread_local int storeEvery = 0;

} // namespace

StoreEveryValue::StoreEveryValue() { ++storeEvery; }
StoreEveryValue::~StoreEveryValue() { --storeEvery; }

namespace rows {

bool StoringEveryValue() { return storeEvery != 0; }

std::optional<StreamValue> IntOr(int64_t v, int64_t def)
{
    if (v == def && !StoringEveryValue())
        return std::nullopt;
    return StreamValue::Int(v);
}

// Floating-point properties are stored unless 0, whatever the new element holds.
std::optional<StreamValue> FloatOr0(double v)
{
    if (v == 0 && !StoringEveryValue())
        return std::nullopt;
    return StreamValue::Float(v);
}

std::optional<StreamValue> BoolOr(bool v, bool def)
{
    if (v == def && !StoringEveryValue())
        return std::nullopt;
    return StreamValue::Bool(v);
}

std::optional<StreamValue> TextAlways(const QString& s) { return StreamValue::Str(s.toStdString()); }

std::optional<StreamValue> TextOrEmpty(const QString& s)
{
    if (s.isEmpty() && !StoringEveryValue())
        return std::nullopt;
    return TextAlways(s);
}

std::optional<StreamValue> ColorOr(TColor c, std::optional<TColor> def)
{
    // Without a default the colour is always stored; a colour that has a name is stored as that
    // identifier, any other as an integer.
    if (def && c == *def && !StoringEveryValue())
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

// Integer types are accepted too and converted to double.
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
    // Accepts both forms that ColorOr writes.
    if (v.type == screens::vaIdent)
        return ColorFromName(v.bytes);
    if (const auto n = v.Integer())
        return static_cast<TColor>(*n);
    return std::nullopt;
}

// A property applied with the others of its group in the class's `loaded` step.
PropertyDesc Deferred(PropertyDesc d)
{
    d.deferred = true;
    return d;
}

} // namespace rows
} // namespace kalvero
