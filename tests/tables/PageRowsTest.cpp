// Reading a table's rows straight from its file's pages: what is not the table's is not read
// (the rows of another table of the same kind, deleted rows left on free pages), and a cell
// that does not decode whole is counted, not guessed at.
#include "platform/tables/PageRows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <algorithm>
#include <functional>
#include <iterator>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "common/archive/Archive.h"
#include "tests/support/DamagedFile.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
namespace tables = platform::tables;

const tables::TableLayout kEvents = archive::eventsLayout();

// The bytes of a file, whole.
std::string BytesOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A big-endian 16-bit number, as the pages keep their offsets and counts.
size_t U16(const std::string& bytes, size_t at) { return size_t((uint8_t(bytes[at]) << 8) | uint8_t(bytes[at + 1])); }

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
        // With the free list lost (its first trunk page unnamed) the freed pages look like leaves
        // that no tree reaches; the tree is whole, so they hold nothing of the table.
        {"rows deleted, the free list lost",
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
        const fs::path file = MakeLog(dir, 3000, c.also);
        if (std::string_view(c.what).find("free list lost") != std::string_view::npos) {
            ASSERT_TRUE(test_support::OverwriteAt(file, 32, std::string(4, '\0')));
        }
        const Read r = ReadLog(file);
        EXPECT_TRUE(r.stats.tableFound);
        EXPECT_EQ(r.rowids, c.rowids);
        EXPECT_EQ(r.stats.unreadableCells, 0);
        EXPECT_EQ(r.stats.orphanPages, 0);
    }
}

