#include "kalvero/devices/DeviceDateTime.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/cnum/CNumber.h"
#include "platform/datetime/DateTime.h"

namespace kalvero {

std::string FormatDeviceDateTime(double seconds)
{
    if (seconds == 0.0)
        return std::string();
    // Guards the conversion to int64 below, which a non-finite or huge count would not fit.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15)
        return "????";
    // Devices count local seconds one hour ahead of the zone the values are shown in.
    const double dt = platform::unixToEst5edt(int64_t(seconds) - 3600);
    if (!platform::isValidDateTime(dt))
        return "????";
    int y, mo, d, h, mi, s, ms;
    platform::DecodeDateTime(dt, y, mo, d, h, mi, s, ms);
    return platform::cformat("%02d/%02d/%02d %02d:%02d", y % 100, mo, d, h, mi);
}

std::string FormatThreeRegisterDate(int year, int monthDay, int hourMinute)
{
    // Example: 1231 and 905 give month 12, day 31 and 09:05. A negative part yields a zero or
    // negative field and is rejected.
    const int month = monthDay / 100, day = monthDay % 100;
    const int hour = hourMinute / 100, minute = hourMinute % 100;
    if (year < 0 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23
        || minute < 0 || minute > 59)
        return "????";
    return platform::cformat("%04d-%02d-%02d %02d:%02d", year, month, day, hour, minute);
}

std::string FormatHms(int seconds)
{
    // The value is widened first so that negating the most negative int cannot overflow. Example:
    // -3725 gives "-1:02:05".
    const int64_t s = seconds;
    const int64_t a = s < 0 ? -s : s;
    return platform::cformat("%s%lld:%02d:%02d", s < 0 ? "-" : "", (long long)(a / 3600), int(a / 60 % 60),
                             int(a % 60));
}

std::string FormatHhMm(int word)
{
    // Example: 0x0A1E gives "10:30".
    return platform::cformat("%02d:%02d", (word >> 8) & 0xFF, word & 0xFF);
}

int ParseHhMm(const char* text)
{
    if (!text)
        return -1;
    const char* end = text + std::strlen(text);
    const char* colon = std::find(text, end, ':');
    if (colon == end)
        return -1;
    unsigned hh = 0, mm = 0;
    auto a = std::from_chars(text, colon, hh);
    auto b = std::from_chars(colon + 1, end, mm);
    // Rejected: no digits on either side, a sign or a space, a second colon or trailing text, and
    // a number past 255 or too long to parse. Example: "10:30" gives 10 x 256 + 30 = 2590.
    if (a.ec != std::errc() || a.ptr != colon || a.ptr == text || b.ec != std::errc() || b.ptr != end
        || b.ptr == colon + 1 || hh > 255 || mm > 255)
        return -1;
    return int(hh * 256 + mm);
}

} // namespace kalvero
