// The display formats of cached parameter values, both ways: shown and written.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "common/novalue/NoValue.h"
#include "kalvero/devices/DriverEngine.h"
#include "kalvero/devices/ValueFormats.h"
#include "platform/cnum/CNumber.h"

namespace kalvero {

namespace {

// The low 16 bits of the value truncated toward zero (values beyond the 64-bit range saturate).
uint16_t Low16(double v)
{
    // NaN and infinities give 0, so the cast to int64_t never sees a value it cannot hold.
    if (!std::isfinite(v))
        return 0;
    // Clamping inside ±9.0e18 keeps the cast within int64_t; the uint16_t cast then keeps the low
    // word. For example, 70000.7 truncates to 70000 and gives 4464, and -1 gives 65535.
    const double t = std::clamp(std::trunc(v), -9.0e18, 9.0e18);
    return uint16_t(int64_t(t));
}

// The same saturation as Low16 but keeping all 64 bits; a non-finite value gives 0.
int64_t Whole(double v) { return std::isfinite(v) ? int64_t(std::clamp(std::trunc(v), -9.0e18, 9.0e18)) : 0; }

// Any decimal point other than 0 or 1 gets two decimals. The only caller limits it to 0..2.
const char* PointFormat(int dp) { return dp == 0 ? "%0.0f" : dp == 1 ? "%0.1f" : "%0.2f"; }

std::string BinaryDigits(uint64_t v)
{
    std::string s;
    // The do-while makes 0 print as "0" rather than an empty string; 5 gives "101".
    do {
        s.insert(s.begin(), char('0' + (v & 1)));
        v >>= 1;
    } while (v);
    return s;
}

using F = TValueFormat;
using S = TFormatSubject;
using Text = std::string;

// ---- Writes: a typed number to the raw value --------------------------------------------------

int AsTyped(const S&, double&) { return wsWritten; }

template <int factor> int Times(const S&, double& value)
{
    // Undoes the display scaling: a typed 12.3 under Times<10> becomes a raw 123.
    value *= double(factor);
    return wsWritten;
}

int TimesPower(const S& s, double& value)
{
    // The row's power is clamped to 0..9, and a type with no rule multiplies by 1. A typed 1.5
    // with power 2 becomes 150.
    value *= Pow10(s.rule ? std::clamp<int>(s.rule->power, 0, 9) : 0);
    return wsWritten;
}

// Decimal points beyond 3 are written as 3 (they show "????").
int TimesDecimalPoint(const S& s, double& value)
{
    const int dp = s.DecimalPoint();
    // A negative decimal point means none is known, so the write is refused before the value
    // changes.
    if (dp < 0)
        return wsImpossible;
    value *= Pow10(std::min(dp, 3));
    return wsWritten;
}

int TimesPointPlaces(const S& s, double& value)
{
    const int dp = s.DecimalPoint();
    // Unlike TimesDecimalPoint, a point past 3 refuses the write instead of being capped.
    if (dp < 0 || dp > 3)
        return wsImpossible;
    value *= Pow10(dp);
    return wsWritten;
}

int TimesPointPlusOffset(const S& s, double& value)
{
    const int dp = s.DecimalPoint();
    if (dp < 0 || dp > 3)
        return wsImpossible;
    // The offset is added after scaling, and OffsetPoint's display takes it away first. With dp 1
    // and offset 40, a typed 2.5 is written as 65, and 65 shows as 2.5 again.
    value = value * Pow10(dp) + (s.rule ? s.rule->offset : 0);
    return wsWritten;
}

// ---- Shown: the raw value's text ------------------------------------------------------------

// Texts of a 32-bit value: this row the high word, the next row the low word.
uint32_t Word32(const S& s, double v)
{
    // The high word is this row's value. The low word comes from the next item, so 0x0001 followed
    // by 0x0002 gives 65538; a next item with no value counts as 0.
    const uint32_t hi = Low16(v);
    const double low = s.Next(1);
    const uint32_t lo = IsNoValue(low) ? 0 : Low16(low);
    return hi << 16 | lo;
}

void ShowPoint(const S& s, double raw, int dpLimit, Text& text)
{
    const int d = s.DecimalPoint();
    if (d < 0 || d > dpLimit)
        text.assign("????");
    else
        text = platform::cformat(PointFormat(d), raw / Pow10(d));
}

void GiveList(std::string* list, std::string_view entries)
{
    // `list` is null unless the caller asked for the list, so ordinary reads never copy the list
    // text.
    if (list)
        list->assign(entries);
}

// `width` bits of the value from bit (row minimum) on.
int FieldValue(const S& s, double v, int width)
{
    // The shift is clamped to 0..63, and callers ask for at most 16 bits. With minimum 4 and width
    // 3, a value of 90 gives (90 >> 4) & 7 = 5.
    return int((Whole(v) >> std::clamp(s.Minimum(), 0, 63)) & ((int64_t(1) << width) - 1));
}

// clang-format off
constexpr TFormatDescriptor kDescriptors[] = {
    {F::Whole, [](const S&, double v, Text& t, Text*) { t = platform::cformat("%0.0f", v); }, AsTyped},
    {F::Unsigned, [](const S&, double v, Text& t, Text*) { t = platform::cformat("%0.0f", double(Low16(v))); },
     AsTyped},
    {F::Tenths, [](const S&, double v, Text& t, Text*) { t = platform::cformat("%0.1f", v * 0.1); }, Times<10>},
    {F::Hundredths, [](const S&, double v, Text& t, Text*) { t = platform::cformat("%0.2f", v * 0.01); },
     Times<100>},
    {F::Power,
     [](const S& s, double v, Text& t, Text*) {
         // A raw 12345 with power 2 shows "123.45": the decimals always match the divisor.
         const int p = s.rule ? std::clamp<int>(s.rule->power, 0, 9) : 0;
         t = platform::cformat("%0.*f", p, v / Pow10(p));
     },
     TimesPower},
    {F::Tenths32,
     [](const S& s, double v, Text& t, Text*) { t = platform::cformat("%0.1f", int32_t(Word32(s, v)) * 0.1); },
     Times<10>, true},
    // Hundredths with one decimal shown: a written text keeps the tens of its raw value only.
    {F::Hundredths32,
     [](const S& s, double v, Text& t, Text*) { t = platform::cformat("%0.1f", int32_t(Word32(s, v)) * 0.01); },
     Times<100>, true},
    {F::Long32, [](const S& s, double v, Text& t, Text*) { t = platform::cformat("%d", int32_t(Word32(s, v))); },
     AsTyped, true},
    {F::Unsigned32, [](const S& s, double v, Text& t, Text*) { t = platform::cformat("%u", Word32(s, v)); },
     AsTyped, true},
    {F::DecimalPoint, [](const S& s, double v, Text& t, Text*) { ShowPoint(s, v, 2, t); }, TimesDecimalPoint},
    {F::PointPlaces,
     [](const S& s, double v, Text& t, Text*) {
         // This format accepts a point of 3, where DecimalPoint stops at 2; a raw 1500 with d 3
         // shows "1.500".
         const int d = s.DecimalPoint();
         if (d < 0 || d > 3)
             t.assign("????");
         else
             t = platform::cformat("%0.*f", d, v / Pow10(d));
     },
     TimesPointPlaces},
    {F::OffsetPoint,
     [](const S& s, double v, Text& t, Text*) { ShowPoint(s, s.rule ? v - s.rule->offset : v, 2, t); },
     TimesPointPlusOffset},
    {F::FourStep,
     [](const S&, double v, Text& t, Text*) {
         const double a = std::fabs(v);
         // Decimals shrink as the magnitude grows. 0.5 shows "0.500", 5 shows "5.00", 500 shows
         // "500.0" and 5000 shows "5000"; negatives follow their absolute value.
         t = platform::cformat(a < 1 ? "%0.3f" : a < 10 ? "%0.2f" : a < 1000 ? "%0.1f" : "%0.0f", v);
     },
     AsTyped, false, TWithUnit::TextAndUnit},
    {F::TwoStep,
     [](const S&, double v, Text& t, Text*) { t = platform::cformat(std::fabs(v) >= 10 ? "%0.5g" : "%0.4f", v); },
     AsTyped},
    {F::Fixed2, [](const S&, double v, Text& t, Text*) { t = platform::cformat("%0.2f", v); }, AsTyped, false,
     TWithUnit::TextAndUnit},
    {F::Fixed4, [](const S&, double v, Text& t, Text*) { t = platform::cformat("%0.4f", v); }, AsTyped},
    {F::Binary, [](const S&, double v, Text& t, Text*) { t = BinaryDigits(uint64_t(Whole(v)) & 0xFFFFFFFFu); },
     AsTyped},
    {F::Bit, [](const S& s, double v, Text& t, Text*) { t = platform::cformat("%d", FieldValue(s, v, 1)); }, AsTyped},
    {F::Field,
     [](const S& s, double v, Text& t, Text*) {
         // The row's maximum field holds the width minus one, so the field is 1 to 16 bits wide.
         t = platform::cformat("%d", FieldValue(s, v, std::clamp(int(s.row.offsetOrMax), 0, 15) + 1));
     },
     AsTyped},
    {F::BitList,
     [](const S& s, double v, Text& t, Text* list) {
         // Every bit row uses pick list 0, and the bit's 0 or 1 selects the entry.
         const std::string_view entries = s.driver.ListText(0);
         GiveList(list, entries);
         t.assign(PickListEntry(entries, 0, FieldValue(s, v, 1)));
     },
     AsTyped},
    {F::FieldList,
     [](const S& s, double v, Text& t, Text* list) {
         // The mask in the row's minimum; mask and value shifted down to the mask's lowest bit.
         const std::string_view entries = s.driver.ListText(int(s.row.offsetOrMax));
         GiveList(list, entries);
         uint32_t mask = uint32_t(s.Minimum()) & 0xFFFF;
         uint32_t value = uint32_t(Whole(v)) & 0xFFFF;
         // A mask of 0x0030 and a value of 0x25 both shift four times, giving mask 3 and value 2,
         // so entry 2 is shown. A zero mask skips the loop and always picks entry 0.
         while (mask && !(mask & 1)) {
             mask >>= 1;
             value >>= 1;
         }
         t.assign(PickListEntry(entries, 0, int(value & mask)));
     },
     AsTyped},
    {F::Hex4, [](const S&, double v, Text& t, Text*) { t = platform::cformat("0x%.4hx", (unsigned short)Low16(v)); },
     AsTyped},
    {F::Zero8, [](const S&, double v, Text& t, Text*) { t = platform::cformat("%08d", int(Whole(v))); }, AsTyped},
    {F::Statistics,
     [](const S& s, double v, Text& t, Text*) {
         // The rule's far and near fields are item offsets within the same group, and both values
         // must be cached. The result looks like "12.5%  3/24".
         const double a = s.rule ? s.Next(s.rule->far) : NoValue;
         const double b = s.rule ? s.Next(s.rule->near) : NoValue;
         if (IsNoValue(a) || IsNoValue(b))
             t.assign("????");
         else
             t = platform::cformat("%0.1f%%  %0.0f/%0.0f", v, a, b);
     },
     AsTyped},
    {F::DateTime, [](const S&, double v, Text& t, Text*) { t = FormatDeviceDateTime(v); }, AsTyped, false,
     TWithUnit::Text},
    {F::Date3,
     [](const S& s, double v, Text& t, Text*) {
         // The date takes three consecutive items: this one and the two after it.
         const double md = s.Next(1), hm = s.Next(2);
         t = IsNoValue(md) || IsNoValue(hm) ? std::string("????")
                                            : FormatThreeRegisterDate(int(Whole(v)), int(Whole(md)), int(Whole(hm)));
     },
     AsTyped},
    {F::Hms32,
     [](const S& s, double v, Text& t, Text*) {
         const double high = s.Next(1);
         // Here the next item is the high word, the reverse of Word32. A high word of 1 and a
         // value of 3600 give 69136 seconds.
         const int64_t seconds = int64_t(IsNoValue(high) ? 0 : Low16(high)) * 65536 + Low16(v);
         t = FormatHms(int(int32_t(uint32_t(seconds))));
     },
     AsTyped},
    {F::HhMm, [](const S&, double v, Text& t, Text*) { t = FormatHhMm(Low16(v)); }, AsTyped},
    {F::DateDigits,
     [](const S&, double v, Text& t, Text*) {
         // Digit pairs are cut from a single decimal number: 123456789012 shows "1234-56-78
         // 90:12".
         const int64_t d = Whole(v);
         t = platform::cformat("%04lld-%02lld-%02lld %02lld:%02lld", (long long)(d / 100000000),
                               (long long)(d / 1000000 % 100), (long long)(d / 10000 % 100),
                               (long long)(d / 100 % 100), (long long)(d % 100));
     },
     AsTyped},
    {F::PickList,
     [](const S& s, double v, Text& t, Text* list) {
         const std::string_view entries = s.driver.ListText(s.driver.ListOf(s.Type()));
         GiveList(list, entries);
         // For families that number their lists from the row's minimum, the first entry stands for
         // that minimum. A non-integer value leaves the text empty.
         const int first = s.driver.Family().listFromMinimum ? s.Minimum() : 0;
         if (v == std::floor(v))
             t.assign(PickListEntry(entries, first, int(v)));
     },
     AsTyped},
    {F::ListAfterNone,
     [](const S& s, double v, Text& t, Text* list) {
         const std::string_view entries = s.driver.ListText(s.Type() - s.driver.Family().listFirst);
         GiveList(list, entries);
         if (v == std::floor(v) && std::fabs(v) < 1e9) {
             // Positive values count from the row's minimum, so minimum 3 and value 3 give
             // position 1. Zero and negatives are used as they are, leaving entry 0 for "none".
             // The 1e9 bound keeps the int conversion in range.
             const int position = v > 0 ? int(v) - s.Minimum() + 1 : int(v);
             t.assign(PickListEntry(entries, 0, position));
         }
     },
     AsTyped},
    {F::UnsignedTenths, [](const S&, double v, Text& t, Text*) { t = platform::cformat("%0.1f", Low16(v) * 0.1); },
     Times<10>},
    {F::FloatPair,
     [](const S& s, double v, Text& t, Text*) {
         const double low = s.Next(1);
         // The value is the high part in units of 100000 plus the next item, so 12 and 345 give
         // 1200345.0.
         t = platform::cformat("%0.1f", v * 100000.0 + (IsNoValue(low) ? 0.0 : low));
     },
     AsTyped},
};
// clang-format on

// Each format's row sits at its own number.
constexpr bool InFormatOrder()
{
    // FormatDescriptor indexes the table by the enum value, so the table rows must follow the enum
    // exactly and end at FloatPair. This is checked at compile time.
    for (size_t i = 0; i < std::size(kDescriptors); ++i)
        if (size_t(kDescriptors[i].format) != i)
            return false;
    return std::size(kDescriptors) == size_t(TValueFormat::FloatPair) + 1;
}
static_assert(InFormatOrder());

} // namespace

int TFormatSubject::DecimalPoint() const
{
    // The family's hook can give each row its own point, for example one read from a status
    // register. Otherwise the device's single point applies.
    const auto& hook = driver.Family().hooks.decimalPointOf;
    return hook ? hook(driver, row) : driver.DecimalPoint();
}

double TFormatSubject::Next(int k) const { return driver.Cached(group, item + k); }

const TFormatDescriptor& FormatDescriptor(TValueFormat format) { return kDescriptors[size_t(format)]; }

bool TDriver::FormatValue(int group, int item, std::string& text, std::string* list, bool listRequest) const
{
    const TParamGroup& g = family_->groups[size_t(group)];
    const TRegisterRow* row = ItemRow(g, item);
    if (!row)
        return false;
    // The cache is formatted as the double it is: a single-precision copy would move a count
    // of seconds (date and time) by up to two minutes.
    const double v = Cached(group, item);
    if (!(std::fabs(v) < novalue::kBound)) {
        text.assign("????");
        return false;
    }
    if (row->type & rfSecret) {
        // Passwords and security codes are never shown.
        text.assign("****");
        return true;
    }
    // The low byte of the row type selects the type rule that the formats use for power, offset
    // and neighbours.
    const TFormatSubject subject{*this, *row, TypeRule(int(row->type & 0xFF)), group, item};
    FormatDescriptor(RowFormat(*row)).show(subject, v, text, listRequest ? list : nullptr);
    return true;
}

} // namespace kalvero

