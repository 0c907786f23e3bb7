// A table of the data folder opened for a report: its structure checked once while the file stays
// unchanged, never found damaged while Kalvero appends to it, and left as found when refused.
#include "raport/core/AlarmTable.h"
#include "raport/core/CheckedTable.h"
#include "raport/core/EventHistory.h"
#include "raport/core/ReportRun.h"
#include "raport/core/TableFailure.h"

#include "TestSupport.h"
#include "TreePages.h"
#include "WalkTool.h"
#include "tests/archive/ForeignLog.h"
#include "tests/support/DamagedFile.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <atomic>
#include <functional>
#include <thread>

using namespace raport;
using namespace testsupport;
using archive::msOf;

namespace {

const archive::YearMonth kMonth{2026, 9};

bool setChangeTime(const fs::path& file, const timespec& t)
{
    const timespec both[2] = {t, t};
    return ::utimensat(AT_FDCWD, file.c_str(), both, 0) == 0;
}

} // namespace

// The verdict is kept by the file's identity: a file whose bytes changed under the same size and
// change time is taken as checked before, and a file whose change time moved is checked again.
TEST(CheckedTableTest, AnUnchangedFileIsCheckedOnceAndAChangedOneAgain)
{
    TempFolder dir;
    std::vector<Sample> samples;
    for (int i = 0; i < 5000; ++i)
        samples.push_back({msOf(2026, 9, 1) + i * 10'000, 1, double(i)});
    writeSamples(dir.path(), samples);
    const std::string table = archive::dataTableName(kMonth);
    const fs::path file = dir.path() / archive::tableFileName(table);
    const auto layout = archive::dataTableLayout(table);
    platform::tables::Database db;
    std::string error;
    ASSERT_TRUE(openCheckedTable(db, file, layout, error)) << error;
    db.close();

    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    ASSERT_TRUE(flipPageKind(file, pageAt(file, table, 0, false)));
    ASSERT_TRUE(setChangeTime(file, before.st_mtim));
    EXPECT_TRUE(openCheckedTable(db, file, layout, error)) << "the same identity, checked before: " << error;
    db.close();

    timespec later = before.st_mtim;
    later.tv_sec += 1;
    ASSERT_TRUE(setChangeTime(file, later));
    EXPECT_FALSE(openCheckedTable(db, file, layout, error));
    EXPECT_EQ(error.rfind("Uszkodzona tabela " + file.string(), 0), 0u) << error;
}

// The numbers of the header as SQLite reads them: the schema's format (the field's low byte, 0 as
// 1) from 1 to 4, the read and the write version from 0 to 2. Any other SQLite refuses (no
// database, a file it will not write, an error of its own): named as damage, with the field, in a
// month and in an alarm history alike. The file is left as it was found.
TEST(CheckedTableTest, AHeaderNumberSQLiteRefusesIsNamedAsDamage)
{
    const TimeMs start = msOf(2026, 9, 1);
    const auto be32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    struct Case {
        const char* field;
        uint64_t offset;
        uint32_t value;
        bool word; // four bytes, else one
        bool refused;
    };
    std::vector<Case> cases;
    for (const uint32_t format : {1u, 2u, 3u, 4u, 5u, 9u, 0xFFFFFFFFu})
        cases.push_back({"formatu schematu", 44, format, true, format > 4});
    for (const auto& [field, offset] : {std::pair{"wersji zapisu", 18}, std::pair{"wersji odczytu", 19}})
        for (const uint32_t version : {0u, 1u, 2u, 3u, 0x80u, 0xFFu})
            cases.push_back({field, uint64_t(offset), version, false, version > 2});
    for (const bool alarms : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(alarms ? "an alarm history" : "a month") + ", pole " + c.field + " = " +
                         std::to_string(c.value));
            TempFolder dir;
            if (alarms)
                writeAlarmFolder(dir.path(), {{start, 10, 1}, {start + 1000, 10, 0}}, {{10, 1, "Hala", "Drzwi"}});
            else
                writeSamples(dir.path(), {{start, 1, 1.0}, {start + 1000, 1, 2.0}});
            const std::string table = alarms ? archive::alarmTableName(kMonth) : archive::dataTableName(kMonth);
            const fs::path file = dir.path() / archive::tableFileName(table);
            const auto layout = alarms ? archive::alarmHistoryLayout(table) : archive::dataTableLayout(table);
            ASSERT_TRUE(test_support::OverwriteAt(file, c.offset, c.word ? be32(c.value) : std::string(1, char(c.value))));
            const std::vector<uint8_t> found = readBytes(file);
            platform::tables::Database db;
            std::string error;
            const bool opened = openCheckedTable(db, file, layout, error);
            db.close();
            if (!c.refused) {
                EXPECT_TRUE(opened) << error;
                continue;
            }
            EXPECT_FALSE(opened);
            EXPECT_EQ(error, "Uszkodzona tabela " + file.string() + " (pole " + c.field +
                                 " w nagłówku pliku ma wartość " + std::to_string(c.value) +
                                 ", jakiej nie zapisuje żadna wersja SQLite (" +
                                 (c.offset == 44 ? "od 1 do 4" : "1 lub 2") + "))");
            EXPECT_TRUE(readBytes(file) == found) << "left as it was found";
        }
    }
}

