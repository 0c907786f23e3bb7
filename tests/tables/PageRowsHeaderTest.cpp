// A file's header told otherwise, one field at a time, over tables sqlite3 wrote: each field is a
// hint the pages check, and none of them costs a row of the salvage (the page count, the bytes
// reserved at each page's end, the text encoding, the schema's format, auto-vacuum).
#include "platform/tables/PageRows.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "common/archive/Archive.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
namespace tables = platform::tables;

std::string BytesOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
uint32_t Be32At(const std::string& b, size_t at)
{
    return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
           (uint32_t(uint8_t(b[at + 2])) << 8) | uint8_t(b[at + 3]);
}

// A table of `layout` as sqlite3 writes it with pages of `pageSize` bytes, `reserve` of them kept
// at each page's end, and `pragmas` (auto-vacuum) set before it, its rows from `fill` (SQL). The
// table layer's own CREATE statements are used.
std::string WrittenBySqlite(const test_support::TempDir& dir, const tables::TableLayout& layout, int pageSize,
                            int reserve, const std::string& pragmas, const std::string& fill)
{
    std::string create;
    {
        tables::Database model;
        EXPECT_TRUE(tables::openTableFile(model, dir.path() / "model.db", tables::Database::Mode::CreateAnew, &layout))
            << model.error();
        tables::Statement st;
        EXPECT_TRUE(model.prepare(
            "SELECT group_concat(sql, ';') FROM sqlite_schema WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite%'", st));
        EXPECT_EQ(st.step(), tables::Statement::Step::Row);
        create = std::string(st.textAt(0));
    }
    const fs::path file = dir.path() / (layout.name + ".DB");
    fs::remove(file);
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    const auto exec = [&](const std::string& sql) {
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    };
    exec("PRAGMA page_size=" + std::to_string(pageSize) + "; PRAGMA journal_mode=DELETE; " + pragmas);
    if (reserve != 0) {
        int bytes = reserve; // given back as it was before
        EXPECT_EQ(sqlite3_file_control(db, "main", SQLITE_FCNTL_RESERVE_BYTES, &bytes), SQLITE_OK);
    }
    exec(create + "; BEGIN; " + fill + "; COMMIT");
    sqlite3_close(db);
    const std::string bytes = BytesOf(file);
    EXPECT_EQ(uint8_t(bytes[20]), reserve);
    return bytes;
}

std::string TextOf(const tables::StoredValue& v)
{
    if (const auto* i = std::get_if<int64_t>(&v))
        return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&v))
        return std::to_string(*d);
    if (const auto* s = std::get_if<std::string>(&v))
        return *s;
    return "NULL";
}

// Every row read from the pages, as text (rowid and values), and what was told not read.
struct Salvaged {
    std::vector<std::string> rows;
    int64_t unreadable = 0;
};

Salvaged Salvage(const std::string& bytes, const tables::TableLayout& layout)
{
    Salvaged s;
    tables::FileImage image;
    EXPECT_TRUE(image.assign(bytes)) << image.why();
    const tables::PageRowsStats stats = tables::readTableRows(image, layout, {}, [&](const tables::StoredRow& row) {
        std::string text = std::to_string(row.rowid);
        for (const tables::StoredValue& v : row.values)
            text += "|" + TextOf(v);
        s.rows.push_back(std::move(text));
        return true;
    });
    s.unreadable = stats.unreadableCells + stats.unreadablePages;
    return s;
}

// A table of long texts (no width), with rowids.
tables::TableLayout Notes()
{
    tables::TableLayout layout;
    layout.name = "Notes";
    layout.columns = {{"Time", tables::ColumnType::DateTime},
                      {"Id", tables::ColumnType::Integer},
                      {"Text", tables::ColumnType::Text, 0}};
    return layout;
}

// 2,000 rows; every 25th text goes on in overflow pages, so how much of it a page keeps hangs on
// the usable size.
const char* const kNotes =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
    "INSERT INTO Notes SELECT i * 1000, i % 7, CASE WHEN i % 25 = 0 THEN printf('%.*c', 900 + i * 37 % 3000, 'x') "
    "|| ' gęślą jaźń ' || i ELSE 'Zdarzenie ' || i || ': zażółć' END FROM n";

} // namespace

