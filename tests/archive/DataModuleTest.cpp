/*
 * Tests the data module's free helpers (device kind codes, safe folder names, alarm table rows)
 * and the TDM1 data module: rebuilding the Variable table and the per-device folder tables, the
 * event log's open and close, damaged event logs, -wal files of another page size, and the archive
 * info text. Each fixture test builds a TDM1 on ArchiveWorld's clock and prepares the DANE folder
 * under a temporary folder. A test fills world.sys with dictionaries, variables or triggers, runs
 * a rebuild or opens the log, then reads the result back with DumpTable as rows of fields joined
 * by '|'. Model text goes in converted to code page 1250 while the expected rows are written in
 * UTF-8, so the conversion back is checked too.
 */
#include "kalvero/archive/DataModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "ArchiveWorld.h"
#include "ForeignLog.h"
#include "kalvero/archive/AlarmTables.h"
#include "kalvero/model/Alarm.h"
#include "kalvero/model/ZmiennaNum.h"
#include "platform/ansi/Cp1250.h"
#include "tests/support/DamagedFile.h"
#include "tests/support/NoFileOverride.h"
#include "tests/support/Wait.h"

namespace kalvero::test {
namespace {

// Turns a UTF-8 literal into code page 1250 before it reaches the model, which the Polish names
// and messages here need.
std::string A(std::string_view utf8) { return platform::utf8ToCp1250(utf8); }

// Returns the file's lines without their line breaks; a file that cannot be opened gives an empty
// vector, because the first getline already fails.
std::vector<std::string> ReadLines(const fs::path& file)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Creates a dictionary of the given kind and id and hands it to sys with InsertAfter; it is not
// deleted here. The returned reference lets callers add variables to it.
TSlownik& AddDictionary(TSystem& sys, int32_t id, int32_t kind, std::string_view name)
{
    auto* d = new TSlownik(A(name).c_str(), "", kind);
    d->id = id;
    sys.InsertAfter(d);
    return *d;
}

// Every variable's description is "opis " plus its name, so the device table test can expect a row
// such as "1|Moc|kW|opis Moc".
TZmiennaNum& AddVariable(TSlownik& dict, int32_t id, std::string_view name, std::string_view unit)
{
    auto* v = new TZmiennaNum();
    v->id = id;
    v->SetName(A(name).c_str());
    v->SetDescription(A("opis " + std::string(name)).c_str());
    v->unit = A(unit);
    dict.AddChild(v);
    return *v;
}

// The cases check both edges of each range that names devices: 79 and 200 fall outside 80 to 199,
// and 0x3FF and 0x500 fall outside 0x400 to 0x4FF, while 0x10401 still counts as a device kind.
TEST(DeviceKind, CodesThatNameDevices)
{
    const struct {
        int32_t kind;
        bool device;
    } cases[] = {{79, false}, {80, true}, {83, true}, {199, true}, {200, false}, {204, false},
                 {0x3FF, false}, {0x400, true}, {0x4FF, true}, {0x500, false}, {0x10401, true}};
    for (const auto& c : cases)
        EXPECT_EQ(IsDeviceKind(c.kind), c.device) << c.kind;
}

// A name is accepted only when it is one non-empty path component: not just dots or a space, with
// no '/' or '\' separator and no drive-style colon.
TEST(DeviceFolderName, OnlyOnePlainComponentIsAccepted)
{
    const struct {
        const char* name;
        bool safe;
    } cases[] = {{"Wendo1", true}, {"Kocioł 2", true}, {"a.b", true}, {"", false}, {".", false},
                 {"..", false}, {"...", false}, {" ", false}, {"../x", false}, {"a/b", false},
                 {"..\\cfg", false}, {"/etc", false}, {"c:x", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsSafeFolderName(A(c.name)), c.safe) << c.name;
}

TEST(AlarmTableRows, ConfigurationWithDevicesAndAnAlarmMatchesTheGoldenDump)
{
    TempFolder folder;
    ArchiveWorld world;
    AddDictionary(world.sys, 6, 120, "Kocioł");
    AddDictionary(world.sys, 7, 0x401, "Licznik");
    auto* alarm = new TAlarm();
    alarm->id = 0;
    alarm->SetName("AlarmT");
    alarm->SetDescription("Temperatura wody");
    alarm->priority = 3;
    alarm->message = A("Przegrzanie kotła ponad normę"); // cut to 20 characters in the table
    static_cast<TSlownik*>(world.sys.FindList(kKindAlarmList))->AddChild(alarm);

    TAlarmTables tables(world.clock);
    ASSERT_TRUE(tables.OpenTables(folder.path()));
    // BuildAlarmRows derives the rows from the tree (here two dictionaries and one alarm), and
    // RebuildAlarmTable writes them into the opened Alarm.DB; error() carries the reason on
    // failure.
    ASSERT_TRUE(tables.RebuildAlarmTable(BuildAlarmRows(world.sys))) << tables.error();
    // Group is quoted because GROUP is an SQL keyword and cannot stand bare in the field list.
    const auto dump = DumpTable(folder.path() / "Alarm.DB", "Alarm", "Id,Pr,\"Group\",Name,Descript");
    // The golden file is found from KALVERO_SOURCE_DIR, so the test does not depend on the folder
    // it runs in.
    EXPECT_EQ(dump, ReadLines(fs::path(KALVERO_SOURCE_DIR) / "tests/archive/golden/alarm-table.txt"));
}

TEST(AlarmTableRows, LinkListsGiveConnectionRows)
{
    ArchiveWorld world;
    AddDictionary(world.sys, 8, 209, "Dde");
    AddDictionary(world.sys, 9, 210, "Tcp");
    AddDictionary(world.sys, 10, 211, "Other");
    // Only the three link-list dictionaries of kinds 209 to 211 are added, and the check below
    // looks at the rows past the first 104.
    const auto rows = BuildAlarmRows(world.sys);
    std::vector<int32_t> tail;
    for (size_t i = 104; i < rows.size(); ++i)
        tail.push_back(rows[i].id);
    // The rows past index 104 must be exactly 102, 108 and 109, in that order, and the last one
    // carries the connection-lost description.
    EXPECT_EQ(tail, (std::vector<int32_t>{102, 108, 109}));
    EXPECT_EQ(rows.back().descript, A("Brak połączenia"));
}

class DataModuleTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so folder and world already exist when dm takes
    // world.clock. EXPECT is used because gtest's fatal ASSERT cannot be used in a constructor.
    DataModuleTest() : dm(world.clock) { EXPECT_TRUE(dm.PrepareDataFolder(data())); }
    fs::path data() const { return folder.path() / "DANE"; }

    TempFolder folder;
    ArchiveWorld world;
    TDM1 dm;
};

TEST_F(DataModuleTest, PreparedFolderHoldsAnEmptyVariableTable)
{
    EXPECT_TRUE(fs::is_directory(data()));
    // An empty dump alone would also pass for a missing file, so the next line checks that the
    // file exists.
    EXPECT_TRUE(DumpTable(data() / "Variable.DB", "Variable", "*").empty());
    EXPECT_TRUE(fs::exists(data() / "Variable.DB"));
}

TEST_F(DataModuleTest, VariableTableListsTheTriggersInOrder)
{
    world.AddTrigger(7, "Moc", "kW").SetDescription(A("Moc czynna").c_str());
    world.AddTrigger(3, "Temp", "").SetDescription("");
    world.List().FindById(3)->SetDescription(A("Temperatura wody °C").c_str());
    // The rebuild takes the configuration folder, yet the Variable table is read from the prepared
    // DANE folder below it.
    const TRebuildResult r = dm.RebuildVariableTable(world.sys, folder.path());
    EXPECT_EQ(r.messageId, 0) << r.error;
    // Rows come out sorted by id although trigger 7 was added first. The empty unit gives an empty
    // middle field, and the description is the one set after the trigger was added.
    const std::vector<std::string> expected = {"3|Temp||Temperatura wody °C", "7|Moc|kW|Moc czynna"};
    EXPECT_EQ(DumpTable(data() / "Variable.DB", "Variable", "Id,Name,Unit,Descript"), expected);
}

TEST_F(DataModuleTest, NoTriggersLeaveTheVariableTableAsItWas)
{
    world.AddTrigger(1, "Old", "V");
    ASSERT_EQ(dm.RebuildVariableTable(world.sys, folder.path()).messageId, 0);
    // Removing the only trigger leaves the list empty, which is the case under test: a rebuild
    // with no triggers keeps the old row.
    world.List().RemoveChild(world.List().FirstChild(0));
    ASSERT_EQ(world.List().FirstChild(0), nullptr);
    EXPECT_EQ(dm.RebuildVariableTable(world.sys, folder.path()).messageId, 0);
    EXPECT_EQ(DumpTable(data() / "Variable.DB", "Variable", "Id,Name"), std::vector<std::string>{"1|Old"});
}

TEST_F(DataModuleTest, VariableTableThatCannotBeWrittenAsksToCloseOtherPrograms)
{
    world.AddTrigger(1, "T", "");
    auto& logger = AddDictionary(world.sys, 9, 83, "Wendo1");
    AddVariable(logger, 1, "P", "kW");
    fs::remove(data() / "Variable.DB");
    // A folder holding a child now sits where Variable.DB should be, so the table can neither be
    // opened nor replaced as a file.
    fs::create_directories(data() / "Variable.DB" / "x");
    const TRebuildResult r = dm.RebuildVariableTable(world.sys, folder.path());
    // That failure is reported as kMsgVariableTableBusy with a non-empty error text.
    EXPECT_EQ(r.messageId, kMsgVariableTableBusy);
    EXPECT_FALSE(r.error.empty());
    // The device tables are skipped after that failure.
    EXPECT_FALSE(fs::exists(folder.path() / "Wendo1"));
}

TEST_F(DataModuleTest, EventLoggersGetFolderTablesAndUnsafeNamesAreRefused)
{
    auto& good = AddDictionary(world.sys, 9, 83, "Wendo1");
    AddVariable(good, 2, "Energia", "kWh");
    AddVariable(good, 1, "Moc", "kW");
    AddDictionary(world.sys, 10, 83, "Pusty"); // no variables: no folder
    // Both unsafe names get variables, so they are refused for their name alone and not for being
    // empty.
    auto& evil = AddDictionary(world.sys, 11, 83, "..");
    AddVariable(evil, 1, "X", "");
    auto& nested = AddDictionary(world.sys, 12, 83, "../out");
    AddVariable(nested, 1, "X", "");
    // Device folders go under the folder passed here (cfg), not under the data folder.
    const TRebuildResult r = dm.RebuildDeviceTables(world.sys, folder.path() / "cfg");
    EXPECT_EQ(r.messageId, 0) << r.error;
    // Refused names are reported in tree order; "../out" would otherwise have made a folder next
    // to cfg.
    EXPECT_EQ(r.refusedDevices, (std::vector<std::string>{"..", "../out"}));

    const fs::path dev = folder.path() / "cfg" / "Wendo1";
    const std::vector<std::string> vars = {"1|Moc|kW|opis Moc", "2|Energia|kWh|opis Energia"};
    EXPECT_EQ(DumpTable(dev / "Variable.DB", "Variable", "Id,Name,Unit,Descript"), vars);
    EXPECT_TRUE(fs::exists(dev / "Alarm.DB"));
    EXPECT_TRUE(DumpTable(dev / "Alarm.DB", "Alarm", "*").empty());
    EXPECT_FALSE(fs::exists(folder.path() / "cfg" / "Pusty"));
    EXPECT_FALSE(fs::exists(folder.path() / "out"));
    // Nothing was made beside the configuration folder.
    std::vector<std::string> top;
    // Lists the temporary folder's top level: only DANE from the fixture and cfg may be there.
    for (const auto& e : fs::directory_iterator(folder.path()))
        top.push_back(e.path().filename().string());
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top, (std::vector<std::string>{"DANE", "cfg"}));
}

TEST_F(DataModuleTest, RebuildReplacesOldDeviceRows)
{
    auto& dev = AddDictionary(world.sys, 9, 83, "Wendo1");
    AddVariable(dev, 1, "A", "");
    AddVariable(dev, 2, "B", "");
    ASSERT_EQ(dm.RebuildDeviceTables(world.sys, folder.path()).messageId, 0);
    // The second rebuild must replace the device's rows rather than add to them, so B's row
    // disappears.
    dev.RemoveChild(dev.FindById(2));
    ASSERT_EQ(dm.RebuildDeviceTables(world.sys, folder.path()).messageId, 0);
    EXPECT_EQ(DumpTable(folder.path() / "Wendo1" / "Variable.DB", "Variable", "Id,Name"),
              std::vector<std::string>{"1|A"});
}

TEST_F(DataModuleTest, EventsAreLoggedOnlyWhileTheTableIsOpen)
{
    // Logged before OpenEvents, so the event is dropped and must not appear among the rows.
    dm.LogEvent(kEventStart, "System", "dropped");
    dm.OpenEvents(folder.path());
    ASSERT_TRUE(dm.EventsOpen());
    world.clock.set(At(2024, 3, 11, 8, 30));
    dm.LogEvent(kEventStart, "System", A("Start programu"));
    dm.LogEvent(kEventLogin, A("Łucja"), A("Zalogowany"));
    dm.CloseEvents();
    dm.LogEvent(kEventEnd, "System", "dropped too");
    // Time is stored as daysToMs of the clock when the event is logged; the expected ids show
    // kEventStart stored as 1 and kEventLogin as 3.
    const std::string t = std::to_string(archive::daysToMs(At(2024, 3, 11, 8, 30)));
    const std::vector<std::string> expected = {t + "|1|System|Start programu", t + "|3|Łucja|Zalogowany"};
    EXPECT_EQ(DumpTable(folder.path() / "Events.DB", "Events", "Time,Id,User,Description"), expected);
}

// A program folder where no event log can be kept: the log stays closed, events are dropped
// without a word, and the opening says why (for the start to tell); the folder is left as it is.
TEST_F(DataModuleTest, EventsTableThatCannotBeKeptSaysWhy)
{
    // make puts something in place of the program folder; why is the reason expected inside the
    // message.
    struct Case {
        const char* what;
        void (*make)(const fs::path& folder);
        const char* why;
    };
    const Case cases[] = {
        {"a file in the folder's place", [](const fs::path& f) { std::ofstream(f) << "x"; }, "brak katalogu programu"},
        {"a folder the program may not write",
         [](const fs::path& f) {
             fs::create_directory(f);
             fs::permissions(f, fs::perms::owner_read | fs::perms::owner_exec);
         },
         "brak uprawnień do zapisu w katalogu programu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same path is reused for every case, so what the previous case made is removed first.
        const fs::path program = folder.path() / "program";
        fs::remove_all(program);
        c.make(program);
        std::string told;
        {
            // The open and the log run only while the NoFileOverride scope is active, and the test
            // asserts that it is.
            test_support::NoFileOverride asAnyone;
            ASSERT_TRUE(asAnyone.Active());
            // OpenEvents returns a message text for the start to show, and an empty string when
            // the log opened.
            told = dm.OpenEvents(program);
            dm.LogEvent(kEventStart, "System", "x"); // nothing to see, nothing thrown
        }
        EXPECT_FALSE(dm.EventsOpen());
        // The message names the Events.DB path and the case's reason in parentheses.
        EXPECT_EQ(told, "Nie można otworzyć dziennika zdarzeń " + (program / "Events.DB").string() + " (" + c.why +
                            "): zdarzenia nie są zapisywane");
        // A log that could not be opened has nothing set aside.
        EXPECT_TRUE(dm.TakeEventsSetAside().empty());
        EXPECT_FALSE(fs::exists(program / "Events.DB"));
        // Gives the owner full rights again so that remove_all in the next case, and the
        // TempFolder cleanup, can delete the read-only folder.
        fs::permissions(program, fs::perms::owner_all, fs::perm_options::add);
    }
    // The same TDM1 opens normally afterwards, so a failed open leaves it usable.
    EXPECT_EQ(dm.OpenEvents(folder.path()), "") << "a folder that can be written";
    EXPECT_TRUE(dm.EventsOpen());
}

// An event log SQLite finds damaged, whether its open fails or only the check finds it (the
// appends would go on into it unnoticed), is moved aside whole; a new log takes the events, the
// first row saying what happened. A sound log is checked and written on as it was.
// A damaged event log is moved aside and a new one started: the rows that can still be read
// from the old one go into the new one first, as they were and with their rowids (every row
// SQLite reads from the file set aside by its rowid, and none it did not hold), then a row that
// says what became of it, then the events of this run.
TEST_F(DataModuleTest, DamagedEventsTableIsMovedAsideItsReadableRowsCarriedAndANewOneSaysSo)
{
    // damage returns whether it managed to damage the file; allRead marks cases where every old
    // row must still read back.
    struct Case {
        const char* what;
        bool (*damage)(const fs::path&); // null: the log stays sound
        bool allRead;                    // every row reads from the file set aside
    };
    const Case cases[] = {
        {"a file of garbage", [](const fs::path& f) { return test_support::OverwriteWithGarbage(f), true; }, false},
        {"a damaged page in the middle", test_support::DamageMiddlePage, false},
        {"a wrong free-page count", test_support::DamageFreePageCount, true},
        {"a table of other fields, which would refuse every event",
         [](const fs::path& f) {
             fs::remove(f);
             return Shell("sqlite3 -batch '" + f.string() + "' 'create table Events (Czas integer, Opis text);'") == "";
         },
         false},
        {"a folder in its place", [](const fs::path& f) { return fs::remove(f) && fs::create_directories(f / "x"); },
         false},
        {"a sound log", nullptr, true},
    };
    const std::string fields = "rowid,Time,Id,User,Description";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh program folder and a fresh TDM1 that writes one row, which the
        // shell command below multiplies.
        TempFolder program;
        const fs::path file = program.path() / "Events.DB";
        world.clock.set(At(2024, 3, 4, 8));
        TDM1 log(world.clock);
        log.OpenEvents(program.path());
        log.LogEvent(kEventStart, "System", "old");
        log.CloseEvents();
        // A year of events: pages enough to damage one in the middle.
        ASSERT_EQ(Shell("sqlite3 -batch '" + file.string() +
                        "' \"insert into Events select Time + i, Id, User, printf('%.50c', 'x') from Events,"
                        " (with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000)"
                        " select i from n); pragma integrity_check;\""),
                  "ok\n");
        // The one row written plus 3000 copies with shifted Time and 50-character descriptions
        // gives 1 + 3000 = 3001 rows.
        const std::vector<std::string> old = DumpTable(file, "Events", fields);
        ASSERT_EQ(old.size(), 3001u);
        if (c.damage) {
            ASSERT_TRUE(c.damage(file));
        }
        // True only in the case that replaced the file with a folder; that case has no bytes to
        // hash.
        const bool folder = fs::is_directory(file);
        // The hash taken after the damage later proves that the file set aside is this exact file.
        const std::string bytes = folder ? "" : Shell("md5sum < '" + file.string() + "'");
        // The old rows SQLite reads from the damaged file by their rowids, as they were written.
        std::set<std::string> readable;
        {
            // If the damaged file cannot be opened or the query prepared, readable stays empty and
            // no row is required to be carried.
            platform::tables::Database db;
            platform::tables::Statement st;
            if (db.open(file, platform::tables::Database::Mode::ReadCopy) &&
                db.prepare("SELECT " + fields + " FROM Events WHERE rowid = ?1", st)) {
                for (const std::string& row : old) {
                    // The statement is reset before each new rowid is bound.
                    st.reset();
                    // stoll reads only the leading rowid, stopping at the first '|'.
                    st.bindInt(1, std::stoll(row));
                    std::string read;
                    if (st.step() == platform::tables::Statement::Step::Row)
                        for (int f = 0; f < st.columnCount(); ++f)
                            read += (f ? "|" : "") + std::string(st.textAt(f));
                    // A row counts as readable only if it reads back identical to what was
                    // written.
                    if (read == row)
                        readable.insert(read);
                }
            }
        }
        // In these cases every one of the 3001 rows must still read, so the carried rows can be
        // checked against all of them.
        if (c.allRead) {
            ASSERT_EQ(readable.size(), old.size());
        }

        world.clock.set(At(2024, 3, 11, 8, 30));
        // Reopened at a later clock time, which gives the name of the file set aside and the time
        // of this run's rows.
        log.OpenEvents(program.path());
        log.LogEvent(kEventStart, "System", A("Start programu"));
        // The check runs in the background; waiting for it to end, up to 5 seconds, puts the end
        // event after whatever the check carries or notes.
        ASSERT_TRUE(test_support::WaitUntil([&] { return !log.EventsChecking(); }, std::chrono::seconds(5)));
        log.LogEvent(kEventEnd, "System", A("Koniec programu"));
        // Taken before CloseEvents; it lists what was moved aside during this open.
        const auto moved = log.TakeEventsSetAside();
        log.CloseEvents();

        const std::string t = std::to_string(archive::daysToMs(At(2024, 3, 11, 8, 30)));
        // Whatever the case, the log in place afterwards must pass SQLite's integrity check.
        EXPECT_EQ(Shell("sqlite3 -batch '" + file.string() + "' 'pragma integrity_check;'"), "ok\n");
        std::vector<std::string> rows = DumpTable(file, "Events", fields);
        // The events of this run come last, after every row carried (or kept).
        const size_t added = c.damage ? 3 : 2;
        // A damaged case adds the note row plus the start and end events (3 rows); a sound log
        // adds only the 2 events.
        ASSERT_GE(rows.size(), added);
        std::vector<std::string> latest;
        // The rowid is cut off this run's rows, since new rowids cannot be predicted.
        for (auto it = rows.end() - std::ptrdiff_t(added); it != rows.end(); ++it)
            latest.push_back(it->substr(it->find('|') + 1));
        rows.resize(rows.size() - added);
        // The rows left after this run's rows are those carried from the old log, or kept when it
        // was sound.
        const std::set<std::string> carried(rows.begin(), rows.end());
        // A sound log keeps exactly its old rows, and nothing is set aside.
        if (!c.damage) {
            EXPECT_TRUE(moved.empty());
            EXPECT_EQ(rows, old);
            EXPECT_EQ(latest, (std::vector<std::string>{t + "|1|System|Start programu", t + "|2|System|Koniec programu"}));
            continue;
        }
        // The name of the file set aside is built from the clock time and the word damaged.
        const fs::path aside = program.path() / "Events.damaged-20240311-083000.DB";
        ASSERT_EQ(moved.size(), 1u);
        EXPECT_EQ(moved[0].original, file);
        EXPECT_EQ(moved[0].movedTo, aside);
        // A folder found in the log's place is moved whole, its child included.
        if (folder) {
            EXPECT_TRUE(fs::is_directory(aside / "x"));
        } else {
            EXPECT_EQ(Shell("md5sum < '" + aside.string() + "'"), bytes); // kept as it was
        }
        std::vector<std::string> missing, foreign;
        // Readable rows minus carried rows must be empty: nothing SQLite could read is lost.
        std::set_difference(readable.begin(), readable.end(), carried.begin(), carried.end(), std::back_inserter(missing));
        // Carried rows minus the rows written must be empty: nothing the old log did not hold is
        // carried.
        const std::set<std::string> written(old.begin(), old.end());
        std::set_difference(carried.begin(), carried.end(), written.begin(), written.end(), std::back_inserter(foreign));
        EXPECT_EQ(missing, std::vector<std::string>{}) << "readable rows not carried";
        EXPECT_EQ(foreign, std::vector<std::string>{}) << "rows carried that the old log did not hold";
        // rowsCarried is -1 when a folder was moved, since there was no table to read rows from.
        EXPECT_EQ(moved[0].rowsCarried, folder ? -1 : int64_t(carried.size()));
        // The note row, id 5, names the file set aside and comes before the start and end events.
        EXPECT_EQ(latest, (std::vector<std::string>{t + "|5|System|Uszkodzona tabela: Events.damaged-20240311-083000.DB",
                                                    t + "|1|System|Start programu", t + "|2|System|Koniec programu"}));
    }
}

// A -wal of another page size beside the event log or the Variable table is no log of either:
// it is set aside byte for byte and told (the event log's in its own first row), and the table
// opens without it, its rows whole.
TEST_F(DataModuleTest, LogsOfAnotherPageSizeAreSetAsideAndTheTablesReadWhole)
{
    // One Variable row and one event row already exist before foreign logs are laid beside both
    // tables.
    world.AddTrigger(7, "Moc", "kW");
    ASSERT_EQ(dm.RebuildVariableTable(world.sys, folder.path()).messageId, 0);
    world.clock.set(At(2024, 3, 4, 8));
    dm.OpenEvents(folder.path());
    dm.LogEvent(kEventStart, "System", "old");
    dm.CloseEvents();
    const fs::path files[] = {data() / "Variable.DB", folder.path() / "Events.DB"};
    std::vector<std::string> logs;
    for (const fs::path& file : files) {
        const std::string table = file.stem().string();
        // A log made from a fresh file of 32768-byte pages, holding a table of the same name as
        // the one it is laid beside.
        logs.push_back(
            ForeignLog(32768, "CREATE TABLE \"" + table + "\" (x); INSERT INTO \"" + table + "\" VALUES (1);"));
        // A log longer than one page proves at least one whole frame was written.
        ASSERT_GT(logs.back().size(), 32768u);
        WriteBytes(file.string() + "-wal", logs.back());
    }

    world.clock.set(At(2024, 3, 11, 8, 30));
    // A new TDM1 opens the event log before preparing the data folder, which decides the order of
    // the moved entries.
    TDM1 next(world.clock);
    // A foreign log set aside is not an open failure, so the message is empty.
    EXPECT_EQ(next.OpenEvents(folder.path()), "");
    ASSERT_TRUE(next.PrepareDataFolder(data()));
    next.LogEvent(kEventStart, "System", "new");
    // Waits for the background check so that its set-aside entries are in place before they are
    // taken.
    ASSERT_TRUE(test_support::WaitUntil([&] { return !next.EventsChecking(); }, std::chrono::seconds(5)));
    // Set-aside entries from the events log come first, then those from the data folder.
    std::vector<TTableSetAside> moved = next.TakeEventsSetAside();
    for (TTableSetAside& m : next.TakeDataSetAside())
        moved.push_back(std::move(m));
    next.CloseEvents();
    ASSERT_EQ(moved.size(), 2u);
    // Both names are built from the clock time with the word foreign, next to their tables.
    const fs::path asides[] = {folder.path() / "Events.foreign-20240311-083000.wal",
                               data() / "Variable.foreign-20240311-083000.wal"};
    EXPECT_EQ(moved[0].movedTo, asides[0]);
    EXPECT_EQ(moved[1].movedTo, asides[1]);
    // files[] lists the Variable table first, so logs[1] is the one that was laid beside
    // Events.DB.
    EXPECT_TRUE(ReadBytes(asides[0]) == logs[1]) << "the event log's log set aside is not the one found";
    EXPECT_TRUE(ReadBytes(asides[1]) == logs[0]) << "the Variable table's log set aside is not the one found";
    // The Variable row written before survives without the log.
    EXPECT_EQ(DumpTable(data() / "Variable.DB", "Variable", "Id,Name"), std::vector<std::string>{"7|Moc"});
    const std::string t = std::to_string(archive::daysToMs(At(2024, 3, 11, 8, 30)));
    // Only the event log records the log it set aside, as an id 5 row between the old row and this
    // run's row.
    EXPECT_EQ(DumpTable(folder.path() / "Events.DB", "Events", "Time,Id,Description"),
              (std::vector<std::string>{std::to_string(archive::daysToMs(At(2024, 3, 4, 8))) + "|1|old",
                                        t + "|5|Obcy dziennik zapisu: Events.foreign-20240311-083000.wal",
                                        t + "|1|new"}));
    // Both tables must pass SQLite's integrity check once their logs are gone.
    for (const fs::path& file : files)
        EXPECT_EQ(Shell("sqlite3 -batch '" + file.string() + "' 'pragma integrity_check;'"), "ok\n") << file;
}

TEST_F(DataModuleTest, ArchiveInfoDescribesThisMonthsTable)
{
    // A missing table: what could not be read, then SQLite's reason.
    const std::string failed = "Nie można odczytać tabeli danych " + (data() / "D2024-03.DB").string() + ": ";
    // Nothing has been written yet, so the month's table for the clock's time does not exist and
    // the text reports the read failure.
    const std::string missing = dm.ArchiveInfoText(world.clock.now());
    EXPECT_EQ(missing.substr(0, failed.size()), failed);
    EXPECT_GT(missing.size(), failed.size()) << missing;
    auto& a = world.AddTrigger(1);
    for (int i = 0; i < 3; ++i) {
        // The trigger falls due at successive seconds with value i, so each WriteArchive writes
        // one record, three in all.
        world.Due(a, At(2024, 3, 11, 12, 0, i), i);
        dm.Archive().WriteArchive(world.sys, world.clock.now());
    }
    const std::string text = dm.ArchiveInfoText(world.clock.now());
    // Lines are separated by '\r'; 3 records in 60 B means 20 B per record.
    const std::string head = "Data File: " + (data() / "D2024-03.DB").string() +
                             "\rRecord count: 3 , Size data: 60 B, Max size: ";
    ASSERT_EQ(text.substr(0, head.size()), head) << text;
    const std::string tail = text.substr(head.size());
    // The rest must end in " MB", and stoll takes the number in front of it, which must be
    // positive.
    ASSERT_GT(tail.size(), 3u);
    EXPECT_EQ(tail.substr(tail.size() - 3), " MB");
    EXPECT_GT(std::stoll(tail), 0);
}

} // namespace
} // namespace kalvero::test
