/*
 * Tests the date-time functions, where a value is a double counting days from 1899-12-30 with the
 * time of day as its fraction. Calendar results are checked against the C library's timegm and
 * gmtime_r, and local time against date(1) run under Europe/Warsaw. The other tests cover refused
 * dates and times, the convention for negative values, rounding to the nearest millisecond, round
 * trips through millisecond counts, decoding out of range and IncMonth's clamping of the day.
 */
#include "platform/datetime/DateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Days since 1899-12-30 of a civil date, from the C library's own calendar (timegm), as an
// oracle independent of ours.
int64_t oracleDays(int y, int m, int d)
{
    // Zero-initialised so no stray field reaches timegm; noon keeps the instant well inside its
    // day.
    struct tm tm {};
    tm.tm_year = y - 1900;
    tm.tm_mon = m - 1;
    tm.tm_mday = d;
    tm.tm_hour = 12;
    const time_t t = timegm(&tm);
    // std::floor rather than truncation: before 1970 t is negative, and dividing toward zero would
    // land one day late; adding kUnixEpochDays moves the count from 1970-01-01 to 1899-12-30.
    return static_cast<int64_t>(std::floor(static_cast<double>(t) / 86400.0)) + kUnixEpochDays;
}

struct Ymd {
    int y, m, d;
};

struct Fields {
    int y, m, d, h, mi, s, ms;
};

// Date and time are both decoded from the same value, so a value rounding up to midnight must move
// the date as well.
Fields decode(double v)
{
    Fields f{};
    DecodeDate(v, f.y, f.m, f.d);
    DecodeTime(v, f.h, f.mi, f.s, f.ms);
    return f;
}

void expectFields(double v, const Fields& want, const std::string& what)
{
    const Fields got = decode(v);
    EXPECT_EQ(got.y, want.y) << what;
    EXPECT_EQ(got.m, want.m) << what;
    EXPECT_EQ(got.d, want.d) << what;
    EXPECT_EQ(got.h, want.h) << what;
    EXPECT_EQ(got.mi, want.mi) << what;
    EXPECT_EQ(got.s, want.s) << what;
    EXPECT_EQ(got.ms, want.ms) << what;
}

TEST(DateTime, EncodeDateCountsDaysFromTheEpochLikeTheCLibrary)
{
    // The C library's calendar is proleptic Gregorian, so the 1582-10-15 and 0001-01-01 cases
    // check that no Julian switch is applied; both ends of the 1..9999 range are included.
    const Ymd cases[] = {
        {1899, 12, 30}, {1899, 12, 31}, {1900, 1, 1},  {1900, 2, 28}, {1900, 3, 1}, {1970, 1, 1},
        {2000, 2, 28},  {2000, 2, 29},  {2000, 3, 1},  {2023, 12, 31}, {2024, 2, 29}, {2024, 3, 1},
        {1899, 12, 29}, {1800, 1, 1},   {1582, 10, 15}, {1, 1, 1},      {9999, 12, 31}, {2100, 3, 1},
    };
    for (const auto& c : cases) {
        // Starts at a value no date produces, so a success that never wrote v would fail.
        double v = -1e9;
        ASSERT_TRUE(tryEncodeDate(c.y, c.m, c.d, v)) << c.y << '-' << c.m << '-' << c.d;
        EXPECT_EQ(v, static_cast<double>(oracleDays(c.y, c.m, c.d))) << c.y << '-' << c.m << '-' << c.d;
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), v);
    }
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
}

TEST(DateTime, BadDatesAndTimesAreRefused)
{
    // 1900 and 2100 are century years not divisible by 400, so they have no 29 February; years
    // outside 1..9999 are refused.
    const Ymd badDates[] = {{1900, 2, 29}, {2023, 2, 29}, {2024, 2, 30}, {2024, 4, 31}, {2024, 0, 1},
                            {2024, 13, 1}, {2024, 1, 0},  {2024, 1, 32}, {0, 1, 1},     {10000, 1, 1},
                            {-5, 1, 1},    {2100, 2, 29}};
    for (const auto& c : badDates) {
        double v = 123.0;
        EXPECT_FALSE(tryEncodeDate(c.y, c.m, c.d, v)) << c.y << '-' << c.m << '-' << c.d;
        // A refused date leaves the output as it was.
        EXPECT_EQ(v, 123.0) << "result must stay untouched";
        EXPECT_THROW(EncodeDate(c.y, c.m, c.d), std::invalid_argument);
        EXPECT_THROW(EncodeDateTime(c.y, c.m, c.d, 0, 0, 0, 0), std::invalid_argument);
    }
    struct Hms {
        int h, mi, s, ms;
    };
    // Valid ranges are hours 0..23, minutes and seconds 0..59 and milliseconds 0..999; each case
    // sits one past an end.
    const Hms badTimes[] = {{24, 0, 0, 0}, {-1, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}, {0, 0, 0, -1}};
    for (const auto& c : badTimes) {
        double v = 7.0;
        EXPECT_FALSE(tryEncodeTime(c.h, c.mi, c.s, c.ms, v));
        EXPECT_EQ(v, 7.0);
        EXPECT_THROW(EncodeTime(c.h, c.mi, c.s, c.ms), std::invalid_argument);
    }
}

