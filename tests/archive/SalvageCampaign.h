#pragma once
// Tables written as the programs and as other writers (sqlite3 with other page sizes, insertion
// orders and deletions) write them, a map of where each row's bytes lie in the sound file, and
// the damages a campaign lays on it: so a salvage can be measured against the table as it was
// just before the damage.
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "TableKinds.h"
#include "common/archive/Archive.h"
#include "platform/ansi/Cp1250.h"
#include "platform/tables/Tables.h"

namespace kalvero::test::campaign {

namespace fs = std::filesystem;
namespace tables = platform::tables;

using Kind = TableKind;

// How a table was written.
struct Spec {
    Kind kind = Kind::Month;
    int rows = 0;
    // 0: by the programs' own writers (pages of 4,096 bytes, rows in rising order); else by the
    // sqlite3 library with pages of this size in `order`.
    uint32_t pageSize = 0;
    enum class Order { Rising, Falling, Shuffled, Halves } order = Order::Rising;
    // A range and then every fifth row after it deleted, the freed space left as it lies.
    bool deletions = false;
    // Event log rows whose texts take overflow pages (no program writes such, a copy may hold them).
    int longTexts = 0;
};

inline const char* OrderName(Spec::Order o)
{
    switch (o) {
    case Spec::Order::Rising: return "rising";
    case Spec::Order::Falling: return "falling";
    case Spec::Order::Shuffled: return "shuffled";
    case Spec::Order::Halves: return "halves";
    }
    return "";
}

inline std::string SpecName(const Spec& s)
{
    std::string text = TableOf(s.kind) + " of " + std::to_string(s.rows) + " rows";
    text += s.pageSize ? ", sqlite3 " + std::to_string(s.pageSize) + " B " + OrderName(s.order) : ", the programs' writer";
    if (s.deletions)
        text += ", rows deleted";
    if (s.longTexts)
        text += ", " + std::to_string(s.longTexts) + " long texts";
    return text;
}

inline const archive::TimeMs kMarch = archive::msOf(2024, 3, 1);

// The values of row i (0 on) as SQL literals, in the layout's column order; the rowid of the
// history and the log is i + 1.
inline std::string RowValues(Kind kind, int i, bool longText)
{
    const auto text = [](const std::string& s) {
        std::string q = "'";
        for (char c : s)
            q += c == '\'' ? std::string("''") : std::string(1, c);
        return q + "'";
    };
    switch (kind) {
    case Kind::Month:
        return std::to_string(kMarch + (i / 6) * 10'000) + "," + std::to_string(1 + i % 6) + "," +
               (i % 4 ? std::to_string(i) + "/3.0" : std::to_string(i) + ".0");
    case Kind::History:
        return std::to_string(kMarch + int64_t(i) * 10'000) + "," + std::to_string(i + 1) + "," +
               std::to_string(1000 + i % 7) + "," + std::to_string(i % 3);
    case Kind::Events: {
        const std::string user = i % 5 ? "System" : "Łucja Żółkiewska";
        std::string what = "Zdarzenie " + std::to_string(i) + ": zażółć gęślą jaźń";
        if (longText)
            while (what.size() < 5000)
                what += " " + std::to_string(i);
        return std::to_string(kMarch + int64_t(i) * 10'000) + "," + std::to_string(1 + i % 4) + "," + text(user) +
               "," + text(what);
    }
    }
    return {};
}

// The order rows go in.
inline std::vector<int> InsertionOrder(const Spec& s, std::mt19937& random)
{
    std::vector<int> order(size_t(s.rows));
    for (int i = 0; i < s.rows; ++i)
        order[size_t(i)] = i;
    switch (s.order) {
    case Spec::Order::Rising: break;
    case Spec::Order::Falling: std::reverse(order.begin(), order.end()); break;
    case Spec::Order::Shuffled: std::shuffle(order.begin(), order.end(), random); break;
    case Spec::Order::Halves: {
        // The second half first, then the first: a split in the middle of the key range.
        std::rotate(order.begin(), order.begin() + s.rows / 2, order.end());
        break;
    }
    }
    return order;
}

// What a written table held: its rows before the damage, and those deleted before it.
struct Written {
    std::set<std::string> rows, deleted;
};

inline bool Exec(sqlite3* db, const std::string& sql)
{
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Writes the table into a new file, closed as a program leaves a table it closed (no -wal).
inline Written Write(const fs::path& file, const Spec& s, unsigned seed)
{
    const tables::TableLayout layout = LayoutOfKind(s.kind);
    std::mt19937 random(seed);
    std::string createSql;
    {
        // The programs' own CREATE statements, from a table the table layer makes.
        const fs::path model = file.parent_path() / "model.db";
        tables::Database db;
        tables::openTableFile(db, model, tables::Database::Mode::CreateAnew, &layout);
        {
            tables::Statement st;
            db.prepare("SELECT group_concat(sql, ';') FROM sqlite_schema WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite%'",
                       st);
            if (st.step() == tables::Statement::Step::Row)
                createSql = std::string(st.textAt(0));
        }
        db.close();
        fs::remove(model);
    }
    Written w;
    sqlite3* db = nullptr;
    if (s.pageSize == 0) {
        // The programs' own writers: the archive writer's appends, the table layer's appender.
        if (s.kind == Kind::Month) {
            {
                archive::DataTableWriter writer;
                writer.open(file.parent_path(), {2024, 3});
                writer.begin();
                for (int i = 0; i < s.rows; ++i)
                    writer.append(kMarch + (i / 6) * 10'000, 1 + i % 6, i % 4 ? i / 3.0 : double(i));
                writer.commit();
            } // closed as the program closes it: its log written back and removed
            const fs::path made = file.parent_path() / "D2024-03.DB";
            if (made != file)
                fs::rename(made, file);
        } else {
            tables::Database tdb;
            tables::Appender app; // closed before the table: its log written back and removed
            tables::openTableFile(tdb, file, tables::Database::Mode::CreateAnew, &layout);
            app.open(tdb, layout);
            app.begin();
            for (int i = 0; i < s.rows; ++i) {
                const int64_t time = kMarch + int64_t(i) * 10'000;
                if (s.kind == Kind::History) {
                    const tables::Value v[] = {time, int64_t{1000 + i % 7}, int64_t{i % 3}};
                    app.append(v);
                } else {
                    const std::string user = platform::utf8ToCp1250(i % 5 ? "System" : "Łucja Żółkiewska");
                    const std::string what =
                        platform::utf8ToCp1250("Zdarzenie " + std::to_string(i) + ": zażółć gęślą jaźń");
                    const tables::Value v[] = {time, int64_t{1 + i % 4}, tables::Ansi{user}, tables::Ansi{what}};
                    app.append(v);
                }
            }
            app.commit();
        }
    } else {
        sqlite3_open(file.c_str(), &db);
        Exec(db, "PRAGMA page_size=" + std::to_string(s.pageSize) + "; PRAGMA journal_mode=DELETE;" + createSql + "; BEGIN");
        const std::string insert = "INSERT INTO \"" + layout.name + "\" VALUES (";
        std::set<int> longRows;
        for (int k = 0; k < s.longTexts && s.kind == Kind::Events; ++k)
            longRows.insert(int(random() % uint32_t(s.rows)));
        for (int i : InsertionOrder(s, random)) {
            const std::string values = RowValues(s.kind, i, longRows.contains(i));
            Exec(db, s.kind == Kind::Events ? "INSERT INTO \"Events\" (rowid, \"Time\", \"Id\", \"User\", \"Description\") VALUES (" +
                                                  std::to_string(i + 1) + "," + values + ")"
                                            : insert + values + ")");
        }
        Exec(db, "COMMIT");
        sqlite3_close(db);
    }
    const std::set<std::string> all = RowsOfKind(file, s.kind);
    if (s.deletions) {
        // A range of keys, then every fifth row after it, as a file written before freed space
        // was wiped: the deleted cells stay on free pages and in free blocks.
        sqlite3_open(file.c_str(), &db);
        const std::string key = s.kind == Kind::Month ? "Time" : "rowid";
        const int64_t low = s.kind == Kind::Month ? kMarch + (s.rows / 6 / 6) * 10'000 : s.rows / 6;
        const int64_t high = s.kind == Kind::Month ? kMarch + (s.rows / 3 / 6) * 10'000 : s.rows / 3;
        const std::string fifth =
            s.kind == Kind::Month ? "(\"Time\" - " + std::to_string(kMarch) + ") / 10000 % 5 = 0" : "rowid % 5 = 0";
        Exec(db, "PRAGMA secure_delete=0; DELETE FROM \"" + layout.name + "\" WHERE " + key + " BETWEEN " +
                     std::to_string(low) + " AND " + std::to_string(high) + " OR (" + key + " > " +
                     std::to_string(high) + " AND " + fifth + ")");
        sqlite3_close(db);
    }
    w.rows = RowsOfKind(file, s.kind);
    std::set_difference(all.begin(), all.end(), w.rows.begin(), w.rows.end(), std::inserter(w.deleted, w.deleted.end()));
    return w;
}

// The file's bytes, and the big-endian fields of its pages.
struct Bytes {
    std::string b;
    explicit Bytes(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        b.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    uint8_t u8(uint64_t at) const { return at < b.size() ? uint8_t(b[at]) : 0; }
    uint32_t be16(uint64_t at) const { return (uint32_t(u8(at)) << 8) | u8(at + 1); }
    uint32_t be32(uint64_t at) const { return (be16(at) << 16) | be16(at + 2); }
    uint64_t varint(uint64_t& at) const
    {
        uint64_t v = 0;
        for (int i = 0; i < 9; ++i) {
            const uint8_t c = u8(at++);
            if (i == 8)
                return (v << 8) | c;
            v = (v << 7) | (c & 0x7f);
            if (!(c & 0x80))
                break;
        }
        return v;
    }
};

// The table's b-tree in the sound file: its pages and where each row's bytes lie (its cell, and
// the overflow pages of a long one), by the row's key (the Time of a month's row made unique
// with its Id as Time * 8 + Id % 8 would not be: the key text "Time|Id" is used).
struct Tree {
    std::string table;
    bool rowid = false; // a table with rowids (the alarm history, the event log)
    uint32_t pageSize = 0, root = 0, pageCount = 0;
    std::vector<uint32_t> leaves, interior; // in key order
    std::vector<uint32_t> freePages;        // trunk and leaf pages of the free list
    uint32_t firstTrunk = 0;
    std::map<std::string, std::vector<std::pair<uint64_t, uint64_t>>> cells; // row key -> byte ranges
    uint64_t pageStart(uint32_t n) const { return uint64_t(n - 1) * pageSize; }
    // Leaves holding a free block or loose bytes.
    std::vector<uint32_t> leavesWithFreeSpace;
    // Per page of the tree, its cells in pointer order: where each begins and ends on its page
    // (the local part; interior cells of a rowid table too).
    std::map<uint32_t, std::vector<std::pair<uint32_t, uint32_t>>> pageCells;
};

// "Time|Id" of a month's row, the Count or rowid of the others.
inline std::string CellKey(const std::string& row, Kind kind)
{
    const size_t bar = row.find('|');
    return kind == Kind::Month ? row.substr(0, row.find('|', bar + 1)) : row.substr(0, bar);
}

inline Tree MapTree(const fs::path& file, Kind kind)
{
    Tree t;
    t.table = TableOf(kind);
    t.rowid = kind != Kind::Month;
    const Bytes f(file);
    t.pageSize = f.be16(16) == 1 ? 65536 : f.be16(16);
    t.pageCount = uint32_t(f.b.size() / t.pageSize);
    {
        tables::Database db;
        tables::Statement st;
        db.open(file, tables::Database::Mode::ReadCopy);
        db.prepare("SELECT pageno, pagetype FROM dbstat WHERE name = ?1 ORDER BY path", st);
        st.bind(1, tables::Value(std::string_view(TableOf(kind))));
        while (st.step() == tables::Statement::Step::Row) {
            const uint32_t n = uint32_t(st.int64At(0));
            const std::string type(st.textAt(1));
            if (type == "leaf")
                t.leaves.push_back(n);
            else if (type == "internal")
                t.interior.push_back(n);
        }
        db.prepare("SELECT rootpage FROM sqlite_schema WHERE name = ?1", st);
        st.bind(1, tables::Value(std::string_view(TableOf(kind))));
        if (st.step() == tables::Statement::Step::Row)
            t.root = uint32_t(st.int64At(0));
    }
    // The free list.
    t.firstTrunk = f.be32(32);
    for (uint32_t trunk = t.firstTrunk; trunk != 0 && trunk <= t.pageCount;) {
        t.freePages.push_back(trunk);
        const uint64_t p = t.pageStart(trunk);
        const uint32_t n = f.be32(p + 4);
        for (uint32_t i = 0; i < n; ++i)
            t.freePages.push_back(f.be32(p + 8 + 4 * i));
        trunk = f.be32(p);
    }
    // The cells.
    const uint64_t usable = t.pageSize - f.u8(20);
    std::vector<uint32_t> all = t.leaves;
    all.insert(all.end(), t.interior.begin(), t.interior.end());
    for (uint32_t n : all) {
        const uint64_t page = t.pageStart(n);
        const uint64_t head = page + (n == 1 ? 100 : 0);
        const uint8_t type = f.u8(head);
        if (type == 5) {
            // A rowid table's interior cells are keys, no rows: child, rowid.
            const uint32_t count = f.be16(head + 3);
            for (uint32_t k = 0; k < count; ++k) {
                const uint32_t cell = f.be16(head + 12 + 2 * k);
                uint64_t at = page + cell + 4;
                f.varint(at);
                t.pageCells[n].emplace_back(cell, uint32_t(at - page));
            }
            continue;
        }
        if ((type == 10 || type == 13) && (f.be16(head + 1) != 0 || f.u8(head + 7) != 0))
            t.leavesWithFreeSpace.push_back(n);
        const uint32_t count = f.be16(head + 3);
        const uint64_t pointers = head + (type == 2 ? 12 : 8);
        for (uint32_t k = 0; k < count; ++k) {
            const uint64_t cell = page + f.be16(pointers + 2 * k);
            uint64_t at = cell + (type == 2 ? 4 : 0);
            const uint64_t size = f.varint(at);
            std::string key;
            if (type == 13)
                key = std::to_string(f.varint(at));
            const uint64_t record = at;
            // How much stays on the page (the file format's rule).
            const uint64_t most = type == 13 ? usable - 35 : (usable - 12) * 64 / 255 - 23;
            const uint64_t least = (usable - 12) * 32 / 255 - 23;
            uint64_t local = size;
            if (size > most) {
                const uint64_t k2 = least + (size - least) % (usable - 4);
                local = k2 <= most ? k2 : least;
            }
            std::vector<std::pair<uint64_t, uint64_t>> ranges{{cell, record + local + (local < size ? 4 : 0)}};
            t.pageCells[n].emplace_back(uint32_t(cell - page), uint32_t(ranges[0].second - page));
            for (uint32_t next = local < size ? f.be32(record + local) : 0; next != 0; next = f.be32(t.pageStart(next)))
                ranges.emplace_back(t.pageStart(next), t.pageStart(next) + t.pageSize);
            if (type != 13) {
                // The key fields at the front of the record: Time and Id.
                uint64_t h = record;
                const uint64_t headerSize = f.varint(h);
                uint64_t value = record + headerSize;
                int64_t fields[2] = {};
                for (int64_t& v : fields) {
                    const uint64_t serial = f.varint(h);
                    static constexpr uint64_t kSizes[10] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
                    const uint64_t bytes = serial < 10 ? kSizes[serial] : 0;
                    uint64_t u = serial >= 8 ? serial - 8 : ((f.u8(value) & 0x80) ? ~uint64_t{0} : 0);
                    for (uint64_t b = 0; serial < 8 && b < bytes; ++b)
                        u = (u << 8) | f.u8(value + b);
                    v = int64_t(u);
                    value += bytes;
                }
                key = std::to_string(fields[0]) + "|" + std::to_string(fields[1]);
            }
            t.cells[key] = std::move(ranges);
        }
    }
    return t;
}

// Byte ranges [from, to) the damage made no longer whole.
using Ranges = std::vector<std::pair<uint64_t, uint64_t>>;

inline void Overwrite(const fs::path& file, uint64_t at, const std::string& bytes)
{
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(std::streamoff(at));
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string Read(const fs::path& file, uint64_t at, size_t n)
{
    std::string bytes(n, '\0');
    std::ifstream in(file, std::ios::binary);
    in.seekg(std::streamoff(at));
    in.read(bytes.data(), std::streamsize(n));
    bytes.resize(size_t(in.gcount()));
    return bytes;
}

inline std::string Be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

inline std::string Garbage(size_t n, std::mt19937& random)
{
    std::string bytes(n, '\0');
    for (char& c : bytes)
        c = char(random());
    return bytes;
}

// A damage: its name, whether the table it applies to must have rows deleted first, whether it
// applies to a tree at all, and the damage itself.
struct Damage {
    std::string what;
    bool needsDeletions = false;
    std::function<bool(const Tree&)> applies;
    std::function<Ranges(const fs::path&, const Tree&, std::mt19937&)> apply;
    // A key damaged: the rows beside it whose keys it could be taken for are in doubt with it,
    // whole as their bytes are. Each row not carried must then be told as not read.
    bool keysInDoubt = false;
    // The readers' structure check judges the damaged file too: it may pass it only where SQLite
    // reads from it exactly the rows the table held.
    bool checked = false;
};

inline bool Always(const Tree&) { return true; }

// The rows of `before` whose bytes the damage left whole.
inline std::set<std::string> WholeRows(const std::set<std::string>& before, Kind kind, const Tree& t, const Ranges& hit)
{
    std::set<std::string> whole;
    for (const std::string& row : before) {
        const auto cell = t.cells.find(CellKey(row, kind));
        if (cell == t.cells.end())
            continue; // not mapped: not counted as whole
        bool touched = false;
        for (const auto& [from, to] : cell->second)
            for (const auto& [a, b] : hit)
                touched |= from < b && a < to;
        if (!touched)
            whole.insert(row);
    }
    return whole;
}

} // namespace kalvero::test::campaign
