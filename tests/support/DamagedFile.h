#pragma once
// Damaged table files for the tests of what the programs do with them: a whole file of
// garbage, or one page in the middle of a good file overwritten.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace test_support {

// A file's bytes as they lie (empty when it cannot be read).
inline std::string FileBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A b-tree page in the middle of an SQLite file (never the first two): where it starts and how
// many cells it holds. Nothing when the file is too small.
struct MiddlePage {
    uint64_t start = 0;
    uint32_t size = 0;
    uint16_t cells = 0;
};
inline std::optional<MiddlePage> FindMiddlePage(const std::filesystem::path& file)
{
    std::ifstream f(file, std::ios::binary);
    unsigned char header[18] = {};
    if (!f.read(reinterpret_cast<char*>(header), sizeof header))
        return std::nullopt;
    // The page size is a big-endian 16-bit field at offset 16; 1 stands for 65536.
    uint32_t pageSize = (uint32_t(header[16]) << 8) | header[17];
    if (pageSize == 1)
        pageSize = 65536;
    const uint64_t pages = pageSize ? std::filesystem::file_size(file) / pageSize : 0;
    if (pages < 5)
        return std::nullopt;
    MiddlePage p{(pages / 2) * pageSize, pageSize, 0};
    unsigned char head[5] = {};
    f.seekg(std::streamoff(p.start));
    if (!f.read(reinterpret_cast<char*>(head), sizeof head))
        return std::nullopt;
    p.cells = static_cast<uint16_t>((head[3] << 8) | head[4]);
    return p;
}

// Where cell k of a leaf page lies in the file, from the page's cell pointer array (2 bytes
// each, big-endian, after the 8-byte header of a leaf page).
inline std::optional<uint64_t> CellOffset(const std::filesystem::path& file, const MiddlePage& p, uint16_t k)
{
    std::ifstream f(file, std::ios::binary);
    unsigned char ptr[2] = {};
    f.seekg(std::streamoff(p.start + 8 + 2u * k));
    if (k >= p.cells || !f.read(reinterpret_cast<char*>(ptr), sizeof ptr))
        return std::nullopt;
    return p.start + ((uint32_t(ptr[0]) << 8) | ptr[1]);
}

inline bool OverwriteAt(const std::filesystem::path& file, uint64_t offset, const std::string& bytes)
{
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(std::streamoff(offset));
    f.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(f);
}

// Overwrites the page in the middle of an SQLite file (never the first two: the header and the
// schema) with bytes that no page starts with, so that reading across it fails as damaged.
// Returns false when the file is too small to have such a page.
inline bool DamageMiddlePage(const std::filesystem::path& file)
{
    const auto page = FindMiddlePage(file);
    return page && OverwriteAt(file, page->start, std::string(page->size, '\x5a'));
}

// The pages of one kind of an SQLite file, in file order: 13 holds the rows of tables with
// rowids (an alarm history; its index entries lie on pages of their own), 10 the entries of an
// index or the rows of a table without rowids (a month's data table).
inline std::vector<MiddlePage> LeafPages(const std::filesystem::path& file, unsigned char pageType)
{
    std::ifstream f(file, std::ios::binary);
    unsigned char header[18] = {};
    if (!f.read(reinterpret_cast<char*>(header), sizeof header))
        return {};
    uint32_t pageSize = (uint32_t(header[16]) << 8) | header[17];
    if (pageSize == 1)
        pageSize = 65536;
    const uint64_t pages = pageSize ? std::filesystem::file_size(file) / pageSize : 0;
    std::vector<MiddlePage> leaves;
    for (uint64_t p = 1; p < pages; ++p) { // page 1 holds the schema
        unsigned char head[5] = {};
        f.seekg(std::streamoff(p * pageSize));
        if (f.read(reinterpret_cast<char*>(head), sizeof head) && head[0] == pageType)
            leaves.push_back({p * pageSize, pageSize, static_cast<uint16_t>((head[3] << 8) | head[4])});
    }
    return leaves;
}

// Overwrites, as DamageMiddlePage does, leaf pages of one kind (see LeafPages). `pick(k, n)`
// chooses the k-th of the n such pages in the file. The number of pages overwritten.
inline size_t DamageLeafPages(const std::filesystem::path& file, unsigned char pageType,
                              const std::function<bool(size_t k, size_t n)>& pick)
{
    const std::vector<MiddlePage> leaves = LeafPages(file, pageType);
    size_t damaged = 0;
    for (size_t k = 0; k < leaves.size(); ++k)
        if (pick(k, leaves.size()) && OverwriteAt(file, leaves[k].start, std::string(leaves[k].size, '\x5a')))
            ++damaged;
    return damaged;
}

