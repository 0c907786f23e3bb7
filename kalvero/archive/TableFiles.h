#pragma once
// Small helpers over the table layer for the tables Kalvero rewrites whole (Variable, Alarm,
// the device-folder tables) and for the current alarm list, which only Kalvero reads.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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
// of that exact name of another kind (a folder, which holds no table and is set aside as a
// damaged file is); nothing when there is neither.
std::optional<std::filesystem::path> tableEntry(const std::filesystem::path& folder, const std::string& fileName);
// Whether anything is at the path: a file, a folder, even a link to nothing.
bool entryExists(const std::filesystem::path& path);

// The extended SQLite result code of the connection's last failure.
int lastErrorCode(const platform::tables::Database& db);

// Moves a damaged table file aside under a name that says so and when (now, a date-time):
// "D2026-12.DB" becomes "D2026-12.damaged-20261214-120500.DB" ("-2" and on when taken), its
// -wal, -shm and -journal going along so that the sqlite3 shell can still recover it. The new
// path; nothing with the reason appended to `why` when it cannot be moved. A file already gone
// gives its own path back.
std::optional<std::filesystem::path> moveTableAside(const std::filesystem::path& file, double now,
                                                    std::string& why);

} // namespace kalvero