TEST(DateTime, LeapYearsAndMonthLengths)
{
    struct Case {
        int year;
        bool leap;
    };
    // Leap years: divisible by 4, except centuries not divisible by 400; so 1600, 2000 and year 4
    // are leap, while 1900, 2100 and year 1 are not.
    for (const Case c : {Case{1900, false}, Case{2000, true}, Case{2024, true}, Case{2023, false},
                         Case{2100, false}, Case{1600, true}, Case{4, true}, Case{1, false}}) {
        EXPECT_EQ(IsLeapYear(c.year), c.leap) << c.year;
        EXPECT_EQ(DaysInMonth(c.year, 2), c.leap ? 29 : 28) << c.year;
    }
    const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(DaysInMonth(2023, m), lengths[m - 1]) << m;
    // A month outside 1..12 gives 0 rather than throwing.
    EXPECT_EQ(DaysInMonth(2023, 0), 0);
    EXPECT_EQ(DaysInMonth(2023, 13), 0);
}

// Every day of the years 1 to 9999: consecutive dates are consecutive day numbers and
// decode back to themselves; the weekday agrees with the C library where it has one.
TEST(DateTime, EveryDateEncodesAndDecodesBack)
{
    // Counts one day per date from the value of 0001-01-01; whole numbers of this size add exactly
    // in a double, so every encoded date must equal the running count.
    double expected = EncodeDate(1, 1, 1);
    for (int y = 1; y <= 9999; ++y) {
        for (int m = 1; m <= 12; ++m) {
            for (int d = 1; d <= DaysInMonth(y, m); ++d) {
                double v = 0;
                ASSERT_TRUE(tryEncodeDate(y, m, d, v));
                ASSERT_EQ(v, expected) << y << '-' << m << '-' << d;
                int yy = 0, mm = 0, dd = 0;
                DecodeDate(v, yy, mm, dd);
                ASSERT_TRUE(yy == y && mm == m && dd == d) << y << '-' << m << '-' << d << " -> " << yy << '-' << mm << '-' << dd;
                expected += 1;
            }
        }
    }
    for (const Ymd c : {Ymd{1899, 12, 30}, Ymd{1899, 12, 29}, Ymd{1900, 1, 1}, Ymd{1900, 3, 1}, Ymd{2024, 3, 5},
                        Ymd{1950, 6, 15}, Ymd{2038, 1, 19}}) {
        struct tm tm {};
        tm.tm_year = c.y - 1900;
        tm.tm_mon = c.m - 1;
        tm.tm_mday = c.d;
        const time_t t = timegm(&tm);
        struct tm back {};
        gmtime_r(&t, &back);
        // tm_wday is 0 for Sunday, so DayOfWeek numbers Sunday as 1 through Saturday as 7.
        EXPECT_EQ(DayOfWeek(EncodeDate(c.y, c.m, c.d)), back.tm_wday + 1) << c.y << '-' << c.m << '-' << c.d;
        // Any time of the day is the same weekday, negative dates included.
        EXPECT_EQ(DayOfWeek(EncodeDateTime(c.y, c.m, c.d, 23, 59, 59, 999)), back.tm_wday + 1);
    }
}

