// The month walk and the interval readers, through the raport-walk tool on small data folders
// written with the table layer, and through the library for the cancel flag and the progress.
#include "raport/core/EventHistory.h"
#include "raport/core/ReportRun.h"

#include "TestSupport.h"
#include "TreePages.h"
#include "WalkTool.h"
#include "platform/ansi/Cp1250.h"
#include "tests/support/DamagedFile.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <array>
#include <fstream>
#include <functional>
#include <sstream>

using namespace raport;
using namespace testsupport;
using archive::formatTime;
using archive::msOf;

namespace {

// A work-table line: the time and the values as the tool prints them, padded with empty fields.
std::string line(TimeMs t, const std::vector<std::string>& values, size_t columns = 8)
{
    std::string s = formatTime(t);
    for (size_t i = 0; i < columns; ++i)
        s += ";" + (i < values.size() ? values[i] : std::string());
    return s;
}

const std::string kTabelaHeader = "Time;A;B;C;D;E;F;G;H";

// The event viewer's read of a damaged alarm history month: refused, nothing of it shown, the
// file named first and, when given, the reason after it.
void ExpectViewerNamesTheMonth(const fs::path& dir, const fs::path& file, const std::string& reason = {})
{
    AlarmTable texts;
    ASSERT_TRUE(texts.load(dir)) << texts.error();
    std::vector<EventViewRow> rows;
    std::string error;
    EXPECT_FALSE(readEventMonth(file, EventKinds{}, std::nullopt, texts, rows, &error));
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(error.rfind("Uszkodzona tabela " + file.string(), 0), 0u) << error;
    if (!reason.empty()) {
        EXPECT_NE(error.find(reason), std::string::npos) << error;
    }
}

struct MonthCase {
    const char* what;
    std::vector<Sample> samples;
    std::vector<archive::YearMonth> emptyMonths;
    TimeMs start, end;
    std::vector<std::pair<TimeMs, std::string>> rows;
};

} // namespace

TEST(WalkTest, MonthsAreSearchedSkippedAndEnded)
{
    const TimeMs mar5 = msOf(2026, 3, 5, 10), mar20 = msOf(2026, 3, 20, 8, 15);
    const TimeMs jan15 = msOf(2026, 1, 15, 6), jan20 = msOf(2026, 1, 20), feb2 = msOf(2026, 2, 2, 3);
    const TimeMs jun10 = msOf(2026, 6, 10, 12);
    const MonthCase cases[] = {
        {"data only in a middle month", {{mar5, 1, 1}, {mar20, 1, 2}}, {}, msOf(2026, 1, 10), msOf(2026, 4, 15),
         {{mar5, "1"}, {mar20, "2"}}},
        {"missing months between data are passed over", {{mar5, 1, 1}, {jun10, 1, 2}}, {}, msOf(2026, 1, 10),
         msOf(2026, 6, 20), {{mar5, "1"}, {jun10, "2"}}},
        {"an empty month in the middle is passed over like a missing one", {{jan15, 1, 1}, {mar5, 1, 3}},
         {{2026, 2}}, msOf(2026, 1, 1), msOf(2026, 3, 31), {{jan15, "1"}, {mar5, "3"}}},
        {"an empty start month", {{feb2, 1, 1}}, {{2026, 1}}, msOf(2026, 1, 10), msOf(2026, 2, 28), {{feb2, "1"}}},
        {"a start after the last record of its month goes on with the next month", {{jan20, 1, 1}, {feb2, 1, 2}},
         {}, msOf(2026, 1, 31, 12), msOf(2026, 2, 28), {{feb2, "2"}}},
        {"a start after the last record of all", {{jan20, 1, 1}}, {}, msOf(2026, 1, 25), msOf(2026, 2, 10), {}},
        {"no table within the range", {{jan20, 1, 1}}, {}, msOf(2026, 3, 1), msOf(2026, 4, 1), {}},
        {"records after the end are not read", {{jan15, 1, 1}, {msOf(2026, 1, 25), 1, 2}}, {}, msOf(2026, 1, 1),
         msOf(2026, 1, 20), {{jan15, "1"}}},
        {"a record before the start is not read", {{jan15, 1, 1}, {jan20, 1, 2}}, {}, jan15 + 1, msOf(2026, 2, 1),
         {{jan20, "2"}}},
    };
    for (const MonthCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const fs::path data = dir.path() / "DANE";
        fs::create_directory(data);
        writeSamples(data, c.samples);
        for (const auto& m : c.emptyMonths)
            writeEmptyMonth(data, m);
        const Walk w = walkTool(dir.path(), templateOf(rtTabela, 0, {rowOf(1, "ostatnia")}), data, c.start, c.end);
        ASSERT_EQ(w.status, 0) << w.messages;
        ASSERT_FALSE(w.lines.empty());
        EXPECT_EQ(w.lines[0], kTabelaHeader);
        std::vector<std::string> expected;
        for (const auto& [t, v] : c.rows)
            expected.push_back(line(t, {v}));
        EXPECT_EQ(std::vector<std::string>(w.lines.begin() + 1, w.lines.end()), expected);
        if (c.rows.empty())
            EXPECT_NE(w.messages.find("Informacja: Brak danych w podanym przedziale czasu."), std::string::npos)
                << w.messages;
        else
            EXPECT_EQ(w.messages, "");
        // The tables read are left as they were found, without SQLite's -wal and -shm beside them.
        std::vector<std::string> companions;
        for (const auto& e : fs::directory_iterator(data))
            if (const std::string name = e.path().filename().string(); name.ends_with("-wal") || name.ends_with("-shm"))
                companions.push_back(name);
        EXPECT_EQ(companions, std::vector<std::string>{});
    }
}

TEST(WalkTest, IntervalsAreClosedOnTheRightWithOneMillisecondTolerance)
{
    TempFolder dir;
    const fs::path data = dir.path();
    const TimeMs s = msOf(2026, 2, 10);
    const TimeMs h = archive::kMsPerHour;
    // Interval k takes start + k*I + 1 ms < time <= start + (k+1)*I + 1 ms, the first from the start on.
    writeSamples(data, {{s - 1, 1, 128},
                        {s, 1, 64},
                        {s + h / 2, 1, 1},
                        {s + h - 1, 1, 2},
                        {s + h, 1, 4},
                        {s + h + 1, 1, 8},
                        {s + h + 2, 1, 16},
                        {s + h + h / 2, 1, 32},
                        {s + 2 * h + 2, 1, 256}});
    const Walk w = walkTool(dir.path(), templateOf(rtTabela, 8, {rowOf(1, "suma"), rowOf(1, "licznikP")}), data, s,
                            s + 2 * h);
    ASSERT_EQ(w.status, 0) << w.messages;
    const std::vector<std::string> expected = {kTabelaHeader, line(s, {"79", "5"}), line(s + h, {"48", "2"})};
    EXPECT_EQ(w.lines, expected);
}

