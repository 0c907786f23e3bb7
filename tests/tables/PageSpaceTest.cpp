// Every byte of a page's content area accounted for: a cell count lowered, a free block field or a
// loose byte count changed leave the cells whole but no longer add up. The structure check
// refuses each such page with a reason, and the salvage carries every row the table held. A page
// sqlite3 left after deletions (a stale pointer past the count, free blocks) is sound and gives
// back no deleted row.
#include "common/archive/Archive.h"
#include "platform/tables/PageRows.h"
#include "platform/tables/TreeCheck.h"
#include "tests/support/DamagedFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <functional>
#include <set>
#include <string>

namespace fs = std::filesystem;
using namespace platform::tables;

namespace {

struct TempFolder : test_support::TempDir {
    TempFolder() : TempDir("page-space-test") {}
};

uint32_t U16(const std::string& p, size_t at) { return (uint32_t(uint8_t(p[at])) << 8) | uint8_t(p[at + 1]); }
std::string Be16(uint32_t v) { return {char(v >> 8), char(v)}; }

// A table of `layout` filled by `fill` through sqlite3, its deleted cells left where they lay.
struct Written {
    TableLayout layout;
    fs::path file;
    std::set<std::string> rows; // as SQLite reads them
};

std::set<std::string> SqliteRows(const fs::path& file, const TableLayout& layout)
{
    std::set<std::string> rows;
    Database db;
    Statement st;
    EXPECT_TRUE(db.open(file, Database::Mode::ReadCopy)) << db.error();
    // Reals in full, as the salvage's rows give them.
    std::string fields;
    for (const Column& c : layout.columns)
        fields += (fields.empty() ? "" : ", ") + std::string("CASE typeof(\"") + c.name + "\") WHEN 'real' THEN printf('%.17g', \"" +
                  c.name + "\") ELSE \"" + c.name + "\" END";
    EXPECT_TRUE(db.prepare("SELECT " + fields + " FROM \"" + layout.name + "\"", st)) << db.error();
    while (st.step() == Statement::Step::Row) {
        std::string text;
        for (int f = 0; f < st.columnCount(); ++f)
            text += (f ? "|" : "") + std::string(st.textAt(f));
        rows.insert(text);
    }
    return rows;
}

// What the salvage reads from the pages, in the same text.
struct Salvaged {
    std::set<std::string> rows;
    PageRowsStats stats;
};
Salvaged SalvageOf(const fs::path& file, const TableLayout& layout)
{
    Salvaged s;
    FileImage image;
    EXPECT_TRUE(image.load(file)) << image.why();
    s.stats = readTableRows(image, layout, {}, [&](const StoredRow& row) {
        std::string text;
        for (size_t f = 0; f < row.values.size(); ++f) {
            const StoredValue& v = row.values[f];
            std::string value;
            if (const auto* i = std::get_if<int64_t>(&v)) {
                value = std::to_string(*i);
            } else if (const auto* d = std::get_if<double>(&v)) {
                char text[32];
                std::snprintf(text, sizeof text, "%.17g", *d);
                value = text;
            } else if (const auto* t = std::get_if<std::string>(&v)) {
                value = *t;
            }
            // An auto-increment field is stored as NULL: the rowid holds it.
            if (layout.columns[f].type == ColumnType::AutoIncrement)
                value = std::to_string(row.rowid);
            text += (f ? "|" : "") + value;
        }
        s.rows.insert(text);
        return true;
    });
    return s;
}

std::string Checked(const fs::path& file, const TableLayout& layout)
{
    Database db;
    std::string why;
    int code = 0;
    if (!db.open(file, Database::Mode::ReadOnly) || !db.beginRead())
        return "not opened: " + db.error();
    return checkTableFile(db, layout, why, code) ? std::string() : why;
}

// A month (a table stored in key order: pages 10 and 2) and an alarm history (rowids: 13 and 5),
// each of three levels' worth of rows with every seventh and a run of them deleted by sqlite3,
// which leaves free blocks and pointers past the counts as they lay.
Written Month(const TempFolder& dir)
{
    Written w{archive::dataTableLayout("D2026-09"), dir.path() / "D2026-09.DB", {}};
    Database db;
    EXPECT_TRUE(openTableFile(db, w.file, Database::Mode::CreateAnew, &w.layout)) << db.error();
    EXPECT_TRUE(db.exec("PRAGMA secure_delete=0")) << db.error();
    EXPECT_TRUE(db.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 5999) "
                        "INSERT INTO \"D2026-09\" SELECT (i * 7919) % 6000 * 1000, 1 + i % 3, i / 4.0 FROM n"))
        << db.error();
    EXPECT_TRUE(db.exec("DELETE FROM \"D2026-09\" WHERE \"Time\" / 1000 % 7 = 0 OR \"Time\" BETWEEN 2000000 AND 2100000"));
    db.close();
    w.rows = SqliteRows(w.file, w.layout);
    return w;
}

