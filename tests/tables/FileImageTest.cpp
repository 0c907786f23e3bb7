// A file and its log read by pages while another program changes them: a checkpoint that
// truncates the log under the reading, pages written anew between the check of a tree and the
// reading of its rows. No reader crashes or runs on; what was read of files cut meanwhile is
// no verdict.
#include "common/archive/Archive.h"
#include "common/archive/TableLogs.h"
#include "platform/tables/LogVerdict.h"
#include "platform/tables/PageRows.h"
#include "platform/tables/TreeCheck.h"
#include "tests/support/DamagedFile.h"
#include "tests/support/TempDir.h"
#include "tests/support/TiedChild.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;
using namespace platform::tables;

namespace {

struct TempFolder : test_support::TempDir {
    TempFolder() : TempDir("file-image-test") {}
};

// Rows made by SQL over a counter i, their commits left in the -wal when `inLog`.
void fill(const fs::path& file, const TableLayout& layout, const std::string& insert, bool inLog)
{
    {
        Database db;
        ASSERT_TRUE(openTableFile(db, file, Database::Mode::CreateAnew, &layout)) << db.error();
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    const std::string sql = "PRAGMA wal_autocheckpoint=0; " + insert;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    if (inLog)
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(db);
}

} // namespace

// The month's last commits in its log; the log truncated once the file and the log were loaded,
// as a checkpoint of another program truncates it. The trees no longer read, and that is no
// damage of the table nor a fault of its log: the verdict is none, for now. A page gone stays
// gone, even once the log is there again (written anew): a reader never finds a page missing
// once and there the next time.
TEST(FileImageTest, ALogCutUnderTheReadingGivesNoVerdict)
{
    TempFolder dir;
    const TableLayout month = archive::dataTableLayout("D2024-03");
    const fs::path file = dir.path() / "D2024-03.DB";
    fill(file, month,
         "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 19999) "
         "INSERT INTO \"D2024-03\" SELECT " +
             std::to_string(archive::msOf(2024, 3, 1)) + " + i * 60000, 1 + i % 7, i / 3.0 FROM n",
         true);
    const std::string log = test_support::FileBytes(file.string() + "-wal");
    ASSERT_GT(log.size(), 32u) << "the commits are in the log";

    FileImage alone, withLog;
    ASSERT_TRUE(alone.load(file, nullptr, false));
    ASSERT_TRUE(withLog.load(file));
    ASSERT_GT(withLog.walPages(), 0u);
    std::vector<TreeRoot> trees;
    std::string why;
    ASSERT_TRUE(schemaTreesOf(withLog, trees, why) && checkImage(withLog, trees, month, why)) << why;
    EXPECT_FALSE(withLog.changed());
    uint32_t logged = 0;
    for (uint32_t n = 1; n <= withLog.pageCount() && logged == 0; ++n)
        logged = withLog.fromWal(n) ? n : 0;

    fs::resize_file(file.string() + "-wal", 0);
    withLog.clearCache();
    EXPECT_FALSE(checkImage(withLog, trees, month, why));
    EXPECT_TRUE(withLog.changed());
    EXPECT_FALSE(alone.changed()) << "the file itself was not cut";
    const LogVerdict v = judgeImages(alone, withLog, month, archive::logPolicyOf(month));
    EXPECT_EQ(v.kind, LogVerdict::Kind::Unread) << v.fault << v.damage;
    int64_t rows = 0;
    readTableRows(withLog, month, {}, [&](const StoredRow&) { return ++rows, true; });

    std::ofstream(file.string() + "-wal", std::ios::binary | std::ios::trunc) << log;
    EXPECT_TRUE(withLog.page(logged).empty()) << "page " << logged << " of the log, gone once";
    EXPECT_EQ(withLog.validBytes(logged), 0u);
}

// A table's pages written anew after its trees were checked and before its rows are read (the
// check holds no read of files another program writes): a cell now says its record runs on for
// two gigabytes through an overflow page that leads to itself. The rows' reading ends at once,
// the cell not read, rather than following the chain round as far as the size says.
TEST(FileImageTest, AChainReadAgainNeverRunsPastTheFile)
{
    TempFolder dir;
    const TableLayout history = archive::alarmHistoryLayout("A2024-03");
    const fs::path file = dir.path() / "A2024-03.DB";
    fill(file, history,
         "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 2999) "
         "INSERT INTO \"A2024-03\" (Time, Id, Event) SELECT " +
             std::to_string(archive::msOf(2024, 3, 1)) + " + i * 60000, 10 + i % 7, i % 3 FROM n",
         false);
    FileImage image;
    ASSERT_TRUE(image.load(file));
    std::vector<TreeRoot> trees;
    std::string why;
    ASSERT_TRUE(schemaTreesOf(image, trees, why) && checkImage(image, trees, history, why)) << why;
    const auto tree = [&](const std::string& name) {
        return *std::find_if(trees.begin(), trees.end(), [&](const TreeRoot& t) { return t.name == name; });
    };

    // Two full leaves of the history (the counter's table has a leaf of one row).
    std::vector<test_support::MiddlePage> leaves = test_support::LeafPages(file, 13);
    std::erase_if(leaves, [](const test_support::MiddlePage& p) { return p.cells < 100; });
    ASSERT_GE(leaves.size(), 2u);
    const uint32_t size = leaves[0].size, leaf = uint32_t(leaves[0].start / size) + 1,
                   loop = uint32_t(leaves[1].start / size) + 1;
    std::string page = test_support::ReadPageOf(file, leaf);
    // The lowest cell of the leaf, made its first: a size whose part kept on the page is the
    // least SQLite keeps (489 bytes of 4096), then its rowid, then the overflow page.
    size_t lowest = size;
    for (size_t k = 0; k < leaves[0].cells; ++k)
        lowest = std::min<size_t>(lowest, (uint8_t(page[8 + 2 * k]) << 8) | uint8_t(page[9 + 2 * k]));
    ASSERT_EQ(size, 4096u);
    const uint64_t local = (size - 12) * 32 / 255 - 23, recordSize = local + uint64_t(size - 4) * (1u << 19);
    ASSERT_LE(lowest + 6 + local + 4, size);
    std::string cell;
    for (int shift = 28; shift > 0; shift -= 7)
        cell += char(0x80 | ((recordSize >> shift) & 0x7f));
    cell += char(recordSize & 0x7f);
    cell += '\x01';
    page.replace(lowest, cell.size(), cell);
    page.replace(lowest + cell.size() + local, 4, std::string{char(loop >> 24), char(loop >> 16), char(loop >> 8), char(loop)});
    page.replace(8, 2, std::string{char(lowest >> 8), char(lowest)});
    ASSERT_TRUE(test_support::WritePageOf(file, leaf, page));
    std::string next = test_support::ReadPageOf(file, loop);
    next.replace(0, 4, std::string{char(loop >> 24), char(loop >> 16), char(loop >> 8), char(loop)});
    ASSERT_TRUE(test_support::WritePageOf(file, loop, next));

    EXPECT_TRUE(test_support::InChildUnder1GiB([&] {
        return !indexAgrees(image, tree("A2024-03"), tree("A2024-03_key"), std::vector<int>{0, -1}, why);
    }));
}
