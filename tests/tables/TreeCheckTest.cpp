// The check of a file's b-trees read beside SQLite: every shape SQLite writes passes (a sound
// table must never be called damaged), and pages that belong nowhere, or twice, do not.
#include "common/archive/Archive.h"
#include "platform/tables/TreeCheck.h"
#include "tests/support/DamagedFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <string>

namespace fs = std::filesystem;
using namespace platform::tables;

namespace {

struct TempFolder : test_support::TempDir {
    TempFolder() : TempDir("tree-check-test") {}
};

// The trees SQLite names, as "name:page:index-kind:key fields" lines, page 1's own first; the
// key fields of a table stored in key order are the columns SQLite says its key holds.
std::string sqliteTrees(Database& db)
{
    std::string text = "sqlite_schema:1:0:0\n";
    Statement st;
    if (!db.prepare("SELECT s.name, s.rootpage, s.type = 'index' OR coalesce(l.wr, 0), "
                    "CASE WHEN l.wr THEN (SELECT count(*) FROM pragma_table_info(s.name) WHERE pk) ELSE 0 END "
                    "FROM sqlite_schema s LEFT JOIN pragma_table_list l ON l.schema = 'main' AND l.name = s.name "
                    "WHERE s.rootpage > 0",
                    st))
        return "not read: " + db.error();
    while (st.step() == Statement::Step::Row)
        text += std::string(st.textAt(0)) + ":" + std::to_string(st.int64At(1)) + ":" + std::to_string(st.int64At(2)) +
                ":" + std::to_string(st.int64At(3)) + "\n";
    return text;
}

std::string treesText(const std::vector<TreeRoot>& trees)
{
    std::string text;
    for (const TreeRoot& t : trees)
        text += t.name + ":" + std::to_string(t.page) + ":" + (t.indexKind ? "1" : "0") + ":" +
                std::to_string(t.keyFields) + "\n";
    return text;
}

// Opens `file` as a reader does and checks it; the reason, empty when sound. The same file read
// without SQLite (its schema from the pages, the log laid over them) must give the same verdict.
std::string checked(const fs::path& file, const TableLayout& layout)
{
    Database db;
    if (!db.open(file, Database::Mode::ReadOnly) || !db.beginRead()) {
        if (db.damageReason().empty())
            return "not opened: " + db.error();
        // A file SQLite refuses for its header: damage the pages tell in the same words.
        EXPECT_TRUE(db.damaged());
        FileImage image;
        std::vector<TreeRoot> trees;
        std::string why;
        EXPECT_TRUE(image.load(file) && schemaTreesOf(image, trees, why)) << why;
        EXPECT_FALSE(checkImage(image, trees, layout, why));
        EXPECT_EQ(why, db.damageReason());
        return db.damageReason();
    }
    std::string why;
    int code = 0;
    const bool sound = checkTableFile(db, layout, why, code);
    FileImage image;
    std::vector<TreeRoot> trees;
    std::string pagesWhy;
    EXPECT_TRUE(image.load(db.path())) << image.why();
    if (schemaTreesOf(image, trees, pagesWhy)) {
        EXPECT_EQ(treesText(trees), sqliteTrees(db)) << "the schema read from the pages";
        EXPECT_EQ(checkImage(image, trees, layout, pagesWhy), sound) << pagesWhy;
    } else {
        EXPECT_FALSE(sound) << "the schema did not read from the pages: " << pagesWhy;
    }
    if (sound)
        return {};
    return why.empty() ? "no reason" : why;
}

bool execAll(Database& db, std::initializer_list<std::string> sql)
{
    for (const std::string& s : sql)
        if (!db.exec(s))
            return false;
    return true;
}

// Rows of a month in one transaction: `from` to `to` at one-second steps.
bool fillMonth(Database& db, const std::string& table, int64_t from, int64_t to)
{
    return execAll(db, {"BEGIN", "WITH RECURSIVE n(i) AS (SELECT " + std::to_string(from) +
                                     " UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(to - 1) +
                                     ") INSERT INTO \"" + table + "\" SELECT i * 1000, 1, i FROM n",
                        "COMMIT"});
}

// The first value of a pragma over the file.
std::string pragmaOf(const fs::path& file, const std::string& pragma)
{
    Database db;
    Statement st;
    if (!db.open(file, Database::Mode::ReadOnly) || !db.prepare("PRAGMA " + pragma, st) ||
        st.step() != Statement::Step::Row)
        return "not read: " + db.error();
    return std::string(st.textAt(0));
}

} // namespace

