#include "platform/tables/TreeCheck.h"

#include "platform/tables/BtreePage.h"
#include "platform/tables/PageSpace.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

namespace platform::tables {

namespace {

using namespace btree;

// readVarint with the one-byte case inline: the cells of a large month are read one by one.
inline bool varint(std::span<const uint8_t> bytes, size_t& at, uint64_t& value)
{
    if (at < bytes.size() && bytes[at] < 0x80) {
        value = bytes[at++];
        return true;
    }
    return readVarint(bytes, at, value);
}

// One field of a record, classed as SQLite orders them: NULL, numbers, texts, blobs.
struct Field {
    enum Class : uint8_t { Null, Number, Text, Blob } cls = Null;
    bool isInt = true;
    int64_t i = 0;
    double d = 0;
    std::span<const uint8_t> bytes;
};

// The fields of a record (a header of serial types, then the values); false when its header
// and its values do not add up to the payload exactly.
bool decodeRecord(std::span<const uint8_t> payload, std::vector<Field>& out)
{
    out.clear();
    size_t at = 0;
    uint64_t headerSize = 0;
    if (!readVarint(payload, at, headerSize) || headerSize < at || headerSize > payload.size())
        return false;
    size_t value = size_t(headerSize);
    while (at < headerSize) {
        uint64_t type = 0;
        if (!readVarint(payload.first(size_t(headerSize)), at, type) || type == 10 || type == 11)
            return false;
        static constexpr uint8_t kIntBytes[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
        const uint64_t size = type < 12 ? kIntBytes[type] : (type - 12) / 2;
        if (size > payload.size() - value)
            return false;
        const uint8_t* v = payload.data() + value;
        Field f;
        if (type == 0) {
            f.cls = Field::Null;
        } else if (type <= 6) {
            f.cls = Field::Number;
            uint64_t u = v[0] & 0x80 ? ~uint64_t{0} : 0; // sign-extended
            for (uint64_t k = 0; k < size; ++k)
                u = (u << 8) | v[k];
            f.i = int64_t(u);
        } else if (type == 7) {
            f.cls = Field::Number;
            f.isInt = false;
            uint64_t u = 0;
            for (int k = 0; k < 8; ++k)
                u = (u << 8) | v[k];
            f.d = std::bit_cast<double>(u);
        } else if (type == 8 || type == 9) {
            f.cls = Field::Number;
            f.i = type == 9;
        } else {
            f.cls = type % 2 ? Field::Text : Field::Blob;
            f.bytes = {v, size_t(size)};
        }
        out.push_back(f);
        value += size_t(size);
    }
    return value == payload.size();
}

int compareFields(const Field& a, const Field& b)
{
    if (a.cls != b.cls)
        return a.cls < b.cls ? -1 : 1;
    switch (a.cls) {
    case Field::Null:
        return 0;
    case Field::Number:
        if (a.isInt && b.isInt)
            return a.i < b.i ? -1 : a.i > b.i;
        else {
            const double x = a.isInt ? double(a.i) : a.d, y = b.isInt ? double(b.i) : b.d;
            return x < y ? -1 : x > y;
        }
    default: {
        const size_t n = std::min(a.bytes.size(), b.bytes.size());
        if (const int c = n ? std::memcmp(a.bytes.data(), b.bytes.data(), n) : 0)
            return c < 0 ? -1 : 1;
        return a.bytes.size() < b.bytes.size() ? -1 : a.bytes.size() > b.bytes.size();
    }
    }
}

// Records compared on their first `keyFields` fields (0: all of them), as SQLite orders the
// keys of a tree: a record that ends first is the lower.
int compareRecords(const std::vector<Field>& a, const std::vector<Field>& b, size_t keyFields)
{
    const size_t sa = keyFields ? std::min(a.size(), keyFields) : a.size();
    const size_t sb = keyFields ? std::min(b.size(), keyFields) : b.size();
    for (size_t k = 0; k < std::min(sa, sb); ++k)
        if (const int c = compareFields(a[k], b[k]))
            return c;
    return sa < sb ? -1 : sa > sb;
}

// The leading integer fields of a record, read straight from its header and values: they order
// the keys of the programs' trees (Time, then Id or Count), so most keys are compared on them
// alone, without decoding the record. Two tell every key of the programs' own tables apart.
struct LeadingInts {
    static constexpr size_t kMost = 2;
    int64_t v[kMost] = {};
    size_t count = 0;
    bool whole = false; // the record holds nothing else
};

// False when what is read of the record does not lie within the payload (or, for a record of
// those fields alone, when its header and values do not add up to it). Read for every key of a
// leaf, so it reads no more of a record than its leading fields.
inline bool leadingInts(std::span<const uint8_t> payload, LeadingInts& out)
{
    const uint8_t* const d = payload.data();
    const size_t n = payload.size();
    size_t at = 0;
    uint64_t headerSize = 0;
    if (!varint(payload, at, headerSize) || headerSize < at || headerSize > n)
        return false;
    const std::span<const uint8_t> header = payload.first(size_t(headerSize));
    size_t value = size_t(headerSize), count = 0;
    while (count < LeadingInts::kMost && at < header.size()) {
        size_t next = at;
        uint64_t type = 0;
        if (!varint(header, next, type))
            return false;
        if (type == 0 || type == 7 || type > 9)
            break; // NULL, a real, a text or a blob: the record is compared whole
        static constexpr uint8_t kIntBytes[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
        const size_t size = kIntBytes[type];
        if (size > n - value)
            return false;
        const uint8_t* b = d + value;
        int64_t v = 0;
        switch (type) {
        case 1: v = int8_t(b[0]); break;
        case 2: v = int16_t(be16(b)); break;
        case 3: v = (int64_t(int8_t(b[0])) << 16) | be16(b + 1); break;
        case 4: v = int32_t(be32(b)); break;
        case 5: v = (int64_t(int16_t(be16(b))) << 32) | be32(b + 2); break;
        case 6: v = int64_t((uint64_t(be32(b)) << 32) | be32(b + 4)); break;
        default: v = type == 9; break; // 8 and 9: the constants 0 and 1
        }
        out.v[count++] = v;
        value += size;
        at = next;
    }
    out.count = count;
    out.whole = at == header.size();
    return !out.whole || value == n;
}

// -1, 0 or 1 when the leading integers decide the order of two records on their first
// `keyFields` fields (see compareRecords); 2 when the records must be decoded to tell.
inline int compareLeading(const LeadingInts& a, const LeadingInts& b, size_t keyFields)
{
    size_t n = std::min(a.count, b.count);
    if (keyFields)
        n = std::min(n, keyFields);
    for (size_t k = 0; k < n; ++k)
        if (a.v[k] != b.v[k])
            return a.v[k] < b.v[k] ? -1 : 1;
    if (keyFields && n == keyFields)
        return 0; // the whole key read, equal: what follows it does not count
    // Both records read whole, at least one of them shorter than the key: the shorter is lower.
    if (a.whole && b.whole)
        return a.count < b.count ? -1 : a.count > b.count;
    return 2;
}

// A cell as its page holds it.
using Cell = CellParts;

// A key that bounds a page: a rowid, or a record of an index-kind tree.
struct Bound {
    bool set = false;
    int64_t rowid = 0;
    std::vector<uint8_t> record;
};

struct Pending {
    uint32_t page = 0;
    uint32_t from = 0; // the page that leads to it
    uint32_t depth = 0;
    Bound lo, hi; // lo < keys; keys <= hi (rowids) or < hi (records)
};

class Walker {
public:
    explicit Walker(const FileImage& image)
        : image_(image), usable_(image.sqliteUsableSize()), pages_(image.sqlitePageCount()),
          reached_(size_t(pages_) + 1, 0)
    {
    }

    bool tree(const TreeRoot& t);
    bool accounted();
    // Every cell of a checked tree, in key order; `visit` false stops.
    template <class Visit> bool cells(const TreeRoot& t, Visit visit);
    bool payload(const Cell& c, std::span<const uint8_t> page, std::vector<uint8_t>& buffer,
                 std::span<const uint8_t>& out) const;

    std::string why;

private:
    bool fail(std::string text)
    {
        why = std::move(text);
        return false;
    }
    std::string pageOf(uint32_t n) const { return "strona " + std::to_string(n) + " tabeli " + name_; }
    bool reach(uint32_t n, uint32_t from);
    bool parseCell(std::span<const uint8_t> page, size_t at, uint8_t type, Cell& c) const;
    bool followOverflow(const Cell& c, uint32_t from);
    // Records a and b compared as SQLite orders them (-1, 0, 1); 2 when either does not decode.
    int compareKeys(std::span<const uint8_t> a, const LeadingInts& ka, std::span<const uint8_t> b,
                    const LeadingInts& kb);
    // Whether a page's cells read whole as those of a page of `type`: the kind its bytes hold
    // when its type byte says another.
    bool readsAs(std::span<const uint8_t> page, size_t head, uint8_t type) const;
    std::string wrongKind(uint32_t n) const
    {
        return pageOf(n) + " jest innego rodzaju, niż wymaga jej miejsce w drzewie";
    }

    // SQLite's view of the file: the usable size and the page count it reads the pages with,
    // whatever the pages themselves tell (a file the two disagree on is no sound one).
    const FileImage& image_;
    const size_t usable_;
    const uint32_t pages_;
    std::vector<uint8_t> reached_;
    std::string name_;
    size_t keyFields_ = 0; // of the tree walked (TreeRoot::keyFields)
    std::vector<Field> left_, right_; // records compared whole, kept for their room
    SpaceCheck space_;
};

bool Walker::reach(uint32_t n, uint32_t from)
{
    // Whether the page can be read is seen when its turn comes: reading it here would read
    // every page twice, or keep a whole level of the tree in memory.
    if (n == 0 || n > pages_)
        return fail(pageOf(from) + " odsyła do strony " + std::to_string(n) + " spoza pliku");
    if (reached_[n])
        return fail("strona " + std::to_string(n) + " należy do drzewa więcej niż raz (tabela " + name_ + ")");
    reached_[n] = 1;
    return true;
}

bool Walker::parseCell(std::span<const uint8_t> page, size_t at, uint8_t type, Cell& c) const
{
    // An overflow chain begins somewhere: page 0 is none.
    return btree::parseCell(page.first(usable_), at, type, uint32_t(usable_), c) &&
           (c.local >= c.size || type == kTableInterior || c.overflow != 0);
}

bool Walker::followOverflow(const Cell& c, uint32_t from)
{
    if (c.local >= c.size)
        return true;
    uint64_t left = c.size - c.local;
    uint32_t n = c.overflow;
    while (left > 0) {
        if (n == 0)
            return fail(pageOf(from) + ": łańcuch nadmiarowy jest za krótki");
        if (!reach(n, from))
            return false;
        const std::span<const uint8_t> ov = image_.page(n);
        if (ov.empty() || image_.validBytes(n) < image_.pageSize())
            return fail(pageOf(from) + ": strona nadmiarowa " + std::to_string(n) + " jest ucięta");
        left -= std::min<uint64_t>(left, usable_ - 4);
        n = be32(ov.data());
    }
    if (n != 0)
        return fail(pageOf(from) + ": łańcuch nadmiarowy jest za długi");
    return true;
}

bool Walker::payload(const Cell& c, std::span<const uint8_t> page, std::vector<uint8_t>& buffer,
                     std::span<const uint8_t>& out) const
{
    if (c.local >= c.size) {
        out = page.subspan(c.payload, size_t(c.size));
        return true;
    }
    // A checked chain lies in the file and ends where the size says; one read again after the
    // files changed (another program checkpointed them) may not: it never runs longer than the
    // file, whatever its size says or however its pages loop.
    if (c.size - c.local > uint64_t(pages_) * (usable_ - 4))
        return false;
    buffer.assign(page.begin() + ptrdiff_t(c.payload), page.begin() + ptrdiff_t(c.payload + c.local));
    uint32_t n = c.overflow;
    for (uint32_t steps = 0; buffer.size() < c.size; ++steps) {
        const std::span<const uint8_t> ov = image_.page(n);
        if (ov.empty() || n == 0 || steps >= pages_)
            return false;
        const size_t take = size_t(std::min<uint64_t>(c.size - buffer.size(), usable_ - 4));
        buffer.insert(buffer.end(), ov.begin() + 4, ov.begin() + 4 + ptrdiff_t(take));
        n = be32(ov.data());
    }
    out = buffer;
    return true;
}

int Walker::compareKeys(std::span<const uint8_t> a, const LeadingInts& ka, std::span<const uint8_t> b,
                        const LeadingInts& kb)
{
    if (const int c = compareLeading(ka, kb, keyFields_); c != 2)
        return c;
    if (!decodeRecord(a, left_) || !decodeRecord(b, right_))
        return 2;
    return compareRecords(left_, right_, keyFields_);
}

bool Walker::readsAs(std::span<const uint8_t> page, size_t head, uint8_t type) const
{
    const size_t count = be16(page.data() + head + 3);
    const size_t pointers = head + headerSize(type);
    if (count == 0 || pointers + 2 * count > usable_)
        return false;
    Cell c;
    for (size_t k = 0; k < count; ++k) {
        const size_t cellAt = be16(page.data() + pointers + 2 * k);
        if (cellAt < pointers + 2 * count || cellAt >= usable_ || !parseCell(page, cellAt, type, c))
            return false;
        if (isInterior(type) && (c.child == 0 || c.child > pages_))
            return false;
    }
    return true;
}

bool Walker::tree(const TreeRoot& t)
{
    name_ = t.name;
    keyFields_ = t.indexKind ? t.keyFields : 0;
    const uint8_t interior = typeOf(t.indexKind, false), leaf = typeOf(t.indexKind, true);
    std::optional<uint32_t> leafDepth;
    std::vector<Pending> stack;
    stack.push_back({t.page, t.page, 0, {}, {}});
    if (!reach(t.page, t.page))
        return false;
    std::vector<Field> first, last, bound;
    std::vector<uint8_t> firstBuf, lastBuf, boundBuf;
    std::vector<Cell> cells;
    std::vector<Span> spans;
    while (!stack.empty()) {
        Pending at = std::move(stack.back());
        stack.pop_back();
        const uint32_t n = at.page;
        // One page at a time: a large month is read through, not held.
        image_.clearCache();
        const std::span<const uint8_t> p = image_.page(n);
        if (p.empty())
            return fail(pageOf(at.from) + " odsyła do strony " + std::to_string(n) + " spoza pliku");
        if (image_.validBytes(n) < image_.pageSize())
            return fail(pageOf(n) + " jest ucięta");
        const size_t head = headerAt(n);
        const uint8_t type = p[head];
        if (type != interior && type != leaf)
            return fail(pageOf(n) + " nie jest stroną drzewa tego rodzaju (typ " + std::to_string(type) + ")");
        const bool isLeaf = type == leaf;
        if (isLeaf && !leafDepth)
            leafDepth = at.depth;
        // A page of the wrong kind for its depth is named as such before its cells are read: read
        // as the other kind, they would only seem to lie outside the page.
        if (!fitsDepth(isLeaf, at.depth, leafDepth))
            return fail(wrongKind(n));
        const uint8_t other = isLeaf ? interior : leaf;
        const size_t count = be16(p.data() + head + 3);
        size_t content = be16(p.data() + head + 5);
        if (content == 0)
            content = 65536;
        const size_t pointers = head + headerSize(type);
        if (pointers + 2 * count > usable_ || (count > 0 && (content < pointers + 2 * count || content > usable_)))
            return fail(readsAs(p, head, other) ? wrongKind(n)
                                                : pageOf(n) + ": wskaźniki komórek wykraczają poza stronę");
        if (count == 0 && isLeaf && at.depth > 0)
            return fail(pageOf(n) + " nie ma komórek");
        cells.resize(count);
        spans.resize(count);
        for (size_t k = 0; k < count; ++k) {
            const size_t cellAt = be16(p.data() + pointers + 2 * k);
            // A cell takes four bytes at least (SQLite frees no less).
            if (cellAt < content || cellAt + 4 > usable_ || !parseCell(p, cellAt, type, cells[k]))
                return fail(readsAs(p, head, other)
                                ? wrongKind(n)
                                : pageOf(n) + ": komórka " + std::to_string(k) + " wykracza poza stronę");
            spans[k] = {uint32_t(cellAt), uint32_t(std::max(cellAt + 4, cells[k].end))};
            if (cells[k].local < cells[k].size && !followOverflow(cells[k], n))
                return false;
        }
        // Every byte of the content area a cell's, a free block's or a loose one the header
        // counts: a cell whose pointer a lowered count dropped is not left unseen. Told after
        // the keys: a pointer copied from its neighbour names a key twice as well.
        const SpaceFault spaceFault = space_(p, {head, pointers + 2 * count, usable_}, spans);
        const auto unaccounted = [&] { return fail(pageOf(n) + ": " + spaceReason(spaceFault)); };
        const auto disorder = [&] { return fail(pageOf(n) + ": klucze nie są uporządkowane"); };
        const auto outside = [&] {
            return fail(pageOf(n) + ": klucze wykraczają poza granice ze strony nadrzędnej");
        };
        const auto unreadable = [&] { return fail(pageOf(n) + ": klucz jest nieczytelny"); };
        if (!t.indexKind) {
            for (size_t k = 1; k < count; ++k)
                if (cells[k].rowid <= cells[k - 1].rowid)
                    return disorder();
            if (count > 0 && ((at.lo.set && cells[0].rowid <= at.lo.rowid) ||
                              (at.hi.set && cells[count - 1].rowid > at.hi.rowid)))
                return outside();
        } else if (isLeaf && count > 0) {
            // Every key against the one before: SQLite's search inside a leaf trusts their order,
            // so one key out of place sends the search for a range's start past rows that are there.
            std::span<const uint8_t> before, key;
            // Two of each by turns, never copied: a key kept beyond its page stays whole until the
            // next one is read.
            LeadingInts ints[2], boundInts;
            LeadingInts* beforeInts = &ints[1];
            if (at.lo.set) {
                before = at.lo.record;
                if (!leadingInts(before, *beforeInts))
                    return outside();
            }
            for (size_t k = 0; k < count; ++k) {
                const Cell& c = cells[k];
                LeadingInts& keyInts = ints[k % 2];
                if (c.local >= c.size)
                    key = p.subspan(c.payload, size_t(c.size));
                else if (!payload(c, p, k % 2 ? lastBuf : firstBuf, key))
                    return unreadable();
                if (!leadingInts(key, keyInts))
                    return unreadable();
                if (k > 0 || at.lo.set) {
                    int order = compareLeading(*beforeInts, keyInts, keyFields_);
                    if (order == 2 && (order = compareKeys(before, *beforeInts, key, keyInts)) == 2)
                        return unreadable();
                    if (order >= 0)
                        return k > 0 ? disorder() : outside();
                }
                before = key;
                beforeInts = &keyInts;
            }
            if (at.hi.set) {
                if (!leadingInts(at.hi.record, boundInts))
                    return outside();
                const int c = compareKeys(before, *beforeInts, at.hi.record, boundInts);
                if (c == 2)
                    return unreadable();
                if (c >= 0)
                    return outside();
            }
        }
        if (isLeaf && spaceFault)
            return unaccounted();
        if (isLeaf)
            continue;
        // The children, each between the keys beside its pointer; pushed last first, so the
        // leftmost is read first.
        std::vector<Bound> keys(count);
        for (size_t k = 0; k < count; ++k) {
            keys[k].set = true;
            if (!t.indexKind) {
                keys[k].rowid = cells[k].rowid;
                continue;
            }
            // Decoded from the copy kept for the children: the fields point into it.
            std::span<const uint8_t> bytes;
            if (!payload(cells[k], p, boundBuf, bytes))
                return unreadable();
            keys[k].record.assign(bytes.begin(), bytes.end());
            if (!decodeRecord(keys[k].record, last))
                return unreadable();
            if (k == 0 ? at.lo.set &&
                             (!decodeRecord(at.lo.record, bound) || compareRecords(bound, last, keyFields_) >= 0)
                       : compareRecords(first, last, keyFields_) >= 0)
                return k == 0 ? outside() : disorder();
            first.swap(last);
        }
        if (t.indexKind && count > 0 && at.hi.set &&
            (!decodeRecord(at.hi.record, bound) || compareRecords(first, bound, keyFields_) >= 0))
            return outside();
        if (spaceFault)
            return unaccounted();
        const uint32_t right = be32(p.data() + head + 8);
        if (!reach(right, n))
            return false;
        stack.push_back({right, n, at.depth + 1, count ? keys[count - 1] : at.lo, at.hi});
        for (size_t k = count; k-- > 0;) {
            if (!reach(cells[k].child, n))
                return false;
            stack.push_back({cells[k].child, n, at.depth + 1, k ? keys[k - 1] : at.lo, keys[k]});
        }
    }
    return true;
}

bool Walker::accounted()
{
    if (image_.statedPageCount() > image_.pageCount())
        return fail("plik jest krótszy, niż podaje jego nagłówek");
    // SQLite would write its map of pages over a page of a tree.
    if (const uint32_t n = image_.missingPointerMap())
        return fail("strona " + std::to_string(n) + " nie jest mapą stron, którą zapowiada nagłówek pliku");
    for (uint32_t n = 1; n <= pages_; ++n) {
        if (reached_[n] && image_.notBtree(n))
            return fail("strona " + std::to_string(n) + " jest w drzewie i zarazem na liście wolnych stron");
        if (!reached_[n] && !image_.notBtree(n))
            return fail("strona " + std::to_string(n) + " nie należy do żadnego drzewa ani do wolnych stron");
    }
    return true;
}

template <class Visit>
bool Walker::cells(const TreeRoot& t, Visit visit)
{
    // The tree was checked: its pages are of their kinds, its cells within them.
    std::vector<uint32_t> stack{t.page};
    for (uint32_t pages = 0; !stack.empty(); ++pages) {
        const uint32_t n = stack.back();
        stack.pop_back();
        image_.clearCache();
        const std::span<const uint8_t> p = image_.page(n);
        const size_t head = headerAt(n);
        if (p.empty() || pages > pages_)
            return false; // the file changed since it was checked (a log begun anew, cut)
        const uint8_t type = p[head];
        const bool isLeaf = !isInterior(type);
        const size_t count = be16(p.data() + head + 3);
        const size_t pointers = head + headerSize(type);
        std::vector<uint32_t> children;
        for (size_t k = 0; k < count && pointers + 2 * k + 2 <= usable_; ++k) {
            Cell c;
            if (!parseCell(p, be16(p.data() + pointers + 2 * k), type, c))
                return false;
            if (!isLeaf)
                children.push_back(c.child);
            // An index's interior cells are entries too; a rowid table's only divide.
            if (type != kTableInterior && !visit(c, p))
                return false;
        }
        if (!isLeaf) {
            children.push_back(be32(p.data() + head + 8));
            stack.insert(stack.end(), children.rbegin(), children.rend());
        }
    }
    return true;
}

// A field kept beyond its page, for comparing rows with index entries.
struct KeptField {
    Field::Class cls = Field::Null;
    bool isInt = true;
    int64_t i = 0;
    double d = 0;
    std::string bytes;

    static KeptField of(const Field& f)
    {
        return {f.cls, f.isInt, f.i, f.d, std::string(f.bytes.begin(), f.bytes.end())};
    }
    bool operator==(const KeptField& o) const
    {
        if (cls != o.cls)
            return false;
        if (cls == Field::Number)
            return isInt && o.isInt ? i == o.i : (isInt ? double(i) : d) == (o.isInt ? double(o.i) : o.d);
        return bytes == o.bytes;
    }
};

struct Entry {
    int64_t rowid = 0;
    std::vector<KeptField> fields;
};

} // namespace

std::string headerFormatFault(const FileImage& image)
{
    // Judged as SQLite judges the numbers: a file it reads and writes is never called damaged
    // for a value it accepts (0 in any of them), and one it refuses always is.
    if (!image.headerSound())
        return {};
    const auto fault = [](const char* field, uint32_t value, const char* written) {
        return "pole " + std::string(field) + " w nagłówku pliku ma wartość " + std::to_string(value) +
               ", jakiej nie zapisuje żadna wersja SQLite (" + written + ")";
    };
    // Above 2 SQLite refuses to read the file at all, and opens it read-only.
    if (image.readVersion() > 2)
        return fault("wersji odczytu", image.readVersion(), "1 lub 2");
    if (image.writeVersion() > 2)
        return fault("wersji zapisu", image.writeVersion(), "1 lub 2");
    // SQLite takes the schema format's low byte alone, 0 as 1, and refuses one above 4.
    if (uint8_t(image.schemaFormat()) > 4)
        return fault("formatu schematu", image.schemaFormat(), "od 1 do 4");
    return {};
}

bool checkTrees(const FileImage& image, std::span<const TreeRoot> trees, std::string& why)
{
    if (std::string fault = headerFormatFault(image); !fault.empty()) {
        why = std::move(fault);
        return false;
    }
    Walker w(image);
    for (const TreeRoot& t : trees)
        if (!w.tree(t)) {
            why = w.why;
            return false;
        }
    if (!w.accounted()) {
        why = w.why;
        return false;
    }
    return true;
}

bool indexAgrees(const FileImage& image, const TreeRoot& table, const TreeRoot& index, std::span<const int> columns,
                 std::string& why)
{
    Walker w(image);
    std::vector<Field> fields;
    std::vector<uint8_t> buffer;
    std::span<const uint8_t> bytes;
    std::vector<Entry> rows, entries;
    bool readable = w.cells(table, [&](const Cell& c, std::span<const uint8_t> page) {
        if (!w.payload(c, page, buffer, bytes) || !decodeRecord(bytes, fields))
            return false;
        Entry e{c.rowid, {}};
        for (const int col : columns) {
            Field f; // a field the row does not hold reads as NULL
            if (col < 0) {
                f.cls = Field::Number;
                f.i = c.rowid;
            } else if (size_t(col) < fields.size()) {
                f = fields[size_t(col)];
            }
            e.fields.push_back(KeptField::of(f));
        }
        rows.push_back(std::move(e));
        return true;
    });
    readable = readable && w.cells(index, [&](const Cell& c, std::span<const uint8_t> page) {
        if (!w.payload(c, page, buffer, bytes) || !decodeRecord(bytes, fields) || fields.size() != columns.size() + 1)
            return false;
        const Field& id = fields.back();
        if (id.cls != Field::Number || !id.isInt)
            return false;
        Entry e{id.i, {}};
        for (size_t k = 0; k < columns.size(); ++k)
            e.fields.push_back(KeptField::of(fields[k]));
        entries.push_back(std::move(e));
        return true;
    });
    const std::string disagrees = "indeks " + index.name + " nie zgadza się z wierszami tabeli " + table.name;
    if (!readable) {
        why = disagrees + " (wpis nieczytelny)";
        return false;
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.rowid < b.rowid; });
    if (entries.size() != rows.size()) {
        why = disagrees + " (wpisów: " + std::to_string(entries.size()) + ", wierszy: " + std::to_string(rows.size()) +
              ")";
        return false;
    }
    for (size_t k = 0; k < rows.size(); ++k)
        if (rows[k].rowid != entries[k].rowid || rows[k].fields != entries[k].fields) {
            why = disagrees + " (wiersz " + std::to_string(rows[k].rowid) + ")";
            return false;
        }
    return true;
}

namespace {

bool sameName(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Whether a table's SQL makes it one stored in the order of its key (its last words).
bool withoutRowid(std::span<const uint8_t> sql)
{
    std::string text(sql.begin(), sql.end());
    for (char& c : text)
        c = c >= 'a' && c <= 'z' ? char(c - 32) : c;
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == ';'))
        text.pop_back();
    const std::string_view words = "WITHOUT ROWID";
    if (text.size() < words.size() || text.compare(text.size() - words.size(), words.size(), words) != 0)
        return false;
    text.resize(text.size() - words.size());
    return !text.empty() && (text.back() == ')' || text.back() == ' ' || text.back() == '\n');
}

// A word of an SQL text: a name (its quotes taken off: a quoted one is never a keyword), a
// number, a string (its quotes kept) or a single sign.
struct SqlWord {
    std::string text;
    bool quoted = false;
    bool sign = false;
    bool is(char c) const { return sign && text[0] == c; }
    bool keyword(std::string_view k) const { return !quoted && !sign && sameName(text, k); }
};

// The words of an SQL text; comments left out.
std::vector<SqlWord> sqlWords(std::string_view sql)
{
    std::vector<SqlWord> words;
    const auto nameChar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
               uint8_t(c) >= 0x80;
    };
    for (size_t at = 0; at < sql.size();) {
        const char c = sql[at];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            ++at;
        } else if (sql.substr(at, 2) == "--") {
            at = std::min(sql.find('\n', at), sql.size());
        } else if (sql.substr(at, 2) == "/*") {
            const size_t end = sql.find("*/", at + 2);
            at = end == std::string_view::npos ? sql.size() : end + 2;
        } else if (c == '"' || c == '`' || c == '[' || c == '\'') {
            // A quote doubled inside stands for itself; a bracket closes at the first ']'.
            const char close = c == '[' ? ']' : c;
            SqlWord word{c == '\'' ? "'" : "", true, false};
            for (++at; at < sql.size(); ++at) {
                if (sql[at] == close) {
                    if (close != ']' && at + 1 < sql.size() && sql[at + 1] == close) {
                        word.text += sql[++at];
                        continue;
                    }
                    ++at;
                    break;
                }
                word.text += sql[at];
            }
            if (c == '\'')
                word.text += '\'';
            words.push_back(std::move(word));
        } else if (nameChar(c)) {
            const size_t from = at;
            while (at < sql.size() && nameChar(sql[at]))
                ++at;
            words.push_back({std::string(sql.substr(from, at - from)), false, false});
        } else {
            words.push_back({std::string(1, c), false, true});
            ++at;
        }
    }
    return words;
}

