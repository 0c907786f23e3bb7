#include "platform/tables/PageRows.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_set>

namespace platform::tables {

namespace {

// B-tree page types (the first byte of the page's header).
constexpr uint8_t kIndexInterior = 2, kTableInterior = 5, kIndexLeaf = 10, kTableLeaf = 13;

bool isInterior(uint8_t type) { return type == kIndexInterior || type == kTableInterior; }
bool isIndexKind(uint8_t type) { return type == kIndexInterior || type == kIndexLeaf; }
bool isBtreePage(uint8_t type)
{
    return type == kIndexInterior || type == kTableInterior || type == kIndexLeaf || type == kTableLeaf;
}

// A row's place in the table's order: its rowid, or its one or two key fields.
struct Key {
    int64_t a = 0, b = 0;
    auto operator<=>(const Key&) const = default;
};

// Bytes of a field of the serial type; -1 for the reserved types 10 and 11.
int64_t fieldSize(uint64_t serial)
{
    static constexpr int8_t kFixed[12] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0, -1, -1};
    if (serial < 12)
        return kFixed[serial];
    return int64_t((serial - 12) / 2);
}

// Whether a column of the type may hold a field of the serial type as the table layer writes it:
// integers (1 to 6, and 8 and 9 for 0 and 1), a REAL also as a float (7) or NULL (a NaN), text
// as text, the rowid's alias as NULL.
bool allows(ColumnType type, uint64_t serial)
{
    const bool integer = (serial >= 1 && serial <= 6) || serial == 8 || serial == 9;
    switch (type) {
    case ColumnType::Integer:
    case ColumnType::DateTime:
        return integer;
    case ColumnType::Real:
        return integer || serial == 7 || serial == 0;
    case ColumnType::Text:
        return serial >= 13 && serial % 2 == 1;
    case ColumnType::AutoIncrement:
        return serial == 0;
    }
    return false;
}

// Characters of UTF-8 text, or -1 when it is not UTF-8 (a lead byte without its continuation
// bytes, an overlong form, a surrogate, beyond U+10FFFF).
int64_t utf8Chars(std::string_view s)
{
    static constexpr uint32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
    int64_t chars = 0;
    for (size_t i = 0; i < s.size(); ++chars) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t n = 0;
        uint32_t cp = 0;
        if (c < 0x80)
            n = 0, cp = c;
        else if ((c & 0xe0) == 0xc0)
            n = 1, cp = c & 0x1f;
        else if ((c & 0xf0) == 0xe0)
            n = 2, cp = c & 0x0f;
        else if ((c & 0xf8) == 0xf0)
            n = 3, cp = c & 0x07;
        else
            return -1;
        if (s.size() - i <= n)
            return -1;
        for (size_t k = 1; k <= n; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xc0) != 0x80)
                return -1;
            cp = (cp << 6) | (d & 0x3f);
        }
        if (cp < kLeast[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
            return -1;
        i += n + 1;
    }
    return chars;
}

// What the layout asks of a record: its fields in stored order and the types they may have.
struct Shape {
    bool clustered = false;
    std::vector<size_t> layoutOf; // per stored field, its layout column
    std::vector<Column> columns;  // the layout's
    std::vector<size_t> keyColumns;
};

std::optional<Shape> shapeOf(const TableLayout& layout)
{
    Shape s;
    s.columns = layout.columns;
    s.clustered = layout.clustered();
    if (!s.clustered) {
        for (size_t i = 0; i < layout.columns.size(); ++i)
            s.layoutOf.push_back(i);
        return s;
    }
    if (layout.key.size() > 2)
        return std::nullopt;
    std::vector<bool> inKey(layout.columns.size(), false);
    for (const std::string& k : layout.key) {
        const int at = layout.columnIndex(k);
        if (at < 0 || inKey[size_t(at)] || layout.columns[size_t(at)].type == ColumnType::Real ||
            layout.columns[size_t(at)].type == ColumnType::Text)
            return std::nullopt;
        inKey[size_t(at)] = true;
        s.keyColumns.push_back(size_t(at));
        s.layoutOf.push_back(size_t(at));
    }
    for (size_t i = 0; i < layout.columns.size(); ++i)
        if (!inKey[i])
            s.layoutOf.push_back(i);
    return s;
}

// The integer of serial type 1 to 6 (big-endian two's complement of 1, 2, 3, 4, 6 or 8 bytes),
// 8 or 9 (the constants 0 and 1).
int64_t intOf(uint64_t serial, const uint8_t* p)
{
    if (serial == 8 || serial == 9)
        return int64_t(serial - 8);
    const size_t size = size_t(fieldSize(serial));
    uint64_t u = (p[0] & 0x80) ? ~uint64_t{0} : 0;
    for (size_t k = 0; k < size; ++k)
        u = (u << 8) | p[k];
    return int64_t(u);
}

// The fields of a record (header size, serial types, values), all of them or none: the header
// must end where its size says, hold `fields` types, none of them reserved or a blob, and the
// values must fill the rest of the payload exactly.
bool decodeRecord(std::span<const uint8_t> rec, size_t fields, std::vector<StoredValue>& out,
                  std::vector<uint64_t>& serials)
{
    out.clear();
    serials.clear();
    size_t at = 0;
    uint64_t headerSize = 0;
    if (!readVarint(rec, at, headerSize) || headerSize < at || headerSize > rec.size())
        return false;
    // The values' sizes may not pass the payload: checked before each is added, so no sum of
    // sizes a crafted header gives can overflow.
    const uint64_t room = rec.size() - headerSize;
    uint64_t body = 0;
    while (at < headerSize) {
        uint64_t serial = 0;
        if (!readVarint(rec, at, serial) || at > headerSize || serials.size() == fields)
            return false;
        const int64_t size = fieldSize(serial);
        if (size < 0 || (serial >= 12 && serial % 2 == 0) || uint64_t(size) > room - body)
            return false;
        serials.push_back(serial);
        body += uint64_t(size);
    }
    if (serials.size() != fields || body != room)
        return false;
    size_t v = headerSize;
    for (uint64_t serial : serials) {
        const size_t size = size_t(fieldSize(serial));
        const uint8_t* p = rec.data() + v;
        if (serial == 0) {
            out.emplace_back(std::monostate{});
        } else if (serial <= 6 || serial == 8 || serial == 9) {
            out.emplace_back(intOf(serial, p));
        } else if (serial == 7) {
            uint64_t u = 0;
            for (size_t k = 0; k < 8; ++k)
                u = (u << 8) | p[k];
            double d;
            static_assert(sizeof d == sizeof u);
            std::memcpy(&d, &u, sizeof d);
            out.emplace_back(d);
        } else {
            out.emplace_back(std::string(reinterpret_cast<const char*>(p), size));
        }
        v += size;
    }
    return true;
}

// A row read from a page: its key, where its cell starts and the row.
struct CellRow {
    Key key;
    size_t at = 0;
    StoredRow row;
};

