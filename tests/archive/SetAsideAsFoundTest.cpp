// A damaged table whose -wal holds a commit (a program that ended without closing it) is set
// aside as it was found: the file and its log byte for byte, not with the log written into the
// file by the check, or by the program's own connection as it closes the table to move it. So
// it is in every owner's path: the archive writer's month (also one whose leaves changed places,
// which only the structure check sees), the alarm history, the event log, and the small tables
// checked as they are opened (the Alarm and Variable tables, the current alarm list).
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <functional>

#include "ArchiveWorld.h"
#include "ForeignLog.h"
#include "kalvero/archive/AlarmTables.h"
#include "kalvero/archive/ArchiveWriter.h"
#include "kalvero/archive/DataModule.h"
#include "tests/support/DamagedFile.h"
#include "tests/support/Wait.h"

namespace kalvero::test {
namespace {

using Told = std::vector<TTableSetAside>;

TEST(SetAsideAsFound, DamagedTableIsSetAsideWithItsLogAsFound)
{
    struct Case {
        const char* what;
        const char* folder; // of the table, in the program folder
        platform::tables::TableLayout layout;
        const char* rows;   // SQL: the rows of the earlier runs, a few thousand
        const char* commit; // SQL: the last commit, left in the log
        // Opens the table as the program does until it is set aside; what was told.
        std::function<Told(const fs::path& program, ArchiveWorld& world)> open;
        // The damage; a page in the middle overwritten when none.
        std::function<bool(const fs::path&)> damage = {};
    };
    const auto alarmTables = [](const fs::path& program, ArchiveWorld& world) {
        TAlarmTables tables(world.clock);
        tables.OpenTables(program / "DANE");
        Told told = tables.TakeSetAside();
        tables.CloseTables();
        return told;
    };
    const auto month = [](const fs::path& program, ArchiveWorld& world) {
        TArchiveWriter w(world.clock);
        w.SetDataFolder(program / "DANE");
        auto& a = world.AddTrigger(5);
        world.Due(a, At(2024, 3, 11, 12), 1.5);
        Told told;
        test_support::WaitUntil(
            [&] {
                w.WriteArchive(world.sys, world.clock.now());
                told = w.TakeSetAside();
                return !told.empty();
            },
            std::chrono::seconds(10));
        return told;
    };
    const auto monthRows = "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 4999)"
                           " INSERT INTO \"D2024-03\" SELECT 1709510400000 + i * 60000, 1, i FROM n;";
    const auto monthCommit = "INSERT INTO \"D2024-03\" VALUES (1710374400000, 2, 0.5), (1710374460000, 2, 1.5);";
    const Case cases[] = {
        {"a month's data table", "DANE", archive::dataTableLayout("D2024-03"), monthRows, monthCommit, month},
        {"a month whose two leaves changed places", "DANE", archive::dataTableLayout("D2024-03"), monthRows,
         monthCommit, month,
         [](const fs::path& file) {
             const auto leaves = test_support::LeafPages(file, 10);
             const uint32_t size = uint32_t(leaves.at(0).size);
             return test_support::SwapPagesOf(file, uint32_t(leaves.at(2).start / size) + 1,
                                              uint32_t(leaves.at(leaves.size() - 3).start / size) + 1);
         }},
        {"an alarm history", "DANE", archive::alarmHistoryLayout("A2024-03"),
         "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 5999)"
         " INSERT INTO \"A2024-03\" (Time, Id, Event) SELECT 1709510400000 + i * 60000, 1001, i % 2 FROM n;",
         "INSERT INTO \"A2024-03\" (Time, Id, Event) VALUES (1710374400000, 1002, 1), (1710374460000, 1002, 0);",
         [](const fs::path& program, ArchiveWorld& world) {
             TAlarmTables tables(world.clock);
             tables.OpenTables(program / "DANE");
             Told told;
             test_support::WaitUntil(
                 [&] {
                     tables.PollHistory();
                     for (TTableSetAside& m : tables.TakeSetAside())
                         told.push_back(std::move(m));
                     return !tables.HistoryChecking() && !told.empty();
                 },
                 std::chrono::seconds(10));
             return told;
         }},
        {"the event log", "", archive::eventsLayout(),
         "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 2999)"
         " INSERT INTO Events SELECT 1709510400000 + i * 60000, 1, 'System', printf('%.50c', 'x') FROM n;",
         "INSERT INTO Events VALUES (1710374400000, 3, 'Ewa', 'Zalogowany');",
         [](const fs::path& program, ArchiveWorld& world) {
             TDM1 dm(world.clock);
             dm.OpenEvents(program);
             test_support::WaitUntil([&] { return !dm.EventsChecking(); }, std::chrono::seconds(10));
             Told told = dm.TakeEventsSetAside();
             dm.CloseEvents();
             return told;
         }},
        {"the Alarm table", "DANE", archive::alarmLayout(),
         "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 2999)"
         " INSERT INTO Alarm SELECT 1000 + i, 1, 'Hala', 'A' || i, printf('%.40c', 'x') FROM n;",
         "INSERT INTO Alarm VALUES (9000, 2, 'Hala', 'Brama', 'Otwarta');", alarmTables},
        {"the current alarm list", "DANE", currentAlarmLayout(),
         "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 4999)"
         " INSERT INTO alrtmp SELECT 1709510400000 + i * 60000, 1000 + i, i % 3 FROM n;",
         "INSERT INTO alrtmp VALUES (1710374400000, 9000, 1);", alarmTables},
        {"the Variable table", "DANE", archive::variableLayout(),
         "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 2999)"
         " INSERT INTO Variable SELECT i, 'V' || i, 'kW', printf('%.40c', 'x') FROM n;",
         "INSERT INTO Variable VALUES (9000, 'Moc', 'kW', 'Moc czynna');",
         [](const fs::path& program, ArchiveWorld& world) {
             TDM1 dm(world.clock);
             dm.PrepareDataFolder(program / "DANE");
             return dm.TakeDataSetAside();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder program;
        ArchiveWorld world;
        const fs::path folder = program.path() / c.folder;
        fs::create_directories(folder);
        const fs::path file = folder / archive::tableFileName(c.layout.name);
        {
            platform::tables::Database db;
            ASSERT_TRUE(platform::tables::openTableFile(db, file, platform::tables::Database::Mode::Create, &c.layout))
                << db.error();
            ASSERT_TRUE(db.exec(c.rows)) << db.error();
        }
        ASSERT_TRUE(c.damage ? c.damage(file) : test_support::DamageMiddlePage(file));
        // A program that ended without closing the table: its last commit only in the log.
        {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
            const std::string commit = std::string("PRAGMA wal_autocheckpoint=0; ") + c.commit;
            ASSERT_EQ(sqlite3_exec(db, commit.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            sqlite3_close(db);
        }
        fs::remove(file.string() + "-shm");
        const std::string found = ReadBytes(file), foundLog = ReadBytes(file.string() + "-wal");
        ASSERT_FALSE(foundLog.empty());

        const Told told = c.open(program.path(), world);
        ASSERT_EQ(told.size(), 1u);
        const fs::path aside = told[0].movedTo;
        EXPECT_EQ(aside, folder / (c.layout.name + ".damaged-20240311-120000.DB"));
        EXPECT_TRUE(ReadBytes(aside) == found) << "the file set aside is not the one found";
        EXPECT_TRUE(ReadBytes(aside.string() + "-wal") == foundLog) << "its log is not the one found";
        EXPECT_FALSE(fs::exists(aside.string() + "-shm"));
    }
}

} // namespace
} // namespace kalvero::test