Written History(const TempFolder& dir)
{
    Written w{archive::alarmHistoryLayout("A2026-09"), dir.path() / "A2026-09.DB", {}};
    Database db;
    EXPECT_TRUE(openTableFile(db, w.file, Database::Mode::CreateAnew, &w.layout)) << db.error();
    EXPECT_TRUE(db.exec("PRAGMA secure_delete=0")) << db.error();
    EXPECT_TRUE(db.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 5999) "
                        "INSERT INTO \"A2026-09\" (\"Time\", \"Id\", \"Event\") SELECT i * 60000, 1000 + i % 7, i % 3 FROM n"))
        << db.error();
    EXPECT_TRUE(db.exec("DELETE FROM \"A2026-09\" WHERE \"Count\" % 7 = 0 OR \"Count\" BETWEEN 2000 AND 2100"));
    db.close();
    w.rows = SqliteRows(w.file, w.layout);
    return w;
}

// A page of the table's tree and its header.
struct Page {
    uint32_t n = 0;
    std::string bytes;
    uint32_t cells() const { return U16(bytes, 3); }
    uint32_t freeBlock() const { return U16(bytes, 1); }
    uint32_t pointer(uint32_t k) const { return U16(bytes, (bytes[0] == 2 || bytes[0] == 5 ? 12 : 8) + 2 * k); }
};

// The first page of the type (past the schema's) that `fits`.
Page PageOf(const fs::path& file, uint8_t type, const std::function<bool(const Page&)>& fits)
{
    const uint64_t pages = fs::file_size(file) / 4096;
    for (uint32_t n = 2; n <= pages; ++n) {
        Page p{n, test_support::ReadPageOf(file, n)};
        if (uint8_t(p.bytes[0]) == type && fits(p))
            return p;
    }
    return {};
}

// Whether the pointer slot past the count still names a cell: a live one (a copy of a pointer
// before it) or one deleted.
bool StalePointerPastCount(const Page& p) { return p.pointer(p.cells()) != 0; }

} // namespace

// The fixtures as sqlite3 left them are sound: the check passes them and the salvage gives the
// rows SQLite reads, whatever the pointers past the counts name.
TEST(PageSpaceTest, PagesSqliteLeftAfterDeletionsAreSoundAndGiveNoDeletedRow)
{
    TempFolder dir;
    for (const Written& w : {Month(dir), History(dir)}) {
        SCOPED_TRACE(w.layout.name);
        const uint8_t leaf = w.layout.clustered() ? 10 : 13;
        const Page stale = PageOf(w.file, leaf, StalePointerPastCount);
        ASSERT_NE(stale.n, 0u) << "a leaf with a pointer past its count";
        EXPECT_EQ(Checked(w.file, w.layout), "");
        const Salvaged s = SalvageOf(w.file, w.layout);
        EXPECT_EQ(s.rows, w.rows);
        EXPECT_EQ(s.stats.unreadableCells + s.stats.unreadablePages, 0);
    }
}