struct PageHead {
    uint8_t type = 0;
    uint16_t cells = 0;
    size_t pointers = 0;   // where the cell pointer array starts
    size_t cellsFrom = 0;  // the first byte a cell may take (after the pointer array)
    uint32_t rightChild = 0;
    // The header was damaged: the type, the count and so the pointer array were read from the
    // page's pointers and cells; its free block chain, content start and loose bytes are unknown.
    bool guessed = false;
};

// The keys of a part of the tree, lo < key <= hi; an end not given is open.
struct Range {
    std::optional<Key> lo, hi;
    bool holds(const Key& k) const { return (!lo || *lo < k) && (!hi || k <= *hi); }
};

// What a leaf, or an index-kind interior page, gives: its rows in key order, and for an interior
// page the pointers whose cells gave none (their children may still be read).
struct PageRead {
    std::vector<CellRow> rows;
    std::vector<int> pointerOf;   // per row: the cell pointer it was read through; -1: a cell
                                  // whose pointer was lost, read from beside its neighbours
    std::vector<size_t> refused;  // pointers of cells that gave no row, in pointer order
    int64_t unreadable = 0;
};

// A child of an interior page with the keys it holds, and the row of the cell after it (an
// index-kind tree's interior cells are rows of the table).
struct Child {
    uint32_t page = 0;
    Range range;
    std::optional<CellRow> after;
};

class Reader {
public:
    Reader(const FileImage& image, const Shape& shape, const RowTest& plausible)
        : image_(image), shape_(shape), plausible_(plausible), usable_(image.usableSize())
    {
    }

    // The header of page n when it is a b-tree page whose header holds together: a page type,
    // a cell pointer array that fits, and the rest as SQLite keeps it (the content area after the
    // pointers, 0 standing for 65536; the first free block inside it; at most 60 loose bytes).
    bool head(uint32_t n, PageHead& h) const
    {
        const std::span<const uint8_t> p = image_.page(n);
        const size_t base = n == 1 ? 100 : 0;
        return p.size() >= base + 12 && isBtreePage(p[base]) && headAs(n, p[base], h);
    }

    // The header of page n read as a page of the type, whatever its type byte says.
    bool headAs(uint32_t n, uint8_t type, PageHead& h) const
    {
        const std::span<const uint8_t> p = image_.page(n);
        const size_t base = n == 1 ? 100 : 0;
        if (p.size() < base + 12)
            return false;
        h = {};
        h.type = type;
        h.cells = be16(p.data() + base + 3);
        h.pointers = base + (isInterior(h.type) ? 12 : 8);
        h.cellsFrom = h.pointers + 2 * size_t(h.cells);
        h.rightChild = isInterior(h.type) ? be32(p.data() + base + 8) : 0;
        const size_t content = be16(p.data() + base + 5) == 0 ? 65536 : be16(p.data() + base + 5);
        const size_t freeBlock = be16(p.data() + base + 1);
        return h.cellsFrom <= usable_ && content >= h.cellsFrom && content <= usable_ &&
               (freeBlock == 0 || (freeBlock >= h.cellsFrom && freeBlock + 4 <= usable_)) && p[base + 7] <= 60;
    }

    // The header of a page the table's tree leads to. What a page is follows from the tree, not
    // from one byte: of the leaf and interior readings of the tree's kind, the one whose cells
    // read whole; where both or neither do, the one the page's depth asks (every leaf stands at
    // one depth, `leafDepth` once a leaf has been read), else the type byte's. A header that
    // holds together as neither is read from its pointers and cells (guessHead).
    bool treeHead(uint32_t n, bool indexKind, size_t depth, std::optional<size_t> leafDepth, PageHead& h)
    {
        const uint8_t leaf = indexKind ? kIndexLeaf : kTableLeaf;
        const uint8_t interior = indexKind ? kIndexInterior : kTableInterior;
        const std::span<const uint8_t> p = image_.page(n);
        const uint8_t byte = p.size() > 100 ? p[n == 1 ? 100 : 0] : 0;
        // The type byte's reading, when its first cells all read whole, is the page's (a byte
        // flipped to the other reading leaves its cells unreadable).
        if ((byte == leaf || byte == interior) && headAs(n, byte, h) && h.cells > 0 &&
            wholeCells(n, h) == std::min<size_t>(h.cells, 8) && (!leafDepth || (byte == leaf) == (depth >= *leafDepth)))
            return true;
        PageHead asLeaf, asInterior;
        const bool leafHolds = headAs(n, leaf, asLeaf), interiorHolds = headAs(n, interior, asInterior);
        if (!leafHolds && !interiorHolds)
            return guessHead(n, indexKind, h);
        const size_t leafReads = leafHolds ? wholeCells(n, asLeaf) : 0;
        const size_t interiorReads = interiorHolds ? wholeCells(n, asInterior) : 0;
        bool isLeaf;
        if ((leafReads > 0) != (interiorReads > 0))
            isLeaf = leafReads > 0;
        else if (leafDepth)
            isLeaf = depth >= *leafDepth;
        else if (leafReads != interiorReads)
            isLeaf = leafReads > interiorReads;
        else
            isLeaf = byte != interior;
        if (isLeaf ? !leafHolds : !interiorHolds)
            return guessHead(n, indexKind, h);
        h = isLeaf ? asLeaf : asInterior;
        return true;
    }

    // Of the first cells of a page read as `h` (up to 8), how many read whole: a table's
    // interior cell when its child is another page of the file and its key rises.
    size_t wholeCells(uint32_t n, const PageHead& h)
    {
        size_t reads = 0;
        std::optional<Key> last;
        for (size_t k = 0; k < std::min<size_t>(h.cells, 8); ++k) {
            const size_t at = cellAt(n, h, k);
            StoredRow r;
            Key key;
            if (at == 0 || !row(n, h.type, at, r, key) || (last && key <= *last))
                continue;
            if (h.type == kTableInterior) {
                const uint32_t child = childAt(n, at);
                if (child == n || child > image_.pageCount())
                    continue;
            }
            last = key;
            ++reads;
        }
        return reads;
    }

