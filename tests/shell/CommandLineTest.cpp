// The command lines of the program and of the demo tool: their help in Polish, and an option
// never taken for the name of a folder to lay out.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

struct Answer {
    int status;
    std::string out; // standard output and error together
};

// The command run with `dir` as its working folder.
Answer InFolder(const fs::path& dir, const std::string& command)
{
    const auto r = test_support::RunCommand("cd '" + dir.string() + "' && QT_QPA_PLATFORM=offscreen " + command +
                                            " 2>&1");
    return {r.status, r.out};
}

std::vector<fs::path> Entries(const fs::path& dir)
{
    std::vector<fs::path> e;
    for (const auto& entry : fs::directory_iterator(dir))
        e.push_back(entry.path().filename());
    return e;
}

struct Case {
    const char* name;
    const char* command; // the program's path is put before it
    int status;
    std::vector<const char*> says;
};

class CommandLine : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLine, AnswersInPolishAndLaysOutNothing)
{
    const Case& c = GetParam();
    test_support::TempDir dir("command-line");
    const Answer r = InFolder(dir.path(), c.command);
    EXPECT_EQ(r.status, c.status) << r.out;
    for (const char* text : c.says)
        EXPECT_NE(r.out.find(text), std::string::npos) << "no \"" << text << "\" in:\n" << r.out;
    for (const char* english : {"Usage", "usage", "Displays", "Options", "Unknown", "Program folder", "<dir>"})
        EXPECT_EQ(r.out.find(english), std::string::npos) << english << " in:\n" << r.out;
    // The tool laid out no folder named after the option (and the program wrote nothing).
    EXPECT_TRUE(Entries(dir.path()).empty()) << r.out;
}

const Case kCases[] = {
    {"ProgramHelp", KALVERO_PROGRAM " --help", 0, {"Sposób użycia", "-h, --help", "--program-folder <katalog>"}},
    {"ProgramShortHelp", KALVERO_PROGRAM " -h", 0, {"Sposób użycia", "--program-folder <katalog>"}},
    {"ProgramUnknownOption", KALVERO_PROGRAM " --bogus", 1, {"Nieznana opcja", "Sposób użycia"}},
    {"ProgramFolderWithoutName", KALVERO_PROGRAM " --program-folder", 1, {"--program-folder", "Sposób użycia"}},
    {"ToolHelp", KALVERO_DEMO_TOOL " --help", 0, {"Sposób użycia: kalvero-demo KATALOG", "-h, --help"}},
    {"ToolShortHelp", KALVERO_DEMO_TOOL " -h", 0, {"Sposób użycia: kalvero-demo KATALOG"}},
    {"ToolUnknownOption", KALVERO_DEMO_TOOL " --verbose", 64, {"nieznana opcja \"--verbose\"", "Sposób użycia"}},
    {"ToolWithoutFolder", KALVERO_DEMO_TOOL, 64, {"brak katalogu", "Sposób użycia"}},
    {"ToolTwoFolders", KALVERO_DEMO_TOOL " a b", 64, {"podaj jeden katalog"}},
};

INSTANTIATE_TEST_SUITE_P(Programs, CommandLine, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// After "--" a name that starts like an option is a folder's.
TEST(DemoToolCommandLine, AfterTwoDashesAnOptionLikeNameIsAFolder)
{
    test_support::TempDir dir("command-line");
    const Answer r = InFolder(dir.path(), KALVERO_DEMO_TOOL " -- -demo");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(fs::exists(dir.path() / "-demo" / "Kalvero.ini"));
}

} // namespace
