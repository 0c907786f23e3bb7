/*
 * Converts between the day-count date-time double, a linear millisecond count, civil dates and
 * unix time. Calendar operations map the double to milliseconds with dateTimeToMs, split whole
 * days with floorDiv and floorMod, and map back with msToDateTime, so the negative-value
 * convention is handled in one place. daysFromCivil and civilFromDays convert between dates and
 * unix days; process local time goes through localtime_r and mktime, while EST5EDT uses
 * dstWindow's built-in rules and never reads the environment.
 */
#include "platform/datetime/DateTime.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <stdexcept>

namespace platform {
namespace {

// Rounds the quotient toward negative infinity: floorDiv(-1, 1000) is -1 where plain division
// gives 0, and floorMod(-1, 7) is 6.
int64_t floorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

int64_t floorMod(int64_t a, int64_t b) { return a - floorDiv(a, b) * b; }

// Days since 1970-01-01 of a proleptic Gregorian date (eras of 400 years, March-based
// years so that the leap day is the last day of a year).
int64_t daysFromCivil(int64_t y, int m, int d)
{
    // January and February count as months 10 and 11 of the previous year, so the day of year
    // needs no leap test. Example 1970-03-01: era 4, yoe 370, doy 0, doe 135139, and 4*146097 +
    // 135139 - 719468 = 59.
    y -= m <= 2;
    const int64_t era = floorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int64_t& y, int& m, int& d)
{
    // Inverse of daysFromCivil: shifts to days since 0000-03-01, splits into 400-year eras and a
    // March-based day of year, then maps months 10 and 11 back to January and February of the next
    // year.
    z += 719468;
    const int64_t era = floorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

// 0 = Sunday.
int weekdayOfUnixDay(int64_t days) { return static_cast<int>(floorMod(days + 4, 7)); }

int64_t nthSunday(int64_t year, int month, int n)
{
    const int64_t first = daysFromCivil(year, month, 1);
    // (7 - weekday) % 7 is the distance to the first Sunday, 0 when the month starts on one; each
    // further n adds a week.
    return first + (7 - weekdayOfUnixDay(first)) % 7 + 7 * (n - 1);
}

// Never asked for February, so the length of the month does not depend on the year.
int64_t lastSunday(int64_t year, int month)
{
    const int64_t last = daysFromCivil(year, month, DaysInMonth(2001, month));
    return last - weekdayOfUnixDay(last);
}

constexpr int64_t kSecPerDay = 86'400;
constexpr int64_t kEst = 5 * 3600;
constexpr int64_t kEdt = 4 * 3600;

// Daylight time of one year as unix seconds [start, end); false when the year has none.
// Both changes happen at 02:00 local clock time: 07:00 UTC in spring, 06:00 UTC in autumn.
bool dstWindow(int64_t year, int64_t& start, int64_t& end)
{
    int64_t startDay = 0;
    int64_t endDay = 0;
    if (year == 1918 || year == 1919) {
        startDay = lastSunday(year, 3);
        endDay = lastSunday(year, 10);
    } else if (year >= 1942 && year <= 1945) {
        // Each year from 1942 to 1945 gets the same single window spanning the whole war time, so
        // an instant in any of them is tested against it.
        startDay = daysFromCivil(1942, 2, 9);
        endDay = daysFromCivil(1945, 9, 30);
    } else if (year == 1974) {
        startDay = daysFromCivil(1974, 1, 6);
        endDay = lastSunday(year, 10);
    } else if (year == 1975) {
        startDay = daysFromCivil(1975, 2, 23);
        endDay = lastSunday(year, 10);
    } else if (year >= 1967 && year <= 1986) {
        startDay = lastSunday(year, 4);
        endDay = lastSunday(year, 10);
    } else if (year >= 1987 && year <= 2006) {
        startDay = nthSunday(year, 4, 1);
        endDay = lastSunday(year, 10);
    } else if (year >= 2007) {
        startDay = nthSunday(year, 3, 2);
        endDay = nthSunday(year, 11, 1);
    } else {
        return false;
    }
    start = startDay * kSecPerDay + 2 * 3600 + kEst;
    end = endDay * kSecPerDay + 2 * 3600 + kEdt;
    return true;
}

// Keeps unix seconds where the millisecond arithmetic below cannot overflow (far beyond the
// years 1 to 9999 either way).
int64_t clampSeconds(int64_t s)
{
    constexpr int64_t lim = 1'000'000'000'000'000LL;
    return std::clamp(s, -lim, lim);
}

} // namespace

int64_t dateTimeToMs(double dateTime)
{
    if (std::isnan(dateTime))
        return 0;
    // 1e11 days is about 8.6e18 ms, just inside int64.
    if (dateTime >= 1e11)
        return std::numeric_limits<int64_t>::max();
    if (dateTime <= -1e11)
        return std::numeric_limits<int64_t>::min();
    // The day is truncated toward zero and the fraction taken as positive: -1.25 gives -86,400,000
    // + 21,600,000 = -64,800,000 (day -1, 06:00), and -0.5 gives 43,200,000 (day 0, 12:00). A
    // fraction that rounds up to a whole day lands on the next midnight.
    const double day = std::trunc(dateTime);
    const double frac = std::fabs(dateTime - day); // exact for every double
    return static_cast<int64_t>(day) * kMsPerDay + std::llround(frac * static_cast<double>(kMsPerDay));
}

double msToDateTime(int64_t ms)
{
    // floorDiv keeps the millisecond of the day non-negative; a negative day subtracts it, so
    // -64,800,000 gives day -1, time 0.25, result -1.25.
    const int64_t day = floorDiv(ms, kMsPerDay);
    const double time = static_cast<double>(ms - day * kMsPerDay) / static_cast<double>(kMsPerDay);
    const double d = static_cast<double>(day);
    return day >= 0 ? d + time : d - time;
}

bool isValidDateTime(double dateTime)
{
    if (!std::isfinite(dateTime))
        return false;
    const int64_t ms = dateTimeToMs(dateTime);
    // Half-open: kEndDateTimeMs itself, 10000-01-01 00:00, is already invalid.
    return ms >= kMinDateTimeMs && ms < kEndDateTimeMs;
}

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool tryEncodeDate(int year, int month, int day, double& result)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    result = static_cast<double>(daysFromCivil(year, month, day) + kUnixEpochDays);
    return true;
}

double EncodeDate(int year, int month, int day)
{
    double r = 0;
    if (!tryEncodeDate(year, month, day, r))
        throw std::invalid_argument("invalid date");
    return r;
}

bool tryEncodeTime(int hour, int minute, int second, int ms, double& result)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || ms < 0 || ms > 999)
        return false;
    const int64_t t = ((hour * 60LL + minute) * 60 + second) * 1000 + ms;
    result = static_cast<double>(t) / static_cast<double>(kMsPerDay);
    return true;
}

