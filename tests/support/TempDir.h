#pragma once
// Plumbing shared by the tests: a temporary folder removed with its object, and running a
// shell command for its standard output and exit status.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace test_support {

// A fresh folder named `prefix` plus a unique suffix under `parent` (created if missing),
// removed with everything in it when the object goes.
class TempDir {
public:
    explicit TempDir(std::string_view prefix = "test",
                     const std::filesystem::path& parent = std::filesystem::temp_directory_path())
    {
        std::filesystem::create_directories(parent);
        std::string tmpl = (parent / (std::string(prefix) + ".XXXXXX")).string();
        if (::mkdtemp(tmpl.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed for " + tmpl);
        path_ = tmpl;
    }
    ~TempDir()
    {
        // Tests take rights away to provoke failures; give them back so the folder goes.
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(
                 path_, std::filesystem::directory_options::skip_permission_denied, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->is_directory(ec) && !it->is_symlink(ec))
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ec);
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The full name of `name` in the folder.
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

struct CommandResult {
    bool started = false; // popen succeeded
    int status = -1;      // exit status, or -1 when the command did not exit normally
    std::string out;      // standard output
};

// Runs `cmd` through the shell and collects its standard output and exit status.
inline CommandResult RunCommand(const std::string& cmd)
{
    CommandResult r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p)
        return r;
    r.started = true;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// The standard output of `cmd`, or "<popen failed>" when it could not be started.
inline std::string CommandOutput(const std::string& cmd)
{
    CommandResult r = RunCommand(cmd);
    return r.started ? std::move(r.out) : std::string("<popen failed>");
}

} // namespace test_support
