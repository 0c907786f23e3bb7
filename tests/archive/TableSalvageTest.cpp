// Carrying the rows of a damaged table, moved aside, into the month's new table: every row that
// a read of the file set aside can give (in key order from its start up and from its end down,
// as the sqlite3 shell reads it, each read until it meets the damage) goes into the new table as
// it was, the alarm history's with their Count, and nothing is made beside the file set aside.
#include <gtest/gtest.h>

#include <algorithm>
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

class TableSalvageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (kShell.empty())
            GTEST_SKIP() << "sqlite3 shell not installed";
    }
    TempFolder folder;
};

// One leaf page garbled: the rows of every other page are carried. In the data table six
// samples share each Time, so rows of one Time lie on both sides of the damaged page's edges
// (the walk must go on from the whole key, not from the next Time); in the history the rows are
// stored by Count (the walk must go on at the first Count after the page, not one past it).
TEST_F(TableSalvageTest, EveryRowThatCanBeReadIsCarriedAsItWas)
{
    const std::string first = std::to_string(archive::msOf(2024, 3, 1));
    struct Case {
        const char* what;
        tables::TableLayout layout;
        const char* written; // the fields filled
        std::string select;  // their values from i
        int rows;
        unsigned char leaf; // the kind of page damaged
        const char* fields; // the fields compared, Count included
        const char* up;
        const char* down;
    };
    const Case cases[] = {
        {"a month's data table", archive::dataTableLayout("D2024-03"), "Time, Id, Result",
         first + " + (i / 6) * 10000, 1 + i % 6, i * 0.25", 12600, 10, "Time, Id, Result", "Time, Id",
         "Time DESC, Id DESC"},
        {"a month's alarm history", archive::alarmHistoryLayout("A2024-03"), "Time, Id, Event",
         first + " + i * 10000, 1000 + i % 7, i % 3", 3001, 13, "Time, Count, Id, Event", "Count", "Count DESC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const std::string table = c.layout.name;
        const fs::path aside = dir.path() / (table + ".damaged-20240311-120000.DB");
        const fs::path fresh = dir.path() / (table + ".DB");
        Fill(aside, c.layout, c.written, c.select, c.rows);
        ASSERT_TRUE(test_support::DamageMiddleLeafPage(aside, c.leaf));
        ASSERT_EQ(Companions(dir.path()), std::vector<std::string>{});

        const TSalvageResult r = salvageTable(aside, fresh, c.layout);
        EXPECT_TRUE(r.complete) << r.why;
        EXPECT_EQ(Companions(dir.path()), std::vector<std::string>{}) << "nothing left beside either file";

        const std::set<std::string> readable = ShellReads(aside, table, c.fields, c.up, c.down);
        ASSERT_LT(readable.size(), size_t(c.rows)) << "the damage loses rows";
        ASSERT_GT(readable.size(), size_t(c.rows - 400)) << "one page holds a few hundred rows at most";
        if (c.leaf == 10) {
            // The fixture shows what it must: the last Time the damage takes rows of has rows
            // on the page after the damaged one (besides the key between them, which the page
            // above the two holds).
            std::map<std::string, int> perTime;
            for (const std::string& row : readable)
                ++perTime[row.substr(0, row.find(';'))];
            std::vector<int> lost; // readable rows of each Time the damage takes rows of
            for (int k = 0; k < c.rows / 6; ++k)
                if (const int n = perTime[std::to_string(archive::msOf(2024, 3, 1) + k * 10000)]; n < 6)
                    lost.push_back(n);
            ASSERT_FALSE(lost.empty());
            ASSERT_GE(lost.back(), 2);
        }
        const std::set<std::string> carried =
            Lines(Shell(kShell + " -separator ';' " + Quote(fresh.string()) + " " +
                        Quote("SELECT " + std::string(c.fields) + " FROM \"" + table + "\"")));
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
