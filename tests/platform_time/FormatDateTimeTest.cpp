/*
 * Checks FormatDateTime, FormatDateTimeKeepTime and formatSettingsFromLocale by comparing exact
 * output strings for fixed date-time values. The formatting tests take their settings from
 * polish(), so separators, names and formats come from the test and not from the machine. runTable
 * runs one table of patterns against one value and one settings object, and names the pattern that
 * failed. The locale tests compare the settings read from a locale with either the defaults or the
 * same values polish() writes out, so the two sources must agree field by field.
 */
#include "platform/format/Format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/datetime/DateTime.h"

using namespace platform;

// glibc's newlocale keeps the LOCPATH list it parses for good; not ours to free. Read only by
// LeakSanitizer builds.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }

namespace {

// Settings of a Polish desktop, written out so the tests do not depend on the machine.
FormatSettings polish()
{
    // A default FormatSettings is overwritten field by field, so any field not set here keeps its
    // default.
    FormatSettings fs;
    fs.decimalSeparator = ',';
    fs.thousandSeparator = '\xa0';
    fs.dateSeparator = '.';
    fs.timeSeparator = ':';
    fs.shortDateFormat = "dd/mm/yyyy";
    fs.longDateFormat = "d mmmm yyyy";
    fs.shortTimeFormat = "hh:nn";
    fs.longTimeFormat = "hh:nn:ss";
    fs.timeAMString = "rano";
    fs.timePMString = "po";
    // Twelve entries with January at index 0; the locale test below reads index 0 and index 9 of
    // the long list at the same positions.
    fs.shortMonthNames = {"sty", "lut", "mar", "kwi", "maj", "cze", "lip", "sie", "wrz", "pa\x9f", "lis", "gru"};
    fs.longMonthNames = {"stycze\xf1", "luty", "marzec", "kwiecie\xf1", "maj", "czerwiec",
                         "lipiec", "sierpie\xf1", "wrzesie\xf1", "pa\x9f" "dziernik", "listopad", "grudzie\xf1"};
    // The week begins with Sunday at index 0, so Tuesday 5 March 2024 reads index 2, "Wt", as ddd
    // expects.
    fs.shortDayNames = {"N", "Pn", "Wt", "\x8cr", "Cz", "Pt", "So"};
    fs.longDayNames = {"niedziela", "poniedzia\xb3" "ek", "wtorek", "\x9croda", "czwartek", "pi\xb9tek", "sobota"};
    return fs;
}

struct Case {
    const char* pattern;
    const char* want;
};

// EXPECT and not ASSERT, so every row of a table is checked even after one fails.
void runTable(double dt, const FormatSettings& fs, std::initializer_list<Case> cases)
{
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(c.pattern, dt, fs), c.want) << "pattern \"" << c.pattern << "\"";
}

// Tuesday 5 March 2024, 14:07:09.045.
const double kAfternoon = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);

TEST(FormatDateTime, FieldsOfTheDate)
{
    // In this table ddddd expands shortDateFormat and dddddd expands longDateFormat, with each '/'
    // replaced by dateSeparator. y and yy give two digits and yyy four. aaa and aaaa give the same
    // names as ddd and dddd. Text in single or double quotes is copied as it stands, and a quoted
    // '/' is not replaced.
    runTable(kAfternoon, polish(), {
        {"d", "5"},
        {"dd", "05"},
        {"ddd", "Wt"},
        {"dddd", "wtorek"},
        {"ddddd", "05.03.2024"},
        {"dddddd", "5 marzec 2024"},
        {"m", "3"},
        {"mm", "03"},
        {"mmm", "mar"},
        {"mmmm", "marzec"},
        {"MMMM", "marzec"},
        {"y", "24"},
        {"yy", "24"},
        {"yyy", "2024"},
        {"yyyy", "2024"},
        {"aaa", "Wt"},
        {"aaaa", "wtorek"},
        {"d/m/yy", "5.3.24"},
        {"yyyy/mm/dd hh:nn:ss", "2024.03.05 14:07:09"},
        {"'D'yyyy-mm", "D2024-03"},
        {"'A'yyyy-mm'.db'", "A2024-03.db"},
        {"\"Dzie\xf1\" d", "Dzie\xf1 5"},
        {"yyyy'/'mm", "2024/03"},
        {"yyyy-mm-dd", "2024-03-05"},
    });
}

