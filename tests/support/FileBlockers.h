#pragma once
// What can stand where a program expects one of its files without being a missing file (a
// link loop, a link to nothing, a folder, a file without permission), and a snapshot of a
// folder entry, to check that the program left such an entry exactly as it was.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fileio/FileProblem.h"

namespace test_support {

struct FileBlocker {
    const char* what;
    void (*make)(const std::filesystem::path& file);
    platform::FileProblem problem;
};

inline const std::vector<FileBlocker>& FileBlockers()
{
    namespace fs = std::filesystem;
    static const std::vector<FileBlocker> blockers = [] {
        std::vector<FileBlocker> list = {
            {"a link to itself", [](const fs::path& p) { fs::create_symlink(p.filename(), p); },
             platform::FileProblem::LinkLoop},
            {"a link to nothing", [](const fs::path& p) { fs::create_symlink("nothing-here", p); },
             platform::FileProblem::DanglingLink},
            // Not empty, so that a removal would show.
            {"a folder",
             [](const fs::path& p) {
                 fs::create_directory(p);
                 std::ofstream(p / "inside") << "kept";
             },
             platform::FileProblem::Folder},
        };
        // Permissions do not hold the superuser back.
        if (::geteuid() != 0)
            list.push_back({"a file without permission",
                            [](const fs::path& p) {
                                std::ofstream(p) << "kept";
                                fs::permissions(p, fs::perms::none);
                            },
                            platform::FileProblem::NoAccess});
        return list;
    }();
    return blockers;
}

// The kind of a folder entry (links not followed), a link's target, a folder's names, a file's
// size and permissions.
struct EntrySnapshot {
    std::filesystem::file_type type = std::filesystem::file_type::none;
    std::string target;
    std::vector<std::string> names;
    uintmax_t size = 0;
    std::filesystem::perms perms = std::filesystem::perms::unknown;
    bool operator==(const EntrySnapshot&) const = default;
};

inline EntrySnapshot Snapshot(const std::filesystem::path& entry)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    EntrySnapshot s;
    s.type = fs::symlink_status(entry, ec).type();
    if (s.type == fs::file_type::symlink)
        s.target = fs::read_symlink(entry, ec).string();
    if (s.type == fs::file_type::directory)
        for (const auto& e : fs::directory_iterator(entry, ec))
            s.names.push_back(e.path().filename().string());
    std::sort(s.names.begin(), s.names.end());
    if (s.type == fs::file_type::regular) {
        s.size = fs::file_size(entry, ec);
        s.perms = fs::symlink_status(entry, ec).permissions();
    }
    return s;
}

} // namespace test_support
