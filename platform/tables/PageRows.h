#pragma once
// The rows of one table read straight from the pages of its SQLite file (FileImage.h), without
// SQLite, which stops a query at the first page it cannot read and finds a row by key only on
// the page its search lands on. What a damaged file still holds is read here whatever the
// damage's shape; the tree decides, wherever the file's header, the schema's root or a free
// list say otherwise:
//
// - The page size is the one the pages read at (FileImage.h). What a page is follows from the
//   tree and its cells, not from its type byte (PageKind.h); its cells are read through its
//   pointers, or one after another where those are lost (PageCells.h).
// - The table's b-tree is walked from its root (named in the schema on page 1; where the schema
//   is lost, the interior page of the table's kind that no other leads to and from which the
//   most pages are reached) as far as it reads, in key order. A page the tree reaches is the
//   table's whatever a free list says. Where the walk cannot go on (a page lost, a pointer that
//   leads to no page of the tree), the keys that child would hold are a hole.
// - Where the tree from the root is whole, a page it does not reach is free whatever the free
//   list says (its cells are deleted rows): pages no tree reaches are read only for the keys of
//   the holes. But where more pages lie outside every tree than the free list can hold (the
//   header's list whole: the pages it does not name; otherwise more than the header counts
//   free), a part of the tree no longer hangs from its root (a root that moved, or one
//   overwritten): then every page of the table's kind that no tree reaches is read, its rows
//   placed by their keys. Pages of other b-trees (the schema, indexes, the auto-increment
//   counters) are never read.
// - Each cell is decoded on its own with strict bounds: its payload lies inside what the file
//   holds of its page (a file cut short keeps the cells before the cut) and in a loop-free
//   overflow chain of the length it needs that no other cell leads into, the record header's
//   size is sane, its serial types are those the layout's column types allow and their sizes add
//   up to the payload exactly; integer fields fit 32 bits, texts are UTF-8 within their width. A
//   cell that does not decode is counted as unreadable, never guessed at.
// - Garbage that happens to decode is refused: a cell must end where the next one (or free
//   space) begins, so one whose last bytes were overwritten is refused with them; where the
//   pointers are not all sound, the cells must come in key order (the longest run in order is
//   kept); the keys of a page must lie within those that divide it from its neighbours in the
//   page above; the caller's plausibility test must pass. A row found twice counts once.
// - Rows that could not be read are told: cells that did not decode, pages that could not be
//   read, a part of the tree that could not be reached and whose keys no page gave, pages the
//   tree leads to that a cut took, and the row an index-kind tree keeps between two leaves
//   side by side where a leaf no tree reaches was read and no page gave it.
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