namespace kalvero {

double TDriver::ValueWithUnit(int index, std::string& valueText, std::string& nameText)
{
    // Only families that set valueWithUnit use the cache path; the others keep the dictionary's
    // answer.
    if (!family_->valueWithUnit)
        return TSlownik::ValueWithUnit(index, valueText, nameText);
    valueText.clear();
    nameText.clear();
    int group = 0, n = 0;
    const TParamGroup* g = Locate(index, group, n);
    // Unlike ReadParam, this path does not honour readsWithoutLink, so with no link it never
    // reads.
    if (!g || CommState() != kCommOk)
        return NoValue;
    // Item 0 only refreshes the caches. The values come from later calls for items 1 and up.
    if (n == 0) {
        ReadGroup(group);
        return NoValue;
    }
    // Item numbers past the group are refused: they would name another group's rows.
    const TRegisterRow* row = ItemRow(*g, n);
    if (!row)
        return NoValue;
    const double v = Cached(group, n);
    if (!(std::fabs(v) < novalue::kBound))
        return NoValue;
    if (row->name)
        nameText = TableText(row->name);
    // The unit as the meter's window shows it: at most 20 characters.
    const std::string unit = TableText(row->unitOrFormula).substr(0, 20);
    // The number is still returned, and the name is already filled, but the text never shows a
    // secret.
    if (row->type & rfSecret) {
        valueText.assign("****");
        return v;
    }
    // TextAndUnit appends a space and the unit even when the unit is empty. Text leaves the unit
    // out. Number prints the raw value rounded to a whole number and ignores the row's format.
    switch (FormatDescriptor(RowFormat(*row)).withUnit) {
    case TWithUnit::TextAndUnit:
        FormatValue(group, n, valueText, nullptr, false);
        valueText += ' ' + unit;
        break;
    case TWithUnit::Text: FormatValue(group, n, valueText, nullptr, false); break;
    case TWithUnit::Number: valueText = platform::cformat("%0.0f %s", v, unit.c_str()); break;
    }
    return v;
}

} // namespace kalvero