TEST(WalkTest, EndTimeIsIncludedForTabelaAndExcludedForNTabela)
{
    TempFolder dir;
    const TimeMs s = msOf(2026, 3, 1), e = msOf(2026, 3, 1, 12);
    writeSamples(dir.path(), {{e - 1000, 1, 1}, {e, 1, 2}, {e + 1, 1, 4}});
    const struct {
        int type;
        std::vector<std::string> lines;
    } cases[] = {
        {rtTabela, {kTabelaHeader, line(e - 1000, {"1"}), line(e, {"2"})}},
        {rtWykres, {kTabelaHeader, line(e - 1000, {"1"}), line(e, {"2"})}},
        {rtNTabela, {"Time;A0", line(e - 1000, {"1"}, 1)}},
    };
    for (const auto& c : cases) {
        const Walk w = walkTool(dir.path(), templateOf(c.type, 0, {rowOf(1, "ostatnia")}), dir.path(), s, e);
        ASSERT_EQ(w.status, 0) << w.messages;
        EXPECT_EQ(w.lines, c.lines) << reportKind(c.type).name;
    }
}

TEST(WalkTest, EveryTimeStampIsItsOwnIntervalWithPeriodWszystkie)
{
    TempFolder dir;
    const TimeMs t1 = msOf(2026, 7, 1, 1), t2 = t1 + 100, t3 = t1 + 60'000;
    // Two Ids at one stamp share a row; a marker row closes an interval but adds nothing.
    writeSamples(dir.path(), {{t1, 1, 1}, {t1, 2, 2}, {t2, archive::kMarkerId, 0}, {t3, 1, 3}});
    const Walk w = walkTool(dir.path(), templateOf(rtTabela, 0, {rowOf(1, "ostatnia"), rowOf(2, "ostatnia")}),
                            dir.path(), msOf(2026, 7, 1), msOf(2026, 7, 2));
    ASSERT_EQ(w.status, 0) << w.messages;
    const std::vector<std::string> expected = {kTabelaHeader, line(t1, {"1", "2"}), line(t3, {"3", "---"})};
    EXPECT_EQ(w.lines, expected);
}

TEST(WalkTest, WorkTableColumnsFollowTheReportType)
{
    TempFolder dir;
    const TimeMs t = msOf(2026, 8, 3, 4);
    std::vector<Sample> samples;
    std::vector<TemplateRow> ten;
    for (int i = 0; i < 10; ++i) {
        samples.push_back({t, i, i * 1.5});
        ten.push_back(rowOf(i, "pierwsza"));
    }
    writeSamples(dir.path(), samples);
    const Walk tab = walkTool(dir.path(), templateOf(rtTabela, 15, ten), dir.path(), msOf(2026, 8, 3), msOf(2026, 8, 4));
    ASSERT_EQ(tab.status, 0) << tab.messages;
    EXPECT_EQ(tab.lines, (std::vector<std::string>{
                             kTabelaHeader, line(msOf(2026, 8, 3), {"0", "1.5", "3", "4.5", "6", "7.5", "9", "10.5"})}));

    std::vector<TemplateRow> three(ten.begin(), ten.begin() + 3);
    three.push_back(rowOf(0, "exp", "$1 * 2 + $2"));
    const Walk n = walkTool(dir.path(), templateOf(rtNTabela, 15, three), dir.path(), msOf(2026, 8, 3), msOf(2026, 8, 4));
    ASSERT_EQ(n.status, 0) << n.messages;
    EXPECT_EQ(n.lines, (std::vector<std::string>{"Time;A0;A1;A2;A3", line(msOf(2026, 8, 3), {"0", "1.5", "3", "6"}, 4)}));
}

TEST(WalkTest, EndFromTheTemplatesPeriodWhenNoEndIsGiven)
{
    TempFolder dir;
    const TimeMs s = msOf(2026, 4, 1), e = msOf(2026, 4, 2, 6);
    writeSamples(dir.path(), {{e, 1, 1}, {e + 1, 1, 2}});
    ReportTemplate t = templateOf(rtTabela, 0, {rowOf(1, "ostatnia")});
    t.set(tfRadioCzas, false);
    t.set(tfRadioOkres, true);
    t.head.periodDays = 1;
    t.head.periodTime = 1.25;
    const Walk w = walkTool(dir.path(), t, dir.path(), s, std::nullopt);
    ASSERT_EQ(w.status, 0) << w.messages;
    EXPECT_EQ(w.lines, (std::vector<std::string>{kTabelaHeader, line(e, {"1"})}));
}