TEST(FormatDateTime, FieldsOfTheTime)
{
    // The hour has two digits here, so h, hh and hhh all give 14. z gives the milliseconds
    // unpadded and zzz pads them to three digits. t and tt expand shortTimeFormat and
    // longTimeFormat. Upper-case letters act as the lower-case ones.
    runTable(kAfternoon, polish(), {
        {"h", "14"},
        {"hh", "14"},
        {"hhh", "14"},
        {"n", "7"},
        {"nn", "07"},
        {"s", "9"},
        {"ss", "09"},
        {"z", "45"},
        {"zzz", "045"},
        {"hh:nn:ss.zzz", "14:07:09.045"},
        {"t", "14:07"},
        {"tt", "14:07:09"},
        // m right after an hour field is minutes; after anything else a month.
        {"hh:mm", "14:07"},
        {"h:m", "14:7"},
        {"hh'h'mm", "14h07"},
        {"hh nn mm", "14 07 03"},
        {"mm hh", "03 14"},
        {"'hh'", "hh"},
        {"HH:NN:SS", "14:07:09"},
    });
}

// Each case keeps the same date and 07 minutes and varies only the hour, so a row's result depends
// only on the hour and the marker.
TEST(FormatDateTime, TwelveHourClock)
{
    struct Case12 {
        int hour;
        const char* pattern;
        const char* want;
    };
    // am/pm, a/p and their case variants print the marker in the case the pattern uses, while ampm
    // prints timeAMString or timePMString. Hour 0 shows as 12 am and hour 12 as 12 pm. Only an
    // hour that a marker follows takes the twelve-hour form: in "h h am/pm" the first h gives 14
    // and the second gives 2.
    const Case12 cases[] = {
        {14, "h:nn am/pm", "2:07 pm"},
        {14, "hh:nn AM/PM", "02:07 PM"},
        {14, "h:nn Am/Pm", "2:07 Pm"},
        {14, "h a/p", "2 p"},
        {9, "h A/P", "9 A"},
        {14, "h ampm", "2 po"},
        {9, "h ampm", "9 rano"},
        {0, "h am/pm", "12 am"},
        {12, "h am/pm", "12 pm"},
        {23, "hh am/pm", "11 pm"},
        {14, "am/pm h", "pm 2"},
        {14, "hh", "14"},
        // The marker must follow the hour before another hour field.
        {14, "h 'am/pm' h", "14 am/pm 14"},
        {14, "h h am/pm", "14 2 pm"},
        {14, "a h", "a 14"},
    };
    for (const auto& c : cases) {
        const double dt = EncodeDateTime(2024, 3, 5, c.hour, 7, 0, 0);
        EXPECT_EQ(FormatDateTime(c.pattern, dt, polish()), c.want) << c.pattern << " at " << c.hour;
    }
}