    // The header of a page of the tree whose own header is damaged, read from what its pointers
    // and cells show: of the leaf and interior types of the tree's kind, the one whose pointer
    // array (where that type's header ends) leads to more cells that read whole. False when
    // neither leads to one.
    bool guessHead(uint32_t n, bool indexKind, PageHead& h)
    {
        const std::span<const uint8_t> p = image_.page(n);
        if (n == 1 || p.size() < usable_ || usable_ < 12)
            return false;
        size_t best = 0;
        for (const uint8_t type : {indexKind ? kIndexLeaf : kTableLeaf, indexKind ? kIndexInterior : kTableInterior}) {
            PageHead g;
            g.type = type;
            g.pointers = isInterior(type) ? 12 : 8;
            g.rightChild = isInterior(type) ? be32(p.data() + 8) : 0;
            g.guessed = true;
            // Pointers are read on past a few cells that do not read (damaged themselves) up to
            // the first that leads outside the page: the array's end, or garbage.
            size_t cells = 0, misses = 0;
            for (size_t k = 0; misses < 8; ++k) {
                const size_t pointer = g.pointers + 2 * k;
                if (pointer + 2 > usable_)
                    break;
                const size_t at = be16(p.data() + pointer) & (image_.pageSize() - 1);
                if (at < pointer + 2 || at >= usable_)
                    break;
                if (cellReads(n, type, at)) {
                    cells = k + 1;
                    misses = 0;
                } else {
                    ++misses;
                }
            }
            if (cells > best) {
                best = cells;
                g.cells = uint16_t(cells);
                g.cellsFrom = g.pointers + 2 * cells;
                h = g;
            }
        }
        return best > 0;
    }

    // Where cell k starts, or 0 when its pointer leads outside the page's cell area. SQLite
    // takes a pointer modulo the page size, so a pointer reads as it does there.
    size_t cellAt(uint32_t n, const PageHead& h, size_t k) const
    {
        const size_t at = be16(image_.page(n).data() + h.pointers + 2 * k) & (image_.pageSize() - 1);
        return at >= h.cellsFrom && at < usable_ ? at : 0;
    }

    // The child page of an interior cell at `at`, or 0.
    uint32_t childAt(uint32_t n, size_t at) const
    {
        return at != 0 && at + 4 <= validEnd(n) ? be32(image_.page(n).data() + at) : 0;
    }

    // How much of a payload of `size` bytes a page of the type holds (SQLite's rule, the same
    // for every file); the rest is in overflow pages.
    uint64_t localSize(uint8_t type, uint64_t size) const
    {
        const uint64_t u = usable_;
        const uint64_t most = type == kTableLeaf ? u - 35 : (u - 12) * 64 / 255 - 23;
        const uint64_t least = (u - 12) * 32 / 255 - 23;
        if (size <= most)
            return size;
        const uint64_t k = least + (size - least) % (u - 4);
        return k <= most ? k : least;
    }

    // The payload of the cell at `at`: rowid tables' leaves give their rowid too, and lastEnd_
    // where the cell ends in its page. False when any of it lies outside what the files hold of
    // its page or of its overflow chain.
    bool payload(uint32_t n, uint8_t type, size_t at, int64_t& rowid, std::span<const uint8_t>& out)
    {
        const std::span<const uint8_t> page = image_.page(n).first(usable_);
        const size_t end = validEnd(n);
        const size_t cell = at;
        if (type == kIndexInterior)
            at += 4;
        uint64_t size = 0;
        if (!readVarint(page, at, size))
            return false;
        if (type == kTableLeaf) {
            uint64_t id = 0;
            if (!readVarint(page, at, id))
                return false;
            rowid = int64_t(id);
        }
        const uint64_t local = localSize(type, size);
        const bool overflow = local < size;
        if (at + local + (overflow ? 4 : 0) > end)
            return false;
        lastEnd_ = at + local + (overflow ? 4 : 0);
        if (!overflow) {
            out = page.subspan(at, size_t(local));
            return true;
        }
        // A chain of exactly the pages the rest needs, each page once, the last one ending it. A
        // chain is walked for one cell only: another cell that leads into a page of it is no
        // cell (in a sound file no two do), so a crafted file cannot have its chains walked over
        // and over.
        const uint64_t perPage = usable_ - 4;
        if (size - local > uint64_t(image_.pageCount()) * perPage)
            return false;
        if (overflowOwner_.empty())
            overflowOwner_.assign(size_t(image_.pageCount()) + 1, 0);
        const uint64_t owner = ((uint64_t(n) << 17) | cell) + 1;
        overflow_.assign(page.begin() + at, page.begin() + at + local);
        uint32_t next = be32(page.data() + at + local);
        uint64_t left = size - local;
        std::unordered_set<uint32_t> seen;
        while (left > 0) {
            if (next < 2 || next > image_.pageCount() || image_.reserved(next) || !seen.insert(next).second ||
                (overflowOwner_[next] != 0 && overflowOwner_[next] != owner))
                return false;
            overflowOwner_[next] = owner;
            const std::span<const uint8_t> ov = image_.page(next);
            const uint64_t take = std::min(left, perPage);
            if (ov.size() < usable_ || 4 + take > validEnd(next))
                return false;
            overflow_.insert(overflow_.end(), ov.begin() + 4, ov.begin() + 4 + take);
            left -= take;
            next = be32(ov.data());
        }
        if (next != 0)
            return false;
        out = overflow_;
        return true;
    }

    // The row of the cell at `at`, when it decodes as a row of the layout that the caller finds
    // plausible.
    //
    // A table's interior cell is no row: it gives its key (the largest rowid of its child) and
    // reads when its child is a page of the file.
    bool row(uint32_t n, uint8_t type, size_t at, StoredRow& row, Key& key)
    {
        std::span<const uint8_t> rec;
        row.rowid = 0;
        if (type == kTableInterior) {
            row.values.clear();
            return dividerKey(n, at, key);
        }
        if (!payload(n, type, at, row.rowid, rec) || !decodeRecord(rec, shape_.layoutOf.size(), fields_, serials_))
            return false;
        row.values.assign(shape_.columns.size(), StoredValue{});
        for (size_t i = 0; i < fields_.size(); ++i) {
            const size_t col = shape_.layoutOf[i];
            const Column& c = shape_.columns[col];
            StoredValue& v = fields_[i];
            const auto* integer = std::get_if<int64_t>(&v);
            switch (c.type) {
            case ColumnType::Integer:
                if (!integer || *integer < std::numeric_limits<int32_t>::min() ||
                    *integer > std::numeric_limits<int32_t>::max())
                    return false;
                break;
            case ColumnType::DateTime:
                if (!integer)
                    return false;
                break;
            case ColumnType::Real:
                // An integral REAL is stored as an integer; a NaN as NULL.
                if (integer)
                    v = double(*integer);
                else if (!std::holds_alternative<double>(v) && !std::holds_alternative<std::monostate>(v))
                    return false;
                break;
            case ColumnType::Text: {
                const auto* text = std::get_if<std::string>(&v);
                if (!text || !image_.utf8())
                    return false;
                const int64_t chars = utf8Chars(*text);
                if (chars < 0 || (c.width > 0 && chars > c.width))
                    return false;
                break;
            }
            case ColumnType::AutoIncrement:
                // The rowid's alias: NULL in the record.
                if (!std::holds_alternative<std::monostate>(v))
                    return false;
                v = row.rowid;
                break;
            }
            row.values[col] = std::move(v);
        }
        if (shape_.clustered) {
            key.a = std::get<int64_t>(row.values[shape_.keyColumns[0]]);
            key.b = shape_.keyColumns.size() > 1 ? std::get<int64_t>(row.values[shape_.keyColumns[1]]) : 0;
        } else {
            key = {row.rowid, 0};
        }
        return !plausible_ || plausible_(row);
    }

