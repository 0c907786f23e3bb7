#pragma once
// The pages of a table's b-tree by where they lie in it (SQLite's dbstat virtual table on the
// sound file: "/" the root, "/000/" its first child, ...), and damage that SQLite reads on
// without an error of its own: a page's type byte flipped between interior and leaf, two pages
// that changed places, a byte of a cell changed.
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct TreePage {
    uint32_t page = 0;
    std::string path;
    bool leaf = false;
};

// The pages of the tree `tree` (a table's or an index's name), in the order of their paths.
inline std::vector<TreePage> treePages(const std::filesystem::path& file, const std::string& tree)
{
    std::vector<TreePage> pages;
    sqlite3* db = nullptr;
    // Immutable: a read-only connection would leave an empty -wal and a -shm beside the file, and
    // the tests that damage it then look for what a reader made beside it.
    std::string uri = "file:";
    for (const char c : file.string()) {
        if (c == '%' || c == '?' || c == '#') {
            static constexpr char hex[] = "0123456789ABCDEF";
            uri += {'%', hex[uint8_t(c) >> 4], hex[uint8_t(c) & 15]};
        } else {
            uri += c;
        }
    }
    uri += "?immutable=1";
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT pageno, path, pagetype FROM dbstat WHERE name = ?1 ORDER BY path", -1, &st,
                               nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, tree.c_str(), -1, SQLITE_TRANSIENT);
            while (sqlite3_step(st) == SQLITE_ROW)
                pages.push_back({uint32_t(sqlite3_column_int64(st, 0)),
                                 reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                                 std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 2))) == "leaf"});
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return pages;
}

inline uint32_t pageSizeOf(const std::filesystem::path& file)
{
    std::ifstream f(file, std::ios::binary);
    unsigned char h[18] = {};
    f.read(reinterpret_cast<char*>(h), sizeof h);
    const uint32_t size = (uint32_t(h[16]) << 8) | h[17];
    return size == 1 ? 65536 : size;
}

// The first page of `tree` at `depth` (0 the root) that is a leaf or not, as asked; nothing when
// the tree has none. The n-th such page with `n`.
inline std::optional<uint32_t> pageAt(const std::filesystem::path& file, const std::string& tree, size_t depth,
                                      bool leaf, size_t n = 0)
{
    for (const TreePage& p : treePages(file, tree))
        if (p.path.size() == 1 + 4 * depth && p.leaf == leaf && n-- == 0)
            return p.page;
    return std::nullopt;
}

inline std::string readPage(const std::filesystem::path& file, uint32_t page)
{
    const uint32_t size = pageSizeOf(file);
    std::string bytes(size, '\0');
    std::ifstream f(file, std::ios::binary);
    f.seekg(std::streamoff(uint64_t(page - 1) * size));
    f.read(bytes.data(), std::streamsize(size));
    return bytes;
}

inline bool writePage(const std::filesystem::path& file, uint32_t page, const std::string& bytes)
{
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(std::streamoff(uint64_t(page - 1) * bytes.size()));
    f.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(f);
}

// One bit turns an interior page into a leaf of its kind and back (2 and 10, 5 and 13).
inline bool flipPageKind(const std::filesystem::path& file, std::optional<uint32_t> page)
{
    if (!page)
        return false;
    std::string bytes = readPage(file, *page);
    bytes[*page == 1 ? 100 : 0] ^= 8;
    return writePage(file, *page, bytes);
}

// A field of a page's b-tree header (big-endian, `width` bytes from `at`) moved by `delta`: a cell
// count lowered, a loose byte count or a free block's offset changed leave every cell whole, and
// SQLite reads on past what they hide.
inline bool moveHeaderField(const std::filesystem::path& file, std::optional<uint32_t> page, size_t at, size_t width,
                            int delta)
{
    if (!page)
        return false;
    std::string bytes = readPage(file, *page);
    const size_t head = *page == 1 ? 100 : 0;
    uint32_t v = 0;
    for (size_t k = 0; k < width; ++k)
        v = (v << 8) | uint8_t(bytes[head + at + k]);
    v += uint32_t(delta);
    for (size_t k = width; k-- > 0; v >>= 8)
        bytes[head + at + k] = char(v & 0xff);
    return writePage(file, *page, bytes);
}

