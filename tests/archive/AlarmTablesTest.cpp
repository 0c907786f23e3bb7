/*
 * Tests the alarm window's tables: the current alarm list (stored as alrtmp), the monthly history
 * named after the clock's month, the Alarm table of texts, and the reading of alarm settings from
 * an INI section. A fixture opens the tables in a temporary folder under a manual clock and adds
 * three Alarm rows. The tests then drive events and acknowledgements and read the stored tables
 * back through DumpTable. The damage tests spoil files between two runs and check that the next
 * TAlarmTables moves each one aside, carries over the history rows it can still read, and reports
 * each move once through TakeSetAside.
 */
#include "kalvero/archive/AlarmTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <utility>

#include "ArchiveWorld.h"
#include "ForeignLog.h"
#include "kalvero/archive/TableFiles.h"
#include "platform/ansi/Cp1250.h"
#include "tests/support/DamagedFile.h"
#include "tests/support/Wait.h"

namespace kalvero::test {
namespace {

using IdEvent = std::pair<int32_t, int32_t>;

// Declared ahead because the fixture tests below call them before their definitions further down.
std::string Integrity(const fs::path& file);
std::string Bytes(const fs::path& file);

// Members are built in declaration order: folder, then clock, then tables, which takes the clock.
// They are destroyed in reverse, so the tables close before the temporary folder goes.
class AlarmTablesTest : public ::testing::Test {
protected:
    // The clock starts on 11 March 2024 at 12:00. The history table is therefore A2024-03, and
    // set-aside names carry 20240311-120000.
    AlarmTablesTest() : clock(At(2024, 3, 11, 12)), tables(clock)
    {
        // Field order is id, priority, group, name, description, as
        // SetRowCarriesTheTextsOfItsSource reads them back. The texts are stored in CP1250, so
        // they are converted from UTF-8 on the way in.
        const TAlarmRow rows[] = {{1001, 4, "Kotłownia", "Temp1", "Za gorąco"},
                                  {1002, 2, "Kotłownia", "Temp2", "Za zimno"},
                                  {1003, 1, "Hala", "Drzwi", "Otwarte"}};
        // The rows go into the open Alarm table, so the open must come first.
        EXPECT_TRUE(tables.OpenTables(folder.path()));
        for (auto row : rows)
            tables.AddAlarmRow(row.id, row.pr, platform::utf8ToCp1250(row.descript),
                               platform::utf8ToCp1250(row.name), platform::utf8ToCp1250(row.group));
    }

    // The in-memory list as (id, event) pairs, compared with StoredList to show that each change
    // reaches alrtmp.
    std::vector<IdEvent> List() const
    {
        std::vector<IdEvent> out;
        for (const auto& r : tables.Rows())
            out.push_back({r.id, r.event});
        return out;
    }

    // The history after the program-start event, read back from the table.
    std::vector<IdEvent> History(const std::string& name = "A2024-03") const
    {
        std::vector<IdEvent> out;
        // DumpTable gives each row as the named fields joined by '|', for example "1001|1", so the
        // pair is split at the bar.
        for (const std::string& line : DumpTable(folder.path() / (name + ".DB"), name, "Id,Event")) {
            const auto bar = line.find('|');
            out.push_back({std::stoi(line.substr(0, bar)), std::stoi(line.substr(bar + 1))});
        }
        // Each opening writes event (10, 1). Only a leading one is dropped, so a later start stays
        // in the list: after a restart the history reads {1001,1},{10,1},{1002,1}.
        if (!out.empty() && out.front() == IdEvent{10, 1})
            out.erase(out.begin());
        return out;
    }

    // The current list as stored, in row order.
    std::vector<IdEvent> StoredList() const
    {
        std::vector<IdEvent> out;
        for (const std::string& line : DumpTable(folder.path() / "alrtmp.DB", "alrtmp", "Id,Event")) {
            const auto bar = line.find('|');
            out.push_back({std::stoi(line.substr(0, bar)), std::stoi(line.substr(bar + 1))});
        }
        return out;
    }

