#pragma once
// What the structure check (TreeCheck.h) and the page reader (PageRows.h) both decide of a b-tree
// page of an SQLite file, decided once: its types, the kind its place in the tree asks, how its
// cells are laid out and how much of a payload stays on the page. The format is SQLite's
// documented one (https://www.sqlite.org/fileformat2.html).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/tables/FileImage.h"

namespace platform::tables::btree {

// Page types: the first byte of a b-tree page's header.
inline constexpr uint8_t kIndexInterior = 2, kTableInterior = 5, kIndexLeaf = 10, kTableLeaf = 13;

inline bool isInterior(uint8_t type) { return type == kIndexInterior || type == kTableInterior; }
inline bool isIndexKind(uint8_t type) { return type == kIndexInterior || type == kIndexLeaf; }
inline bool isPageType(uint8_t type)
{
    return type == kIndexInterior || type == kTableInterior || type == kIndexLeaf || type == kTableLeaf;
}
// The type of a page of a tree of the kind (index-kind: an index, or a table stored in the order
// of its key; else a table with rowids), a leaf or an interior page.
inline uint8_t typeOf(bool indexKind, bool leaf)
{
    return indexKind ? (leaf ? kIndexLeaf : kIndexInterior) : (leaf ? kTableLeaf : kTableInterior);
}

// Where page n's b-tree header begins (page 1 holds the file's header first), and its size.
inline size_t headerAt(uint32_t n) { return n == 1 ? 100 : 0; }
inline size_t headerSize(uint8_t type) { return isInterior(type) ? 12 : 8; }

// Whether a page read as a leaf (or not) may stand `depth` pages below its tree's root, the
// leaves standing at `leafDepth` (unknown until the first leaf is met): every leaf stands at one
// depth, interior pages above it.
inline bool fitsDepth(bool leaf, size_t depth, std::optional<size_t> leafDepth)
{
    return !leafDepth || (leaf ? depth == *leafDepth : depth < *leafDepth);
}

// Of a payload of `size` bytes, the bytes a page of the type keeps (the rest goes to overflow
// pages), for pages of `usable` bytes.
inline uint64_t localPayload(uint32_t usable, uint8_t type, uint64_t size)
{
    const uint64_t u = usable;
    const uint64_t most = type == kTableLeaf ? u - 35 : (u - 12) * 64 / 255 - 23;
    if (size <= most)
        return size;
    const uint64_t least = (u - 12) * 32 / 255 - 23;
    const uint64_t k = least + (size - least) % (u - 4);
    return k <= most ? k : least;
}

// A cell as its page holds it.
struct CellParts {
    uint32_t child = 0;    // interior pages: the page it leads to
    int64_t rowid = 0;     // a rowid table's leaf: the row's; its interior page: the dividing key
    uint64_t size = 0;     // payload bytes (none in a rowid table's interior cell)
    size_t payload = 0;    // where the payload begins on the page
    size_t local = 0;      // payload bytes on the page
    uint32_t overflow = 0; // the first overflow page, 0 when all of it is on the page
    size_t end = 0;        // the first byte after the cell on the page
};

// An SQLite varint at `at` (most of a cell's are one byte); false when the bytes end first.
inline bool cellVarint(std::span<const uint8_t> bytes, size_t& at, uint64_t& value)
{
    if (at < bytes.size() && bytes[at] < 0x80) {
        value = bytes[at++];
        return true;
    }
    return readVarint(bytes, at, value);
}

// Reads the cell of a page of the type at `at` from `area` (the page's usable bytes, or fewer
// where a file was cut); false when a part of it lies outside. Inline: the checks read millions.
inline bool parseCell(std::span<const uint8_t> area, size_t at, uint8_t type, uint32_t usable, CellParts& c)
{
    c = {};
    if (isInterior(type)) {
        if (at + 4 > area.size())
            return false;
        c.child = be32(area.data() + at);
        at += 4;
    }
    uint64_t v = 0;
    if (type == kTableInterior) {
        if (!cellVarint(area, at, v))
            return false;
        c.rowid = int64_t(v);
        c.end = at;
        return true;
    }
    if (!cellVarint(area, at, c.size))
        return false;
    if (type == kTableLeaf) {
        if (!cellVarint(area, at, v))
            return false;
        c.rowid = int64_t(v);
    }
    const uint64_t local = localPayload(usable, type, c.size);
    const bool overflow = local < c.size;
    if (at > area.size() || local + (overflow ? 4 : 0) > area.size() - at)
        return false;
    c.payload = at;
    c.local = size_t(local);
    if (overflow)
        c.overflow = be32(area.data() + at + local);
    c.end = at + size_t(local) + (overflow ? 4 : 0);
    return true;
}

} // namespace platform::tables::btree