    // The key of a table's interior cell at `at` (the rowid after its child pointer), when its
    // child is a page the file has or had; lastEnd_ where the cell ends.
    bool dividerKey(uint32_t n, size_t at, Key& key)
    {
        const std::span<const uint8_t> page = image_.page(n).first(validEnd(n));
        const uint32_t child = childAt(n, at);
        size_t from = at + 4;
        uint64_t id = 0;
        if (child < 2 || child > image_.statedPageCount() || !readVarint(page, from, id) || id > uint64_t(INT64_MAX))
            return false;
        key = {int64_t(id), 0};
        lastEnd_ = from;
        return true;
    }

    // Whether the head of the cell at `at` reads as one of the table's (its payload's size, in a
    // table's leaf its rowid, and a record header of the layout's types whose sizes add up to
    // the payload), without its values; `end` where the cell ends in its page.
    bool soundHead(uint32_t n, uint8_t type, size_t at, size_t& end)
    {
        if (type == kTableInterior) {
            Key key;
            const bool reads = dividerKey(n, at, key);
            end = lastEnd_;
            return reads;
        }
        const std::span<const uint8_t> page = image_.page(n).first(usable_);
        if (type == kIndexInterior)
            at += 4;
        uint64_t size = 0, id = 0, headerSize = 0;
        if (!readVarint(page, at, size) || (type == kTableLeaf && !readVarint(page, at, id)))
            return false;
        const uint64_t local = localSize(type, size);
        end = at + local + (local < size ? 4 : 0);
        const size_t record = at;
        if (end > page.size() || !readVarint(page, at, headerSize) || headerSize > size ||
            record + headerSize > page.size())
            return false;
        uint64_t values = 0;
        for (size_t i = 0; i < shape_.layoutOf.size(); ++i) {
            uint64_t serial = 0;
            if (!readVarint(page, at, serial) || at > record + headerSize || !allows(shape_.columns[shape_.layoutOf[i]].type, serial))
                return false;
            const uint64_t bytes = uint64_t(fieldSize(serial));
            if (bytes > size - values)
                return false;
            values += bytes;
        }
        return at == record + headerSize && headerSize + values == size;
    }

    // The key at the head of the cell at `at` (its rowid, or the key fields at the front of its
    // record), read without the rest of the cell; false when the head does not read as one.
    bool headKey(uint32_t n, uint8_t type, size_t at, Key& key)
    {
        if (type == kTableInterior)
            return dividerKey(n, at, key);
        const std::span<const uint8_t> page = image_.page(n).first(usable_);
        if (type == kIndexInterior)
            at += 4;
        uint64_t size = 0;
        if (!readVarint(page, at, size) || size > uint64_t(image_.pageCount()) * usable_)
            return false;
        if (type == kTableLeaf) {
            uint64_t id = 0;
            if (!readVarint(page, at, id))
                return false;
            key = {int64_t(id), 0};
            return true;
        }
        const size_t record = at;
        uint64_t headerSize = 0;
        if (!readVarint(page, at, headerSize) || headerSize > size || record + headerSize > page.size())
            return false;
        size_t value = record + size_t(headerSize);
        int64_t k[2] = {};
        for (size_t i = 0; i < shape_.keyColumns.size(); ++i) {
            uint64_t serial = 0;
            if (!readVarint(page, at, serial) || at > record + headerSize || serial == 0 || serial == 7 || serial > 9)
                return false;
            const size_t bytes = size_t(fieldSize(serial));
            if (value + bytes > page.size())
                return false;
            k[i] = intOf(serial, page.data() + value);
            value += bytes;
        }
        key = {k[0], k[1]};
        return true;
    }

