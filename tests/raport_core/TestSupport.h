#pragma once
// Small helpers of the report core tests: a temporary folder, running a command, and data folders
// written through the table layer.
#include "common/archive/Archive.h"
#include "platform/tables/Tables.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <tuple>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>

namespace testsupport {

namespace fs = std::filesystem;

struct TempFolder : test_support::TempDir {
    TempFolder() : TempDir("raport-core-test") {}
};

using test_support::CommandResult;

// Runs a shell command and returns its exit status and standard output.
inline CommandResult run(const std::string& cmd) { return test_support::RunCommand(cmd); }

inline std::string quote(const fs::path& p) { return "'" + p.string() + "'"; }

inline std::vector<uint8_t> readBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What a folder holds: each entry's bytes and change time, so that a folder left as it was found
// can be told from one a reader wrote into or made a file in.
struct FolderEntry {
    std::vector<uint8_t> bytes;
    int64_t mtime = 0; // nanoseconds
    bool operator==(const FolderEntry&) const = default;
};
using FolderState = std::map<std::string, FolderEntry>;

inline FolderState folderState(const fs::path& folder)
{
    FolderState state;
    for (const auto& e : fs::directory_iterator(folder)) {
        struct stat st {};
        if (::lstat(e.path().c_str(), &st) != 0)
            continue;
        FolderEntry& entry = state[e.path().filename().string()];
        entry.mtime = int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
        if (S_ISREG(st.st_mode))
            entry.bytes = readBytes(e.path());
    }
    return state;
}

// The names of the entries made, removed or changed between two states of a folder.
inline std::vector<std::string> changedEntries(const FolderState& before, const FolderState& after)
{
    std::vector<std::string> names;
    for (const auto& [name, entry] : before)
        if (const auto it = after.find(name); it == after.end() || !(it->second == entry))
            names.push_back(name);
    for (const auto& [name, entry] : after)
        if (!before.contains(name))
            names.push_back(name);
    return names;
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

// An Alarm table and the alarm history months of a data folder: history rows (time, Id, Event),
// alarm rows (Id, Pr, Group, Name), and the alarm rows' descriptions in order ("opis" for those
// not given).
inline void writeAlarmFolder(const fs::path& data, const std::vector<std::array<int64_t, 3>>& history,
                      const std::vector<std::tuple<int64_t, int64_t, const char*, const char*>>& alarms,
                      const std::vector<std::string>& descriptions = {})
{
    using namespace platform::tables;
    std::map<std::pair<int, int>, std::vector<std::array<int64_t, 3>>> byMonth;
    for (const auto& h : history) {
        const auto ym = archive::YearMonth::of(h[0]);
        byMonth[{ym.year, ym.month}].push_back(h);
    }
    for (const auto& [ym, rows] : byMonth) {
        const std::string name = archive::alarmTableName({ym.first, ym.second});
        const TableLayout l = archive::alarmHistoryLayout(name);
        Database db;
        ASSERT_TRUE(openTableFile(db, data / archive::tableFileName(name), Database::Mode::CreateAnew, &l))
            << db.error();
        Appender a;
        ASSERT_TRUE(a.open(db, l)) << a.error();
        for (const auto& h : rows) {
            const Value v[] = {h[0], h[1], h[2]};
            ASSERT_TRUE(a.append(v)) << a.error();
        }
    }
    const TableLayout l = archive::alarmLayout();
    Database db;
    ASSERT_TRUE(openTableFile(db, data / archive::tableFileName(archive::kAlarmTable), Database::Mode::CreateAnew, &l))
        << db.error();
    Appender a;
    ASSERT_TRUE(a.open(db, l)) << a.error();
    for (size_t i = 0; i < alarms.size(); ++i) {
        const auto& [id, pr, group, name] = alarms[i];
        const std::string_view descript = i < descriptions.size() ? std::string_view(descriptions[i]) : "opis";
        const Value v[] = {id, pr, std::string_view(group), std::string_view(name), descript};
        ASSERT_TRUE(a.append(v)) << a.error();
    }
}

} // namespace testsupport
