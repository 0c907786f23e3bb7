/*
 * Turns a cell's record into a row of a table layout. shapeOf fixes, once per layout, the order in
 * which the fields are stored. decodeRecord splits a payload into fields with fieldSize and intOf,
 * refusing any record whose header and sizes do not fill the payload exactly. rowOf then checks
 * each field against its column, moves it into the layout's order and derives the row's key.
 * allows tells which serial types a column may carry.
 */
#include "platform/tables/RecordShape.h"

#include <cstring>
#include <limits>
#include <string>

namespace platform::tables {

namespace {

// Characters of UTF-8 text, or -1 when it is not UTF-8 (a lead byte without its continuation
// bytes, an overlong form, a surrogate, beyond U+10FFFF).
int64_t utf8Chars(std::string_view s)
{
    // The least code point that each count of continuation bytes may encode; anything below it is
    // an overlong form. Example: 0xC0 0x80 decodes to 0, below 0x80, and is refused, while 0xC3
    // 0xA9 gives 0xE9.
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

} // namespace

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
    // Key fields must be named in the layout, distinct and integral, because the key is built from
    // two 64-bit integers.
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
    // Key columns come first in stored order and the rest follow in layout order: columns (A, B,
    // C) keyed by (C, A) give layoutOf {2, 0, 1}.
    for (size_t i = 0; i < layout.columns.size(); ++i)
        if (!inKey[i])
            s.layoutOf.push_back(i);
    return s;
}

int64_t fieldSize(uint64_t serial)
{
    // Types 8 and 9 are the constants 0 and 1 and take no bytes; 10 and 11 are reserved. From 12
    // on, even types are blobs and odd ones texts, each of (serial - 12) / 2 bytes, so 19 is a
    // 3-byte text.
    static constexpr int8_t kFixed[12] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0, -1, -1};
    if (serial < 12)
        return kFixed[serial];
    return int64_t((serial - 12) / 2);
}

int64_t intOf(uint64_t serial, const uint8_t* p)
{
    if (serial == 8 || serial == 9)
        return int64_t(serial - 8);
    const size_t size = size_t(fieldSize(serial));
    // Sign extension: a set top bit starts the value as all ones, and the big-endian bytes are
    // shifted in below. Serial 1 with byte 0xFF gives -1; serial 2 with 0x01 0x00 gives 256.
    uint64_t u = (p[0] & 0x80) ? ~uint64_t{0} : 0;
    for (size_t k = 0; k < size; ++k)
        u = (u << 8) | p[k];
    return int64_t(u);
}

bool allows(ColumnType type, uint64_t serial)
{
    // Integers (1 to 6, and 8 and 9 for 0 and 1), a REAL also as a float (7) or NULL (a NaN),
    // text as text, the rowid's alias as NULL.
    const bool integer = (serial >= 1 && serial <= 6) || serial == 8 || serial == 9;
    switch (type) {
    case ColumnType::Integer:
    case ColumnType::DateTime:
        return integer;
    case ColumnType::Real:
        return integer || serial == 7 || serial == 0;
    case ColumnType::Text:
        // Odd types from 13 are texts, 13 being the empty one; even types are blobs and are
        // refused.
        return serial >= 13 && serial % 2 == 1;
    case ColumnType::AutoIncrement:
        return serial == 0;
    }
    return false;
}

bool decodeRecord(std::span<const uint8_t> rec, size_t fields, std::vector<StoredValue>& out,
                  std::vector<uint64_t>& serials)
{
    out.clear();
    serials.clear();
    size_t at = 0;
    uint64_t headerSize = 0;
    // The header size counts its own varint, so it can neither end before that varint does nor
    // pass the payload.
    if (!readVarint(rec, at, headerSize) || headerSize < at || headerSize > rec.size())
        return false;
    // The values' sizes may not pass the payload: checked before each is added, so no sum of
    // sizes a crafted header gives can overflow.
    const uint64_t room = rec.size() - headerSize;
    uint64_t body = 0;
    while (at < headerSize) {
        uint64_t serial = 0;
        // A type varint that runs past the header's end, or a type beyond the number of fields the
        // layout has, makes the record none of the table's.
        if (!readVarint(rec, at, serial) || at > headerSize || serials.size() == fields)
            return false;
        const int64_t size = fieldSize(serial);
        if (size < 0 || (serial >= 12 && serial % 2 == 0) || uint64_t(size) > room - body)
            return false;
        serials.push_back(serial);
        body += uint64_t(size);
    }
    // Example: a 3-byte header holding types 1 and 15 (one integer byte and a 1-byte text) fits
    // only a 5-byte payload; spare bytes refuse the record.
    if (serials.size() != fields || body != room)
        return false;
    size_t v = headerSize;
    for (uint64_t serial : serials) {
        const size_t size = size_t(fieldSize(serial));
        const uint8_t* p = rec.data() + v;
        // Only types that passed the first pass reach here, so the last branch gets odd types from
        // 13: texts copied as bytes, checked as UTF-8 later by rowOf.
        if (serial == 0) {
            out.emplace_back(std::monostate{});
        } else if (serial <= 6 || serial == 8 || serial == 9) {
            out.emplace_back(intOf(serial, p));
        } else if (serial == 7) {
            // A big-endian IEEE 754 double, assembled bit for bit whatever the host's byte order.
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

bool rowOf(const Shape& shape, bool utf8, std::vector<StoredValue>& fields, int64_t rowid, StoredRow& row, Key& key)
{
    row.rowid = rowid;
    // Every column starts as NULL, and each stored field fills its own through layoutOf; `fields`
    // is moved from.
    row.values.assign(shape.columns.size(), StoredValue{});
    for (size_t i = 0; i < fields.size(); ++i) {
        const size_t col = shape.layoutOf[i];
        const Column& c = shape.columns[col];
        StoredValue& v = fields[i];
        const auto* integer = std::get_if<int64_t>(&v);
        switch (c.type) {
        case ColumnType::Integer:
            // An Integer column takes only 32-bit values; a DateTime column takes any 64-bit
            // integer.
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
            // When the caller says the text is not UTF-8, any text field refuses the row. A width
            // counts characters, and a width of 0 or less sets no limit.
            if (!text || !utf8)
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
            v = rowid;
            break;
        }
        row.values[col] = std::move(v);
    }
    // get<int64_t> cannot throw: shapeOf keeps Real and Text out of the key, Integer and DateTime
    // fields were checked to be integers, and an AutoIncrement field was given the rowid.
    if (shape.clustered) {
        key.a = std::get<int64_t>(row.values[shape.keyColumns[0]]);
        key.b = shape.keyColumns.size() > 1 ? std::get<int64_t>(row.values[shape.keyColumns[1]]) : 0;
    } else {
        key = {rowid, 0};
    }
    return true;
}

} // namespace platform::tables