    // The cells of a page that read, in key order: the rows of a leaf or of an index-kind
    // interior page (whose cells are rows of the table too), or a table's interior cells (their
    // keys, no rows).
    //
    // Cells lie side by side: SQLite fills a page's cell area from its end down, each cell
    // beside the last, and only a deleted cell leaves a free block (or loose bytes, counted in
    // the header) between. So a cell must end where the area ends, where a free
    // block or another cell begins; when the next cell's head is garbage (its pointer leads there
    // but no key in its place among its neighbours' reads from it), the page was overwritten
    // from inside this cell on: its last bytes are garbled too (a value that still decodes, but
    // not as it was written), and it is refused with the garbage. In a page a cut ends in, a
    // cell whose neighbour runs past the cut is whole. The cells of a page come in key order (the
    // longest run in order is kept). And cells whose pointers were overwritten are read from
    // where the cells beside them end.
    PageRead pageRows(uint32_t n, const PageHead& h)
    {
        PageRead res;
        std::vector<std::optional<CellRow>> out(h.cells);
        int64_t refused = 0;
        std::vector<size_t> decoded; // cells read, in pointer order
        std::vector<size_t> ends(h.cells, 0);
        for (size_t k = 0; k < h.cells; ++k) {
            CellRow c;
            c.at = cellAt(n, h, k);
            if (c.at != 0 && row(n, h.type, c.at, c.row, c.key)) {
                ends[k] = lastEnd_;
                out[k] = std::move(c);
                decoded.push_back(k);
            } else {
                ++refused;
            }
        }

        const std::span<const uint8_t> page = image_.page(n);
        const size_t base = n == 1 ? 100 : 0;
        const size_t valid = validEnd(n);
        std::vector<size_t> free{usable_}; // where free space begins, and the area's end
        std::vector<std::pair<size_t, size_t>> blocks; // the free blocks: (start, size)
        if (!h.guessed) {
            // The free blocks: a chain of (next, size) from the header, rising through the page.
            for (size_t at = be16(page.data() + base + 1); at >= h.cellsFrom && at + 4 <= usable_;) {
                free.push_back(at);
                blocks.emplace_back(at, be16(page.data() + at + 2));
                const size_t next = be16(page.data() + at);
                if (next <= at)
                    break;
                at = next;
            }
        }
        std::sort(free.begin(), free.end());
        std::vector<std::pair<size_t, size_t>> pointed; // (where a cell starts, its index)
        for (size_t k = 0; k < h.cells; ++k)
            if (const size_t at = cellAt(n, h, k); at != 0)
                pointed.emplace_back(at, k);
        std::sort(pointed.begin(), pointed.end());
        const auto isPointed = [&](size_t at) {
            const auto it = std::lower_bound(pointed.begin(), pointed.end(), std::pair<size_t, size_t>(at, 0));
            return it != pointed.end() && it->first == at;
        };
        const auto isFree = [&](size_t at) {
            if (std::binary_search(free.begin(), free.end(), at))
                return true;
            // A page whose header is lost has its free blocks told by their shape: a size that
            // ends the block where a cell or the area does.
            if (!h.guessed || at + 4 > usable_)
                return false;
            const size_t size = be16(page.data() + at + 2);
            return size >= 4 && at + size <= usable_ && (at + size == usable_ || isPointed(at + size));
        };
        // Loose bytes come three at most at a time, but pieces of them may lie side by side: as
        // many as the header counts in all.
        const size_t loose = h.guessed ? 3 : page[base + 7];
        // Per cell, the keys of the nearest cells before and after it that read, and where they
        // stand in the pointer array.
        std::vector<std::optional<Key>> readBefore(h.cells), readAfter(h.cells);
        std::vector<size_t> beforeAt(h.cells), afterAt(h.cells);
        const auto nearestRead = [&] {
            std::optional<Key> last;
            size_t lastAt = 0;
            for (size_t i = 0; i < out.size(); ++i) {
                readBefore[i] = last;
                beforeAt[i] = lastAt;
                if (out[i])
                    last = out[i]->key, lastAt = i;
            }
            last.reset();
            for (size_t i = out.size(); i-- > 0;) {
                readAfter[i] = last;
                afterAt[i] = lastAt;
                if (out[i])
                    last = out[i]->key, lastAt = i;
            }
        };
        nearestRead();
        // Whether a cell that ends at `at` ends beside what follows it.
        const auto besideNext = [&](size_t at) {
            for (size_t gap = 0; gap <= loose; ++gap) {
                const size_t next = at + gap;
                // The cut: what the file held ended inside the next cell, or right here.
                if (valid < usable_ && next >= valid)
                    return true;
                if (isFree(next))
                    return true;
                const auto it = std::lower_bound(pointed.begin(), pointed.end(), std::pair<size_t, size_t>(next, 0));
                if (it == pointed.end() || it->first != next)
                    continue;
                const size_t j = it->second;
                if (out[j])
                    return true; // a cell that reads whole
                // The next cell's head is sound when its record header holds the layout's types
                // and they fill the payload's size exactly, and that size ends it where another
                // cell (or free space) begins: only its later bytes were overwritten. In a page
                // a cut ends in, it may end past the cut.
                size_t nextEnd = 0;
                if (soundHead(n, h.type, next, nextEnd) &&
                    (nextEnd == usable_ || nextEnd > valid || isFree(nextEnd) || isPointed(nextEnd)))
                    return true;
                if (valid < usable_ && next + 32 > valid)
                    return true; // its head itself runs into the cut
                Key key;
                if (!headKey(n, h.type, next, key))
                    continue;
                // Its key must lie between those of the cells read before and after it; a rowid
                // rises by one at least from one cell to the next, so it leaves room for the
                // cells between.
                const std::optional<Key>& below = readBefore[j];
                const std::optional<Key>& above = readAfter[j];
                const bool rowids = h.type == kTableLeaf;
                const auto room = [&](const Key& lo, const Key& hi, size_t cells) {
                    return rowids ? __int128(hi.a) - __int128(lo.a) >= __int128(cells) : lo < hi;
                };
                if ((!below || room(*below, key, j - beforeAt[j])) && (!above || room(key, *above, afterAt[j] - j)))
                    return true;
            }
            // A cell whose pointer was overwritten may stand there, whole.
            CellRow next;
            return at < usable_ && row(n, h.type, at, next.row, next.key);
        };
        std::vector<size_t> whole;
        for (size_t k : decoded) {
            if (besideNext(ends[k]))
                whole.push_back(k);
            else
                ++refused;
        }
        for (size_t k : decoded)
            if (!std::binary_search(whole.begin(), whole.end(), k))
                out[k].reset();
        // Cells that read whole beside their neighbours, in key order or not: where runs of cells
        // may be read from below (a pointer overwritten may still lead to a cell).
        std::vector<size_t> sideBySide;
        for (size_t k : whole)
            sideBySide.push_back(out[k]->at);
        keepRising(out, whole, refused);
        nearestRead();

        // Cells whose pointers are lost: read one after another from where the content area
        // begins, from the end of each cell kept and from each cell that reads whole beside its
        // neighbour, as long as they read whole; the last of a run must end beside what follows
        // it.
        std::vector<CellRow> rows;
        std::vector<int> pointerOf;
        std::vector<size_t> keptAt;
        for (size_t k : whole) {
            keptAt.push_back(out[k]->at);
            rows.push_back(std::move(*out[k]));
            pointerOf.push_back(int(k));
        }
        std::sort(keptAt.begin(), keptAt.end());
        const size_t kept = rows.size();
        std::vector<size_t> seeds;
        if (h.guessed) {
            if (!pointed.empty())
                seeds.push_back(pointed.front().first);
        } else {
            const size_t contentFrom = be16(page.data() + base + 5) == 0 ? 65536 : be16(page.data() + base + 5);
            if (contentFrom >= h.cellsFrom && contentFrom < usable_)
                seeds.push_back(contentFrom);
        }
        for (size_t k : whole)
            seeds.push_back(ends[k]);
        seeds.insert(seeds.end(), sideBySide.begin(), sideBySide.end());
        std::sort(seeds.begin(), seeds.end());
        const auto isKept = [&](size_t at) { return std::binary_search(keptAt.begin(), keptAt.end(), at); };
        // A run goes on past a free block of the header's chain (a deleted cell's, left as it
        // lies), and past the loose bytes the header counts.
        const auto blockAt = [&](size_t at) -> size_t {
            const auto it = std::lower_bound(blocks.begin(), blocks.end(), std::pair<size_t, size_t>(at, 0));
            return it != blocks.end() && it->first == at && it->second >= 4 && at + it->second <= usable_ ? it->second : 0;
        };
        const size_t looseBytes = h.guessed ? 0 : page[base + 7];
        std::sort(blocks.begin(), blocks.end());
        for (size_t at : seeds) {
            const size_t runFrom = rows.size();
            while (at < usable_ && !isKept(at)) {
                if (const size_t block = blockAt(at)) {
                    at += block;
                    continue;
                }
                if (std::binary_search(free.begin(), free.end(), at))
                    break;
                CellRow c;
                size_t gap = 0;
                for (; gap <= looseBytes && at + gap < usable_; ++gap)
                    if (row(n, h.type, at + gap, c.row, c.key))
                        break;
                if (gap > looseBytes || at + gap >= usable_)
                    break;
                c.at = at + gap;
                at = lastEnd_;
                rows.push_back(std::move(c));
                pointerOf.push_back(-1);
            }
            if (rows.size() > runFrom && !(isKept(at) || besideNext(at))) {
                rows.pop_back();
                pointerOf.pop_back();
            }
        }
        std::vector<size_t> order(rows.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return rows[x].key < rows[y].key; });
        // A key read twice (a lost pointer's cell that is also pointed at) counts once.
        for (size_t i : order) {
            if (!res.rows.empty() && res.rows.back().key == rows[i].key)
                continue;
            res.rows.push_back(std::move(rows[i]));
            res.pointerOf.push_back(pointerOf[i]);
        }
        for (size_t k = 0; k < out.size(); ++k)
            if (!out[k])
                res.refused.push_back(k);
        // The cells read from beside their neighbours stood behind pointers counted unreadable.
        const int64_t found = int64_t(res.rows.size());
        res.unreadable = refused - std::min<int64_t>(refused, found - int64_t(kept));
        return res;
    }

    // The children of an interior page, each with the keys it holds, in key order; `range` the
    // page's own. The cells are read as a leaf's are (pageRows): a table's are keys alone, an
    // index-kind tree's rows. The child of a cell that gives no key is read within the keys
    // of the readable cells around it, unless cells read from beside their neighbours took its
    // place. `unreadable` counts the cells of rows that could not be read; `outside` the keys
    // outside `range` (left out).
    std::vector<Child> children(uint32_t n, const PageHead& h, const Range& range, int64_t& unreadable, int64_t& inside,
                                int64_t& outside)
    {
        std::vector<Child> kids;
        // Keys read through their pointers (k: the pointer), those read from beside their
        // neighbours (k = -1), and pointers that gave none.
        struct Divider {
            Key key;
            int pointer;
            uint32_t child;
            std::optional<CellRow> row;
        };
        std::vector<Divider> dividers;
        PageRead read = pageRows(n, h);
        // A table's interior cells are no rows: those that do not read are not counted.
        const bool rows = h.type == kIndexInterior;
        if (rows)
            unreadable += read.unreadable;
        std::vector<size_t> refused = std::move(read.refused);
        for (size_t i = 0; i < read.rows.size(); ++i) {
            CellRow& r = read.rows[i];
            if (!range.holds(r.key)) {
                ++outside;
                unreadable += rows;
                if (read.pointerOf[i] >= 0)
                    refused.push_back(size_t(read.pointerOf[i]));
                continue;
            }
            ++inside;
            const uint32_t child = childAt(n, r.at);
            dividers.push_back({r.key, read.pointerOf[i], child, rows ? std::optional<CellRow>(std::move(r)) : std::nullopt});
        }
        std::sort(refused.begin(), refused.end());
        // The gap of each refused pointer: between the keys read through the pointers before and
        // after it. Cells read from beside their neighbours in that gap stand in for as many.
        std::vector<std::pair<int, Key>> byPointer; // (pointer, key) of the keys read through one
        for (const Divider& d : dividers)
            if (d.pointer >= 0)
                byPointer.emplace_back(d.pointer, d.key);
        std::sort(byPointer.begin(), byPointer.end());
        struct Gap {
            Range range;
            std::vector<size_t> pointers;
        };
        std::vector<Gap> gaps;
        for (size_t k : refused) {
            const auto after = std::upper_bound(byPointer.begin(), byPointer.end(), std::pair<int, Key>(int(k), Key{}),
                                                [](const auto& x, const auto& y) { return x.first < y.first; });
            Range g{range.lo, range.hi};
            if (after != byPointer.begin())
                g.lo = std::prev(after)->second;
            if (after != byPointer.end())
                g.hi = after->second;
            if (gaps.empty() || gaps.back().range.lo != g.lo || gaps.back().range.hi != g.hi)
                gaps.push_back({g, {}});
            gaps.back().pointers.push_back(k);
        }
        std::sort(dividers.begin(), dividers.end(), [](const Divider& x, const Divider& y) { return x.key < y.key; });
        std::vector<Key> besides; // keys of the cells read from beside their neighbours, in order
        for (const Divider& d : dividers)
            if (d.pointer < 0)
                besides.push_back(d.key);
        std::optional<Key> lo = range.lo;
        size_t gap = 0;
        const auto gapChildren = [&](const std::optional<Key>& upTo) {
            // The refused pointers' children of the gaps that end here, after the children read
            // in them, within the whole gap.
            for (; gap < gaps.size() && (!upTo || (gaps[gap].range.hi && *gaps[gap].range.hi <= *upTo)); ++gap) {
                const Gap& g = gaps[gap];
                const auto from = g.range.lo ? std::upper_bound(besides.begin(), besides.end(), *g.range.lo) : besides.begin();
                const auto to = g.range.hi ? std::lower_bound(besides.begin(), besides.end(), *g.range.hi) : besides.end();
                const size_t standIns = from < to ? size_t(to - from) : 0;
                if (standIns >= g.pointers.size())
                    continue;
                for (size_t k : g.pointers)
                    kids.push_back({childAt(n, cellAt(n, h, k)), g.range, std::nullopt});
            }
        };
        for (Divider& d : dividers) {
            gapChildren(d.key);
            kids.push_back({d.child, Range{lo, d.key}, std::move(d.row)});
            lo = d.key;
        }
        gapChildren(std::nullopt);
        kids.push_back({h.rightChild, Range{lo, range.hi}, std::nullopt});
        return kids;
    }

    // Keeps, of the rows read (`decoded`, cell indices in pointer order), the longest run of
    // strictly rising keys (patience sorting); the others are counted.
    static void keepRising(std::vector<std::optional<CellRow>>& out, std::vector<size_t>& decoded, int64_t& refused)
    {
        std::vector<size_t> tails, before(decoded.size(), SIZE_MAX);
        for (size_t i = 0; i < decoded.size(); ++i) {
            const Key& key = out[decoded[i]]->key;
            const auto pos = std::lower_bound(tails.begin(), tails.end(), key,
                                              [&](size_t t, const Key& k) { return out[decoded[t]]->key < k; });
            if (pos != tails.begin())
                before[i] = *(pos - 1);
            if (pos == tails.end())
                tails.push_back(i);
            else
                *pos = i;
        }
        std::vector<bool> keep(decoded.size(), false);
        for (size_t i = tails.empty() ? SIZE_MAX : tails.back(); i != SIZE_MAX; i = before[i])
            keep[i] = true;
        std::vector<size_t> kept;
        for (size_t i = 0; i < decoded.size(); ++i) {
            if (keep[i]) {
                kept.push_back(decoded[i]);
            } else {
                out[decoded[i]].reset();
                ++refused;
            }
        }
        decoded.swap(kept);
    }