TEST(FormatDateTime, CombinedFormatsAndSeparators)
{
    FormatSettings fs = polish();
    // c is the short date plus the long time, and an empty pattern acts as c.
    EXPECT_EQ(FormatDateTime("c", kAfternoon, fs), "05.03.2024 14:07:09");
    EXPECT_EQ(FormatDateTime("", kAfternoon, fs), "05.03.2024 14:07:09");
    // Without a time of day, c drops its time half.
    EXPECT_EQ(FormatDateTime("c", EncodeDate(2024, 3, 5), fs), "05.03.2024");
    // Milliseconds alone do not make a time worth showing.
    EXPECT_EQ(FormatDateTime("c", EncodeDateTime(2024, 3, 5, 0, 0, 0, 500), fs), "05.03.2024");
    EXPECT_EQ(FormatDateTime("c", EncodeDateTime(2024, 3, 5, 0, 0, 1, 0), fs), "05.03.2024 00:00:01");
    // For a column or an axis: midnight keeps its time, nothing else changes.
    EXPECT_EQ(FormatDateTimeKeepTime("c", EncodeDate(2024, 3, 5), fs), "05.03.2024 00:00:00");
    EXPECT_EQ(FormatDateTimeKeepTime("", EncodeDate(2024, 3, 5), fs), "05.03.2024 00:00:00");
    EXPECT_EQ(FormatDateTimeKeepTime("c", kAfternoon, fs), "05.03.2024 14:07:09");
    EXPECT_EQ(FormatDateTimeKeepTime("dd 'c'", EncodeDate(2024, 3, 5), fs), "05 c");
    // kDateTimeField gives the same result as FormatDateTimeKeepTime with c: midnight still shows
    // 00:00:00.
    EXPECT_EQ(FormatDateTime(kDateTimeField, EncodeDate(2024, 3, 5), fs), "05.03.2024 00:00:00");

    // A '/' in the pattern becomes dateSeparator and ':' becomes timeSeparator. A zero separator
    // drops the character altogether, giving 20240305 1407.
    fs.timeSeparator = '.';
    fs.dateSeparator = '-';
    EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:nn", kAfternoon, fs), "2024-03-05 14.07");
    fs.dateSeparator = '\0';
    fs.timeSeparator = '\0';
    EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:nn", kAfternoon, fs), "20240305 1407");

    // A settings format that names itself is expanded one level only.
    fs = polish();
    fs.shortDateFormat = "ddddd|c";
    // Inside the expansion, neither ddddd nor c expands again and both give nothing, so only the
    // bar is left.
    EXPECT_EQ(FormatDateTime("ddddd", EncodeDate(2024, 3, 5), fs), "|");
    fs.longTimeFormat = "tt";
    // tt expands to "tt", whose inner tt gives nothing.
    EXPECT_EQ(FormatDateTime("tt", kAfternoon, fs), "");
}

TEST(FormatDateTime, EdgesOfTheDayAndOfTheCalendar)
{
    const FormatSettings fs = polish();
    // The day name in the pattern checks the weekday together with any change of date caused by
    // rounding or sign.
    const char* full = "yyyy-mm-dd hh:nn:ss.zzz dddd";
    struct EdgeCase {
        double dt;
        const char* want;
    };
    // 0.0 is 1899-12-30 at midnight. For a negative value the fraction is read as a time of day
    // apart from the sign: -1.25 is one day back at 06:00 and -0.75 is the same day at 18:00. A
    // value 0.4 ms before midnight rounds into the next day, 1 March 2024.
    const EdgeCase cases[] = {
        {EncodeDateTime(2024, 2, 29, 23, 59, 59, 999), "2024-02-29 23:59:59.999 czwartek"},
        {EncodeDate(2024, 3, 1) - 0.4 / 86'400'000.0, "2024-03-01 00:00:00.000 pi\xb9tek"},
        {0.0, "1899-12-30 00:00:00.000 sobota"},
        {-1.25, "1899-12-29 06:00:00.000 pi\xb9tek"},
        {-0.75, "1899-12-30 18:00:00.000 sobota"},
        {EncodeDate(1, 1, 1), "0001-01-01 00:00:00.000 poniedzia\xb3" "ek"},
        {EncodeDateTime(9999, 12, 31, 23, 59, 59, 999), "9999-12-31 23:59:59.999 pi\xb9tek"},
        {EncodeDate(1900, 3, 1), "1900-03-01 00:00:00.000 czwartek"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(full, c.dt, fs), c.want) << c.dt;
    // A year below 100 still gives two digits with yy.
    EXPECT_EQ(FormatDateTime("yy", EncodeDate(5, 6, 7), fs), "05");
}

TEST(FormatDateTime, DateTimesOutsideTheCalendarThrow)
{
    // NaN, both infinities, values far outside the calendar and one day before 0001-01-01 all
    // throw FormatError and do not give a string.
    for (double dt : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e10, -1e10, EncodeDate(1, 1, 1) - 1.0, 2958466.0})
        EXPECT_THROW(FormatDateTime("yyyy", dt, polish()), FormatError) << dt;
}

