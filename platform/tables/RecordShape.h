#pragma once
// What a row of a table must look like as a record on a page: the fields in the order the table
// stores them, the serial types its columns allow, and the key that orders its rows. A cell whose
// record does not decode whole as one is no row of the table.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/tables/PageRows.h"
#include "platform/tables/Tables.h"

namespace platform::tables {

// A row's place in the table's order: its rowid, or its one or two key fields.
struct Key {
    int64_t a = 0, b = 0;
    auto operator<=>(const Key&) const = default;
};

// The keys of a part of a tree, lo < key <= hi; an end not given is open.
struct Range {
    std::optional<Key> lo, hi;
    bool holds(const Key& k) const { return (!lo || *lo < k) && (!hi || k <= *hi); }
};

// What the layout asks of a record.
struct Shape {
    bool clustered = false;         // stored in the order of its key, no rowids (index-kind pages)
    std::vector<size_t> layoutOf;   // per stored field, its layout column
    std::vector<Column> columns;    // the layout's
    std::vector<size_t> keyColumns; // of a clustered table
};

// Nothing when the layout is none the page reader reads (a clustered key of more than two
// fields, or of a text or real column).
std::optional<Shape> shapeOf(const TableLayout& layout);

// Bytes of a field of the serial type; -1 for the reserved types 10 and 11.
int64_t fieldSize(uint64_t serial);
// The integer of serial type 1 to 6, 8 or 9.
int64_t intOf(uint64_t serial, const uint8_t* p);
// Whether a column of the type may hold a field of the serial type as the table layer writes it.
bool allows(ColumnType type, uint64_t serial);

// The fields of a record (header size, serial types, values), all of them or none: the header
// must end where its size says, hold `fields` types, none reserved or a blob, and the values
// must fill the rest of the payload exactly.
bool decodeRecord(std::span<const uint8_t> rec, size_t fields, std::vector<StoredValue>& out,
                  std::vector<uint64_t>& serials);

// The row a decoded record gives under the shape (`fields` in stored order; `rowid` the cell's,
// in a table with rowids), its values checked against their columns (integers within 32 bits,
// texts UTF-8 within their width, the rowid's alias NULL), and its key. False when it is none.
bool rowOf(const Shape& shape, bool utf8, std::vector<StoredValue>& fields, int64_t rowid, StoredRow& row, Key& key);

} // namespace platform::tables
