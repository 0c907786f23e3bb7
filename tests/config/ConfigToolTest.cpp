// kalvero-cfg: rewriting files byte for byte, new configurations, the dump and formulas
// evaluated on a loaded configuration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "kalvero/model/ConfigFile.h"
#include "kalvero/model/PrototypeRegistry.h"
#include "kalvero/model/System.h"

namespace kalvero {
namespace {

using namespace test;

// Covers new.cfg and each stored file version; any difference in a rewritten file fails the
// comparison below.
TEST(ConfigTool, RoundTripRewritesEveryVersionByteForByte)
{
    TempDir dir;
    for (const char* name : {"new.cfg", "v773.cfg", "v771_2400.cfg", "v771_240.cfg", "v769.cfg"}) {
        SCOPED_TRACE(name);
        const std::string out = dir / name;
        ToolResult r = RunTool({"roundtrip", FixturePath(name), out});
        EXPECT_EQ(r.exitCode, 0);
        // ReadBytes gives an empty vector when the output is absent, so a missing file fails here
        // too.
        EXPECT_EQ(ReadBytes(out), Fixture(name));
    }
}

TEST(ConfigTool, DamagedInputIsNotRewritten)
{
    TempDir dir;
    std::vector<uint8_t> cut = Fixture("v773.cfg");
    // Dropping the last three bytes leaves a file the loader rejects.
    cut.resize(cut.size() - 3);
    WriteBytes(dir / "cut.cfg", cut);
    ToolResult r = RunTool({"roundtrip", dir / "cut.cfg", dir / "out.cfg"});
    EXPECT_EQ(r.exitCode, 2);
    // Exit code 2 comes with no output file at all, so a damaged input never yields a partial
    // rewrite.
    EXPECT_FALSE(std::filesystem::exists(dir / "out.cfg"));
    r = RunTool({"dump", dir / "cut.cfg"});
    EXPECT_EQ(r.exitCode, 2);
    // rfind at position 0 tests for a prefix: the dump of the cut file still starts by reporting
    // load code 4, where a sound file shows "load 0".
    EXPECT_EQ(r.out.rfind("load 4\n", 0), 0u);
}

TEST(ConfigTool, NewConfigurationMatchesTheLayout)
{
    // The tool makes the file in its own process, while this process loads and re-encodes it and
    // so builds its own registry first.
    BuildPrototypeRegistry();
    TempDir dir;
    ASSERT_EQ(RunTool({"new", dir / "Vavizoz.cfg"}).exitCode, 0);
    TSystem sys;
    PortRecords ports = DefaultPortRecords();
    ASSERT_EQ(LoadConfigFile(sys, dir / "Vavizoz.cfg", ports), kConfigOk);
    // The fixture stores serial 0, so counter-assigned serials would otherwise differ from
    // new.cfg.
    ZeroSerials(sys.FirstChild(0));
    EXPECT_EQ(EncodeConfig(sys, ports), Fixture("new.cfg"));
}

TEST(ConfigTool, DumpShowsPortsAndTheTree)
{
    ToolResult r = RunTool({"dump", FixturePath("v773.cfg")});
    ASSERT_EQ(r.exitCode, 0);
    // Each piece is matched as a substring; its newlines and leading spaces pin it to whole lines
    // and to the tree depth, two spaces for a list and four for its members.
    const std::vector<std::string> lines = {
        "load 0\nversion 773\nport-block 5800\nobjects 10\nports\n",
        "\n  2 port=2 baud=2 protocol=2 line=2 timeout=102 reserved=-1 socket=4002 host=\"host2\"\n",
        "\ncounters -1 6 0 0\ntree\n  202 TAlarmy id=0 flags=0x00048 name=\"Alarms\"",
        "\n    10 TAlarm id=1 flags=0x000CA name=\"Over\" desc=\"Przekroczenie mocy\" formula=\"\" config=\"\" "
        "state=1 priority=3 condition=\"$Dev.P>100\" message=\"Moc za duża\"\n",
        "\n    15 TLink id=1 flags=0x000CA name=\"L1\" desc=\"\" formula=\"2*3\" config=\"$Exp.v\\r2*3\"\n",
        "\n    12 TTabela id=0 flags=0x000C8 name=\"Tab\" desc=\"Tabela wartości\" formula=\"\" "
        "config=\"Cols=2\\r$Dev.P\\r$Exp.v\"\n",
        "\n  80 TAbvo id=6 flags=0x000CA name=\"Dev\" desc=\"Miernik parametrów sieci Abvo\" formula=\"\" "
        "config=\"\" address=5 period=2 child=1 port=3 block=50\n",
    };
    for (const std::string& l : lines) {
        SCOPED_TRACE(l);
        EXPECT_NE(r.out.find(l), std::string::npos);
    }
    EXPECT_EQ(r.out.rfind("load 0\n", 0), 0u);
}

TEST(ConfigTool, EvaluatesFormulasOnTheLoadedConfiguration)
{
    // Exp.dat beside the file is restored first, as opening a configuration does.
    TempDir dir;
    WriteBytes(dir / "Vavizoz.cfg", Fixture("v773.cfg"));
    WriteBytes(dir / "Exp.dat", Fixture("values.dat"));
    struct Case {
        std::vector<std::string> args;
        const char* out;
    };
    // Arguments after the formula follow it on the command line; a second one sets the level the
    // evaluation stops at.
    const std::vector<Case> cases = {
        {{"2*3"}, "value 6\nzfError 0\n"},
        {{"1/3"}, "value 0.33333333333333331\nzfError 0\n"},
        {{"$Exp.v*2"}, "value 25\nzfError 0\n"},      // 12.5 from Exp.dat
        {{"$Dev.P"}, "value 0\nzfError 1\n"},         // invalid after loading
        {{"$Dev.nope"}, "value 0\nzfError 1\n"},
        {{"1+2*3", "4"}, "value 1\nzfError 0\n"},     // level 4 stops before "+"
        {{"1+2*3", "0"}, "value 7\nzfError 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        std::vector<std::string> args = {"eval", dir / "Vavizoz.cfg"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ToolResult r = RunTool(args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, c.out);
    }
    // A configuration that cannot be loaded gives 2, as a damaged one does.
    EXPECT_EQ(RunTool({"eval", dir / "missing.cfg", "1"}).exitCode, 2);
    // A surplus argument and an unknown command both give 64.
    EXPECT_EQ(RunTool({"eval", dir / "Vavizoz.cfg", "1", "x"}).exitCode, 64);
    EXPECT_EQ(RunTool({"frobnicate"}).exitCode, 64);
}

} // namespace
} // namespace kalvero
