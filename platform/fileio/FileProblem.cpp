#include "platform/fileio/FileProblem.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// A failed lstat or stat: `absent` is what "no such entry" means at that step (nothing at the
// path, or a link whose target is missing).
FileProblem problemOfErrno(int err, FileProblem absent)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return absent;
    case ELOOP:
        return FileProblem::LinkLoop; // the link, or a folder on the way, leads back to itself
    case EACCES:
        return FileProblem::NoAccess;
    default:
        return FileProblem::Unreadable;
    }
}

} // namespace

FileProblem fileProblem(const std::filesystem::path& path, bool forWriting)
{
    struct stat own {};
    if (::lstat(path.c_str(), &own) != 0)
        return problemOfErrno(errno, FileProblem::Missing);
    struct stat target = own;
    if (S_ISLNK(own.st_mode) && ::stat(path.c_str(), &target) != 0)
        return problemOfErrno(errno, FileProblem::DanglingLink);
    if (S_ISDIR(target.st_mode))
        return FileProblem::Folder;
    if (!S_ISREG(target.st_mode))
        return FileProblem::NotAFile;
    // The rights the process opens files with (its effective ids and capabilities), as open()
    // checks them, not those of the user who started it.
    if (::faccessat(AT_FDCWD, path.c_str(), forWriting ? R_OK | W_OK : R_OK, AT_EACCESS) != 0)
        return errno == EACCES || errno == EROFS || errno == EPERM ? FileProblem::NoAccess : FileProblem::Unreadable;
    return FileProblem::None;
}

std::string fileProblemText(FileProblem problem)
{
    switch (problem) {
    case FileProblem::None:
    case FileProblem::Missing:
        return {};
    case FileProblem::LinkLoop:
        return "pętla dowiązań symbolicznych";
    case FileProblem::DanglingLink:
        return "dowiązanie symboliczne do nieistniejącego pliku";
    case FileProblem::Folder:
        return "w miejscu pliku jest folder";
    case FileProblem::NotAFile:
        return "to nie jest zwykły plik";
    case FileProblem::NoAccess:
        return "brak uprawnień do pliku";
    case FileProblem::Unreadable:
        return "błąd odczytu pliku";
    }
    return {};
}

} // namespace platform
