// Reading a table's rows straight from its file's pages: what is not the table's is not read
// (the rows of another table of the same kind, deleted rows left on free pages), and a cell
// that does not decode whole is counted, not guessed at.
#include "platform/tables/PageRows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "common/archive/Archive.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
namespace tables = platform::tables;

const tables::TableLayout kEvents = archive::eventsLayout();

// A file holding the event log (rows 1 to `rows`) and `also` run on it after.
fs::path MakeLog(const test_support::TempDir& dir, int rows, const std::string& also = {})
{
    const fs::path file = dir.path() / "Events.DB";
    tables::Database db;
    EXPECT_TRUE(tables::openTableFile(db, file, tables::Database::Mode::CreateAnew, &kEvents)) << db.error();
    EXPECT_TRUE(db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                        std::to_string(rows) + ") INSERT INTO Events SELECT i, i % 4, 'System', 'Zdarzenie ' || i FROM n"))
        << db.error();
    if (!also.empty()) {
        EXPECT_TRUE(db.exec(also)) << db.error();
    }
    return file;
}

struct Read {
    std::vector<int64_t> rowids;
    tables::PageRowsStats stats;
};

Read ReadLog(const fs::path& file)
{
    Read r;
    tables::FileImage image;
    EXPECT_TRUE(image.load(file)) << image.why();
    r.stats = tables::readTableRows(image, kEvents, {}, [&](const tables::StoredRow& row) {
        r.rowids.push_back(row.rowid);
        EXPECT_EQ(std::get<std::string>(row.values[3]), "Zdarzenie " + std::to_string(row.rowid));
        return true;
    });
    return r;
}

std::vector<int64_t> Range(int64_t from, int64_t to, int64_t skipFrom = 0, int64_t skipTo = -1)
{
    std::vector<int64_t> v;
    for (int64_t i = from; i <= to; ++i)
        if (i < skipFrom || i > skipTo)
            v.push_back(i);
    return v;
}

TEST(PageRows, WhatIsNotTheTablesIsNotRead)
{
    struct Case {
        const char* what;
        std::string also;
        std::vector<int64_t> rowids;
    };
    const Case cases[] = {
        {"a sound log", "", Range(1, 3000)},
        // Pages the delete frees still hold the deleted cells (no secure delete): they are on
        // the free list, not rows.
        {"rows deleted, their pages free",
         "PRAGMA secure_delete=0; DELETE FROM Events WHERE rowid BETWEEN 1001 AND 2000", Range(1, 3000, 1001, 2000)},
        // A table of the same kind and the same fields is another b-tree.
        {"another table of the same fields",
         "CREATE TABLE Events2 (\"Time\" INTEGER, \"Id\" INTEGER, \"User\" TEXT, \"Description\" TEXT); "
         "INSERT INTO Events2 (rowid, Time, Id, User, Description) "
         "SELECT rowid + 5000, Time, Id, User, 'Zdarzenie ' || (rowid + 5000) FROM Events",
         Range(1, 3000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::TempDir dir("page-rows");
        const Read r = ReadLog(MakeLog(dir, 3000, c.also));
        EXPECT_TRUE(r.stats.tableFound);
        EXPECT_EQ(r.rowids, c.rowids);
        EXPECT_EQ(r.stats.unreadableCells, 0);
        EXPECT_EQ(r.stats.orphanPages, 0);
    }
}

// A cell whose payload size does not agree with its record (one byte changed) is no row: it is
// counted, and the rows beside it are read as ever.
TEST(PageRows, ACellThatDoesNotDecodeWholeIsCounted)
{
    test_support::TempDir dir("page-rows");
    const fs::path file = MakeLog(dir, 50);
    // A single leaf: page 2, its first cell pointer after the 8-byte header.
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    const uint64_t page = 4096;
    unsigned char pointer[2] = {};
    f.seekg(std::streamoff(page + 8 + 2 * 9)); // the tenth cell, rowid 10
    f.read(reinterpret_cast<char*>(pointer), 2);
    const uint64_t cell = page + ((pointer[0] << 8) | pointer[1]);
    char size = 0;
    f.seekg(std::streamoff(cell));
    f.read(&size, 1);
    f.seekp(std::streamoff(cell));
    f.put(char(size + 1));
    f.close();

    const Read r = ReadLog(file);
    EXPECT_EQ(r.rowids, Range(1, 50, 10, 10));
    EXPECT_EQ(r.stats.unreadableCells, 1);
}

} // namespace
