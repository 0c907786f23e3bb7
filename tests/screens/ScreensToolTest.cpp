// kalvero-cfg's screens mode: a file built by the class library's converters is dumped and
// rewritten byte for byte; a damaged record is named after what could be read; the demo's
// screens bind to the demo's variables.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file. A file that cannot be opened gives an empty vector.
std::vector<uint8_t> Bytes(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// The tool's exit status and its standard output followed by its error output.
test_support::CommandResult Tool(const std::string& args)
{
    // The tool's path is quoted for the shell, and the error output is folded into out.
    return test_support::RunCommand("'" + std::string(KALVERO_CFG_TOOL) + "' screens " + args + " 2>&1");
}

const fs::path kFromText = fs::path(KALVERO_SOURCE_DIR) / "tests/screens/peer/from-text.gfc";

TEST(ScreensTool, RoundTripAndDumpOfAFileFromTheConverters)
{
    test_support::TempDir dir;
    const std::string out = (dir.path() / "out.gfc").string();
    // A roundtrip must give back the converters' file byte for byte.
    const auto r = Tool("roundtrip '" + kFromText.string() + "' '" + out + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(Bytes(out), Bytes(kFromText));

    const auto dump = Tool("dump '" + kFromText.string() + "'");
    ASSERT_EQ(dump.status, 0) << dump.out;
    // Indentation carries the nesting: pages by two spaces, a panel by six, its child by eight.
    for (const char* expected : {"windows 1\n", "window 1 name=\"Hala\" caption=\"Hala główna\" pages=1\n",
                                 "  page 0 \"Kotłownia\"\n", "TPGauge PGauge1 Left=8 Top=16",
                                 "MinValue=150 MaxValue=200.5 Progress=170", "Font.Style=[fsBold, fsItalic]",
                                 "      TPanel Panel1", "        TPCLabel PCLabel1",
                                 "Lines.Strings=(\"10=niski\" \"50=średni\" \"100=wysoki\")"})
        EXPECT_NE(dump.out.find(expected), std::string::npos) << expected << "\n" << dump.out;
}

TEST(ScreensTool, ADamagedRecordIsNamedAfterWhatWasRead)
{
    test_support::TempDir dir;
    std::vector<uint8_t> file = Bytes(kFromText);
    const std::vector<uint8_t> one = file;
    // A second copy of the file, minus its last five bytes, is appended. The second window's
    // record then starts at one.size() and is cut short.
    file.insert(file.end(), one.begin(), one.end() - 5);
    const fs::path damaged = dir.path() / "damaged.gfc";
    std::ofstream(damaged, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                   static_cast<std::streamsize>(file.size()));

    const auto dump = Tool("dump '" + damaged.string() + "'");
    // The first window is still dumped before the damaged one is named, and the exit status is 3.
    EXPECT_EQ(dump.status, 3);
    EXPECT_NE(dump.out.find("window 1 name=\"Hala\""), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("screen window 2 (record at byte " + std::to_string(one.size()) + ") is damaged"),
              std::string::npos)
        << dump.out;

    const fs::path out = dir.path() / "out.gfc";
    const auto round = Tool("roundtrip '" + damaged.string() + "' '" + out.string() + "'");
    EXPECT_EQ(round.status, 3);
    // A damaged input gives status 3 and leaves no output file.
    EXPECT_FALSE(fs::exists(out)) << "nothing is written from a damaged file";

    // A missing file gives 2. No file argument gives 64.
    EXPECT_EQ(Tool("dump '" + (dir.path() / "missing.gfc").string() + "'").status, 2);
    EXPECT_EQ(Tool("dump").status, 64);
}

TEST(ScreensTool, DemoScreensShowTheDemoVariables)
{
    test_support::TempDir dir;
    const fs::path root = dir.path() / "demo";
    // The demo tool builds a demo tree under root, with its output discarded. Its screens file is
    // then dumped.
    ASSERT_EQ(test_support::RunCommand("'" + std::string(KALVERO_DEMO_TOOL) + "' '" + root.string() + "' >/dev/null 2>&1")
                  .status,
              0);
    const auto dump = Tool("dump '" + (root / "Demo/Obrazy.gfc").string() + "'");
    ASSERT_EQ(dump.status, 0) << dump.out;
    for (const char* expected : {"caption=\"Zakład demonstracyjny\" pages=2", "TPGauge PGauge1", "Kind=gkNeedle",
                                 "Hint=\"$Licznik.Curr\"", "Hint=\"$Exp.Podwojona\"", "TPLabel PLabel2",
                                 "Hint=\"$Exp.Zadana\"", "TPCLabel PCLabel1"})
        EXPECT_NE(dump.out.find(expected), std::string::npos) << expected << "\n" << dump.out;
}

} // namespace
