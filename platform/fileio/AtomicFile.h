#pragma once
// Whole-file reads and crash-safe whole-file writes for the program's own binary files
// (configuration, values, screens). A file is written to a temporary file in the same folder,
// flushed to disk and renamed over the old one, so a crash or a full disk leaves either the
// old file or the new one, never half of one.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

// Replaces the file at path with bytes. False on any failure, with the reason in *error when
// given; the old file is then unchanged and no temporary file is left behind. A replaced file
// keeps its permissions.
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
};
bool writeFileAtomic(const std::string& path, std::span<const uint8_t> bytes, AtomicWriteError& error);

// The whole content of a regular file; nullopt when it does not exist or cannot be read.
std::optional<std::vector<uint8_t>> readFile(const std::string& path);

// True when path names an existing file (of any kind).
bool fileExists(const std::string& path);

} // namespace platform
