// A table of the data folder opened for a report: its structure checked once while the file stays
// unchanged, never found damaged while Kalvero appends to it, and left as found when refused.
#include "raport/core/CheckedTable.h"
#include "raport/core/ReportRun.h"

#include "TestSupport.h"
#include "TreePages.h"
#include "WalkTool.h"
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