TEST(TreeCheckTest, EveryShapeSQLiteWritesPasses)
{
    const TableLayout month = archive::dataTableLayout("D2026-09");
    const TableLayout history = archive::alarmHistoryLayout("A2026-09");
    const TableLayout alarm = archive::alarmLayout();
    const struct {
        const char* what;
        const TableLayout& layout;
        std::function<bool(Database& db)> fill;
    } shapes[] = {
        {"an empty month", month, [](Database&) { return true; }},
        {"a month of three levels", month, [&](Database& db) { return fillMonth(db, month.name, 0, 80000); }},
        {"a month with free pages after deletions", month,
         [&](Database& db) {
             return fillMonth(db, month.name, 0, 30000) &&
                    db.exec("DELETE FROM \"D2026-09\" WHERE \"Time\" BETWEEN 5000000 AND 15000000");
         }},
        {"an alarm history with its index and its counter", history,
         [&](Database& db) {
             return execAll(db, {"WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999) "
                                 "INSERT INTO \"A2026-09\" (\"Time\", \"Id\", \"Event\") SELECT i * 60000, 10 + i % 7, "
                                 "i % 3 FROM n",
                                 "DELETE FROM \"A2026-09\" WHERE \"Count\" % 5 = 0"});
         }},
        // Keys compared on their integers straight from the records: every width and both signs,
        // the constants 0 and 1, and beside them an index over reals, integers and NULLs.
        {"keys of every width and sign, and an index over values of every kind", month,
         [&](Database& db) {
             return execAll(
                 db, {"CREATE INDEX \"extra\" ON \"D2026-09\" (\"Result\", \"Id\")", "BEGIN",
                      "WITH RECURSIVE b(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM b WHERE i < 61), "
                      "n(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM n WHERE j < 9), "
                      "s(v) AS (VALUES (1), (-1)), d(k) AS (VALUES (-2), (-1), (0), (1), (2)) "
                      "INSERT OR IGNORE INTO \"D2026-09\" SELECT s.v * ((1 << b.i) + d.k), n.j - 5, "
                      "CASE (b.i + n.j) % 4 WHEN 0 THEN NULL WHEN 1 THEN s.v * b.i * 0.25 "
                      "WHEN 2 THEN s.v * (1 << b.i) ELSE d.k END FROM b, n, s, d",
                      "COMMIT"});
         }},
        {"an index over texts longer than a page", alarm,
         [&](Database& db) {
             return execAll(db, {"CREATE INDEX \"opis\" ON \"Alarm\" (\"Descript\", \"Id\")",
                                 "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 199) "
                                 "INSERT INTO \"Alarm\" SELECT i, 1, 'G', 'N', printf('%.*c', 100 + i * 53 % 9000, "
                                 "char(65 + i % 26)) FROM n"});
         }},
        // Pointer map pages stand among the tables' (every entry of a kind: roots, free pages,
        // first and later overflow pages, other pages of a tree).
        {"a month of two pointer maps, with free pages after deletions", month,
         [&](Database& db) {
             return execAll(db, {"PRAGMA auto_vacuum=INCREMENTAL", "VACUUM"}) && fillMonth(db, month.name, 0, 200000) &&
                    db.exec("DELETE FROM \"D2026-09\" WHERE \"Time\" BETWEEN 5000000 AND 15000000");
         }},
        {"rows longer than a page, with a pointer map", alarm,
         [&](Database& db) {
             return execAll(db, {"PRAGMA auto_vacuum=FULL", "VACUUM",
                                 "INSERT INTO \"Alarm\" VALUES (11, 1, 'G', 'N', printf('%.*c', 20000, 'x'))",
                                 "INSERT INTO \"Alarm\" VALUES (12, 1, 'G', 'N', printf('%.*c', 5000, 'y'))"});
         }},
        // Keys declared every way SQLite takes them (a column named twice is kept once), over rows
        // that share their keys' first fields and fall in the fields after them.
        {"tables stored in key order, their keys declared every way", month,
         [&](Database& db) {
             return execAll(
                 db,
                 {"CREATE TABLE k1 (a INTEGER PRIMARY KEY, b) WITHOUT ROWID",
                  "CREATE TABLE \"k,2(\" (\"x(\" INTEGER, /* PRIMARY KEY (z) */ \"y,z\" TEXT, c -- a, PRIMARY KEY\n"
                  ", CONSTRAINT \"pk\" PRIMARY KEY (\"y,z\", [x(], `y,z`)) WITHOUT ROWID",
                  "CREATE TABLE k3 (\")\" DEFAULT ',', p TEXT NOT NULL CONSTRAINT one PRIMARY KEY, "
                  "q CHECK (q <> 'PRIMARY KEY')) WITHOUT ROWID",
                  "CREATE TABLE k4 (a, b, c, UNIQUE (c), PRIMARY KEY (a COLLATE BINARY, b)) WITHOUT ROWID",
                  // More integer fields in the key than are compared straight from the records.
                  "CREATE TABLE k5 (a INTEGER, b INTEGER, c INTEGER, d, PRIMARY KEY (a, b, c)) WITHOUT ROWID",
                  "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 2999) "
                  "INSERT INTO k5 SELECT 7, i / 1000, i, -i FROM n",
                  "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 2999) "
                  "INSERT INTO \"k,2(\" SELECT i, printf('%c', 65 + i / 500), -i FROM n",
                  "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 2999) "
                  "INSERT INTO k4 SELECT i / 100, i % 100, -i FROM n",
                  "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999) "
                  "INSERT INTO k3 (p, q) SELECT printf('%05d', i), 'q' FROM n"});
         }},
        {"rows longer than a page", alarm,
         [&](Database& db) {
             return execAll(db, {"INSERT INTO \"Alarm\" VALUES (10, 1, 'G', 'N', 'krótki')",
                                 "INSERT INTO \"Alarm\" VALUES (11, 1, 'G', 'N', printf('%.*c', 20000, 'x'))",
                                 "INSERT INTO \"Alarm\" VALUES (12, 1, 'G', 'N', printf('%.*c', 5000, 'y'))"});
         }},
    };
    for (const auto& s : shapes) {
        SCOPED_TRACE(s.what);
        TempFolder dir;
        const fs::path file = dir.path() / archive::tableFileName(s.layout.name);
        {
            Database db;
            ASSERT_TRUE(openTableFile(db, file, Database::Mode::CreateAnew, &s.layout)) << db.error();
            ASSERT_TRUE(s.fill(db)) << db.error();
            // Read while the writer keeps its last commits in the log, and after it closed.
            EXPECT_EQ(checked(file, s.layout), "");
        }
        EXPECT_EQ(checked(file, s.layout), "");
    }
}