// The middle one of those leaf pages; false when the file has none.
inline bool DamageMiddleLeafPage(const std::filesystem::path& file, unsigned char pageType)
{
    return DamageLeafPages(file, pageType, [](size_t k, size_t n) { return k == n / 2; }) == 1;
}

// The middle leaf holding rows of a table with rowids, so that rows are lost rather than index
// entries.
inline bool DamageMiddleRowPage(const std::filesystem::path& file) { return DamageMiddleLeafPage(file, 13); }

// Moves the pointer of cell k of the middle page by `delta` bytes: SQLite then reads a record
// from the wrong place, often without an error of its own (its quick check finds it).
inline bool MoveCellPointer(const std::filesystem::path& file, uint16_t k, int delta)
{
    const auto page = FindMiddlePage(file);
    const auto cell = page ? CellOffset(file, *page, k) : std::nullopt;
    if (!cell)
        return false;
    const uint64_t to = *cell - page->start + static_cast<uint64_t>(static_cast<int64_t>(delta));
    return OverwriteAt(file, page->start + 8 + 2u * k,
                       std::string{static_cast<char>((to >> 8) & 0xff), static_cast<char>(to & 0xff)});
}

// Gives cell k of the middle leaf page of type 10 (a table without rowids, or an index) the
// pointer of cell `from`: two pointers then reach one cell, and SQLite reads that entry twice
// and cell k's never, without an error of its own. With `from` k - 1 the same key comes twice
// running; with k - 2 a key comes after a later one.
inline bool CopyCellPointer(const std::filesystem::path& file, uint16_t k, uint16_t from)
{
    const std::vector<MiddlePage> leaves = LeafPages(file, 10);
    if (leaves.empty())
        return false;
    const MiddlePage& page = leaves[leaves.size() / 2];
    const auto cell = CellOffset(file, page, from);
    if (k >= page.cells || !cell)
        return false;
    const uint64_t to = *cell - page.start;
    return OverwriteAt(file, page.start + 8 + 2u * k,
                       std::string{static_cast<char>((to >> 8) & 0xff), static_cast<char>(to & 0xff)});
}

// Overwrites the bytes of a record of the middle page (a leaf of a table without rowids, whose
// cells are a payload size and the record) from its header on: `at` counts from the start of
// the record's values, or from its header when `inHeader`. For a month table the values start
// with the Time field.
inline bool GarbleRecord(const std::filesystem::path& file, uint16_t k, size_t at, const std::string& bytes,
                         bool inHeader = false)
{
    const auto page = FindMiddlePage(file);
    const auto cell = page ? CellOffset(file, *page, k) : std::nullopt;
    if (!cell)
        return false;
    // A payload below 128 bytes has a one-byte size; so has the record's header.
    std::ifstream f(file, std::ios::binary);
    unsigned char sizes[2] = {};
    f.seekg(std::streamoff(*cell));
    if (!f.read(reinterpret_cast<char*>(sizes), sizeof sizes) || (sizes[0] & 0x80) || (sizes[1] & 0x80))
        return false;
    f.close();
    const uint64_t record = *cell + 1;
    return OverwriteAt(file, record + (inHeader ? 0 : sizes[1]) + at, bytes);
}

// Page n (1 the first) of an SQLite file, as many bytes as its header's page size.
inline std::string ReadPageOf(const std::filesystem::path& file, uint32_t n)
{
    std::ifstream f(file, std::ios::binary);
    unsigned char header[18] = {};
    f.read(reinterpret_cast<char*>(header), sizeof header);
    uint32_t size = (uint32_t(header[16]) << 8) | header[17];
    if (size == 1)
        size = 65536;
    std::string bytes(size, '\0');
    f.seekg(std::streamoff(uint64_t(n - 1) * size));
    f.read(bytes.data(), std::streamsize(size));
    return bytes;
}

inline bool WritePageOf(const std::filesystem::path& file, uint32_t n, const std::string& bytes)
{
    return OverwriteAt(file, uint64_t(n - 1) * bytes.size(), bytes);
}

// Damage SQLite's quick check does not see in a tree whose keys it does not compare across
// pages (a table stored in the order of its key): two pages that changed places, a page copied
// over another, the cell pointers of a leaf in another order.
inline bool SwapPagesOf(const std::filesystem::path& file, uint32_t a, uint32_t b)
{
    const std::string first = ReadPageOf(file, a), second = ReadPageOf(file, b);
    return a != b && WritePageOf(file, a, second) && WritePageOf(file, b, first);
}