// Before the epoch the integer part is the day and the fraction the positive time of day.
TEST(DateTime, NegativeDateTimesKeepAPositiveTimeOfDay)
{
    struct Case {
        double value;
        Fields want;
    };
    // The whole part, truncated toward zero, is the day and the absolute fraction the time: -1.25
    // is day -1 at 06:00, -2.5 day -2 at noon, and both -0.25 and 0.25 are day 0 at 06:00.
    const Case cases[] = {
        {-1.25, {1899, 12, 29, 6, 0, 0, 0}},
        {-1.0, {1899, 12, 29, 0, 0, 0, 0}},
        {-2.5, {1899, 12, 28, 12, 0, 0, 0}},
        {-0.25, {1899, 12, 30, 6, 0, 0, 0}},
        {0.25, {1899, 12, 30, 6, 0, 0, 0}},
        {-36522.75, {1800, 1, 1, 18, 0, 0, 0}},
        {-693593.0, {1, 1, 1, 0, 0, 0, 0}},
    };
    for (const auto& c : cases)
        expectFields(c.value, c.want, std::to_string(c.value));

    // Encoding a negative day subtracts the time: day -1 minus 0.25 gives -1.25, while for
    // 1900-01-01 (day 2) noon is added to give 2.5.
    EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
    EXPECT_EQ(EncodeDateTime(1800, 1, 1, 18, 0, 0, 0), -36522.75);
    EXPECT_EQ(ComposeDateTime(EncodeDate(1899, 12, 28), EncodeTime(12, 0, 0, 0)), -2.5);
    EXPECT_EQ(ComposeDateTime(EncodeDate(1900, 1, 1), EncodeTime(12, 0, 0, 0)), 2.5);

    // The millisecond count is linear across the convention: 1899-12-29 06:00 is 18 hours
    // before the epoch.
    EXPECT_EQ(dateTimeToMs(-1.25), -18 * 3'600'000LL);
    // -1.25 read as a plain number would be 30 hours back; the convention makes it one day back
    // plus six hours forward, 18 hours before the epoch.
    EXPECT_EQ(msToDateTime(-18 * 3'600'000LL), -1.25);
    // DateOf keeps the whole day and TimeOf returns a positive fraction even for a negative value.
    EXPECT_EQ(DateOf(-1.25), -1.0);
    EXPECT_EQ(TimeOf(-1.25), 0.25);
}

TEST(DateTime, TimeOfDayNeverRoundsIntoTheNextDay)
{
    for (const Ymd c : {Ymd{2024, 2, 28}, Ymd{2024, 2, 29}, Ymd{2023, 12, 31}, Ymd{1899, 12, 29}, Ymd{1899, 12, 30},
                        Ymd{1850, 7, 1}, Ymd{9999, 12, 31}, Ymd{1, 1, 1}}) {
        const std::string what = std::to_string(c.y) + "-" + std::to_string(c.m) + "-" + std::to_string(c.d);
        expectFields(EncodeDateTime(c.y, c.m, c.d, 23, 59, 59, 999), {c.y, c.m, c.d, 23, 59, 59, 999}, what + " last ms");
        expectFields(EncodeDateTime(c.y, c.m, c.d, 0, 0, 0, 0), {c.y, c.m, c.d, 0, 0, 0, 0}, what + " midnight");
        expectFields(EncodeDateTime(c.y, c.m, c.d, 0, 0, 0, 1), {c.y, c.m, c.d, 0, 0, 0, 1}, what + " first ms");
        expectFields(EncodeDateTime(c.y, c.m, c.d, 12, 0, 0, 0), {c.y, c.m, c.d, 12, 0, 0, 0}, what + " noon");
    }
    // A value a hair below midnight is that midnight, date and time alike (never hour 24).
    const double nextMidnight = EncodeDate(2024, 3, 1);
    // The largest double below 1 March rounds to the nearest millisecond, which is midnight
    // itself, so the date moves to 1 March and no 24:00 of 29 February appears.
    expectFields(std::nextafter(nextMidnight, 0.0), {2024, 3, 1, 0, 0, 0, 0}, "just below midnight");
    // 0.4 ms short rounds up to midnight; 0.6 ms short, on the next line, rounds down to
    // 23:59:59.999 of the day before.
    expectFields(nextMidnight - 0.4 / 86'400'000.0, {2024, 3, 1, 0, 0, 0, 0}, "0.4 ms before midnight");
    expectFields(nextMidnight - 0.6 / 86'400'000.0, {2024, 2, 29, 23, 59, 59, 999}, "0.6 ms before midnight");
    EXPECT_EQ(DayOfWeek(std::nextafter(nextMidnight, 0.0)), DayOfWeek(nextMidnight));

    // Fractions that binary cannot hold exactly still land on their millisecond.
    expectFields(1.0 / 3.0, {1899, 12, 30, 8, 0, 0, 0}, "a third of a day");
    expectFields(EncodeTime(13, 45, 30, 250), {1899, 12, 30, 13, 45, 30, 250}, "EncodeTime");
}