inline bool swapPages(const std::filesystem::path& file, std::optional<uint32_t> a, std::optional<uint32_t> b)
{
    if (!a || !b || *a == *b)
        return false;
    const std::string first = readPage(file, *a), second = readPage(file, *b);
    return writePage(file, *a, second) && writePage(file, *b, first);
}

// Where the integer field `field` of the record in cell k of a leaf page lies in the page (a
// payload size and a record, each of them below 128 bytes; on a leaf of a table with rowids the
// rowid between them), and its size.
inline std::optional<std::pair<size_t, size_t>> indexField(const std::string& page, size_t k, size_t field)
{
    const auto at = [&](size_t i) { return size_t(static_cast<unsigned char>(page[i])); };
    if (k >= ((at(3) << 8) | at(4)))
        return std::nullopt;
    const size_t cell = (at(8 + 2 * k) << 8) | at(9 + 2 * k);
    size_t header = cell + 1;
    if (at(0) == 13)
        while (at(header++) & 0x80) {
        }
    static constexpr size_t kIntBytes[] = {0, 1, 2, 3, 4, 6, 8};
    size_t value = header + at(header);
    for (size_t f = 0;; ++f) {
        const size_t type = at(header + 1 + f);
        if (type == 0 || type > 6)
            return std::nullopt;
        if (f == field)
            return std::pair{value, kIntBytes[type]};
        value += kIntBytes[type];
    }
}

// The value of that field; cell k counts from the page's end when `fromEnd`.
inline std::optional<int64_t> indexFieldValue(const std::filesystem::path& file, std::optional<uint32_t> page,
                                              size_t k, size_t field, bool fromEnd = false)
{
    if (!page)
        return std::nullopt;
    const std::string bytes = readPage(file, *page);
    const size_t cells = (size_t(static_cast<unsigned char>(bytes[3])) << 8) | static_cast<unsigned char>(bytes[4]);
    const auto f = indexField(bytes, fromEnd ? cells - 1 - k : k, field);
    if (!f)
        return std::nullopt;
    uint64_t v = static_cast<unsigned char>(bytes[f->first]) & 0x80 ? ~uint64_t{0} : 0;
    for (size_t i = 0; i < f->second; ++i)
        v = (v << 8) | static_cast<unsigned char>(bytes[f->first + i]);
    return int64_t(v);
}

// The number of cells of a page.
inline size_t cellCount(const std::filesystem::path& file, uint32_t page)
{
    const std::string bytes = readPage(file, page);
    return (size_t(static_cast<unsigned char>(bytes[3])) << 8) | static_cast<unsigned char>(bytes[4]);
}

// Gives that field the value `value`, which must fit the bytes it is stored in.
inline bool setIndexField(const std::filesystem::path& file, uint32_t page, size_t k, size_t field, int64_t value)
{
    std::string bytes = readPage(file, page);
    const auto f = indexField(bytes, k, field);
    if (!f)
        return false;
    for (size_t i = 0; i < f->second; ++i)
        bytes[f->first + i] = static_cast<char>(uint64_t(value) >> (8 * (f->second - 1 - i)));
    return indexFieldValue(file, page, k, field) != std::nullopt && writePage(file, page, bytes) &&
           indexFieldValue(file, page, k, field) == value;
}

// Flips the bits `mask` of the last byte of that field.
inline bool flipIndexField(const std::filesystem::path& file, std::optional<uint32_t> page, size_t k, size_t field,
                           unsigned char mask)
{
    if (!page)
        return false;
    std::string bytes = readPage(file, *page);
    const auto f = indexField(bytes, k, field);
    if (!f)
        return false;
    bytes[f->first + f->second - 1] = static_cast<char>(bytes[f->first + f->second - 1] ^ mask);
    return writePage(file, *page, bytes);
}

} // namespace testsupport
