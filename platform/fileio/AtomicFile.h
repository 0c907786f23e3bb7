#pragma once
// Whole-file reads and crash-safe whole-file writes for the program's own binary files
// (configuration, values, screens). A file is written to a temporary file in the same folder,
// flushed to disk and renamed over the old one, so a crash or a full disk leaves either the
// old file or the new one, never half of one.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fileio/FileProblem.h"

namespace platform {

// Every file the programs create is opened with this mode and the user's umask takes off the
// rest (0644 under umask 022, 0640 under 027), as any program of the desktop does; a file that
// is replaced keeps the mode it had.
inline constexpr unsigned kNewFileMode = 0666;

// Replaces the file at path with bytes. False on any failure, with the reason in *error when
// given (in Polish); the old file is then unchanged and no temporary file is left behind. A
// replaced file keeps its permissions.
//
// Only a regular file that may be read and written, or nothing, is replaced: a link loop, a
// link to nothing, a folder, a device or a file without permission at path fails the write and
// stays as it is, never taken for a missing file. A link to a file writes the file it leads
// to, so the link stays.
//
// Temporary files are named ".<name>.tmp<pid>-<n>". A process killed between creating one and
// renaming it leaves it behind, so each write first removes the temporary files in its folder
// that belong to this user and to a process that is no longer running.
bool writeFileAtomic(const std::string& path, std::span<const uint8_t> bytes,
                     std::string* error = nullptr);

// What failed of a write, for callers that tell the user in their own words.
struct AtomicWriteError {
    enum class Step : uint8_t { None, NoFileName, CreateTemporary, Write, Flush, Close, Replace };
    Step step = Step::None;
    int err = 0; // the errno of the step, 0 when there is none
    // With Step::Replace: what stands at the path in place of a file that could be replaced
    // (err then holds the matching errno); None when the rename itself failed.
    FileProblem problem = FileProblem::None;
};
bool writeFileAtomic(const std::string& path, std::span<const uint8_t> bytes, AtomicWriteError& error);

// Creates an empty file of an unused name "<prefix><random letters><suffix>" in folder, never
// over anything that stands there, with kNewFileMode (a temporary file's usual 0600 would leave
// a file handed to the user unreadable to those the umask lets read it). Its path, or an empty
// text with the reason in *error when given (in Polish).
std::string createUniqueFile(const std::string& folder, std::string_view prefix, std::string_view suffix,
                             std::string* error = nullptr);

// The whole content of a regular file; nullopt when it does not exist or cannot be read.
std::optional<std::vector<uint8_t>> readFile(const std::string& path);

// The whole content of a regular file, or why there is none: problem is Missing when nothing
// is at the path, another problem when something is there that cannot be read (the bytes are
// then empty). A pipe or a device is never opened, so it cannot hold the caller.
struct FileContent {
    std::vector<uint8_t> bytes;
    FileProblem problem = FileProblem::None;
};
FileContent readFileOrProblem(const std::string& path);

// True when path names an existing file (of any kind).
bool fileExists(const std::string& path);

} // namespace platform