private:
    // The first byte after what the files hold of page n, within its usable bytes.
    size_t validEnd(uint32_t n) const { return std::min<size_t>(image_.validBytes(n), usable_); }

    // Whether a cell of the type reads at `at`.
    bool cellReads(uint32_t n, uint8_t type, size_t at)
    {
        StoredRow r;
        Key key;
        return row(n, type, at, r, key);
    }

    const FileImage& image_;
    const Shape& shape_;
    const RowTest& plausible_;
    const uint32_t usable_;
    std::vector<uint8_t> overflow_;
    std::vector<uint64_t> overflowOwner_; // per page: the cell whose chain runs through it, + 1
    size_t lastEnd_ = 0;
    std::vector<StoredValue> fields_;
    std::vector<uint64_t> serials_;
};

// Marks the pages of a b-tree reached from its root (each once, in no particular order): the
// pages of the root's kind (table or index) that the tree leads to, `onPage` for each.
template <class OnPage>
void markTree(const Reader& reader, uint32_t root, std::vector<bool>& visited, OnPage onPage)
{
    PageHead h;
    if (root == 0 || root >= visited.size() || visited[root] || !reader.head(root, h))
        return;
    const bool indexKind = isIndexKind(h.type);
    std::vector<uint32_t> todo{root};
    while (!todo.empty()) {
        const uint32_t n = todo.back();
        todo.pop_back();
        if (n >= visited.size() || visited[n] || !reader.head(n, h) || isIndexKind(h.type) != indexKind)
            continue;
        visited[n] = true;
        onPage(n, h);
        if (!isInterior(h.type))
            continue;
        todo.push_back(h.rightChild);
        for (size_t k = 0; k < h.cells; ++k)
            todo.push_back(reader.childAt(n, reader.cellAt(n, h, k)));
    }
}