// The fields of the key of a table stored in key order, from its CREATE TABLE: the columns of a
// PRIMARY KEY constraint of the table (each named once: SQLite keeps a column named twice once),
// or the one column whose definition says PRIMARY KEY. 0 when the text names none.
uint32_t keyFieldsOf(std::span<const uint8_t> sql)
{
    const std::vector<SqlWord> words =
        sqlWords(std::string_view(reinterpret_cast<const char*>(sql.data()), sql.size()));
    size_t at = 0;
    while (at < words.size() && !words[at].is('('))
        ++at;
    // One definition of a column or constraint of the table after another, up to the list's end.
    for (++at; at < words.size();) {
        size_t end = at;
        for (int depth = 0; end < words.size(); ++end) {
            if (words[end].is('('))
                ++depth;
            else if (words[end].is(')') && depth-- == 0)
                break;
            else if (words[end].is(',') && depth == 0)
                break;
        }
        size_t w = at;
        if (w < end && words[w].keyword("CONSTRAINT"))
            w += 2;
        if (w + 2 < end && words[w].keyword("PRIMARY") && words[w + 1].keyword("KEY") && words[w + 2].is('(')) {
            // The first word of each column of the list names it.
            std::vector<std::string> columns;
            bool first = true;
            for (size_t k = w + 3, depth = 0; k < end; ++k) {
                if (words[k].is('(')) {
                    ++depth;
                } else if (words[k].is(')')) {
                    if (depth-- == 0)
                        break;
                } else if (words[k].is(',') && depth == 0) {
                    first = true;
                } else if (first) {
                    first = false;
                    if (std::none_of(columns.begin(), columns.end(),
                                     [&](const std::string& c) { return sameName(c, words[k].text); }))
                        columns.push_back(words[k].text);
                }
            }
            return uint32_t(columns.size());
        }
        // A column's definition (after its name), not another constraint of the table.
        const bool constraint = w < end && (words[w].keyword("UNIQUE") || words[w].keyword("CHECK") ||
                                            words[w].keyword("FOREIGN") || words[w].keyword("PRIMARY"));
        for (size_t k = at + 1; !constraint && k + 1 < end; ++k)
            if (words[k].keyword("PRIMARY") && words[k + 1].keyword("KEY"))
                return 1;
        if (end >= words.size() || words[end].is(')'))
            break;
        at = end + 1;
    }
    return 0;
}

} // namespace

