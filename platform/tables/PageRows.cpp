#include "platform/tables/PageRows.h"

#include <algorithm>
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
    int64_t body = 0;
    while (at < headerSize) {
        uint64_t serial = 0;
        if (!readVarint(rec, at, serial) || at > headerSize || serials.size() == fields)
            return false;
        const int64_t size = fieldSize(serial);
        if (size < 0 || (serial >= 12 && serial % 2 == 0))
            return false;
        serials.push_back(serial);
        body += size;
        if (uint64_t(body) > rec.size())
            return false;
    }
    if (serials.size() != fields || uint64_t(body) != rec.size() - headerSize)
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
};

class Reader {
public:
    Reader(const FileImage& image, const Shape& shape, const RowTest& plausible)
        : image_(image), shape_(shape), plausible_(plausible), usable_(image.usableSize())
    {
    }

    // The header of page n when it is a b-tree page; false otherwise.
    bool head(uint32_t n, PageHead& h) const
    {
        const std::span<const uint8_t> p = image_.page(n);
        const size_t base = n == 1 ? 100 : 0;
        if (p.size() < base + 12 || !isBtreePage(p[base]))
            return false;
        h.type = p[base];
        h.cells = be16(p.data() + base + 3);
        h.pointers = base + (isInterior(h.type) ? 12 : 8);
        h.cellsFrom = h.pointers + 2 * size_t(h.cells);
        h.rightChild = isInterior(h.type) ? be32(p.data() + base + 8) : 0;
        return h.cellsFrom <= usable_;
    }

    // Where cell k starts, or 0 when its pointer leads outside the page's cell area. SQLite
    // takes a pointer modulo the page size, so a pointer reads as it does there.
    size_t cellAt(uint32_t n, const PageHead& h, size_t k) const
    {
        const size_t at = be16(image_.page(n).data() + h.pointers + 2 * k) & (image_.pageSize() - 1);
        return at >= h.cellsFrom && at < usable_ ? at : 0;
    }

