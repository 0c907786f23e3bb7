// One verdict on a table's file and the -wal beside it, in both programs. Kalvero sets a log
// aside that is not the table's (and carries the rows of a damaged file read without it); Raport
// refuses the same table naming the same log and writes nothing of it into the file; a log the
// table's own writer left is read by both. Logs made by SQLite itself from a copy of the table
// (rows deleted or changed, later rows added) and crafted ones (a commit that cuts the file),
// beside a sound file and beside one with a leaf garbled, for each table that keeps rows.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "ArchiveWorld.h"
#include "ForeignLog.h"
#include "TableKinds.h"
#include "kalvero/archive/AlarmTables.h"
#include "kalvero/archive/TableFiles.h"
#include "platform/tables/PageRows.h"
#include "raport/core/CheckedTable.h"
#include "raport/core/TableFailure.h"
#include "tests/support/DamagedFile.h"

namespace kalvero::test {
namespace {

namespace tables = platform::tables;

// What a log does to the table it lies beside.
enum class Change { DeleteHalf, DeleteOne, ChangeOne, CutToOnePage, AddRows };

const char* ChangeName(Change c)
{
    switch (c) {
    case Change::DeleteHalf: return "a log deleting half the rows";
    case Change::DeleteOne: return "a log deleting one row";
    case Change::ChangeOne: return "a log changing one row";
    case Change::CutToOnePage: return "a log of the root page in a commit of one page";
    default: return "the writer's own later rows";
    }
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// The rows of the table read from the file's pages alone, without its log, whatever state it is
// in: what a salvage of it can carry.
std::set<std::string> RowsOfPages(const fs::path& file, const tables::TableLayout& layout)
{
    std::set<std::string> rows;
    tables::FileImage image;
    if (!image.load(file, nullptr, false))
        return rows;
    tables::readTableRows(image, layout, {}, [&](const tables::StoredRow& r) {
        std::string text = std::to_string(r.rowid);
        for (const tables::StoredValue& v : r.values) {
            text += '|';
            if (const auto* i = std::get_if<int64_t>(&v)) {
                text += std::to_string(*i);
            } else if (const auto* d = std::get_if<double>(&v)) {
                char buf[32];
                std::snprintf(buf, sizeof buf, "%.17g", *d);
                text += buf;
            } else if (const auto* s = std::get_if<std::string>(&v)) {
                text += *s;
            }
        }
        rows.insert(std::move(text));
        return true;
    });
    return rows;
}

// The root page of a table, as the schema names it.
uint32_t RootOf(const fs::path& file, const std::string& table)
{
    sqlite3* db = nullptr;
    uint32_t root = 0;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_schema WHERE name = ?1", -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW)
            root = uint32_t(sqlite3_column_int64(st, 0));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return root;
}

// The log SQLite writes for `sql` run on a copy of `file`, every commit left in it.
std::string LogOf(const fs::path& file, const std::string& sql)
{
    TempFolder dir;
    const fs::path copy = dir.path() / file.filename();
    fs::copy_file(file, copy);
    sqlite3* db = nullptr;
    std::string log;
    const std::string all = "PRAGMA wal_autocheckpoint=0; " + sql;
    if (sqlite3_open(copy.c_str(), &db) == SQLITE_OK) {
        EXPECT_EQ(sqlite3_exec(db, all.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    sqlite3_close(db);
    return ReadBytes(copy.string() + "-wal");
}

// The kinds of file the programs read: the three that keep rows (TableKinds.h) and the Alarm
// table, which Kalvero rewrites whole at each save and Raport reads for its events reports.
struct Kind {
    const char* name;
    tables::TableLayout layout;
    std::optional<TableKind> keeps; // the table kind of TableKinds.h; none: the Alarm table
    unsigned char leafType;         // the pages that hold its rows
};

const Kind kMonth{"a month", archive::dataTableLayout("D2024-03"), TableKind::Month, 10};
const Kind kHistory{"an alarm history", archive::alarmHistoryLayout("A2024-03"), TableKind::History, 13};
const Kind kEvents{"the event log", archive::eventsLayout(), TableKind::Events, 13};
const Kind kAlarm{"the Alarm table", archive::alarmLayout(), std::nullopt, 13};

fs::path FileIn(const Kind& k, const fs::path& program)
{
    return k.keeps ? TableFileIn(*k.keeps, program) : program / "DANE" / archive::tableFileName(archive::kAlarmTable);
}

void Fill(const Kind& k, const fs::path& file, int rows, unsigned seed)
{
    if (k.keeps)
        return FillKind(file, *k.keeps, rows, seed);
    tables::Database db;
    ASSERT_TRUE(tables::openTableFile(db, file, tables::Database::Mode::CreateAnew, &k.layout)) << db.error();
    const std::string sql = "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                            std::to_string(rows - 1) + ") INSERT INTO Alarm SELECT 1000 + i, i % 4, 'Hala " +
                            std::to_string(seed) + "', 'A' || i, printf('%.40c', 'x') FROM n";
    ASSERT_TRUE(db.exec(sql)) << db.error();
}

// The SQL of a change, on rows picked by `random`.
std::string ChangeSql(const Kind& k, Change c, std::mt19937& random, int rows)
{
    const std::string t = Quoted(k.layout.name);
    const bool month = k.keeps == TableKind::Month;
    const std::string key = month ? "(Time, Id)" : "rowid";
    const std::string pick =
        key + " = (SELECT " + (month ? "Time, Id" : "rowid") + " FROM " + t + " LIMIT 1 OFFSET " +
        std::to_string(random() % unsigned(rows)) + ")";
    switch (c) {
    case Change::DeleteHalf:
        return "DELETE FROM " + t + " WHERE " + (month ? "(Time / 1000 + Id)" : "rowid") + " % 2 = " +
               std::to_string(random() % 2);
    case Change::DeleteOne:
        return "DELETE FROM " + t + " WHERE " + pick;
    case Change::ChangeOne: {
        const std::string set = month                        ? "Result = Result + 1"
                                : k.keeps == TableKind::History ? "Event = (Event + 1) % 3"
                                : k.keeps == TableKind::Events  ? "Description = 'zmieniony'"
                                                                : "Descript = 'zmieniony'";
        return "UPDATE " + t + " SET " + set + " WHERE " + pick;
    }
    default: {
        // Rows after the last one, in three commits, as the writer adds them.
        const std::string fields = k.keeps == TableKind::History ? "(Time, Id, Event)" : "";
        const std::string values = month                           ? "Time + 40000001, Id, Result"
                                   : k.keeps == TableKind::History ? "Time + 40000001, Id, Event"
                                   : k.keeps == TableKind::Events  ? "Time + 40000001, Id, User, Description"
                                                                   : "Id + 100000, Pr, \"Group\", Name, Descript";
        std::string sql;
        for (int commit = 0; commit < 3; ++commit)
            sql += "INSERT INTO " + t + fields + " SELECT " + values + " FROM " + t + " WHERE rowid > " +
                   std::to_string(commit * 100) + " LIMIT 100;";
        if (month) // no rowid: the last rows by time
            sql = "INSERT INTO " + t + " SELECT Time + 40000001, Id, Result FROM " + t +
                  " ORDER BY Time DESC LIMIT 300;";
        return sql;
    }
    }
}

// The file of kind k and the log made for it, the file's leaf garbled when asked (after the log
// was made from the sound file): the bytes of each.
struct Laid {
    std::string file, log;
};

Laid Make(const Kind& k, const fs::path& dir, int rows, unsigned seed, Change c, bool garble)
{
    const fs::path file = dir / ("made-" + std::to_string(seed) + ".DB");
    Fill(k, file, rows, seed);
    std::mt19937 random(seed);
    Laid laid;
    if (c == Change::CutToOnePage) {
        const uint32_t root = RootOf(file, k.layout.name);
        laid.log = test_support::LogOfOneFrame(tables::tablePageSize(file), root, 1,
                                               test_support::ReadPageOf(file, root));
    } else {
        laid.log = LogOf(file, ChangeSql(k, c, random, rows));
    }
    if (garble) {
        const auto leaves = test_support::LeafPages(file, k.leafType);
        EXPECT_GT(leaves.size(), 2u);
        const auto& leaf = leaves[random() % leaves.size()];
        std::string noise(leaf.size / 2, '\0');
        for (char& b : noise)
            b = char(random());
        test_support::OverwriteAt(file, leaf.start, noise);
    }
    laid.file = ReadBytes(file);
    return laid;
}

// The program folder holding the file and its log as the table of kind k.
fs::path LayIn(const TempFolder& program, const Kind& k, const Laid& laid)
{
    const fs::path file = FileIn(k, program.path());
    fs::create_directories(file.parent_path());
    WriteBytes(file, laid.file);
    if (!laid.log.empty())
        WriteBytes(file.string() + "-wal", laid.log);
    return file;
}

// Kalvero opens the table as it does at start: what was told.
std::vector<TTableSetAside> KalveroOpens(const Kind& k, const fs::path& program)
{
    ArchiveWorld world;
    if (k.keeps)
        return OpenAsTheProgramDoes(*k.keeps, program, world);
    TAlarmTables alarms(world.clock);
    alarms.OpenTables(program / "DANE");
    std::vector<TTableSetAside> told = alarms.TakeSetAside();
    alarms.CloseTables();
    for (TTableSetAside& m : alarms.TakeSetAside())
        told.push_back(std::move(m));
    return told;
}

// What became of one file and its log in each program.
struct Outcome {
    bool kalveroSetLogAside = false;
    bool kalveroSetFileAside = false;
    int64_t kalveroLost = 0; // rows the file alone gives that the table no longer holds
    bool raportRead = false;
    bool raportNamedLog = false;
    std::string raportError;
    bool raportWrote = false; // the file or its log changed
    int64_t raportLost = 0;   // rows the file alone gave that it no longer gives
};

Outcome BothPrograms(const Kind& k, const Laid& laid)
{
    Outcome o;
    {
        TempFolder program;
        const fs::path file = LayIn(program, k, laid);
        const std::set<std::string> readable = RowsOfPages(file, k.layout);
        for (const TTableSetAside& m : KalveroOpens(k, program.path())) {
            if (m.foreignLog) {
                o.kalveroSetLogAside = true;
                EXPECT_TRUE(ReadBytes(m.movedTo) == laid.log) << "the log set aside is not the one found";
            } else if (!m.movedTo.empty()) {
                o.kalveroSetFileAside = true;
            }
        }
        const std::set<std::string> after = RowsOfPages(file, k.layout);
        for (const std::string& r : readable)
            o.kalveroLost += !after.contains(r);
    }
    {
        TempFolder program;
        const fs::path file = LayIn(program, k, laid);
        const std::set<std::string> readable = RowsOfPages(file, k.layout);
        tables::Database db;
        o.raportRead = raport::openCheckedTable(db, file, k.layout, o.raportError);
        if (o.raportRead)
            db.rowCount(k.layout.name);
        db.close();
        o.raportNamedLog = o.raportError == raport::foreignLogFailure(file);
        o.raportWrote = ReadBytes(file) != laid.file || ReadBytes(file.string() + "-wal") != laid.log;
        const std::set<std::string> after = RowsOfPages(file, k.layout);
        for (const std::string& r : readable)
            o.raportLost += !after.contains(r);
    }
    return o;
}

// A seeded campaign: for each fault, tables of random kinds and sizes, logs deleting or changing
// random rows, a random leaf garbled. Nothing the file alone gives is lost by either program, and
// the two agree on the log: Kalvero sets it aside exactly when Raport names it, and Raport writes
// nothing into a file it refuses. Totals per fault are printed. A few seeds run here;
// KALVERO_LOG_VERDICT_CAMPAIGN=<seeds> runs more.
TEST(OneVerdict, NoLogLosesRowsAndBothProgramsAgree)
{
    const char* wide = std::getenv("KALVERO_LOG_VERDICT_CAMPAIGN");
    const int seeds = wide ? std::max(1, std::atoi(wide)) : 3;
    struct Fault {
        const char* what;
        std::vector<Change> changes;
        bool garble;
        bool logIsTheTables;
    };
    const Fault faults[] = {
        {"(a) a row-losing log beside a sound table", {Change::DeleteHalf, Change::DeleteOne, Change::ChangeOne}, false,
         false},
        {"(b) a row-losing log beside a table with a leaf garbled",
         {Change::DeleteHalf, Change::DeleteOne, Change::ChangeOne}, true, false},
        {"(c) a commit of one page beside a table with a leaf garbled", {Change::CutToOnePage}, true, false},
        {"the writer's own log beside a sound table", {Change::AddRows}, false, true},
        {"the writer's own log beside a table with a leaf garbled", {Change::AddRows}, true, true},
    };
    const Kind* kinds[] = {&kMonth, &kHistory, &kEvents};
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.what);
        int cases = 0, kalveroLosing = 0, raportLosing = 0, disagree = 0, raportWrote = 0;
        int64_t kalveroLost = 0, raportLost = 0;
        TempFolder dir;
        for (int seed = 0; seed < seeds; ++seed) {
            std::mt19937 random(unsigned(seed) * 7919u + unsigned(&f - faults));
            const Kind& k = *kinds[random() % 3];
            const int rows = 2'000 + int(random() % 20'000);
            const Change c = f.changes[random() % f.changes.size()];
            SCOPED_TRACE(std::string(k.name) + " of " + std::to_string(rows) + " rows, " + ChangeName(c) + ", seed " +
                         std::to_string(seed));
            const Laid laid = Make(k, dir.path(), rows, unsigned(random()), c, f.garble);
            const Outcome o = BothPrograms(k, laid);
            ++cases;
            kalveroLosing += o.kalveroLost > 0;
            raportLosing += o.raportLost > 0;
            kalveroLost += o.kalveroLost;
            raportLost += o.raportLost;
            disagree += o.kalveroSetLogAside != o.raportNamedLog;
            raportWrote += o.raportWrote && !o.raportRead;
            EXPECT_EQ(o.kalveroLost, 0);
            EXPECT_EQ(o.raportLost, 0);
            EXPECT_EQ(o.kalveroSetLogAside, o.raportNamedLog) << o.raportError;
            EXPECT_EQ(o.kalveroSetLogAside, !f.logIsTheTables);
            if (!o.raportRead) {
                EXPECT_FALSE(o.raportWrote) << "a table refused is left as found";
            }
        }
        std::printf("%s: %d cases; Kalvero lost rows in %d (%" PRId64 " rows), Raport in %d (%" PRId64
                    " rows); verdicts differ in %d; Raport wrote into %d it refused\n",
                    f.what, cases, kalveroLosing, kalveroLost, raportLosing, raportLost, disagree, raportWrote);
    }
}

} // namespace
} // namespace kalvero::test