bool schemaTreesOf(const FileImage& image, std::vector<TreeRoot>& trees, std::string& why)
{
    trees = {{"sqlite_schema", 1, false}};
    Walker w(image);
    if (image.pageCount() == 0 || !w.tree(trees[0])) {
        why = image.pageCount() == 0 ? "plik nie ma stron" : w.why;
        return false;
    }
    std::vector<Field> fields;
    std::vector<uint8_t> buffer;
    std::span<const uint8_t> bytes;
    bool readable = w.cells(trees[0], [&](const Cell& c, std::span<const uint8_t> page) {
        if (!w.payload(c, page, buffer, bytes) || !decodeRecord(bytes, fields) || fields.size() < 5)
            return false;
        const Field &type = fields[0], &name = fields[1], &root = fields[3], &sql = fields[4];
        if (type.cls != Field::Text || name.cls != Field::Text)
            return false;
        if (root.cls == Field::Null || (root.cls == Field::Number && root.isInt && root.i == 0))
            return true; // a view or a trigger
        if (root.cls != Field::Number || !root.isInt || root.i < 1 || root.i > int64_t(UINT32_MAX))
            return false;
        const std::string_view kind(reinterpret_cast<const char*>(type.bytes.data()), type.bytes.size());
        const bool index = kind == "index";
        const bool clustered = kind == "table" && sql.cls == Field::Text && withoutRowid(sql.bytes);
        trees.push_back({std::string(name.bytes.begin(), name.bytes.end()), uint32_t(root.i), index || clustered,
                         clustered ? keyFieldsOf(sql.bytes) : 0});
        return true;
    });
    if (!readable) {
        why = "schemat pliku jest nieczytelny";
        return false;
    }
    return true;
}

