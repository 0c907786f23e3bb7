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
// - A leaf holds the keys its parent's dividers give it: no other page holds a row there (a
//   page no tree reaches with such a row holds a deleted one). Where the parent was damaged (its
//   header lost, a pointer refused) the dividers may be several children's, and the leaf holds
//   no more than the keys from its first row to its last; a page read without its header holds
//   only its rows, and so does a leaf reached above the depth the leaves stand at (a pointer
//   garbled into a leaf of the subtree it led to: the rest of the child's keys are a hole).
// - Trees of the table's kind that hang from no root (a lost root's children, the tree under a
//   root the schema no longer names, or pages freed with what they led to) are walked as well.
//   The table's tree holds every key beyond the ends it gave only when its root is an interior
//   page and no such tree gives a key there; then it goes first. Otherwise the trees go by the
//   pages they reach, the table's among them, each holding no key beyond the ends it gave, and
//   the keys between two trees side by side are held too where none of them left a hole there
//   (siblings under a lost root: what lies between them was freed). Each tree gives rows only
//   where the trees before it hold no key.
// - Pages of the table's kind that no tree reaches give their rows where no tree holds the key.
//   Pages of other b-trees (the schema, indexes, the auto-increment counters) are never read, nor
//   those of the free list: the header's where it names a whole one, else the one its trunk
//   pages still name (FreeTrunks.h).
// - Each cell is decoded on its own with strict bounds: its payload lies inside what the file
//   holds of its page (a file cut short keeps the cells before the cut) and in a loop-free
//   overflow chain of the length it needs that no other cell leads into, the record header's
//   size is sane, its serial types are those the layout's column types allow and their sizes add
//   up to the payload exactly; integer fields fit 32 bits, texts are UTF-8 within their width. A
//   cell that does not decode is counted as unreadable, never guessed at.
// - Garbage that happens to decode is refused: a cell must end where the next one (or free
//   space) begins, so one whose last bytes were overwritten is refused with them; where the
//   pointers are not all sound, the cells must come in key order (below); the keys of a page must
//   lie within those that divide it from its neighbours in the page above; the caller's
//   plausibility test must pass. A row found twice counts once.
// - No row is given under a key it did not hold (RowsInDoubt.h). A row whose key breaks its
//   page's order (not on every longest rising run of its keys in the pointers' order, where that
//   order is one of keys at all), or lies outside what the page above gives it (in a table stored
//   in key order a leaf's key equal to the divider above is outside, and the divider in doubt
//   with it), is in doubt. Of two rows of one key (one's key damaged into the other's, lowered
//   onto it or raised onto it: nothing in the cells tells which) neither is given, unless the
//   table's key index names the one that holds it (the alarm history's keeps each Time beside
//   its Count). Rows in doubt are told as not read.
// - Rows that could not be read are told: cells that did not decode, pages that could not be
//   read, a part of a tree that could not be reached and whose keys no page gave, pages the tree
//   leads to that a cut took, and the row an index-kind tree keeps between two leaves side by
//   side that different trees (or none) reached, where no page gave it.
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
    int64_t orphanPages = 0;     // pages not reached from the table's root whose rows were handed on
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