double EncodeTime(int hour, int minute, int second, int ms)
{
    double r = 0;
    if (!tryEncodeTime(hour, minute, second, ms, r))
        throw std::invalid_argument("invalid time");
    return r;
}

bool tryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int ms,
                       double& result)
{
    double d = 0;
    double t = 0;
    if (!tryEncodeDate(year, month, day, d) || !tryEncodeTime(hour, minute, second, ms, t))
        return false;
    // d and t only validate; the result is built from linear milliseconds so a date before
    // 1899-12-30 gets its time subtracted, not added.
    const int64_t linear = (daysFromCivil(year, month, day) + kUnixEpochDays) * kMsPerDay +
                           ((hour * 60LL + minute) * 60 + second) * 1000 + ms;
    result = msToDateTime(linear);
    return true;
}

double EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int ms)
{
    double r = 0;
    if (!tryEncodeDateTime(year, month, day, hour, minute, second, ms, r))
        throw std::invalid_argument("invalid date-time");
    return r;
}

double ComposeDateTime(double date, double time)
{
    // -0.0 is not below zero, so it adds the time and lands on day 0 like the other values in (-1,
    // 0).
    return date < 0 ? date - std::fabs(time) : date + std::fabs(time);
}

void DecodeDate(double dateTime, int& year, int& month, int& day)
{
    if (!isValidDateTime(dateTime)) {
        year = month = day = 0;
        return;
    }
    int64_t y = 0;
    // Date and time come from the same rounded millisecond count, so 23:59:59.9996 decodes as the
    // next day, 00:00:00.000.
    civilFromDays(floorDiv(dateTimeToMs(dateTime), kMsPerDay) - kUnixEpochDays, y, month, day);
    year = static_cast<int>(y);
}

void DecodeTime(double dateTime, int& hour, int& minute, int& second, int& ms)
{
    if (!std::isfinite(dateTime)) {
        hour = minute = second = ms = 0;
        return;
    }
    // floorMod keeps the time of day positive for negative counts.
    const int64_t t = floorMod(dateTimeToMs(dateTime), kMsPerDay);
    hour = static_cast<int>(t / 3'600'000);
    minute = static_cast<int>(t / 60'000 % 60);
    second = static_cast<int>(t / 1000 % 60);
    ms = static_cast<int>(t % 1000);
}

void DecodeDateTime(double dateTime, int& year, int& month, int& day, int& hour, int& minute,
                    int& second, int& ms)
{
    DecodeDate(dateTime, year, month, day);
    DecodeTime(dateTime, hour, minute, second, ms);
}

// Adding 6 before floorMod sends day 0 to 6, hence 7 = Saturday, and day 1 to 0, hence 1 = Sunday;
// negative days follow the same cycle.
int DayOfWeek(double dateTime)
{
    // 1899-12-30, day 0, was a Saturday.
    return static_cast<int>(floorMod(floorDiv(dateTimeToMs(dateTime), kMsPerDay) + 6, 7)) + 1;
}

double DateOf(double dateTime)
{
    return static_cast<double>(floorDiv(dateTimeToMs(dateTime), kMsPerDay));
}

double TimeOf(double dateTime)
{
    return static_cast<double>(floorMod(dateTimeToMs(dateTime), kMsPerDay)) / static_cast<double>(kMsPerDay);
}

double IncMonth(double dateTime, int months)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(dateTime, y, m, d);
    // DecodeDate reports an invalid input as year 0.
    if (y == 0)
        throw std::invalid_argument("invalid date-time");
    // Months are counted from year 0: 2024-01-31 plus one gives 24289, so ny 2024, nm 2, and the
    // day is cut to 29.
    const int64_t total = static_cast<int64_t>(y) * 12 + (m - 1) + months;
    const int64_t ny = floorDiv(total, 12);
    const int nm = static_cast<int>(floorMod(total, 12)) + 1;
    if (ny < 1 || ny > 9999)
        throw std::invalid_argument("date-time out of range");
    const int nd = std::min(d, DaysInMonth(static_cast<int>(ny), nm));
    const int64_t linear = (daysFromCivil(ny, nm, nd) + kUnixEpochDays) * kMsPerDay +
                           floorMod(dateTimeToMs(dateTime), kMsPerDay);
    return msToDateTime(linear);
}

