#pragma once
// The rows of one table read straight from the pages of its SQLite file (FileImage.h), without
// SQLite, which stops a query at the first page it cannot read and finds a row by key only on
// the page its search lands on. What a damaged file still holds is read here whatever the
// damage's shape:
//
// - the table's b-tree is walked from its first page (named in the schema on page 1) as far as
//   it reads, in key order. What a page of it is follows from the tree, not from its type byte:
//   the tree's kind is the layout's (index-kind pages for a table without rowids, table-kind
//   ones otherwise), and of a page's leaf and interior readings the one whose cells read whole
//   is taken (where both or neither do, the one its depth asks: every leaf stands at one depth).
//   A page the tree reaches is the table's whatever a free list says (a free list may be damaged
//   too). A page whose header is damaged is read by what its cell pointers and cells show. Where the walk cannot go on (a page lost, a pointer that leads to no page of the
//   tree), the keys that child would hold are a hole: the pages of the table's kind that no
//   readable b-tree reaches are read for the keys of the holes only (leaves under a damaged
//   interior page; all of them when the schema is lost). A whole tree leaves no hole, so free
//   pages (their cells are deleted rows), even when the free list itself is lost, give nothing.
//   Pages of other b-trees (the schema, indexes, the auto-increment counters) are never read.
// - Each cell is decoded on its own with strict bounds: its payload lies inside what the file
//   holds of its page (a file cut short keeps the cells before the cut) and in a loop-free
//   overflow chain of the length it needs that no other cell leads into, the record header's
//   size is sane, its serial types are those the layout's column types allow and their sizes add
//   up to the payload exactly; integer fields fit 32 bits, texts are UTF-8 within their width. A
//   cell that does not decode is counted as unreadable, never guessed at.
// - Garbage that happens to decode is refused: the cells of a page must come in key order (the
//   longest run in order is kept) and lie within the keys that divide the page from its
//   neighbours in the page above; a cell must end where the next one (or free space) begins, so
//   one whose last bytes were overwritten is refused with them; the caller's plausibility test
//   must pass. A row found twice (on a page the walk reaches and on one it does not) counts once.
// - The cells of a page whose pointers were overwritten (a leaf's or an interior page's) are read
//   from where the cells beside them end, on past the free blocks and loose bytes between them.
// - Rows that could not be read are told: cells that did not decode, pages that could not be
//   read, and a part of the tree that could not be reached and whose keys no page gave.
// - Pages the tree leads to that the file no longer holds (cut short) are told as pages lost.
//
// Rows come out in key order. The layouts read are those Database::createTable makes: with
// rowids (the auto-increment field holds the rowid, stored as NULL in the record) or stored in
// the order of a unique key of one or two integer fields (the key's fields first in the record).
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "platform/tables/FileImage.h"
#include "platform/tables/Tables.h"

namespace platform::tables {

// A field as stored: NULL (a REAL holds it for a NaN), an integer (an integral REAL is stored as
// one: it comes out as a double for a REAL column), a double or UTF-8 text.
using StoredValue = std::variant<std::monostate, int64_t, double, std::string>;

struct StoredRow {
    int64_t rowid = 0;               // of a table with rowids; its auto-increment field holds it too
    std::vector<StoredValue> values; // in the layout's column order
};

struct PageRowsStats {
    bool tableFound = false;     // the schema names the table and its first page
    int64_t rows = 0;            // rows handed to the sink
    int64_t unreadableCells = 0; // cells that did not decode or were refused
    int64_t unreadablePages = 0; // pages the table's b-tree leads to that could not be read (no
                                 // b-tree page, lost to a cut, or a part of the tree not reached
                                 // whose keys no page gave)
    int64_t orphanPages = 0;     // pages no b-tree reaches whose rows filled a hole of the tree
    bool stopped = false;        // the sink, or the stop flag, asked to stop
    std::string why;             // nothing could be read: why
};

// Whether a decoded row is one the table can hold (the caller's knowledge of its values).
using RowTest = std::function<bool(const StoredRow&)>;
// Takes one row; false stops the reading.
using RowSink = std::function<bool(const StoredRow&)>;

// `stop`, when given, is looked at every few hundred pages: once it is set the reading ends,
// stopped.
PageRowsStats readTableRows(const FileImage& image, const TableLayout& layout, const RowTest& plausible,
                            const RowSink& sink, const std::atomic<bool>* stop = nullptr);

} // namespace platform::tables