// A cell that does not decode whole is no row: it is counted, and the rows beside it are read as
// ever. The cell of rowid 10 of a log with one leaf (page 2) is changed in one of two ways.
TEST(PageRows, ACellThatDoesNotDecodeWholeIsCounted)
{
    struct Case {
        const char* what;
        // The cell begins with its payload's size and its rowid (one byte each here), then the
        // record; the bytes written there.
        size_t at;
        std::function<std::string(char size)> bytes;
    };
    const Case cases[] = {
        {"a payload size one more than its record", 0, [](char size) { return std::string(1, char(size + 1)); }},
        // A header of 11 bytes holding an 8-byte integer and a text of 2^63 - 7 bytes: the sizes
        // add up past any payload, and nothing overflows on the way.
        {"field sizes that add up past any payload", 2,
         [](char) { return "\x0b\x06" + std::string(9, '\xff'); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::TempDir dir("page-rows");
        const fs::path file = MakeLog(dir, 50);
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        const uint64_t page = 4096;
        unsigned char pointer[2] = {};
        f.seekg(std::streamoff(page + 8 + 2 * 9)); // the tenth cell pointer, after the 8-byte header
        f.read(reinterpret_cast<char*>(pointer), 2);
        const uint64_t cell = page + ((pointer[0] << 8) | pointer[1]);
        char size = 0;
        f.seekg(std::streamoff(cell));
        f.read(&size, 1);
        const std::string bytes = c.bytes(size);
        f.seekp(std::streamoff(cell + c.at));
        f.write(bytes.data(), std::streamsize(bytes.size()));
        f.close();

        const Read r = ReadLog(file);
        EXPECT_EQ(r.rowids, Range(1, 50, 10, 10));
        EXPECT_EQ(r.stats.unreadableCells, 1);
    }
}

// A cell whose last bytes were overwritten still decodes (a text of other letters): it is told by
// what follows it, garbage from the overwrite on. Here, in a log with one leaf (page 2, the cell
// of rowid r lying just below that of r - 1), the last two bytes of row 20's cell and the cells
// of rows 19 to 10 are overwritten, row 19's head reading as rowid 10: between the rows read
// around it (9 and 20), but leaving no room for the nine cells between it and row 9. The bytes
// after row 20's cell are no cell's head, so row 20 is not read; every whole row is.
TEST(PageRows, ACellBeforeGarbageIsNotRead)
{
    test_support::TempDir dir("page-rows");
    const fs::path file = MakeLog(dir, 50);
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    const auto cellOf = [&](int rowid) {
        unsigned char pointer[2] = {};
        f.seekg(std::streamoff(4096 + 8 + 2 * (rowid - 1)));
        f.read(reinterpret_cast<char*>(pointer), 2);
        return 4096 + ((pointer[0] << 8) | pointer[1]);
    };
    const int row20 = cellOf(20), row19 = cellOf(19), row9 = cellOf(9);
    ASSERT_LT(row20, row19);
    ASSERT_LT(row19, row9);
    std::string bytes = "99";
    bytes += "\x7f\x0a";
    bytes.resize(size_t(row9 - row19 + 2), '\xff');
    f.seekp(row19 - 2);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    f.close();

    const Read r = ReadLog(file);
    EXPECT_EQ(r.rowids, Range(1, 50, 10, 20));
}

// Loose bytes (what is left when a cell takes the place of a longer one) come three at most at a
// time, but pieces of them may lie side by side: a cell followed by four of them still ends beside
// the next cell. Here the lowest cell of a log's one leaf is moved four bytes down, the header
// counting the four loose bytes it leaves.
TEST(PageRows, ACellFollowedByLooseBytesSideBySideIsRead)
{
    test_support::TempDir dir("page-rows");
    const fs::path file = MakeLog(dir, 50);
    std::string bytes = BytesOf(file);
    const size_t leaf = 4096;
    const auto u16 = [&](size_t at) { return U16(bytes, at); };
    const size_t content = u16(leaf + 5);
    // The row written last lies lowest, beside the one before it.
    ASSERT_EQ(u16(leaf + 8 + 2 * 49), content);
    const size_t length = u16(leaf + 8 + 2 * 48) - content;
    ASSERT_EQ(uint8_t(bytes[leaf + 7]), 0);
    bytes.replace(leaf + content - 4, length, bytes.substr(leaf + content, length));
    const std::string moved = {char((content - 4) >> 8), char((content - 4) & 0xff)};
    bytes.replace(leaf + 8 + 2 * 49, 2, moved);
    bytes.replace(leaf + 5, 2, moved);
    bytes[leaf + 7] = 4;
    tables::FileImage image;
    ASSERT_TRUE(image.assign(bytes));
    std::vector<int64_t> rowids;
    const tables::PageRowsStats stats = tables::readTableRows(image, kEvents, {}, [&](const tables::StoredRow& row) {
        rowids.push_back(row.rowid);
        return true;
    });
    EXPECT_EQ(rowids, Range(1, 50));
    EXPECT_EQ(stats.unreadableCells, 0);
}

// A log whose frames carry valid checksums but name pages no file holds (or a commit of more
// pages than the two files hold) was never written by SQLite: the log ends before such a frame,
// and nothing is sized by its numbers. A frame for the page after the file's last is a page the
// file grew by.
TEST(PageRows, ALogIsReadOnlyForPagesTheFilesCanHold)
{
    test_support::TempDir dir("page-rows");
    const fs::path file = MakeLog(dir, 3000);
    std::string db = BytesOf(file);
    const uint32_t pages = uint32_t(db.size() / 4096);
    ASSERT_GT(pages, 10u);
    // A leaf of the file holding other rows: read as the page it is written for, it would
    // replace that page.
    const std::string leaf = db.substr(size_t(pages - 1) * 4096, 4096);
    struct Case {
        const char* what;
        uint32_t page, commit;
        uint32_t pageCount; // of the image
        size_t rows;
    };
    const Case cases[] = {
        {"a page number near 2^32", 0xfffffff0u, 0xfffffff0u, pages, 3000},
        {"a commit of 2^32 - 16 pages", 2, 0xfffffff0u, pages, 3000},
        {"a page beyond the file and the log", pages + 2, pages + 2, pages, 3000},
        {"the page after the file's last", pages + 1, pages + 1, pages + 1, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tables::FileImage image;
        ASSERT_TRUE(image.assign(db, test_support::LogOfOneFrame(4096, c.page, c.commit, leaf)));
        EXPECT_EQ(image.pageCount(), c.pageCount);
        EXPECT_LE(image.statedPageCount(), pages + 1);
        size_t rows = 0;
        const tables::PageRowsStats stats = tables::readTableRows(image, kEvents, {}, [&](const tables::StoredRow&) {
            ++rows;
            return true;
        });
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(stats.unreadablePages, 0);
    }
}

// A file whose page 1 is overwritten is read at the page size its pages tell, never at half of
// it (every start of a page is also the start of one half its size, and in a month of 43,205
// samples a few half pages begin like page headers) nor at a log's: a log of another page size
// is no log of the file and is not read at all.
TEST(PageRows, APageSizeLostWithPageOneIsTheOneThePagesTell)
{
    test_support::TempDir dir("page-rows");
    const archive::TimeMs march = archive::msOf(2024, 3, 1);
    {
        archive::DataTableWriter writer;
        ASSERT_TRUE(writer.open(dir.path(), {2024, 3}));
        ASSERT_TRUE(writer.begin());
        for (int i = 0; i < 43'205; ++i)
            ASSERT_TRUE(writer.append(march + (i / 6) * 10'000, 1 + i % 6, i % 4 ? i / 3.0 : double(i)));
        ASSERT_TRUE(writer.commit());
    }
    std::string db = BytesOf(dir.path() / "D2024-03.DB");
    ASSERT_EQ(db.substr(16, 2), std::string("\x10\x00", 2)) << "4096 bytes a page";
    for (size_t i = 0; i < 4096; ++i)
        db[i] = char(i * 131 + 7);
    struct Case {
        const char* what;
        std::string wal;
    };
    const Case cases[] = {
        {"no log", {}},
        {"a log of 8192 bytes a page", test_support::LogOfOneFrame(8192, 2, 2, db.substr(4096, 8192))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tables::FileImage image;
        ASSERT_TRUE(image.assign(db, c.wal));
        EXPECT_EQ(image.pageSize(), 4096u);
        EXPECT_EQ(image.walPages(), 0u);
        int64_t rows = 0;
        const tables::PageRowsStats stats =
            tables::readTableRows(image, archive::dataTableLayout("D2024-03"), {}, [&](const tables::StoredRow&) {
                ++rows;
                return true;
            });
        EXPECT_EQ(rows, 43'205);
        EXPECT_EQ(stats.unreadableCells, 0);
    }
}

// A file cut short: the rows whose cells lie before the cut are read, also from the page the cut
// ends in; the pages it took that the tree leads to are told.
TEST(PageRows, AFileCutShortGivesWhatItsPagesStillHold)
{
    test_support::TempDir dir("page-rows");
    const fs::path file = MakeLog(dir, 3000);
    const Read sound = ReadLog(file);
    ASSERT_EQ(sound.rowids.size(), 3000u);
    const auto size = fs::file_size(file);
    // Half of the last page: its pointers and the cells nearest them (the last rows written)
    // stay.
    fs::resize_file(file, size - 2048);
    const Read cut = ReadLog(file);
    ASSERT_GT(cut.rowids.size(), 2900u);
    ASSERT_LT(cut.rowids.size(), 3000u);
    EXPECT_EQ(cut.rowids.back(), 3000) << "the cells of the cut page that lie before the cut";
    EXPECT_GT(cut.stats.unreadableCells, 0) << "its cells past the cut are told";
    // Three pages short: those the tree leads to are pages lost.
    fs::resize_file(file, size - 3 * 4096);
    const Read shorter = ReadLog(file);
    EXPECT_LT(shorter.rowids.size(), cut.rowids.size());
    EXPECT_GT(shorter.stats.unreadablePages, 0);
}

// An overflow chain belongs to one cell: a second cell that leads into it (a crafted or garbled
// pointer) is no row, and the chain is not walked again for it.
TEST(PageRows, AnOverflowChainIsReadForOneCellOnly)
{
    test_support::TempDir dir("page-rows");
    tables::TableLayout layout;
    layout.name = "Notes";
    layout.columns = {{"Time", tables::ColumnType::DateTime}, {"Text", tables::ColumnType::Text, 0}};
    const fs::path file = dir.path() / "Notes.DB";
    {
        tables::Database db;
        ASSERT_TRUE(tables::openTableFile(db, file, tables::Database::Mode::CreateAnew, &layout)) << db.error();
        // Times 0 and 1 take no bytes of their own: each record is 20,457 bytes, of which a
        // 4096-byte page keeps the least SQLite keeps (489), so both cells fit one leaf.
        ASSERT_TRUE(db.exec("INSERT INTO Notes VALUES (0, printf('%.20452c', 'a')), (1, printf('%.20452c', 'b'))"))
            << db.error();
    }
    std::string bytes = BytesOf(file);
    const size_t leaf = 4096;
    ASSERT_EQ(uint8_t(bytes[leaf]), 13);
    ASSERT_EQ(uint8_t(bytes[leaf + 4]), 2);
    // A cell: the payload's size (3 bytes), the rowid (1), the 489 bytes kept, then the number
    // of its first overflow page. The second cell's is made the first's.
    const auto chainAt = [&](int k) {
        return leaf + ((uint8_t(bytes[leaf + 8 + 2 * k]) << 8) | uint8_t(bytes[leaf + 9 + 2 * k])) + 3 + 1 + 489;
    };
    bytes.replace(chainAt(1), 4, bytes.substr(chainAt(0), 4));
    tables::FileImage image;
    ASSERT_TRUE(image.assign(bytes));
    std::vector<std::string> texts;
    const tables::PageRowsStats stats = tables::readTableRows(image, layout, {}, [&](const tables::StoredRow& row) {
        texts.push_back(std::get<std::string>(row.values[1]));
        return true;
    });
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], std::string(20452, 'a'));
    EXPECT_EQ(stats.unreadableCells, 1);
}

} // namespace

// A leaf's header zeroed (its count, content start and free blocks lost): its pointers are read
// as an array up to where keys stop rising. SQLite leaves the pointers of deleted last cells
// beyond the array's end; where such a cell lies whole inside a free block (freed beside a block
// below it), its key still rises, but it stays deleted. Rows 1 to 50 of a log in one leaf.
TEST(PageRows, UnderAZeroedHeaderNoDeletedRowComesBack)
{
    struct Case {
        const char* what;
        std::string sql;
        std::vector<int64_t> left;
    };
    const std::string keep = "PRAGMA secure_delete=0; ";
    std::vector<int64_t> oddFrom40;
    for (int64_t r = 1; r <= 50; ++r)
        if (r < 40 || r % 2 != 0)
            oddFrom40.push_back(r);
    const Case cases[] = {
        {"the last row, lying inside a free block", keep + "UPDATE Events SET User = 'System i ktoś' WHERE rowid IN (10, 20); "
                                                          "DELETE FROM Events WHERE rowid = 10; DELETE FROM Events WHERE rowid = 50",
         Range(1, 49, 10, 10)},
        {"the last row, lying at the area's start", keep + "DELETE FROM Events WHERE rowid = 50", Range(1, 49)},
        {"rows before the last", keep + "DELETE FROM Events WHERE rowid IN (48, 49)", Range(1, 50, 48, 49)},
        {"every other row from 40, the last among them", keep + "DELETE FROM Events WHERE rowid >= 40 AND rowid % 2 = 0",
         oddFrom40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::TempDir dir("page-rows");
        const fs::path file = MakeLog(dir, 50, c.sql);
        std::string bytes = BytesOf(file);
        ASSERT_EQ(bytes.size(), 8192u) << "one leaf";
        bytes.replace(4096, 8, std::string(8, '\0'));
        tables::FileImage image;
        ASSERT_TRUE(image.assign(bytes));
        std::vector<int64_t> rowids;
        tables::readTableRows(image, kEvents, {}, [&](const tables::StoredRow& row) {
            rowids.push_back(row.rowid);
            return true;
        });
        EXPECT_EQ(rowids, c.left);
    }
}

// A cell garbled into one whose payload goes on in an overflow page names a leaf as that page;
// the chain does not hold (a leaf names no next page as an overflow page does), so the leaf is no
// overflow page: where the root moved and the pages no tree reaches are read by their keys, its
// rows are carried. A log of 2,000 rows: its root (page 2) swapped with its first leaf, then the
// lowest cell of that leaf made to overflow into the third leaf.
TEST(PageRows, ALeafAGarbledCellNamesAsItsOverflowIsStillRead)
{
    test_support::TempDir dir("page-rows");
    const fs::path file = MakeLog(dir, 2000);
    std::string bytes = BytesOf(file);
    const size_t ps = 4096;
    const auto u16 = [&](size_t at) { return U16(bytes, at); };
    const auto u32 = [&](size_t at) { return uint32_t((u16(at) << 16) | u16(at + 2)); };
    const auto start = [&](uint32_t n) { return size_t(n - 1) * ps; };
    ASSERT_EQ(uint8_t(bytes[start(2)]), 5) << "an interior root";
    const auto child = [&](size_t k) { return u32(start(2) + u16(start(2) + 12 + 2 * k)); };
    const uint32_t first = child(0), third = child(2);
    // The rowid of a leaf's cell k (a payload of fewer than 128 bytes: one byte for its size).
    const auto rowidOf = [&](uint32_t page, size_t k) {
        size_t at = start(page) + u16(start(page) + 8 + 2 * k) + 1;
        int64_t v = 0;
        while (uint8_t(bytes[at]) & 0x80)
            v = (v << 7) | (uint8_t(bytes[at++]) & 0x7f);
        return (v << 7) | uint8_t(bytes[at]);
    };
    const int64_t thirdFrom = rowidOf(third, 0), thirdTo = rowidOf(third, u16(start(third) + 3) - 1);
    ASSERT_GT(thirdTo - thirdFrom, 10);
    const std::string root = bytes.substr(start(2), ps);
    bytes.replace(start(2), ps, bytes.substr(start(first), ps));
    bytes.replace(start(first), ps, root);
    // The lowest cell of the leaf now at page 2: a payload of 4,062 bytes keeps 489 here, the
    // overflow page's number after them.
    const size_t leaf = start(2), cells = u16(leaf + 3), lowest = u16(leaf + 5);
    ASSERT_EQ(u16(leaf + 8 + 2 * (cells - 1)), lowest) << "the row written last lies lowest";
    bytes[leaf + lowest] = char(0x9f);
    bytes[leaf + lowest + 1] = char(0x5e);
    bytes[leaf + lowest + 2] = 0x7f;
    bytes.replace(leaf + lowest + 3 + 489, 4, std::string{char(third >> 24), char(third >> 16), char(third >> 8), char(third)});

    tables::FileImage image;
    ASSERT_TRUE(image.assign(bytes));
    std::vector<int64_t> rowids;
    const tables::PageRowsStats stats = tables::readTableRows(image, kEvents, {}, [&](const tables::StoredRow& row) {
        rowids.push_back(row.rowid);
        return true;
    });
    // The garbled cell and the one its overflow number was written into are lost, and told.
    const std::vector<int64_t> all = Range(1, 2000);
    std::vector<int64_t> lost;
    std::set_difference(all.begin(), all.end(), rowids.begin(), rowids.end(), std::back_inserter(lost));
    EXPECT_LE(lost.size(), 2u);
    EXPECT_GE(stats.unreadableCells, int64_t(lost.size()));
    EXPECT_EQ(std::count_if(lost.begin(), lost.end(), [&](int64_t r) { return r >= thirdFrom && r <= thirdTo; }), 0)
        << "rows of the leaf named as an overflow page lost";
}

// Bytes below the content area are left from before: an old cell there, followed by four loose
// bytes (more than one piece of them) and what reads as a free block naming the page's first, is
// no row of the page once its header and pointers are garbled. A log of 50 rows in one leaf, row 25
// deleted (its cell a free block); a copy of row 10's cell as row 60 left below the area.
TEST(PageRows, AnOldCellBelowTheAreaIsNoRowUnderAGarbledStart)
{
    test_support::TempDir dir("page-rows");
    const fs::path file = MakeLog(dir, 50, "PRAGMA secure_delete=0; DELETE FROM Events WHERE rowid = 25");
    std::string bytes = BytesOf(file);
    const size_t leaf = 4096;
    const auto u16 = [&](size_t at) { return U16(bytes, at); };
    const auto be16 = [](size_t v) { return std::string{char(v >> 8), char(v & 0xff)}; };
    const size_t content = u16(leaf + 5), firstFree = u16(leaf + 1);
    ASSERT_NE(firstFree, 0u);
    ASSERT_EQ(u16(leaf + 8 + 2 * 48), content);
    // Row 10's cell: its payload's size, its rowid (one byte each) and the record.
    const size_t row10 = u16(leaf + 8 + 2 * 9), length = 2 + uint8_t(bytes[leaf + row10]);
    ASSERT_EQ(uint8_t(bytes[leaf + row10 + 1]), 10);
    std::string old = bytes.substr(leaf + row10, length);
    old[1] = 60;
    const size_t block = content - 14, oldCell = block - 4 - length;
    bytes.replace(leaf + block, 4, be16(firstFree) + be16(14));
    bytes.replace(leaf + block - 4, 4, std::string(4, char(0xff)));
    bytes.replace(leaf + oldCell, length, old);
    std::mt19937 random(7);
    for (size_t at = 0; at < oldCell - 40; ++at)
        bytes[leaf + at] = char(random());

    tables::FileImage image;
    ASSERT_TRUE(image.assign(bytes));
    std::vector<int64_t> rowids;
    tables::readTableRows(image, kEvents, {}, [&](const tables::StoredRow& row) {
        rowids.push_back(row.rowid);
        return true;
    });
    EXPECT_EQ(rowids, Range(1, 50, 25, 25));
}

// A leaf's header and pointers garbled together with one cell, as when the first cell the
// pointers named went with them: at the area's end (the first row a log writes lies there) or
// among the others (a table written out of order). The way from the area's end down crosses the
// garbled cell: every other row is read, and the one garbled is told.
TEST(PageRows, UnderAGarbledStartTheWayCrossesAGarbledCell)
{
    for (const int garbled : {1, 25, 50}) {
        SCOPED_TRACE("row " + std::to_string(garbled));
        test_support::TempDir dir("page-rows");
        std::string bytes = BytesOf(MakeLog(dir, 50));
        const size_t leaf = 4096;
        // Row r's cell lies just below row r - 1's; row 1's ends the page.
        const auto cellOf = [&](int rowid) { return U16(bytes, leaf + 8 + 2 * size_t(rowid - 1)); };
        ASSERT_EQ(U16(bytes, leaf + 3), 50u);
        const size_t from = cellOf(garbled), to = garbled == 1 ? 4096 : cellOf(garbled - 1);
        std::mt19937 random{unsigned(garbled)};
        for (size_t at = 0; at < 8 + 2 * 50; ++at)
            bytes[leaf + at] = char(random());
        for (size_t at = from; at < to; ++at)
            bytes[leaf + at] = char(random());

        tables::FileImage image;
        ASSERT_TRUE(image.assign(bytes));
        std::vector<int64_t> rowids;
        const tables::PageRowsStats stats = tables::readTableRows(image, kEvents, {}, [&](const tables::StoredRow& row) {
            rowids.push_back(row.rowid);
            return true;
        });
        EXPECT_EQ(rowids, Range(1, 50, garbled, garbled));
        EXPECT_GE(stats.unreadableCells + stats.unreadablePages, 1);
    }
}

// A log of 512-byte pages (a tree three pages deep) with rows 1001 to 2000 and every fifth row after
// them deleted, the freed pages left as they lie: the pages of the tree and of its free list, as
// SQLite's own statistics tell them.
struct DeepLog {
    fs::path file;
    uint32_t root = 0;
    std::vector<uint32_t> interior, leaves, freeTrunks;
    std::vector<int64_t> live;
};

DeepLog MakeDeepLog(const test_support::TempDir& dir)
{
    DeepLog log;
    log.file = MakeLog(dir, 6000);
    {
        tables::Database db;
        EXPECT_TRUE(db.open(log.file, tables::Database::Mode::ReadWrite)) << db.error();
        EXPECT_TRUE(db.exec("PRAGMA journal_mode=DELETE; PRAGMA page_size=512; VACUUM; PRAGMA secure_delete=0; "
                            "DELETE FROM Events WHERE rowid BETWEEN 1001 AND 2000 OR (rowid > 2000 AND rowid % 5 = 0)"))
            << db.error();
        tables::Statement st;
        EXPECT_TRUE(db.prepare("SELECT pageno, pagetype FROM dbstat WHERE name = 'Events' ORDER BY path", st));
        while (st.step() == tables::Statement::Step::Row)
            (st.textAt(1) == "leaf" ? log.leaves : log.interior).push_back(uint32_t(st.int64At(0)));
        EXPECT_TRUE(db.prepare("SELECT rootpage FROM sqlite_schema WHERE name = 'Events'", st));
        EXPECT_EQ(st.step(), tables::Statement::Step::Row);
        log.root = uint32_t(st.int64At(0));
    }
    const std::string bytes = BytesOf(log.file);
    const auto u32 = [&](size_t at) { return uint32_t((U16(bytes, at) << 16) | U16(bytes, at + 2)); };
    for (uint32_t trunk = u32(32); trunk != 0; trunk = u32(size_t(trunk - 1) * 512))
        log.freeTrunks.push_back(trunk);
    log.live = Range(1, 6000, 1001, 2000);
    std::erase_if(log.live, [](int64_t r) { return r > 2000 && r % 5 == 0; });
    return log;
}

// Damages that leave no part of the tree unread but take what tells the table's tree from freed
// pages (page 1 with its free list, the root, the free list's fields), one or two at once: the
// trunks of the free list still name the freed pages, the root's children still hang together,
// so every row comes back and no deleted one. A rowid table's interior pages hold no rows: nothing
// is told lost.
TEST(PageRows, WhatTellsTheTreeFromFreedPagesLostAloneOrWithTheRoot)
{
    struct Case {
        const char* what;
        std::function<void(const DeepLog&)> damage;
    };
    const auto zero = [](const DeepLog& log, uint32_t page) {
        ASSERT_TRUE(test_support::OverwriteAt(log.file, uint64_t(page - 1) * 512, std::string(512, '\0')));
    };
    const auto copy = [](const DeepLog& log, uint32_t from, uint32_t to) {
        const std::string bytes = BytesOf(log.file).substr(size_t(from - 1) * 512, 512);
        ASSERT_TRUE(test_support::OverwriteAt(log.file, uint64_t(to - 1) * 512, bytes));
    };
    const Case cases[] = {
        {"the free list's trunk and count zeroed",
         [](const DeepLog& log) { ASSERT_TRUE(test_support::OverwriteAt(log.file, 32, std::string(8, '\0'))); }},
        {"page 1 zeroed", [&](const DeepLog& log) { zero(log, 1); }},
        {"page 1 and the root zeroed",
         [&](const DeepLog& log) {
             zero(log, 1);
             zero(log, log.root);
         }},
        {"page 1 zeroed and a leaf copied over the root",
         [&](const DeepLog& log) {
             zero(log, 1);
             copy(log, log.leaves[log.leaves.size() / 2], log.root);
         }},
        {"the free list's fields zeroed and a leaf copied over the root",
         [&](const DeepLog& log) {
             ASSERT_TRUE(test_support::OverwriteAt(log.file, 32, std::string(8, '\0')));
             copy(log, log.leaves[log.leaves.size() / 3], log.root);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::TempDir dir("page-rows");
        const DeepLog log = MakeDeepLog(dir);
        ASSERT_GE(log.interior.size(), 3u) << "the tree is three pages deep";
        ASSERT_FALSE(log.freeTrunks.empty());
        c.damage(log);
        tables::FileImage image;
        ASSERT_TRUE(image.load(log.file)) << image.why();
        std::vector<int64_t> rowids;
        const tables::PageRowsStats stats = tables::readTableRows(image, kEvents, {}, [&](const tables::StoredRow& row) {
            rowids.push_back(row.rowid);
            return true;
        });
        EXPECT_EQ(rowids, log.live);
        EXPECT_EQ(stats.unreadablePages, 0);
        EXPECT_EQ(stats.unreadableCells, 0);
    }
}

// A month of 6,000 samples by the archive writer: row i at Time March + (i / 6) * 10 s, Id
// 1 + i % 6, its Result i, so each row tells the key it was written under.
const archive::TimeMs kMarch = archive::msOf(2024, 3, 1);

fs::path WriteMonth(const test_support::TempDir& dir)
{
    archive::DataTableWriter writer;
    EXPECT_TRUE(writer.open(dir.path(), {2024, 3}));
    EXPECT_TRUE(writer.begin());
    for (int i = 0; i < 6000; ++i)
        EXPECT_TRUE(writer.append(kMarch + (i / 6) * 10'000, 1 + i % 6, double(i)));
    EXPECT_TRUE(writer.commit());
    return dir.path() / "D2024-03.DB";
}

// A cell of a month's page: where it is, its record and key, and the Result it holds.
struct MonthCell {
    uint32_t page = 0;
    size_t k = 0;
    test_support::RecordInPage record;
    int64_t time = 0, id = 0;
    int64_t result = 0;
};

// The cells of page n of a month (a leaf, or an interior page whose cells are rows too).
std::vector<MonthCell> CellsOfPage(const fs::path& file, uint32_t n)
{
    const std::string page = test_support::ReadPageOf(file, n);
    std::vector<MonthCell> cells;
    for (size_t k = 0;; ++k) {
        const auto r = test_support::RecordOfCell(page, n, k);
        if (!r || r->at.size() != 3)
            return cells;
        const auto integer = [&](size_t field) {
            int64_t v = int8_t(page[r->at[field]]); // signed, big-endian
            for (size_t b = 1; b < r->size(field); ++b)
                v = v * 256 + uint8_t(page[r->at[field] + b]);
            return r->types[field] == 8 ? 0 : r->types[field] == 9 ? 1 : v;
        };
        double result = 0;
        uint64_t bits = 0;
        if (r->types[2] == 7) {
            for (size_t b = 0; b < 8; ++b)
                bits = (bits << 8) | uint8_t(page[r->at[2] + b]);
            std::memcpy(&result, &bits, 8);
        } else {
            result = double(integer(2)); // an integral Result is stored as an integer
        }
        cells.push_back({n, k, *r, integer(0), integer(1), int64_t(result)});
    }
}

// The child of cell k of interior page n (a 12-byte header): the four bytes the cell begins with.
uint32_t ChildOf(const fs::path& file, uint32_t n, size_t k)
{
    const std::string page = test_support::ReadPageOf(file, n);
    const size_t at = U16(page, 12 + 2 * k);
    return uint32_t((U16(page, at) << 16) | U16(page, at + 2));
}

// Turns over bit `bit` (0 the lowest) of field `field` of a month's cell, the field's bytes kept.
bool FlipKeyBit(const fs::path& file, const MonthCell& c, size_t field, int bit)
{
    std::string page = test_support::ReadPageOf(file, c.page);
    const size_t width = c.record.size(field);
    if (size_t(bit / 8) >= width)
        return false;
    page[c.record.at[field] + width - 1 - size_t(bit / 8)] ^= char(1 << (bit % 8));
    return test_support::WritePageOf(file, c.page, page);
}

// What a month read from its pages gave: the Results carried, each checked against its key.
std::vector<int64_t> MonthResults(const fs::path& file, tables::PageRowsStats& stats)
{
    tables::FileImage image;
    EXPECT_TRUE(image.load(file)) << image.why();
    std::vector<int64_t> results;
    stats = tables::readTableRows(image, archive::dataTableLayout("D2024-03"), {}, [&](const tables::StoredRow& r) {
        const int64_t i = int64_t(std::get<double>(r.values[2]));
        results.push_back(i);
        EXPECT_EQ(std::get<int64_t>(r.values[0]), kMarch + (i / 6) * 10'000) << "a row under a key it did not hold";
        EXPECT_EQ(std::get<int64_t>(r.values[1]), 1 + i % 6) << "a row under a key it did not hold";
        return true;
    });
    return results;
}

// A key damaged on a page of a month, its header and pointers sound: no row is carried under a
// key it did not hold. A key that breaks its page's order is in doubt (the rows kept are those
// on every longest rising run); of two cells of one key nothing tells which was damaged (a key
// lowered onto the one before it looks like one raised onto the one after it), so neither is
// carried; a leaf's key equal to the divider above it is outside the leaf, and the divider,
// which may as well have been lowered onto it, is in doubt with it. The rows in doubt are told
// as not read; every other row is carried.
TEST(PageRows, NoRowIsCarriedUnderAKeyItDidNotHold)
{
    // A middle leaf's cell of Id `id`, away from the leaf's ends.
    const auto cellOfId = [](const std::vector<MonthCell>& cells, int64_t id, auto also) -> const MonthCell* {
        for (size_t k = 8; k + 8 < cells.size(); ++k)
            if (cells[k].id == id && also(cells[k]))
                return &cells[k];
        return nullptr;
    };
    const auto any = [](const MonthCell&) { return true; };
    const auto timeBit = [](int bit, bool set) {
        return [bit, set](const MonthCell& c) { return bool((c.time >> bit) & 1) == set; };
    };
    struct Case {
        const char* what;
        // Damages the month; the Results of the rows it puts in doubt.
        std::function<std::vector<int64_t>(const fs::path&, const std::vector<MonthCell>& leaf, uint32_t interior)>
            damage;
    };
    const auto flip = [&](int64_t id, size_t field, int bit, auto also) {
        return [=](const fs::path& file, const std::vector<MonthCell>& leaf, uint32_t) {
            const MonthCell* c = cellOfId(leaf, id, also);
            EXPECT_TRUE(c && FlipKeyBit(file, *c, field, bit));
            return c ? std::vector<int64_t>{c->result} : std::vector<int64_t>{};
        };
    };
    const Case cases[] = {
        {"an Id bit: 3 to 7, another variable's sample", flip(3, 1, 2, any)},
        {"an Id bit: 4 to 0", flip(4, 1, 2, any)},
        {"an Id bit: 4 to -124", flip(4, 1, 7, any)},
        {"a Time bit: 64 ms earlier", flip(4, 0, 6, timeBit(6, true))},
        {"a Time bit: 4,096 ms later", flip(4, 0, 12, timeBit(12, false))},
        {"a Time bit: 65,536 ms earlier", flip(4, 0, 16, timeBit(16, true))},
        {"a key raised onto the one three on",
         [&](const fs::path& file, const std::vector<MonthCell>& leaf, uint32_t) {
             const MonthCell* c = cellOfId(leaf, 2, any);
             EXPECT_TRUE(c && test_support::CopyKeyFields(file, c->page, c->k + 3, c->page, c->k, 2));
             return std::vector<int64_t>{c->result};
         }},
        {"an Id lowered onto the row before's: (T, 4) a second (T, 3)",
         [&](const fs::path& file, const std::vector<MonthCell>& leaf, uint32_t) {
             const MonthCell* c = cellOfId(leaf, 4, any);
             EXPECT_TRUE(c && test_support::CopyKeyFields(file, c->page, c->k - 1, c->page, c->k, 2));
             return std::vector<int64_t>{c->result - 1, c->result};
         }},
        {"a leaf's last key raised onto its parent's divider",
         [&](const fs::path& file, const std::vector<MonthCell>&, uint32_t interior) {
             const std::vector<MonthCell> dividers = CellsOfPage(file, interior);
             const MonthCell& d = dividers[dividers.size() / 2];
             const uint32_t left = ChildOf(file, interior, d.k);
             const std::vector<MonthCell> leaf = CellsOfPage(file, left);
             EXPECT_EQ(leaf.back().result + 1, d.result);
             EXPECT_TRUE(test_support::CopyKeyFields(file, interior, d.k, left, leaf.back().k, 2));
             return std::vector<int64_t>{leaf.back().result, d.result};
         }},
        {"a divider lowered onto its leaf's last key",
         [&](const fs::path& file, const std::vector<MonthCell>&, uint32_t interior) {
             const std::vector<MonthCell> dividers = CellsOfPage(file, interior);
             const MonthCell& d = dividers[dividers.size() / 2];
             const uint32_t left = ChildOf(file, interior, d.k);
             const std::vector<MonthCell> leaf = CellsOfPage(file, left);
             EXPECT_TRUE(test_support::CopyKeyFields(file, left, leaf.back().k, interior, d.k, 2));
             return std::vector<int64_t>{leaf.back().result, d.result};
         }},
        {"a leaf's first key lowered onto the divider before it",
         [&](const fs::path& file, const std::vector<MonthCell>&, uint32_t interior) {
             const std::vector<MonthCell> dividers = CellsOfPage(file, interior);
             const MonthCell& d = dividers[dividers.size() / 2];
             const uint32_t right = ChildOf(file, interior, d.k + 1);
             const std::vector<MonthCell> leaf = CellsOfPage(file, right);
             EXPECT_EQ(leaf.front().result, d.result + 1);
             EXPECT_TRUE(test_support::CopyKeyFields(file, interior, d.k, right, leaf.front().k, 2));
             return std::vector<int64_t>{d.result, leaf.front().result};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::TempDir dir("page-rows-test");
        const fs::path file = WriteMonth(dir);
        const std::vector<test_support::MiddlePage> leaves = test_support::LeafPages(file, 10);
        const std::vector<test_support::MiddlePage> interior = test_support::LeafPages(file, 2);
        ASSERT_GT(leaves.size(), 4u);
        ASSERT_EQ(interior.size(), 1u) << "one interior page above the leaves";
        const uint32_t n = uint32_t(leaves[leaves.size() / 2].start / 4096) + 1;
        std::vector<int64_t> doubted = c.damage(file, CellsOfPage(file, n), uint32_t(interior[0].start / 4096) + 1);
        ASSERT_FALSE(doubted.empty());
        std::sort(doubted.begin(), doubted.end());

        tables::PageRowsStats stats;
        const std::vector<int64_t> results = MonthResults(file, stats);
        std::vector<int64_t> expected;
        for (int64_t i = 0; i < 6000; ++i)
            if (!std::binary_search(doubted.begin(), doubted.end(), i))
                expected.push_back(i);
        EXPECT_EQ(results, expected);
        EXPECT_EQ(stats.unreadableCells, int64_t(doubted.size())) << "the rows in doubt told as not read";
        EXPECT_EQ(stats.unreadablePages, 0);
    }
}

// The right child of an interior page of a month three pages deep turned into a leaf of another
// subtree (one bit of its number, as it may be). The root's, into a leaf of the subtree it led to:
// the leaf's keys lie in the child's range, but it holds no more than its own, and the rest of the
// subtree hangs from no root, read as a tree of its own. The root's first child's, into a leaf
// past the root's divider: that leaf says nothing of the divider, which is carried. Every row is
// carried, none under another's key, and no loss is told where none was.
TEST(PageRows, ARightChildNamingAnotherSubtreesLeafLosesNoRow)
{
    // The interior page whose right child is garbled (0: the root, 1: its first child), and which
    // leaf of the root's right child it names instead.
    struct Case {
        int parent;
        const char* leaf;
    };
    const Case cases[] = {{0, "first"}, {0, "middle"}, {0, "last"}, {1, "first"}, {1, "middle"}, {1, "last"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.parent) + " " + c.leaf);
        test_support::TempDir dir("page-rows");
        const fs::path file = WriteMonth(dir);
        uint32_t root = 0;
        {
            tables::Database db;
            ASSERT_TRUE(db.open(file, tables::Database::Mode::ReadWrite)) << db.error();
            ASSERT_TRUE(db.exec("PRAGMA journal_mode=DELETE; PRAGMA page_size=1024; VACUUM")) << db.error();
            tables::Statement st;
            ASSERT_TRUE(db.prepare("SELECT rootpage FROM sqlite_schema WHERE name = 'D2024-03'", st));
            ASSERT_EQ(st.step(), tables::Statement::Step::Row);
            root = uint32_t(st.int64At(0));
        }
        const auto rightOf = [&](uint32_t n) {
            const std::string page = test_support::ReadPageOf(file, n);
            return uint32_t((U16(page, 8) << 16) | U16(page, 10));
        };
        const uint32_t right = rightOf(root);
        const std::string below = test_support::ReadPageOf(file, right);
        ASSERT_EQ(uint8_t(below[0]), 2) << "the right child is an interior page: the tree is three pages deep";
        const size_t cells = U16(below, 3);
        const size_t k = c.leaf == std::string("first") ? 0 : c.leaf == std::string("middle") ? cells / 2 : cells - 1;
        const uint32_t leaf = ChildOf(file, right, k);
        ASSERT_EQ(uint8_t(test_support::ReadPageOf(file, leaf)[0]), 10);
        const uint32_t parent = c.parent == 0 ? root : ChildOf(file, root, 0);
        std::string page = test_support::ReadPageOf(file, parent);
        ASSERT_EQ(uint8_t(page[0]), 2);
        for (int b = 0; b < 4; ++b)
            page[size_t(8 + b)] = char(uint8_t(leaf >> (24 - 8 * b)));
        ASSERT_TRUE(test_support::WritePageOf(file, parent, page));

        tables::PageRowsStats stats;
        const std::vector<int64_t> results = MonthResults(file, stats);
        std::vector<int64_t> all(6000);
        std::iota(all.begin(), all.end(), 0);
        EXPECT_EQ(results, all);
        EXPECT_EQ(stats.unreadableCells, 0);
        EXPECT_EQ(stats.unreadablePages, 0);
    }
}

// A rowid table of `rows` rows, row i (1 on) at Time March + i * 10 s: an alarm history (its index
// on Time and Count beside it) or an event log.
fs::path WriteRowidTable(const test_support::TempDir& dir, const tables::TableLayout& layout, int64_t rows = 2000)
{
    const fs::path file = dir.path() / (layout.name + ".DB");
    tables::Database db;
    EXPECT_TRUE(tables::openTableFile(db, file, tables::Database::Mode::CreateAnew, &layout)) << db.error();
    tables::Appender app;
    EXPECT_TRUE(app.open(db, layout)) << app.error();
    EXPECT_TRUE(app.begin());
    for (int64_t i = 1; i <= rows; ++i) {
        const tables::Value history[] = {kMarch + i * 10'000, int64_t{1000 + i % 7}, int64_t{i % 3}};
        const tables::Value events[] = {kMarch + i * 10'000, int64_t{1}, std::string_view("System"),
                                        std::string_view("Zdarzenie")};
        EXPECT_TRUE(app.append(layout.key.empty() ? std::span<const tables::Value>(events)
                                                  : std::span<const tables::Value>(history)))
            << app.error();
    }
    EXPECT_TRUE(app.commit());
    return file;
}

// Two cells of one rowid on a leaf of a rowid table, or one rowid out of its leaf's order. Where
// the table's index holds each row's key fields beside its rowid (the alarm history's, on Time and
// Count), it tells which of two cells of one Count holds it: that one is carried. Without one (the
// event log) neither is. Never a row under a rowid it did not hold.
TEST(PageRows, OfTwoCellsOfOneRowidTheIndexTellsWhichHoldsIt)
{
    const struct {
        const char* what;
        bool history;
        int from;             // the cell whose rowid the damaged cell takes, from it; 0: a bit of its own
        size_t inDoubtBefore; // rows in doubt besides the damaged one: those just before it
    } cases[] = {
        {"an alarm history: a Count lowered onto the one before", true, -1, 0},
        {"an alarm history: a Count raised onto the one after", true, 1, 0},
        {"an alarm history: a Count bit, out of the leaf's order", true, 0, 0},
        {"an event log: a rowid lowered onto the one before", false, -1, 1},
        {"an event log: a rowid bit, out of the leaf's order", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::TempDir dir("page-rows-test");
        const tables::TableLayout layout = c.history ? archive::alarmHistoryLayout("A2024-03") : kEvents;
        const fs::path file = WriteRowidTable(dir, layout);
        const std::vector<test_support::MiddlePage> leaves = test_support::LeafPages(file, 13);
        ASSERT_GT(leaves.size(), 4u);
        const uint32_t n = uint32_t(leaves[leaves.size() / 2].start / 4096) + 1;
        std::string page = test_support::ReadPageOf(file, n);
        // A cell's rowid: after its payload's size (one byte here), two bytes of varint.
        const auto rowidAt = [&](size_t k) { return U16(page, 8 + 2 * k) + 1; };
        const auto rowidOf = [&](size_t k) {
            const size_t at = rowidAt(k);
            return int64_t(((uint8_t(page[at]) & 0x7f) << 7) | uint8_t(page[at + 1]));
        };
        size_t k = 20;
        while (c.from == 0 && !(rowidOf(k) & 8))
            ++k;
        ASSERT_GE(uint8_t(page[rowidAt(k)]), 0x80) << "a rowid of two bytes";
        const int64_t damaged = rowidOf(k);
        if (c.from == 0)
            page[rowidAt(k) + 1] ^= 8;
        else
            page.replace(rowidAt(k), 2, page.substr(rowidAt(size_t(int(k) + c.from)), 2));
        ASSERT_TRUE(test_support::WritePageOf(file, n, page));

        tables::FileImage image;
        ASSERT_TRUE(image.load(file)) << image.why();
        std::vector<int64_t> rowids;
        const tables::PageRowsStats stats = tables::readTableRows(image, layout, {}, [&](const tables::StoredRow& r) {
            rowids.push_back(r.rowid);
            EXPECT_EQ(std::get<int64_t>(r.values[0]), kMarch + r.rowid * 10'000)
                << "a row under a rowid it did not hold";
            return true;
        });
        const int64_t from = damaged - int64_t(c.inDoubtBefore);
        EXPECT_EQ(rowids, Range(1, 2000, from, damaged));
        EXPECT_EQ(stats.unreadableCells, damaged - from + 1);
    }
}

// A divider moved past the keys beside it (a month's by one bit of its Time), still between its
// page's dividers before and after it: one above leaves, and the root's, above interior pages. Two rows or more beside it read in their own order and the order of the leaves
// around them, and one bit moves one key, so the divider is the one damaged: every row is carried.
// A month's divider is a row itself, in doubt (told); a rowid table's is a key alone, and nothing
// is lost.
TEST(PageRows, ADividerMovedPastTheKeysBesideItLosesNoneOfThem)
{
    // The tree of 512-byte pages, three deep, and its root.
    const auto deepen = [](const fs::path& file, const std::string& table) {
        tables::Database db;
        EXPECT_TRUE(db.open(file, tables::Database::Mode::ReadWrite)) << db.error();
        EXPECT_TRUE(db.exec("PRAGMA journal_mode=DELETE; PRAGMA page_size=512; VACUUM")) << db.error();
        tables::Statement st;
        EXPECT_TRUE(db.prepare("SELECT rootpage FROM sqlite_schema WHERE name = '" + table + "'", st));
        EXPECT_EQ(st.step(), tables::Statement::Step::Row);
        return uint32_t(st.int64At(0));
    };
    // A rowid table's interior cell k: its child, then its rowid as a varint of two bytes here.
    const auto rowidCellAt = [](const std::string& page, size_t k) { return U16(page, 12 + 2 * k) + 4; };
    const auto rowidOf = [](const std::string& page, size_t at) {
        return int64_t(((uint8_t(page[at]) & 0x7f) << 7) | uint8_t(page[at + 1]));
    };
    // Of the dividers of a page whose keys are `keys`, the one nearest the middle and its highest
    // bit whose flip moves it `up` or down by no more than 1/part of the way to its neighbour.
    const auto bitToFlip = [](const std::vector<int64_t>& keys, bool up, int part, int lowest, int highest) {
        for (size_t d = 0; d < keys.size() / 2; ++d)
            for (const size_t k : {keys.size() / 2 - d, keys.size() / 2 + d})
                for (int bit = highest; k > 0 && k + 1 < keys.size() && bit >= lowest; --bit) {
                    const int64_t flipped = keys[k] ^ (int64_t{1} << bit);
                    const int64_t way = up ? keys[k + 1] - keys[k] : keys[k] - keys[k - 1];
                    if ((flipped > keys[k]) == up && std::abs(flipped - keys[k]) * part <= way)
                        return std::pair<size_t, int>{k, bit};
                }
        return std::pair<size_t, int>{0, -1};
    };
    // `part`: how far toward its neighbour the divider moves, as a fraction; half the way makes
    // most of the page beside it lie past it, a quarter only its first or last few pages.
    const struct {
        bool month, overInterior;
        int part;
    } cases[] = {{true, false, 2}, {true, true, 2}, {true, true, 4}, {false, false, 2}, {false, true, 2}, {false, true, 4}};
    for (const auto& [month, overInterior, part] : cases) {
        for (const bool up : {false, true}) {
            SCOPED_TRACE(std::string(month ? "a month" : "an event log") +
                         (overInterior ? ", the root's divider" : ", a divider above leaves") + (up ? ", raised" : ", lowered") +
                         " 1/" + std::to_string(part) + " of the way");
            test_support::TempDir dir("page-rows-test");
            const fs::path file = month ? WriteMonth(dir) : WriteRowidTable(dir, kEvents, 6000);
            const uint32_t root = deepen(file, month ? "D2024-03" : "Events");
            ASSERT_EQ(uint8_t(test_support::ReadPageOf(file, root)[0]), month ? 2 : 5);
            ASSERT_GE(U16(test_support::ReadPageOf(file, root), 3), 3u);
            const uint32_t n = overInterior ? root : ChildOf(file, root, 2);
            std::string page = test_support::ReadPageOf(file, n);
            const size_t cells = U16(page, 3);
            int64_t doubted = -1;
            if (month) {
                const std::vector<MonthCell> dividers = CellsOfPage(file, n);
                std::vector<int64_t> times;
                for (const MonthCell& d : dividers)
                    times.push_back(d.time);
                // Rows of one Time are six: the divider moves by whole steps of 10 s.
                const auto [k, bit] = bitToFlip(times, up, part, 14, 30);
                ASSERT_GE(bit, 0);
                ASSERT_TRUE(FlipKeyBit(file, dividers[k], 0, bit));
                doubted = dividers[k].result;
            } else {
                // Its keys step by whole leaves of 16 rows: moved halfway to its neighbour.
                const size_t k = cells / 2;
                const int64_t key = rowidOf(page, rowidCellAt(page, k));
                const int64_t next = rowidOf(page, rowidCellAt(page, up ? k + 1 : k - 1));
                const int64_t moved = key + (next - key) / part + 1; // on no key of the pages below
                ASSERT_GE(std::abs(moved - key), 2) << "two rows or more beside it";
                const size_t at = rowidCellAt(page, k);
                page[at] = char(0x80 | (moved >> 7));
                page[at + 1] = char(moved & 0x7f);
                ASSERT_TRUE(test_support::WritePageOf(file, n, page));
            }

            if (month) {
                tables::PageRowsStats stats;
                const std::vector<int64_t> results = MonthResults(file, stats);
                std::vector<int64_t> expected;
                for (int64_t i = 0; i < 6000; ++i)
                    if (i != doubted)
                        expected.push_back(i);
                EXPECT_EQ(results, expected);
                EXPECT_EQ(stats.unreadableCells, 1) << "the divider in doubt";
                EXPECT_EQ(stats.unreadablePages, 0);
            } else {
                tables::FileImage image;
                ASSERT_TRUE(image.load(file)) << image.why();
                std::vector<int64_t> rowids;
                const tables::PageRowsStats stats = tables::readTableRows(image, kEvents, {}, [&](const tables::StoredRow& r) {
                    rowids.push_back(r.rowid);
                    return true;
                });
                EXPECT_EQ(rowids, Range(1, 6000));
                EXPECT_EQ(stats.unreadableCells, 0);
                EXPECT_EQ(stats.unreadablePages, 0);
            }
        }
    }
}