// Where the walk of the table's tree could not go: the keys of a child it could not read (a page
// lost, or a pointer that leads to no page of the tree), which only pages no tree reaches may
// hold.
class Holes {
public:
    void add(const Range& r) { ranges_.push_back(r); }
    // Sorts them by their lower ends and joins those that meet (a child read within a gap of
    // its page may have failed inside another's range).
    void sort()
    {
        std::sort(ranges_.begin(), ranges_.end(), [](const Range& x, const Range& y) {
            return x.lo && y.lo ? *x.lo < *y.lo : !x.lo && y.lo;
        });
        std::vector<Range> joined;
        for (const Range& r : ranges_) {
            if (!joined.empty() && (!joined.back().hi || !r.lo || *r.lo <= *joined.back().hi)) {
                Range& j = joined.back();
                j.hi = !j.hi || !r.hi ? std::nullopt : std::optional<Key>(std::max(*j.hi, *r.hi));
                continue;
            }
            joined.push_back(r);
        }
        ranges_.swap(joined);
    }
    bool empty() const { return ranges_.empty(); }
    // Whether a key lies in one of them (after sort()).
    bool hold(const Key& k) const { return at(k) < ranges_.size(); }
    // Marks the one a key lies in as filled (after sort()).
    void fill(const Key& k)
    {
        if (const size_t i = at(k); i < ranges_.size()) {
            filled_.resize(ranges_.size(), false);
            filled_[i] = true;
        }
    }
    // How many hold no key filled.
    int64_t unfilled() const
    {
        int64_t n = 0;
        for (size_t i = 0; i < ranges_.size(); ++i)
            n += i >= filled_.size() || !filled_[i];
        return n;
    }

private:
    // The range a key lies in, or ranges_.size().
    size_t at(const Key& k) const
    {
        // The last range whose lower end lies below the key.
        const auto it = std::partition_point(ranges_.begin(), ranges_.end(),
                                             [&](const Range& r) { return !r.lo || *r.lo < k; });
        return it != ranges_.begin() && std::prev(it)->holds(k) ? size_t(it - ranges_.begin() - 1) : ranges_.size();
    }

    std::vector<Range> ranges_;
    std::vector<bool> filled_;
};

} // namespace

