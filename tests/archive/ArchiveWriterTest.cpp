#include "kalvero/archive/ArchiveWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "ArchiveWorld.h"
#include "ForeignLog.h"
#include "tests/support/DamagedFile.h"
#include "tests/support/Wait.h"

namespace kalvero::test {
namespace {

using archive::YearMonth;

archive::TimeMs Ms(double t) { return archive::daysToMs(t); }

class ArchiveWriterTest : public ::testing::Test {
protected:
    ArchiveWriterTest() : writer(world.clock) { writer.SetDataFolder(folder.path() / "DANE"); }

    std::string Tick() { return writer.WriteArchive(world.sys, world.clock.now()); }

    // Ticks until the queue is written (at most five seconds): a file that was there before is
    // checked on a thread of its own before the first row goes in. The messages of the ticks.
    std::string Drain(TArchiveWriter& w)
    {
        std::string messages;
        test_support::WaitUntil(
            [&] {
                messages += w.WriteArchive(world.sys, world.clock.now());
                return w.Pending() == 0;
            },
            std::chrono::seconds(5));
        return messages;
    }

    TempFolder folder;
    ArchiveWorld world;
    TArchiveWriter writer;
    const YearMonth march{2024, 3};
};

TEST_F(ArchiveWriterTest, MarkerRowPrecedesTheFirstSampleOnly)
{
    auto& a = world.AddTrigger(5);
    auto& b = world.AddTrigger(6);
    writer.SetStartMarker();
    const double t1 = At(2024, 3, 11, 12, 0, 0), t2 = At(2024, 3, 11, 12, 0, 1);
    // Two triggers due in one tick with the same time stamp: two rows, one marker.
    world.Due(a, t1, 1.5);
    world.Due(b, t1, 2.5);
    EXPECT_EQ(Tick(), "");
    world.Due(a, t2, 3.5);
    EXPECT_EQ(Tick(), "");

    const std::vector<DataRow> expected = {
        {Ms(t1) - 100, archive::kMarkerId, 0.0}, {Ms(t1), 5, 1.5}, {Ms(t1), 6, 2.5}, {Ms(t2), 5, 3.5}};
    EXPECT_EQ(ReadMonth(writer.DataFolder(), march), expected);
    EXPECT_EQ(writer.Status(), 4); // the record number of the last row
    EXPECT_FALSE(a.TestFlags(zfValid));
    EXPECT_FALSE(world.List().TestFlags(zfValid));
    EXPECT_EQ(world.List().CommState(), kCommOk);
}

TEST_F(ArchiveWriterTest, NothingDueWritesNothing)
{
    auto& a = world.AddTrigger(5);
    writer.SetStartMarker();
    // The list's rows-due flag is what starts a write: a due trigger alone waits.
    a.SetTimeStamp(world.clock.now());
    a.SetFlags(zfValid, 1);
    EXPECT_EQ(Tick(), "");
    EXPECT_FALSE(fs::exists(writer.DataFolder() / "D2024-03.DB"));
    EXPECT_EQ(writer.Status(), kArchiveNone);
    EXPECT_TRUE(writer.StartMarkerPending());
}

TEST_F(ArchiveWriterTest, DisabledListShowsOffAndWritesNothing)
{
    auto& a = world.AddTrigger(5);
    world.List().SetFlags(zfDisabled, 1);
    world.Due(a, world.clock.now(), 1.0);
    EXPECT_EQ(Tick(), "");
    EXPECT_EQ(writer.Status(), kArchiveDisabled);
    EXPECT_TRUE(ReadMonth(writer.DataFolder(), march).empty());
}

TEST_F(ArchiveWriterTest, DuplicateCountsAsOneFailureAndIsNotRetried)
{
    auto& a = world.AddTrigger(5);
    auto& b = world.AddTrigger(6);
    const double t = At(2024, 3, 11, 12);
    world.Due(a, t, 1.0);
    EXPECT_EQ(Tick(), "");
    // The same Time and Id again, beside a good row of another trigger written after it.
    world.Due(a, t, 9.0);
    EXPECT_EQ(Tick(), "");
    EXPECT_EQ(world.List().errorCount, 1);
    EXPECT_EQ(writer.Pending(), 0u);

    // A success after the failure resets the count.
    world.Due(a, t, 9.0);
    world.Due(b, t, 2.0);
    EXPECT_EQ(Tick(), "");
    EXPECT_EQ(world.List().errorCount, 0);
    const std::vector<DataRow> expected = {{Ms(t), 5, 1.0}, {Ms(t), 6, 2.0}};
    EXPECT_EQ(ReadMonth(writer.DataFolder(), march), expected);
    EXPECT_EQ(writer.Status(), 2);
    EXPECT_EQ(world.List().CommState(), kCommOk);
}

TEST_F(ArchiveWriterTest, MoreThanTenFailuresPutTheListIntoErrorState)
{
    auto& a = world.AddTrigger(5);
    const double t = At(2024, 3, 11, 12);
    world.Due(a, t, 1.0);
    Tick();
    world.List().SetFlags(zfChanged, 0);
    // Failures 1 to 10 keep the state; the 11th switches it to 2 and restarts the count at 1.
    for (int i = 1; i <= 11; ++i) {
        world.Due(a, t, 1.0);
        EXPECT_EQ(Tick(), "") << i;
        if (i <= 10) {
            EXPECT_EQ(world.List().errorCount, i);
            EXPECT_EQ(world.List().CommState(), kCommOk) << i;
            EXPECT_FALSE(world.List().TestFlags(zfChanged)) << i;
            EXPECT_EQ(writer.Status(), 1) << i;
        }
    }
    EXPECT_EQ(world.List().CommState(), kCommNoLink);
    EXPECT_EQ(world.List().errorCount, 1);
    EXPECT_TRUE(world.List().TestFlags(zfChanged));
    EXPECT_EQ(writer.Status(), kArchiveError);

    // A tick whose row succeeds returns the list to state 1.
    world.List().SetFlags(zfChanged, 0);
    world.Due(a, t + kOneSecond, 1.0);
    Tick();
    EXPECT_EQ(world.List().CommState(), kCommOk);
    EXPECT_TRUE(world.List().TestFlags(zfChanged));
    EXPECT_EQ(writer.Status(), 2);
}

TEST_F(ArchiveWriterTest, RowsGoToTheMonthOfTheClock)
{
    auto& a = world.AddTrigger(5);
    writer.SetStartMarker();
    // The last sample of March, written after midnight: the clock's month names the table.
    const double lastMarch = At(2024, 3, 31, 23, 59, 59, 950);
    world.clock.set(lastMarch);
    world.Due(a, lastMarch, 1.0);
    Tick();
    const double late = At(2024, 3, 31, 23, 59, 59, 990);
    world.clock.set(At(2024, 4, 1, 0, 0, 0, 50));
    world.Due(a, late, 2.0);
    Tick();
    const double april = At(2024, 4, 1, 0, 0, 1);
    world.Due(a, april, 3.0);
    Tick();

    const std::vector<DataRow> inMarch = {{Ms(lastMarch) - 100, -1, 0.0}, {Ms(lastMarch), 5, 1.0}};
    const std::vector<DataRow> inApril = {{Ms(late), 5, 2.0}, {Ms(april), 5, 3.0}};
    EXPECT_EQ(ReadMonth(writer.DataFolder(), march), inMarch);
    EXPECT_EQ(ReadMonth(writer.DataFolder(), {2024, 4}), inApril);
    // The record number counts the rows of the table written last.
    EXPECT_EQ(writer.Status(), 2);
}

TEST_F(ArchiveWriterTest, OutageKeepsRowsAndReportsOnce)
{
    auto& a = world.AddTrigger(5);
    writer.SetStartMarker();
    // A file where the data folder should be: the month's table cannot be created.
    {
        std::ofstream(writer.DataFolder()) << "not a folder";
    }
    std::vector<DataRow> expected;
    for (int i = 0; i < 3; ++i) {
        const double t = At(2024, 3, 11, 12, 0, i);
        world.Due(a, t, i);
        if (i == 0)
            expected.push_back({Ms(t) - 100, -1, 0.0});
        expected.push_back({Ms(t), 5, double(i)});
        const std::string message = Tick();
        // Reported on the first failing tick only: what failed, then the system's reason.
        EXPECT_EQ(message.empty(), i != 0) << i << ": " << message;
        if (i == 0) {
            const std::string failed = "Nie można zapisać archiwum w katalogu danych " + writer.DataFolder().string() + ": ";
            EXPECT_EQ(message.substr(0, failed.size()), failed);
            EXPECT_GT(message.size(), failed.size()) << message;
        }
        EXPECT_EQ(writer.Status(), kArchiveError);
        EXPECT_EQ(world.List().CommState(), kCommNoLink);
        world.clock.advanceMs(100);
    }
    EXPECT_EQ(writer.Pending(), 4u);
    EXPECT_TRUE(world.List().TestFlags(zfChanged));

    // The outage ends: the next tick after the retry delay writes everything, in order.
    fs::remove(writer.DataFolder());
    world.clock.advanceMs(5000);
    EXPECT_EQ(Tick(), "");
    EXPECT_EQ(ReadMonth(writer.DataFolder(), march), expected);
    EXPECT_EQ(writer.Pending(), 0u);
    EXPECT_EQ(writer.Status(), 4);
    EXPECT_EQ(world.List().CommState(), kCommOk);

    // A new outage is reported again.
    fs::remove_all(writer.DataFolder());
    std::ofstream(writer.DataFolder()) << "x";
    world.Due(a, At(2024, 3, 11, 12, 1), 7.0);
    EXPECT_NE(Tick(), "");
}

TEST_F(ArchiveWriterTest, RetriesWaitForTheBackoff)
{
    auto& a = world.AddTrigger(5);
    std::ofstream(writer.DataFolder()) << "not a folder";
    world.Due(a, At(2024, 3, 11, 12), 1.0);
    EXPECT_NE(Tick(), "");
    fs::remove(writer.DataFolder());
    // Within the first second no attempt is made, so the free folder is not used yet.
    world.clock.advanceMs(500);
    Tick();
    EXPECT_EQ(writer.Pending(), 1u);
    world.clock.advanceMs(600);
    Tick();
    EXPECT_EQ(writer.Pending(), 0u);
    EXPECT_EQ(ReadMonth(writer.DataFolder(), march).size(), 1u);
}

// A month's file that SQLite finds damaged is moved aside whole, and the samples go into a new
// table of the month: no outage, nothing appended to the damaged file. The rows that can still be
// read from it are carried into the new table, and the move is told with their count once that
// is done. Damage that neither reading the rows nor appending meets is found by the check at the
// first opening.
TEST_F(ArchiveWriterTest, DamagedMonthTableIsMovedAsideAndItsReadableRowsCarried)
{
    struct Case {
        const char* what;
        bool (*damage)(const fs::path&);
        int64_t fewestCarried, mostCarried; // rowsCarried -1: no rows to read (not a file)
    };
    const Case cases[] = {
        {"a file of garbage", [](const fs::path& f) { return test_support::OverwriteWithGarbage(f), true; }, 0, 0},
        // One page of about two hundred rows is lost, the rest before and after it is carried.
        {"a good file with one damaged page", test_support::DamageMiddlePage, 4500, 4999},
        // The pages of the first and the last rows lost: the rows between are found all the same.
        {"a good file with its first and last pages damaged",
         [](const fs::path& f) {
             return test_support::DamageLeafPages(f, 10, [](size_t k, size_t n) { return k == 0 || k + 1 == n; }) == 2;
         },
         4500, 4999},
        {"a wrong free-page count, met by no read or append", test_support::DamageFreePageCount, 5000, 5000},
        {"a table of other fields, which would refuse every row",
         [](const fs::path& f) {
             fs::remove(f);
             return Shell("sqlite3 -batch '" + f.string() +
                          "' 'create table \"D2024-03\" (Czas integer, Numer integer, Wartosc real);'") == "";
         },
         0, 0},
        {"a folder in its place", [](const fs::path& f) { return fs::remove(f) && fs::create_directories(f / "x"); },
         -1, -1}};
    auto& a = world.AddTrigger(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        TArchiveWriter w(world.clock);
        w.SetDataFolder(dir.path() / "DANE");
        fs::create_directories(w.DataFolder());
        const fs::path file = w.DataFolder() / "D2024-03.DB";
        std::vector<DataRow> old;
        {
            // Last week's samples, one a minute.
            archive::DataTableWriter writer;
            ASSERT_TRUE(writer.open(w.DataFolder(), march));
            ASSERT_TRUE(writer.begin());
            for (int i = 0; i < 5000; ++i) {
                old.push_back({Ms(At(2024, 3, 4)) + i * archive::kMsPerMinute, 1, double(i)});
                ASSERT_TRUE(writer.append(old.back().time, 1, i));
            }
            ASSERT_TRUE(writer.commit());
        }
        ASSERT_TRUE(c.damage(file));
        const bool folder = fs::is_directory(file);
        const std::string damagedBytes = folder ? "" : Shell("cat '" + file.string() + "' | md5sum");

        world.Due(a, At(2024, 3, 11, 12), 1.5);
        EXPECT_EQ(Drain(w), ""); // not an outage

        const fs::path aside = w.DataFolder() / "D2024-03.damaged-20240311-120000.DB";
        std::vector<TArchiveWriter::SetAside> moved;
        ASSERT_TRUE(test_support::WaitUntil(
            [&] {
                moved = w.TakeSetAside();
                return !moved.empty();
            },
            std::chrono::seconds(10)));
        ASSERT_EQ(moved.size(), 1u);
        EXPECT_EQ(moved[0].original, file);
        EXPECT_EQ(moved[0].movedTo, aside);
        EXPECT_TRUE(w.TakeSetAside().empty()); // reported once
        if (folder) {
            EXPECT_TRUE(fs::is_directory(aside / "x"));
        } else {
            EXPECT_EQ(Shell("cat '" + aside.string() + "' | md5sum"), damagedBytes); // kept as it was
        }
        EXPECT_GE(moved[0].rowsCarried, c.fewestCarried);
        EXPECT_LE(moved[0].rowsCarried, c.mostCarried);
        // The rows carried are rows of the damaged file as they were, and the new sample.
        const std::vector<DataRow> rows = ReadMonth(w.DataFolder(), march);
        ASSERT_EQ(int64_t(rows.size()), std::max<int64_t>(moved[0].rowsCarried, 0) + 1);
        EXPECT_EQ(rows.back(), (DataRow{Ms(At(2024, 3, 11, 12)), 5, 1.5}));
        for (size_t i = 0; i + 1 < rows.size(); ++i)
            EXPECT_TRUE(std::binary_search(old.begin(), old.end(), rows[i],
                                           [](const DataRow& x, const DataRow& y) { return x.time < y.time; }))
                << rows[i];
        EXPECT_EQ(w.Pending(), 0u);
        EXPECT_EQ(world.List().CommState(), kCommOk);
        EXPECT_EQ(Shell("sqlite3 -batch '" + file.string() + "' 'pragma integrity_check;'"), "ok\n");
        // The record number counts the rows carried once the table is opened again.
        world.Due(a, At(2024, 3, 11, 12, 0, 1), 2.5);
        EXPECT_EQ(w.WriteArchive(world.sys, world.clock.now()), "");
        EXPECT_EQ(w.Status(), int64_t(rows.size()) + 1);
    }
}

// Symbolic links in a month table's place that lead nowhere are no table: the link itself is
// moved aside (not taken for a missing file, nor followed), named with the reason, and a new
// table takes the samples. A loop, which would lead to the new table once moved, is set aside
// as a link to itself and what it said is told.
TEST_F(ArchiveWriterTest, LinkLoopOrDanglingLinkInAMonthTablesPlaceIsMovedAside)
{
    struct Case {
        const char* what;
        const char* target; // relative to the data folder
        const char* reason;
        const char* asideTarget; // where the link set aside leads
        const char* said;        // told of a link set aside as a link to itself
    };
    const Case cases[] = {{"a link to itself", "D2024-03.DB", "pętla dowiązań symbolicznych",
                           "D2024-03.damaged-20240311-120000.DB", "; wskazywało na D2024-03.DB"},
                          {"a link to nothing", "gone/D2024-03.DB", "dowiązanie symboliczne do nieistniejącego pliku",
                           "gone/D2024-03.DB", ""}};
    auto& a = world.AddTrigger(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        TArchiveWriter w(world.clock);
        w.SetDataFolder(dir.path() / "DANE");
        fs::create_directories(w.DataFolder());
        const fs::path file = w.DataFolder() / "D2024-03.DB";
        fs::create_symlink(c.target, file);
        world.Due(a, At(2024, 3, 11, 12), 1.5);
        EXPECT_EQ(Drain(w), "");
        const auto moved = w.TakeSetAside();
        ASSERT_EQ(moved.size(), 1u);
        const fs::path aside = w.DataFolder() / "D2024-03.damaged-20240311-120000.DB";
        EXPECT_EQ(moved[0].movedTo, aside);
        EXPECT_EQ(moved[0].reason, c.reason);
        EXPECT_TRUE(fs::is_symlink(aside));
        EXPECT_EQ(fs::read_symlink(aside), c.asideTarget);
        std::error_code ec;
        EXPECT_FALSE(fs::equivalent(aside, file, ec)) << "never the new table";
        EXPECT_FALSE(fs::exists(w.DataFolder() / "gone"));
        EXPECT_EQ(setAsideText(moved[0], ""),
                  std::string("Nie można otworzyć pliku D2024-03.DB (") + c.reason + c.said +
                      "); przeniesiony do D2024-03.damaged-20240311-120000.DB");
        EXPECT_EQ(ReadMonth(w.DataFolder(), march), (std::vector<DataRow>{{Ms(At(2024, 3, 11, 12)), 5, 1.5}}));
    }
}

// A -wal beside the month whose pages are of another size than the month's is no log of it:
// applied, it would leave the month unreadable after the next write. It is set aside byte for
// byte and told, and the month is opened without it: every row it held and every row written
// since reads back, at this start and the next.
TEST_F(ArchiveWriterTest, LogOfAnotherPageSizeIsSetAsideAndTheMonthReadsWhole)
{
    auto& a = world.AddTrigger(5);
    for (const uint32_t pageSize : {8192u, 32768u}) {
        SCOPED_TRACE(pageSize);
        TempFolder dir;
        const fs::path data = dir.path() / "DANE";
        fs::create_directories(data);
        const fs::path file = data / "D2024-03.DB";
        std::vector<DataRow> rows;
        {
            archive::DataTableWriter old;
            ASSERT_TRUE(old.open(data, march));
            ASSERT_TRUE(old.begin());
            for (int i = 0; i < 3000; ++i) {
                rows.push_back({Ms(At(2024, 3, 4)) + i * archive::kMsPerMinute, 1, double(i)});
                ASSERT_TRUE(old.append(rows.back().time, 1, i));
            }
            ASSERT_TRUE(old.commit());
        }
        // The same table of another file, rows of its own committed in its log.
        const std::string log = ForeignLog(pageSize, "CREATE TABLE \"D2024-03\" (Time INTEGER, Id INTEGER, Result REAL,"
                                                     " PRIMARY KEY (Time, Id)) WITHOUT ROWID;"
                                                     " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n"
                                                     " WHERE i < 400) INSERT INTO \"D2024-03\" SELECT i, 9, i FROM n;");
        ASSERT_GT(log.size(), pageSize);
        WriteBytes(file.string() + "-wal", log);

        world.clock.set(At(2024, 3, 11, 12));
        {
            TArchiveWriter w(world.clock);
            w.SetDataFolder(data);
            world.Due(a, At(2024, 3, 11, 12), 1.5);
            EXPECT_EQ(Drain(w), "");
            rows.push_back({Ms(At(2024, 3, 11, 12)), 5, 1.5});
            const auto moved = w.TakeSetAside();
            ASSERT_EQ(moved.size(), 1u);
            const fs::path aside = data / "D2024-03.foreign-20240311-120000.wal";
            EXPECT_EQ(moved[0].original, file.string() + "-wal");
            EXPECT_EQ(moved[0].movedTo, aside);
            EXPECT_TRUE(ReadBytes(aside) == log) << "the log set aside is not the one found";
            EXPECT_EQ(setAsideText(moved[0], ""),
                      "Dziennik zapisu D2024-03.DB-wal nie należy do tabeli D2024-03.DB (strony po " +
                          std::to_string(pageSize) +
                          " bajtów, tabeli po 4096): przeniesiony do D2024-03.foreign-20240311-120000.wal, "
                          "tabelę otwarto bez niego");
            EXPECT_EQ(setAsideEventText(moved[0]), "Obcy dziennik zapisu: D2024-03.foreign-20240311-120000.wal");
            EXPECT_EQ(w.Status(), 3001);
        }
        // The next start writes on into the month, which holds all of it.
        world.clock.set(At(2024, 3, 11, 13));
        TArchiveWriter next(world.clock);
        next.SetDataFolder(data);
        world.Due(a, At(2024, 3, 11, 13), 2.5);
        EXPECT_EQ(Drain(next), "");
        rows.push_back({Ms(At(2024, 3, 11, 13)), 5, 2.5});
        EXPECT_TRUE(next.TakeSetAside().empty());
        next.Close();
        EXPECT_EQ(Shell("sqlite3 -batch '" + file.string() + "' 'pragma integrity_check;'"), "ok\n");
        EXPECT_EQ(ReadMonth(data, march), rows);
    }
}

// A sound file of the month is checked once and then written as before, its rows kept.
TEST_F(ArchiveWriterTest, SoundMonthTableIsCheckedOnceAndKept)
{
    fs::create_directories(writer.DataFolder());
    {
        archive::DataTableWriter old;
        ASSERT_TRUE(old.open(writer.DataFolder(), march));
        ASSERT_TRUE(old.begin());
        ASSERT_TRUE(old.append(Ms(At(2024, 3, 1)), 1, 0.5));
        ASSERT_TRUE(old.commit());
    }
    auto& a = world.AddTrigger(5);
    world.Due(a, At(2024, 3, 11, 12), 1.0);
    EXPECT_EQ(Drain(writer), "");
    world.Due(a, At(2024, 3, 11, 12, 0, 1), 2.0);
    EXPECT_EQ(Tick(), "");
    EXPECT_EQ(writer.Pending(), 0u); // no second check: written in the tick
    EXPECT_TRUE(writer.TakeSetAside().empty());
    const std::vector<DataRow> expected = {{Ms(At(2024, 3, 1)), 1, 0.5},
                                           {Ms(At(2024, 3, 11, 12)), 5, 1.0},
                                           {Ms(At(2024, 3, 11, 12, 0, 1)), 5, 2.0}};
    EXPECT_EQ(ReadMonth(writer.DataFolder(), march), expected);
}

TEST_F(ArchiveWriterTest, FullQueueDropsTheOldestRows)
{
    TArchiveWriter small(world.clock, {.queueCapacity = 3, .firstRetryMs = 1, .maxRetryMs = 1});
    small.SetDataFolder(folder.path() / "SMALL");
    auto& a = world.AddTrigger(5);
    std::ofstream(small.DataFolder()) << "not a folder";
    for (int i = 0; i < 5; ++i) {
        world.Due(a, At(2024, 3, 11, 12, 0, i), i);
        small.WriteArchive(world.sys, world.clock.now());
        world.clock.advanceMs(10);
    }
    EXPECT_EQ(small.Pending(), 3u);
    EXPECT_EQ(small.Dropped(), 2u);
    fs::remove(small.DataFolder());
    small.WriteArchive(world.sys, world.clock.now());
    const std::vector<DataRow> expected = {{Ms(At(2024, 3, 11, 12, 0, 2)), 5, 2.0},
                                           {Ms(At(2024, 3, 11, 12, 0, 3)), 5, 3.0},
                                           {Ms(At(2024, 3, 11, 12, 0, 4)), 5, 4.0}};
    EXPECT_EQ(ReadMonth(small.DataFolder(), march), expected);
}

TEST_F(ArchiveWriterTest, TableRemovedByHandIsMadeAgain)
{
    auto& a = world.AddTrigger(5);
    world.Due(a, At(2024, 3, 11, 12), 1.0);
    Tick();
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(writer.DataFolder() / (std::string("D2024-03.DB") + suffix));
    world.Due(a, At(2024, 3, 11, 12, 0, 1), 2.0);
    EXPECT_EQ(Tick(), "");
    const std::vector<DataRow> expected = {{Ms(At(2024, 3, 11, 12, 0, 1)), 5, 2.0}};
    EXPECT_EQ(ReadMonth(writer.DataFolder(), march), expected);
}

TEST_F(ArchiveWriterTest, ExistingRowsSetTheRecordNumber)
{
    fs::create_directories(writer.DataFolder());
    archive::DataTableWriter w;
    ASSERT_TRUE(w.open(writer.DataFolder(), march));
    ASSERT_TRUE(w.begin());
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(w.append(Ms(At(2024, 3, 1)) + i, 1, i));
    ASSERT_TRUE(w.commit());
    w.close();
    auto& a = world.AddTrigger(5);
    world.Due(a, At(2024, 3, 11, 12), 1.0);
    Drain(writer);
    EXPECT_EQ(writer.Status(), 8);
}

} // namespace
} // namespace kalvero::test