inline bool CopyPageOf(const std::filesystem::path& file, uint32_t from, uint32_t to)
{
    return from != to && WritePageOf(file, to, ReadPageOf(file, from));
}

// The pointers of leaf page n (8-byte header) in an order of `seed`'s, never the one they had.
inline bool ShuffleCellPointers(const std::filesystem::path& file, uint32_t n, unsigned seed)
{
    std::string page = ReadPageOf(file, n);
    const size_t base = n == 1 ? 100 : 0;
    const size_t cells = (size_t(uint8_t(page[base + 3])) << 8) | uint8_t(page[base + 4]);
    if (cells < 2)
        return false;
    std::vector<std::string> pointers;
    for (size_t k = 0; k < cells; ++k)
        pointers.push_back(page.substr(base + 8 + 2 * k, 2));
    const std::vector<std::string> before = pointers;
    std::mt19937 random(seed);
    while (pointers == before)
        std::shuffle(pointers.begin(), pointers.end(), random);
    for (size_t k = 0; k < cells; ++k)
        page.replace(base + 8 + 2 * k, 2, pointers[k]);
    return WritePageOf(file, n, page);
}

// The record of cell k of page n of an index-kind tree (a leaf, type 10, or an interior page,
// type 2, whose cells begin with their child's page number; an index's entries, or the rows of a
// table stored in key order): where each of its fields' values lies in the page, and each one's
// serial type. Nothing when the page is of another kind or the cell does not read.
struct RecordInPage {
    std::vector<size_t> at;       // each field's value
    std::vector<uint64_t> types;  // each field's serial type
    size_t end = 0;               // where the record ends
    size_t size(size_t field) const { return (field + 1 < at.size() ? at[field + 1] : end) - at[field]; }
};
inline std::optional<RecordInPage> RecordOfCell(const std::string& page, uint32_t n, size_t k)
{
    const size_t base = n == 1 ? 100 : 0;
    const auto u8 = [&](size_t i) { return i < page.size() ? size_t(uint8_t(page[i])) : 0; };
    const auto varint = [&](size_t& at) {
        uint64_t v = 0;
        for (int i = 0; i < 9; ++i) {
            const size_t b = u8(at++);
            if (i == 8)
                return (v << 8) | b;
            v = (v << 7) | (b & 0x7f);
            if (!(b & 0x80))
                break;
        }
        return v;
    };
    const size_t type = u8(base);
    if ((type != 2 && type != 10) || k >= ((u8(base + 3) << 8) | u8(base + 4)))
        return std::nullopt;
    const size_t pointers = base + (type == 2 ? 12 : 8);
    size_t at = (u8(pointers + 2 * k) << 8) | u8(pointers + 2 * k + 1);
    if (type == 2)
        at += 4;
    const uint64_t payload = varint(at);
    const size_t record = at;
    const uint64_t headerSize = varint(at);
    RecordInPage r;
    r.end = record + size_t(payload);
    size_t value = record + size_t(headerSize);
    while (at < record + headerSize) {
        const uint64_t t = varint(at);
        static constexpr size_t kIntBytes[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0, 0, 0};
        r.at.push_back(value);
        r.types.push_back(t);
        value += t < 12 ? kIntBytes[t] : size_t(t - 12) / 2;
    }
    if (value != r.end || r.end > page.size())
        return std::nullopt; // overflowing, or not a record
    return r;
}

// Gives the record of cell k of page n the values of the first `fields` fields of cell `fromK`
// of page `from`: keys made equal, the rest of each record as it was. False when those fields'
// serial types differ (the values would not fit).
inline bool CopyKeyFields(const std::filesystem::path& file, uint32_t from, size_t fromK, uint32_t n, size_t k,
                          size_t fields)
{
    const std::string source = ReadPageOf(file, from);
    std::string page = from == n ? source : ReadPageOf(file, n);
    const auto a = RecordOfCell(source, from, fromK), b = RecordOfCell(page, n, k);
    if (!a || !b || a->types.size() < fields || b->types.size() < fields)
        return false;
    for (size_t f = 0; f < fields; ++f) {
        if (a->types[f] != b->types[f])
            return false;
        page.replace(b->at[f], b->size(f), source.substr(a->at[f], a->size(f)));
    }
    return WritePageOf(file, n, page);
}

