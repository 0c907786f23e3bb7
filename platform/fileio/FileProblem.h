#pragma once
// What stands at a path that the program is about to open as a file. A link loop, a link to
// nothing or a folder in place of a file must be told to the user by name, not taken for a
// missing file and silently replaced by defaults.
#include <cstdint>
#include <filesystem>
#include <string>

namespace platform {

enum class FileProblem : uint8_t {
    None,         // a regular file that can be opened (and written, when that was asked)
    Missing,      // nothing at the path
    LinkLoop,     // symbolic links that lead back to themselves
    DanglingLink, // a symbolic link whose target does not exist
    Folder,       // a folder where the file should be
    NotAFile,     // a device, a pipe or a socket
    NoAccess,     // the file's permissions refuse it
    Unreadable    // any other failure of the system
};

// Looks at path without opening it; forWriting asks for write access as well.
FileProblem fileProblem(const std::filesystem::path& path, bool forWriting = false);

// Something stands at the path that cannot be used as the file: neither a usable file nor
// nothing at all, so it must be told rather than taken for a missing file.
inline bool blocksFile(FileProblem problem)
{
    return problem != FileProblem::None && problem != FileProblem::Missing;
}

// The reason in Polish (UTF-8), for messages like "Nie można otworzyć pliku X: <reason>";
// empty for None and Missing.
std::string fileProblemText(FileProblem problem);

} // namespace platform
