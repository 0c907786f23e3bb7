// The readers that write after the walk: zmienne on its tick clock, zdarzenia with the Alarm
// table's texts, zestawienie with its peak zones; and the peak classification itself.
#include "raport/core/AlarmTable.h"
#include "raport/core/PeakZones.h"

#include "TestSupport.h"
#include "WalkTool.h"
#include "platform/datetime/DateTime.h"
#include "tests/support/DamagedFile.h"

#include <functional>

#include <gtest/gtest.h>

using namespace raport;
using namespace testsupport;
using archive::formatTime;
using archive::msOf;

namespace {

// Builds on rowOf, filling the Max cell as well. The unspecified cells default to empty strings
// here, not blanks.
TemplateRow cellsOf(int id, const char* kind, const char* min = "", const char* max = "")
{
    TemplateRow r = rowOf(id, kind, min);
    r[gcMax] = max;
    return r;
}

// Name, unit and description are written in CP1250 as the grid holds them; the report lines
// compare them back in UTF-8.
TemplateRow named(TemplateRow r, const char* name, const char* unit, const char* descript = "")
{
    r[gcNazwa] = platform::utf8ToCp1250(name);
    r[gcJednostka] = platform::utf8ToCp1250(unit);
    r[gcOpis] = platform::utf8ToCp1250(descript);
    return r;
}

std::vector<std::string> body(const Walk& w)
{
    // Drops the header line, and returns an empty list when the walk wrote nothing at all.
    return w.lines.empty() ? std::vector<std::string>{} : std::vector<std::string>(w.lines.begin() + 1, w.lines.end());
}

} // namespace

