#pragma once
// Date-time values as the class library holds them: a double counting days since
// 1899-12-30 00:00 local time. The integer part is the day, the fraction the time of day.
//
// Before 1899-12-30 the value is negative, and the fraction is still the positive time of
// that day: -1.25 is 1899-12-29 06:00 (day -1, a quarter of a day), not 1899-12-28 18:00.
// So the value is not linear below zero; every computation here goes through the linear
// millisecond count of dateTimeToMs / msToDateTime. Values in (-1, 0) fall on day 0, like
// the positive ones.
//
// The calendar is the proleptic Gregorian one for the years 1 to 9999.
#include <cstdint>

#include "platform/datetime/Clock.h"

namespace platform {

inline constexpr int64_t kMsPerDay = 86'400'000;
// 1970-01-01 00:00 counted in date-time days.
inline constexpr int64_t kUnixEpochDays = 25'569;
// 0001-01-01 00:00 and 10000-01-01 00:00 as linear milliseconds since 1899-12-30.
inline constexpr int64_t kMinDateTimeMs = -693'593LL * kMsPerDay;
inline constexpr int64_t kEndDateTimeMs = 2'958'466LL * kMsPerDay;

// Linear milliseconds since 1899-12-30 00:00, rounded to the nearest millisecond; monotonic
// in time across the negative convention above. NaN gives 0; values beyond the int64 range
// saturate.
int64_t dateTimeToMs(double dateTime);
// The date-time of a linear millisecond count; dateTimeToMs gives the same count back for
// every millisecond of the years 1 to 9999.
double msToDateTime(int64_t ms);

// True for a finite date-time from 0001-01-01 00:00 up to 9999-12-31 23:59:59.999.
bool isValidDateTime(double dateTime);

bool IsLeapYear(int year);
// 0 for a month outside 1..12.
int DaysInMonth(int year, int month);

// Years 1..9999, months 1..12, days of that month. On failure `result` is left alone.
bool tryEncodeDate(int year, int month, int day, double& result);
// Throws std::invalid_argument on a bad date.
double EncodeDate(int year, int month, int day);
// Hours 0..23, minutes and seconds 0..59, milliseconds 0..999; the result is a fraction of
// a day in [0, 1).
bool tryEncodeTime(int hour, int minute, int second, int ms, double& result);
double EncodeTime(int hour, int minute, int second, int ms);
// The date and the time of day together; before 1899-12-30 the time is subtracted, as the
// negative convention requires.
bool tryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int ms,
                       double& result);
double EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int ms);
// A date (whole days) and a time of day (fraction) combined under the negative convention.
double ComposeDateTime(double date, double time);

// Decoding rounds the value to the nearest millisecond once and splits that integer, so the
// date and the time always agree: 23:59:59.999 stays on its day and a value that rounds to
// the next midnight is that midnight (never hour 24). A date-time outside the years 1 to
// 9999 (or NaN) decodes to the date 0-0-0; the time of day is decoded from any finite value.
void DecodeDate(double dateTime, int& year, int& month, int& day);
void DecodeTime(double dateTime, int& hour, int& minute, int& second, int& ms);
void DecodeDateTime(double dateTime, int& year, int& month, int& day, int& hour, int& minute,
                    int& second, int& ms);

// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(double dateTime);

// Date part (midnight of the value's day) and time part (fraction in [0, 1)).
double DateOf(double dateTime);
double TimeOf(double dateTime);

// Moves by whole months, keeping the time of day; a day beyond the end of the target month
// becomes its last day (31 January + 1 month = 28 or 29 February). Throws
// std::invalid_argument when the result leaves the years 1 to 9999.
double IncMonth(double dateTime, int months = 1);

// ---- Local time of the process (its TZ, as localtime_r and mktime see it) ----

// Now, from the system clock, in local time.
double nowLocal();
// Milliseconds since 1970-01-01 00:00 UTC <-> local date-time.
double unixToLocal(int64_t unixMs);
// A local time that the zone skips (the hour lost in spring) and one it repeats (the hour
// gained in autumn) are resolved as mktime with tm_isdst = -1 resolves them.
int64_t localToUnix(double dateTime);

// ---- The fixed zone EST5EDT ----
// UTC-5 with daylight saving time UTC-4, computed from built-in US rules so that the process
// environment (TZ) is never touched. The rules are those of the EST5EDT zone of the time zone
// database: daylight time starts at 02:00 standard time and ends at 02:00 daylight time, on
//   1918-1919  last Sunday of March .. last Sunday of October
//   1942-1945  9 February 1942 .. 30 September 1945 (war time, all year)
//   1967-1973  last Sunday of April .. last Sunday of October
//   1974       6 January .. last Sunday of October
//   1975       23 February .. last Sunday of October
//   1976-1986  last Sunday of April .. last Sunday of October
//   1987-2006  first Sunday of April .. last Sunday of October
//   from 2007  second Sunday of March .. first Sunday of November
// and no daylight time in the other years.

// True when the instant falls in daylight time.
bool est5edtIsDst(int64_t unixSeconds);
double unixToEst5edt(int64_t unixSeconds);
// The date-time is cut to whole seconds (as a broken-down time without milliseconds would
// be). A local time in the hour skipped in spring is read as standard time (02:30 is the
// instant shown as 03:30 daylight time); a local time in the hour repeated in autumn is read
// as standard time too (the later of the two instants). Both match glibc's mktime.
int64_t est5edtToUnix(double dateTime);

} // namespace platform
