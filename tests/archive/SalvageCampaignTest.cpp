// A seeded random campaign against the table as it was just before the damage: tables written by
// the programs and by sqlite3 (other page sizes, insertion orders, deletions, overflow pages),
// each damaged in one of the shapes below, then salvaged. Each run counts the rows whose bytes
// the damage left whole but which were not carried, deleted rows that came back, rows carried
// that the table never held, a count told that is not the count carried, and rows lost without a
// word. CI runs a few seeds; SALVAGE_CAMPAIGN_SEEDS=N runs N of them (SALVAGE_CAMPAIGN_FIRST the
// first), SALVAGE_CAMPAIGN_ONLY=text only the runs whose "table, damage" name holds the text,
// SALVAGE_CAMPAIGN_VERBOSE=1 tells each run that failed (with the rows lost and back),
// SALVAGE_CAMPAIGN_KEEP=folder keeps each run's file before and after the damage there, and the
// figures are printed per table and shape.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iomanip>
#include <iostream>

#include "SalvageCampaign.h"
#include "kalvero/archive/TableSalvage.h"
#include "platform/tables/TreeCheck.h"
#include "tests/support/TempDir.h"

namespace kalvero::test::campaign {
namespace {

struct Folder : test_support::TempDir {
    Folder() : TempDir("salvage-campaign") {}
};

// Page n's header fields.
struct Head {
    uint8_t type = 0;
    uint32_t cells = 0, content = 0, pointersEnd = 0; // offsets within the page
};

Head HeadOf(const fs::path& file, const Tree& t, uint32_t n)
{
    const std::string h = Read(file, t.pageStart(n) + (n == 1 ? 100 : 0), 12);
    Head head;
    head.type = uint8_t(h[0]);
    head.cells = (uint32_t(uint8_t(h[3])) << 8) | uint8_t(h[4]);
    head.content = (uint32_t(uint8_t(h[5])) << 8) | uint8_t(h[6]);
    if (head.content == 0)
        head.content = 65536;
    head.pointersEnd = (n == 1 ? 100 : 0) + (head.type == 2 || head.type == 5 ? 12 : 8) + 2 * head.cells;
    return head;
}

uint32_t Pick(const std::vector<uint32_t>& pages, std::mt19937& random) { return pages[random() % pages.size()]; }

// Leaves other than those of the free list (a page may be both in a file written with deletions).
std::vector<uint32_t> MiddleLeaves(const Tree& t)
{
    std::vector<uint32_t> leaves(t.leaves.begin() + (t.leaves.size() > 2), t.leaves.end() - (t.leaves.size() > 2));
    return leaves;
}

// The table a tree was mapped from.
std::string TableOfTree(const Tree& t) { return t.table; }

// A row's key raised onto a later row's on the same leaf, the bytes' width kept: the rowid of a
// table with rowids to the one two rows on; the Time of a month's row to the one of the row six
// on (the same Id), so the two keys are equal. The moved row's cell is the damage.
Ranges RaiseKey(const fs::path& f, const Tree& t, std::mt19937& r)
{
    const Bytes b(f);
    for (int attempt = 0; attempt < 50; ++attempt) {
        const uint32_t leaf = Pick(MiddleLeaves(t), r);
        const auto cells = t.pageCells.find(leaf);
        const int ahead = t.rowid ? 2 : 6;
        if (cells == t.pageCells.end() || int(cells->second.size()) <= ahead + 1)
            continue;
        const size_t k = r() % (cells->second.size() - size_t(ahead));
        const uint64_t page = t.pageStart(leaf);
        const auto fieldOf = [&](size_t cell, uint64_t& at, size_t& width) {
            uint64_t p = page + cells->second[cell].first;
            b.varint(p); // payload size
            if (t.rowid) {
                at = p;
                b.varint(p);
                width = size_t(p - at);
                return true;
            }
            const uint64_t record = p;
            const uint64_t headerSize = b.varint(p);
            const uint64_t serial = b.varint(p);
            static constexpr size_t kSizes[7] = {0, 1, 2, 3, 4, 6, 8};
            if (serial < 1 || serial > 6)
                return false;
            at = record + headerSize;
            width = kSizes[serial];
            return true;
        };
        uint64_t at = 0, later = 0;
        size_t width = 0, laterWidth = 0;
        if (!fieldOf(k, at, width) || !fieldOf(k + size_t(ahead), later, laterWidth) || width != laterWidth)
            continue;
        Overwrite(f, at, b.b.substr(size_t(later), width));
        const auto [from, to] = cells->second[k];
        return Ranges{{page + from, page + to}};
    }
    return Ranges{};
}

// A header field told as another value: where it lies and what it becomes.
struct HeaderLie {
    std::string what;
    uint64_t at = 0;
    bool needsDeletions = false;
    std::function<std::string(const Bytes&, const Tree&, std::mt19937&)> value;
};

// One bit of the big-endian field of `width` bytes at `at` turned over.
std::string FlipOneBit(const Bytes& f, uint64_t at, size_t width, std::mt19937& r)
{
    std::string field;
    for (size_t k = 0; k < width; ++k)
        field += char(f.u8(at + k));
    const uint32_t bit = r() % uint32_t(8 * width);
    field[width - 1 - bit / 8] = char(uint8_t(field[width - 1 - bit / 8]) ^ (1u << (bit % 8)));
    return field;
}

std::vector<HeaderLie> HeaderLies()
{
    std::vector<HeaderLie> lies;
    const auto fixed = [](std::string bytes) {
        return [bytes](const Bytes&, const Tree&, std::mt19937&) { return bytes; };
    };
    const auto flipped = [](uint64_t at, size_t width) {
        return [at, width](const Bytes& f, const Tree&, std::mt19937& r) { return FlipOneBit(f, at, width, r); };
    };
    // The pages it counts (the change counter it was written with still agreeing).
    lies.push_back({"page count halved", 28, false,
                    [](const Bytes&, const Tree& t, std::mt19937&) { return Be32(std::max(1u, t.pageCount / 2)); }});
    lies.push_back({"page count doubled", 28, false,
                    [](const Bytes&, const Tree& t, std::mt19937&) { return Be32(t.pageCount * 2); }});
    lies.push_back({"page count one less", 28, false,
                    [](const Bytes&, const Tree& t, std::mt19937&) { return Be32(t.pageCount - 1); }});
    lies.push_back({"page count with one bit flipped", 28, false, flipped(28, 4)});
    // Bytes reserved at each page's end.
    for (const int reserved : {1, 8, 32})
        lies.push_back({"reserved bytes told as " + std::to_string(reserved), 20, false,
                        fixed(std::string(1, char(reserved)))});
    lies.push_back({"reserved bytes with one bit flipped", 20, false, flipped(20, 1)});
    // The text encoding.
    for (const uint32_t encoding : {2u, 3u, 0u})
        lies.push_back({"text encoding told as " + std::to_string(encoding), 56, false, fixed(Be32(encoding))});
    lies.push_back({"text encoding with one bit flipped", 56, false, flipped(56, 4)});
    // The schema's format number: 1 to 4 are read by every release, the others by none.
    for (const uint32_t format : {1u, 2u, 3u, 5u, 9u, 0xFFFFFFFFu})
        lies.push_back({"schema format told as " + std::to_string(format), 44, false, fixed(Be32(format))});
    lies.push_back({"schema format with one bit flipped", 44, false, flipped(44, 4)});
    // Auto-vacuum told where there is none (pointer map pages would stand among the table's).
    lies.push_back({"largest root page told as 1", 52, false, fixed(Be32(1))});
    lies.push_back({"largest root page with one bit flipped", 52, false, flipped(52, 4)});
    lies.push_back({"change counter with one bit flipped", 24, false, flipped(24, 4)});
    lies.push_back({"write and read versions told as 2", 18, false, fixed(std::string{2, 2})});
    // The free list: its trunk and count lost, or its count told otherwise, the tree whole.
    lies.push_back({"free list's trunk and count zeroed", 32, true, fixed(std::string(8, '\0'))});
    lies.push_back({"free list's count halved", 36, true,
                    [](const Bytes& f, const Tree&, std::mt19937&) { return Be32(f.be32(36) / 2); }});
    lies.push_back({"free list's count doubled", 36, true,
                    [](const Bytes& f, const Tree&, std::mt19937&) { return Be32(f.be32(36) * 2); }});
    lies.push_back({"free list's count with one bit flipped", 36, true, flipped(36, 4)});
    lies.push_back({"free list's trunk with one bit flipped", 32, true, flipped(32, 4)});
    return lies;
}

// Where the schema's record of the table keeps its first page: the value's offset in the file and
// its width (0 when not found).
std::pair<uint64_t, size_t> SchemaRootField(const fs::path& file, const std::string& table)
{
    const Bytes f(file);
    const uint64_t head = 100;
    if (f.u8(head) != 13)
        return {0, 0};
    for (uint32_t k = 0; k < f.be16(head + 3); ++k) {
        uint64_t at = f.be16(head + 8 + 2 * k);
        f.varint(at); // payload size
        f.varint(at); // rowid
        const uint64_t record = at;
        const uint64_t headerSize = f.varint(at);
        uint64_t value = record + headerSize;
        static constexpr uint64_t kSizes[10] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
        std::string name;
        for (int field = 0; field < 4; ++field) {
            const uint64_t serial = f.varint(at);
            const uint64_t size = serial < 10 ? kSizes[serial] : (serial - 12) / 2;
            if (field == 1)
                name = f.b.substr(size_t(value), size_t(size));
            if (field == 3)
                return name == table && serial >= 1 && serial <= 4 ? std::pair{value, size_t(size)}
                                                                    : std::pair<uint64_t, size_t>{0, 0};
            value += size;
        }
    }
    return {0, 0};
}

// Random bytes over page n's header and cell pointers.
Ranges GarbleStart(const fs::path& f, const Tree& t, uint32_t n, std::mt19937& r)
{
    const Head h = HeadOf(f, t, n);
    Overwrite(f, t.pageStart(n), Garbage(h.pointersEnd, r));
    return Ranges{{t.pageStart(n), t.pageStart(n) + h.pointersEnd}};
}

// Random bytes over page n's header, cell pointers and the cell its first pointer names (the
// lowest key, which SQLite lays at the page's end).
Ranges GarbleStartAndFirstCell(const fs::path& f, const Tree& t, uint32_t n, std::mt19937& r)
{
    Ranges hit = GarbleStart(f, t, n, r);
    const auto cells = t.pageCells.find(n);
    if (cells == t.pageCells.end() || cells->second.empty())
        return hit;
    const auto [from, to] = cells->second.front();
    Overwrite(f, t.pageStart(n) + from, Garbage(to - from, r));
    hit.emplace_back(t.pageStart(n) + from, t.pageStart(n) + to);
    return hit;
}

// ---- One bit of a key turned over ----------------------------------------------------------
// A month's Time or Id, a rowid (the Count of an alarm history, the event log's), in a leaf's row
// or in an interior cell (a month's are rows; a rowid table's are keys alone), and an alarm
// history's Time, which its index keeps beside the Count. Only bits whose key no longer lies
// between the keys beside it in the sound table: a key that still does is damage inside a row
// that no reader can see, as a value's is.

enum class KeyCell { AnyOfLeaf, LastOfLeaf, Interior };

using SortKey = std::pair<int64_t, int64_t>; // Time and Id, or the rowid and 0

std::vector<SortKey> SortedKeys(const Tree& t)
{
    std::vector<SortKey> keys;
    for (const auto& [text, ranges] : t.cells) {
        const size_t bar = text.find('|');
        keys.emplace_back(std::stoll(text.substr(0, bar)),
                          bar == std::string::npos ? 0 : std::stoll(text.substr(bar + 1)));
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Turns over one bit of the key of a cell of the kind `where` on a page not in `done`; the cell's
// bytes when it is a row, nothing when it is a rowid table's interior cell (no row) or no bit could
// be turned over.
Ranges FlipKeyBit(const fs::path& f, const Tree& t, std::mt19937& r, KeyCell where, std::set<uint32_t>& done)
{
    const Bytes b(f);
    const std::vector<SortKey> keys = SortedKeys(t);
    const std::vector<uint32_t> pages = where == KeyCell::Interior ? t.interior : MiddleLeaves(t);
    for (int attempt = 0; attempt < 200 && !pages.empty(); ++attempt) {
        const uint32_t n = Pick(pages, r);
        const auto cells = t.pageCells.find(n);
        if (done.contains(n) || cells == t.pageCells.end() || cells->second.empty())
            continue;
        const size_t k = where == KeyCell::LastOfLeaf ? cells->second.size() - 1 : r() % cells->second.size();
        const uint64_t page = t.pageStart(n);
        const uint8_t type = b.u8(page + (n == 1 ? 100 : 0));
        uint64_t at = page + cells->second[k].first + (type == 2 || type == 5 ? 4 : 0);
        SortKey before, after;
        uint64_t byte = 0;
        uint8_t mask = 0;
        // An alarm history's Time: its index keeps it beside the Count, which tells it.
        if (type == 13 && t.table.starts_with("A") && r() % 2) {
            b.varint(at); // the payload's size
            b.varint(at); // the rowid
            const uint64_t record = at;
            const uint64_t value = record + b.varint(at);
            const uint64_t serial = b.varint(at);
            static constexpr size_t kSizes[7] = {0, 1, 2, 3, 4, 6, 8};
            if (serial < 1 || serial > 6)
                continue;
            const uint64_t flipAt = value + r() % kSizes[serial];
            Overwrite(f, flipAt, std::string(1, char(b.u8(flipAt) ^ (1u << (r() % 8)))));
            done.insert(n);
            return Ranges{{page + cells->second[k].first, page + cells->second[k].second}};
        }
        if (type == 13 || type == 5) {
            if (type == 13)
                b.varint(at); // the payload's size
            const uint64_t from = at;
            before = {int64_t(b.varint(at)), 0};
            const size_t width = size_t(at - from), i = r() % width;
            byte = from + i;
            mask = uint8_t(1u << (r() % (i == 8 ? 8 : 7))); // a varint's data bits: its width kept
            std::string changed = b.b.substr(size_t(from), width);
            changed[i] = char(uint8_t(changed[i]) ^ mask);
            uint64_t v = 0;
            for (size_t j = 0; j < width; ++j)
                v = j == 8 ? (v << 8) | uint8_t(changed[j]) : (v << 7) | (uint8_t(changed[j]) & 0x7f);
            after = {int64_t(v), 0};
        } else if (type == 10 || type == 2) {
            b.varint(at); // the payload's size
            const uint64_t record = at;
            uint64_t value = record + b.varint(at);
            static constexpr size_t kSizes[7] = {0, 1, 2, 3, 4, 6, 8};
            const uint64_t timeSerial = b.varint(at), idSerial = b.varint(at);
            if (timeSerial < 1 || timeSerial > 6 || idSerial > 9)
                continue;
            const size_t field = idSerial >= 1 && idSerial <= 6 ? r() % 2 : 0; // an Id of 0 or 1 has no bytes
            const auto integer = [&](uint64_t from, size_t width, uint64_t flipAt, uint8_t flip) {
                int64_t v = int8_t(b.u8(from) ^ (flipAt == from ? flip : 0));
                for (size_t j = 1; j < width; ++j)
                    v = v * 256 + uint8_t(b.u8(from + j) ^ (flipAt == from + j ? flip : 0));
                return v;
            };
            const size_t timeWidth = kSizes[timeSerial];
            const int64_t id =
                idSerial == 8 ? 0 : idSerial == 9 ? 1 : integer(value + timeWidth, kSizes[idSerial], 0, 0);
            before = {integer(value, timeWidth, 0, 0), id};
            const uint64_t from = field == 0 ? value : value + timeWidth;
            const size_t width = field == 0 ? timeWidth : kSizes[idSerial];
            byte = from + r() % width;
            mask = uint8_t(1u << (r() % 8));
            const int64_t changed = integer(from, width, byte, mask);
            after = field == 0 ? SortKey{changed, id} : SortKey{before.first, changed};
        } else {
            continue;
        }
        // A row's key that still lies between its neighbours' could be its own.
        if (type != 5) {
            const auto it = std::lower_bound(keys.begin(), keys.end(), before);
            if (it == keys.end() || *it != before)
                continue;
            const bool afterPrev = it == keys.begin() || *std::prev(it) < after;
            const bool beforeNext = std::next(it) == keys.end() || after < *std::next(it);
            if (afterPrev && beforeNext)
                continue;
        }
        Overwrite(f, byte, std::string(1, char(b.u8(byte) ^ mask)));
        done.insert(n);
        if (type == 5)
            return Ranges{};
        return Ranges{{page + cells->second[k].first, page + cells->second[k].second}};
    }
    return Ranges{};
}

std::vector<Damage> KeyBitDamages()
{
    const auto flips = [](KeyCell where, int pages) {
        return [where, pages](const fs::path& f, const Tree& t, std::mt19937& r) {
            Ranges hit;
            std::set<uint32_t> done;
            for (int i = 0; i < pages; ++i)
                for (const auto& range : FlipKeyBit(f, t, r, where, done))
                    hit.push_back(range);
            return hit;
        };
    };
    return {
        {"one bit of a leaf row's key", false, Always, flips(KeyCell::AnyOfLeaf, 1), true},
        {"one bit of a row's key in each of three leaves", false, Always, flips(KeyCell::AnyOfLeaf, 3), true},
        {"one bit of a leaf's last row's key", false, Always, flips(KeyCell::LastOfLeaf, 1), true},
        {"one bit of an interior cell's key", false, [](const Tree& t) { return !t.interior.empty(); },
         flips(KeyCell::Interior, 1), true},
    };
}

std::vector<Damage> Damages()
{
    std::vector<Damage> d;
    const auto interiorRoot = [](const Tree& t) { return !t.interior.empty() && t.root != 1; };
    const auto hasFreeList = [](const Tree& t) { return t.firstTrunk != 0; };
    // The header's page size told as another: the pages decide.
    for (const uint32_t size : {512u, 1024u, 2048u, 4096u, 8192u, 16384u, 32768u, 65536u})
        d.push_back({"the header's page size told as " + std::to_string(size), false,
                     [size](const Tree& t) { return t.pageSize != size; },
                     [size](const fs::path& f, const Tree&, std::mt19937&) {
                         const uint32_t field = size == 65536 ? 1 : size;
                         Overwrite(f, 16, std::string{char(field >> 8), char(field)});
                         return Ranges{};
                     }});
    // The header's other fields, each told as a value a real file could hold: every one is a
    // hint the pages check, none outranks them.
    for (const HeaderLie& lie : HeaderLies())
        d.push_back({"the header's " + lie.what, lie.needsDeletions, Always,
                     [lie](const fs::path& f, const Tree& t, std::mt19937& r) {
                         Overwrite(f, lie.at, lie.value(Bytes(f), t, r));
                         return Ranges{};
                     }});
    d.push_back({"the root and a leaf swapped", false, interiorRoot, [](const fs::path& f, const Tree& t, std::mt19937& r) {
                     const uint32_t leaf = Pick(MiddleLeaves(t), r);
                     const std::string root = Read(f, t.pageStart(t.root), t.pageSize);
                     Overwrite(f, t.pageStart(t.root), Read(f, t.pageStart(leaf), t.pageSize));
                     Overwrite(f, t.pageStart(leaf), root);
                     return Ranges{};
                 }});
    d.push_back({"a leaf copied over the root", false, interiorRoot, [](const fs::path& f, const Tree& t, std::mt19937& r) {
                     Overwrite(f, t.pageStart(t.root), Read(f, t.pageStart(Pick(MiddleLeaves(t), r)), t.pageSize));
                     return Ranges{{t.pageStart(t.root), t.pageStart(t.root) + t.pageSize}};
                 }});
    d.push_back({"two leaves swapped", false, Always, [](const fs::path& f, const Tree& t, std::mt19937& r) {
                     const std::vector<uint32_t> leaves = MiddleLeaves(t);
                     const uint32_t a = Pick(leaves, r), b = Pick(leaves, r);
                     const std::string pa = Read(f, t.pageStart(a), t.pageSize);
                     Overwrite(f, t.pageStart(a), Read(f, t.pageStart(b), t.pageSize));
                     Overwrite(f, t.pageStart(b), pa);
                     return Ranges{};
                 }});
    d.push_back({"a leaf copied over another", false, Always, [](const fs::path& f, const Tree& t, std::mt19937& r) {
                     const std::vector<uint32_t> leaves = MiddleLeaves(t);
                     const uint32_t from = Pick(leaves, r), to = Pick(leaves, r);
                     if (from == to)
                         return Ranges{};
                     Overwrite(f, t.pageStart(to), Read(f, t.pageStart(from), t.pageSize));
                     return Ranges{{t.pageStart(to), t.pageStart(to) + t.pageSize}};
                 }});
    d.push_back({"a leaf's cell pointers shuffled", false, Always, [](const fs::path& f, const Tree& t, std::mt19937& r) {
                     const uint32_t leaf = Pick(MiddleLeaves(t), r);
                     const Head h = HeadOf(f, t, leaf);
                     const uint64_t at = t.pageStart(leaf) + 8;
                     std::string pointers = Read(f, at, 2 * h.cells);
                     std::vector<std::string> each;
                     for (size_t k = 0; k + 1 < pointers.size(); k += 2)
                         each.push_back(pointers.substr(k, 2));
                     std::shuffle(each.begin(), each.end(), r);
                     pointers.clear();
                     for (const std::string& p : each)
                         pointers += p;
                     Overwrite(f, at, pointers);
                     return Ranges{};
                 }});
    // Deletions, then the free list damaged under a whole tree: its pages are free all the same.
    d.push_back({"the free list's first trunk unnamed", true, hasFreeList, [](const fs::path& f, const Tree&, std::mt19937&) {
                     Overwrite(f, 32, Be32(0));
                     return Ranges{};
                 }});
    d.push_back({"the free list's first trunk named as the root", true, hasFreeList,
                 [](const fs::path& f, const Tree& t, std::mt19937&) {
                     Overwrite(f, 32, Be32(t.root));
                     return Ranges{};
                 }});
    d.push_back({"the free list's trunk naming live leaves in place of free ones", true, hasFreeList,
                 [](const fs::path& f, const Tree& t, std::mt19937& r) {
                     const uint64_t trunk = t.pageStart(t.firstTrunk);
                     const uint32_t count = Bytes(f).be32(trunk + 4);
                     const std::vector<uint32_t> leaves = MiddleLeaves(t);
                     std::string named;
                     for (uint32_t i = 0; i < std::min<uint32_t>(count, 20); ++i)
                         named += Be32(Pick(leaves, r));
                     Overwrite(f, trunk + 8, named);
                     return Ranges{};
                 }});
    d.push_back({"the free list naming three live leaves besides its own", true, hasFreeList,
                 [](const fs::path& f, const Tree& t, std::mt19937& r) {
                     const uint64_t trunk = t.pageStart(t.firstTrunk);
                     const uint32_t count = Bytes(f).be32(trunk + 4);
                     if (8 + 4 * (count + 3) > t.pageSize)
                         return Ranges{};
                     const std::vector<uint32_t> leaves = MiddleLeaves(t);
                     Overwrite(f, trunk + 8 + 4 * count, Be32(Pick(leaves, r)) + Be32(Pick(leaves, r)) + Be32(Pick(leaves, r)));
                     Overwrite(f, trunk + 4, Be32(count + 3));
                     return Ranges{};
                 }});
    const auto withFreeSpace = [](const Tree& t) { return !t.leavesWithFreeSpace.empty(); };
    d.push_back({"a leaf with free blocks: its cell pointers zeroed", true, withFreeSpace,
                 [](const fs::path& f, const Tree& t, std::mt19937& r) {
                     const uint32_t leaf = Pick(t.leavesWithFreeSpace, r);
                     const Head h = HeadOf(f, t, leaf);
                     Overwrite(f, t.pageStart(leaf) + 8, std::string(2 * h.cells, '\0'));
                     return Ranges{};
                 }});
    d.push_back({"a leaf with free blocks: its header zeroed", true, withFreeSpace,
                 [](const fs::path& f, const Tree& t, std::mt19937& r) {
                     Overwrite(f, t.pageStart(Pick(t.leavesWithFreeSpace, r)), std::string(8, '\0'));
                     return Ranges{};
                 }});
    // Random bytes from a leaf's start over its header and pointers, up to its cells or a little
    // into them.
    d.push_back({"random bytes over a leaf's header and pointers", false, Always,
                 [](const fs::path& f, const Tree& t, std::mt19937& r) {
                     const uint32_t leaf = Pick(MiddleLeaves(t), r);
                     const Head h = HeadOf(f, t, leaf);
                     const uint32_t upTo = h.pointersEnd + uint32_t(r() % (h.content - h.pointersEnd + 1));
                     Overwrite(f, t.pageStart(leaf), Garbage(upTo, r));
                     return Ranges{{t.pageStart(leaf), t.pageStart(leaf) + upTo}};
                 }});
    d.push_back({"random bytes over a leaf's header, pointers and first cells", false, Always,
                 [](const fs::path& f, const Tree& t, std::mt19937& r) {
                     const uint32_t leaf = Pick(MiddleLeaves(t), r);
                     const Head h = HeadOf(f, t, leaf);
                     const uint32_t upTo = std::min(t.pageSize, h.content + 1 + uint32_t(r() % 80));
                     Overwrite(f, t.pageStart(leaf), Garbage(upTo, r));
                     return Ranges{{t.pageStart(leaf), t.pageStart(leaf) + upTo}};
                 }});
    d.push_back({"random bytes over three leaves' headers, pointers and first cells", false, Always,
                 [](const fs::path& f, const Tree& t, std::mt19937& r) {
                     Ranges hit;
                     std::set<uint32_t> done;
                     const std::vector<uint32_t> leaves = MiddleLeaves(t);
                     for (int k = 0; k < 3; ++k)
                         if (const uint32_t leaf = Pick(leaves, r); done.insert(leaf).second)
                             for (const auto& range : GarbleStartAndFirstCell(f, t, leaf, r))
                                 hit.push_back(range);
                     return hit;
                 }});
    const auto lowerInterior = [](const Tree& t) { return t.interior.size() >= 2; };
    d.push_back({"random bytes over an interior page's header and pointers", false, lowerInterior,
                 [](const fs::path& f, const Tree& t, std::mt19937& r) {
                     std::vector<uint32_t> lower;
                     for (uint32_t n : t.interior)
                         if (n != t.root)
                             lower.push_back(n);
                     return GarbleStart(f, t, Pick(lower, r), r);
                 }});
    d.push_back({"the root swapped with an interior page", false, lowerInterior,
                 [](const fs::path& f, const Tree& t, std::mt19937& r) {
                     std::vector<uint32_t> lower;
                     for (uint32_t n : t.interior)
                         if (n != t.root)
                             lower.push_back(n);
                     const uint32_t other = Pick(lower, r);
                     const std::string root = Read(f, t.pageStart(t.root), t.pageSize);
                     Overwrite(f, t.pageStart(t.root), Read(f, t.pageStart(other), t.pageSize));
                     Overwrite(f, t.pageStart(other), root);
                     return Ranges{};
                 }});
    d.push_back({"the schema's first page of the table told as another page", false, Always,
                 [](const fs::path& f, const Tree& t, std::mt19937& r) {
                     const auto [at, width] = SchemaRootField(f, TableOfTree(t));
                     if (width == 0)
                         return Ranges{};
                     const uint32_t most = width >= 4 ? t.pageCount : std::min<uint32_t>(t.pageCount, 1u << (8 * width - 1));
                     const uint32_t other = 2 + r() % std::max(1u, most - 2);
                     std::string value;
                     for (size_t k = width; k-- > 0;)
                         value += char(other >> (8 * k));
                     Overwrite(f, at, value);
                     return Ranges{};
                 }});
    // A key moved onto a later row's: the moved row's own bytes are the damage, the row whose key
    // it took is whole.
    d.push_back({"a row's key raised onto a later row's", false, Always,
                 [](const fs::path& f, const Tree& t, std::mt19937& r) { return RaiseKey(f, t, r); }});
    d.push_back({"page 1 zeroed", false, Always, [](const fs::path& f, const Tree& t, std::mt19937&) {
                     Overwrite(f, 0, std::string(t.pageSize, '\0'));
                     return Ranges{{0, t.pageSize}};
                 }});
    d.push_back({"page 1 garbled", false, Always, [](const fs::path& f, const Tree& t, std::mt19937& r) {
                     Overwrite(f, 0, Garbage(t.pageSize, r));
                     return Ranges{{0, t.pageSize}};
                 }});
    // Two damages at once: page 1 lost with the root, with an interior page, with the free list.
    const auto zeroPage1 = [](const fs::path& f, const Tree& t) {
        Overwrite(f, 0, std::string(t.pageSize, '\0'));
        return Ranges{{0, t.pageSize}};
    };
    d.push_back({"page 1 and the root zeroed", false, interiorRoot,
                 [zeroPage1](const fs::path& f, const Tree& t, std::mt19937&) {
                     Ranges hit = zeroPage1(f, t);
                     Overwrite(f, t.pageStart(t.root), std::string(t.pageSize, '\0'));
                     hit.emplace_back(t.pageStart(t.root), t.pageStart(t.root) + t.pageSize);
                     return hit;
                 }});
    d.push_back({"page 1 zeroed and a leaf copied over the root", false, interiorRoot,
                 [zeroPage1](const fs::path& f, const Tree& t, std::mt19937& r) {
                     Ranges hit = zeroPage1(f, t);
                     Overwrite(f, t.pageStart(t.root), Read(f, t.pageStart(Pick(MiddleLeaves(t), r)), t.pageSize));
                     hit.emplace_back(t.pageStart(t.root), t.pageStart(t.root) + t.pageSize);
                     return hit;
                 }});
    d.push_back({"page 1 zeroed and an interior page's start garbled", false, interiorRoot,
                 [zeroPage1](const fs::path& f, const Tree& t, std::mt19937& r) {
                     Ranges hit = zeroPage1(f, t);
                     for (const auto& range : GarbleStart(f, t, Pick(t.interior, r), r))
                         hit.push_back(range);
                     return hit;
                 }});
    d.push_back({"the free list's trunk and count zeroed and a leaf copied over the root", true,
                 [interiorRoot](const Tree& t) { return interiorRoot(t) && t.firstTrunk != 0; },
                 [](const fs::path& f, const Tree& t, std::mt19937& r) {
                     Overwrite(f, 32, std::string(8, '\0'));
                     Overwrite(f, t.pageStart(t.root), Read(f, t.pageStart(Pick(MiddleLeaves(t), r)), t.pageSize));
                     return Ranges{{t.pageStart(t.root), t.pageStart(t.root) + t.pageSize}};
                 }});
    // One bit of a field of a page's own header, or of a cell pointer, turned over: the cells are
    // whole, so every row is carried, and the check passes the file only where SQLite reads it
    // all.
    for (const bool leaf : {true, false}) {
        struct Field {
            const char* what;
            size_t at, width; // in the page's header; width 0: a cell pointer
        };
        std::vector<Field> fields = {{"type", 0, 1},          {"first free block", 1, 2}, {"cell count", 3, 2},
                                     {"content start", 5, 2}, {"fragment count", 7, 1},   {"cell pointer", 0, 0}};
        if (!leaf)
            fields.push_back({"right child", 8, 4});
        for (const Field& field : fields)
            d.push_back({std::string("one bit of ") + (leaf ? "a leaf's " : "an interior page's ") + field.what +
                             " flipped",
                         false, [leaf](const Tree& t) { return leaf ? !MiddleLeaves(t).empty() : !t.interior.empty(); },
                         [leaf, field](const fs::path& f, const Tree& t, std::mt19937& r) {
                             const uint32_t n = leaf ? Pick(MiddleLeaves(t), r) : Pick(t.interior, r);
                             const Head h = HeadOf(f, t, n);
                             const uint64_t head = t.pageStart(n) + (n == 1 ? 100 : 0);
                             uint64_t at = head + field.at;
                             size_t width = field.width;
                             if (width == 0) {
                                 at = head + (leaf ? 8 : 12) + 2 * (r() % std::max(1u, h.cells));
                                 width = 2;
                             }
                             Overwrite(f, at, FlipOneBit(Bytes(f), at, width, r));
                             return Ranges{};
                         },
                         false, true});
    }
    d.push_back({"the header's page count halved and a leaf's start garbled", false, Always,
                 [](const fs::path& f, const Tree& t, std::mt19937& r) {
                     Overwrite(f, 28, Be32(std::max(1u, t.pageCount / 2)));
                     return GarbleStart(f, t, Pick(MiddleLeaves(t), r), r);
                 }});
    for (Damage& k : KeyBitDamages())
        d.push_back(std::move(k));
    return d;
}

// The figures of one table and shape over the runs.
struct Tally {
    int runs = 0;
    int64_t before = 0, lostWhole = 0, back = 0, invented = 0, miscounted = 0, untold = 0;
    int64_t passed = 0; // files the check passed that SQLite reads otherwise than the table was
    bool clean() const
    {
        return lostWhole == 0 && back == 0 && invented == 0 && miscounted == 0 && untold == 0 && passed == 0;
    }
};

int EnvInt(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

// Runs every damage over the tables of `specs` for the seeds; prints the figures and expects
// none lost, back, invented, miscounted or untold.
void RunCampaign(const std::vector<Spec>& specs, int ciSeeds)
{
    const int first = EnvInt("SALVAGE_CAMPAIGN_FIRST", 1);
    const int seeds = EnvInt("SALVAGE_CAMPAIGN_SEEDS", ciSeeds);
    const bool verbose = EnvInt("SALVAGE_CAMPAIGN_VERBOSE", 0) != 0;
    const char* only = std::getenv("SALVAGE_CAMPAIGN_ONLY"); // runs whose "table, damage" name holds it
    const char* keep = std::getenv("SALVAGE_CAMPAIGN_KEEP");  // a folder for each run's files
    const std::vector<Damage> damages = Damages();
    std::map<std::pair<std::string, std::string>, Tally> tallies;
    for (const Spec& spec : specs) {
        for (int seed = first; seed < first + seeds; ++seed) {
            Folder made;
            const std::string table = TableOf(spec.kind);
            const fs::path sound = made.path() / "sound.DB";
            const Written w = Write(sound, spec, unsigned(seed));
            ASSERT_FALSE(w.rows.empty()) << SpecName(spec);
            ASSERT_EQ(spec.deletions, !w.deleted.empty()) << SpecName(spec);
            const Tree tree = MapTree(sound, spec.kind);
            // Rows no program writes (texts beyond their field) are not the table's to carry.
            std::set<std::string> carryable;
            for (const std::string& row : w.rows)
                if (const auto cell = tree.cells.find(CellKey(row, spec.kind)); cell != tree.cells.end() && cell->second.size() == 1)
                    carryable.insert(row);
            for (size_t k = 0; k < damages.size(); ++k) {
                const Damage& damage = damages[k];
                if ((damage.needsDeletions && !spec.deletions) || !damage.applies(tree) ||
                    (only && *only && (SpecName(spec) + ", " + damage.what).find(only) == std::string::npos))
                    continue;
                SCOPED_TRACE(SpecName(spec) + ", " + damage.what + ", seed " + std::to_string(seed));
                Folder dir;
                const fs::path aside = dir.path() / (table + ".damaged-20240311-120000.DB");
                const fs::path fresh = dir.path() / (table + ".DB");
                fs::copy_file(sound, aside);
                std::mt19937 random(unsigned(seed * 1000 + k));
                const Ranges hit = damage.apply(aside, tree, random);
                const std::set<std::string> whole = WholeRows(carryable, spec.kind, tree, hit);

                if (keep && *keep) {
                    const std::string run = std::to_string(seed) + "-" + std::to_string(k);
                    fs::copy_file(sound, fs::path(keep) / ("sound-" + run + ".DB"), fs::copy_options::overwrite_existing);
                    fs::copy_file(aside, fs::path(keep) / ("damaged-" + run + ".DB"), fs::copy_options::overwrite_existing);
                }
                Tally& t = tallies[{SpecName(spec), damage.what}];
                if (damage.checked) {
                    // As a reader opens it: a pass stands only where SQLite gives every row.
                    tables::Database db;
                    std::string why;
                    int code = 0;
                    const bool sound = db.open(aside, tables::Database::Mode::ReadOnly) && db.beginRead() &&
                                       tables::checkTableFile(db, LayoutOfKind(spec.kind), why, code);
                    db.close();
                    const bool whole = sound && RowsOfKind(aside, spec.kind) == w.rows;
                    t.passed += sound && !whole;
                    if (verbose && sound && !whole)
                        std::cout << "  passed by the check, read otherwise by SQLite\n";
                }
                const TSalvageResult r = salvageTable(aside, fresh, LayoutOfKind(spec.kind));
                EXPECT_TRUE(r.complete) << r.why;
                const std::set<std::string> carried = RowsOfKind(fresh, spec.kind);
                ++t.runs;
                t.before += int64_t(w.rows.size());
                int64_t wholeLost = 0;
                for (const std::string& row : whole) {
                    wholeLost += !carried.contains(row);
                    if (verbose && !carried.contains(row))
                        std::cout << "  lost " << row << "\n";
                }
                // Rows in doubt with a damaged key are whole but told as not read.
                t.lostWhole += damage.keysInDoubt ? std::max<int64_t>(0, wholeLost - r.unreadable) : wholeLost;
                for (const std::string& row : carried) {
                    t.back += w.deleted.contains(row);
                    if (verbose && w.deleted.contains(row))
                        std::cout << "  back " << row << "\n";
                    const bool invented = !w.deleted.contains(row) && !w.rows.contains(row);
                    t.invented += invented;
                    if (verbose && invented)
                        std::cout << "  false " << row << "\n";
                }
                t.miscounted += r.rows != int64_t(carried.size());
                const int64_t lost = int64_t(w.rows.size()) - int64_t(carried.size());
                t.untold += lost > 0 && r.unreadable + r.lostPages == 0;
                if (verbose && (!t.clean() || wholeLost > 0))
                    std::cout << SpecName(spec) << ", " << damage.what << ", seed " << seed << ": " << w.rows.size()
                              << " rows, " << whole.size() << " whole, carried " << carried.size() << " (told "
                              << r.rows << "), unreadable cells " << r.unreadable << ", pages " << r.lostPages << "\n";
            }
        }
    }
    bool clean = true;
    std::cout << std::left << std::setw(110) << "table, damage" << " runs   rows  lost  back  false miscount untold passed\n";
    for (const auto& [key, t] : tallies) {
        std::cout << std::left << std::setw(110) << (key.first + ", " + key.second).substr(0, 109) << std::right
                  << std::setw(5) << t.runs << std::setw(7) << t.before << std::setw(6) << t.lostWhole << std::setw(6)
                  << t.back << std::setw(7) << t.invented << std::setw(9) << t.miscounted << std::setw(7) << t.untold
                  << std::setw(7) << t.passed << (t.clean() ? "" : "  <--") << "\n";
        clean &= t.clean();
    }
    EXPECT_TRUE(clean) << "see the figures above";
}

TEST(SalvageCampaign, MonthsLoseNoWholeRowAndBringNoDeletedOneBack)
{
    RunCampaign({{Kind::Month, 12'600},
                 {Kind::Month, 6'000, 1024, Spec::Order::Shuffled},
                 {Kind::Month, 40'000, 1024, Spec::Order::Shuffled, true},
                 {Kind::Month, 9'000, 2048, Spec::Order::Halves, true},
                 {Kind::Month, 9'000, 1024, Spec::Order::Falling, true}},
                2);
}

TEST(SalvageCampaign, AlarmHistoriesLoseNoWholeRowAndBringNoDeletedOneBack)
{
    RunCampaign({{Kind::History, 6'000},
                 {Kind::History, 6'000, 1024, Spec::Order::Shuffled, true},
                 {Kind::History, 8'000, 512, Spec::Order::Rising, true}},
                2);
}

TEST(SalvageCampaign, EventLogsLoseNoWholeRowAndBringNoDeletedOneBack)
{
    RunCampaign({{Kind::Events, 6'000},
                 {Kind::Events, 6'000, 4096, Spec::Order::Rising, false, 200},
                 {Kind::Events, 6'000, 8192, Spec::Order::Shuffled, true}},
                2);
}

} // namespace
} // namespace kalvero::test::campaign