// A table stored in key order is ordered by its key alone: a key made equal to its neighbour's
// (the rest of the record below the other's, so the records compared whole still rise) is
// damage, inside a leaf, against the divider above it and among the dividers themselves.
// SQLite's quick check passes every one; a reader refuses the second row of the key.
TEST(TreeCheckTest, KeysOfATableStoredInKeyOrderRiseByTheirFieldsAlone)
{
    const TableLayout month = archive::dataTableLayout("D2026-09");
    // The interior page above leaves, its second divider (cell 1) and the children beside it.
    struct AboveLeaves {
        uint32_t page = 0, left = 0, right = 0;
        size_t leftCells = 0;
    };
    const auto aboveLeaves = [](const fs::path& f) {
        for (const auto& p : test_support::LeafPages(f, 2)) {
            const uint32_t n = uint32_t(p.start / p.size) + 1;
            const std::string page = test_support::ReadPageOf(f, n);
            const auto childOf = [&](size_t k) {
                const size_t at = (size_t(uint8_t(page[12 + 2 * k])) << 8) | uint8_t(page[13 + 2 * k]);
                return (uint32_t(uint8_t(page[at])) << 24) | (uint32_t(uint8_t(page[at + 1])) << 16) |
                       (uint32_t(uint8_t(page[at + 2])) << 8) | uint8_t(page[at + 3]);
            };
            if (p.cells < 3 || test_support::ReadPageOf(f, childOf(1))[0] != 10)
                continue;
            const std::string left = test_support::ReadPageOf(f, childOf(1));
            return AboveLeaves{n, childOf(1), childOf(2), (size_t(uint8_t(left[3])) << 8) | uint8_t(left[4])};
        }
        return AboveLeaves{};
    };
    static constexpr const char* kDisorder = "klucze nie są uporządkowane";
    static constexpr const char* kOutside = "klucze wykraczają poza granice ze strony nadrzędnej";
    const struct {
        const char* what;
        std::function<bool(const fs::path&, const AboveLeaves&)> damage;
        const char* reason;
    } cases[] = {
        {"a key in a leaf made equal to the next one's",
         [](const fs::path& f, const AboveLeaves& a) { return test_support::MakeKeyEqualToNext(f, a.left, 2).has_value(); },
         kDisorder},
        {"a leaf's last key made equal to the divider after it",
         [](const fs::path& f, const AboveLeaves& a) {
             return test_support::CopyKeyFields(f, a.page, 1, a.left, a.leftCells - 1, 2);
         },
         kOutside},
        {"a leaf's first key made equal to the divider before it",
         [](const fs::path& f, const AboveLeaves& a) { return test_support::CopyKeyFields(f, a.page, 1, a.right, 0, 2); },
         kOutside},
        {"a divider made equal to the next one",
         [](const fs::path& f, const AboveLeaves& a) { return test_support::CopyKeyFields(f, a.page, 2, a.page, 1, 2); },
         kDisorder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const fs::path file = dir.path() / "D2026-09.DB";
        {
            Database db;
            ASSERT_TRUE(openTableFile(db, file, Database::Mode::CreateAnew, &month)) << db.error();
            // Times of four bytes each, Results rising with them: a month of three levels.
            ASSERT_TRUE(fillMonth(db, month.name, 10000, 90000));
        }
        ASSERT_EQ(checked(file, month), "");
        const AboveLeaves at = aboveLeaves(file);
        ASSERT_NE(at.page, 0u);
        ASSERT_TRUE(c.damage(file, at));
        EXPECT_EQ(pragmaOf(file, "quick_check"), "ok");
        EXPECT_NE(pragmaOf(file, "integrity_check"), "ok");
        const std::string why = checked(file, month);
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

// A page belongs to exactly one tree or to the free list: the free list lost from the header
// leaves its pages belonging nowhere; a free list that names a page of the tree makes it both.
TEST(TreeCheckTest, APageOfNoTreeOrOfTwoIsDamage)
{
    const TableLayout month = archive::dataTableLayout("D2026-09");
    const auto trunkField = [](const fs::path& file, uint32_t page) {
        const char bytes[4] = {char(page >> 24), char(page >> 16), char(page >> 8), char(page)};
        return test_support::OverwriteAt(file, 32, std::string(bytes, 4));
    };
    const struct {
        const char* what;
        std::function<bool(const fs::path&)> damage;
        const char* reason;
    } cases[] = {
        {"the free list lost", [&](const fs::path& f) { return trunkField(f, 0); },
         "nie należy do żadnego drzewa ani do wolnych stron"},
        {"the free list naming the month's root", [&](const fs::path& f) { return trunkField(f, 2); },
         "jest w drzewie i zarazem na liście wolnych stron"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const fs::path file = dir.path() / "D2026-09.DB";
        {
            Database db;
            ASSERT_TRUE(openTableFile(db, file, Database::Mode::CreateAnew, &month)) << db.error();
            ASSERT_TRUE(fillMonth(db, month.name, 0, 20000));
            ASSERT_TRUE(db.exec("DELETE FROM \"D2026-09\" WHERE \"Time\" < 10000000"));
        }
        ASSERT_EQ(checked(file, month), "");
        ASSERT_TRUE(c.damage(file));
        EXPECT_NE(checked(file, month).find(c.reason), std::string::npos) << checked(file, month);
    }
}

// The header read as SQLite reads it: pages after the count it states are no pages of the file
// to SQLite (a tree leading to one is damage, one no tree leads to is nothing), its reserved
// bytes shorten every page, a pointer map it states must stand where SQLite would write it, and
// a format of the schema SQLite refuses to read makes the file damaged, said so by the table
// layer's open as well.
TEST(TreeCheckTest, TheHeaderIsReadAsSQLiteReadsIt)
{
    const TableLayout month = archive::dataTableLayout("D2026-09");
    const auto be32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    struct Case {
        std::string what;
        std::function<bool(const fs::path&, uint32_t pages)> change;
        const char* reason; // empty: sound
    };
    std::vector<Case> cases = {
        {"a page after the stated count that no tree reaches",
         [](const fs::path& f, uint32_t) {
             std::ofstream(f, std::ios::binary | std::ios::app) << std::string(4096, '\0');
             return true;
         },
         ""},
        {"the count stated one less than the tree's pages",
         [&](const fs::path& f, uint32_t pages) { return test_support::OverwriteAt(f, 28, be32(pages - 1)); },
         "spoza pliku"},
        {"8 bytes reserved where cells reach the page's end",
         [](const fs::path& f, uint32_t) { return test_support::OverwriteAt(f, 20, std::string(1, '\10')); },
         "wykracza poza stronę"},
        {"auto-vacuum stated where no pointer map stands",
         [&](const fs::path& f, uint32_t) { return test_support::OverwriteAt(f, 52, be32(2)); },
         "nie jest mapą stron"},
    };
    // The schema's format: SQLite reads the field's low byte alone (0 as 1) and refuses formats
    // above 4, which no release writes.
    for (const uint32_t format : {0u, 1u, 2u, 3u, 4u, 0x104u, 5u, 9u, 0xFFFFFFFFu}) {
        const bool read = uint8_t(format) <= 4;
        cases.push_back({"the schema's format told as " + std::to_string(format),
                         [&, format](const fs::path& f, uint32_t) { return test_support::OverwriteAt(f, 44, be32(format)); },
                         read ? "" : "pole formatu schematu w nagłówku pliku ma wartość"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const fs::path file = dir.path() / "D2026-09.DB";
        {
            Database db;
            ASSERT_TRUE(openTableFile(db, file, Database::Mode::CreateAnew, &month)) << db.error();
            ASSERT_TRUE(fillMonth(db, month.name, 0, 20000));
        }
        ASSERT_EQ(checked(file, month), "");
        ASSERT_TRUE(c.change(file, uint32_t(fs::file_size(file) / 4096)));
        const std::string why = checked(file, month);
        if (*c.reason == '\0')
            EXPECT_EQ(why, "");
        else
            EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

// The header's write and read versions (bytes 18 and 19): SQLite opens a file whose write version
// is above 2 read-only and refuses to read one whose read version is, as it reads page 1 (with
// its log); 0, 1 and 2 it reads and writes. A number no release writes is damage, named by its
// field, exactly where SQLite itself refuses the file, in the file's header or the log's page 1.
TEST(TreeCheckTest, AVersionSQLiteRefusesIsDamageWhereverPageOneIsRead)
{
    const TableLayout month = archive::dataTableLayout("D2026-09");
    // What SQLite itself does with a copy of the file and its log: whether it reads and writes it.
    const auto sqliteTakes = [](const fs::path& file) {
        TempFolder scratch;
        const fs::path copy = scratch.path() / file.filename();
        fs::copy_file(file, copy);
        if (fs::exists(file.string() + "-wal"))
            fs::copy_file(file.string() + "-wal", copy.string() + "-wal");
        sqlite3* db = nullptr;
        bool takes = sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                     sqlite3_exec(db, "SELECT count(*) FROM \"D2026-09\"", nullptr, nullptr, nullptr) == SQLITE_OK &&
                     sqlite3_exec(db, "INSERT INTO \"D2026-09\" VALUES (-1, 1, 0)", nullptr, nullptr, nullptr) ==
                         SQLITE_OK;
        sqlite3_close(db);
        return takes;
    };
    for (const bool inLog : {false, true}) {
        for (const int offset : {18, 19}) {
            for (const int value : {0, 1, 2, 3, 0x80, 0xFF}) {
                SCOPED_TRACE(std::string(inLog ? "the log's page 1" : "the file's header") + ", byte " +
                             std::to_string(offset) + " = " + std::to_string(value));
                TempFolder dir;
                const fs::path file = dir.path() / "D2026-09.DB";
                {
                    Database db;
                    ASSERT_TRUE(openTableFile(db, file, Database::Mode::CreateAnew, &month)) << db.error();
                    ASSERT_TRUE(fillMonth(db, month.name, 0, 20000));
                }
                const std::string version(1, char(value));
                if (inLog) {
                    std::string first(4096, '\0');
                    std::ifstream(file, std::ios::binary).read(first.data(), 4096);
                    first.replace(size_t(offset), 1, version);
                    std::ofstream(file.string() + "-wal", std::ios::binary)
                        << test_support::LogOfOneFrame(4096, 1, uint32_t(fs::file_size(file) / 4096), first);
                } else {
                    ASSERT_TRUE(test_support::OverwriteAt(file, uint64_t(offset), version));
                }
                const bool refused = value > 2;
                EXPECT_EQ(sqliteTakes(file), !refused) << "SQLite itself";
                const std::string field = offset == 18 ? "wersji zapisu" : "wersji odczytu";
                EXPECT_EQ(checked(file, month),
                          refused ? "pole " + field + " w nagłówku pliku ma wartość " + std::to_string(value) +
                                        ", jakiej nie zapisuje żadna wersja SQLite (1 lub 2)"
                                  : "");
            }
        }
    }
}
