#pragma once
// Why a table file could not be opened or read, in Polish for the user's messages. SQLite's own
// words are English and may carry the path, so they never reach a message box.
#include <filesystem>
#include <string>

namespace platform::tables {
class Cursor;
}

namespace raport {

// What stands at `file` in place of a usable one (nothing at all, a folder, a link to nothing),
// else the damage or the lock that SQLite's result code `sqliteCode` tells, else a read error.
// `forWriting` asks for write access to the file as well.
std::string tableFailureReason(const std::filesystem::path& file, int sqliteCode, bool forWriting = false);

// The message for a table that stands there but could not be read whole, naming its file so the
// user knows which one to recover: "Uszkodzona tabela FILE (why)" when it is damaged, else
// "Nie można odczytać tabeli FILE (why)". `code` is SQLite's result code when `why` is SQLite's
// own message (said in Polish instead), else 0 and `why` stands as it is.
std::string tableReadFailure(const std::filesystem::path& file, const std::string& why, bool damaged, int code = 0);
// The message for a table not read because the -wal beside it is no log of it (pages of another
// size, frames no commit of the file could write, or a log that alone makes the sound file read
// as damaged): the table is not called damaged, the log is named.
std::string foreignLogFailure(const std::filesystem::path& file);
// The same for a cursor over `file` that failed: a row it refused carries its own reason.
std::string cursorReadFailure(const std::filesystem::path& file, const platform::tables::Cursor& c);

} // namespace raport
