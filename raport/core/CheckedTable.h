#pragma once
// A table of a data folder opened for reading with the checks every report reader makes, so that
// a damaged table is named instead of being read in part or taken for one without rows:
// something other than a file in its place, a file SQLite cannot open, no table of the layout's
// fields inside, b-trees that do not hold together or an index that disagrees with its rows
// (TreeCheck.h: SQLite reads such a file on without an error, wrongly). Its rows are then read
// through a Cursor, which checks each one as it comes (cursorReadFailure of TableFailure.h
// names a refused one).
//
// A -wal beside the file that is not the table's log, as Kalvero judges it before it writes the
// table (archive::judgeTableLog: frames no commit of the file could write, a commit that cuts the
// file below its trees, a log that would damage a sound file or lose a row of a table whose rows
// are only added, a log of another file that holds no table of this one), makes the table
// refused naming the log (foreignLogFailure), never read and never called damaged for what SQLite
// would read through it: the log is judged before the file is opened. Nothing of a log is
// written into the file until it is found the table's own (`db` is set to close without writing
// its -wal in), and a table refused is left as it was found, no -wal or -shm made beside it.
//
// The table is opened inside a read transaction held until `db` is closed, so the rows read are
// those of the file as it was checked, whatever the program that writes it does meanwhile. A
// file unchanged since its last check (the same file, size and change time, and the same -wal)
// is not checked again.
#include <filesystem>
#include <string>

#include "platform/tables/Tables.h"

namespace raport {

// Opens `file` read-only into `db`, holding the table `layout` names; false with the message of
// tableReadFailure in `error` and `db` closed.
bool openCheckedTable(platform::tables::Database& db, const std::filesystem::path& file,
                      const platform::tables::TableLayout& layout, std::string& error);

} // namespace raport
