// FormatFloat and FormatDateTime with any pattern and value: the first 8 bytes are the
// double, the rest the pattern. Values out of range must end in FormatError, nothing else.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/datetime/DateTime.h"
#include "platform/format/Format.h"

namespace {

platform::FormatSettings commaSettings()
{
    platform::FormatSettings fs;
    fs.decimalSeparator = ',';
    fs.thousandSeparator = '\xa0';
    fs.dateSeparator = '\0';
    fs.shortDateFormat = "ddddd c";
    fs.longDateFormat = "dddddd tt";
    fs.longTimeFormat = "c t";
    return fs;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8)
        return 0;
    double v;
    std::memcpy(&v, data, 8);
    const std::string_view pattern(reinterpret_cast<const char*>(data + 8), size - 8);
    static const platform::FormatSettings plain;
    static const platform::FormatSettings comma = commaSettings();
    for (const auto* fs : {&plain, &comma}) {
        try {
            (void)platform::FormatFloat(pattern, v, *fs);
        } catch (const platform::FormatError&) {
        }
        try {
            (void)platform::FormatDateTime(pattern, v, *fs);
        } catch (const platform::FormatError&) {
        }
    }
    // Every date-time of the calendar decodes to a real date.
    if (platform::isValidDateTime(v)) {
        int y, m, d, h, mi, s, ms;
        platform::DecodeDateTime(v, y, m, d, h, mi, s, ms);
        if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > platform::DaysInMonth(y, m) || h > 23 || mi > 59 ||
            s > 59 || ms > 999)
            __builtin_trap();
    }
    return 0;
}
