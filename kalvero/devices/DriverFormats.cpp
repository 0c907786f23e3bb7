// The display formats of cached parameter values.
#include <algorithm>
#include <cmath>

#include "common/novalue/NoValue.h"
#include "kalvero/devices/DriverEngine.h"
#include "platform/cnum/CNumber.h"

namespace kalvero {

namespace {

// The low 16 bits of the value truncated toward zero (values beyond the 64-bit range saturate).
uint16_t Low16(double v)
{
    if (!std::isfinite(v))
        return 0;
    const double t = std::clamp(std::trunc(v), -9.0e18, 9.0e18);
    return uint16_t(int64_t(t));
}

int64_t Whole(double v) { return std::isfinite(v) ? int64_t(std::clamp(std::trunc(v), -9.0e18, 9.0e18)) : 0; }

double Pow10(int n)
{
    double f = 1.0;
    for (int i = 0; i < n; ++i)
        f *= 10.0;
    return f;
}

const char* PointFormat(int dp) { return dp == 0 ? "%0.0f" : dp == 1 ? "%0.1f" : "%0.2f"; }

std::string BinaryDigits(uint64_t v)
{
    std::string s;
    do {
        s.insert(s.begin(), char('0' + (v & 1)));
        v >>= 1;
    } while (v);
    return s;
}

} // namespace

bool TDriver::FormatValue(int group, int item, std::string& text, std::string* list, bool listRequest) const
{
    const TDriverFamily& f = *family_;
    const TParamGroup& g = f.groups[size_t(group)];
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
    // A following row of the group (a low word, a count), or no value past the group's end.
    auto next = [&](int k) { return Cached(group, item + k); };
    if (row->type & rfSecret) {
        // Passwords and security codes are never shown.
        text.assign("****");
        return true;
    }
    const int type = int(row->type & 0xFF);
    const TTypeFormat* rule = TypeRule(type);
    const int minimum = int(row->scaleOrMin);
    auto giveList = [&](std::string_view entries) {
        if (listRequest && list)
            list->assign(entries);
    };
    auto dp = [&] { return f.hooks.decimalPointOf ? f.hooks.decimalPointOf(*this, *row) : DecimalPoint(); };

    const TValueFormat format = RowFormat(*row);
    switch (format) {
    case TValueFormat::Whole: text = platform::cformat("%0.0f", v); break;
    case TValueFormat::Unsigned: text = platform::cformat("%0.0f", double(Low16(v))); break;
    case TValueFormat::Tenths: text = platform::cformat("%0.1f", v * 0.1); break;
    case TValueFormat::Hundredths: text = platform::cformat("%0.2f", v * 0.01); break;
    case TValueFormat::Power: {
        const int p = rule ? std::clamp<int>(rule->power, 0, 9) : 0;
        text = platform::cformat("%0.*f", p, v / Pow10(p));
        break;
    }
    case TValueFormat::Tenths32:
    case TValueFormat::Hundredths32:
    case TValueFormat::Long32:
    case TValueFormat::Unsigned32: {
        const uint32_t hi = Low16(v);
        const double low = next(1);
        const uint32_t lo = IsNoValue(low) ? 0 : Low16(low);
        const uint32_t word = hi << 16 | lo;
        switch (format) {
        case TValueFormat::Tenths32: text = platform::cformat("%0.1f", int32_t(word) * 0.1); break;
        case TValueFormat::Hundredths32: text = platform::cformat("%0.1f", int32_t(word) * 0.01); break;
        case TValueFormat::Long32: text = platform::cformat("%d", int32_t(word)); break;
        default: text = platform::cformat("%u", word); break;
        }
        break;
    }
    case TValueFormat::DecimalPoint:
    case TValueFormat::OffsetPoint: {
        const int d = dp();
        const double raw = format == TValueFormat::OffsetPoint && rule ? v - rule->offset : v;
        if (d < 0 || d > 2)
            text.assign("????");
        else
            text = platform::cformat(PointFormat(d), raw / Pow10(d));
        break;
    }
    case TValueFormat::PointPlaces: {
        const int d = dp();
        if (d < 0 || d > 3)
            text.assign("????");
        else
            text = platform::cformat("%0.*f", d, v / Pow10(d));
        break;
    }
    case TValueFormat::FourStep: {
        const double a = std::fabs(v);
        text = platform::cformat(a < 1 ? "%0.3f" : a < 10 ? "%0.2f" : a < 1000 ? "%0.1f" : "%0.0f", v);
        break;
    }
    case TValueFormat::TwoStep: text = platform::cformat(std::fabs(v) >= 10 ? "%0.5g" : "%0.4f", v); break;
    case TValueFormat::Fixed2: text = platform::cformat("%0.2f", v); break;
    case TValueFormat::Fixed4: text = platform::cformat("%0.4f", v); break;
    case TValueFormat::Binary: text = BinaryDigits(uint64_t(Whole(v)) & 0xFFFFFFFFu); break;
    case TValueFormat::Bit: text = platform::cformat("%d", int((Whole(v) >> std::clamp(minimum, 0, 63)) & 1)); break;
    case TValueFormat::Field: {
        const int width = std::clamp(int(row->offsetOrMax), 0, 15) + 1;
        text = platform::cformat("%d", int((Whole(v) >> std::clamp(minimum, 0, 63)) & ((int64_t(1) << width) - 1)));
        break;
    }
    case TValueFormat::BitList: {
        const std::string_view entries = ListText(0);
        giveList(entries);
        text.assign(PickListEntry(entries, 0, int((Whole(v) >> std::clamp(minimum, 0, 63)) & 1)));
        break;
    }
    case TValueFormat::FieldList: {
        // The mask in the row's minimum; mask and value shifted down to the mask's lowest bit.
        const std::string_view entries = ListText(int(row->offsetOrMax));
        giveList(entries);
        uint32_t mask = uint32_t(minimum) & 0xFFFF;
        uint32_t value = uint32_t(Whole(v)) & 0xFFFF;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            value >>= 1;
        }
        text.assign(PickListEntry(entries, 0, int(value & mask)));
        break;
    }
    case TValueFormat::Hex4: text = platform::cformat("0x%.4hx", (unsigned short)Low16(v)); break;
    case TValueFormat::Zero8: text = platform::cformat("%08d", int(Whole(v))); break;
    case TValueFormat::Statistics: {
        const double a = rule ? next(rule->far) : NoValue;
        const double b = rule ? next(rule->near) : NoValue;
        if (IsNoValue(a) || IsNoValue(b)) {
            text.assign("????");
            break;
        }
        text = platform::cformat("%0.1f%%  %0.0f/%0.0f", v, a, b);
        break;
    }
    case TValueFormat::DateTime: text = FormatDeviceDateTime(v); break;
    case TValueFormat::Date3: {
        const double md = next(1), hm = next(2);
        text = IsNoValue(md) || IsNoValue(hm) ? std::string("????")
                                              : FormatThreeRegisterDate(int(Whole(v)), int(Whole(md)), int(Whole(hm)));
        break;
    }
    case TValueFormat::Hms32: {
        const double high = next(1);
        const int64_t seconds = int64_t(IsNoValue(high) ? 0 : Low16(high)) * 65536 + Low16(v);
        text = FormatHms(int(int32_t(uint32_t(seconds))));
        break;
    }
    case TValueFormat::HhMm: text = FormatHhMm(Low16(v)); break;
    case TValueFormat::DateDigits: {
        const int64_t d = Whole(v);
        text = platform::cformat("%04lld-%02lld-%02lld %02lld:%02lld", (long long)(d / 100000000),
                                 (long long)(d / 1000000 % 100), (long long)(d / 10000 % 100),
                                 (long long)(d / 100 % 100), (long long)(d % 100));
        break;
    }
    case TValueFormat::PickList: {
        const std::string_view entries = ListText(ListOf(type));
        giveList(entries);
        const int first = f.listFromMinimum ? minimum : 0;
        if (v == std::floor(v))
            text.assign(PickListEntry(entries, first, int(v)));
        break;
    }
    case TValueFormat::ListAfterNone: {
        const std::string_view entries = ListText(type - f.listFirst);
        giveList(entries);
        if (v == std::floor(v) && std::fabs(v) < 1e9) {
            const int position = v > 0 ? int(v) - minimum + 1 : int(v);
            text.assign(PickListEntry(entries, 0, position));
        }
        break;
    }
    case TValueFormat::UnsignedTenths: text = platform::cformat("%0.1f", Low16(v) * 0.1); break;
    case TValueFormat::FloatPair: {
        const double low = next(1);
        text = platform::cformat("%0.1f", v * 100000.0 + (IsNoValue(low) ? 0.0 : low));
        break;
    }
    }
    return true;
}

} // namespace kalvero

namespace kalvero {

double TDriver::ValueWithUnit(int index, std::string& valueText, std::string& nameText)
{
    if (!family_->valueWithUnit)
        return TSlownik::ValueWithUnit(index, valueText, nameText);
    valueText.clear();
    nameText.clear();
    int group = 0, n = 0;
    const TParamGroup* g = Locate(index, group, n);
    if (!g || CommState() != kCommOk)
        return NoValue;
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
        nameText.assign(row->name);
    // The unit as the meter's window shows it: at most 20 characters.
    const std::string unit = std::string(row->unitOrFormula ? row->unitOrFormula : "").substr(0, 20);
    if (row->type & rfSecret) {
        valueText.assign("****");
        return v;
    }
    switch (RowFormat(*row)) {
    case TValueFormat::FourStep:
    case TValueFormat::Fixed2:
        FormatValue(group, n, valueText, nullptr, false);
        valueText += ' ' + unit;
        break;
    case TValueFormat::DateTime: FormatValue(group, n, valueText, nullptr, false); break;
    default: valueText = platform::cformat("%0.0f %s", v, unit.c_str()); break;
    }
    return v;
}

} // namespace kalvero