bool checkImage(const FileImage& image, std::span<const TreeRoot> trees, const TableLayout& layout, std::string& why)
{
    if (!checkTrees(image, trees, why))
        return false;
    if (layout.key.empty() || layout.clustered())
        return true;
    // The rows are read in the order of the key's index: its entries must be those of the rows.
    const auto find = [&trees](const std::string& name) {
        return std::find_if(trees.begin(), trees.end(), [&](const TreeRoot& t) { return sameName(t.name, name); });
    };
    const auto table = find(layout.name), index = find(layout.name + "_key");
    if (table == trees.end() || index == trees.end())
        return true; // a table without its index is read without it
    std::vector<int> columns;
    for (const std::string& k : layout.key) {
        const int c = layout.columnIndex(k);
        columns.push_back(c >= 0 && layout.columns[size_t(c)].type == ColumnType::AutoIncrement ? -1 : c);
    }
    return indexAgrees(image, *table, *index, columns, why);
}

} // namespace platform::tables

namespace platform::tables {

namespace {

constexpr const char* kForeignLog = "plik -wal obok tabeli nie jest jej dziennikiem";

// The log's header: a restart of the log (new salts) changes it.
std::string walHeader(const std::filesystem::path& file)
{
    std::ifstream in(file.string() + "-wal", std::ios::binary);
    char header[32] = {};
    in.read(header, sizeof header);
    return std::string(header, size_t(in.gcount()));
}

// The trees the schema names, page 1's own first; false with SQLite's failure.
bool schemaTrees(Database& db, std::vector<TreeRoot>& trees, std::string& why, int& code)
{
    trees = {{"sqlite_schema", 1, false}};
    Statement st;
    // A table stored in key order: the fields of its key, as many as SQLite keeps (a column named
    // twice counts once).
    if (!db.prepare("SELECT s.type, s.name, s.rootpage, coalesce(l.wr, 0), CASE WHEN l.wr THEN "
                    "(SELECT count(*) FROM pragma_table_info(s.name) WHERE pk > 0) ELSE 0 END "
                    "FROM sqlite_schema s LEFT JOIN pragma_table_list l ON l.schema = 'main' AND l.name = s.name "
                    "WHERE s.rootpage > 0",
                    st)) {
        why = db.error();
        code = db.errorCode();
        return false;
    }
    Statement::Step step;
    while ((step = st.step()) == Statement::Step::Row) {
        const int64_t root = st.int64At(2);
        if (root <= 0 || root > int64_t(UINT32_MAX))
            continue;
        const int64_t keyFields = st.int64At(4);
        trees.push_back({std::string(st.textAt(1)), uint32_t(root), st.textAt(0) == "index" || st.int64At(3) != 0,
                         uint32_t(std::clamp<int64_t>(keyFields, 0, INT32_MAX))});
    }
    if (step == Statement::Step::Error) {
        why = st.error();
        code = st.errorCode();
        return false;
    }
    return true;
}

// `changed`: the files were cut while they were read, so a verdict of damage says nothing.
bool checkOnce(Database& db, const TableLayout& layout, const std::vector<TreeRoot>& trees, std::string& why,
               bool& changed)
{
    FileImage image;
    changed = false;
    if (!image.load(db.path())) {
        why = "nie można odczytać stron pliku";
        return false;
    }
    // SQLite would lay such a log over the file all the same, frames the image leaves out included.
    if (image.walRefused()) {
        why = kForeignLog;
        return false;
    }
    const bool sound = checkImage(image, trees, layout, why);
    changed = image.changed();
    return sound;
}

} // namespace

bool checkTableFile(Database& db, const TableLayout& layout, std::string& why, int& code)
{
    code = 0;
    std::vector<TreeRoot> trees;
    if (!schemaTrees(db, trees, why, code))
        return false;
    // Pages read after a restart of the log (possible while this connection reads the file
    // alone, when the log was checkpointed whole) may belong to a later commit than the pages
    // read before it: a verdict of damage then stands only when the log stayed as it was.
    for (int attempt = 0;; ++attempt) {
        const std::string before = walHeader(db.path());
        bool changed = false;
        if (checkOnce(db, layout, trees, why, changed))
            return true;
        if (attempt == 2 || (!changed && walHeader(db.path()) == before))
            return false;
    }
}

} // namespace platform::tables
