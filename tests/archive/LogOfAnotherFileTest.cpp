// A -wal of the table's own page size beside a sound table whose frames are not the table's (a
// copy restored beside an old log, frames of another file, a frame naming a page or a size no
// file can hold): SQLite would lay it over the table, and the first connection that writes would
// write it into the file at its close, or fail at every checkpoint. Before any such connection
// opens the table, the log is set aside byte for byte and told, and the table opens without it,
// its rows whole. A log the table's own writer left (its last commits), or one another program
// checkpoints while the table is checked, is the table's and stays.
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <random>

#include "ArchiveWorld.h"
#include "ForeignLog.h"
#include "TableKinds.h"
#include "kalvero/archive/TableCheck.h"
#include "kalvero/archive/TableFiles.h"
#include "platform/tables/TreeCheck.h"
#include "tests/support/DamagedFile.h"
#include "tests/support/TiedChild.h"

namespace kalvero::test {
namespace {

namespace tables = platform::tables;

constexpr TableKind kKinds[] = {TableKind::Month, TableKind::History, TableKind::Events};

uint32_t PageSizeOf(const fs::path& file) { return tables::tablePageSize(file); }

std::string PageOf(const fs::path& file, uint32_t n)
{
    const uint32_t size = PageSizeOf(file);
    const std::string bytes = ReadBytes(file);
    return bytes.substr(size_t(n - 1) * size, size);
}

uint32_t PagesOf(const fs::path& file) { return uint32_t(fs::file_size(file) / PageSizeOf(file)); }

// The page numbers of the pages holding the table's rows (13 of a table with rowids, 10 of a
// month, stored in the order of its key), in file order.
std::vector<uint32_t> RowPages(const fs::path& file, TableKind k)
{
    std::vector<uint32_t> pages;
    const uint32_t size = PageSizeOf(file);
    for (const auto& p : test_support::LeafPages(file, k == TableKind::Month ? 10 : 13))
        pages.push_back(uint32_t(p.start / size) + 1);
    return pages;
}

// The rows a run of the program adds when it opens the table (OpenAsTheProgramDoes): a sample,
// the start event, the start event and the row that tells of the log set aside.
size_t RunRows(TableKind k, bool logTold) { return k == TableKind::Events ? 1 + logTold : 1; }

// A table of `rows` rows and another of the same kind (its own rows, its own count), made once.
struct Tables {
    TempFolder dir;
    fs::path ours, other;
    Tables(TableKind k, int rows, int otherRows, unsigned seed)
    {
        ours = dir.path() / ("ours-" + archive::tableFileName(TableOf(k)));
        other = dir.path() / ("other-" + archive::tableFileName(TableOf(k)));
        FillKind(ours, k, rows, seed);
        FillKind(other, k, otherRows, seed + 1000);
    }
};

// The program folder holding a copy of `table` as the table of kind k, and `log` as its -wal.
fs::path Lay(const TempFolder& program, TableKind k, const fs::path& table, const std::string& log)
{
    const fs::path file = TableFileIn(k, program.path());
    fs::create_directories(file.parent_path());
    fs::copy_file(table, file);
    if (!log.empty())
        WriteBytes(file.string() + "-wal", log);
    return file;
}

TEST(LogOfAnotherFile, IsSetAsideAndTheSoundTableOpensWithItsRowsWhole)
{
    for (const TableKind k : kKinds) {
        SCOPED_TRACE(KindName(k));
        const Tables t(k, 20'000, 3'000, 1);
        const uint32_t size = PageSizeOf(t.ours), pages = PagesOf(t.ours);
        const std::vector<uint32_t> leaves = RowPages(t.other, k);
        ASSERT_GT(leaves.size(), 4u);
        const uint32_t leaf = leaves[leaves.size() / 2];
        struct Case {
            const char* what;
            std::string log;
            const char* told; // in the message, after the table's name
        };
        const std::string structure = "odczytana z nim tabela byłaby uszkodzona: ";
        const std::string beyond = "jego ramka wskazuje stronę lub rozmiar, jakich plik tabeli mieć nie może";
        const Case cases[] = {
            {"page 2 of another table, a commit of the file's size",
             test_support::LogOfOneFrame(size, 2, pages, PageOf(t.other, 2)), structure.c_str()},
            {"a leaf of another table, a commit of two pages",
             test_support::LogOfOneFrame(size, leaf, 2, PageOf(t.other, leaf)), structure.c_str()},
            {"a commit naming page 2^31",
             test_support::LogOfOneFrame(size, 0x80000000u, 0x80000000u, PageOf(t.other, 2)), beyond.c_str()},
            {"a frame naming page 0xFFFFFFF0",
             test_support::LogOfOneFrame(size, 0xfffffff0u, pages, PageOf(t.other, leaf)), beyond.c_str()},
            {"the table's own page 2 in a commit of a size beyond any",
             test_support::LogOfOneFrame(size, 2, 0xfffffff0u, PageOf(t.ours, 2)), beyond.c_str()},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            TempFolder program;
            const fs::path file = Lay(program, k, t.ours, c.log);
            const std::set<std::string> before = RowsOfKind(t.ours, k);
            ArchiveWorld world;
            const std::vector<TTableSetAside> told = OpenAsTheProgramDoes(k, program.path(), world);

            ASSERT_EQ(told.size(), 1u) << (told.empty() ? "nothing told" : setAsideText(told[0], ""));
            const TTableSetAside& log = told[0];
            EXPECT_TRUE(log.foreignLog);
            EXPECT_EQ(log.movedTo, file.parent_path() / (TableOf(k) + ".foreign-20240311-120000.wal"));
            EXPECT_TRUE(ReadBytes(log.movedTo) == c.log) << "the log set aside is not the one found";
            const std::string name = file.filename().string();
            EXPECT_EQ(setAsideText(log, "").rfind("Dziennik zapisu " + name + "-wal nie należy do tabeli " + name + " (" +
                                                      c.told,
                                                  0),
                      0u)
                << setAsideText(log, "");
            EXPECT_EQ(setAsideEventText(log), "Obcy dziennik zapisu: " + log.movedTo.filename().string());

            const std::set<std::string> after = RowsOfKind(file, k);
            EXPECT_TRUE(std::includes(after.begin(), after.end(), before.begin(), before.end())) << "rows lost";
            EXPECT_EQ(after.size(), before.size() + RunRows(k, true));
            EXPECT_EQ(RaportCheck(file, k), "") << "every report over the table";
        }
    }
}

// A seeded campaign over the three tables: logs of frames taken from another file of the same
// kind and page size (its pages as they lie, checksums valid; any page, or the leaf where the
// table has one, as a copy restored beside an old log finds them), one to four of them, the last a
// commit of a size smaller than the file's, equal, larger or impossible, or naming a page no file
// holds. Whatever the frames, no row of the table is lost, nothing but the log is set aside, and
// a log set aside is the log found, byte for byte, told as no log of the table. A few seeds run
// here; KALVERO_LOG_CAMPAIGN=<seeds> runs more.
TEST(LogOfAnotherFile, NoLogOfAnotherFileLosesARow)
{
    const char* wide = std::getenv("KALVERO_LOG_CAMPAIGN");
    const int seeds = wide ? std::max(1, std::atoi(wide)) : 8;
    for (const TableKind k : kKinds) {
        SCOPED_TRACE(KindName(k));
        TempFolder dir;
        const fs::path ours = dir.path() / "ours.DB";
        FillKind(ours, k, 8'000, 11);
        const std::set<std::string> before = RowsOfKind(ours, k);
        const uint32_t size = PageSizeOf(ours), pages = PagesOf(ours);
        const std::vector<uint32_t> leaves = RowPages(ours, k);
        for (int seed = 0; seed < seeds; ++seed) {
            std::mt19937 random(unsigned(seed * 3 + int(k)));
            const fs::path other = dir.path() / ("other-" + std::to_string(seed) + ".DB");
            FillKind(other, k, 300 + int(random() % 12'000), 5000 + unsigned(seed));
            const uint32_t otherPages = PagesOf(other);
            std::vector<test_support::LogFrame> frames;
            std::string what = "seed " + std::to_string(seed) + ": pages";
            for (uint32_t n = 1 + random() % 3; n > 0; --n) {
                // Mostly where the table has a leaf (the first one's keys have no bound below).
                const uint32_t leaf = leaves[random() % 3 == 0 ? 0 : random() % leaves.size()];
                const uint32_t page = random() % 3 && leaf <= otherPages ? leaf : 1 + random() % otherPages;
                frames.push_back({page, 0, PageOf(other, page)});
                what += " " + std::to_string(page);
            }
            const uint32_t commits[] = {1 + uint32_t(random() % (pages - 1)), pages, pages + 1 + uint32_t(random() % 64),
                                        random() % 2 ? 0x80000000u : 0xfffffff0u};
            // The file's own size most often: a log whose commits keep the file's pages.
            const size_t variant = std::array<size_t, 8>{0, 1, 1, 1, 2, 3, 4, 1}[random() % 8];
            if (variant < 4) {
                frames.back().commitSize = commits[variant];
            } else {
                frames.back().pageNumber = 0x80000000u + random() % 1000;
                frames.back().commitSize = pages;
            }
            what += " as " + std::to_string(frames.back().pageNumber) + ", a commit of " +
                    std::to_string(frames.back().commitSize) + " (the file's " + std::to_string(pages) + ")";
            SCOPED_TRACE(what);
            const std::string log = test_support::LogOfFrames(size, frames);

            TempFolder program;
            const fs::path file = Lay(program, k, ours, log);
            ArchiveWorld world;
            const std::vector<TTableSetAside> told = OpenAsTheProgramDoes(k, program.path(), world);
            const std::set<std::string> after = RowsOfKind(file, k);
            EXPECT_TRUE(std::includes(after.begin(), after.end(), before.begin(), before.end())) << "rows lost";
            EXPECT_LE(told.size(), 1u);
            for (const TTableSetAside& m : told) {
                EXPECT_TRUE(m.foreignLog) << setAsideText(m, "");
                EXPECT_TRUE(ReadBytes(m.movedTo) == log) << "the log set aside is not the one found";
                EXPECT_EQ(setAsideText(m, "").rfind("Dziennik zapisu " + file.filename().string() + "-wal nie należy", 0),
                          0u)
                    << setAsideText(m, "");
            }
        }
    }
}

// The writer's last commits, left in the log by a program that ended without closing the table,
// are the table's: nothing is set aside and they are read. So is a log another program writes
// and checkpoints (passive, restarting and truncating the log) all the while the table is
// checked again and again: never called damaged, never set aside.
TEST(LogOfAnotherFile, TheTablesOwnLogIsKept)
{
    for (const TableKind k : kKinds) {
        SCOPED_TRACE(KindName(k));
        TempFolder program;
        const fs::path file = TableFileIn(k, program.path());
        fs::create_directories(file.parent_path());
        FillKind(file, k, 20'000, 7);
        {
            // Rows of a later time, in commits the writer left in the log as it ended.
            const std::string table = "\"" + TableOf(k) + "\"";
            const std::string fields = k == TableKind::History ? "(Time, Id, Event)" : "";
            const std::string values = k == TableKind::Month     ? "Id, Result"
                                       : k == TableKind::History ? "Id, Event"
                                                                 : "Id, User, Description";
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
            for (int commit = 0; commit < 3; ++commit) {
                const std::string sql = "PRAGMA wal_autocheckpoint=0; INSERT INTO " + table + fields +
                                        " SELECT Time + (SELECT max(Time) - min(Time) + 1000 FROM " + table + "), " +
                                        values + " FROM " + table + " LIMIT 300";
                ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
            }
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            sqlite3_close(db);
        }
        ASSERT_GT(fs::file_size(file.string() + "-wal"), 0u) << "the last commits are in the log";
        const std::set<std::string> before = RowsOfKind(file, k);
        ArchiveWorld world;
        const std::vector<TTableSetAside> told = OpenAsTheProgramDoes(k, program.path(), world);
        EXPECT_TRUE(told.empty()) << setAsideText(told[0], "");
        const std::set<std::string> after = RowsOfKind(file, k);
        EXPECT_TRUE(std::includes(after.begin(), after.end(), before.begin(), before.end())) << "rows lost";
        EXPECT_EQ(after.size(), before.size() + RunRows(k, false));
    }

    // Another program writes and checkpoints the month while it is checked.
    TempFolder folder;
    const TableKind k = TableKind::Month;
    const fs::path file = folder.path() / archive::tableFileName(TableOf(k));
    FillKind(file, k, 20'000, 9);
    const pid_t other = test_support::ForkTiedChild();
    ASSERT_GE(other, 0);
    if (other == 0) {
        // Bounded: the month stays within its days and a few megabytes, whatever the parent does.
        const auto stopAt = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_busy_timeout(db, 50);
        sqlite3_exec(db, "PRAGMA wal_autocheckpoint=0", nullptr, nullptr, nullptr);
        const char* checkpoints[] = {"PRAGMA wal_checkpoint(PASSIVE)", "PRAGMA wal_checkpoint(RESTART)",
                                     "PRAGMA wal_checkpoint(TRUNCATE)"};
        const int64_t later = archive::daysToMs(At(2024, 3, 25));
        for (int64_t i = 0; i < 3000 && std::chrono::steady_clock::now() < stopAt; ++i) {
            const std::string insert = "WITH RECURSIVE n(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM n WHERE j < 199) "
                                       "INSERT INTO \"D2024-03\" SELECT " +
                                       std::to_string(later + i * 200'000) + " + j * 1000, 100, j FROM n";
            sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr);
            sqlite3_exec(db, checkpoints[i % 3], nullptr, nullptr, nullptr);
        }
        sqlite3_close(db);
        _exit(0);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int checks = 0;
    while (std::chrono::steady_clock::now() < until) {
        std::vector<TTableSetAside> told;
        const auto damage = TTableCheck::CheckNow(file, LayoutOfKind(k), At(2024, 3, 11, 12), told);
        ++checks;
        EXPECT_FALSE(damage) << *damage;
        EXPECT_TRUE(told.empty()) << setAsideText(told[0], "");
        if (damage || !told.empty())
            break;
    }
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
    EXPECT_GT(checks, 3);
    EXPECT_GT(RowsOfKind(file, k).size(), 20'000u + 200 * 3) << "the other program wrote meanwhile";
}

} // namespace
} // namespace kalvero::test