// Kalvero appends to the current month, closing and opening it, while Raport checks and walks it
// over and over: the log grows, is checkpointed and restarted under the reads, and the table is
// never called damaged, and every walk reads the rows of one moment whole.
TEST(CheckedTableTest, AMonthWrittenWhileItIsReadIsNeverCalledDamaged)
{
    TempFolder dir;
    const TimeMs start = msOf(2026, 9, 1);
    std::vector<Sample> samples;
    for (int i = 0; i < 20000; ++i)
        samples.push_back({start + i * 100, 1, 1.0});
    writeSamples(dir.path(), samples);

    std::atomic<bool> stop{false}, done{false};
    // written: rows of commits made; mayBeSeen: rows of commits made or being made, since a
    // reader can see a commit before the writer's thread is back from it.
    std::atomic<int64_t> written{20000}, mayBeSeen{20000};
    std::string writerError;
    std::thread writer([&] {
        archive::DataTableWriter w;
        int64_t next = 20000;
        // 600,000 rows at most, within the month: the reads go on until the writer is done.
        for (int batch = 0; batch < 2000 && !stop.load() && writerError.empty(); ++batch) {
            if (batch % 3 == 0) {
                w.close();
                if (!w.open(dir.path(), kMonth)) {
                    writerError = w.error();
                    break;
                }
            }
            bool ok = w.begin();
            for (int i = 0; ok && i < 300; ++i, ++next)
                ok = w.append(start + next * 100, 1, 1.0);
            mayBeSeen.store(next);
            if (!ok || !w.commit())
                writerError = w.error();
            else
                written.store(next);
        }
        w.close();
        done = true;
    });

    const ReportTemplate t = templateOf(rtZmienne, 0, {rowOf(1, "suma")});
    const fs::path work = dir.path() / "work";
    fs::create_directories(work);
    int runs = 0, runsWhileWriting = 0;
    for (; (!done.load() || runs < 3) && runs < 10000; ++runs) {
        runsWhileWriting += !done.load();
        SCOPED_TRACE("run " + std::to_string(runs));
        const int64_t before = written.load();
        GenerateRequest req;
        req.tpl = &t;
        req.DataDir = dir.path();
        req.StartTime = start;
        req.EndTime = msOf(2026, 9, 30);
        ReportRows rows;
        SqliteWorkTable table(work);
        const GenerateResult r = generateReport(req, rows, table);
        ASSERT_EQ(r.reader.status, ReaderResult::Status::Rows)
            << (r.reader.messages.empty() ? std::string() : r.reader.messages.front().text);
        // One moment's rows: none lost, none of a commit that was not made yet.
        EXPECT_GE(r.reader.recordsRead, before);
        EXPECT_LE(r.reader.recordsRead, mayBeSeen.load());
    }
    stop = true;
    writer.join();
    EXPECT_EQ(writerError, "");
    EXPECT_GT(runsWhileWriting, 1);
}

