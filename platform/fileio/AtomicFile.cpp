#include "platform/fileio/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool writeAll(int fd, const uint8_t* p, size_t n, int& err)
{
    for (size_t done = 0; done < n;) {
        ssize_t w = ::write(fd, p + done, n - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            err = w < 0 ? errno : ENOSPC;
            return false;
        }
        done += static_cast<size_t>(w);
    }
    return true;
}

// The process id in a temporary file name ".<name>.tmp<pid>-<n>", or 0 when the name is not
// one of ours.
pid_t temporaryOwner(const std::string& name)
{
    if (name.size() < 2 || name[0] != '.')
        return 0;
    const size_t dash = name.rfind('-');
    const size_t tmp = name.rfind(".tmp", dash);
    if (dash == std::string::npos || tmp == std::string::npos || tmp == 0 || dash + 1 == name.size())
        return 0;
    for (size_t i = dash + 1; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9')
            return 0;
    pid_t pid = 0;
    for (size_t i = tmp + 4; i < dash; ++i) {
        if (name[i] < '0' || name[i] > '9' || pid > 100'000'000)
            return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    return pid;
}

void removeStaleTemporaries(const std::filesystem::path& dir)
{
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const pid_t pid = temporaryOwner(name);
        if (pid <= 0 || pid == ::getpid())
            continue;
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid())
            continue;
        // A live process (or one of another user, EPERM) may still rename its file.
        if (::kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        ::unlink(it->path().c_str());
    }
}

// The errno that stands for what is at a path in place of a file.
int ProblemErrno(FileProblem problem)
{
    switch (problem) {
    case FileProblem::None: return 0;
    case FileProblem::Missing: return ENOENT;
    case FileProblem::LinkLoop: return ELOOP;
    case FileProblem::DanglingLink: return ENOENT;
    case FileProblem::Folder: return EISDIR;
    case FileProblem::NotAFile: return EINVAL;
    case FileProblem::NoAccess: return EACCES;
    case FileProblem::Unreadable: return EIO;
    }
    return EIO;
}

} // namespace

bool writeFileAtomic(const std::string& path, std::span<const uint8_t> bytes, AtomicWriteError& error)
{
    using Step = AtomicWriteError::Step;
    auto fail = [&error](Step step, int err) {
        error = AtomicWriteError{step, err, FileProblem::None};
        return false;
    };
    error = {};
    std::filesystem::path target(path);
    std::string base = target.filename().string();
    if (base.empty())
        return fail(Step::NoFileName, 0);
    // A rename would put the new file in place of whatever stands there: a link loop, a link to
    // nothing or a folder would be lost without a word, so only a file (or nothing) is replaced.
    const FileProblem problem = fileProblem(target, true);
    if (blocksFile(problem)) {
        error = AtomicWriteError{Step::Replace, ProblemErrno(problem), problem};
        return false;
    }
    // A link to a file: the file it leads to is written and the link stays.
    struct stat own {};
    if (problem == FileProblem::None && ::lstat(target.c_str(), &own) == 0 && S_ISLNK(own.st_mode)) {
        char* real = ::realpath(target.c_str(), nullptr);
        if (!real)
            return fail(Step::Replace, errno);
        target = real;
        std::free(real);
        base = target.filename().string();
    }
    std::filesystem::path dir = target.parent_path();
    if (dir.empty())
        dir = ".";
    removeStaleTemporaries(dir);

    // The temporary file lives in the target's folder: rename() replaces atomically only
    // within one file system.
    static std::atomic<unsigned> counter{0};
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = (dir / ("." + base + ".tmp" + std::to_string(::getpid()) + "-" +
                      std::to_string(counter.fetch_add(1))))
                  .string();
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
        if (fd < 0 && errno != EEXIST)
            return fail(Step::CreateTemporary, errno);
    }
    if (fd < 0)
        return fail(Step::CreateTemporary, EEXIST);

    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        (void)::fchmod(fd, st.st_mode & 07777);

    int err = 0;
    Step failed = Step::None;
    if (!writeAll(fd, bytes.data(), bytes.size(), err))
        failed = Step::Write;
    else if (::fsync(fd) != 0) {
        err = errno;
        failed = Step::Flush;
    }
    if (::close(fd) != 0 && failed == Step::None) {
        err = errno;
        failed = Step::Close;
    }
    if (failed == Step::None && ::rename(tmp.c_str(), target.c_str()) != 0) {
        err = errno;
        failed = Step::Replace;
    }
    if (failed != Step::None) {
        ::unlink(tmp.c_str());
        return fail(failed, err);
    }
    // Make the rename itself durable; a failure here no longer endangers the old content.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        (void)::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

