// Carrying the rows of a damaged table, moved aside, into the month's new table: every row that
// a read of the file set aside can give (in key order from its start up and from its end down,
// as the sqlite3 shell reads it, each read until it meets the damage) goes into the new table as
// it was, the alarm history's with their Count, and nothing is made beside the file set aside.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "ArchiveWorld.h"
#include "kalvero/archive/TableSalvage.h"
#include "tests/support/DamagedFile.h"

namespace kalvero::test {
namespace {

namespace tables = platform::tables;

const std::string kShell = SQLITE3_SHELL;

std::string Quote(const std::string& s) { return "'" + s + "'"; }

std::set<std::string> Lines(const std::string& text)
{
    std::set<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.insert(line);
    return out;
}

// The rows of the table ("field;field;..." each) that the sqlite3 shell reads from the file in
// key order, up from the start and down from the end, each read printing rows until it meets
// the damage. The file is opened as immutable, so the shell makes nothing beside it either.
std::set<std::string> ShellReads(const fs::path& file, const std::string& table, const std::string& fields,
                                 const std::string& up, const std::string& down)
{
    std::set<std::string> rows;
    for (const std::string& order : {up, down}) {
        const std::set<std::string> read =
            Lines(Shell(kShell + " -separator ';' " + Quote("file:" + file.string() + "?immutable=1") + " " +
                        Quote("SELECT " + fields + " FROM \"" + table + "\" ORDER BY " + order) + " 2>/dev/null"));
        rows.insert(read.begin(), read.end());
    }
    return rows;
}

// The files SQLite keeps beside tables while they are open, in the folder.
std::vector<std::string> Companions(const fs::path& folder)
{
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            if (name.ends_with(suffix))
                found.push_back(name);
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Fills a new table file of the layout with `rows` rows made by `select` from the numbers i of
// 0 to rows - 1, and closes it, as the program leaves a table it has closed.
void Fill(const fs::path& file, const tables::TableLayout& layout, const std::string& fields,
          const std::string& select, int rows)
{
    tables::Database db;
    ASSERT_TRUE(tables::openTableFile(db, file, tables::Database::Mode::CreateAnew, &layout)) << db.error();
    ASSERT_TRUE(db.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                        std::to_string(rows - 1) + ") INSERT INTO \"" + layout.name + "\" (" + fields + ") SELECT " +
                        select + " FROM n"))
        << db.error();
}

// A table of the salvage's cases: its layout, how its rows are made, the fields compared (as
// "field;field;..." texts, the key fields first), and the key of the i-th row written.
struct TableCase {
    tables::TableLayout layout;
    std::string written, select; // the fields filled and their values from i
    int rows;
    unsigned char leaf;  // the kind of page that holds its rows
    std::string fields;  // every field, the key ones first
    std::string key;     // the key fields, in order
    std::string keyDesc; // the same, from the last down
    const char* kinds;   // per field: 'i' integer, 'r' real
    std::function<std::vector<int64_t>(int i)> keyOf;
    int64_t near; // where its keys start: the month's first Time, 0 for the Counts
};

std::string RowText(const tables::Statement& st, const char* kinds)
{
    std::string text;
    for (int f = 0; kinds[f]; ++f) {
        if (f)
            text += ';';
        if (kinds[f] == 'r') {
            char buf[40];
            std::snprintf(buf, sizeof buf, "%.17g", st.realAt(f));
            text += buf;
        } else {
            text += std::to_string(st.int64At(f));
        }
    }
    return text;
}

// Every row written that can be read from the file, each with a seek to its own key: going up
// from it, or (the key between two pages of a table without rowids, held by the page above
// them, may be reached only so) going down from it. A rowid walk, for the history.
std::set<std::string> ReadableByKey(const fs::path& file, const TableCase& c)
{
    std::set<std::string> rows;
    tables::Database db;
    EXPECT_TRUE(db.open(file, tables::Database::Mode::ReadCopy)) << db.error();
    const size_t n = c.keyOf(0).size();
    std::string params;
    for (size_t k = 0; k < n; ++k)
        params += k ? ",?" : "?";
    const std::string from = "SELECT " + c.fields + " FROM \"" + c.layout.name + "\" WHERE (" + c.key + ") ";
    tables::Statement up, down;
    EXPECT_TRUE(db.prepare(from + ">= (" + params + ") ORDER BY " + c.key + " LIMIT 1", up)) << db.error();
    EXPECT_TRUE(db.prepare(from + "<= (" + params + ") ORDER BY " + c.keyDesc + " LIMIT 1", down)) << db.error();
    for (int i = 0; i < c.rows; ++i) {
        const std::vector<int64_t> key = c.keyOf(i);
        for (tables::Statement* st : {&up, &down}) {
            st->reset();
            for (size_t k = 0; k < n; ++k)
                st->bindInt(int(k + 1), key[k]);
            bool same = st->step() == tables::Statement::Step::Row;
            for (size_t k = 0; same && k < n; ++k)
                same = st->int64At(int(k)) == key[k];
            if (same) {
                rows.insert(RowText(*st, c.kinds));
                break;
            }
        }
        up.reset();
        down.reset();
    }
    return rows;
}

// The rows of a sound table, as ReadableByKey gives them.
std::set<std::string> AllRows(const fs::path& file, const TableCase& c)
{
    std::set<std::string> rows;
    tables::Database db;
    tables::Statement st;
    EXPECT_TRUE(db.open(file, tables::Database::Mode::ReadOnly)) << db.error();
    EXPECT_TRUE(db.prepare("SELECT " + c.fields + " FROM \"" + c.layout.name + "\"", st)) << db.error();
    while (st.step() == tables::Statement::Step::Row)
        rows.insert(RowText(st, c.kinds));
    return rows;
}

class TableSalvageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (kShell.empty())
            GTEST_SKIP() << "sqlite3 shell not installed";
    }
    TempFolder folder;
};

