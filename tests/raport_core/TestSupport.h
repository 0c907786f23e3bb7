#pragma once
// Small helpers of the report core tests: a temporary folder, running a command, and data folders
// written through the table layer.
#include "common/archive/Archive.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace testsupport {

namespace fs = std::filesystem;

class TempFolder {
public:
    TempFolder()
    {
        std::string p = (fs::temp_directory_path() / "raport-core-test.XXXXXX").string();
        path_ = ::mkdtemp(p.data());
    }
    ~TempFolder()
    {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

struct CommandResult {
    int status = -1;
    std::string out;
};

// Runs a shell command and returns its exit status and standard output.
inline CommandResult run(const std::string& cmd)
{
    CommandResult r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

inline std::string quote(const fs::path& p) { return "'" + p.string() + "'"; }

inline std::vector<uint8_t> readBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Sample {
    archive::TimeMs time;
    int32_t id;
    double value;
};

// Writes the samples into the monthly tables of a folder, each into the month of its time.
inline void writeSamples(const fs::path& folder, const std::vector<Sample>& samples)
{
    std::map<std::pair<int, int>, std::vector<Sample>> byMonth;
    for (const Sample& s : samples) {
        const auto m = archive::YearMonth::of(s.time);
        byMonth[{m.year, m.month}].push_back(s);
    }
    for (const auto& [ym, rows] : byMonth) {
        archive::DataTableWriter w;
        ASSERT_TRUE(w.open(folder, {ym.first, ym.second})) << w.error();
        ASSERT_TRUE(w.begin());
        for (const Sample& s : rows)
            ASSERT_TRUE(w.append(s.time, s.id, s.value)) << w.error();
        ASSERT_TRUE(w.commit());
    }
}

// An existing month table without rows.
inline void writeEmptyMonth(const fs::path& folder, archive::YearMonth m)
{
    archive::DataTableWriter w;
    ASSERT_TRUE(w.open(folder, m)) << w.error();
}

} // namespace testsupport
