/*
 * Builds the per-user socket folder and the socket paths, and opens the listening and connecting
 * Unix stream sockets used by both sides. Before binding, ListenAt uses ConnectTo on an existing
 * socket file to tell a live server from a stale file. Both return a descriptor or a negative
 * errno.
 */
#include "platform/dde/DdeSocket.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/ansi/Cp1250.h"

namespace platform::dde {

namespace {

// Negative errno to return as a result; -EIO when errno was left 0, so a failure never looks like
// a valid descriptor.
int Err() { return -(errno ? errno : EIO); }

bool Fail(std::string* error, std::string why)
{
    if (error)
        *error = std::move(why);
    return false;
}

// Rejects a path whose length plus the terminating zero does not fit sun_path; the memcpy copies
// that zero too.
bool FillAddress(const std::filesystem::path& path, sockaddr_un& addr)
{
    const std::string& p = path.native();
    if (p.empty() || p.size() >= sizeof addr.sun_path)
        return false;
    addr = {};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
    return true;
}

} // namespace

std::filesystem::path DefaultSocketFolder()
{
    // A relative or empty runtime folder is ignored, and a folder under /tmp named with the user
    // id is used instead.
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && run[0] == '/')
        return std::filesystem::path(run) / "kalvero-dde";
    return std::filesystem::path("/tmp") / ("kalvero-dde-" + std::to_string(::getuid()));
}

bool PrepareSocketFolder(const std::filesystem::path& folder, std::string* error)
{
    // EEXIST is accepted because the existing folder is checked next.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return Fail(error, "cannot create " + folder.string() + ": " + std::strerror(errno));
    struct stat st{};
    // lstat, so a symbolic link in the folder's place is seen as a link and rejected, not
    // followed.
    if (::lstat(folder.c_str(), &st) != 0)
        return Fail(error, "cannot read " + folder.string() + ": " + std::strerror(errno));
    // Under /tmp anybody could have made the folder first: it must be ours and a real folder.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return Fail(error, folder.string() + " is not a private folder of this user");
    // mkdir's mode is reduced by the umask and an existing folder may be wider, so the mode is set
    // to exactly 0700.
    if ((st.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
        return Fail(error, "cannot protect " + folder.string() + ": " + std::strerror(errno));
    return true;
}

std::filesystem::path SocketPath(const std::filesystem::path& folder, std::string_view service)
{
    if (service.empty() || service.find('/') != std::string_view::npos
        || service.find('\0') != std::string_view::npos || service == "." || service == "..")
        return {};
    // Lower-casing makes the service name case-insensitive, so client and server meet at one file.
    std::filesystem::path p = folder / (ansiLowerCase(service) + ".dde");
    sockaddr_un addr;
    return FillAddress(p, addr) ? p : std::filesystem::path();
}

int ListenAt(const std::filesystem::path& path, std::string* error)
{
    sockaddr_un addr;
    if (!FillAddress(path, addr)) {
        Fail(error, "socket path too long");
        return -ENAMETOOLONG;
    }
    struct stat st{};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            Fail(error, path.string() + " exists and is no socket");
            return -EADDRINUSE;
        }
        // A successful connect proves a live server; any failure is taken as stale, and the file
        // is removed.
        int probe = ConnectTo(path);
        if (probe >= 0) {
            ::close(probe);
            Fail(error, "another server publishes " + path.string());
            return -EADDRINUSE;
        }
        ::unlink(path.c_str()); // stale: its server is gone
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        int e = Err();
        Fail(error, std::string("socket: ") + std::strerror(-e));
        return e;
    }
    // The file is narrowed to 0600 right after bind, before listen.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::chmod(path.c_str(), 0600) != 0
        || ::listen(fd, 16) != 0) {
        int e = Err();
        Fail(error, path.string() + ": " + std::strerror(-e));
        ::close(fd);
        return e;
    }
    return fd;
}

int ConnectTo(const std::filesystem::path& path)
{
    sockaddr_un addr;
    if (!FillAddress(path, addr))
        return -ENAMETOOLONG;
    // Non-blocking: a server that stopped accepting (full backlog) gives -EAGAIN at once
    // instead of holding the caller.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Err();
    int r;
    do {
        // Retried on EINTR; any other failure, including EAGAIN from a full backlog, is returned
        // as -errno.
        r = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        int e = Err();
        ::close(fd);
        return e;
    }
    return fd;
}

} // namespace platform::dde