// For every millisecond of the years 1 to 9999 the date-time holds it exactly.
TEST(DateTime, MillisecondsSurviveTheRoundTrip)
{
    // ASSERT inside the lambda only leaves the lambda, so a failure is reported but the loops keep
    // going.
    auto check = [](int64_t ms) {
        const double v = msToDateTime(ms);
        ASSERT_EQ(dateTimeToMs(v), ms) << "ms " << ms << " value " << v;
    };
    // A stride that is prime to the day walks through every time of day many times over.
    for (int64_t ms = kMinDateTimeMs; ms < kEndDateTimeMs; ms += 86'400'000LL * 997 + 1'234'567)
        check(ms);
    // A second, unrelated stride covers instants the first one skips.
    for (int64_t ms = kMinDateTimeMs; ms < kEndDateTimeMs; ms += 99'990'001'231LL)
        check(ms);
    // Every millisecond around the epoch, where the sign of the value changes, and around
    // the ends of the range.
    for (int64_t ms = -3 * kMsPerDay / 24; ms <= 3 * kMsPerDay / 24; ++ms)
        check(ms);
    // Around 1899-12-29 00:00 the value jumps: 1 ms earlier is day -2 at 23:59:59.999, close to
    // -3.0, while that instant itself is -1.0.
    for (int64_t ms = -kMsPerDay - 100'000; ms <= -kMsPerDay + 100'000; ++ms)
        check(ms);
    for (int64_t ms = kMinDateTimeMs; ms < kMinDateTimeMs + 100'000; ++ms)
        check(ms);
    for (int64_t ms = kEndDateTimeMs - 100'000; ms < kEndDateTimeMs; ++ms)
        check(ms);

    // NaN gives 0 and values beyond the range saturate at the int64 limits instead of overflowing.
    EXPECT_EQ(dateTimeToMs(std::nan("")), 0);
    EXPECT_EQ(dateTimeToMs(1e300), INT64_MAX);
    EXPECT_EQ(dateTimeToMs(-1e300), INT64_MIN);
}

TEST(DateTime, OutOfRangeValuesDecodeToNoDate)
{
    // -693594 is the day before -693593, which the earlier test decodes as 0001-01-01.
    for (double v : {-693594.0, 2958466.0, 1e12, -1e12, std::nan(""), HUGE_VAL}) {
        int y = 1, m = 1, d = 1;
        DecodeDate(v, y, m, d);
        // The outputs start at 1 so that a decode leaving them unwritten fails; no date reads as
        // 0-0-0.
        EXPECT_TRUE(y == 0 && m == 0 && d == 0) << v;
        EXPECT_FALSE(isValidDateTime(v)) << v;
    }
    EXPECT_TRUE(isValidDateTime(-693593.0));
    EXPECT_TRUE(isValidDateTime(EncodeDateTime(9999, 12, 31, 23, 59, 59, 999)));
}

// A day past the target month's end is clamped to its last day: 31 January plus one month gives 29
// February in 2024 and 28 in 2023; 31 May 2024 minus 27 months is February 2022, so 28.
TEST(DateTime, IncMonthKeepsTheTimeAndClampsTheDay)
{
    struct Case {
        Fields from;
        int months;
        Fields want;
    };
    const Case cases[] = {
        {{2024, 1, 31, 10, 30, 0, 0}, 1, {2024, 2, 29, 10, 30, 0, 0}},
        {{2023, 1, 31, 10, 30, 0, 0}, 1, {2023, 2, 28, 10, 30, 0, 0}},
        {{2024, 3, 31, 0, 0, 0, 0}, -1, {2024, 2, 29, 0, 0, 0, 0}},
        {{2024, 12, 15, 23, 59, 59, 999}, 1, {2025, 1, 15, 23, 59, 59, 999}},
        {{2024, 1, 15, 8, 0, 0, 0}, -1, {2023, 12, 15, 8, 0, 0, 0}},
        {{2024, 2, 29, 8, 0, 0, 0}, 12, {2025, 2, 28, 8, 0, 0, 0}},
        {{2024, 5, 31, 8, 0, 0, 0}, -27, {2022, 2, 28, 8, 0, 0, 0}},
        {{1899, 11, 30, 12, 0, 0, 0}, 1, {1899, 12, 30, 12, 0, 0, 0}},
        {{1900, 1, 29, 6, 0, 0, 0}, -1, {1899, 12, 29, 6, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const auto& f = c.from;
        const double v = IncMonth(EncodeDateTime(f.y, f.m, f.d, f.h, f.mi, f.s, f.ms), c.months);
        expectFields(v, c.want, std::to_string(f.y) + "-" + std::to_string(f.m) + "-" + std::to_string(f.d) + " + " +
                                    std::to_string(c.months));
    }
    // Moving past December 9999 or before January of year 1 throws rather than clamping the date.
    EXPECT_THROW(IncMonth(EncodeDate(9999, 12, 1), 1), std::invalid_argument);
    EXPECT_THROW(IncMonth(EncodeDate(1, 1, 31), -1), std::invalid_argument);
}

// ---- local time of the process, checked against date(1) under a zone with daylight time

std::string run(const std::string& cmd)
{
    // Collects the whole output of a shell command; an empty result makes the parsing below fail
    // its ASSERT.
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

// Exit status 0 from running date with output discarded is taken to mean date(1) can be used.
bool haveDate() { return std::system("date +%s >/dev/null 2>&1") == 0; }

TEST(LocalTime, FollowsTheProcessZoneLikeDate)
{
    if (!haveDate())
        GTEST_SKIP() << "date(1) is not available";
    // Setting TZ and calling tzset makes this process's local-time conversions follow the zone,
    // not only the child's.
    setenv("TZ", "Europe/Warsaw", 1);
    tzset();
    // Around the changes of 2024 (31 March 01:00 UTC, 27 October 01:00 UTC) and a summer and
    // a winter instant.
    // The local readings 02:00-02:59 of 27 October happen twice; those instants only need to
    // come back as one of the two.
    struct Instant {
        int64_t t;
        int64_t twin; // the other instant with the same local reading, or 0
    };
    // Each twin pair differs by exactly 3600 s, the hour the clocks go back.
    const Instant cases[] = {{1711846799, 0}, {1711846800, 0},          {1711846801, 0}, {1711850400, 0},
                             {1729990799, 1729994399}, {1729990800, 1729987200}, {1729994400, 0},
                             {1719835200, 0}, {1704067200, 0},          {1704067199, 0}};
    // All instants go to one file, so a single date -f call converts them, one line per instant,
    // in the order of cases.
    std::string file = ::testing::TempDir() + "local_instants.txt";
    FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    for (const auto& c : cases)
        std::fprintf(f, "@%lld\n", static_cast<long long>(c.t));
    std::fclose(f);
    const std::string out = run("TZ=Europe/Warsaw date -f " + file + " '+%Y %m %d %H %M %S'");
    std::remove(file.c_str());
    size_t pos = 0;
    for (const auto& c : cases) {
        const int64_t t = c.t;
        Fields want{};
        // Lines are read in order: pos moves just past each newline, so each case takes the next
        // line of output.
        ASSERT_EQ(std::sscanf(out.c_str() + pos, "%d %d %d %d %d %d", &want.y, &want.m, &want.d, &want.h, &want.mi, &want.s), 6);
        pos = out.find('\n', pos) + 1;
        // 0, 1 and 999 extra milliseconds must come through unchanged, without carrying into the
        // next second.
        for (int extraMs : {0, 1, 999}) {
            want.ms = extraMs;
            const double local = unixToLocal(t * 1000 + extraMs);
            expectFields(local, want, "unix " + std::to_string(t));
            const int64_t back = localToUnix(local);
            if (c.twin == 0)
                EXPECT_EQ(back, t * 1000 + extraMs) << t;
            else
                EXPECT_TRUE(back == t * 1000 + extraMs || back == c.twin * 1000 + extraMs) << t << " -> " << back;
        }
    }
    // Same 5-second tolerance as in the clock test, since std::time has whole seconds only.
    const double now = nowLocal();
    const double fromTime = unixToLocal(static_cast<int64_t>(std::time(nullptr)) * 1000);
    EXPECT_LT(std::fabs(dateTimeToMs(now) - dateTimeToMs(fromTime)), 5000);
}

} // namespace