TEST(FormatSettingsFromLocale, PosixAndUnknownLocalesKeepTheDefaults)
{
    // A default-constructed FormatSettings is the reference the locale results must equal.
    const FormatSettings defaults;
    // C, POSIX and a name that does not exist must all leave the defaults in place, with no
    // exception.
    for (const char* name : {"C", "POSIX", "no_SUCH.locale"}) {
        const FormatSettings fs = formatSettingsFromLocale(name);
        EXPECT_EQ(fs.decimalSeparator, defaults.decimalSeparator) << name;
        EXPECT_EQ(fs.thousandSeparator, defaults.thousandSeparator) << name;
        EXPECT_EQ(fs.shortDateFormat, defaults.shortDateFormat) << name;
        EXPECT_EQ(fs.longTimeFormat, defaults.longTimeFormat) << name;
        EXPECT_EQ(fs.longMonthNames, defaults.longMonthNames) << name;
    }
}

// Builds the Polish locale into a private folder (LOCPATH) so the test needs nothing
// installed beyond the locale sources.
TEST(FormatSettingsFromLocale, PolishLocale)
{
    // The test is skipped and not failed where localedef or the pl_PL source file cannot be found.
    if (std::system("command -v localedef >/dev/null 2>&1") != 0 ||
        std::system("test -f /usr/share/i18n/locales/pl_PL") != 0)
        GTEST_SKIP() << "localedef or the pl_PL locale source is not available";
    // The process id in the folder name keeps concurrent runs from sharing one folder.
    const std::string dir = ::testing::TempDir() + "kalvero_locales_" + std::to_string(::getpid());
    const std::string cmd = "mkdir -p '" + dir + "' && localedef -i pl_PL -f UTF-8 '" + dir +
                            "/pl_PL.UTF-8' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0)
        GTEST_SKIP() << "localedef failed";
    // LOCPATH is set only around the lookup and the folder is removed before the checks, so the
    // checks see only what formatSettingsFromLocale returned.
    setenv("LOCPATH", dir.c_str(), 1);
    const FormatSettings fs = formatSettingsFromLocale("pl_PL.UTF-8");
    unsetenv("LOCPATH");
    std::system(("rm -rf '" + dir + "'").c_str());

    EXPECT_EQ(fs.decimalSeparator, ',');
    EXPECT_EQ(fs.thousandSeparator, '\xa0');
    EXPECT_EQ(fs.dateSeparator, '.');
    EXPECT_EQ(fs.shortDateFormat, "dd/mm/yyyy");
    EXPECT_EQ(fs.timeSeparator, ':');
    EXPECT_EQ(fs.longTimeFormat, "hh:nn:ss");
    EXPECT_EQ(fs.shortTimeFormat, "hh:nn");
    EXPECT_EQ(fs.longMonthNames[0], "stycze\xf1");
    EXPECT_EQ(fs.longMonthNames[9], "pa\x9f" "dziernik");
    EXPECT_EQ(fs.shortMonthNames[0], "sty");
    EXPECT_EQ(fs.longDayNames[0], "niedziela");
    EXPECT_EQ(fs.longDayNames[3], "\x9croda");
    // Formatting with the settings read from the locale must give the same text as with polish().
    EXPECT_EQ(FormatDateTime("c", kAfternoon, fs), "05.03.2024 14:07:09");
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, fs), "1\xa0" "234,50");
}

} // namespace
