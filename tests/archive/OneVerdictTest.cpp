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
#include "platform/tables/TreeCheck.h"
#include "raport/core/CheckedTable.h"
#include "raport/core/TableFailure.h"
#include "tests/raport_core/WalkTool.h"
#include "tests/support/DamagedFile.h"

namespace kalvero::test {
namespace {

namespace tables = platform::tables;

// What a log does to the table it lies beside.
enum class Change {
    DeleteHalf,
    DeleteOne,
    ChangeOne,
    CutToOnePage,
    AddRows,
    AnotherFile,
    AnotherTable,
    OtherPageSize,
    ImpossiblePage
};

const char* ChangeName(Change c)
{
    switch (c) {
    case Change::DeleteHalf: return "a log deleting half the rows";
    case Change::DeleteOne: return "a log deleting one row";
    case Change::ChangeOne: return "a log changing one row";
    case Change::CutToOnePage: return "a log of the root page in a commit of one page";
    case Change::AnotherFile: return "another file's leaf in a leaf's place";
    case Change::AnotherTable: return "another month's log, its schema naming no table of the file";
    case Change::OtherPageSize: return "a log of another page size";
    case Change::ImpossiblePage: return "a frame naming page 2^31";
    default: return "the writer's own later rows";
    }
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// The rows of the table read from the file's pages, alone or with its log, whatever state they are
// in: what a salvage of them can carry.
std::set<std::string> RowsOfPages(const fs::path& file, const tables::TableLayout& layout, bool withLog = false)
{
    std::set<std::string> rows;
    tables::FileImage image;
    if (!image.load(file, nullptr, withLog))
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

// Whether the trees of the file read with its log hold together.
bool HoldsWithLog(const fs::path& file, const tables::TableLayout& layout)
{
    tables::FileImage image;
    std::vector<tables::TreeRoot> trees;
    std::string why;
    return image.load(file) && tables::schemaTreesOf(image, trees, why) && tables::checkImage(image, trees, layout, why);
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

// The file of kind k and the log made for it, the leaf at `garbleAt` percent of its leaves
// garbled (after the log was made from the sound file; -1: none): the bytes of each.
struct Laid {
    std::string file, log;
};

Laid Make(const Kind& k, const fs::path& dir, int rows, unsigned seed, Change c, int garbleAt)
{
    const fs::path file = dir / ("made-" + std::to_string(seed) + ".DB");
    Fill(k, file, rows, seed);
    std::mt19937 random(seed);
    const uint32_t size = tables::tablePageSize(file), pages = uint32_t(fs::file_size(file) / size);
    const auto leaves = test_support::LeafPages(file, k.leafType);
    EXPECT_GT(leaves.size(), 4u);
    const auto numberOf = [&](const test_support::MiddlePage& p) { return uint32_t(p.start / size) + 1; };
    Laid laid;
    switch (c) {
    case Change::CutToOnePage: {
        const uint32_t root = RootOf(file, k.layout.name);
        laid.log = test_support::LogOfOneFrame(size, root, 1, test_support::ReadPageOf(file, root));
        break;
    }
    case Change::AnotherFile: {
        const fs::path other = dir / ("other-" + std::to_string(seed) + ".DB");
        Fill(k, other, rows, seed + 1000);
        const auto theirs = test_support::LeafPages(other, k.leafType);
        laid.log = test_support::LogOfOneFrame(size, numberOf(leaves[leaves.size() / 2]), pages,
                                               test_support::ReadPageOf(other, numberOf(theirs[theirs.size() / 2])));
        break;
    }
    case Change::AnotherTable:
        laid.log = ForeignLog(size, "CREATE TABLE \"D2024-02\" (\"Time\" INTEGER, \"Id\" INTEGER, \"Result\" REAL, "
                                    "PRIMARY KEY (\"Time\", \"Id\")) WITHOUT ROWID; WITH RECURSIVE n(i) AS (SELECT 0 "
                                    "UNION ALL SELECT i + 1 FROM n WHERE i < 999) INSERT INTO \"D2024-02\" SELECT "
                                    "1706745600000 + i * 60000, 1, i FROM n");
        break;
    case Change::OtherPageSize:
        laid.log = test_support::LogOfOneFrame(2 * size, 2, 2, std::string(2 * size, '\0'));
        break;
    case Change::ImpossiblePage:
        laid.log = test_support::LogOfOneFrame(size, 0x80000000u, pages, test_support::ReadPageOf(file, 2));
        break;
    default:
        laid.log = LogOf(file, ChangeSql(k, c, random, rows));
        break;
    }
    if (garbleAt >= 0) {
        const auto& leaf = leaves[size_t(garbleAt) * leaves.size() / 100];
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

// Each log beside the file of kind k, sound and with a leaf garbled (one the logs made of SQL do
// not write), in both programs. A log that is not the table's: Kalvero sets it aside byte for
// byte, opens a sound file without it and carries the rows of a damaged one read without it;
// Raport (its checked opening, and raport-walk over a month or an alarm history) refuses the table
// naming the log, and leaves the file and its log as they were, no -shm beside them. A log of the
// table's: read by both (a damaged file then set aside with it, its rows read with it).
void EachLogInBothPrograms(const Kind& k)
{
    TempFolder dir;
    const int rows = k.keeps ? 3'000 : 400;
    const bool rowsOnlyAdded = k.keeps.has_value();
    const struct {
        Change change;
        bool theTables, theTablesBesideDamage;
    } cases[] = {
        {Change::AddRows, true, true},
        // The Alarm table is rewritten whole at each save: its own log may drop or change rows.
        {Change::DeleteHalf, !rowsOnlyAdded, !rowsOnlyAdded},
        {Change::ChangeOne, !rowsOnlyAdded, !rowsOnlyAdded},
        // Another file's page with no row of the table lost: nothing tells it from the table's own
        // when the file alone does not hold together either (and the table is damaged as read).
        {Change::AnotherFile, false, !rowsOnlyAdded},
        // SQLite would read no table of the file through it: every kind refuses it.
        {Change::AnotherTable, false, false},
        {Change::CutToOnePage, false, false},
        {Change::OtherPageSize, false, false},
        {Change::ImpossiblePage, false, false},
    };
    unsigned seed = 1;
    for (const auto& c : cases) {
        for (const bool garbled : {false, true}) {
            const struct {
                Change change;
                bool theTables;
            } log{c.change, garbled ? c.theTablesBesideDamage : c.theTables};
            SCOPED_TRACE(std::string(k.name) + ": " + ChangeName(log.change) +
                         (garbled ? ", beside a file with a leaf garbled" : ", beside a sound file"));
            // A leaf a third of the way: the logs of SQL write the last ones, another file's the middle one.
            const Laid laid = Make(k, dir.path(), rows, seed++, log.change, garbled ? 33 : -1);

            // Kalvero.
            TempFolder program;
            const fs::path file = LayIn(program, k, laid);
            // What a salvage can carry: the file read with its log when that is the table's. A log of
            // the table's may write over the garbled leaf (the Alarm table's, rewritten).
            const std::set<std::string> readable = RowsOfPages(file, k.layout, log.theTables);
            const bool damaged = garbled && !(log.theTables && HoldsWithLog(file, k.layout));
            const std::vector<TTableSetAside> told = KalveroOpens(k, program.path());
            int logs = 0, files = 0;
            for (const TTableSetAside& m : told) {
                if (m.foreignLog) {
                    ++logs;
                    EXPECT_TRUE(ReadBytes(m.movedTo) == laid.log) << "the log set aside is not the one found";
                    EXPECT_FALSE(fs::exists(m.movedTo.string() + "-wal"));
                } else if (!m.movedTo.empty()) {
                    ++files;
                    // A damaged file goes aside as found, with its log only when that is its own.
                    EXPECT_TRUE(ReadBytes(m.movedTo) == laid.file);
                    EXPECT_EQ(fs::exists(m.movedTo.string() + "-wal"), log.theTables);
                }
            }
            EXPECT_EQ(logs, log.theTables ? 0 : 1) << (told.empty() ? "" : setAsideText(told[0], ""));
            EXPECT_EQ(files, damaged ? 1 : 0) << (told.empty() ? "" : setAsideText(told.back(), ""));
            if (k.keeps) {
                const std::set<std::string> after = RowsOfPages(file, k.layout);
                EXPECT_TRUE(std::includes(after.begin(), after.end(), readable.begin(), readable.end()))
                    << "rows lost: " << readable.size() << " readable, " << after.size() << " in the table";
            }

            // Raport.
            TempFolder data;
            const fs::path same = LayIn(data, k, laid);
            const std::string shm = same.string() + "-shm";
            tables::Database db;
            std::string error;
            const bool read = raport::openCheckedTable(db, same, k.layout, error);
            db.close();
            if (!log.theTables) {
                EXPECT_FALSE(read);
                EXPECT_EQ(error, raport::foreignLogFailure(same));
            } else {
                EXPECT_EQ(read, !damaged) << error;
                if (damaged) {
                    EXPECT_EQ(error.rfind("Uszkodzona tabela " + same.string(), 0), 0u) << error;
                }
            }
            if (!read) {
                EXPECT_TRUE(ReadBytes(same) == laid.file) << "a table refused is left as found";
                EXPECT_TRUE(ReadBytes(same.string() + "-wal") == laid.log) << "and its log";
                EXPECT_FALSE(fs::exists(shm));
            }
            // A report over a month, or over an alarm history, as the tool runs it.
            if (k.keeps == TableKind::Month || k.keeps == TableKind::History) {
                TempFolder walked;
                const fs::path month = LayIn(walked, k, laid), folder = month.parent_path();
                if (k.keeps == TableKind::History)
                    Fill(kAlarm, folder / archive::tableFileName(archive::kAlarmTable), 20, 0);
                const testsupport::Walk w = testsupport::walkTool(
                    walked.path(),
                    testsupport::templateOf(k.keeps == TableKind::Month ? raport::rtTabela : raport::rtZdarzenia, 0,
                                            {testsupport::rowOf(1, "suma")}),
                    folder, archive::msOf(2024, 3, 1), archive::msOf(2024, 4, 1));
                if (!log.theTables) {
                    EXPECT_EQ(w.status, 1);
                    EXPECT_EQ(w.messages, "Błąd: " + raport::foreignLogFailure(month) + "\n");
                    EXPECT_TRUE(ReadBytes(month) == laid.file) << "the walk left the table as found";
                    EXPECT_TRUE(ReadBytes(month.string() + "-wal") == laid.log) << "and its log";
                } else {
                    EXPECT_EQ(w.status, damaged ? 1 : 0) << w.messages;
                }
            }
        }
    }
}

TEST(OneVerdict, EachLogBesideAMonth) { EachLogInBothPrograms(kMonth); }
TEST(OneVerdict, EachLogBesideAnAlarmHistory) { EachLogInBothPrograms(kHistory); }
TEST(OneVerdict, EachLogBesideTheEventLog) { EachLogInBothPrograms(kEvents); }
TEST(OneVerdict, EachLogBesideTheAlarmTable) { EachLogInBothPrograms(kAlarm); }

// A damaged table set aside with a log that is not its own (one that could not be moved, or set
// aside by an earlier run): its salvage reads the file alone, whatever the log would make of it,
// and leaves the copy and its log as found.
TEST(OneVerdict, TheSalvageReadsAFileWithoutALogNotItsOwn)
{
    for (const Kind* k : {&kMonth, &kHistory, &kEvents}) {
        for (const Change c : {Change::CutToOnePage, Change::DeleteHalf}) {
            SCOPED_TRACE(std::string(k->name) + ": " + ChangeName(c));
            TempFolder dir;
            const Laid laid = Make(*k, dir.path(), 3'000, 7, c, 50);
            const fs::path aside = dir.path() / (k->layout.name + ".damaged-20240311-120000.DB");
            WriteBytes(aside, laid.file);
            WriteBytes(aside.string() + "-wal", laid.log);
            const std::set<std::string> alone = RowsOfPages(aside, k->layout);
            const fs::path into = dir.path() / archive::tableFileName(k->layout.name);
            const TSalvageResult r = salvageTable(aside, into, k->layout);
            EXPECT_TRUE(r.complete) << r.why;
            EXPECT_EQ(r.rows, int64_t(alone.size()));
            EXPECT_TRUE(RowsOfPages(into, k->layout) == alone);
            EXPECT_TRUE(ReadBytes(aside) == laid.file && ReadBytes(aside.string() + "-wal") == laid.log);
        }
    }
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
            const Laid laid = Make(k, dir.path(), rows, unsigned(random()), c, f.garble ? int(random() % 100) : -1);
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
