#pragma once
// The three tables of Kalvero that hold rows worth keeping, each opened by its owner as the
// program opens it: a month's data table (the archive writer), an alarm history (the alarm
// tables) and the event log (the data module). Written here straight through SQLite, many rows in
// one transaction, and read back as text.
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ArchiveWorld.h"
#include "kalvero/archive/AlarmTables.h"
#include "kalvero/archive/ArchiveWriter.h"
#include "kalvero/archive/DataModule.h"
#include "kalvero/archive/TableSalvage.h"
#include "platform/tables/TreeCheck.h"
#include "tests/support/Wait.h"

namespace kalvero::test {

enum class TableKind { Month, History, Events };

inline const char* KindName(TableKind k)
{
    return k == TableKind::Month ? "a month" : k == TableKind::History ? "an alarm history" : "the event log";
}

inline std::string TableOf(TableKind k)
{
    return k == TableKind::Month ? "D2024-03" : k == TableKind::History ? "A2024-03" : "Events";
}

inline platform::tables::TableLayout LayoutOfKind(TableKind k)
{
    return k == TableKind::Month     ? archive::dataTableLayout(TableOf(k))
           : k == TableKind::History ? archive::alarmHistoryLayout(TableOf(k))
                                     : archive::eventsLayout();
}

// Where the table's file lies in a program folder.
inline fs::path TableFileIn(TableKind k, const fs::path& program)
{
    return (k == TableKind::Events ? program : program / "DANE") / archive::tableFileName(TableOf(k));
}

// `rows` rows of March 2024 from `seed` (times, ids and texts of their own: another file of the
// same kind holds other rows), into a new file made through the table layer, in one transaction.
inline void FillKind(const fs::path& file, TableKind k, int rows, unsigned seed = 0)
{
    const platform::tables::TableLayout layout = LayoutOfKind(k);
    {
        platform::tables::Database db;
        ASSERT_TRUE(platform::tables::openTableFile(db, file, platform::tables::Database::Mode::CreateAnew, &layout))
            << db.error();
    }
    std::mt19937 random(seed);
    const int64_t first = archive::daysToMs(At(2024, 3, 1)) + int64_t(random() % 1000) * 1000;
    const int64_t step = 20'000 + int64_t(random() % 40) * 1000;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    const std::string table = "\"" + TableOf(k) + "\"";
    const std::string insert =
        k == TableKind::Month     ? "INSERT INTO " + table + " VALUES (?1, ?2, ?3)"
        : k == TableKind::History ? "INSERT INTO " + table + " (Time, Id, Event) VALUES (?1, ?2, ?2 % 3)"
                                  : "INSERT INTO " + table + " VALUES (?1, ?2, 'System', printf('%.*c', ?4, 'x'))";
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, insert.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < rows; ++i) {
        sqlite3_bind_int64(st, 1, first + i * step);
        sqlite3_bind_int64(st, 2, k == TableKind::History ? 1000 + random() % 40 : 1 + random() % 9);
        if (k == TableKind::Month)
            sqlite3_bind_double(st, 3, double(random() % 100000) / 7);
        else if (k == TableKind::Events)
            sqlite3_bind_int64(st, 4, 8 + random() % 50);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(db);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// The fields compared, the key first (the rowid of the event log, which is kept too); a real
// with all its digits.
inline std::string FieldsOfKind(TableKind k)
{
    return k == TableKind::Month     ? "Time, Id, printf('%.17g', Result)"
           : k == TableKind::History ? "Count, Time, Id, Event"
                                     : "rowid, Time, Id, User, Description";
}

// Every row of the table, its key first (the rowid of the event log, kept as well), as text.
inline std::set<std::string> RowsOfKind(const fs::path& file, TableKind k)
{
    std::set<std::string> rows;
    const std::string fields = FieldsOfKind(k);
    platform::tables::Database db;
    platform::tables::Statement st;
    if (!db.open(file, platform::tables::Database::Mode::ReadCopy) ||
        !db.prepare("SELECT " + fields + " FROM \"" + TableOf(k) + "\"", st))
        return rows;
    while (st.step() == platform::tables::Statement::Step::Row) {
        std::string text;
        for (int f = 0; f < st.columnCount(); ++f)
            text += (f ? "|" : "") + std::string(st.textAt(f));
        rows.insert(text);
    }
    return rows;
}

// What an opening waits for: a salvage it starts to be over (its marker gone), or only the first
// thing told of the files set aside (a salvage that stays open keeps its marker).
enum class OpenedUntil { SalvageEnds, Told };

// Opens the table of the program folder as the program does (its data folder DANE), writes one
// row of the run and closes it: what was told of the files set aside.
inline std::vector<TTableSetAside> OpenAsTheProgramDoes(TableKind k, const fs::path& program, ArchiveWorld& world,
                                                        OpenedUntil until = OpenedUntil::SalvageEnds)
{
    std::vector<TTableSetAside> told;
    // Takes what is told; whether the wait may end as far as it goes.
    const auto take = [&](std::vector<TTableSetAside> more) {
        for (auto& m : more)
            told.push_back(std::move(m));
        return until == OpenedUntil::SalvageEnds || !told.empty();
    };
    if (k == TableKind::Month) {
        TArchiveWriter writer(world.clock);
        writer.SetDataFolder(program / "DANE");
        if (world.List().FirstChild(0) == nullptr)
            world.AddTrigger(4);
        world.Due(static_cast<TestTrigger&>(*world.List().FirstChild(0)), world.clock.now(), 1.5);
        EXPECT_TRUE(test_support::WaitUntil(
            [&] {
                writer.WriteArchive(world.sys, world.clock.now()); // the sample may wait for a check
                return take(writer.TakeSetAside()) && writer.Pending() == 0;
            },
            std::chrono::seconds(20)));
        // A salvage started by the write is told once it is over (its marker then goes).
        if (until == OpenedUntil::SalvageEnds) {
            EXPECT_TRUE(test_support::WaitUntil(
                [&] {
                    take(writer.TakeSetAside());
                    return !fs::exists(salvageMarker(TableFileIn(k, program)));
                },
                std::chrono::seconds(20)));
        }
    } else if (k == TableKind::History) {
        TAlarmTables alarms(world.clock);
        alarms.OpenTables(program / "DANE");
        EXPECT_TRUE(test_support::WaitUntil(
            [&] {
                alarms.PollHistory();
                return take(alarms.TakeSetAside()) && !alarms.HistoryChecking();
            },
            std::chrono::seconds(20)));
        alarms.CloseTables();
        take(alarms.TakeSetAside());
    } else {
        TDM1 log(world.clock);
        log.OpenEvents(program);
        log.LogEvent(kEventStart, "System", "Start programu");
        EXPECT_TRUE(test_support::WaitUntil([&] { return !log.EventsChecking(); }, std::chrono::seconds(20)));
        take(log.TakeEventsSetAside());
        log.CloseEvents();
        take(log.TakeEventsSetAside());
    }
    return told;
}

// What Raport finds of the table: its structure check, read as Raport reads it.
inline std::string RaportCheck(const fs::path& file, TableKind k)
{
    platform::tables::Database db;
    if (!db.open(file, platform::tables::Database::Mode::ReadOnly) || !db.beginRead())
        return "not opened: " + db.error();
    std::string why;
    int code = 0;
    return platform::tables::checkTableFile(db, LayoutOfKind(k), why, code) ? std::string() : why;
}

} // namespace kalvero::test
