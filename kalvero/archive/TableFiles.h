#pragma once
// Small helpers over the table layer for the tables Kalvero rewrites whole (Variable, Alarm,
// the device-folder tables) and for the current alarm list, which only Kalvero reads.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/tables/Tables.h"

namespace kalvero {

// The current alarm list "alrtmp" of a data folder: Time, Id, Event, no index; rows stay in
// the order they were appended.
platform::tables::TableLayout currentAlarmLayout();
inline constexpr const char* kCurrentAlarmTable = "alrtmp";

// Writes the rows of `fill` into the table of `file` in place of everything it held, as
// creating the table anew did. Other programs reading the file see either the old or the new
// rows: the old rows are deleted and the new ones appended in one transaction. A file that is
// no table of this layout (damaged, other fields) is replaced by a new one. False with a
// reason in *error when the table cannot be written (held by another writer, disk full, ...).
using RowFiller = std::function<bool(platform::tables::Appender&)>;
bool rewriteTable(const std::filesystem::path& file, const platform::tables::TableLayout& layout,
                  const RowFiller& fill, std::string* error);

// The file of a table in its folder: the regular file of that name in any case, else an entry
// of that name of another kind (a folder, a link loop, a link to nothing: no table can be kept
// there, so it is set aside as a damaged file is), the exact name first; nothing when there is
// neither. As Raport finds its files (findEntryNoCase).
std::optional<std::filesystem::path> tableEntry(const std::filesystem::path& folder, const std::string& fileName);
// Whether anything is at the path: a file, a folder, even a link to nothing.
bool entryExists(const std::filesystem::path& path);

// The extended SQLite result code of the connection's last failure.
int lastErrorCode(const platform::tables::Database& db);

// Why a table file that is there cannot be opened as a file at all (a link loop, a link to
// nothing, a folder, no access), in Polish (UTF-8); empty when it is a file the program may
// write, or when nothing is there.
std::string tableFileTrouble(const std::filesystem::path& file);

// Moves a damaged table file aside under a name that says so and when (now, a date-time):
// "D2026-12.DB" becomes "D2026-12.damaged-20261214-120500.DB" ("-2" and on when taken), a -wal
// holding pages and a -journal going along so that the sqlite3 shell can still recover it (an
// empty -wal and the -shm, which hold no rows, are removed). A link is
// moved itself, not what it points to. What is set aside never leads to the file made in its
// place: a link that would (a loop through its own name, a link to its name in another case),
// which has nothing to read, is set aside as a link to itself, and what it said goes to
// *linkTarget when given. The new path; nothing with the reason appended to `why` (in Polish,
// and the system's error to *moveError) when it cannot be moved. A file already gone gives its
// own path back.
std::optional<std::filesystem::path> moveTableAside(const std::filesystem::path& file, double now,
                                                    std::string& why, std::string* linkTarget = nullptr,
                                                    std::error_code* moveError = nullptr);

// A table file the program found unusable and what became of it, for the user's message.
struct TTableSetAside {
    std::filesystem::path original; // the file found
    std::filesystem::path movedTo;  // where it went; empty when it was not moved (see kept)
    std::string reason;             // why the file could not be opened (tableFileTrouble), or
                                    // empty: SQLite found it damaged or a table of other fields
    std::string linkTarget;         // what a link said that would have led to the new table
                                    // (set aside as a link to itself); empty otherwise
    std::string moveFailure;        // why it could not be moved (Polish); empty when it was
    int64_t rowsCarried = -1;       // rows read from it into the new table; -1: none tried
    int64_t rowsUnreadable = 0;     // its cells that could not be read
    int64_t pagesUnreadable = 0;    // its table's pages that could not be read at all
    bool salvageCut = false;        // the carrying stopped early: done at the next opening
    std::string salvageFailure;     // why it stopped by itself (Polish); empty when the end cut it
    bool rowsNotRead = false;       // with salvageCut: the file set aside could not be read at
                                    // all yet (salvageFailure says why)
    bool rebuilt = false;           // the new table was built again from the configuration
    bool kept = false;              // sound, it only lacked rows: rebuilt in place, not moved
    bool removedEmpty = false;      // a file of no bytes, which holds nothing: removed, not moved
    // Only the table's -wal was set aside (setForeignLogAside, setDamagingLogAside), and the
    // table is kept, opened without it: its pages are of another size than the table's
    // (logPageSize, tablePageSize), or, of the table's size, they would damage it (logFault).
    bool foreignLog = false;
    uint32_t logPageSize = 0, tablePageSize = 0;
    std::string logFault; // why a log of the table's page size is not the table's (Polish)
};

// A -wal beside a table's file whose pages are of another size than the file's is no log the
// table can have had: SQLite would lay its pages over the file's all the same, and the table
// would read as no database after the next write. So before the table is opened such a log is
// moved aside byte for byte ("D2026-12.DB-wal" becomes "D2026-12.foreign-20261214-120500.wal",
// a name no table's log bears) and the -shm made from it is removed; the table is then opened
// without it. The record of that (foreignLog) to tell; movedTo empty with the reason (Polish)
// when the log could not be moved. Nothing when there is no log, when it is the table's, or
// when the file's own header is damaged (then the table is damaged, set aside with its log).
std::optional<TTableSetAside> setForeignLogAside(const std::filesystem::path& file, double now);
// A -wal of the table's page size that would damage a sound table (the file alone is sound, read
// with the log it is not, or SQLite could never write the log back into it): the log of another
// file, whatever its checksums say. Moved aside as setForeignLogAside moves one, `fault` (Polish)
// saying why; movedTo empty with the reason when it could not be moved.
TTableSetAside setDamagingLogAside(const std::filesystem::path& file, double now, std::string fault);
// What a log set aside is, for messages: of which page size, or why it would damage the table
// (Polish). With `tableSize` the table's own page size follows one of another size.
std::string foreignLogText(const TTableSetAside& log, bool tableSize);

// Why a table's file could not be opened or written, in Polish (UTF-8), for the user's
// messages, which never carry SQLite's or the system's English words: what stands in the way
// on the disk first (the file, or its folder refusing the table's new files), else what the
// engine's code says; without a code (0), the code whose words `engineText` holds.
std::string tableTroubleText(const std::filesystem::path& file, int code, std::string_view engineText = {});
// A failed file operation of the system (moving a table aside), in Polish.
std::string systemErrorText(const std::error_code& ec);

// A table file of no bytes holds no table and nothing to recover: it is removed (with an empty
// -wal and the -shm beside it) and the record of that is given, to be told; a new table is then
// made in its place. Nothing when the file is not empty, when a -wal beside it holds pages (they
// may be rows: left to the damage checks), or when it cannot be removed (the table's own
// failure tells that).
std::optional<TTableSetAside> removeEmptyTable(const std::filesystem::path& file);

// Moves the file aside (moveTableAside) and tells what it found there: the record of the move
// (movedTo empty when the file could not be moved, the reason then appended to `why`).
TTableSetAside setTableAside(const std::filesystem::path& file, double now, std::string& why);

// The user's message of a set-aside table, in Polish (UTF-8), naming the file and where it went;
// `whenStuck` ends the message of a file that could not be moved ("alarmy nie są zapisywane").
std::string setAsideText(const TTableSetAside& moved, std::string_view whenStuck);
// The event log's description of it, in Windows-1250 (file names are ours, plain ASCII).
std::string setAsideEventText(const TTableSetAside& moved);
// Whether it is told in a box and on the status bar besides the log and the event log. An empty
// file only removed, its table begun anew by the rows that come, is not: nothing was there to
// lose, but the user finds in the event log that the month's rows before it are gone.
bool setAsideWantsBox(const TTableSetAside& moved);

} // namespace kalvero