    TempFolder folder;
    platform::ManualClock clock;
    TAlarmTables tables;
};

// A small script language for the sequence test: an event, one acknowledgement by row index, or
// acknowledge-all.
enum class Op { Event, Ack, AckAll };
struct Step {
    Op op;
    int32_t a = 0, b = 0; // Event: id and state; Ack: row index
};
Step Ev(int32_t id, int32_t state) { return {Op::Event, id, state}; }
Step Ack(int32_t row) { return {Op::Ack, row, 0}; }
Step AckAll() { return {Op::AckAll, 0, 0}; }

// Each case replays its steps on an empty list and history and checks the active count after every
// step, then the final list, history and count label.
TEST_F(AlarmTablesTest, SequencesGiveListHistoryAndCounters)
{
    const struct Case {
        const char* name;
        std::vector<Step> steps;
        // Compared with ActiveCount. Acknowledged rows still count until cleared: in "set,
        // acknowledged, cleared" the count stays at 1 after the acknowledgement.
        std::vector<int> active; // after each step
        std::vector<IdEvent> list;
        std::vector<IdEvent> history;
        // CountText. In every case it is the active count over the list's length, for example
        // "1/3" for one set row among three.
        const char* label;
    } cases[] = {
        {"set, cleared before acknowledgement, acknowledged",
         {Ev(1001, 1), Ev(1001, 0), Ack(0)},
         {1, 0, 0},
         {},
         {{1001, 1}, {1001, 0}, {1001, 2}},
         "0/0"},
        {"set, acknowledged, cleared",
         {Ev(1001, 1), Ack(0), Ev(1001, 0)},
         {1, 1, 0},
         {},
         {{1001, 1}, {1001, 2}, {1001, 0}},
         "0/0"},
        {"acknowledge all on rows 1, 0 and 2",
         {Ev(1001, 1), Ev(1002, 1), Ev(1002, 0), Ev(1003, 1), Ack(2), AckAll()},
         {1, 2, 1, 2, 2, 2},
         {{1001, 2}, {1003, 2}},
         {{1001, 1}, {1002, 1}, {1002, 0}, {1003, 1}, {1003, 2}, {1001, 2}, {1002, 2}},
         "2/2"},
        {"a condition giving 2 reaches only the history",
         {Ev(1001, 1), Ev(1001, 2), Ev(1002, 2)},
         {1, 1, 1},
         {{1001, 1}},
         {{1001, 1}, {1001, 2}, {1002, 2}},
         "1/1"},
        {"clear turns every set row of the id and deletes one acknowledged row",
         {Ev(1001, 1), Ack(0), Ev(1001, 1), Ev(1001, 1), Ev(1002, 1), Ev(1001, 0)},
         {1, 1, 2, 3, 4, 1},
         {{1001, 0}, {1001, 0}, {1002, 1}},
         {{1001, 1}, {1001, 2}, {1001, 1}, {1001, 1}, {1002, 1}, {1001, 0}},
         "1/3"},
        {"acknowledging an acknowledged row changes nothing",
         {Ev(1003, 1), Ack(0), Ack(0), Ack(5)},
         {1, 1, 1, 1},
         {{1003, 2}},
         {{1003, 1}, {1003, 2}},
         "1/1"},
        {"a clear without a row only reaches the history",
         {Ev(1003, 0)},
         {0},
         {},
         {{1003, 0}},
         "0/0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty list and history for every case.
        tables.CloseTables();
        // The history's SQLite -wal and -shm files go too, so no old events survive. alrtmp is
        // kept, because every opening empties the list anyway.
        for (const char* suffix : {"", "-wal", "-shm"})
            fs::remove(folder.path() / (std::string("A2024-03.DB") + suffix));
        ASSERT_TRUE(tables.OpenTables(folder.path()));
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            // One second per step, so each history row gets its own time.
            clock.advanceMs(1000);
            if (s.op == Op::Event)
                EXPECT_TRUE(tables.AlarmEvent(s.a, s.b, clock.now()).historyOk);
            else if (s.op == Op::Ack)
                EXPECT_TRUE(tables.Acknowledge(static_cast<size_t>(s.a)));
            else
                EXPECT_TRUE(tables.AcknowledgeAll());
            // The step index in the message locates the first step whose count differs.
            EXPECT_EQ(tables.ActiveCount(), c.active[i]) << "after step " << i;
        }
        EXPECT_EQ(List(), c.list);
        // The stored list must match the in-memory one row for row, in the same order.
        EXPECT_EQ(StoredList(), c.list);
        // Trace of the fifth case: 1001 set and acknowledged gives (1001,2), two more sets add two
        // (1001,1) rows, and 1002 adds (1002,1), for 4 active. Clearing 1001 deletes the
        // acknowledged row, turns both set rows to 0 and writes a single (1001,0) to the history.
        EXPECT_EQ(History(), c.history);
        EXPECT_EQ(tables.CountText(), c.label);
    }
}

TEST_F(AlarmTablesTest, SetRowCarriesTheTextsOfItsSource)
{
    const double t = At(2024, 3, 11, 12, 30);
    const auto r = tables.AlarmEvent(1001, 1, t);
    ASSERT_EQ(r.setRow, 0);
    const TCurrentAlarm& row = tables.Rows()[0];
    EXPECT_TRUE(row.known);
    // Event times are days as fractions, stored as milliseconds.
    EXPECT_EQ(row.time, archive::daysToMs(t));
    EXPECT_EQ(row.pr, 4);
    EXPECT_EQ(platform::cp1250ToUtf8(row.group), "Kotłownia");
    EXPECT_EQ(row.name, "Temp1");
    EXPECT_EQ(platform::cp1250ToUtf8(row.descript), "Za gorąco");
    // A source without an Alarm row still gets its list row.
    const auto unknown = tables.AlarmEvent(4242, 1, t);
    ASSERT_EQ(unknown.setRow, 1);
    EXPECT_FALSE(tables.Rows()[1].known);
}

// An event of 23:59:59 on 31 March written after midnight lands in April's table. Its Time column
// keeps the event's own time.
TEST_F(AlarmTablesTest, HistoryFollowsTheClocksMonth)
{
    const double march = At(2024, 3, 31, 23, 59, 59);
    tables.AlarmEvent(1001, 1, march);
    // Written after midnight: the clock's month names the table, not the event's.
    clock.set(At(2024, 4, 1, 0, 0, 1));
    tables.AlarmEvent(1001, 0, march);
    tables.AlarmEvent(1002, 1, clock.now());
    EXPECT_EQ(History("A2024-03"), (std::vector<IdEvent>{{1001, 1}}));
    EXPECT_EQ(History("A2024-04"), (std::vector<IdEvent>{{1001, 0}, {1002, 1}}));
    EXPECT_EQ(tables.HistoryName(), "A2024-04");
    const auto times = DumpTable(folder.path() / "A2024-04.DB", "A2024-04", "Time");
    EXPECT_EQ(times.front(), std::to_string(archive::daysToMs(march)));
}

TEST_F(AlarmTablesTest, ReopeningEmptiesTheListAndItsCounts)
{
    tables.AlarmEvent(1001, 1, clock.now());
    tables.AlarmEvent(1002, 1, clock.now());
    ASSERT_EQ(tables.CountText(), "2/2");
    // Opening again without closing, with two rows set.
    ASSERT_TRUE(tables.OpenTables(folder.path()));
    EXPECT_EQ(tables.CountText(), "0/0");
    EXPECT_TRUE(StoredList().empty());
    // The history keeps everything, with a start event for each opening.
    const auto all = DumpTable(folder.path() / "A2024-03.DB", "A2024-03", "Id,Event");
    // The first start event comes from the fixture's opening, the second from this one; the events
    // between them stay.
    EXPECT_EQ(all, (std::vector<std::string>{"10|1", "1001|1", "1002|1", "10|1"}));
}

// A folder in the Alarm table's place held no table, and the list stayed closed: the window
// showed nothing. It is set aside and a new table made, so the list works.
TEST_F(AlarmTablesTest, FolderInTheAlarmTablesPlaceIsSetAside)
{
    // The folder replaces the closed Alarm table and holds a subfolder, so the move can be seen to
    // take its contents along.
    tables.CloseTables();
    fs::remove(folder.path() / "Alarm.DB");
    fs::create_directories(folder.path() / "Alarm.DB" / "blocked");
    ASSERT_TRUE(tables.OpenTables(folder.path()));
    EXPECT_TRUE(tables.CurrentOpen());
    const auto moved = tables.TakeSetAside();
    ASSERT_EQ(moved.size(), 1u);
    // The set-aside name carries the clock's time.
    EXPECT_EQ(moved[0].movedTo, folder.path() / "Alarm.damaged-20240311-120000.DB");
    EXPECT_EQ(moved[0].reason, "w miejscu pliku jest folder");
    EXPECT_TRUE(fs::is_directory(moved[0].movedTo / "blocked"));
    const auto r = tables.AlarmEvent(1001, 1, clock.now());
    EXPECT_TRUE(r.historyOk);
    EXPECT_TRUE(r.listChanged);
    EXPECT_EQ(List(), (std::vector<IdEvent>{{1001, 1}}));
    // Two start events, one from the fixture and one from this reopening, then the new alarm.
    EXPECT_EQ(DumpTable(folder.path() / "A2024-03.DB", "A2024-03", "Id,Event"),
              (std::vector<std::string>{"10|1", "10|1", "1001|1"}));
}

TEST_F(AlarmTablesTest, HistoryThatCannotBeOpenedIsReported)
{
    // May needs a new history table, A2024-05, which cannot be made where a file now stands in the
    // folder's place.
    clock.set(At(2024, 5, 2));
    // The data folder gone, a file in its place: May's table cannot be made. The open tables
    // go on in the folder's new place.
    const fs::path moved = folder.path().string() + ".moved";
    fs::rename(folder.path(), moved);
    std::ofstream(folder.path()) << "not a folder";
    const auto r = tables.AlarmEvent(1001, 1, clock.now());
    EXPECT_FALSE(r.historyOk);
    EXPECT_FALSE(tables.error().empty());
    // A table that cannot be made is an error, not damage, so nothing is set aside.
    EXPECT_TRUE(tables.TakeSetAside().empty()) << "no damage";
    // The current list is still served.
    EXPECT_EQ(List(), (std::vector<IdEvent>{{1001, 1}}));
    // The folder is put back so the list written during the failure can be read from its old path.
    tables.CloseTables();
    fs::remove(folder.path());
    fs::rename(moved, folder.path());
    EXPECT_EQ(StoredList(), (std::vector<IdEvent>{{1001, 1}}));
}

// A -wal of another page size beside each table of the alarm window is no log of it: each is set
// aside byte for byte and told, and the tables open without them, their rows whole.
TEST_F(AlarmTablesTest, LogsOfAnotherPageSizeAreSetAsideAndTheTablesReadWhole)
{
    tables.AlarmEvent(1001, 1, clock.now());
    tables.CloseTables();
    const std::string names[] = {"Alarm", "alrtmp", "A2024-03"};
    std::vector<std::string> logs;
    for (const std::string& name : names) {
        logs.push_back(ForeignLog(8192, "CREATE TABLE \"" + name + "\" (x); INSERT INTO \"" + name + "\" VALUES (1);"));
        // The log must be larger than one 8192-byte page.
        ASSERT_GT(logs.back().size(), 8192u);
        WriteBytes(folder.path() / (name + ".DB-wal"), logs.back());
    }
    // The next start.
    clock.set(At(2024, 3, 11, 13));
    TAlarmTables next(clock);
    ASSERT_TRUE(next.OpenTables(folder.path())) << next.error();
    // The history is checked in the background: PollHistory is called until HistoryChecking turns
    // false, for at most five seconds.
    ASSERT_TRUE(test_support::WaitUntil(
        [&] {
            next.PollHistory();
            return !next.HistoryChecking();
        },
        std::chrono::seconds(5)));
    next.AlarmEvent(1002, 1, clock.now());
    std::vector<std::string> told;
    for (const TTableSetAside& m : next.TakeSetAside()) {
        EXPECT_TRUE(m.foreignLog);
        told.push_back(m.movedTo.filename().string());
    }
    std::sort(told.begin(), told.end());
    EXPECT_EQ(told, (std::vector<std::string>{"A2024-03.foreign-20240311-130000.wal",
                                              "Alarm.foreign-20240311-130000.wal",
                                              "alrtmp.foreign-20240311-130000.wal"}));
    for (size_t i = 0; i < logs.size(); ++i)
        EXPECT_TRUE(Bytes(folder.path() / (names[i] + ".foreign-20240311-130000.wal")) == logs[i]) << names[i];
    // Opening emptied the earlier list, so only 1002's row is there. Its text shows the Alarm
    // table was read.
    ASSERT_EQ(next.Rows().size(), 1u);
    EXPECT_EQ(next.Rows()[0].name, "Temp2") << "the Alarm table's rows read";
    next.CloseTables();
    for (const std::string& name : names)
        EXPECT_EQ(Integrity(folder.path() / (name + ".DB")), "ok") << name;
    EXPECT_EQ(History(), (std::vector<IdEvent>{{1001, 1}, {10, 1}, {1002, 1}}));
    EXPECT_EQ(StoredList(), (std::vector<IdEvent>{{1002, 1}}));
}

// Rebuilding replaces the Alarm table's rows, and the rows already in the list take their texts
// again: 1003's priority becomes 7.
TEST_F(AlarmTablesTest, RebuildKeepsTheListAndLooksTextsUpAgain)
{
    tables.AlarmEvent(1003, 1, clock.now());
    const TAlarmRow rows[] = {{0, 0, "System", "Reset", ""}, {1003, 7, "Brama", "Wjazd", "Otwarta"}};
    ASSERT_TRUE(tables.RebuildAlarmTable(rows));
    ASSERT_EQ(tables.Rows().size(), 1u);
    EXPECT_EQ(tables.Rows()[0].pr, 7);
    EXPECT_EQ(tables.Rows()[0].group, "Brama");
    EXPECT_EQ(DumpTable(folder.path() / "Alarm.DB", "Alarm", "Id,Name"),
              (std::vector<std::string>{"0|Reset", "1003|Wjazd"}));
    // Rows appended after the rebuild land behind the new ones.
    EXPECT_TRUE(tables.AddAlarmRow(1004, 1, "d", "n", "g"));
    EXPECT_EQ(DumpTable(folder.path() / "Alarm.DB", "Alarm", "Id").back(), "1004");
}

TEST_F(AlarmTablesTest, AcknowledgeAllStopsWhenAsked)
{
    tables.AlarmEvent(1001, 1, clock.now());
    tables.AlarmEvent(1002, 1, clock.now());
    int calls = 0;
    // The callback gives false on its first call and true from the second. Only the first row ends
    // acknowledged; the second stays set.
    tables.AcknowledgeAll([&] { return ++calls > 1; });
    EXPECT_EQ(List(), (std::vector<IdEvent>{{1001, 2}, {1002, 1}}));
}

// A history or list file that SQLite finds damaged, a folder in its place or a table of other
// fields is moved aside whole, its bytes kept for recovery, and a new table takes the events;
// the move is told once. The history's rows that can still be read are carried into the new
// table first, their Count values kept, and the count is told. Damage that neither reading nor appending meets (a wrong free-page
// count) is found too. A sound history is checked and written on with its rows kept; a sound
// list is emptied, as every opening does.
std::string Integrity(const fs::path& file)
{
    platform::tables::Database db;
    platform::tables::Statement st;
    if (!db.open(file, platform::tables::Database::Mode::ReadOnly) || !db.prepare("PRAGMA integrity_check", st) ||
        st.step() != platform::tables::Statement::Step::Row)
        return "cannot check: " + db.error();
    return std::string(st.textAt(0));
}

std::string Bytes(const fs::path& file)
{
    // The whole file as raw bytes. A file that cannot be opened gives an empty string.
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(AlarmTablesDamage, DamagedFilesAreMovedAsideAndNewOnesTakeTheEvents)
{
    // The history of the earlier run: its program start and one alarm, each repeated 3000 times.
    constexpr int64_t kOldHistory = 2 + 2 * 3000;
    struct Kind {
        const char* what;
        std::function<bool(const fs::path&, const std::string& table)> damage; // null: sound
        // Bounds on rowsCarried reported for a history that was moved aside.
        int64_t fewestCarried, mostCarried; // of a history moved aside; -1: no rows to read
    };
    const Kind kinds[] = {
        {"a file of garbage", [](const fs::path& f, const std::string&) { return test_support::OverwriteWithGarbage(f), true; },
         0, 0},
        // One page of some two hundred rows is lost, the rest before and after it is carried.
        {"a damaged page in the middle", [](const fs::path& f, const std::string&) { return test_support::DamageMiddlePage(f); },
         kOldHistory - 400, kOldHistory - 1},
        {"a wrong free-page count", [](const fs::path& f, const std::string&) { return test_support::DamageFreePageCount(f); },
         kOldHistory, kOldHistory},
        // Its header then names pages that are not there, and SQLite refuses even the query: the
        // rows of the pages the cut left are read all the same.
        {"a file cut in the middle",
         [](const fs::path& f, const std::string&) { return fs::resize_file(f, fs::file_size(f) / 2), true; },
         kOldHistory / 3, kOldHistory / 2 + 300},
        {"a table of other fields",
         [](const fs::path& f, const std::string& table) {
             fs::remove(f);
             platform::tables::Database db;
             return db.open(f, platform::tables::Database::Mode::Create) &&
                    db.exec("CREATE TABLE \"" + table + "\" (Time INTEGER, Id INTEGER, Value REAL)");
         },
         0, 0},
        {"a folder", [](const fs::path& f, const std::string&) { return fs::remove(f) && fs::create_directories(f / "x"); },
         -1, -1},
        {"a sound file", nullptr, 0, 0},
    };
    const double start = At(2024, 3, 11, 12);
    // Each kind of damage is tried on the history and then on the list, each time in a fresh
    // folder.
    for (const char* table : {"A2024-03", "alrtmp"}) {
        for (const Kind& k : kinds) {
            SCOPED_TRACE(std::string(table) + ": " + k.what);
            TempFolder folder;
            // 4 March keeps the earlier run in March, so both runs use A2024-03.
            platform::ManualClock clock(At(2024, 3, 4, 8));
            const fs::path file = folder.path() / (std::string(table) + ".DB");
            {
                TAlarmTables before(clock);
                ASSERT_TRUE(before.OpenTables(folder.path()));
                before.AlarmEvent(1002, 1, clock.now());
            }
            // An earlier run's thousands of rows: pages enough to damage one in the middle.
            const std::string rows = "(with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000) "
                                     "select i from n)";
            {
                platform::tables::Database db;
                ASSERT_TRUE(db.open(file, platform::tables::Database::Mode::ReadWrite));
                // A cross join of the table with the numbers 1..3000: each existing row returns
                // 3000 times, its time shifted by i and its id cycling through 1000..1006.
                ASSERT_TRUE(db.exec("INSERT INTO \"" + std::string(table) +
                                    "\" (Time, Id, Event) SELECT Time + i, 1000 + i % 7, 1 FROM \"" + table + "\", " +
                                    rows));
            }
            ASSERT_EQ(Integrity(file), "ok");
            const std::string fields = "Count,Time,Id,Event";
            std::set<std::string> oldRows;
            // Only the history's old rows are kept for comparison. They are used to check that
            // carried rows come through unchanged.
            if (std::string(table) == "A2024-03") {
                const std::vector<std::string> dump = DumpTable(file, table, fields);
                ASSERT_EQ(int64_t(dump.size()), kOldHistory);
                oldRows.insert(dump.begin(), dump.end());
            }
            if (k.damage) {
                ASSERT_TRUE(k.damage(file, table));
            }
            // Empty for the folder kind, which later picks a directory check instead of a byte
            // comparison.
            const std::string bytes = fs::is_regular_file(file) ? Bytes(file) : "";
            // Read after the damage: for a spoiled list this is still the whole 6002-row history.
            const size_t oldHistory = DumpTable(folder.path() / "A2024-03.DB", "A2024-03", "Id").size();

            clock.set(start);
            TAlarmTables tables(clock);
            EXPECT_TRUE(tables.OpenTables(folder.path()));
            EXPECT_TRUE(tables.AlarmEvent(1001, 1, clock.now()).historyOk);
            ASSERT_TRUE(test_support::WaitUntil(
                [&] {
                    // PollHistory must succeed on every call while the check runs.
                    EXPECT_TRUE(tables.PollHistory());
                    return !tables.HistoryChecking();
                },
                std::chrono::seconds(10)));
            EXPECT_EQ(tables.Rows().size(), 1u);
            const auto moved = tables.TakeSetAside();
            // A second take returns nothing: each move is reported once.
            EXPECT_TRUE(tables.TakeSetAside().empty()) << "told once";
            tables.CloseTables();

            EXPECT_EQ(Integrity(file), "ok");
            EXPECT_EQ(DumpTable(folder.path() / "alrtmp.DB", "alrtmp", "Id,Event"), (std::vector<std::string>{"1001|1"}));
            const std::vector<std::string> history = DumpTable(folder.path() / "A2024-03.DB", "A2024-03", "Id,Event");
            ASSERT_GE(history.size(), 2u);
            // Whatever came before, the history ends with this run's start event and its alarm.
            EXPECT_EQ(std::vector<std::string>(history.end() - 2, history.end()),
                      (std::vector<std::string>{"10|1", "1001|1"}));
            const bool historyMoved = k.damage && std::string(table) == "A2024-03";
            if (!historyMoved) {
                // The 6002 old rows, plus the start event and 1001.
                EXPECT_EQ(history.size(), oldHistory + 2) << "the old rows are kept";
            }
            if (!k.damage) {
                EXPECT_TRUE(moved.empty());
                continue;
            }
            const fs::path aside = folder.path() / (std::string(table) + ".damaged-20240311-120000.DB");
            ASSERT_EQ(moved.size(), 1u);
            EXPECT_EQ(moved[0].original, file);
            EXPECT_EQ(moved[0].movedTo, aside);
            if (historyMoved) {
                EXPECT_GE(moved[0].rowsCarried, k.fewestCarried);
                EXPECT_LE(moved[0].rowsCarried, k.mostCarried);
                // The folder kind reports -1, which means no rows were carried.
                const int64_t carried = std::max<int64_t>(moved[0].rowsCarried, 0);
                ASSERT_EQ(int64_t(history.size()), carried + 2) << "the carried rows, then the new events";
                // Rows of the damaged file as they were, their Count values too; the new events
                // count on after them.
                const std::vector<std::string> now = DumpTable(file, table, fields);
                for (int64_t i = 0; i < carried; ++i)
                    EXPECT_TRUE(oldRows.count(now[size_t(i)])) << now[size_t(i)];
                if (carried > 0) {
                    // Count is the first field, and stoll stops at the '|'. So the first new row's
                    // Count must exceed the last carried one.
                    EXPECT_GT(std::stoll(now[size_t(carried)]), std::stoll(now[size_t(carried - 1)]));
                }
                if (moved[0].rowsCarried >= 0) {
                    // The report text includes the number of carried rows.
                    EXPECT_NE(setAsideText(moved[0], "").find("; odczytane wiersze przeniesione do nowej tabeli: " +
                                                              std::to_string(carried)),
                              std::string::npos)
                        << setAsideText(moved[0], "");
                }
            } else {
                EXPECT_EQ(moved[0].rowsCarried, -1) << "the list is made anew, empty";
            }
            if (!bytes.empty()) {
                // The moved file must hold the damaged bytes unchanged.
                EXPECT_TRUE(Bytes(aside) == bytes) << "kept as it was";
            } else {
                EXPECT_TRUE(fs::is_directory(aside / "x"));
            }
        }
    }
}

TEST(AlarmSettings, ReadFromTheAlarmsSection)
{
    // Sound files are resolved under the program folder's Media subfolder.
    const fs::path prog = "/opt/kalvero";
    const struct Case {
        const char* name;
        const char* ini; // nullptr: no settings file
        bool box, sounds;
        std::vector<std::pair<std::string, int>> entries;
    } cases[] = {
        {"no settings file", nullptr, false, false, {}},
        {"missing section", "[Application]\r\nTest=1\r\n", false, false, {}},
        {"entries in index order, empty files skipped",
         "[Alarms]\r\nAlarmBoxOn=1\r\nSoundsOn=2\r\nEventCount=3\r\nevent2file=c.wav\r\nevent2pr=5\r\n"
         "event0file=a.wav\r\nevent0pr=1\r\nevent1file=\r\nevent1pr=3\r\n",
         true, true, {{"/opt/kalvero/Media/a.wav", 1}, {"/opt/kalvero/Media/c.wav", 5}}},
        {"entries beyond EventCount are not read; a missing priority is -1",
         "[alarms]\r\nEVENTCOUNT=1\r\nEvent0File=sub\\x.wav\r\nevent1file=y.wav\r\n",
         false, false, {{"/opt/kalvero/Media/sub/x.wav", -1}}},
        {"a huge count reads only the entries present",
         "[Alarms]\r\nEventCount=2147483647\r\nevent2000000000file=z.wav\r\nevent2000000000pr=9\r\n"
         "event07file=no.wav\r\n",
         false, false, {{"/opt/kalvero/Media/z.wav", 9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::IniFile ini;
        if (c.ini)
            ini.loadBytes(c.ini);
        // No settings file is passed as null, which yields everything off and no sounds.
        const TAlarmSettings s = ReadAlarmSettings(c.ini ? &ini : nullptr, prog);
        EXPECT_EQ(s.alarmBoxOn, c.box);
        EXPECT_EQ(s.soundsOn, c.sounds);
        std::vector<std::pair<std::string, int>> got;
        for (const auto& e : s.sounds)
            got.push_back({e.file.string(), e.priority});
        EXPECT_EQ(got, c.entries);
    }
}

// Two entries of priority 2: the one with the lower index is used. A priority without an entry
// gives an empty path.
TEST(AlarmSettings, FirstSoundOfAPriorityWins)
{
    platform::IniFile ini;
    ini.loadBytes("[Alarms]\nEventCount=3\nevent0file=a.wav\nevent0pr=2\nevent1file=b.wav\nevent1pr=2\n"
                  "event2file=c.wav\nevent2pr=3\n");
    const TAlarmSettings s = ReadAlarmSettings(&ini, "/p");
    EXPECT_EQ(s.SoundFor(2), fs::path("/p/Media/a.wav"));
    EXPECT_EQ(s.SoundFor(3), fs::path("/p/Media/c.wav"));
    EXPECT_EQ(s.SoundFor(4), fs::path());
}

} // namespace
} // namespace kalvero::test
