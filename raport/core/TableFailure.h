#pragma once
// Why a table file could not be opened or read, in Polish for the user's messages. SQLite's own
// words are English and may carry the path, so they never reach a message box.
#include <filesystem>
#include <string>

namespace raport {

// What stands at `file` in place of a usable one (nothing at all, a folder, a link to nothing),
// else the damage or the lock that SQLite's result code `sqliteCode` tells, else a read error.
// `forWriting` asks for write access to the file as well.
std::string tableFailureReason(const std::filesystem::path& file, int sqliteCode, bool forWriting = false);

} // namespace raport