PageRowsStats readTableRows(const FileImage& image, const TableLayout& layout, const RowTest& plausible,
                            const RowSink& sink, const std::atomic<bool>* stop)
{
    PageRowsStats stats;
    // Asked to stop: looked at every 256 pages.
    size_t pagesRead = 0;
    const auto halted = [&] {
        if (!stats.stopped && stop && ++pagesRead % 256 == 0 && stop->load())
            stats.stopped = true;
        return stats.stopped;
    };
    const std::optional<Shape> shape = shapeOf(layout);
    if (!shape) {
        stats.why = "layout not readable from pages: " + layout.name;
        return stats;
    }
    if (image.pageSize() == 0) {
        stats.why = image.why();
        return stats;
    }
    Reader reader(image, *shape, plausible);
    const size_t pages = size_t(image.pageCount()) + 1;

    // The schema (page 1, a table b-tree of type, name, table name, first page, SQL): the
    // table's first page and those of every other b-tree.
    uint32_t root = 0;
    std::vector<uint32_t> otherRoots;
    {
        const auto sameName = [](std::string_view a, std::string_view b) {
            const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
            return a.size() == b.size() &&
                   std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
        };
        Shape schema; // the reader of its pages; its records are read below, any five fields
        const RowTest none;
        Reader schemaReader(image, schema, none);
        std::vector<bool> seen(pages, false);
        std::vector<StoredValue> fields;
        std::vector<uint64_t> serials;
        markTree(schemaReader, 1, seen, [&](uint32_t n, const PageHead& h) {
            if (h.type != kTableLeaf)
                return;
            for (size_t k = 0; k < h.cells; ++k) {
                const size_t at = schemaReader.cellAt(n, h, k);
                int64_t rowid = 0;
                std::span<const uint8_t> rec;
                if (at == 0 || !schemaReader.payload(n, h.type, at, rowid, rec) || !decodeRecord(rec, 5, fields, serials))
                    continue;
                const auto* type = std::get_if<std::string>(&fields[0]);
                const auto* name = std::get_if<std::string>(&fields[1]);
                const auto* first = std::get_if<int64_t>(&fields[3]);
                if (!first || *first <= 1 || *first >= int64_t(pages))
                    continue;
                if (root == 0 && type && name && *type == "table" && sameName(*name, layout.name))
                    root = uint32_t(*first);
                else
                    otherRoots.push_back(uint32_t(*first));
            }
        });
    }
    stats.tableFound = root != 0;

    // The table's tree, walked in key order from its root. Each page must lie inside the keys
    // its parent's dividers give it (lo < key <= hi) and after what the walk has read: a page a
    // garbled child pointer leads to, whose keys lie elsewhere, is not taken for the child (nor
    // marked: it is read where it belongs, or as a page no tree reaches), while a page with a few
    // cells of garbage among its own is (the garbage left out). A page whose header is damaged is
    // read by what its pointers and cells show. An index-kind tree's interior cells are rows
    // between their children. The walk is made twice: once to know the pages it reaches and
    // where it could not go, once to hand the rows on.
    // Holes whose page was not told as lost (a pointer that leads to no page of the tree, or to
    // one whose keys lie elsewhere): when no row at all is read in one, a page of the table was
    // not read, and is told so.
    Holes untold;
    const auto walk = [&](std::vector<bool>& visited, Holes* holes, int64_t& lostPages, int64_t& unreadable,
                          auto&& onLeafRows, auto&& between) {
        struct Frame {
            std::vector<Child> children;
            size_t next = 0;
        };
        std::vector<Frame> stack;
        // Pages tried and not taken: a pointer that leads to one again (garbled, or its real
        // parent's after a garbled one) finds the same; its keys are a hole, read from the pages
        // no tree reaches. So each page is read at most once a walk, however many pointers a
        // crafted file aims at it.
        std::vector<bool> refusedPage(visited.size(), false);
        std::unordered_set<uint32_t> lostToCut; // pages a cut took
        std::optional<Key> read;                // the last key the walk has come to
        std::optional<size_t> leafDepth;        // where the first leaf read stands
        // `told`: the page is counted lost already.
        const auto hole = [&](const Range& r, bool told = false) {
            if (holes) {
                holes->add(r);
                if (!told)
                    untold.add(r);
            }
            return true;
        };
        const auto enter = [&](uint32_t n, const Range& range) {
            if (halted())
                return false;
            // A pointer to no page of the file, or to one no b-tree has (the lock page, a pointer
            // map page), was garbled itself (the page it meant may still be read as one no tree
            // reaches); a page the file had before it was cut, or a page in range that is no
            // b-tree page at all, is a page of the table lost. A page the free list names is
            // not refused: a free list may be damaged too, and the tree outranks it.
            if (n == 0 || n > image.statedPageCount() || (n < visited.size() && image.reserved(n)))
                return hole(range);
            if (n >= visited.size()) {
                lostPages += lostToCut.insert(n).second;
                return hole(range, true);
            }
            if (visited[n] || refusedPage[n])
                return hole(range); // a page reached twice: the pointer meant another
            refusedPage[n] = true;
            PageHead h;
            if (!reader.treeHead(n, shape->clustered, stack.size(), leafDepth, h)) {
                ++lostPages;
                return hole(range, true);
            }
            Range within = range;
            if (read && (!within.lo || *within.lo < *read))
                within.lo = read;
            int64_t refused = 0, inside = 0, outside = 0;
            if (isInterior(h.type)) {
                std::vector<Child> kids = reader.children(n, h, within, refused, inside, outside);
                if (inside < outside)
                    return hole(range);
                visited[n] = true;
                refusedPage[n] = false;
                unreadable += refused;
                stack.push_back({std::move(kids), 0});
                return true;
            }
            PageRead rows = reader.pageRows(n, h);
            for (const CellRow& r : rows.rows)
                (within.holds(r.key) ? inside : outside) += 1;
            if (inside < outside)
                return hole(range);
            visited[n] = true;
            refusedPage[n] = false;
            if (!leafDepth)
                leafDepth = stack.size();
            unreadable += rows.unreadable + outside;
            std::vector<CellRow> kept;
            kept.reserve(size_t(inside));
            for (CellRow& r : rows.rows)
                if (within.holds(r.key))
                    kept.push_back(std::move(r));
            if (!kept.empty())
                read = kept.back().key;
            return onLeafRows(kept);
        };
        if (root == 0) {
            hole({});
            return;
        }
        if (!enter(root, {}))
            return;
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (f.next >= f.children.size()) {
                stack.pop_back();
                continue;
            }
            const size_t k = f.next++;
            if (k > 0 && f.children[k - 1].after) {
                const CellRow& cell = *f.children[k - 1].after;
                if (!read || *read < cell.key)
                    read = cell.key;
                if (!between(cell))
                    return;
            }
            const Child child = f.children[k];
            if (!enter(child.page, child.range)) // may grow the stack: f is not used after this
                return;
        }
    };

    // The pages the table's tree reaches, where it could not go, and the pages of the other trees
    // (which never take one of the table's).
    std::vector<bool> own(pages, false), other(pages, false);
    Holes holes;
    {
        int64_t ignored = 0;
        walk(own, &holes, ignored, ignored, [](const auto&) { return true; }, [](const CellRow&) { return true; });
    }
    if (stats.stopped)
        return stats;
    holes.sort();
    untold.sort();
    other[1] = true;
    for (uint32_t r : otherRoots) {
        std::vector<bool> seen = own;
        markTree(reader, r, seen, [&](uint32_t n, const PageHead&) { other[n] = true; });
    }

    // Pages of the table's kind that no readable tree reaches (leaves, and an index-kind tree's
    // interior pages, whose cells are rows too), read only for the keys of the holes the walk
    // left: a whole tree leaves no room for them (they are free pages, their rows deleted). Their
    // rows, sorted by key, are merged into the walk's, each read again from its cell when its turn
    // comes.
    struct Orphan {
        Key key;
        uint32_t page;
        size_t at; // where its cell starts
    };
    std::vector<Orphan> orphans;
    for (uint32_t n = 2; !holes.empty() && n < pages && !halted(); ++n) {
        PageHead h;
        if (own[n] || other[n] || image.notBtree(n) || !reader.head(n, h) ||
            isIndexKind(h.type) != shape->clustered || h.type == kTableInterior)
            continue;
        const PageRead read = reader.pageRows(n, h);
        const size_t before = orphans.size();
        for (const CellRow& r : read.rows)
            if (holes.hold(r.key))
                orphans.push_back({r.key, n, r.at});
        if (orphans.size() > before) {
            ++stats.orphanPages;
            stats.unreadableCells += read.unreadable;
        }
    }
    if (stats.stopped)
        return stats;
    std::stable_sort(orphans.begin(), orphans.end(), [](const Orphan& x, const Orphan& y) { return x.key < y.key; });

    // Hands on rows in key order, the orphans' before each row of the walk; a key met again
    // (an orphan row the walk has too, the same row on two orphan pages) goes once, the walk's
    // first.
    std::optional<Key> last;
    size_t nextOrphan = 0;
    bool going = true;
    const auto give = [&](const Key& key, const StoredRow& r) {
        if (last && key <= *last)
            return true;
        last = key;
        untold.fill(key);
        ++stats.rows;
        if (!sink(r)) {
            stats.stopped = true;
            going = false;
        }
        return going;
    };
    const auto orphansUpTo = [&](const Key* bound) {
        for (; going && nextOrphan < orphans.size() && (!bound || orphans[nextOrphan].key <= *bound); ++nextOrphan) {
            const Orphan& o = orphans[nextOrphan];
            if ((bound && o.key == *bound) || (last && o.key <= *last))
                continue;
            PageHead h;
            StoredRow r;
            Key key;
            if (reader.head(o.page, h) && reader.row(o.page, h.type, o.at, r, key))
                give(o.key, r);
        }
        return going;
    };
    const auto emit = [&](const CellRow& c) { return orphansUpTo(&c.key) && give(c.key, c.row); };

    std::vector<bool> visited(pages, false);
    walk(
        visited, nullptr, stats.unreadablePages, stats.unreadableCells,
        [&](const std::vector<CellRow>& leafRows) {
            for (const CellRow& r : leafRows)
                if (!emit(r))
                    return false;
            return true;
        },
        emit);
    if (going && !stats.stopped)
        orphansUpTo(nullptr);
    if (!stats.stopped)
        stats.unreadablePages += untold.unfilled();
    return stats;
}

} // namespace platform::tables
