#pragma once
// Shared helpers of the configuration file tests: fixtures made by make_configs.py, a
// temporary folder, and the tool.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kalvero/model/System.h"
#include "platform/ansi/Cp1250.h"
#include "tests/support/TempDir.h"

namespace kalvero::test {

inline std::string FixturePath(const std::string& name) { return std::string(CONFIG_FIXTURE_DIR) + "/" + name; }

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

inline std::vector<uint8_t> Fixture(const std::string& name) { return ReadBytes(FixturePath(name)); }

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::string Ansi(std::string_view utf8) { return platform::utf8ToCp1250(utf8); }

// Serial numbers come from a program-wide counter; the fixtures store 0.
inline void ZeroSerials(TZmienna* first)
{
    for (TZmienna* o = first; o; o = o->Next()) {
        o->serial = 0;
        if (dynamic_cast<TSlownik*>(o))
            ZeroSerials(o->FirstChild(0));
    }
}

// A fresh folder under the build tree, removed with the object.
class TempDir : public test_support::TempDir {
public:
    TempDir()
        : test_support::TempDir("tmp", std::string(KALVERO_BINARY_DIR) + "/tests/config")
        , path_(test_support::TempDir::path().string())
    {
    }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }
    // Names in the folder, hidden ones included.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(path_))
            names.push_back(e.path().filename().string());
        return names;
    }

private:
    std::string path_;
};

struct ToolResult {
    int exitCode = -1;
    std::string out;
};

// Runs the tool with the arguments (each passed as one word) and collects its standard output.
inline ToolResult RunTool(const std::vector<std::string>& args)
{
    std::string cmd = "'" + std::string(KALVERO_CFG_TOOL) + "'";
    for (const std::string& a : args) {
        cmd += " '";
        for (char c : a)
            cmd += c == '\'' ? std::string("'\\''") : std::string(1, c);
        cmd += "'";
    }
    cmd += " 2>/dev/null";
    test_support::CommandResult run = test_support::RunCommand(cmd);
    return ToolResult{run.status, std::move(run.out)};
}

} // namespace kalvero::test