// A -wal beside a sound month that is no log of it: one of another file of the same page size
// (its frame holds another table's leaf in the month's root, a commit of two pages), one of
// another page size, one whose frame names a page no file of the two can hold. SQLite would lay
// each over the month, and a reader's close would write it in. The month is refused with the log
// named as not the table's (the table itself is not damaged), and the file and its log stay byte
// for byte as they were, with no -shm beside them; so again when the verdict is taken from before.
TEST(CheckedTableTest, ALogThatIsNotTheTablesIsNamedAndNothingIsWrittenIntoTheTable)
{
    const TimeMs s = msOf(2026, 9, 1);
    TempFolder other;
    std::vector<std::array<int64_t, 3>> events;
    for (int i = 0; i < 50; ++i)
        events.push_back({s + i * 1000, 10, 1});
    writeAlarmFolder(other.path(), events, {{10, 1, "Hala", "Drzwi"}});
    const fs::path history = other.path() / "A2026-09.DB";
    const auto rowLeaf = pageAt(history, "A2026-09", 0, true);
    ASSERT_TRUE(rowLeaf);
    const auto bytesOf = [](const fs::path& f) {
        const std::vector<uint8_t> b = readBytes(f);
        return std::string(b.begin(), b.end());
    };
    const struct {
        const char* what;
        std::function<std::string(uint32_t pageSize)> log;
    } logs[] = {
        {"another table's leaf in the root",
         [&](uint32_t size) { return test_support::LogOfOneFrame(size, 2, 2, readPage(history, *rowLeaf)); }},
        {"pages of another size",
         [&](uint32_t size) { return test_support::LogOfOneFrame(2 * size, 2, 2, std::string(2 * size, '\0')); }},
        {"a page no file can hold",
         [&](uint32_t size) { return test_support::LogOfOneFrame(size, 100000, 100000, std::string(size, '\0')); }},
    };
    for (const auto& c : logs) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        std::vector<Sample> samples;
        for (int i = 0; i < 3000; ++i)
            samples.push_back({s + i * 10'000, 1, double(i)});
        writeSamples(dir.path(), samples);
        const std::string table = archive::dataTableName(kMonth);
        const fs::path file = dir.path() / archive::tableFileName(table), wal = file.string() + "-wal";
        std::ofstream(wal, std::ios::binary) << c.log(pageSizeOf(file));
        const std::string fileBefore = bytesOf(file), walBefore = bytesOf(wal);
        const std::string expected = "Nie można odczytać tabeli " + file.string() + " (plik " +
                                     file.filename().string() + "-wal obok niej nie jest jej dziennikiem)";
        const auto leftAsFound = [&] {
            EXPECT_EQ(bytesOf(file) == fileBefore, true) << "the table";
            EXPECT_EQ(bytesOf(wal) == walBefore, true) << "its log";
            EXPECT_FALSE(fs::exists(file.string() + "-shm"));
        };

        const Walk w = walkTool(dir.path(), templateOf(rtTabela, 0, {rowOf(1, "suma")}), dir.path(), s,
                                msOf(2026, 9, 2));
        EXPECT_EQ(w.status, 1);
        EXPECT_TRUE(w.lines.empty());
        EXPECT_EQ(w.messages, "Błąd: " + expected + "\n");
        leftAsFound();
        for (int run = 0; run < 2; ++run) {
            platform::tables::Database db;
            std::string error;
            EXPECT_FALSE(openCheckedTable(db, file, archive::dataTableLayout(table), error));
            EXPECT_EQ(error, expected) << "run " << run;
            leftAsFound();
        }
    }
}

namespace {

// The tables a report reads, as Kalvero writes them.
enum class Held { Month, History, Alarm, Variable };

fs::path fileOf(Held held, const fs::path& folder, int month = 9)
{
    const std::string table = held == Held::Month     ? archive::dataTableName({2026, month})
                              : held == Held::History ? archive::alarmTableName({2026, month})
                              : held == Held::Alarm   ? archive::kAlarmTable
                                                      : archive::kVariableTable;
    return folder / archive::tableFileName(table);
}

// A data folder of one month of 2026: its samples of Ids 1 and 2, its alarm history with the
// Alarm table, and the Variable table; each of them pages enough to damage one in the middle.
void writeFolder(const fs::path& folder, int month)
{
    const TimeMs s = msOf(2026, month, 1);
    std::vector<Sample> samples;
    std::vector<std::array<int64_t, 3>> history;
    std::vector<std::tuple<int64_t, int64_t, const char*, const char*>> alarms;
    for (int i = 0; i < 3000; ++i) {
        samples.push_back({s + i * 60'000, 1 + i % 2, double(i)});
        history.push_back({s + i * 60'000, 10 + i % 300, i % 3});
    }
    for (int i = 0; i < 300; ++i)
        alarms.emplace_back(10 + i, i % 4, "Hala", "Drzwi");
    writeSamples(folder, samples);
    writeAlarmFolder(folder, history, alarms, std::vector<std::string>(300, std::string(50, 'o')));
    using namespace platform::tables;
    const TableLayout l = archive::variableLayout();
    Database db;
    ASSERT_TRUE(openTableFile(db, fileOf(Held::Variable, folder), Database::Mode::CreateAnew, &l)) << db.error();
    Appender a;
    ASSERT_TRUE(a.open(db, l) && a.begin()) << a.error();
    for (int i = 0; i < 300; ++i) {
        const Value v[] = {int64_t(i), std::string_view("Zmienna"), std::string_view("kWh"),
                           std::string_view(std::string(50, 'o'))};
        ASSERT_TRUE(a.append(v)) << a.error();
    }
    ASSERT_TRUE(a.commit());
}

} // namespace

// A table refused, for damage or for a -wal beside it that is no log of it, is left by every
// reader that refuses it as it was found: the folder's files byte for byte with their change
// times, no -wal or -shm made beside them. The reader says why: a log that is not the table's is
// named, never the table called damaged for what SQLite would read through it (another month's
// log names no table of the month); a damaged table is called so. raport-walk exits with 1.
TEST(CheckedTableTest, ARefusedTableIsNamedAndLeftAsFoundByEveryReader)
{
    TempFolder other, september;
    writeFolder(other.path(), 8);
    writeFolder(september.path(), 9);
    const auto logOf = [&](Held held, const std::string& sql) {
        return kalvero::test::LogOf(fileOf(held, other.path(), 8), sql);
    };
    // Rows Kalvero adds to August's tables, in August's log.
    const std::string augustMonthLog =
        logOf(Held::Month, "INSERT INTO \"D2026-08\" SELECT Time + 1, Id, Result FROM \"D2026-08\"");
    const std::string augustHistoryLog =
        logOf(Held::History, "INSERT INTO \"A2026-08\" (Time, Id, Event) SELECT Time + 1, Id, Event FROM \"A2026-08\"");
    ASSERT_FALSE(augustMonthLog.empty());
    ASSERT_FALSE(augustHistoryLog.empty());
    const auto besideIt = [](const std::string& log) {
        return [log](const fs::path& file) { return kalvero::test::WriteBytes(file.string() + "-wal", log), true; };
    };
    const struct {
        const char* what;
        Held held;
        std::function<bool(const fs::path& file)> lay;
        bool logNamed; // else the table is called damaged
    } cases[] = {
        {"a sound month beside another month's log", Held::Month, besideIt(augustMonthLog), true},
        {"a month with a log that loses rows", Held::Month,
         [](const fs::path& f) {
             const std::string log = kalvero::test::LogOf(f, "DELETE FROM \"D2026-09\" WHERE Id = 2");
             return kalvero::test::WriteBytes(f.string() + "-wal", log), !log.empty();
         },
         true},
        {"a month with a page of garbage", Held::Month,
         [](const fs::path& f) { return test_support::DamageMiddlePage(f); }, false},
        {"a month with a leaf turned interior", Held::Month,
         [](const fs::path& f) { return flipPageKind(f, pageAt(f, "D2026-09", 1, true, 3)); }, false},
        {"an alarm history beside another month's log", Held::History, besideIt(augustHistoryLog), true},
        {"an alarm history with a page of garbage", Held::History,
         [](const fs::path& f) { return test_support::DamageMiddleRowPage(f); }, false},
        {"the Alarm table beside a month's log", Held::Alarm, besideIt(augustMonthLog), true},
        {"the Alarm table with a page of garbage", Held::Alarm,
         [](const fs::path& f) { return test_support::DamageMiddleRowPage(f); }, false},
        {"the Variable table beside a month's log", Held::Variable, besideIt(augustMonthLog), true},
        {"the Variable table with a page of garbage", Held::Variable,
         [](const fs::path& f) { return test_support::DamageMiddleRowPage(f); }, false},
    };
    // The report types through raport-walk, and the readers of the windows called directly.
    constexpr int kViewer = -1, kTexts = -2, kBrowser = -3;
    struct Reader {
        const char* name;
        int type;
    };
    const auto readersOf = [&](Held held) -> std::vector<Reader> {
        switch (held) {
        case Held::Month:
            return {{"tabela", rtTabela},
                    {"N-tabela", rtNTabela},
                    {"zmienne", rtZmienne},
                    {"zestawienie", rtZestawienie}};
        case Held::History: return {{"zdarzenia", rtZdarzenia}, {"przeglądarka zdarzeń", kViewer}};
        case Held::Alarm: return {{"zdarzenia", rtZdarzenia}, {"teksty alarmów", kTexts}};
        default: return {{"przeglądarka zmiennych", kBrowser}};
        }
    };
    for (const auto& c : cases) {
        for (const auto [readerName, reader] : readersOf(c.held)) {
            SCOPED_TRACE(std::string(c.what) + ": " + readerName);
            TempFolder dir;
            const fs::path data = dir.path() / "DANE";
            fs::copy(september.path(), data);
            const fs::path file = fileOf(c.held, data);
            ASSERT_TRUE(c.lay(file));
            const FolderState found = folderState(data);
            const std::string named = c.logNamed ? foreignLogFailure(file) : "Uszkodzona tabela " + file.string();
            std::string error;
            if (reader >= 0) {
                const Walk w = walkTool(dir.path(), templateOf(reader, 0, {rowOf(1, "suma")}), data, msOf(2026, 9, 1),
                                        msOf(2026, 9, 30));
                EXPECT_EQ(w.status, 1);
                EXPECT_TRUE(w.lines.empty());
                const std::string caption = "Błąd: ";
                error = w.messages.rfind(caption, 0) == 0 ? w.messages.substr(caption.size()) : w.messages;
            } else if (reader == kViewer) {
                AlarmTable texts;
                ASSERT_TRUE(texts.load(data)) << texts.error();
                std::vector<EventViewRow> rows;
                EXPECT_FALSE(readEventMonth(file, EventKinds{}, std::nullopt, texts, rows, &error));
                EXPECT_TRUE(rows.empty());
            } else if (reader == kTexts) {
                AlarmTable texts;
                EXPECT_FALSE(texts.load(data));
                error = texts.error();
            } else {
                platform::tables::Database db;
                EXPECT_FALSE(openCheckedTable(db, file, archive::variableLayout(), error));
            }
            if (c.logNamed)
                EXPECT_EQ(error, named + (reader >= 0 ? "\n" : ""));
            else
                EXPECT_EQ(error.rfind(named, 0), 0u) << error;
            EXPECT_EQ(changedEntries(found, folderState(data)), std::vector<std::string>{});
        }
    }
}