double unixToLocal(int64_t unixMs)
{
    // floorDiv sends -1 ms to second -1, and 999 ms are added back below; if localtime_r fails the
    // instant is shown as UTC.
    const time_t sec = static_cast<time_t>(clampSeconds(floorDiv(unixMs, 1000)));
    struct tm tm {};
    if (!localtime_r(&sec, &tm))
        return msToDateTime(unixMs + kUnixEpochDays * kMsPerDay);
    const int64_t day = daysFromCivil(tm.tm_year + 1900LL, tm.tm_mon + 1, tm.tm_mday) + kUnixEpochDays;
    const int64_t t = (tm.tm_hour * 3600LL + tm.tm_min * 60 + tm.tm_sec) * 1000 + floorMod(unixMs, 1000);
    return msToDateTime(day * kMsPerDay + t);
}

int64_t localToUnix(double dateTime)
{
    const int64_t ms = dateTimeToMs(dateTime);
    const int64_t day = floorDiv(ms, kMsPerDay);
    const int64_t t = ms - day * kMsPerDay;
    int64_t y = 0;
    int m = 0, d = 0;
    civilFromDays(day - kUnixEpochDays, y, m, d);
    struct tm tm {};
    // The year is clamped so the int field cannot overflow; tm_isdst = -1 lets mktime choose
    // standard or daylight time.
    tm.tm_year = static_cast<int>(std::clamp<int64_t>(y, -1'000'000, 1'000'000) - 1900);
    tm.tm_mon = m - 1;
    tm.tm_mday = d;
    tm.tm_hour = static_cast<int>(t / 3'600'000);
    tm.tm_min = static_cast<int>(t / 60'000 % 60);
    tm.tm_sec = static_cast<int>(t / 1000 % 60);
    tm.tm_isdst = -1;
    const time_t sec = mktime(&tm);
    // Milliseconds are left out of the tm and added back here.
    return static_cast<int64_t>(sec) * 1000 + t % 1000;
}

double nowLocal()
{
    struct timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    return unixToLocal(static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000);
}

bool est5edtIsDst(int64_t unixSeconds)
{
    unixSeconds = clampSeconds(unixSeconds);
    // The year of the standard local time: a change never lies within five hours of New Year.
    int64_t year = 0;
    int m = 0, d = 0;
    civilFromDays(floorDiv(unixSeconds - kEst, kSecPerDay), year, m, d);
    int64_t start = 0, end = 0;
    return dstWindow(year, start, end) && unixSeconds >= start && unixSeconds < end;
}

double unixToEst5edt(int64_t unixSeconds)
{
    unixSeconds = clampSeconds(unixSeconds);
    // Example: unix 0 lies before the 1970 window, so five hours come off and the result is
    // 1969-12-31 19:00.
    const int64_t local = unixSeconds - (est5edtIsDst(unixSeconds) ? kEdt : kEst);
    return msToDateTime((local + kUnixEpochDays * kSecPerDay) * 1000);
}

int64_t est5edtToUnix(double dateTime)
{
    // The local clock reading is taken as unix seconds, then each offset is tried.
    const int64_t local = floorDiv(dateTimeToMs(dateTime), 1000) - kUnixEpochDays * kSecPerDay;
    // Standard time unless the clock reading exists only as daylight time.
    const int64_t asStandard = local + kEst;
    const int64_t asDaylight = local + kEdt;
    // Spring 02:30: as standard, 07:30 UTC is daylight, but as daylight, 06:30 UTC is not, so
    // standard wins. Autumn 01:30: as standard, 06:30 UTC is past the end. In summer both readings
    // are daylight.
    if (est5edtIsDst(asStandard) && est5edtIsDst(asDaylight))
        return asDaylight;
    return asStandard;
}

} // namespace platform