// One header field of a page changed: the check names the page, the salvage carries every row.
TEST(PageSpaceTest, AHeaderFieldChangedIsRefusedByTheCheckAndCostsTheSalvageNoRow)
{
    static constexpr const char* kLoose = "wolnych bajtów poza komórkami i wolnymi blokami";
    static constexpr const char* kChain = "łańcuch wolnych bloków jest uszkodzony";
    static constexpr const char* kTwice = "należy do dwóch komórek lub wolnych bloków";
    struct Case {
        std::string what;
        bool interior;                              // the tree's interior page instead of a leaf
        std::function<bool(const Page&)> fits;      // which page
        size_t at;                                  // the header's field
        std::function<std::string(const Page&)> to; // its new bytes
        std::vector<const char*> reasons;           // one of them
    };
    const auto any = [](const Page& p) { return p.cells() > 3; };
    const auto withBlock = [](const Page& p) { return p.freeBlock() != 0 && p.cells() > 40; };
    const auto count = [](int delta) {
        return [delta](const Page& p) { return Be16(uint32_t(int(p.cells()) + delta)); };
    };
    const auto block = [](int delta) {
        return [delta](const Page& p) { return Be16(uint32_t(int(p.freeBlock()) + delta)); };
    };
    std::vector<Case> cases = {
        {"a leaf's count lowered by one", false, any, 3, count(-1), {kLoose}},
        {"a leaf's count with its highest bit cleared", false, any, 3,
         [](const Page& p) { return Be16(p.cells() & ~std::bit_floor(p.cells())); }, {kLoose}},
        {"an interior page's count lowered by one", true, any, 3, count(-1), {kLoose}},
        {"a leaf's first free block unnamed", false, withBlock, 1, [](const Page&) { return Be16(0); }, {kLoose}},
        {"a leaf's first free block naming a named cell", false, withBlock, 1,
         [](const Page& p) { return Be16(p.pointer(1)); }, {kChain, kTwice}},
        {"a leaf's loose bytes counted one more", false, any, 7,
         [](const Page& p) { return std::string(1, char(p.bytes[7] + 1)); }, {kLoose}},
        {"a leaf's loose bytes counted eight more", false, any, 7,
         [](const Page& p) { return std::string(1, char(p.bytes[7] + 8)); }, {kLoose}},
    };
    for (const int delta : {1, -1, 8, -8})
        cases.push_back({"a leaf's first free block moved by " + std::to_string(delta), false, withBlock, 1, block(delta),
                         {kChain, kTwice, kLoose}});
    TempFolder dir;
    for (const Written& sound : {Month(dir), History(dir)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(sound.layout.name + ": " + c.what);
            TempFolder copy;
            const fs::path file = copy.path() / sound.file.filename();
            fs::copy_file(sound.file, file);
            const uint8_t type = sound.layout.clustered() ? (c.interior ? 2 : 10) : (c.interior ? 5 : 13);
            const Page p = PageOf(file, type, c.fits);
            ASSERT_NE(p.n, 0u);
            ASSERT_TRUE(test_support::OverwriteAt(file, uint64_t(p.n - 1) * 4096 + c.at, c.to(p)));
            const std::string why = Checked(file, sound.layout);
            EXPECT_NE(why.find("strona " + std::to_string(p.n) + " tabeli " + sound.layout.name + ": "), std::string::npos)
                << why;
            EXPECT_TRUE(std::any_of(c.reasons.begin(), c.reasons.end(),
                                    [&](const char* r) { return why.find(r) != std::string::npos; }))
                << why;
            const Salvaged s = SalvageOf(file, sound.layout);
            EXPECT_EQ(s.rows, sound.rows);
            EXPECT_EQ(s.stats.rows, int64_t(sound.rows.size()));
        }
    }
}
