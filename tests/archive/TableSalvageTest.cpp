// Carrying the rows of a damaged table, moved aside, into its new table: whatever the damage's
// shape (part of a page at any place, a whole page, the first and the last leaf, an interior
// page, the schema), every row that SQLite still reads from the file set aside by its key is
// carried as it was written, no row that was not written is, and the count told is the count
// carried; rows that could not be read are told too. A salvage a kill cut short, one that fails
// by itself and one whose file could not be read yet are done again when the table is next
// opened, and nothing is doubled.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <new>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>

#include <sqlite3.h>

#include "ArchiveWorld.h"
#include "TableKinds.h"
#include "kalvero/archive/AlarmTables.h"
#include "kalvero/archive/DataModule.h"
#include "kalvero/archive/TableSalvage.h"
#include "platform/ansi/Cp1250.h"
#include "tests/support/DamagedFile.h"
#include "tests/support/NoFileOverride.h"
#include "tests/support/TiedChild.h"
#include "tests/support/Wait.h"

namespace kalvero::test {
namespace {

namespace tables = platform::tables;

// The tables whose rows are carried (TableKinds.h).
using Kind = TableKind;

struct TableCase {
    const char* what;
    Kind kind;
    int rows;
    archive::TimeMs first; // the first row's Time
    // Not 0: a month written by SQLite alone at this page size, its rows in shuffled order (so
    // small pages give a tree of three levels with few rows, its pages part full).
    uint32_t pageSize = 0;
};

std::string RowText(const tables::Statement& st)
{
    std::string text;
    for (int f = 0; f < st.columnCount(); ++f)
        text += (f ? "|" : "") + (st.isNull(f) ? std::string("NULL") : std::string(st.textAt(f)));
    return text;
}

// Every row of the table in the file, as "field|field|..." (reals as SQLite prints them).
std::set<std::string> AllRows(const fs::path& file, Kind kind)
{
    std::set<std::string> rows;
    tables::Database db;
    tables::Statement st;
    EXPECT_TRUE(db.open(file, tables::Database::Mode::ReadOnly)) << db.error();
    EXPECT_TRUE(db.prepare("SELECT " + FieldsOfKind(kind) + " FROM \"" + TableOf(kind) + "\"", st)) << db.error();
    while (st.step() == tables::Statement::Step::Row)
        rows.insert(RowText(st));
    return rows;
}

// Writes the table's rows into a new file through the programs' own writers, and closes it as
// the program leaves a table it has closed. The rows written.
std::set<std::string> Fill(const fs::path& file, const TableCase& c)
{
    const tables::TableLayout layout = LayoutOfKind(c.kind);
    if (c.kind == Kind::Month && c.pageSize != 0) {
        std::vector<int> order(size_t(c.rows));
        for (int i = 0; i < c.rows; ++i)
            order[size_t(i)] = i;
        std::shuffle(order.begin(), order.end(), std::mt19937(c.rows));
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        std::string sql = "PRAGMA page_size=" + std::to_string(c.pageSize) +
                          "; CREATE TABLE \"D2024-03\" (\"Time\" INTEGER, \"Id\" INTEGER, \"Result\" REAL, "
                          "PRIMARY KEY (\"Time\", \"Id\")) WITHOUT ROWID; BEGIN;";
        for (int i : order)
            sql += "INSERT INTO \"D2024-03\" VALUES (" + std::to_string(c.first + (i / 6) * 10'000) + "," +
                   std::to_string(1 + i % 6) + "," + (i % 4 ? std::to_string(i) + "/3.0" : std::to_string(i) + ".0") + ");";
        sql += "COMMIT;";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    } else if (c.kind == Kind::Month) {
        // Six samples a Time, every ten seconds; some results integral (stored as integers).
        const fs::path made = file.parent_path() / "D2024-03.DB";
        {
            archive::DataTableWriter writer;
            EXPECT_TRUE(writer.open(file.parent_path(), {2024, 3}));
            EXPECT_TRUE(writer.begin());
            for (int i = 0; i < c.rows; ++i)
                EXPECT_TRUE(writer.append(c.first + (i / 6) * 10'000, 1 + i % 6, i % 4 ? i / 3.0 : double(i)));
            EXPECT_TRUE(writer.commit());
        }
        if (made != file)
            fs::rename(made, file);
    } else {
        tables::Database db;
        tables::Appender app;
        EXPECT_TRUE(tables::openTableFile(db, file, tables::Database::Mode::CreateAnew, &layout)) << db.error();
        EXPECT_TRUE(app.open(db, layout)) << app.error();
        EXPECT_TRUE(app.begin());
        for (int i = 0; i < c.rows; ++i) {
            const int64_t time = c.first + i * 10'000;
            if (c.kind == Kind::History) {
                const tables::Value v[] = {time, int64_t{1000 + i % 7}, int64_t{i % 3}};
                EXPECT_TRUE(app.append(v)) << app.error();
            } else {
                const std::string user = platform::utf8ToCp1250(i % 5 ? "System" : "Łucja Żółkiewska");
                const std::string what = platform::utf8ToCp1250("Zdarzenie " + std::to_string(i) + ": zażółć gęślą jaźń");
                const tables::Value v[] = {time, int64_t{1 + i % 4}, tables::Ansi{user}, tables::Ansi{what}};
                EXPECT_TRUE(app.append(v)) << app.error();
            }
        }
        EXPECT_TRUE(app.commit());
    }
    return AllRows(file, c.kind);
}

// Every written row that SQLite reads from the damaged file by its own key, as it reads it (a
// row whose record it cannot read, or a search misled by a damaged page, gives none).
std::set<std::string> ReadableByKey(const fs::path& file, Kind kind, const std::set<std::string>& written)
{
    std::set<std::string> rows;
    tables::Database db;
    if (!db.open(file, tables::Database::Mode::ReadCopy))
        return rows; // SQLite cannot read the file at all
    const std::string where = kind == Kind::Month ? "Time = ?1 AND Id = ?2" : kind == Kind::History ? "Count = ?1" : "rowid = ?1";
    tables::Statement st;
    if (!db.prepare("SELECT " + FieldsOfKind(kind) + " FROM \"" + TableOf(kind) + "\" WHERE " + where, st))
        return rows;
    for (const std::string& row : written) {
        const size_t bar = row.find('|');
        st.reset();
        st.bindInt(1, std::stoll(row.substr(0, bar)));
        if (kind == Kind::Month)
            st.bindInt(2, std::stoll(row.substr(bar + 1, row.find('|', bar + 1) - bar - 1)));
        if (st.step() == tables::Statement::Step::Row)
            rows.insert(RowText(st));
    }
    return rows;
}

// The pages of the table's b-tree in key order (from SQLite's dbstat, on the sound file).
struct Pages {
    uint32_t size = 0;
    std::vector<uint32_t> leaves, interior;
};

Pages PagesOf(const fs::path& file, Kind kind)
{
    Pages p;
    tables::Database db;
    tables::Statement st;
    EXPECT_TRUE(db.open(file, tables::Database::Mode::ReadOnly));
    EXPECT_TRUE(db.prepare("SELECT pageno, pagetype FROM dbstat WHERE name = ?1 ORDER BY path", st)) << db.error();
    st.bind(1, tables::Value(std::string_view(TableOf(kind))));
    while (st.step() == tables::Statement::Step::Row)
        (st.textAt(1) == "leaf" ? p.leaves : p.interior).push_back(uint32_t(st.int64At(0)));
    EXPECT_TRUE(db.prepare("PRAGMA page_size", st) && st.step() == tables::Statement::Step::Row);
    p.size = uint32_t(st.int64At(0));
    return p;
}

// Bytes overwritten with garbage: a page, where in it and how many.
struct Garble {
    uint32_t page;
    enum class At { Whole, CellsStart, CellsMiddle, CellsEnd, Pointers } at;
};

void Damage(const fs::path& file, const Pages& pages, const std::vector<Garble>& where, unsigned seed)
{
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    std::mt19937 random(seed);
    for (const Garble& g : where) {
        const uint64_t page = uint64_t(g.page - 1) * pages.size;
        // Where the page's cells begin (its header's content offset; page 1 has the file's
        // header first), and where its cell pointers do (after a header of 8 or 12 bytes).
        unsigned char head[12] = {};
        const uint64_t header = page + (g.page == 1 ? 100 : 0);
        f.seekg(std::streamoff(header));
        f.read(reinterpret_cast<char*>(head), sizeof head);
        const uint32_t cells = (uint32_t(head[5]) << 8) | head[6];
        const uint32_t pointers = uint32_t(header - page) + (head[0] == 2 || head[0] == 5 ? 12 : 8);
        uint32_t from = 0, length = 256;
        switch (g.at) {
        case Garble::At::Whole: length = pages.size; break;
        case Garble::At::CellsStart: from = cells; break;
        case Garble::At::CellsMiddle: from = (cells + pages.size) / 2 - 128; break;
        case Garble::At::CellsEnd: from = pages.size - 256; break;
        case Garble::At::Pointers: from = pointers; break;
        }
        from = std::min(from, pages.size - length); // within the page
        std::string bytes(length, '\0');
        for (char& b : bytes)
            b = char(random());
        f.seekp(std::streamoff(page + from));
        f.write(bytes.data(), std::streamsize(bytes.size()));
    }
    ASSERT_TRUE(f.good());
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

int64_t Count(const fs::path& file, const std::string& query)
{
    tables::Database db;
    tables::Statement st;
    EXPECT_TRUE(db.open(file, tables::Database::Mode::ReadOnly) && db.prepare(query, st)) << db.error();
    return st.step() == tables::Statement::Step::Row ? st.int64At(0) : -1;
}

std::vector<std::string> Minus(const std::set<std::string>& a, const std::set<std::string>& b)
{
    std::vector<std::string> out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

const archive::TimeMs kMarch = archive::msOf(2024, 3, 1);

const TableCase kTables[] = {
    {"a month's data table", Kind::Month, 12'600, kMarch},
    {"a month's alarm history", Kind::History, 3'000, kMarch},
    {"the event log", Kind::Events, 3'000, kMarch},
};

// Those and a month of three levels, written by SQLite alone in shuffled order: interior pages
// below the root, whose cells are rows too, and leaves part full.
const TableCase kMeasured[] = {
    kTables[0],
    kTables[1],
    kTables[2],
    {"a month of three levels", Kind::Month, 6'000, kMarch, 1024},
};

TEST(TableSalvage, EveryRowThatReadsIsCarriedWhateverTheDamagesShape)
{
    using At = Garble::At;
    struct Shape {
        const char* what;
        std::function<std::vector<Garble>(const Pages&)> where;
    };
    const auto middleLeaf = [](At at) {
        return [at](const Pages& p) { return std::vector<Garble>{{p.leaves[p.leaves.size() / 2], at}}; };
    };
    const Shape shapes[] = {
        {"256 bytes at the start of a leaf's cells", middleLeaf(At::CellsStart)},
        {"256 bytes in the middle of a leaf's cells", middleLeaf(At::CellsMiddle)},
        {"256 bytes at the end of a leaf's cells", middleLeaf(At::CellsEnd)},
        {"256 bytes over a leaf's cell pointers", middleLeaf(At::Pointers)},
        {"a whole leaf", middleLeaf(At::Whole)},
        {"the first and the last leaf",
         [](const Pages& p) { return std::vector<Garble>{{p.leaves.front(), At::Whole}, {p.leaves.back(), At::Whole}}; }},
        {"the interior page above the leaves",
         [](const Pages& p) { return std::vector<Garble>{{p.interior.front(), At::Whole}}; }},
        {"256 bytes in the middle of the interior page's cells",
         [](const Pages& p) { return std::vector<Garble>{{p.interior.front(), At::CellsMiddle}}; }},
        {"the schema and the file's header", [](const Pages&) { return std::vector<Garble>{{1, At::Whole}}; }},
    };
    // A month whose rows begin on the 20th, its first and last leaves lost: no search from the
    // month's first day finds its rows.
    const TableCase lateMonth{"a month from the 20th", Kind::Month, 12'600, archive::msOf(2024, 3, 20)};
    struct Case {
        const TableCase& table;
        const Shape& shape;
    };
    std::vector<Case> cases;
    for (const TableCase& t : kTables)
        for (const Shape& s : shapes)
            cases.push_back({t, s});
    cases.push_back({lateMonth, shapes[5]});

    unsigned seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table.what) + ", " + c.shape.what);
        TempFolder dir;
        const std::string table = TableOf(c.table.kind);
        const fs::path aside = dir.path() / (table + ".damaged-20240311-120000.DB");
        const fs::path fresh = dir.path() / (table + ".DB");
        const std::set<std::string> written = Fill(aside, c.table);
        ASSERT_EQ(written.size(), size_t(c.table.rows));
        const Pages pages = PagesOf(aside, c.table.kind);
        ASSERT_GE(pages.leaves.size(), 10u);
        ASSERT_FALSE(pages.interior.empty());
        Damage(aside, pages, c.shape.where(pages), seed++);
        ASSERT_EQ(Companions(dir.path()), std::vector<std::string>{});

        const std::set<std::string> readable = ReadableByKey(aside, c.table.kind, written);
        ASSERT_LT(readable.size(), written.size()) << "SQLite loses rows to the damage";

        const TSalvageResult r = salvageTable(aside, fresh, LayoutOfKind(c.table.kind));
        EXPECT_TRUE(r.complete) << r.why;
        const std::set<std::string> carried = AllRows(fresh, c.table.kind);
        // A row SQLite reads with a value the damage changed is no row that was written.
        std::set<std::string> readableAsWritten;
        std::set_intersection(readable.begin(), readable.end(), written.begin(), written.end(),
                              std::inserter(readableAsWritten, readableAsWritten.end()));
        EXPECT_EQ(Minus(readableAsWritten, carried), std::vector<std::string>{}) << "readable rows not carried";
        EXPECT_EQ(Minus(carried, written), std::vector<std::string>{}) << "rows carried that were never written";
        EXPECT_EQ(r.rows, int64_t(carried.size())) << "the count told is the count carried";
        if (carried.size() < written.size()) {
            EXPECT_GT(r.unreadable + r.lostPages, 0) << "rows lost are told";
        }
        EXPECT_EQ(Companions(dir.path()), std::vector<std::string>{}) << "nothing made beside either file";
    }
}

// Where each row's cell lies in the file, [first byte, last byte + 1), by the key its text begins
// with ("Time|Id" of a month, the Count or the rowid otherwise), read from the pages of the
// table's b-tree in the sound file (no row here needs an overflow page).
std::map<std::string, std::pair<uint64_t, uint64_t>> CellsOf(const fs::path& file, const Pages& pages)
{
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const auto u8 = [&](uint64_t at) { return uint8_t(bytes[at]); };
    const auto varint = [&](uint64_t& at) {
        uint64_t v = 0;
        for (int i = 0; i < 9; ++i) {
            const uint8_t b = u8(at++);
            if (i == 8)
                return (v << 8) | b;
            v = (v << 7) | (b & 0x7f);
            if (!(b & 0x80))
                break;
        }
        return v;
    };
    // An integer field of serial type 1 to 6, 8 or 9, and its size.
    const auto integer = [&](uint64_t serial, uint64_t at, uint64_t& size) {
        static constexpr uint64_t kSizes[10] = {0, 1, 2, 3, 4, 6, 8, 0, 0, 0};
        size = kSizes[serial];
        if (serial >= 8)
            return int64_t(serial - 8);
        uint64_t v = (u8(at) & 0x80) ? ~uint64_t{0} : 0;
        for (uint64_t k = 0; k < size; ++k)
            v = (v << 8) | u8(at + k);
        return int64_t(v);
    };
    std::map<std::string, std::pair<uint64_t, uint64_t>> cells;
    std::vector<uint32_t> all = pages.leaves;
    all.insert(all.end(), pages.interior.begin(), pages.interior.end());
    for (uint32_t n : all) {
        const uint64_t page = uint64_t(n - 1) * pages.size;
        const uint8_t type = u8(page);
        if (type == 5)
            continue; // a table's interior cells are keys, no rows
        const uint32_t count = (u8(page + 3) << 8) | u8(page + 4);
        const uint64_t pointers = page + (type == 2 ? 12 : 8);
        for (uint32_t k = 0; k < count; ++k) {
            const uint64_t cell = page + ((u8(pointers + 2 * k) << 8) | u8(pointers + 2 * k + 1));
            uint64_t at = cell + (type == 2 ? 4 : 0);
            const uint64_t size = varint(at);
            EXPECT_LT(size, pages.size - 35u) << "no overflow";
            std::string key;
            if (type == 13) {
                key = std::to_string(varint(at));
            } else {
                uint64_t header = at;
                const uint64_t headerSize = varint(header);
                const uint64_t timeSerial = varint(header), idSerial = varint(header);
                uint64_t timeSize = 0, idSize = 0;
                const int64_t time = integer(timeSerial, at + headerSize, timeSize);
                const int64_t id = integer(idSerial, at + headerSize + timeSize, idSize);
                key = std::to_string(time) + "|" + std::to_string(id);
            }
            cells[key] = {cell, at + size};
        }
    }
    return cells;
}

std::string KeyOfRow(const std::string& row, Kind kind)
{
    const size_t bar = row.find('|');
    return kind == Kind::Month ? row.substr(0, row.find('|', bar + 1)) : row.substr(0, bar);
}

std::string ReadAt(const fs::path& file, uint64_t at, size_t n)
{
    std::string bytes(n, '\0');
    std::ifstream in(file, std::ios::binary);
    in.seekg(std::streamoff(at));
    in.read(bytes.data(), std::streamsize(n));
    return bytes;
}

uint32_t Be32(const char* p)
{
    return (uint32_t(uint8_t(p[0])) << 24) | (uint32_t(uint8_t(p[1])) << 16) | (uint32_t(uint8_t(p[2])) << 8) |
           uint8_t(p[3]);
}

std::string Be32Bytes(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

// Zeroes the cell pointer array of the leaf page at `page` (after its 8-byte header).
void ZeroPointers(const fs::path& file, uint64_t page)
{
    const std::string head = ReadAt(file, page, 5);
    const size_t cells = (size_t(uint8_t(head[3])) << 8) | uint8_t(head[4]);
    ASSERT_TRUE(test_support::OverwriteAt(file, page + 8, std::string(2 * cells, '\0')));
}

void Garbage(const fs::path& file, uint64_t from, uint64_t length, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(length, '\0');
    for (char& b : bytes)
        b = char(random());
    ASSERT_TRUE(test_support::OverwriteAt(file, from, bytes));
}

// Measured against the table as it was just before the damage: every row whose cell's bytes the
// damage left whole is carried (a page header, cell pointers, a free list or the file's header
// hold no row), none that was not in it then (deleted rows left on free pages included), and the
// rows lost are told.
TEST(TableSalvage, EveryRowWhoseCellIsWholeIsCarriedAndNoDeletedOne)
{
    struct Shape {
        std::string what;
        bool deletions; // a third of the rows deleted first, their pages freed as they lie
        // Damages the file; the byte ranges [from, to) whose cells are no longer whole.
        std::function<std::vector<std::pair<uint64_t, uint64_t>>(const fs::path&, const Pages&, unsigned)> damage;
    };
    const auto pageStart = [](const Pages& p, uint32_t n) { return uint64_t(n - 1) * p.size; };
    const auto freeListHead = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        unsigned char b[4] = {};
        in.seekg(32);
        in.read(reinterpret_cast<char*>(b), 4);
        return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
    };
    using Ranges = std::vector<std::pair<uint64_t, uint64_t>>;
    std::vector<Shape> shapes = {
        {"a leaf's page header garbled", false,
         [&](const fs::path& f, const Pages& p, unsigned seed) {
             Garbage(f, pageStart(p, p.leaves[p.leaves.size() / 2]), 8, seed);
             return std::vector<std::pair<uint64_t, uint64_t>>{};
         }},
        {"an interior page's cell pointers garbled", false,
         [&](const fs::path& f, const Pages& p, unsigned seed) {
             std::ifstream in(f, std::ios::binary);
             unsigned char head[5] = {};
             in.seekg(std::streamoff(pageStart(p, p.interior.front())));
             in.read(reinterpret_cast<char*>(head), 5);
             in.close();
             const uint32_t cells = (head[3] << 8) | head[4];
             Garbage(f, pageStart(p, p.interior.front()) + 12, 2 * cells, seed);
             return std::vector<std::pair<uint64_t, uint64_t>>{};
         }},
        {"the file cut 3,000 bytes short", false,
         [&](const fs::path& f, const Pages&, unsigned) {
             const uint64_t size = fs::file_size(f) - 3000;
             fs::resize_file(f, size);
             return std::vector<std::pair<uint64_t, uint64_t>>{{size, UINT64_MAX}};
         }},
        {"the file cut inside its last leaf", false,
         [&](const fs::path& f, const Pages& p, unsigned) {
             const uint64_t size = pageStart(p, *std::max_element(p.leaves.begin(), p.leaves.end())) + p.size / 2 + 333;
             fs::resize_file(f, size);
             return std::vector<std::pair<uint64_t, uint64_t>>{{size, UINT64_MAX}};
         }},
        {"rows deleted, the free list's first trunk unnamed", true,
         [&](const fs::path& f, const Pages&, unsigned) {
             EXPECT_NE(freeListHead(f), 0u);
             EXPECT_TRUE(test_support::OverwriteAt(f, 32, std::string(4, '\0')));
             return std::vector<std::pair<uint64_t, uint64_t>>{};
         }},
        {"rows deleted, the free list's trunk page garbled", true,
         [&](const fs::path& f, const Pages& p, unsigned seed) {
             const uint32_t trunk = freeListHead(f);
             EXPECT_NE(trunk, 0u);
             Garbage(f, pageStart(p, trunk), p.size, seed);
             return std::vector<std::pair<uint64_t, uint64_t>>{};
         }},
        {"rows deleted, the file header's magic text lost", true,
         [&](const fs::path& f, const Pages&, unsigned seed) {
             Garbage(f, 0, 16, seed);
             return std::vector<std::pair<uint64_t, uint64_t>>{};
         }},
        // A lost leaf leaves a hole in the tree where pages no tree reaches are read: only for its
        // keys, so the deleted rows (elsewhere) stay deleted.
        {"rows deleted, the first leaf lost and the free list unnamed", true,
         [&](const fs::path& f, const Pages& p, unsigned seed) {
             EXPECT_TRUE(test_support::OverwriteAt(f, 32, std::string(4, '\0')));
             const uint64_t leaf = pageStart(p, p.leaves.front());
             Garbage(f, leaf, p.size, seed);
             return std::vector<std::pair<uint64_t, uint64_t>>{{leaf, leaf + p.size}};
         }},
        // Page 1 holds the schema alone: every row is whole. Every start of a page is also the
        // start of a page half its size.
        {"page 1 overwritten", false,
         [&](const fs::path& f, const Pages& p, unsigned seed) {
             Garbage(f, 0, p.size, seed);
             return Ranges{{0, p.size}};
         }},
        // A free list is no proof against the tree: the pages the tree reaches are the table's.
        {"rows deleted, the free list naming three live leaves", true,
         [&](const fs::path& f, const Pages& p, unsigned) {
             const uint32_t trunk = freeListHead(f);
             EXPECT_NE(trunk, 0u);
             const std::string head = ReadAt(f, pageStart(p, trunk), 8);
             const uint32_t count = Be32(head.data() + 4);
             std::string more;
             for (const uint32_t leaf : {p.leaves[1], p.leaves[p.leaves.size() / 2], p.leaves[p.leaves.size() - 2]})
                 more += Be32Bytes(leaf);
             EXPECT_TRUE(test_support::OverwriteAt(f, pageStart(p, trunk) + 8 + 4 * count, more));
             EXPECT_TRUE(test_support::OverwriteAt(f, pageStart(p, trunk) + 4, Be32Bytes(count + 3)));
             return Ranges{};
         }},
        // The cells are read one after another, past the free blocks and loose bytes between
        // them (with rows deleted, a leaf at the deletion's edge keeps deleted cells in free
        // blocks: they stay deleted).
        {"a leaf's cell pointers zeroed", false,
         [&](const fs::path& f, const Pages& p, unsigned) {
             ZeroPointers(f, pageStart(p, p.leaves[p.leaves.size() / 2]));
             return Ranges{};
         }},
        {"rows deleted, the cell pointers of a leaf with free blocks zeroed", true,
         [&](const fs::path& f, const Pages& p, unsigned) {
             size_t withFree = 0;
             for (const uint32_t leaf : p.leaves)
                 if (const std::string head = ReadAt(f, pageStart(p, leaf), 3); head[1] != 0 || head[2] != 0)
                     withFree = leaf;
             EXPECT_NE(withFree, 0u) << "a leaf with a free block";
             if (withFree != 0)
                 ZeroPointers(f, pageStart(p, withFree));
             return Ranges{};
         }},
    };
    // One byte flipped to another b-tree page type (index and table, interior and leaf), on the
    // tree's root, on an interior page below it (the root where there is none) and on a leaf:
    // what a page is follows from its place in the tree and its cells.
    struct Place {
        const char* what;
        uint32_t (*page)(const Pages&);
    };
    const Place places[] = {
        {"the root", [](const Pages& p) { return p.interior.front(); }},
        {"an interior page", [](const Pages& p) { return p.interior.back(); }},
        {"a leaf", [](const Pages& p) { return p.leaves[p.leaves.size() / 3]; }},
    };
    for (const Place& place : places)
        for (int other = 0; other < 3; ++other) {
            shapes.push_back({std::string(place.what) + "'s type byte made the other b-tree type " +
                                  std::to_string(other + 1) + " of 3",
                              false, [&, place, other](const fs::path& f, const Pages& p, unsigned) {
                                  const uint64_t at = pageStart(p, place.page(p));
                                  const uint8_t own = uint8_t(ReadAt(f, at, 1)[0]);
                                  std::vector<uint8_t> types;
                                  for (const uint8_t t : {2, 5, 10, 13})
                                      if (t != own)
                                          types.push_back(t);
                                  EXPECT_EQ(types.size(), 3u);
                                  EXPECT_TRUE(test_support::OverwriteAt(f, at, std::string(1, char(types[size_t(other)]))));
                                  return Ranges{};
                              }});
        }
    unsigned seed = 100;
    for (const TableCase& t : kMeasured) {
        for (const Shape& shape : shapes) {
            SCOPED_TRACE(std::string(t.what) + ", " + shape.what);
            TempFolder dir;
            const std::string table = TableOf(t.kind);
            const fs::path aside = dir.path() / (table + ".damaged-20240311-120000.DB");
            const fs::path fresh = dir.path() / (table + ".DB");
            const std::set<std::string> written = Fill(aside, t);
            if (shape.deletions) {
                // As a file written before freed pages were wiped: the deleted cells stay on them.
                tables::Database db;
                ASSERT_TRUE(db.open(aside, tables::Database::Mode::ReadWrite)) << db.error();
                const std::string key = t.kind == Kind::Month ? "Time" : "rowid";
                const int64_t low = t.kind == Kind::Month ? t.first + (t.rows / 18) * 10'000 : t.rows / 3;
                const int64_t high = t.kind == Kind::Month ? t.first + (t.rows / 9) * 10'000 : 2 * t.rows / 3;
                ASSERT_TRUE(db.exec("PRAGMA secure_delete=0"));
                ASSERT_TRUE(db.exec("DELETE FROM \"" + table + "\" WHERE " + key + " BETWEEN " + std::to_string(low) +
                                    " AND " + std::to_string(high)))
                    << db.error();
            }
            ASSERT_EQ(Companions(dir.path()), std::vector<std::string>{});
            const std::set<std::string> before = AllRows(aside, t.kind);
            ASSERT_EQ(before.size() < written.size(), shape.deletions);
            const Pages pages = PagesOf(aside, t.kind);
            ASSERT_GE(pages.leaves.size(), 10u);
            ASSERT_FALSE(pages.interior.empty());
            const auto cells = CellsOf(aside, pages);
            const auto damaged = shape.damage(aside, pages, seed++);

            std::set<std::string> whole;
            for (const std::string& row : before) {
                const auto cell = cells.find(KeyOfRow(row, t.kind));
                ASSERT_NE(cell, cells.end()) << row;
                bool hit = false;
                for (const auto& [from, to] : damaged)
                    hit |= cell->second.first < to && from < cell->second.second;
                if (!hit)
                    whole.insert(row);
            }

            const TSalvageResult r = salvageTable(aside, fresh, LayoutOfKind(t.kind));
            EXPECT_TRUE(r.complete) << r.why;
            const std::set<std::string> carried = AllRows(fresh, t.kind);
            EXPECT_EQ(Minus(whole, carried), std::vector<std::string>{}) << "whole rows not carried";
            EXPECT_EQ(Minus(carried, before), std::vector<std::string>{}) << "rows carried that the table did not hold";
            EXPECT_EQ(r.rows, int64_t(carried.size())) << "the count told is the count carried";
            // Every row lost is told: counted as a cell that could not be read, or within a page
            // that could not be.
            if (carried.size() < before.size()) {
                EXPECT_TRUE(r.unreadable >= int64_t(before.size() - carried.size()) || r.lostPages > 0)
                    << "rows lost " << before.size() - carried.size() << ", told " << r.unreadable << " cells and "
                    << r.lostPages << " pages";
            }
        }
    }
}

// A program that ended without closing its table leaves the last rows in the table's -wal,
// which goes aside with it: they are rows of the table and are carried too. The -wal stays
// beside the file set aside (it holds them), and nothing else is made there.
TEST(TableSalvage, RowsStillInTheLogOfTheFileSetAsideAreCarried)
{
    TempFolder folder;
    const tables::TableLayout layout = archive::dataTableLayout("D2024-03");
    const fs::path aside = folder.path() / "D2024-03.damaged-20240311-120000.DB";
    const fs::path fresh = folder.path() / "D2024-03.DB";
    {
        archive::DataTableWriter writer;
        ASSERT_TRUE(writer.open(folder.path(), {2024, 3}));
        ASSERT_TRUE(writer.begin());
        for (int i = 0; i < 100; ++i)
            ASSERT_TRUE(writer.append(kMarch + i * 1000, 1, i));
        ASSERT_TRUE(writer.commit());
        writer.close();
        tables::Database db;
        ASSERT_TRUE(db.open(fresh, tables::Database::Mode::ReadWrite)) << db.error();
        ASSERT_TRUE(db.exec("PRAGMA wal_autocheckpoint=0"));
        ASSERT_TRUE(db.exec("INSERT INTO \"D2024-03\" SELECT \"Time\" + 500, 2, -\"Result\" FROM \"D2024-03\""));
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
    EXPECT_EQ(Shell("sqlite3 " + fresh.string() + " 'SELECT count(*), sum(Result) FROM \"D2024-03\" WHERE Id = 2'"),
              "100|-4950.0\n");
}

// A table set aside with its middle leaf overwritten; `fresh` its new table.
struct DamagedAside {
    TempFolder dir;
    fs::path aside, fresh;
    Pages pages;
    DamagedAside(const TableCase& t, unsigned seed)
    {
        const std::string table = TableOf(t.kind);
        aside = dir.path() / (table + ".damaged-20240311-120000.DB");
        fresh = dir.path() / (table + ".DB");
        Fill(aside, t);
        pages = PagesOf(aside, t.kind);
        Damage(aside, pages, {{pages.leaves[pages.leaves.size() / 2], Garble::At::Whole}}, seed);
    }
    // The rows a salvage of the file alone (a copy, without what is beside it) carries.
    int64_t rowsAlone(Kind kind) const
    {
        TempFolder scratch;
        fs::copy_file(aside, scratch.path() / "copy.DB");
        return salvageTable(scratch.path() / "copy.DB", scratch.path() / (TableOf(kind) + ".DB"), LayoutOfKind(kind)).rows;
    }
};

// A -wal beside the file set aside whose one frame has valid checksums but names a page near
// 2^32 (and a commit of as many) is no log SQLite wrote: the salvage reads the file alone, within
// memory in proportion to the two files (a child process under a limit of 1 GiB of address space
// carries the rows), and ends.
TEST(TableSalvage, ALogNamingAPageNoFileHoldsSizesNothing)
{
    for (const TableCase& t : kTables) {
        SCOPED_TRACE(t.what);
        const DamagedAside d(t, 3);
        const fs::path& aside = d.aside;
        const Pages& pages = d.pages;
        std::string leaf(pages.size, '\0');
        {
            std::ifstream in(aside, std::ios::binary);
            in.seekg(std::streamoff(uint64_t(pages.leaves.front() - 1) * pages.size));
            in.read(leaf.data(), std::streamsize(leaf.size()));
        }
        std::ofstream(aside.string() + "-wal", std::ios::binary)
            << test_support::LogOfOneFrame(pages.size, 0xfffffff0u, 0xfffffff0u, leaf);
        const int64_t alone = d.rowsAlone(t.kind);
        ASSERT_GT(alone, 0);
        EXPECT_TRUE(test_support::InChildUnder1GiB([&] {
            const TSalvageResult r = salvageTable(aside, d.fresh, LayoutOfKind(t.kind));
            return r.complete && r.rows == alone;
        }));
    }
}

// A -wal of 3 GiB beside the file set aside (one valid frame, then a hole: a sparse file that
// costs no disk) is read frame by frame up to the first frame that does not verify: a child
// process under a limit of 1 GiB of address space carries every row the log and the file hold.
// A salvage asked to stop (the program's end) ends during its reading, nothing carried and no
// failure told, and the salvage done again carries them all.
TEST(TableSalvage, ALogOfGigabytesIsReadFrameByFrame)
{
    for (const TableCase& t : kTables) {
        SCOPED_TRACE(t.what);
        const DamagedAside d(t, 5);
        const fs::path &aside = d.aside, &fresh = d.fresh;
        const Pages& pages = d.pages;
        // The frame holds the first leaf as it is, committing the file's pages.
        const uint32_t first = pages.leaves.front();
        const std::string wal = test_support::LogOfOneFrame(
            pages.size, first, uint32_t(fs::file_size(aside) / pages.size),
            ReadAt(aside, uint64_t(first - 1) * pages.size, pages.size));
        const int64_t alone = d.rowsAlone(t.kind);
        ASSERT_GT(alone, 0);
        std::ofstream(aside.string() + "-wal", std::ios::binary) << wal;
        fs::resize_file(aside.string() + "-wal", uint64_t{3} << 30);

        EXPECT_TRUE(test_support::InChildUnder1GiB([&] {
            const TSalvageResult r = salvageTable(aside, fresh, LayoutOfKind(t.kind));
            return r.complete && r.rows == alone;
        })) << "every row, within bounded memory";
        fs::remove(fresh);
        EXPECT_TRUE(test_support::InChildUnder1GiB([&] {
            const std::atomic<bool> stop{true};
            TSalvageControl control;
            control.stop = &stop;
            const TSalvageResult stopped = salvageTable(aside, fresh, LayoutOfKind(t.kind), control);
            if (stopped.complete || !stopped.why.empty() || stopped.rows != 0)
                return false;
            control.stop = nullptr;
            control.resume = true;
            const TSalvageResult again = salvageTable(aside, fresh, LayoutOfKind(t.kind), control);
            return again.complete && again.rows == alone;
        })) << "stopped while reading, then done again";
    }
}

// A salvage killed part way (a child process carries the rows and is killed after its first
// batch) leaves its marker and part of the rows; the next opening of the table by the program
// (the archive writer's data folder, the alarm tables, the event log) finds it, carries the
// rest from the file set aside without doubling a row, tells the whole count and removes the
// marker.
TEST(TableSalvage, ASalvageKilledPartWayIsDoneAgainAtTheNextOpening)
{
    for (const TableCase& t : kTables) {
        SCOPED_TRACE(t.what);
        TempFolder program;
        const bool events = t.kind == Kind::Events;
        const fs::path folder = events ? program.path() : program.path() / "DANE";
        fs::create_directories(folder);
        const std::string table = TableOf(t.kind);
        const fs::path file = folder / (table + ".DB");
        const TableCase big{t.what, t.kind, t.kind == Kind::Month ? 12'600 : 6'000, t.first};
        Fill(file, big);
        const Pages pages = PagesOf(file, t.kind);
        Damage(file, pages, {{pages.leaves[pages.leaves.size() / 2], Garble::At::Whole}}, 7);

        // What a salvage carries of it, uncut.
        TempFolder scratch;
        fs::copy_file(file, scratch.path() / "copy.DB");
        const TSalvageResult whole = salvageTable(scratch.path() / "copy.DB", scratch.path() / (table + ".DB"), LayoutOfKind(t.kind));
        const std::set<std::string> expected = AllRows(scratch.path() / (table + ".DB"), t.kind);
        ASSERT_EQ(whole.rows, int64_t(expected.size()));
        ASSERT_GT(whole.rows, 4000) << "more than two batches";

        ArchiveWorld world; // March 2024
        std::string why;
        TTableSetAside moved = setTableAside(file, world.clock.now(), why);
        ASSERT_FALSE(moved.movedTo.empty()) << why;
        int signal[2];
        ASSERT_EQ(pipe(signal), 0);
        const pid_t child = test_support::ForkTiedChild();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // After its first batch it tells the parent and waits for the kill.
            TTableSalvage salvage([&](int64_t) {
                (void)!write(signal[1], "x", 1);
                pause();
            });
            salvage.Start(moved, LayoutOfKind(t.kind));
            pause();
            _exit(0);
        }
        pollfd wait{signal[0], POLLIN, 0};
        ASSERT_EQ(poll(&wait, 1, 20'000), 1) << "the child carried a batch";
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        close(signal[0]);
        close(signal[1]);

        const fs::path marker = folder / (table + ".salvage");
        ASSERT_TRUE(fs::is_regular_file(marker)) << "the marker of the salvage cut short";
        const std::set<std::string> part = AllRows(file, t.kind);
        ASSERT_GT(part.size(), 0u);
        ASSERT_LT(part.size(), expected.size());

        // The next opening.
        std::vector<TTableSetAside> told;
        const auto take = [&](std::vector<TTableSetAside> more) {
            for (auto& m : more)
                told.push_back(std::move(m));
            return !told.empty();
        };
        std::set<std::string> rows;
        if (t.kind == Kind::Month) {
            TArchiveWriter writer(world.clock);
            writer.SetDataFolder(folder);
            ASSERT_TRUE(test_support::WaitUntil([&] { return take(writer.TakeSetAside()); }, std::chrono::seconds(20)));
            rows = AllRows(file, t.kind);
        } else if (t.kind == Kind::History) {
            TAlarmTables alarms(world.clock);
            alarms.OpenTables(folder);
            ASSERT_TRUE(test_support::WaitUntil(
                [&] {
                    alarms.PollHistory();
                    return take(alarms.TakeSetAside()) && !alarms.HistoryChecking();
                },
                std::chrono::seconds(20)));
            alarms.CloseTables();
            rows = AllRows(file, t.kind);
            // The program's start event goes in after the rows carried.
            const std::string start = std::to_string(big.rows + 1) + "|" +
                                      std::to_string(archive::daysToMs(world.clock.now())) + "|10|1";
            EXPECT_EQ(rows.erase(start), 1u);
        } else {
            TDM1 log(world.clock);
            log.OpenEvents(folder);
            log.LogEvent(kEventStart, "System", "Start programu");
            ASSERT_TRUE(test_support::WaitUntil([&] { return !log.EventsChecking(); }, std::chrono::seconds(20)));
            take(log.TakeEventsSetAside());
            log.CloseEvents();
            // After the rows carried: the new log says what became of the old one, then the start.
            const std::vector<std::string> last = DumpTable(file, "Events", "rowid,Id,Description");
            ASSERT_GE(last.size(), 2u);
            EXPECT_EQ(last[last.size() - 2], std::to_string(big.rows + 1) + "|5|Uszkodzona tabela: " +
                                                 moved.movedTo.filename().string());
            EXPECT_EQ(last.back(), std::to_string(big.rows + 2) + "|1|Start programu");
            rows = AllRows(file, t.kind);
            for (auto it = rows.begin(); it != rows.end();)
                it = std::stoll(*it) > big.rows ? rows.erase(it) : std::next(it);
        }
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].movedTo, moved.movedTo);
        EXPECT_FALSE(told[0].salvageCut);
        EXPECT_EQ(told[0].rowsCarried, whole.rows) << "the rows of both runs";
        EXPECT_EQ(rows, expected) << "complete";
        EXPECT_EQ(Count(file, "SELECT count(*) FROM \"" + table + "\""),
                  Count(file, "SELECT count(*) FROM (SELECT DISTINCT " + FieldsOfKind(t.kind) + " FROM \"" + table + "\")"))
            << "no row doubled";
        EXPECT_FALSE(fs::exists(marker)) << "removed once told";
    }
}

// A table of `rows` rows written straight through SQLite in one statement (one transaction),
// then cut short to three fifths of its pages and a little more.
void FillLargeAndCut(const fs::path& file, Kind kind, int rows)
{
    const tables::TableLayout layout = LayoutOfKind(kind);
    {
        tables::Database db;
        ASSERT_TRUE(tables::openTableFile(db, file, tables::Database::Mode::CreateAnew, &layout)) << db.error();
    }
    const std::string n = "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                          std::to_string(rows - 1) + ") ";
    const std::string march = std::to_string(kMarch);
    const std::string sql =
        kind == Kind::Month
            ? n + "INSERT INTO \"D2024-03\" SELECT " + march + " + (i / 5) * 5000, 1 + i % 5, i / 7.0 FROM n"
        : kind == Kind::History
            ? n + "INSERT INTO \"A2024-03\" (Time, Id, Event) SELECT " + march + " + i * 1000, 1000 + i % 40, i % 3 FROM n"
            : n + "INSERT INTO Events SELECT " + march + " + i * 1000, 1 + i % 4, 'System', printf('%.*c', 10 + i % 40, 'x') FROM n";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
    const uint64_t size = fs::file_size(file);
    fs::resize_file(file, size * 3 / 5 / 4096 * 4096 + 1000);
}

// The rows of the table written by FillLargeAndCut, the runs' own rows left out: their count
// and sums.
std::string Fingerprint(const fs::path& file, Kind kind)
{
    const std::string sql = kind == Kind::Month
                                ? "SELECT count(*), sum(Time), sum(Id), total(Result) FROM \"D2024-03\" WHERE Id < 9"
                            : kind == Kind::History
                                ? "SELECT count(*), sum(Count), sum(Time), sum(Id), sum(Event) FROM \"A2024-03\" "
                                  "WHERE Id >= 1000"
                                : "SELECT count(*), sum(rowid), sum(Time), sum(Id), sum(length(Description)) FROM "
                                  "Events WHERE Description GLOB 'x*'";
    tables::Database db;
    tables::Statement st;
    if (!db.open(file, tables::Database::Mode::ReadCopy) || !db.prepare(sql, st) ||
        st.step() != tables::Statement::Step::Row)
        return "not read: " + db.error() + st.error();
    return RowText(st);
}

// The program's end during the salvage of a large table (500,000 rows of the event log, of a
// month, of an alarm history, cut short) comes at once: the table's owner lets go of it within
// 2 s, what was carried stays carried, and the next opening carries the rest, every row a whole
// salvage carries, once.
TEST(TableSalvage, TheEndDuringTheSalvageOfALargeTableComesAtOnceAndTheNextOpeningCompletesIt)
{
    for (const Kind kind : {Kind::Events, Kind::Month, Kind::History}) {
        SCOPED_TRACE(TableOf(kind));
        TempFolder program;
        const fs::path folder = kind == Kind::Events ? program.path() : program.path() / "DANE";
        fs::create_directories(folder);
        const fs::path file = folder / (TableOf(kind) + ".DB");
        FillLargeAndCut(file, kind, 500'000);
        // What a whole salvage carries of it, meanwhile.
        TempFolder scratch;
        fs::copy_file(file, scratch.path() / "copy.DB");
        const fs::path whole = scratch.path() / (TableOf(kind) + ".DB");
        TSalvageResult reference;
        std::thread referenceRun([&] { reference = salvageTable(scratch.path() / "copy.DB", whole, LayoutOfKind(kind)); });

        ArchiveWorld world;
        const fs::path marker = salvageMarker(file);
        const auto underWay = [&](const std::function<void()>& poll) {
            return test_support::WaitUntil(
                [&] {
                    poll();
                    return fs::exists(marker);
                },
                std::chrono::seconds(30));
        };
        std::chrono::duration<double> end{};
        const auto timed = [&](const std::function<void()>& close) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const auto from = std::chrono::steady_clock::now();
            close();
            end = std::chrono::steady_clock::now() - from;
        };
        std::vector<TTableSetAside> told;
        const auto take = [&](std::vector<TTableSetAside> more) {
            for (auto& m : more)
                told.push_back(std::move(m));
        };
        if (kind == Kind::Events) {
            TDM1 log(world.clock);
            log.OpenEvents(program.path());
            log.LogEvent(kEventStart, "System", "Start programu");
            ASSERT_TRUE(underWay([&] { log.EventsChecking(); }));
            timed([&] { log.CloseTables(); });
            take(log.TakeEventsSetAside());
            ASSERT_EQ(told.size(), 1u);
            EXPECT_TRUE(told[0].salvageCut) << "the end came during the salvage";
        } else if (kind == Kind::Month) {
            auto writer = std::make_unique<TArchiveWriter>(world.clock);
            writer->SetDataFolder(folder);
            world.Due(world.AddTrigger(9), world.clock.now(), 1.5);
            ASSERT_TRUE(underWay([&] { writer->WriteArchive(world.sys, world.clock.now()); }));
            timed([&] { writer.reset(); });
        } else {
            TAlarmTables alarms(world.clock);
            alarms.OpenTables(folder);
            ASSERT_TRUE(underWay([&] { alarms.PollHistory(); }));
            timed([&] { alarms.CloseTables(); });
        }
        EXPECT_LT(end.count(), 2.0) << "the end waited for the salvage";
        EXPECT_TRUE(fs::exists(marker)) << "the end came during the salvage";

        // The next opening.
        told.clear();
        if (kind == Kind::Events) {
            TDM1 log(world.clock);
            log.OpenEvents(program.path());
            EXPECT_TRUE(test_support::WaitUntil([&] { return !log.EventsChecking(); }, std::chrono::seconds(60)));
            log.CloseEvents();
            take(log.TakeEventsSetAside());
        } else if (kind == Kind::Month) {
            TArchiveWriter writer(world.clock);
            writer.SetDataFolder(folder);
            EXPECT_TRUE(test_support::WaitUntil(
                [&] {
                    take(writer.TakeSetAside());
                    return !fs::exists(marker);
                },
                std::chrono::seconds(60)));
        } else {
            TAlarmTables alarms(world.clock);
            alarms.OpenTables(folder);
            EXPECT_TRUE(test_support::WaitUntil(
                [&] {
                    alarms.PollHistory();
                    return !alarms.HistoryChecking();
                },
                std::chrono::seconds(60)));
            alarms.CloseTables();
            take(alarms.TakeSetAside());
        }
        referenceRun.join();
        ASSERT_TRUE(reference.complete) << reference.why;
        ASSERT_EQ(told.size(), 1u);
        EXPECT_FALSE(told[0].salvageCut);
        EXPECT_EQ(told[0].rowsCarried, reference.rows) << "the rows of both runs";
        EXPECT_EQ(Fingerprint(file, kind), Fingerprint(whole, kind));
        EXPECT_FALSE(fs::exists(marker));
    }
}

// Whatever a salvage's reading throws (out of memory, any exception) stays on its thread: the
// salvage ends as one cut short with the rows committed before, the reason is told in Polish, the
// file set aside and the marker stay, and the next opening carries the rest.
TEST(TableSalvage, ASalvageThatFailsByItselfIsToldAndDoneAgainAtTheNextOpening)
{
    struct Failure {
        const char* what;
        void (*raise)();
        std::string told;
    };
    const Failure failures[] = {
        {"out of memory", [] { throw std::bad_alloc(); }, "za mało pamięci"},
        {"an exception", [] { throw std::runtime_error("strona 7"); }, "nieoczekiwany błąd: strona 7"},
        {"anything else", [] { throw 7; }, "nieoczekiwany błąd"},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.what);
        TempFolder program;
        const fs::path folder = program.path() / "DANE";
        fs::create_directories(folder);
        const fs::path file = folder / "D2024-03.DB";
        const std::set<std::string> written = Fill(file, {"a month", Kind::Month, 12'600, kMarch});
        ArchiveWorld world;
        std::string why;
        const TTableSetAside moved = setTableAside(file, world.clock.now(), why);
        ASSERT_FALSE(moved.movedTo.empty()) << why;

        std::vector<TTableSetAside> ended;
        {
            TTableSalvage salvage([&](int64_t) { f.raise(); });
            salvage.Start(moved, LayoutOfKind(Kind::Month));
            ASSERT_TRUE(test_support::WaitUntil(
                [&] {
                    for (TTableSetAside& m : salvage.TakeEnded())
                        ended.push_back(std::move(m));
                    return !ended.empty();
                },
                std::chrono::seconds(20)));
        }
        ASSERT_EQ(ended.size(), 1u);
        EXPECT_TRUE(ended[0].salvageCut);
        EXPECT_EQ(ended[0].salvageFailure, f.told);
        EXPECT_EQ(ended[0].rowsCarried, 2000) << "the batch committed before the failure";
        EXPECT_EQ(AllRows(file, Kind::Month).size(), 2000u);
        EXPECT_EQ(setAsideText(ended[0], {}), "Uszkodzona tabela D2024-03.DB przeniesiona do " +
                                                  moved.movedTo.filename().string() +
                                                  "; odczytane wiersze przeniesione do nowej tabeli: 2000, przerwano (" +
                                                  f.told + "): reszta zostanie przeniesiona przy następnym otwarciu tabeli");
        EXPECT_TRUE(fs::is_regular_file(moved.movedTo)) << "the file set aside stays";
        EXPECT_TRUE(fs::is_regular_file(folder / "D2024-03.salvage")) << "and its marker";

        const std::vector<TTableSetAside> told = OpenAsTheProgramDoes(Kind::Month, program.path(), world, OpenedUntil::Told);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_FALSE(told[0].salvageCut);
        EXPECT_EQ(told[0].rowsCarried, int64_t(written.size()));
        EXPECT_EQ(Minus(written, AllRows(file, Kind::Month)), std::vector<std::string>{}) << "every row carried";
        EXPECT_FALSE(fs::exists(folder / "D2024-03.salvage"));
    }
}

// A table set aside only because it could not be read (no permission) keeps its salvage open: the
// move is told with its rows not read yet and the marker stays. Once the access is given back,
// the next opening carries every row, as it was written and none doubled; in the tables with
// rowids the old rows keep theirs, and the rows written meanwhile follow them.
TEST(TableSalvage, RowsOfATableThatCouldNotBeReadAreCarriedOnceTheyCanBe)
{
    for (const TableCase& t : kTables) {
        SCOPED_TRACE(t.what);
        TempFolder program;
        const fs::path folder = t.kind == Kind::Events ? program.path() : program.path() / "DANE";
        fs::create_directories(program.path() / "DANE");
        const std::string table = TableOf(t.kind);
        const fs::path file = folder / (table + ".DB");
        const fs::path aside = folder / (table + ".damaged-20240311-120000.DB");
        const fs::path marker = folder / (table + ".salvage");
        const std::set<std::string> written = Fill(file, {t.what, t.kind, 3000, t.first});
        fs::permissions(file, fs::perms::none);
        ArchiveWorld world; // March 2024
        std::vector<TTableSetAside> told;
        {
            test_support::NoFileOverride asAnyone;
            ASSERT_TRUE(asAnyone.Active());
            told = OpenAsTheProgramDoes(t.kind, program.path(), world, OpenedUntil::Told);
        }
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].movedTo, aside);
        EXPECT_TRUE(told[0].rowsNotRead);
        EXPECT_EQ(setAsideText(told[0], {}),
                  "Nie można otworzyć pliku " + table + ".DB (brak uprawnień do pliku); przeniesiony do " +
                      aside.filename().string() +
                      "; wierszy nie można jeszcze odczytać, zostaną przeniesione do nowej tabeli przy następnym "
                      "otwarciu tabeli");
        EXPECT_EQ(setAsideEventText(told[0]), "Nie odczytano tabeli: " + aside.filename().string());
        EXPECT_TRUE(fs::is_regular_file(marker)) << "the salvage stays open";
        const std::set<std::string> meanwhile = AllRows(file, t.kind);
        ASSERT_FALSE(meanwhile.empty());

        fs::permissions(aside, fs::perms::owner_read | fs::perms::owner_write);
        world.clock.advanceMs(60'000);
        told = OpenAsTheProgramDoes(t.kind, program.path(), world, OpenedUntil::Told);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_FALSE(told[0].salvageCut);
        EXPECT_FALSE(told[0].rowsNotRead);
        EXPECT_EQ(told[0].rowsCarried, int64_t(written.size()));
        EXPECT_EQ(setAsideText(told[0], {}), "Nie można otworzyć pliku " + table +
                                                 ".DB (brak uprawnień do pliku); przeniesiony do " +
                                                 aside.filename().string() +
                                                 "; odczytane wiersze przeniesione do nowej tabeli: 3000");
        EXPECT_FALSE(fs::exists(marker));
        const std::set<std::string> rows = AllRows(file, t.kind);
        EXPECT_EQ(Minus(written, rows), std::vector<std::string>{}) << "every row as it was written";
        // Besides them: the rows of the run that could not read them, and this run's own (a
        // sample; the program start; the event log's row of what became of the old log and the
        // start).
        const size_t own = t.kind == Kind::Month ? 1 : t.kind == Kind::History ? 1 : 2;
        EXPECT_EQ(rows.size(), written.size() + meanwhile.size() + own);
        EXPECT_EQ(Count(file, "SELECT count(*) FROM \"" + table + "\""), int64_t(rows.size())) << "no row doubled";
        if (t.kind != Kind::Month) {
            // The rows written meanwhile come after the old ones, in their order.
            const std::string key = t.kind == Kind::History ? "Count" : "rowid";
            EXPECT_EQ(Count(file, "SELECT min(" + key + ") FROM \"" + table + "\" WHERE Time >= " +
                                      std::to_string(archive::msOf(2024, 3, 11))),
                      3001);
        }
    }
}

} // namespace
} // namespace kalvero::test