TEST(WalkTest, RefusalsAndFailuresAreReported)
{
    TempFolder dir;
    const TimeMs s = msOf(2026, 9, 1);
    writeSamples(dir.path(), {{s + 5, 1, 1}});
    std::ofstream(dir.path() / "D2026-10.DB") << "not a table";
    std::ofstream(dir.path() / "not-a-folder") << "x";
    const struct {
        const char* what;
        ReportTemplate t;
        TimeMs end;
        std::string extra;
        std::string message;
    } cases[] = {
        {"start equal to end", templateOf(rtTabela, 0, {rowOf(1, "suma")}), s, "", "Nieprawidłowe wartości przedziału czasu."},
        {"no variable rows", templateOf(rtTabela, 0, {}), s + 10, "", "Brak definicji zmiennych."},
        {"a faulty cell", templateOf(rtTabela, 0, {rowOf(1, "suma", "abc")}), s + 10, "",
         "Błąd w szablonie: Błąd parametru w wierszu:\n1 :  Min,"},
        {"a month table that cannot be read", templateOf(rtTabela, 0, {rowOf(1, "suma")}), msOf(2026, 10, 5), "",
         "Błąd: "},
        {"a work folder that cannot hold the work table", templateOf(rtTabela, 0, {rowOf(1, "suma")}), s + 10,
         "--work-dir " + quote(dir.path() / "not-a-folder"), "Nie można otworzyć pliku tymczasowego."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Walk w = walkTool(dir.path(), c.t, dir.path(), s, c.end, c.extra);
        EXPECT_EQ(w.status, 1);
        EXPECT_TRUE(w.lines.empty());
        EXPECT_NE(w.messages.find(c.message), std::string::npos) << w.messages;
    }
}

// A template cut short gives no report: the tool names the file and what is wrong and fails. A cut
// exactly after a whole row reads as the template with the rows before it.
TEST(WalkTest, ACutTemplateIsNamedAndGivesNoReport)
{
    TempFolder dir;
    const TimeMs s = msOf(2026, 5, 1);
    writeSamples(dir.path(), {{s + 1000, 1, 1.5}, {s + 1000, 2, 7}, {s + 2000, 1, 2.5}, {s + 2000, 2, 8}});
    ReportTemplate tabela = templateOf(rtTabela, 0, {rowOf(1, "ostatnia"), rowOf(2, "ostatnia")});
    tabela.header = {"Kotłownia"};
    tabela.rows[1][gcB] = "10"; // the offset of the last row: a cut inside it would change every value
    ReportTemplate zestawienie = templateOf(rtZestawienie, 0, {rowOf(1, "ostatnia")});
    const fs::path tabelaFile = dir.path() / "tabela.rap", zestawienieFile = dir.path() / "zestawienie.rap";
    ASSERT_TRUE(saveTemplateFile(tabelaFile, tabela).ok());
    ASSERT_TRUE(saveTemplateFile(zestawienieFile, zestawienie).ok());
    const std::vector<uint8_t> bytes = readBytes(tabelaFile);
    const std::string text(bytes.begin(), bytes.end());
    const size_t lastRow = text.rfind(";\r\n \r\n2\r\n"); // the ";" line of the row of variable 2
    ASSERT_NE(lastRow, std::string::npos);
    const size_t lastCell = text.rfind("10\r\n");
    ASSERT_NE(lastCell, std::string::npos);

    const fs::path cut = dir.path() / "ciety.rap";
    const struct {
        const char* what;
        fs::path from;
        size_t length;
        std::string why; // empty: read as a shorter template
    } cases[] = {
        {"inside the head", tabelaFile, 60, "plik jest krótszy niż nagłówek"},
        {"inside the periods block of a zestawienie", zestawienieFile, 100, "plik kończy się w bloku okresów szczytów"},
        {"before ===", tabelaFile, text.find("===\r\n"), "brak wiersza \"===\""},
        {"inside a line", tabelaFile, text.find("ostatnia", lastRow) + 3, "ostatni wiersz zmiennych ma 6 z 13 komórek"},
        {"inside a row after a line end", tabelaFile, lastRow + 9, "ostatni wiersz zmiennych ma 2 z 13 komórek"},
        {"inside the last cell", tabelaFile, lastCell + 1,
         "plik kończy się w środku ostatniej komórki ostatniego wiersza zmiennych"},
        {"after a whole row", tabelaFile, lastRow, ""},
    };
    // What the template with the first row only gives.
    ReportTemplate firstRow = tabela;
    firstRow.rows.resize(1);
    const Walk shorter = walkTool(dir.path(), firstRow, dir.path(), s, s + 10000);
    ASSERT_EQ(shorter.status, 0) << shorter.messages;
    ASSERT_EQ(shorter.lines, (std::vector<std::string>{kTabelaHeader, line(s + 1000, {"1.5"}), line(s + 2000, {"2.5"})}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> whole = readBytes(c.from);
        ASSERT_LT(c.length, whole.size());
        std::ofstream(cut, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(whole.data()), static_cast<std::streamsize>(c.length));
        const Walk w = walkFile(dir.path(), cut, dir.path(), s, s + 10000);
        if (c.why.empty()) {
            EXPECT_EQ(w.status, 0) << w.messages;
            EXPECT_EQ(w.lines, shorter.lines);
            continue;
        }
        EXPECT_EQ(w.status, 1);
        EXPECT_TRUE(w.lines.empty());
        EXPECT_EQ(w.messages, "Błąd: Szablon " + cut.string() + " jest uszkodzony: " + c.why + ".\n");
    }
}

TEST(WalkTest, ATemplatePathThatIsAFolderIsRefusedWithAMessage)
{
    TempFolder dir;
    fs::create_directories(dir.path() / "folder.rap");
    const CommandResult r = run(quote(RAPORT_WALK) + " " + quote(dir.path() / "folder.rap") + " " + quote(dir.path()) +
                                " '2026-09-01 00:00:00' '2026-09-02 00:00:00' 2>&1");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("nie jest plikiem"), std::string::npos) << r.out;
}

// A month table that SQLite finds damaged, or that is no table of the program's at all (a
// folder, other fields, none inside the file), is named in the error; no report is made from the
// part that could be read, and it is never taken for a month without data. So for every reader.
// A few garbled bytes in the middle of a page may leave SQLite reading on without an error of
// its own, handing out a key from another place: that is damage as well, not the end of the range.
// So is a row read twice (two cell pointers reaching one cell), its unique key coming twice: the
// row that pointer stood for is lost. The event viewer reads the alarm history months alike.
TEST(WalkTest, DamagedMonthTableIsNamedNotReportedFromInPart)
{
    using Damage = std::function<bool(const fs::path& file, const std::string& table)>;
    auto replaceBy = [](const std::string& sql) {
        return [sql](const fs::path& f, const std::string& table) {
            fs::remove(f);
            platform::tables::Database db;
            std::string statement = sql;
            statement.replace(statement.find("%T"), 2, "\"" + table + "\"");
            return db.open(f, platform::tables::Database::Mode::Create) && db.exec(statement);
        };
    };
    // Cell 5 of the middle page; a month table's record values start with the 6-byte Time.
    auto garbleRecord = [](size_t at, std::string bytes, bool inHeader = false) {
        return [=](const fs::path& f, const std::string&) { return test_support::GarbleRecord(f, 5, at, bytes, inHeader); };
    };
    auto copyCellPointer = [](uint16_t k, uint16_t from) {
        return [=](const fs::path& f, const std::string&) { return test_support::CopyCellPointer(f, k, from); };
    };
    enum Readers { TabelaOnly, DataReaders, EveryReader };
    // Found by the structure check before a row is read, in the month's tree and in the alarm
    // history's index alike.
    static constexpr const char* kDisorder = "klucze nie są uporządkowane";
    const struct {
        const char* what;
        Damage damage;
        int rows; // written before the damage: a page in the middle needs thousands
        Readers readers; // the readers share the walk; the byte damages need a month table's cells
        const char* reason = ""; // when the test asks for one
    } damages[] = {
        {"a file of garbage", [](const fs::path& f, const std::string&) { return test_support::OverwriteWithGarbage(f), true; },
         10, TabelaOnly},
        {"one damaged page in the middle",
         [](const fs::path& f, const std::string&) { return test_support::DamageMiddlePage(f); }, 5000, EveryReader},
        {"a cell pointer one byte off in the middle",
         [](const fs::path& f, const std::string&) { return test_support::MoveCellPointer(f, 5, -1); }, 5000,
         DataReaders},
        {"a key from after the range in the middle", garbleRecord(0, std::string(6, '\x7f')), 5000, DataReaders},
        {"a key from before the range in the middle", garbleRecord(0, std::string(6, '\0')), 5000, DataReaders},
        {"a key of another kind in the middle", garbleRecord(1, "\x19", true), 5000, DataReaders},
        {"a cell pointer equal to its neighbour: a key read twice", copyCellPointer(5, 4), 5000, EveryReader,
         kDisorder},
        {"a cell pointer equal to the one before its neighbour: a key before the one before", copyCellPointer(5, 3),
         5000, EveryReader, kDisorder},
        // SQLite refuses the file with an error of its own, not as damage: named as damage all the same.
        {"a schema format SQLite refuses",
         [](const fs::path& f, const std::string&) { return test_support::OverwriteAt(f, 44, std::string("\0\0\0\x09", 4)); },
         10, EveryReader, "pole formatu schematu w nagłówku pliku ma wartość 9"},
        {"a folder", [](const fs::path& f, const std::string&) { return fs::remove(f) && fs::create_directories(f / "x"); },
         10, EveryReader},
        {"a link to itself", [](const fs::path& f, const std::string&) { return fs::remove(f), fs::create_symlink(f, f), true; },
         10, TabelaOnly},
        {"a table of other fields", replaceBy("CREATE TABLE %T (Czas INTEGER, Numer INTEGER, Wartosc REAL)"), 10,
         EveryReader},
        {"a table of the fields in another order", replaceBy("CREATE TABLE %T (Id INTEGER, Time INTEGER, Result REAL)"),
         10, TabelaOnly},
        {"no table of the month inside the file", replaceBy("CREATE TABLE x (%T INTEGER)"), 10, TabelaOnly},
    };
    const TimeMs s = msOf(2026, 9, 1);
    constexpr int kViewer = -1; // the event viewer's month read
    const struct {
        const char* what;
        int type;
        bool alarms; // the alarm history instead of the data tables
    } readers[] = {{"tabela", rtTabela, false},           {"N-tabela", rtNTabela, false},
                   {"zmienne", rtZmienne, false},         {"zestawienie", rtZestawienie, false},
                   {"zdarzenia", rtZdarzenia, true},      {"przeglądarka zdarzeń", kViewer, true}};
    for (const auto& r : readers) {
        for (const auto& d : damages) {
            if ((d.readers == TabelaOnly && r.type != rtTabela) || (d.readers == DataReaders && r.alarms))
                continue;
            SCOPED_TRACE(std::string(r.what) + ": " + d.what);
            TempFolder dir;
            std::string table;
            if (r.alarms) {
                std::vector<std::array<int64_t, 3>> history;
                for (int i = 0; i < d.rows; ++i)
                    history.push_back({s + i * archive::kMsPerMinute, 10, i % 3});
                writeAlarmFolder(dir.path(), history, {{10, 1, "Hala", "Drzwi"}});
                table = "A2026-09";
            } else {
                std::vector<Sample> samples;
                for (int i = 0; i < d.rows; ++i)
                    samples.push_back({s + i * archive::kMsPerMinute, 1, double(i)});
                writeSamples(dir.path(), samples);
                table = "D2026-09";
            }
            const fs::path file = dir.path() / (table + ".DB");
            ASSERT_TRUE(d.damage(file, table));
            if (d.rows > 10 && fs::is_regular_file(file)) {
                // SQLite's own check finds the damage.
                platform::tables::Database db;
                platform::tables::Statement check;
                ASSERT_TRUE(db.open(file, platform::tables::Database::Mode::ReadOnly) &&
                            db.prepare("PRAGMA integrity_check", check));
                EXPECT_FALSE(check.step() == platform::tables::Statement::Step::Row && check.textAt(0) == "ok");
            }
            const std::string named = "Uszkodzona tabela " + file.string();
            if (r.type == kViewer) {
                ExpectViewerNamesTheMonth(dir.path(), file, d.reason);
                continue;
            }
            const fs::path work = dir.path() / "work";
            fs::create_directories(work);
            const Walk w = walkTool(dir.path(), templateOf(r.type, 0, {rowOf(1, "suma")}), dir.path(), s,
                                    msOf(2026, 9, 30), "--work-dir " + quote(work));
            EXPECT_EQ(w.status, 1);
            EXPECT_TRUE(w.lines.empty());
            EXPECT_NE(w.messages.find(named), std::string::npos) << w.messages;
            EXPECT_NE(w.messages.find(d.reason), std::string::npos)
                << w.messages;
            EXPECT_EQ(w.messages.find("Brak danych"), std::string::npos) << w.messages;
            // Not a row of the part read before the damage.
            platform::tables::Database db;
            ASSERT_TRUE(db.open(work / kWorkTableFile, platform::tables::Database::Mode::ReadOnly)) << db.error();
            EXPECT_EQ(db.rowCount(kWorkTableName), std::optional<int64_t>(0));
        }
    }
}

// A header whose write or read version is one no release writes (above 2): SQLite opens the file
// read-only, or takes it for no database. raport-walk names the month, or the alarm history of
// "zdarzenia", as damaged with the field, exits with 1 and leaves the file byte for byte as it
// was, nothing beside it; versions 0 to 2 SQLite reads and writes, and the report is made.
TEST(WalkTest, AVersionSQLiteRefusesIsNamedAndTheFileLeftAsFound)
{
    const TimeMs s = msOf(2026, 9, 1);
    for (const bool alarms : {false, true}) {
        for (const auto& [field, offset] : {std::pair{"wersji zapisu", 18}, std::pair{"wersji odczytu", 19}}) {
            for (const int version : {0, 1, 2, 3, 0x80, 0xFF}) {
                SCOPED_TRACE(std::string(alarms ? "zdarzenia" : "tabela") + ", pole " + field + " = " +
                             std::to_string(version));
                TempFolder dir;
                const fs::path data = dir.path() / "DANE";
                fs::create_directories(data);
                if (alarms)
                    writeAlarmFolder(data, {{s, 10, 1}, {s + 1000, 10, 0}}, {{10, 1, "Hala", "Drzwi"}});
                else
                    writeSamples(data, {{s, 1, 1.0}, {s + 1000, 1, 2.0}});
                const fs::path file = data / (alarms ? "A2026-09.DB" : "D2026-09.DB");
                ASSERT_TRUE(test_support::OverwriteAt(file, uint64_t(offset), std::string(1, char(version))));
                const std::vector<uint8_t> found = readBytes(file);
                const Walk w = walkTool(dir.path(), templateOf(alarms ? rtZdarzenia : rtTabela, 0,
                                                               alarms ? std::vector<TemplateRow>{}
                                                                      : std::vector{rowOf(1, "ostatnia")}),
                                        data, s, msOf(2026, 9, 30));
                if (version > 2) {
                    EXPECT_EQ(w.status, 1);
                    EXPECT_TRUE(w.lines.empty());
                    EXPECT_NE(w.messages.find("Uszkodzona tabela " + file.string() + " (pole " + field +
                                              " w nagłówku pliku ma wartość " + std::to_string(version) +
                                              ", jakiej nie zapisuje żadna wersja SQLite (1 lub 2))"),
                              std::string::npos)
                        << w.messages;
                } else {
                    EXPECT_EQ(w.status, 0) << w.messages;
                    EXPECT_EQ(w.lines.size(), 3u) << w.messages;
                }
                EXPECT_TRUE(readBytes(file) == found) << "the file as it was found";
                // Nothing of the reader's beside it: no index, no log, not even an empty one.
                std::vector<std::string> beside;
                for (const auto& e : fs::directory_iterator(data))
                    if (const std::string name = e.path().filename().string();
                        name.ends_with("-shm") || name.ends_with("-wal"))
                        beside.push_back(name);
                EXPECT_EQ(beside, std::vector<std::string>{});
            }
        }
    }
}

// Damage SQLite reads on without an error of its own, handing out too few rows or rows from the
// wrong place: a page's type byte flipped between interior and leaf, two leaves that changed
// places, an index entry that disagrees with the row it leads to (the alarm history is read in
// the order of its index), one key inside a leaf out of order (its search for a range's start
// trusts the order there: the hour after the key read as empty). A report over the rows
// concerned names the file as damaged and reports nothing; so does the event viewer, which
// reads the whole month.
TEST(WalkTest, ATreeSQLiteReadsWronglyIsNamedNotReportedFrom)
{
    const TimeMs s = msOf(2026, 9, 1);
    const std::string month = "D2026-09", history = "A2026-09", index = "A2026-09_key";
    // A month of three levels (root, interior pages, leaves), a history and its index of two.
    TempFolder sound;
    std::vector<Sample> samples;
    for (int i = 0; i < 80000; ++i)
        samples.push_back({s + i * 10'000, 1, double(i)});
    writeSamples(sound.path(), samples);
    std::vector<std::array<int64_t, 3>> events;
    for (int i = 0; i < 5000; ++i)
        events.push_back({s + i * archive::kMsPerMinute, 10 + i % 7, i % 3});
    writeAlarmFolder(sound.path(), events, {{10, 1, "Hala", "Drzwi"}});
    const fs::path soundMonth = sound.path() / (month + ".DB"), soundHistory = sound.path() / (history + ".DB");
    // The times of a leaf of the sound file, from its first key to its last.
    auto timesOf = [](const fs::path& f, const std::string& tree, size_t depth, size_t n) {
        const auto leaf = pageAt(f, tree, depth, true, n);
        return std::pair{indexFieldValue(f, leaf, 0, 0).value_or(0), indexFieldValue(f, leaf, 0, 0, true).value_or(0)};
    };
    const auto interiorDay = timesOf(soundMonth, month, 2, 200).first;
    // In the sound file, the cell inside a leaf (neither its first nor its last, nor the one
    // before its last) whose Time is the last before a full hour: SQLite's search for that hour
    // ends on it whatever it holds.
    struct KeyAt {
        uint32_t page = 0;
        size_t k = 0;
        TimeMs time = 0;
    };
    auto lastBeforeAnHour = [](const fs::path& f, const std::string& tree) {
        for (const TreePage& leaf : treePages(f, tree)) {
            for (size_t k = 1; leaf.leaf && k + 2 < cellCount(f, leaf.page); ++k)
                if (indexFieldValue(f, leaf.page, k + 1, 0).value_or(1) % archive::kMsPerHour == 0)
                    return KeyAt{leaf.page, k, indexFieldValue(f, leaf.page, k, 0).value_or(0)};
        }
        return KeyAt{};
    };
    const KeyAt monthKey = lastBeforeAnHour(soundMonth, month), historyKey = lastBeforeAnHour(soundHistory, index);
    // Its Time raised by two hours, past the hour after; in the alarm history the row it leads
    // to as well, so that the index agrees with its rows.
    constexpr TimeMs kRaise = 2 * archive::kMsPerHour;
    auto raiseRow = [&](const fs::path& f, TimeMs time) {
        for (const TreePage& leaf : treePages(f, history))
            for (size_t k = 0; leaf.leaf && k < cellCount(f, leaf.page); ++k)
                if (indexFieldValue(f, leaf.page, k, 0) == time)
                    return setIndexField(f, leaf.page, k, 0, time + kRaise);
        return false;
    };
    const auto hourAfter = [](const KeyAt& at) {
        const TimeMs hour = at.time / archive::kMsPerHour * archive::kMsPerHour + archive::kMsPerHour;
        return std::pair{hour, hour + archive::kMsPerHour};
    };
    static constexpr const char* kDisorder = "klucze nie są uporządkowane";
    static constexpr const char* kUnaccounted = "wolnych bajtów poza komórkami i wolnymi blokami";
    using Damage = std::function<bool(const fs::path& file)>;
    const struct {
        const char* what;
        bool alarms; // the alarm history instead of the month's data table
        Damage damage;
        std::pair<TimeMs, TimeMs> range; // of the reports
        const char* reason = "";
    } damages[] = {
        {"the root read as a leaf", false, [&](const fs::path& f) { return flipPageKind(f, pageAt(f, month, 0, false)); },
         {s, msOf(2026, 9, 2)}, "jest innego rodzaju, niż wymaga jej miejsce w drzewie"},
        {"a Time inside a leaf raised past the hour after it", false,
         [&](const fs::path& f) { return setIndexField(f, monthKey.page, monthKey.k, 0, monthKey.time + kRaise); },
         hourAfter(monthKey), kDisorder},
        {"an index entry's Time inside a leaf raised past the hour after it, with its row", true,
         [&](const fs::path& f) {
             return setIndexField(f, historyKey.page, historyKey.k, 0, historyKey.time + kRaise) &&
                    raiseRow(f, historyKey.time);
         },
         hourAfter(historyKey), kDisorder},
        {"an interior page read as a leaf", false,
         [&](const fs::path& f) { return flipPageKind(f, pageAt(f, month, 1, false, 1)); },
         {interiorDay, interiorDay + archive::kMsPerDay}},
        {"two leaves that changed places", false,
         [&](const fs::path& f) { return swapPages(f, pageAt(f, month, 2, true, 3), pageAt(f, month, 2, true, 4)); },
         timesOf(soundMonth, month, 2, 3)},
        {"the index's root read as a leaf", true,
         [&](const fs::path& f) { return flipPageKind(f, pageAt(f, index, 0, false)); }, {s, msOf(2026, 9, 2)}},
        {"two leaves of the index that changed places", true,
         [&](const fs::path& f) { return swapPages(f, pageAt(f, index, 1, true, 3), pageAt(f, index, 1, true, 4)); },
         timesOf(soundHistory, index, 1, 3)},
        {"an index entry's time a millisecond off", true,
         [&](const fs::path& f) { return flipIndexField(f, pageAt(f, index, 1, true, 5), 20, 0, 1); },
         timesOf(soundHistory, index, 1, 5)},
        {"an index entry leading to another row", true,
         [&](const fs::path& f) { return flipIndexField(f, pageAt(f, index, 1, true, 5), 20, 2, 1); },
         timesOf(soundHistory, index, 1, 5)},
        // Compared whole the records still rise (the rest of the first below the next's).
        {"a key inside a leaf made equal to the next one's", false,
         [&](const fs::path& f) { return test_support::MakeKeyEqualToNext(f, *pageAt(f, month, 2, true, 6), 2).has_value(); },
         timesOf(soundMonth, month, 2, 6), kDisorder},
        {"an index entry's Time and Count made equal to the next one's", true,
         [&](const fs::path& f) { return test_support::MakeKeyEqualToNext(f, *pageAt(f, index, 1, true, 6), 2).has_value(); },
         timesOf(soundHistory, index, 1, 6), "nie zgadza się z wierszami"},
        // Header fields that hide cells from SQLite, every cell whole: the bytes no longer add up.
        {"a leaf's cell count lowered by one", false,
         [&](const fs::path& f) { return moveHeaderField(f, pageAt(f, month, 2, true, 5), 3, 2, -1); },
         timesOf(soundMonth, month, 2, 5), kUnaccounted},
        {"an interior page's cell count lowered by one", false,
         [&](const fs::path& f) { return moveHeaderField(f, pageAt(f, month, 1, false, 1), 3, 2, -1); },
         {interiorDay, interiorDay + archive::kMsPerDay}, kUnaccounted},
        {"a leaf of the alarm history with one loose byte more counted", true,
         [&](const fs::path& f) { return moveHeaderField(f, pageAt(f, history, 1, true, 2), 7, 1, 1); },
         {s, msOf(2026, 9, 2)}, kUnaccounted},
        {"an index leaf's first free block named inside its cells", true,
         [&](const fs::path& f) { return moveHeaderField(f, pageAt(f, index, 1, true, 2), 1, 2, 4000); },
         {s, msOf(2026, 9, 2)}, "wolnych bloków"},
    };
    constexpr int kViewer = -1; // the event viewer's month read
    const struct {
        const char* what;
        int type;
        bool alarms;
    } readers[] = {{"tabela", rtTabela, false},         {"N-tabela", rtNTabela, false},
                   {"wykres", rtWykres, false},         {"zmienne", rtZmienne, false},
                   {"zestawienie", rtZestawienie, false}, {"zdarzenia", rtZdarzenia, true},
                   {"przeglądarka zdarzeń", kViewer, true}};
    ASSERT_NE(monthKey.page, 0u);
    ASSERT_NE(historyKey.page, 0u);
    for (const auto& d : damages) {
        TempFolder dir;
        for (const auto& e : fs::directory_iterator(sound.path()))
            fs::copy(e.path(), dir.path() / e.path().filename());
        const fs::path file = dir.path() / ((d.alarms ? history : month) + ".DB");
        ASSERT_TRUE(d.damage(file)) << d.what;
        ASSERT_LT(d.range.first, d.range.second) << d.what;
        const std::string named = "Uszkodzona tabela " + file.string();
        for (const auto& r : readers) {
            if (r.alarms != d.alarms)
                continue;
            SCOPED_TRACE(std::string(r.what) + ": " + d.what);
            if (r.type == kViewer) {
                ExpectViewerNamesTheMonth(dir.path(), file, d.reason);
                continue;
            }
            const fs::path work = dir.path() / "work";
            fs::create_directories(work);
            // The events report leaves out an event at its end: the range's last one is in.
            const Walk w = walkTool(dir.path(), templateOf(r.type, 0, {rowOf(1, "suma")}), dir.path(), d.range.first,
                                    d.range.second + 1, "--work-dir " + quote(work));
            EXPECT_EQ(w.status, 1);
            EXPECT_TRUE(w.lines.empty());
            EXPECT_NE(w.messages.find(named), std::string::npos) << w.messages;
            EXPECT_NE(w.messages.find(d.reason), std::string::npos) << w.messages;
            EXPECT_EQ(w.messages.find("Brak danych"), std::string::npos) << w.messages;
            platform::tables::Database db;
            ASSERT_TRUE(db.open(work / kWorkTableFile, platform::tables::Database::Mode::ReadOnly)) << db.error();
            EXPECT_EQ(db.rowCount(kWorkTableName), std::optional<int64_t>(0));
        }
    }
}

// An alarm history copied from another system may be spelled in any case: its index is found as
// SQLite finds it, whatever the case of the file's name, and an entry that disagrees with its row
// (a time a millisecond off, another Count, another row) makes the month damaged for the events
// report and the event viewer alike, named as the file is on the disk.
TEST(WalkTest, AnAlarmHistoryNamedInAnyCaseIsCheckedAgainstItsIndex)
{
    const TimeMs s = msOf(2026, 9, 1);
    TempFolder sound;
    std::vector<std::array<int64_t, 3>> events;
    for (int i = 0; i < 5000; ++i)
        events.push_back({s + i * archive::kMsPerMinute, 10 + i % 7, i % 3});
    writeAlarmFolder(sound.path(), events, {{10, 1, "Hala", "Drzwi"}});
    const std::string index = "A2026-09_key";
    const fs::path soundHistory = sound.path() / "A2026-09.DB";
    const auto leaf = pageAt(soundHistory, index, 1, true, 5);
    ASSERT_TRUE(leaf);
    const TimeMs from = indexFieldValue(soundHistory, leaf, 0, 0).value_or(0);
    const TimeMs to = indexFieldValue(soundHistory, leaf, 0, 0, true).value_or(0);
    ASSERT_LT(from, to);
    const struct {
        const char* what;
        size_t field; // of the entry: Time, Count, the row it leads to
    } entries[] = {{"a time a millisecond off", 0}, {"another Count", 1}, {"another row", 2}};
    for (const char* name : {"a2026-09.db", "a2026-09.DB", "A2026-09.DB"}) {
        for (const auto& e : entries) {
            SCOPED_TRACE(std::string(name) + ": " + e.what);
            TempFolder dir;
            for (const auto& f : fs::directory_iterator(sound.path()))
                fs::copy(f.path(), dir.path() / f.path().filename());
            const fs::path file = dir.path() / name;
            if (file != dir.path() / soundHistory.filename())
                fs::rename(dir.path() / soundHistory.filename(), file);
            ASSERT_TRUE(flipIndexField(file, leaf, 20, e.field, 1));
            const Walk w = walkTool(dir.path(), templateOf(rtZdarzenia, 0, {}), dir.path(), from, to + 1);
            EXPECT_EQ(w.status, 1);
            EXPECT_TRUE(w.lines.empty());
            EXPECT_EQ(w.messages.rfind("Błąd: Uszkodzona tabela " + file.string() + " (indeks " + index +
                                           " nie zgadza się z wierszami tabeli A2026-09",
                                       0),
                      0u)
                << w.messages;
            ExpectViewerNamesTheMonth(dir.path(), file, "indeks " + index + " nie zgadza się");
        }
    }
}

// A month table another program holds locked is named with the reason in Polish, not with
// SQLite's words, and nothing is reported from it.
TEST(WalkTest, ALockedMonthTableIsNamedWithItsReasonInPolish)
{
    const TimeMs s = msOf(2026, 9, 1);
    TempFolder dir;
    writeSamples(dir.path(), {{s, 1, 1.0}, {s + archive::kMsPerMinute, 1, 2.0}});
    const fs::path file = dir.path() / "D2026-09.DB";
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder,
                           "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; SELECT count(*) FROM \"D2026-09\";",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const Walk w = walkTool(dir.path(), templateOf(rtTabela, 0, {rowOf(1, "suma")}), dir.path(), s,
                            msOf(2026, 9, 30));
    sqlite3_close(holder);
    EXPECT_EQ(w.status, 1);
    EXPECT_TRUE(w.lines.empty());
    EXPECT_NE(w.messages.find("Nie można odczytać tabeli " + file.string() +
                              " (plik jest zablokowany przez inny program)"),
              std::string::npos)
        << w.messages;
    EXPECT_EQ(w.messages.find("locked"), std::string::npos) << w.messages;
}

namespace {

class RecordingProgress : public WalkProgress {
public:
    void start(int64_t maximum) override { max = maximum; }
    void update(int64_t position, TimeMs t) override
    {
        positions.push_back(position);
        times.push_back(t);
        if (cancelAt > 0 && static_cast<int>(positions.size()) == cancelAt)
            cancel->store(true);
    }
    int64_t max = -1;
    std::vector<int64_t> positions;
    std::vector<TimeMs> times;
    int cancelAt = 0;
    std::atomic<bool>* cancel = nullptr;
};

struct ApiRun {
    GenerateResult result;
    ReportRows rows;
    std::vector<std::string> workRows;
};

ApiRun generate(const fs::path& data, const fs::path& work, const ReportTemplate& t, TimeMs s, TimeMs e,
                WalkControl control)
{
    ApiRun r;
    GenerateRequest req;
    req.tpl = &t;
    req.DataDir = data;
    req.StartTime = s;
    req.EndTime = e;
    req.control = control;
    SqliteWorkTable table(work);
    r.result = generateReport(req, r.rows, table);
    platform::tables::Database db;
    if (db.open(work / kWorkTableFile, platform::tables::Database::Mode::ReadOnly)) {
        platform::tables::Statement st;
        if (db.prepare("SELECT \"Time\", \"A\" FROM \"~temp\" ORDER BY rowid", st))
            while (st.step() == platform::tables::Statement::Step::Row)
                r.workRows.push_back(formatTime(st.int64At(0)) + "=" + std::to_string(st.realAt(1)));
    }
    return r;
}

} // namespace

TEST(WalkTest, TheCancelFlagAloneStopsTheWalkAndTheResultSaysItIsIncomplete)
{
    TempFolder dir;
    const TimeMs s = msOf(2026, 5, 1);
    std::vector<Sample> samples;
    for (int i = 0; i < 2000; ++i)
        samples.push_back({s + i * 1000, 1, static_cast<double>(i)});
    writeSamples(dir.path(), samples);
    const ReportTemplate t = templateOf(rtTabela, 0, {rowOf(1, "ostatnia")});

    // Cancelled from the progress callback, as Esc or the close box would.
    std::atomic<bool> cancel{false};
    RecordingProgress p;
    p.cancelAt = 3;
    p.cancel = &cancel;
    const ApiRun a = generate(dir.path(), dir.path(), t, s, s + archive::kMsPerDay, {&cancel, &p, std::chrono::milliseconds(0)});
    const ReaderResult& r = a.result.reader;
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.status, ReaderResult::Status::Rows);
    ASSERT_GT(r.recordsRead, 0);
    ASSERT_LT(r.recordsRead, 2000);
    // Each record is its own interval; the last one read is written by the final close.
    EXPECT_EQ(r.rowsWritten, r.recordsRead);
    ASSERT_EQ(static_cast<int64_t>(a.workRows.size()), r.recordsRead);
    EXPECT_EQ(a.workRows.back(),
              formatTime(s + (r.recordsRead - 1) * 1000) + "=" + std::to_string(static_cast<double>(r.recordsRead - 1)));
    ASSERT_EQ(a.result.messages.size(), 1u);
    EXPECT_EQ(a.result.messages[0].text, std::string(text::Incomplete));

    // A flag already set: nothing is read, the user hears of no data and of the stop.
    std::atomic<bool> preset{true};
    const ApiRun b = generate(dir.path(), dir.path(), t, s, s + archive::kMsPerDay, {&preset, nullptr});
    EXPECT_TRUE(b.result.reader.cancelled);
    EXPECT_EQ(b.result.reader.recordsRead, 0);
    EXPECT_EQ(b.result.reader.status, ReaderResult::Status::NoData);
    ASSERT_EQ(b.result.messages.size(), 2u);
    EXPECT_EQ(b.result.messages[0].text, std::string(text::NoData));
    EXPECT_EQ(b.result.messages[1].text, std::string(text::Incomplete));

    // Not cancelled: everything, and no word of a stop.
    std::atomic<bool> never{false};
    const ApiRun c = generate(dir.path(), dir.path(), t, s, s + archive::kMsPerDay, {&never, nullptr});
    EXPECT_FALSE(c.result.reader.cancelled);
    EXPECT_EQ(c.result.reader.rowsWritten, 2000);
    EXPECT_TRUE(c.result.messages.empty());
    EXPECT_EQ(c.result.reader.generate, ReaderResult::Generate::Locked);
    EXPECT_EQ(c.result.tabela, std::optional<bool>(true));
    EXPECT_EQ(c.result.wykres, std::optional<bool>(false));
}

TEST(WalkTest, ProgressCountsHundredthsOfADayFromTheFirstRecord)
{
    TempFolder dir;
    const TimeMs s = msOf(2026, 5, 1);
    const TimeMs first = s + archive::kMsPerDay / 2;
    std::vector<Sample> samples;
    for (int i = 0; i < 500; ++i)
        samples.push_back({first + i * 600'000LL, 1, 1.0});
    writeSamples(dir.path(), samples);
    RecordingProgress p;
    const TimeMs e = s + 5 * archive::kMsPerDay;
    const ApiRun a = generate(dir.path(), dir.path(), templateOf(rtTabela, 8, {rowOf(1, "suma")}), s, e,
                              {nullptr, &p, std::chrono::milliseconds(0)});
    ASSERT_EQ(a.result.reader.status, ReaderResult::Status::Rows);
    EXPECT_EQ(p.max, (e - first) * 100 / archive::kMsPerDay);
    ASSERT_GE(p.positions.size(), 2u);
    EXPECT_EQ(p.positions.front(), 0);
    EXPECT_EQ(p.times.front(), first);
    for (size_t i = 1; i < p.positions.size(); ++i) {
        EXPECT_GE(p.positions[i], p.positions[i - 1]);
        EXPECT_EQ(p.positions[i], (p.times[i] - first) * 100 / archive::kMsPerDay);
    }
    EXPECT_LE(p.positions.back(), p.max);
}

TEST(WalkTest, TheWorkTableFailsClearlyAndReleasesGenerate)
{
    TempFolder dir;
    const TimeMs s = msOf(2026, 5, 1);
    writeSamples(dir.path(), {{s + 1, 1, 1}});
    const ApiRun a = generate(dir.path(), dir.path() / "missing" / "deeper",
                              templateOf(rtNTabela, 0, {rowOf(1, "suma")}), s, s + 1000, {});
    const ReaderResult& r = a.result.reader;
    EXPECT_EQ(r.status, ReaderResult::Status::WorkTableFailed);
    EXPECT_EQ(r.generate, ReaderResult::Generate::Released);
    EXPECT_EQ(a.result.tabela, std::optional<bool>(false)) << "nothing left to view";
    ASSERT_EQ(a.result.messages.size(), 1u);
    EXPECT_EQ(a.result.messages[0].text,
              "Nie można otworzyć pliku tymczasowego.\r" + (dir.path() / "missing" / "deeper" / "~temp.db").string() +
                  "\nnie ma katalogu " + (dir.path() / "missing" / "deeper").string());
}

// A run refused for its range or its grid reads nothing, is not announced (the window shows no
// progress) and leaves the row records of the run before to its views; an accepted run is
// announced once, with its new row records in place and nothing read yet.
TEST(WalkTest, ARefusedRunReadsNothingAndKeepsTheRowRecordsOfTheRunBefore)
{
    TempFolder dir;
    const TimeMs s = msOf(2026, 5, 1), e = s + archive::kMsPerDay;
    writeSamples(dir.path(), {{s + 1000, 7, 2}, {s + 2000, 8, 3}});
    const fs::path workTable = dir.path() / kWorkTableFile;
    const ReportTemplate before = templateOf(rtTabela, 8 /* 1 h */, {rowOf(7, "suma"), rowOf(8, "suma")});
    const struct {
        const char* what;
        ReportTemplate t;
        TimeMs end;
        GenerateResult::Stage stage;
        std::string message;
    } cases[] = {
        {"start equal to end", templateOf(rtTabela, 0, {rowOf(1, "suma")}), s, GenerateResult::Stage::TimeRange,
         "Nieprawidłowe wartości przedziału czasu."},
        {"end before start, the grid faulty as well", templateOf(rtTabela, 0, {rowOf(1, "nic")}), s - 1,
         GenerateResult::Stage::TimeRange, "Nieprawidłowe wartości przedziału czasu."},
        {"no variable rows", templateOf(rtZmienne, 0, {}), e, GenerateResult::Stage::Rows,
         "Brak definicji zmiennych.\rUzupełnij tabelę na zakładce 'Parametry raportu'."},
        {"a faulty cell", templateOf(rtTabela, 2, {rowOf(1, "suma"), rowOf(2, "suma", "abc")}), e,
         GenerateResult::Stage::Rows, "Błąd parametru w wierszu:\n1 : \n2 :  Min,\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReportRows rows;
        GenerateRequest req;
        req.DataDir = dir.path();
        req.StartTime = s;
        req.EndTime = e;
        std::vector<size_t> announced; // the row records in place at each announcement
        bool readBefore = true;
        req.accepted = [&](const GenerateResult& run) {
            announced.push_back(rows.Rows.size());
            readBefore = fs::exists(workTable);
            EXPECT_EQ(run.Interval, archive::kMsPerHour);
            EXPECT_EQ(run.Gap, archive::kMsPerHour + 1);
        };
        req.tpl = &before;
        {
            SqliteWorkTable out(dir.path());
            ASSERT_TRUE(generateReport(req, rows, out).hasRows());
        }
        EXPECT_EQ(announced, std::vector<size_t>{2});
        EXPECT_FALSE(readBefore);
        ASSERT_TRUE(fs::remove(workTable));

        RecordingProgress p;
        req.control.progress = &p;
        req.tpl = &c.t;
        req.EndTime = c.end;
        SqliteWorkTable out(dir.path());
        const GenerateResult r = generateReport(req, rows, out);
        EXPECT_EQ(r.stage, c.stage);
        ASSERT_EQ(r.messages.size(), 1u);
        EXPECT_EQ(r.messages[0].text, c.message);
        EXPECT_EQ(announced.size(), 1u);
        EXPECT_EQ(p.max, -1);
        EXPECT_FALSE(fs::exists(workTable));
        ASSERT_EQ(rows.Rows.size(), 2u);
        EXPECT_EQ(rows.Rows[0].Id, 7);
        EXPECT_EQ(rows.Rows[1].Id, 8);
        EXPECT_EQ(rows.Gap, archive::kMsPerHour + 1);
    }
}
