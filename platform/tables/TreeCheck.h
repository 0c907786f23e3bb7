#pragma once
// Whether the b-trees of an SQLite file hold together, read from its pages (FileImage.h) rather
// than through SQLite. SQLite trusts a page's type byte and the pointers that lead to it: a page
// of one kind read as another, or two leaves that changed places, make it read on without an
// error and hand out too few rows or rows from the wrong place. Before a reader trusts a table,
// its file is checked here:
//
// - each tree from its root: every page of the kind its depth asks (interior pages above, all
//   leaves at one depth; pages 2 and 10 for an index or a table stored in key order, 5 and 13
//   for a table with rowids), its cell pointers and cells within the page, its keys in order
//   and within the bounds the page above gives it. Every key of every page is compared with the
//   one before it: SQLite's search inside a leaf trusts their order, so one key out of place
//   would send a search for a range's start past the rows that are there. A table stored in
//   key order is ordered by its key's fields alone, each key above the one before: two rows of
//   one key are damage however the rest of their records compare (a reader refuses the second);
// - the header's fields as SQLite reads them: a read or write version or a format of the schema
//   that SQLite refuses to read or to write is damage (no release writes one), as are pages the
//   header states the file lacks;
// - every page of the file reached by exactly one tree (overflow chains included), or free
//   (the free list, the lock page, pointer-map pages);
// - an index agrees with the rows it leads to: one entry per row, holding that row's values.
//
// Reasons are Polish, for the user's messages. Nothing throws but std::bad_alloc.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/tables/FileImage.h"
#include "platform/tables/Tables.h"

namespace platform::tables {

// One b-tree of a file, as the schema names it.
struct TreeRoot {
    std::string name;
    uint32_t page = 0;
    // An index, or a table stored in the order of its key (WITHOUT ROWID): pages 2 and 10.
    // Otherwise a table with rowids: pages 5 and 13.
    bool indexKind = false;
    // Of a table stored in key order: the fields of its key, which its records hold first and
    // which alone order them. 0: the whole record orders the entries (an index).
    uint32_t keyFields = 0;
};

// Why SQLite refuses to read or to write the file for a number its header states that no release
// writes: the read version, the write version or the format of the schema (Polish, naming the
// field), or nothing.
std::string headerFormatFault(const FileImage& image);

// Checks every tree of `trees` (all the trees of the file: its schema's, page 1 included) and
// that every page of the file is reached once or is free. False with the reason in `why`.
bool checkTrees(const FileImage& image, std::span<const TreeRoot> trees, std::string& why);

// Whether the index `index` of the rowid table `table` holds exactly one entry per row: the
// row's values of `columns` (positions in the row's record; -1 for the rowid), then its rowid.
// Both trees must have passed checkTrees. False with the reason in `why`.
bool indexAgrees(const FileImage& image, const TreeRoot& table, const TreeRoot& index, std::span<const int> columns,
                 std::string& why);

// The trees page 1's schema names (page 1's own first), read from the pages without SQLite: a
// file read with or without its log (FileImage::load). Views and triggers have no tree. False
// with the reason (Polish) when the schema does not read whole.
bool schemaTreesOf(const FileImage& image, std::vector<TreeRoot>& trees, std::string& why);

// Every tree of `trees` checked (checkTrees) and, when `layout` has a key on a table with rowids
// (read through that index, "<name>_key"), that the index agrees with the rows. Trees are found
// by their names without regard to case, as SQLite finds them. False with the reason (Polish).
bool checkImage(const FileImage& image, std::span<const TreeRoot> trees, const TableLayout& layout, std::string& why);

// The file `db` has open, checked as above beside SQLite: every tree its schema names, and, when
// `layout` has a key on a table with rowids (read through that index, "<name>_key"), that the
// index agrees with the rows. The caller holds a read transaction (Database::beginRead) from
// before this call until it has read what it wanted, so that SQLite reads what was checked.
// False with the reason in `why` (Polish) and, when SQLite itself failed, its result code in
// `code` (else 0).
bool checkTableFile(Database& db, const TableLayout& layout, std::string& why, int& code);

} // namespace platform::tables