// On leaf page n of an index-kind tree, the first cell whose key (its first `fields` fields) can
// take the next cell's, its record then below the next's in every field after the key (the
// same serial types and lower bytes: lower for non-negative integers and reals), and takes it:
// two rows of one key that rise when compared whole. The cell changed; nothing when none can.
inline std::optional<size_t> MakeKeyEqualToNext(const std::filesystem::path& file, uint32_t n, size_t fields)
{
    const std::string page = ReadPageOf(file, n);
    for (size_t k = 0;; ++k) {
        const auto a = RecordOfCell(page, n, k), b = RecordOfCell(page, n, k + 1);
        if (!a || !b)
            return std::nullopt;
        if (a->types != b->types || a->types.size() <= fields)
            continue;
        const std::string restA = page.substr(a->at[fields], a->end - a->at[fields]);
        const std::string restB = page.substr(b->at[fields], b->end - b->at[fields]);
        if (restA < restB && CopyKeyFields(file, n, k + 1, n, k, fields))
            return k;
    }
}

// Makes the free-page count in the file's header disagree with its free list: SQLite's quick
// check finds it, while reads and appends go on without noticing. False when the file is too
// short to have a header.
inline bool DamageFreePageCount(const std::filesystem::path& file)
{
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    unsigned char count[4] = {};
    f.seekg(36); // big-endian 32-bit count of free pages
    if (!f.read(reinterpret_cast<char*>(count), sizeof count))
        return false;
    count[3] = static_cast<unsigned char>(count[3] + 3);
    f.seekp(36);
    f.write(reinterpret_cast<const char*>(count), sizeof count);
    return bool(f);
}

// Gives a write-ahead log (the bytes of a -wal) the header fields, salts and checksums SQLite
// writes, big-endian checksums as its magic 0x377f0683 names, whatever its frames say: a crafted
// log passes the checksums as easily as a sound one. `pageSize` is the database's.
inline void SealLog(std::string& wal, uint32_t pageSize)
{
    const auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            wal[at + size_t(i)] = char(v >> (24 - 8 * i));
    };
    const auto get = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | uint8_t(wal[at + size_t(i)]);
        return v;
    };
    uint32_t s0 = 0, s1 = 0;
    const auto sum = [&](size_t at, size_t n) {
        for (size_t i = at; i + 8 <= at + n; i += 8) {
            s0 += get(i) + s1;
            s1 += get(i + 4) + s0;
        }
    };
    if (wal.size() < 32)
        return;
    put(0, 0x377f0683);
    put(4, 3007000);
    put(8, pageSize);
    sum(0, 24);
    put(24, s0);
    put(28, s1);
    const uint32_t salt1 = get(16), salt2 = get(20);
    for (size_t at = 32; at + 24 + pageSize <= wal.size(); at += 24 + pageSize) {
        put(at + 8, salt1);
        put(at + 12, salt2);
        sum(at, 8);
        sum(at + 24, pageSize);
        put(at + 16, s0);
        put(at + 20, s1);
    }
}

// One frame of a log: the page it holds (pageSize bytes, padded with zeros), its number, and
// the size of the file in pages when it ends a commit (0: it does not).
struct LogFrame {
    uint32_t pageNumber = 0;
    uint32_t commitSize = 0;
    std::string page;
};

// A sealed log of the frames in order.
inline std::string LogOfFrames(uint32_t pageSize, const std::vector<LogFrame>& frames)
{
    std::string wal(32, '\0');
    for (const LogFrame& f : frames) {
        std::string frame(24, '\0');
        for (int i = 0; i < 4; ++i) {
            frame[size_t(i)] = char(f.pageNumber >> (24 - 8 * i));
            frame[4 + size_t(i)] = char(f.commitSize >> (24 - 8 * i));
        }
        frame += f.page;
        frame.resize(24 + pageSize, '\0');
        wal += frame;
    }
    SealLog(wal, pageSize);
    return wal;
}

// A sealed log of one frame holding `page` (pageSize bytes) as page number `pageNumber`, a
// commit of `commitSize` pages.
inline std::string LogOfOneFrame(uint32_t pageSize, uint32_t pageNumber, uint32_t commitSize, const std::string& page)
{
    return LogOfFrames(pageSize, {{pageNumber, commitSize, page}});
}

// Replaces the file with garbage of its own size (at least one page).
inline void OverwriteWithGarbage(const std::filesystem::path& file)
{
    std::error_code ec;
    const auto size = std::max<uintmax_t>(std::filesystem::file_size(file, ec), 4096);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(size, '\x5a');
}

} // namespace test_support