namespace {

// A switch rather than a table indexed by the step: a step added later cannot read past it.
const char* StepText(AtomicWriteError::Step step)
{
    using Step = AtomicWriteError::Step;
    switch (step) {
    case Step::None: break;
    case Step::NoFileName: return "brak nazwy pliku";
    case Step::CreateTemporary: return "nie można utworzyć pliku tymczasowego";
    case Step::Write: return "błąd zapisu";
    case Step::Flush: return "nie można zapisać danych na dysk";
    case Step::Close: return "nie można zamknąć pliku tymczasowego";
    case Step::Replace: return "nie można zastąpić pliku";
    }
    return "";
}

// The system's reason, in Polish where the user can act on it.
std::string ReasonText(int err)
{
    switch (err) {
    case EACCES:
    case EPERM: return "brak uprawnień";
    case ENOSPC:
    case EDQUOT: return "brak miejsca na dysku";
    case EROFS: return "dysk jest tylko do odczytu";
    case ENOENT: return "folder nie istnieje";
    default: return std::strerror(err);
    }
}

std::string WriteErrorText(const AtomicWriteError& e)
{
    if (e.problem != FileProblem::None)
        return fileProblemText(e.problem);
    std::string text = StepText(e.step);
    if (e.err)
        text += ": " + ReasonText(e.err);
    return text;
}

} // namespace

bool writeFileAtomic(const std::string& path, std::span<const uint8_t> bytes, std::string* error)
{
    AtomicWriteError e;
    if (writeFileAtomic(path, bytes, e))
        return true;
    if (error)
        *error = WriteErrorText(e);
    return false;
}

std::string createUniqueFile(const std::string& folder, std::string_view prefix, std::string_view suffix,
                             std::string* error)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::atomic<unsigned> counter{0};
    // Unpredictable names, so that another user of a shared folder cannot take them in advance;
    // O_EXCL refuses whatever stands there anyway, a link included.
    std::random_device random;
    const std::filesystem::path dir = folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder);
    int err = EEXIST;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const unsigned long long seed = (static_cast<unsigned long long>(random()) << 32) ^ random() ^
                                        (static_cast<unsigned long long>(::getpid()) << 16) ^ counter.fetch_add(1);
        std::string name(prefix);
        for (unsigned long long v = seed, i = 0; i < 8; ++i, v /= sizeof kLetters - 1)
            name += kLetters[v % (sizeof kLetters - 1)];
        name += suffix;
        const std::string path = (dir / name).string();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        err = errno;
        if (err != EEXIST)
            break;
    }
    if (error)
        *error = ReasonText(err);
    return {};
}

std::optional<std::vector<uint8_t>> readFile(const std::string& path)
{
    // Non-blocking: opening a pipe must not wait for a writer; a regular file reads as usual.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<uint8_t> data;
    data.reserve(static_cast<size_t>(st.st_size));
    uint8_t buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        data.insert(data.end(), buf, buf + n);
    }
    ::close(fd);
    return data;
}

FileContent readFileOrProblem(const std::string& path)
{
    FileContent content;
    content.problem = fileProblem(path);
    if (content.problem != FileProblem::None)
        return content;
    std::optional<std::vector<uint8_t>> bytes = readFile(path);
    if (!bytes) {
        // Changed since it was looked at, or a failure of the read itself.
        content.problem = fileProblem(path);
        if (content.problem == FileProblem::None)
            content.problem = FileProblem::Unreadable;
        return content;
    }
    content.bytes = std::move(*bytes);
    return content;
}

bool fileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace platform