TEST(PageRows, NoFieldOfTheHeaderCostsARow)
{
    test_support::TempDir dir("page-rows-header");
    const tables::TableLayout notes = Notes(), month = archive::dataTableLayout("D2024-03");
    const std::string monthRows =
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 5999) INSERT INTO \"D2024-03\" "
        "SELECT " + std::to_string(archive::msOf(2024, 3, 1)) + " + (i / 6) * 10000, 1 + i % 6, i / 3.0 FROM n";
    struct Table {
        const char* what;
        const tables::TableLayout& layout;
        std::string bytes;
    };
    const Table tableFiles[] = {
        {"texts with overflow pages, 1,024-byte pages", notes, WrittenBySqlite(dir, notes, 1024, 0, "", kNotes)},
        {"the same, 32 bytes reserved at each page's end", notes, WrittenBySqlite(dir, notes, 1024, 32, "", kNotes)},
        {"a month stored in the order of its key, 1,024-byte pages", month,
         WrittenBySqlite(dir, month, 1024, 0, "", monthRows)},
        {"a month with auto-vacuum (pointer map pages among its own)", month,
         WrittenBySqlite(dir, month, 1024, 0, "PRAGMA auto_vacuum=FULL;", monthRows)},
    };
    ASSERT_NE(Be32At(tableFiles[3].bytes, 52), 0u) << "auto-vacuum";
    const auto count = [](uint32_t pages) { return Be32(pages); };
    struct Lie {
        const char* what;
        size_t at;
        std::function<std::string(const std::string& sound)> value;
    };
    const auto fixed = [](std::string v) { return [v](const std::string&) { return v; }; };
    const Lie lies[] = {
        // The change counter still agreeing: SQLite itself would take the count.
        {"the page count halved", 28, [&](const std::string& b) { return count(Be32At(b, 28) / 2); }},
        {"the page count one less", 28, [&](const std::string& b) { return count(Be32At(b, 28) - 1); }},
        {"the page count's highest bit cleared", 28,
         [&](const std::string& b) {
             const uint32_t pages = Be32At(b, 28);
             uint32_t bit = 1u << 31;
             while (!(pages & bit))
                 bit >>= 1;
             return count(pages ^ bit);
         }},
        {"no bytes reserved", 20, fixed(std::string(1, '\0'))},
        {"1 byte reserved", 20, fixed(std::string(1, '\1'))},
        {"8 bytes reserved", 20, fixed(std::string(1, '\10'))},
        {"64 bytes reserved", 20, fixed(std::string(1, '\100'))},
        {"texts in UTF-16le", 56, fixed(Be32(2))},
        {"texts in UTF-16be", 56, fixed(Be32(3))},
        {"a schema format no release reads", 44, fixed(Be32(0xFFFFFFFFu))},
        {"a schema format just above those SQLite reads", 44, fixed(Be32(5))},
        {"a schema format of 9", 44, fixed(Be32(9))},
        {"auto-vacuum stated where there is none", 52, fixed(Be32(1))},
        {"auto-vacuum not stated where there is", 52, fixed(Be32(0))},
    };
    for (const Table& t : tableFiles) {
        SCOPED_TRACE(t.what);
        const Salvaged sound = Salvage(t.bytes, t.layout);
        ASSERT_EQ(sound.rows.size(), t.layout.name == "Notes" ? 2000u : 6000u);
        ASSERT_EQ(sound.unreadable, 0);
        for (const Lie& lie : lies) {
            SCOPED_TRACE(lie.what);
            std::string lied = t.bytes;
            const std::string value = lie.value(t.bytes);
            if (lied.substr(lie.at, value.size()) == value)
                continue; // what the file holds: no lie
            lied.replace(lie.at, value.size(), value);
            const Salvaged read = Salvage(lied, t.layout);
            EXPECT_EQ(read.rows.size(), sound.rows.size());
            EXPECT_TRUE(read.rows == sound.rows) << "other rows read";
            EXPECT_EQ(read.unreadable, 0);
        }
    }
}