    // The child page of an interior page's cell, or 0.
    uint32_t childOf(uint32_t n, const PageHead& h, size_t k) const
    {
        const size_t at = cellAt(n, h, k);
        return at != 0 && at + 4 <= usable_ ? be32(image_.page(n).data() + at) : 0;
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
    // where the cell ends in its page. False when any of it lies outside its page or its
    // overflow chain.
    bool payload(uint32_t n, uint8_t type, size_t at, int64_t& rowid, std::span<const uint8_t>& out)
    {
        const std::span<const uint8_t> page = image_.page(n).first(usable_);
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
        if (at + local + (overflow ? 4 : 0) > page.size())
            return false;
        lastEnd_ = at + local + (overflow ? 4 : 0);
        if (!overflow) {
            out = page.subspan(at, size_t(local));
            return true;
        }
        // A chain of exactly the pages the rest needs, each page once, the last one ending it.
        const uint64_t perPage = usable_ - 4;
        if ((size - local + perPage - 1) / perPage > image_.pageCount())
            return false;
        overflow_.assign(page.begin() + at, page.begin() + at + local);
        uint32_t next = be32(page.data() + at + local);
        uint64_t left = size - local;
        std::unordered_set<uint32_t> seen;
        while (left > 0) {
            if (next < 2 || next > image_.pageCount() || image_.notBtree(next) || !seen.insert(next).second)
                return false;
            const std::span<const uint8_t> ov = image_.page(next);
            if (ov.size() < usable_)
                return false;
            const uint64_t take = std::min(left, perPage);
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
    bool row(uint32_t n, uint8_t type, size_t at, StoredRow& row, Key& key)
    {
        std::span<const uint8_t> rec;
        row.rowid = 0;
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

    // Whether the head of the cell at `at` reads as one of the table's (its payload's size, in a
    // table's leaf its rowid, and a record header of the layout's types whose sizes add up to
    // the payload), without its values; `end` where the cell ends in its page.
    bool soundHead(uint32_t n, uint8_t type, size_t at, size_t& end) const
    {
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
            values += uint64_t(fieldSize(serial));
        }
        return at == record + headerSize && headerSize + values == size;
    }

    // The key at the head of the cell at `at` (its rowid, or the key fields at the front of its
    // record), read without the rest of the cell; false when the head does not read as one.
    bool headKey(uint32_t n, uint8_t type, size_t at, Key& key) const
    {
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

    // The rows of a page. A table's interior page gives its cells' rowids (no fields), the keys
    // dividing its children; an index-kind interior page its cells' rows, which are rows of the
    // table too: both by cell (out[k] for cell k, empty when it gives none). A leaf gives its
    // rows in key order. Rows are kept inside the bounds the page's parent gives it, lo < key
    // <= hi; the cells of rows left out are counted as unreadable.
    //
    // Cells lie side by side: SQLite fills a page's cell area from its end down, each cell
    // beside the last, and only a deleted cell leaves a free block (or up to three loose bytes,
    // counted in the header) between. So a cell must end where the area ends, where a free
    // block or another cell begins; when the next cell's head is garbage (its pointer leads there
    // but no key in its place among its neighbours' reads from it), the page was overwritten
    // from inside this cell on: its last bytes are garbled too (a value that still decodes, but
    // not as it was written), and it is refused with the garbage. The cells of a page come in
    // key order (the longest run in order is kept). And a leaf's cells whose pointers were
    // overwritten are read from where the cells beside them end.
    void pageRows(uint32_t n, const PageHead& h, const std::optional<Key>& lo, const std::optional<Key>& hi,
                  std::vector<std::optional<CellRow>>& out, int64_t& unreadable)
    {
        out.assign(h.cells, std::nullopt);
        const auto inBounds = [&](const Key& key) { return (!lo || *lo < key) && (!hi || key <= *hi); };
        int64_t refused = 0;
        std::vector<size_t> decoded; // cells read, in pointer order
        std::vector<size_t> ends(h.cells, 0);
        for (size_t k = 0; k < h.cells; ++k) {
            CellRow c;
            c.at = cellAt(n, h, k);
            bool ok = c.at != 0;
            if (ok && h.type == kTableInterior) {
                size_t from = c.at + 4;
                uint64_t id = 0;
                ok = readVarint(image_.page(n).first(usable_), from, id);
                c.key = {int64_t(id), 0};
            } else if (ok) {
                ok = row(n, h.type, c.at, c.row, c.key);
                ends[k] = lastEnd_;
            }
            if (ok && inBounds(c.key)) {
                out[k] = std::move(c);
                decoded.push_back(k);
            } else {
                ++refused;
            }
        }
        if (h.type == kTableInterior) {
            keepRising(out, decoded, refused);
            return; // its cells are no rows: not counted
        }

        const std::span<const uint8_t> page = image_.page(n);
        const size_t base = n == 1 ? 100 : 0;
        std::vector<size_t> free{usable_}; // where free space begins, and the area's end
        // The free blocks: a chain of (next, size) from the header, rising through the page.
        for (size_t at = be16(page.data() + base + 1); at >= h.cellsFrom && at + 4 <= usable_;) {
            free.push_back(at);
            const size_t next = be16(page.data() + at);
            if (next <= at)
                break;
            at = next;
        }
        std::sort(free.begin(), free.end());
        std::vector<std::pair<size_t, size_t>> pointed; // (where a cell starts, its index)
        for (size_t k = 0; k < h.cells; ++k)
            if (const size_t at = cellAt(n, h, k); at != 0)
                pointed.emplace_back(at, k);
        std::sort(pointed.begin(), pointed.end());
        const size_t loose = std::min<size_t>(page[base + 7], 3);
        // Whether a cell that ends at `at` ends beside what follows it.
        const auto besideNext = [&](size_t at) {
            for (size_t gap = 0; gap <= loose; ++gap) {
                if (std::binary_search(free.begin(), free.end(), at + gap))
                    return true;
                const auto it = std::lower_bound(pointed.begin(), pointed.end(), std::pair<size_t, size_t>(at + gap, 0));
                if (it == pointed.end() || it->first != at + gap)
                    continue;
                const size_t j = it->second;
                if (out[j])
                    return true; // a cell that reads whole
                // The next cell's head is sound when its record header holds the layout's types
                // and they fill the payload's size exactly, and that size ends it where another
                // cell (or free space) begins: only its later bytes were overwritten.
                size_t nextEnd = 0;
                if (soundHead(n, h.type, at + gap, nextEnd) &&
                    (nextEnd == usable_ || std::binary_search(free.begin(), free.end(), nextEnd) ||
                     std::binary_search(pointed.begin(), pointed.end(), std::pair<size_t, size_t>(nextEnd, 0),
                                        [](const auto& x, const auto& y) { return x.first < y.first; })))
                    return true;
                Key key;
                if (!headKey(n, h.type, at + gap, key))
                    continue;
                // Its key must lie between those of the cells read before and after it.
                std::optional<Key> below, above;
                for (size_t i = j; i-- > 0 && !below;)
                    if (out[i])
                        below = out[i]->key;
                for (size_t i = j + 1; i < out.size() && !above; ++i)
                    if (out[i])
                        above = out[i]->key;
                if ((!below || *below < key) && (!above || key < *above))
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
        if (h.type == kIndexInterior) {
            unreadable += refused;
            return;
        }

        // Cells whose pointers are lost: read one after another from where the content area
        // begins, from the end of each cell kept and from each cell that reads whole beside its
        // neighbour, as long as they read whole and within the bounds; the last of a run must end
        // beside what follows it.
        std::vector<CellRow> rows;
        std::vector<size_t> keptAt;
        for (size_t k : whole) {
            keptAt.push_back(out[k]->at);
            rows.push_back(std::move(*out[k]));
        }
        std::sort(keptAt.begin(), keptAt.end());
        const size_t kept = rows.size();
        std::vector<size_t> seeds;
        const size_t contentFrom = be16(page.data() + base + 5) == 0 ? 65536 : be16(page.data() + base + 5);
        if (contentFrom >= h.cellsFrom && contentFrom < usable_)
            seeds.push_back(contentFrom);
        for (size_t k : whole)
            seeds.push_back(ends[k]);
        seeds.insert(seeds.end(), sideBySide.begin(), sideBySide.end());
        std::sort(seeds.begin(), seeds.end());
        const auto isKept = [&](size_t at) { return std::binary_search(keptAt.begin(), keptAt.end(), at); };
        for (size_t at : seeds) {
            const size_t runFrom = rows.size();
            while (at < usable_ && !isKept(at) && !std::binary_search(free.begin(), free.end(), at)) {
                CellRow c;
                c.at = at;
                if (!row(n, h.type, at, c.row, c.key) || !inBounds(c.key))
                    break;
                at = lastEnd_;
                rows.push_back(std::move(c));
            }
            if (rows.size() > runFrom && !(isKept(at) || besideNext(at)))
                rows.pop_back();
        }
        std::stable_sort(rows.begin(), rows.end(), [](const CellRow& x, const CellRow& y) { return x.key < y.key; });
        // A key read twice (a lost pointer's cell that is also pointed at) counts once.
        int64_t found = 0;
        std::vector<std::optional<CellRow>> sorted;
        for (CellRow& r : rows) {
            if (!sorted.empty() && sorted.back()->key == r.key)
                continue;
            sorted.emplace_back(std::move(r));
            ++found;
        }
        // The cells read from beside their neighbours stood behind pointers counted unreadable.
        unreadable += refused - std::min<int64_t>(refused, found - int64_t(kept));
        out.swap(sorted);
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
    const FileImage& image_;
    const Shape& shape_;
    const RowTest& plausible_;
    const uint32_t usable_;
    std::vector<uint8_t> overflow_;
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
            todo.push_back(reader.childOf(n, h, k));
    }
}

} // namespace

PageRowsStats readTableRows(const FileImage& image, const TableLayout& layout, const RowTest& plausible,
                            const RowSink& sink)
{
    PageRowsStats stats;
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

    // The table's tree, walked in key order from its root. Each page must lie inside the bounds
    // its parent's dividing keys give it (lo < key <= hi) and after what the walk has read: a
    // page a garbled child pointer leads to, whose keys lie elsewhere, is not taken for the
    // child (nor marked: it is read where it belongs, or as a page no tree reaches). An
    // index-kind tree's interior cells are rows between their children. The walk is made twice:
    // once to know the pages it reaches, once to hand the rows on.
    const auto walk = [&](std::vector<bool>& visited, int64_t& lostPages, int64_t& unreadable, auto&& onLeafRows,
                          auto&& between) {
        struct Frame {
            std::vector<std::optional<CellRow>> cells;
            std::vector<uint32_t> children; // cells + 1
            std::optional<Key> lo, hi;
            size_t next = 0;
        };
        std::vector<Frame> stack;
        std::vector<std::optional<CellRow>> rows;
        std::vector<bool> lost(visited.size(), false);
        std::optional<Key> read; // the last key the walk has come to
        const auto enter = [&](uint32_t n, const std::optional<Key>& lo, const std::optional<Key>& hi) {
            PageHead h;
            if (n < visited.size() && visited[n])
                return true; // reached twice: read once
            // A pointer out of range or to a page of another kind was garbled itself (the page
            // it meant may still be read as one no tree reaches); a page in range that is no
            // b-tree page at all is a page of the table lost.
            if (n == 0 || n >= visited.size() || image.notBtree(n))
                return true;
            if (!reader.head(n, h)) {
                if (!lost[n]) {
                    lost[n] = true;
                    ++lostPages;
                }
                return true;
            }
            if (isIndexKind(h.type) != shape->clustered)
                return true;
            int64_t refused = 0;
            reader.pageRows(n, h, std::nullopt, std::nullopt, rows, refused);
            for (const auto& r : rows)
                if (r && ((lo && !(*lo < r->key)) || (hi && *hi < r->key) || (read && r->key <= *read)))
                    return true;
            visited[n] = true;
            unreadable += refused;
            if (!isInterior(h.type)) {
                for (const auto& r : rows)
                    if (r)
                        read = r->key;
                return onLeafRows(rows);
            }
            Frame f{std::move(rows), {}, lo, hi, 0};
            for (size_t k = 0; k < h.cells; ++k)
                f.children.push_back(reader.childOf(n, h, k));
            f.children.push_back(h.rightChild);
            stack.push_back(std::move(f));
            return true;
        };
        if (root == 0 || !enter(root, std::nullopt, std::nullopt))
            return;
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (f.next >= f.children.size()) {
                stack.pop_back();
                continue;
            }
            const size_t k = f.next++;
            if (k > 0 && f.cells[k - 1] && shape->clustered) {
                if (!read || *read < f.cells[k - 1]->key)
                    read = f.cells[k - 1]->key;
                if (!between(*f.cells[k - 1]))
                    return;
            }
            // Child k lies above the nearest readable divider before it and up to the nearest
            // one after it (or the page's own bounds).
            std::optional<Key> lo = f.lo, hi = f.hi;
            for (size_t i = k; i-- > 0;)
                if (f.cells[i]) {
                    lo = f.cells[i]->key;
                    break;
                }
            for (size_t i = k; i < f.cells.size(); ++i)
                if (f.cells[i]) {
                    hi = f.cells[i]->key;
                    break;
                }
            const uint32_t child = f.children[k];
            if (!enter(child, lo, hi)) // may grow the stack: f is not used after this
                return;
        }
    };

    // The pages the table's tree reaches, and those of the other trees (which never take one
    // of the table's).
    std::vector<bool> own(pages, false), other(pages, false);
    {
        int64_t ignored = 0;
        walk(own, ignored, ignored, [](const auto&) { return true; }, [](const CellRow&) { return true; });
    }
    other[1] = true;
    for (uint32_t r : otherRoots) {
        std::vector<bool> seen = own;
        markTree(reader, r, seen, [&](uint32_t n, const PageHead&) { other[n] = true; });
    }

    // Pages of the table's kind that no readable tree reaches (leaves, and an index-kind tree's
    // interior pages, whose cells are rows too): their rows, sorted by key, are merged into the
    // walk's, each read again from its cell when its turn comes.
    struct Orphan {
        Key key;
        uint32_t page;
        size_t at; // where its cell starts
    };
    std::vector<Orphan> orphans;
    std::vector<std::optional<CellRow>> rows;
    for (uint32_t n = 2; n < pages; ++n) {
        PageHead h;
        if (own[n] || other[n] || image.notBtree(n) || !reader.head(n, h) ||
            isIndexKind(h.type) != shape->clustered || h.type == kTableInterior)
            continue;
        ++stats.orphanPages;
        reader.pageRows(n, h, std::nullopt, std::nullopt, rows, stats.unreadableCells);
        for (const auto& r : rows)
            if (r)
                orphans.push_back({r->key, n, r->at});
    }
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
        visited, stats.unreadablePages, stats.unreadableCells,
        [&](const std::vector<std::optional<CellRow>>& leafRows) {
            for (const auto& r : leafRows)
                if (r && !emit(*r))
                    return false;
            return true;
        },
        emit);
    if (going)
        orphansUpTo(nullptr);
    return stats;
}

} // namespace platform::tables
