#pragma once
// Which files of a folder anybody opened while the watch lasts (inotify), and a folder of files
// that a window listing it must not open: a named pipe, whose read waits for a writer as
// /proc/kmsg waits for the kernel, and files whose names tell nothing of their contents, so
// that a guess of their types would have to read them.
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>

namespace test_support {

class OpenedFiles {
public:
    explicit OpenedFiles(const std::filesystem::path& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd_ < 0 || ::inotify_add_watch(fd_, folder.c_str(), IN_OPEN) < 0)
            throw std::runtime_error("inotify on " + folder.string() + ": " + std::strerror(errno));
    }
    ~OpenedFiles() { ::close(fd_); }
    OpenedFiles(const OpenedFiles&) = delete;
    OpenedFiles& operator=(const OpenedFiles&) = delete;

    // The names opened so far; the folder itself, opened to list it, is no name.
    const std::set<std::string>& Names()
    {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                if (e->len > 0 && !(e->mask & IN_ISDIR))
                    names_.insert(e->name);
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        return names_;
    }

private:
    int fd_;
    std::set<std::string> names_;
};

// The files laid out in `folder`, none of which a listing may open; their names.
inline std::set<std::string> LayOutFilesNotToRead(const std::filesystem::path& folder)
{
    const std::set<std::string> names = {"potok", "kmsg", "notatka", "skrypt", "tabela.rap", "opis.txt"};
    if (::mkfifo((folder / "potok").c_str(), 0644) != 0)
        throw std::runtime_error("mkfifo in " + folder.string() + ": " + std::strerror(errno));
    std::ofstream(folder / "kmsg") << "<6>[    0.000000] Linux\n";
    std::ofstream(folder / "notatka") << "zwykły tekst\n";
    std::ofstream(folder / "skrypt") << "#!/bin/sh\necho\n";
    std::ofstream(folder / "tabela.rap") << "\x01\x02";
    std::ofstream(folder / "opis.txt") << "opis\n";
    return names;
}

} // namespace test_support