// Leaf pages garbled: the rows of every other page are carried, as they were. In the data table
// six samples share each Time, so rows of one Time lie on both sides of a damaged page's edges
// (the walk must go on from the whole key, not from the next Time); in the history the rows are
// stored by Count (the walk must go on at the first Count after the page, not one past it).
// With one damaged page, what is carried is what the sqlite3 shell reads from the file, up from
// its start and down from its end. With several, the first among them and perhaps the
// last, a page between two damaged ones is found too; with every page damaged the search ends, finding nothing.
TEST_F(TableSalvageTest, EveryRowThatCanBeReadIsCarriedAsItWas)
{
    const archive::TimeMs first = archive::msOf(2024, 3, 1);
    const std::string t0 = std::to_string(first);
    const TableCase month{archive::dataTableLayout("D2024-03"),
                          "Time, Id, Result",
                          t0 + " + (i / 6) * 10000, 1 + i % 6, i * 0.25",
                          12600,
                          10,
                          "Time, Id, Result",
                          "Time, Id",
                          "Time DESC, Id DESC",
                          "iir",
                          [first](int i) { return std::vector<int64_t>{first + (i / 6) * 10000, 1 + i % 6}; },
                          first};
    const TableCase history{archive::alarmHistoryLayout("A2024-03"),
                            "Time, Id, Event",
                            t0 + " + i * 10000, 1000 + i % 7, i % 3",
                            3001,
                            13,
                            "Count, Time, Id, Event",
                            "Count",
                            "Count DESC",
                            "iiii",
                            [](int i) { return std::vector<int64_t>{i + 1}; },
                            0};
    using Pick = std::function<bool(size_t k, size_t n)>;
    const Pick middle = [](size_t k, size_t n) { return k == n / 2; };
    // The first page and every fifth, with the last one or without it: with both ends damaged
    // only the search from where the keys start finds the rows.
    const Pick several = [](size_t k, size_t n) { return k == 0 || (k % 5 == 2 && k + 1 < n); };
    const Pick severalAndLast = [](size_t k, size_t n) { return k == 0 || k + 1 == n || k % 5 == 2; };
    const Pick every = [](size_t, size_t) { return true; };
    struct Case {
        const char* what;
        const TableCase& table;
        Pick pick;
        bool timeAcrossEdge; // the fixture puts rows of one Time on both sides of the page's end
    };
    const Case cases[] = {
        {"a month's data table, one page", month, middle, true},
        {"a month's alarm history, one page", history, middle, false},
        {"a month's data table, several pages", month, several, false},
        {"a month's data table, several pages and the last", month, severalAndLast, false},
        {"a month's alarm history, several pages", history, severalAndLast, false},
        {"a month's data table, every page", month, every, false},
        {"a month's alarm history, every page", history, every, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TableCase& t = c.table;
        TempFolder dir;
        const std::string table = t.layout.name;
        const fs::path aside = dir.path() / (table + ".damaged-20240311-120000.DB");
        const fs::path fresh = dir.path() / (table + ".DB");
        Fill(aside, t.layout, t.written, t.select, t.rows);
        const size_t damaged = test_support::DamageLeafPages(aside, t.leaf, c.pick);
        ASSERT_GE(damaged, 1u);
        ASSERT_EQ(Companions(dir.path()), std::vector<std::string>{});

        const TSalvageResult r = salvageTable(aside, fresh, t.layout, nullptr, 20'000, t.near);
        EXPECT_TRUE(r.complete) << r.why;
        EXPECT_EQ(Companions(dir.path()), std::vector<std::string>{}) << "nothing left beside either file";

        const std::set<std::string> readable = ReadableByKey(aside, t);
        ASSERT_LT(readable.size(), size_t(t.rows)) << "the damage loses rows";
        ASSERT_GT(readable.size() + damaged * 300, size_t(t.rows)) << "a page holds a few hundred rows at most";
        if (damaged == 1) {
            EXPECT_EQ(ShellReads(aside, table, t.fields, t.key, t.keyDesc).size(), readable.size())
                << "a read of the file up from its start and down from its end gives the same rows";
        }
        if (c.timeAcrossEdge) {
            // The fixture shows what it must: the last Time the damage takes rows of has rows
            // on the page after the damaged one (besides the key between them, which the page
            // above the two holds).
            std::map<std::string, int> perTime;
            for (const std::string& row : readable)
                ++perTime[row.substr(0, row.find(';'))];
            std::vector<int> lost; // readable rows of each Time the damage takes rows of
            for (int k = 0; k < t.rows / 6; ++k)
                if (const int n = perTime[std::to_string(first + k * 10000)]; n < 6)
                    lost.push_back(n);
            ASSERT_FALSE(lost.empty());
            ASSERT_GE(lost.back(), 2);
        }
        const std::set<std::string> carried = AllRows(fresh, t);
        EXPECT_EQ(r.rows, int64_t(carried.size()));
        EXPECT_EQ(carried.size(), readable.size());
        std::vector<std::string> missing, extra;
        std::set_difference(readable.begin(), readable.end(), carried.begin(), carried.end(),
                            std::back_inserter(missing));
        std::set_difference(carried.begin(), carried.end(), readable.begin(), readable.end(),
                            std::back_inserter(extra));
        EXPECT_EQ(missing, std::vector<std::string>{}) << "readable rows not carried";
        EXPECT_EQ(extra, std::vector<std::string>{}) << "rows carried that the file does not give";
        EXPECT_EQ(Companions(dir.path()), std::vector<std::string>{});
    }
}

// A program that ended without closing its table leaves the last rows in the table's -wal,
// which goes aside with it: they are rows of the table and are carried too. The -wal stays
// beside the file set aside (it holds them), and nothing else is made there.
TEST_F(TableSalvageTest, RowsStillInTheLogOfTheFileSetAsideAreCarried)
{
    const tables::TableLayout layout = archive::dataTableLayout("D2024-03");
    const fs::path aside = folder.path() / "D2024-03.damaged-20240311-120000.DB";
    const fs::path fresh = folder.path() / "D2024-03.DB";
    {
        Fill(fresh, layout, "Time, Id, Result", "i * 1000, 1, i", 100);
        tables::Database writer;
        ASSERT_TRUE(writer.open(fresh, tables::Database::Mode::ReadWrite)) << writer.error();
        ASSERT_TRUE(writer.exec("PRAGMA wal_autocheckpoint=0"));
        ASSERT_TRUE(writer.exec("INSERT INTO \"D2024-03\" SELECT \"Time\" + 500, 2, -\"Result\" FROM \"D2024-03\""));
        // The end without a close: the files as they lie while the table is open.
        ASSERT_GT(fs::file_size(fresh.string() + "-wal"), 0u);
        fs::copy_file(fresh, aside);
        fs::copy_file(fresh.string() + "-wal", aside.string() + "-wal");
    }
    fs::remove(fresh);
    const TSalvageResult r = salvageTable(aside, fresh, layout);
    EXPECT_TRUE(r.complete) << r.why;
    EXPECT_EQ(r.rows, 200);
    EXPECT_EQ(Companions(folder.path()), std::vector<std::string>{"D2024-03.damaged-20240311-120000.DB-wal"});
    EXPECT_EQ(Shell(kShell + " " + Quote(fresh.string()) + " 'SELECT count(*), sum(Result) FROM \"D2024-03\" WHERE Id = 2'"),
              "100|-4950.0\n");
}

} // namespace
} // namespace kalvero::test