// The statistics follow the first sample after each tick; a tick starts at the first record at
// or after the previous tick plus the interval and 1 ms, not on a fixed grid.
TEST(SummaryReaderTest, TickSequencesAsComputedByHand)
{
    const TimeMs S = msOf(2026, 2, 10);
    const TimeMs m = archive::kMsPerMinute;
    TempFolder dir;
    const fs::path data = dir.path() / "DANE";
    fs::create_directory(data);
    // The samples are for Id 1 only, except one for Id 3, which no template row names. Id 2, named
    // in the template, gets no samples and so reports "---".
    writeSamples(data, {{S + 10 * m, 1, 10},
                        {S + 20 * m, 1, 20},
                        {S + 65 * m, 1, 40},
                        {S + 90 * m, 1, 50},
                        {S + 160 * m, 1, 70},
                        {S + 190 * m, 1, 99},
                        {S + 190 * m, 3, 1}});
    // Each kind reads the same variable. Across both cases Z/O% equals licznikZ over licznikO
    // times 100 (1/3 gives 33.33, 1/4 gives 25), and przyrost equals ostatnia minus pierwsza (70 -
    // 10 = 60, 84.5 - 10 = 74.5).
    ReportTemplate t = templateOf(rtZmienne, 8 /* 1 h */,
                                  {named(cellsOf(1, "ostatnia"), "Licznik ąę", "kWh", "opis"),
                                   cellsOf(1, "średnia"), cellsOf(1, "licznikO"),
                                   cellsOf(1, "licznikZ", "0", "30"), cellsOf(1, "Z/O%", "0", "30"),
                                   cellsOf(1, "przyrost"), cellsOf(1, "pierwsza"), cellsOf(2, "suma")});
    struct Case {
        const char* what;
        TimeMs end;
        std::vector<std::string> results;
    } cases[] = {
        // Ticks at 00:10, 01:30 (mean of 10, 20, 40 = 23.33 in range) and 02:40 (50, out); the
        // record at 03:10 lies after the end and the final tick at 03:00 is not due.
        {"a record after the end is neither ticked nor added", S + 180 * m,
         {"70", "43.333333333333336", "3", "1", "33.333333333333336", "60", "10", "---"}},
        // The record at 03:10 belongs; the final tick at 03:50 closes a fourth tick (84.5, out).
        {"the final tick at the end", S + 230 * m, {"84.5", "43.333333333333336", "4", "1", "25", "74.5", "10", "---"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Walk w = walkTool(dir.path(), t, data, S, c.end);
        ASSERT_EQ(w.status, 0) << w.messages;
        EXPECT_EQ(w.messages, "");
        // Nine lines means the header plus one line per row record, eight in all.
        ASSERT_EQ(w.lines.size(), 9u);
        EXPECT_EQ(w.lines[0], "Name;Result;Unit;Descript");
        EXPECT_EQ(w.lines[1], "Licznik ąę;" + c.results[0] + ";kWh;opis");
        // An empty grid cell is stored as a blank.
        for (size_t i = 1; i < c.results.size(); ++i)
            EXPECT_EQ(w.lines[1 + i], " ;" + c.results[i] + "; ; ") << "row " << i;
    }
}

TEST(SummaryReaderTest, WithoutAnyTableEveryRowIsWrittenWithoutAValue)
{
    // Rows are written for every row record even without samples; no table at all gives the same.
    TempFolder dir;
    const TimeMs S = msOf(2026, 2, 10);
    // The folder passed as data holds no sample tables, and period 0 is used.
    const Walk w = walkTool(dir.path(), templateOf(rtZmienne, 0, {cellsOf(1, "suma"), cellsOf(2, "licznikT")}),
                            dir.path(), S, S + archive::kMsPerDay);
    ASSERT_EQ(w.status, 0) << w.messages;
    EXPECT_EQ(body(w), (std::vector<std::string>{" ;---; ; ", " ;---; ; "}));
}


TEST(EventReaderTest, EventsFromStartIncludedToEndExcludedWithTheFirstAlarmRowOfAnId)
{
    TempFolder dir;
    const TimeMs S = msOf(2026, 1, 31, 22), E = msOf(2026, 2, 1, 2);
    const TimeMs h = archive::kMsPerHour;
    writeAlarmFolder(dir.path(),
                     // Two events at S + h: their Counts keep them apart and in the order written.
                     {{S - 1, 10, 1}, {S, 10, 1}, {S + h, 11, 2}, {S + h, 10, 2}, {S + 3 * h, 10, 0}, {E - 1, 12, 1},
                      {E, 10, 0}},
                     {{0, 0, "System", "Reset"},
                      {1, 0, "System", "Set"},
                      {2, 0, "System", "Ack"},
                      {10, 3, "Kotłownia", "Pompa"},
                      {10, 9, "Inna", "Drugi wiersz"},
                      {11, 1, "Hala", "Drzwi"}});
    // The zdarzenia template has no rows; events come from the alarm folder alone.
    const Walk w = walkTool(dir.path(), templateOf(rtZdarzenia, 0, {}), dir.path(), S, E);
    ASSERT_EQ(w.status, 0) << w.messages;
    EXPECT_EQ(w.messages, "");
    ASSERT_FALSE(w.lines.empty());
    EXPECT_EQ(w.lines[0], "Time;Id;Event;Eve;Group;Name;Descript;Pr");
    // S - 1 and E fall outside the range, while S and E - 1 fall inside it. Id 10 takes its first
    // table row (pr 3, Kotłownia), not the second. Id 12 has no table row, so its group, name,
    // description and priority are empty. The event words come from the rows of Ids 0, 1 and 2.
    EXPECT_EQ(body(w), (std::vector<std::string>{
                           formatTime(S) + ";10;1;Set;Kotłownia;Pompa;opis;3",
                           formatTime(S + h) + ";11;2;Ack;Hala;Drzwi;opis;1",
                           formatTime(S + h) + ";10;2;Ack;Kotłownia;Pompa;opis;3",
                           formatTime(S + 3 * h) + ";10;0;Reset;Kotłownia;Pompa;opis;3",
                           formatTime(E - 1) + ";12;1;Set;;;;",
                       }));
}

TEST(EventReaderTest, AFolderWithoutTheAlarmTableEndsTheGeneration)
{
    TempFolder dir;
    const TimeMs S = msOf(2026, 1, 10);
    writeAlarmFolder(dir.path(), {{S, 10, 1}}, {});
    const fs::path alarms = dir.path() / archive::tableFileName(archive::kAlarmTable);
    // The alarm folder is written whole, then only its table file is removed, so the walk meets a
    // folder without that file.
    fs::remove(alarms);
    const Walk w = walkTool(dir.path(), templateOf(rtZdarzenia, 0, {}), dir.path(), S, S + 1000);
    EXPECT_EQ(w.status, 1);
    // A missing file gives status 1 and one message naming the path.
    EXPECT_EQ(w.messages, "Błąd: Nie można odczytać tabeli " + alarms.string() + " (brak pliku)\n");
}

// An Alarm table that stands there but cannot be read whole is named as a damaged month table
// is, and no report is made. Cut short (a copy stopped part way), it reads on without an error of
// SQLite's: the rows of the cells lost come out empty, and their events would be listed without
// their words and texts.
TEST(EventReaderTest, ADamagedAlarmTableIsNamedAndGivesNoReport)
{
    const TimeMs S = msOf(2026, 1, 10);
    std::vector<std::tuple<int64_t, int64_t, const char*, const char*>> alarms = {
        {0, 0, "System", "Reset"}, {1, 0, "System", "Set"}, {2, 0, "System", "Ack"}};
    std::vector<std::array<int64_t, 3>> history;
    // 390 alarm Ids with one event each: enough rows for the table to span the pages the damage
    // reasons name.
    for (int64_t id = 10; id < 400; ++id) {
        alarms.emplace_back(id, id % 4, "Kotłownia", "Pompa");
        history.push_back({S + id * archive::kMsPerMinute, id, id % 3});
    }
    const auto cutShort = [](const fs::path& f) {
        // Cuts a fixed number of bytes off the end, then reads the table through SQLite directly.
        // That query succeeds and reports rows with a null Id, so SQLite itself reports no error.
        fs::resize_file(f, fs::file_size(f) - 1508);
        platform::tables::Database db;
        platform::tables::Statement st;
        ASSERT_TRUE(db.open(f, platform::tables::Database::Mode::ReadOnly) &&
                    db.prepare("SELECT count(*) - count(\"Id\") FROM \"Alarm\"", st) &&
                    st.step() == platform::tables::Statement::Step::Row);
        EXPECT_GT(st.int64At(0), 0) << "SQLite reads the lost rows as empty ones";
    };
    const struct {
        const char* what;
        std::function<void(const fs::path&)> damage;
        std::string reason;
    } cases[] = {
        // The table's structure is checked before its rows are read.
        {"cut short", cutShort, "strona 6 tabeli Alarm jest ucięta"},
        {"a page of its rows garbled",
         [](const fs::path& f) { ASSERT_TRUE(test_support::DamageMiddleRowPage(f)); },
         "strona 5 tabeli Alarm nie jest stroną drzewa tego rodzaju (typ 90)"},
        {"a file of garbage", [](const fs::path& f) { test_support::OverwriteWithGarbage(f); },
         "plik nie jest bazą danych"},
        {"a folder", [](const fs::path& f) { fs::remove(f), fs::create_directories(f / "x"); },
         "w miejscu pliku jest folder"},
        {"a table of other fields",
         [](const fs::path& f) {
             fs::remove(f);
             platform::tables::Database db;
             // The file is recreated as a valid database whose Alarm table has other columns.
             ASSERT_TRUE(db.open(f, platform::tables::Database::Mode::Create) &&
                         db.exec("CREATE TABLE \"Alarm\" (Numer INTEGER, Nazwa TEXT)"));
         },
         "brak tabeli o polach Id, Pr, Group, Name, Descript"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        // Each case writes a fresh folder, so one kind of damage never carries into the next.
        writeAlarmFolder(dir.path(), history, alarms);
        const fs::path file = dir.path() / archive::tableFileName(archive::kAlarmTable);
        c.damage(file);
        const Walk w = walkTool(dir.path(), templateOf(rtZdarzenia, 0, {}), dir.path(), S, S + archive::kMsPerDay);
        EXPECT_EQ(w.status, 1);
        EXPECT_TRUE(w.lines.empty());
        // Every kind of damage gives status 1, no lines at all, and the same message form with its
        // own reason in brackets.
        EXPECT_EQ(w.messages, "Błąd: Uszkodzona tabela " + file.string() + " (" + c.reason + ")\n");
    }
}

namespace {

// Going by the cases below, the defaults make summer run from 1 April to 30 September. Summer peak
// 1 runs from 07:00 to 13:00 and summer peak 2 ends at 22:00; winter's afternoon peak runs from
// 16:00 to 21:00.
PeakSettings defaults() { return peakSettingsOf(defaultPeakPeriods()); }

} // namespace

TEST(PeakZonesTest, ClassifyPeak)
{
    PeakSettings wrap = defaults();
    // Summer from 1 November to 31 March, its afternoon peak 18-20 (winter's is 16-21).
    wrap.SummerStart = {1, 11};
    wrap.SummerEnd = {31, 3};
    wrap.SummerPeaks[2] = {18, 0};
    wrap.SummerPeaks[3] = {20, 0};
    PeakSettings overlap = defaults();
    overlap.SummerPeaks[2] = {12, 0}; // peak 2 12-22 overlaps peak 1 07-13
    PeakSettings reversed = defaults();
    reversed.SummerPeaks[0] = {13, 0};
    reversed.SummerPeaks[1] = {7, 0};
    PeakSettings leap = defaults();
    // In a common year a start on 29 February is taken as 28 February, so 28 Feb 2027 08:00 is
    // summer peak 1 and 27 Feb 20:00 is still winter peak 2.
    leap.SummerStart = {29, 2};
    struct Case {
        const char* what;
        const PeakSettings& s;
        TimeMs time;
        int cls;
    } cases[] = {
        {"last day of summer, morning peak", defaults(), msOf(2026, 9, 30, 10), 1},
        {"first day of winter, winter afternoon peak", defaults(), msOf(2026, 10, 1, 17), 2},
        {"last day of winter after its afternoon peak", defaults(), msOf(2026, 3, 31, 21, 30), 0},
        {"first day of summer inside its afternoon peak", defaults(), msOf(2026, 4, 1, 21, 30), 2},
        {"a window's start belongs to it", defaults(), msOf(2026, 6, 1, 7), 1},
        {"a window's end belongs to it", defaults(), msOf(2026, 6, 1, 13), 1},
        {"one millisecond after the end", defaults(), msOf(2026, 6, 1, 13) + 1, 0},
        {"one millisecond before the start", defaults(), msOf(2026, 6, 1, 7) - 1, 0},
        {"between the windows", defaults(), msOf(2026, 6, 1, 15), 0},
        {"summer across the new year: January is summer", wrap, msOf(2026, 1, 15, 19), 2},
        {"summer across the new year: its first day", wrap, msOf(2026, 11, 1, 18, 30), 2},
        {"summer across the new year: July is winter", wrap, msOf(2026, 7, 15, 17), 2},
        {"summer across the new year: winter outside the summer peak", wrap, msOf(2026, 7, 15, 21, 30), 0},
        {"summer across the new year: a winter-only peak time in summer", wrap, msOf(2026, 1, 15, 17), 0},
        {"overlapping windows: peak 1 wins", overlap, msOf(2026, 6, 1, 12, 30), 1},
        {"overlapping windows: peak 2 after peak 1", overlap, msOf(2026, 6, 1, 13, 30), 2},
        {"a window that ends before it starts holds nothing", reversed, msOf(2026, 6, 1, 10), 0},
        {"29 February in a common year stands for the 28th", leap, msOf(2027, 2, 28, 8), 1},
        {"29 February in a common year: the day before is winter", leap, msOf(2027, 2, 27, 20), 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyPeak(c.s, c.time), c.cls) << c.what << " at " << formatTime(c.time);
}

TEST(PeakZonesTest, WindowsAccumulateIntoTheirZones)
{
    const TimeMs day = msOf(2026, 6, 1);
    const TimeMs h = archive::kMsPerHour;
    PeakSettings touching = defaults();
    // With touching windows, the 13:00 sample ends peak 1 and the next one opens peak 2.
    touching.SummerPeaks[2] = {13, 0}; // peak 2 13-22 touches peak 1 07-13
    struct Case {
        const char* what;
        const PeakSettings& s;
        std::vector<std::pair<TimeMs, double>> samples;
        StatementTotals z;
    } cases[] = {
        {"a window with a single sample adds nothing", defaults(),
         {{day + 6 * h, 0}, {day + 8 * h, 5}, {day + 14 * h, 9}}, {0, 0, 9, 9}},
        {"the increase before a window goes to the rest", defaults(),
         {{day + 6 * h, 0}, {day + 7 * h, 4}, {day + 12 * h, 10}, {day + 14 * h, 11}}, {6, 0, 5, 11}},
        {"a window still open at the end is closed", defaults(),
         {{day + 18 * h, 0}, {day + 19 * h, 1}, {day + 21 * h, 7}}, {0, 6, 1, 7}},
        {"peak 1 running into peak 2 counts in Top2 from the start of peak 1", touching,
         {{day + 8 * h, 2}, {day + 13 * h, 5}, {day + 13 * h + 1, 6}, {day + 23 * h, 10}}, {0, 4, 4, 8}},
        {"a counter reset makes the rest negative", defaults(),
         {{day + 8 * h, 100}, {day + 12 * h, 110}, {day + 14 * h, 3}}, {10, 0, -107, -97}},
        {"negative counter values keep their first value", defaults(),
         {{day + 6 * h, -50}, {day + 8 * h, -40}, {day + 12 * h, -30}, {day + 14 * h, -25}}, {10, 0, 15, 25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReportRows rows;
        rec_db r;
        r.Id = 4;
        // Minimum -1.0 matches how a zestawienie row starts.
        r.Minimum = -1.0;
        // A second record with Id 5 shows that samples for Id 4 touch only their own row.
        rows.assign({r, rec_db{}});
        rows.Rows[1].Id = 5;
        for (const auto& [t, v] : c.samples)
            AddStatementSample(rows, c.s, 4, t, v);
        // Closing after the last sample settles a window still open at the end, as the third case
        // needs.
        CloseStatementWindows(rows);
        const StatementTotals z = statementTotals(rows.Rows[0]);
        EXPECT_DOUBLE_EQ(z.Top1, c.z.Top1);
        EXPECT_DOUBLE_EQ(z.Top2, c.z.Top2);
        EXPECT_DOUBLE_EQ(z.Rest, c.z.Rest);
        EXPECT_DOUBLE_EQ(z.Total, c.z.Total);
        EXPECT_EQ(rows.Rows[0].AllSamples, static_cast<int>(c.samples.size()));
        EXPECT_EQ(rows.Rows[1].AllSamples, 0) << "another Id is left alone";
    }
}

// An energy counter over one summer day with the default periods: hourly readings, 2 units an
// hour inside the morning peak, 3 inside the afternoon peak, 1 otherwise.
TEST(StatementReaderTest, EnergyCounterWithTheDefaultPeriods)
{
    const TimeMs day = msOf(2026, 7, 15);
    const TimeMs h = archive::kMsPerHour;
    std::vector<Sample> samples;
    double v = 1000;
    for (int hour = 0; hour < 24; ++hour) {
        if (hour > 0)
            v += hour >= 8 && hour <= 13 ? 2 : hour >= 20 && hour <= 22 ? 3 : 1;
        samples.push_back({day + hour * h, 5, v});
        // Id 6 runs 1500 below Id 5 and gives the same figures, so negative readings change
        // nothing.
        samples.push_back({day + hour * h, 6, v - 1500}); // the same counter below zero
    }
    // A reading of 5000 at the end time. With the one-hour interval below it is taken in, and
    // Total becomes 5000 - 1000 = 4000 while Rest becomes 4000 - 12 - 9 = 3979.
    samples.push_back({day + 24 * h, 5, 5000}); // at the end: left out with interval 0
    TempFolder dir;
    writeSamples(dir.path(), samples);
    ReportTemplate t = templateOf(rtZestawienie, 0,
                                  {named(cellsOf(5, "suma"), "Energia", "kWh"), named(cellsOf(6, "suma"), "Ujemny", "kWh"),
                                   named(cellsOf(7, "suma"), "Bez danych", "kWh")});
    // The peak periods are set on the template explicitly; the classification uses them.
    t.periods = defaultPeakPeriods();
    const Walk w = walkTool(dir.path(), t, dir.path(), day, day + 24 * h);
    ASSERT_EQ(w.status, 0) << w.messages;
    EXPECT_EQ(w.messages, "");
    ASSERT_FALSE(w.lines.empty());
    EXPECT_EQ(w.lines[0], "Name;Unit;Top1;Top2;Rest;Total");
    // Top1 = v(13:00) - v(07:00) = 12, Top2 = v(22:00) - v(19:00) = 9, Total = v(23:00) - v(00:00)
    // = 35, Rest = 14; the variable without samples gets no row.
    EXPECT_EQ(body(w), (std::vector<std::string>{"Energia;kWh;12;9;14;35", "Ujemny;kWh;12;9;14;35"}));

    // With an interval of 1 h the range runs to the end + 1 h + 1 ms, exclusive: the reading at
    // the end is taken.
    t.head.period = 8;
    const Walk w2 = walkTool(dir.path(), t, dir.path(), day, day + 24 * h);
    ASSERT_EQ(w2.status, 0) << w2.messages;
    // Three lines are the header plus Energia and Ujemny; Bez danych, having no samples, still
    // gets no row.
    ASSERT_EQ(w2.lines.size(), 3u);
    EXPECT_EQ(w2.lines[1], "Energia;kWh;12;9;3979;4000");
}

TEST(EventListsTest, NamesEveryTimePrioritiesAndGroupsOnceWithoutTheReservedRows)
{
    TempFolder dir;
    // No events are written; only the alarm table's rows matter here.
    writeAlarmFolder(dir.path(), {},
                     {{0, 0, "System", "Reset"},
                      {1, 0, "System", "Set"},
                      {2, 0, "System", "Ack"},
                      {9, 7, "Zastrzeżone", "Dziewięć"},
                      {10, 3, "Kotłownia", "Pompa"},
                      {11, 3, "Kotłownia", "Pompa"},
                      {12, 10, "Hala", "Drzwi"},
                      {13, 2, "Hala", "Okno"}});
    AlarmTable t;
    ASSERT_TRUE(t.load(dir.path())) << t.error();
    const EventLists l = eventListsOf(t);
    // Names keep duplicates, one per row from Id 10 up; the rows of Ids 0, 1, 2 and 9 are left
    // out.
    EXPECT_EQ(l.names, (std::vector<std::string>{"Pompa", "Pompa", "Drzwi", "Okno"}));
    // Priorities and groups are listed once each, in the order first met. Priority 3 appears twice
    // in the rows but once in the list.
    EXPECT_EQ(l.priorities, (std::vector<std::string>{"3", "10", "2"}));
    EXPECT_EQ(l.groups, (std::vector<std::string>{"Kotłownia", "Hala"}));

    AlarmTable missing;
    // Loading from a folder that does not exist fails and leaves a non-empty error text.
    EXPECT_FALSE(missing.load(dir.path() / "none"));
    EXPECT_FALSE(missing.error().empty());
}
