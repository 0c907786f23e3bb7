#pragma once
// Whether a -wal keeps the rows of the file it lies beside. A table whose rows are only ever
// added (a month's samples, an alarm history, an event log) never loses one to a log of its own:
// every row the file alone holds (a page split may move it) is in the file read with its log, as
// it was. A log of another file laid over the table is not held to that by anything SQLite or
// the trees' check sees: a leaf of another file whose keys fit where the table's own stood reads
// as a sound tree. So the rows of the table's pages that the log replaces (or that the tree read
// with the log no longer reaches) are sought in the tree read with the log.
//
// Both images are of one file, read without and with its log (FileImage::load), and their trees
// have passed checkTrees: only their pages are read, a few of them as a rule (those of the log,
// and the interior pages), all of them when rows are missing. Nothing throws but std::bad_alloc.
#include <span>
#include <string>
#include <string_view>

#include "platform/tables/FileImage.h"
#include "platform/tables/TreeCheck.h"

namespace platform::tables {

// False, with the number of rows lost in `why` (Polish: "tabela straciłaby wiersze: N"), when a row of `table` (found by name
// without regard to case) that the file alone holds is not in the file read with its log.
bool logKeepsRows(const FileImage& alone, std::span<const TreeRoot> aloneTrees, const FileImage& withLog,
                  std::span<const TreeRoot> logTrees, std::string_view table, std::string& why);

} // namespace platform::tables
