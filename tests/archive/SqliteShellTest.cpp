// The sqlite3 shell, a program of its own, reads the tables while Kalvero writes them, and the
// schema it sees is the one the report program and hand-made tools rely on.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ArchiveWorld.h"
#include "kalvero/archive/AlarmTables.h"
#include "kalvero/archive/DataModule.h"

namespace kalvero::test {
namespace {

// The shell's path comes from the build; when it is empty, SetUp skips every test in this suite.
const std::string kShell = SQLITE3_SHELL;

// Single quotes make the shell's command line take the path as one word.
std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

// Reads a whole file as text, both the reader loop's output and the golden schema copies.
std::string ReadFile(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class SqliteShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (kShell.empty())
            GTEST_SKIP() << "sqlite3 shell not installed";
    }
};

TEST_F(SqliteShellTest, ReadsTheMonthTableWhileItIsWritten)
{
    TempFolder folder;
    ArchiveWorld world;
    TDM1 dm(world.clock);
    ASSERT_TRUE(dm.PrepareDataFolder(folder.path()));
    // The start marker is one extra row, so the expected total is 300 * 20 + 1, and the first row
    // read back is Id -1 with Result 0.0.
    dm.Archive().SetStartMarker();
    std::vector<TestTrigger*> triggers;
    for (int id = 1; id <= 20; ++id)
        triggers.push_back(&world.AddTrigger(id));
    const fs::path file = folder.path() / "D2024-03.DB";

    // First tick so the file exists, then a reader in its own process loops while we write.
    for (auto* t : triggers)
        world.Due(*t, world.clock.now(), t->id);
    // This first tick writes 20 rows plus the marker, so the file exists before any reader process
    // opens it.
    ASSERT_EQ(dm.Archive().WriteArchive(world.sys, world.clock.now()), "");
    const fs::path readsFile = folder.path() / "reads.txt";
    // Sixty separate read-only shell processes each print one count; stderr is merged in, so any
    // error shows up as a line that is not all digits.
    const std::string loop = "for i in $(seq 60); do " + kShell + " -readonly " + Quote(file) +
                             " 'SELECT count(*) FROM \"D2024-03\"' 2>&1; done > " + Quote(readsFile);
    // The loop runs in the background while this process keeps writing; nothing is ever written to
    // its stdin.
    FILE* reader = ::popen(loop.c_str(), "w");
    ASSERT_NE(reader, nullptr);
    // 299 more ticks of 20 rows each: 21 + 299 * 20 = 6001 rows.
    for (int tick = 1; tick < 300; ++tick) {
        world.clock.advanceMs(100);
        for (auto* t : triggers)
            world.Due(*t, world.clock.now(), tick);
        ASSERT_EQ(dm.Archive().WriteArchive(world.sys, world.clock.now()), "") << tick;
    }
    ::pclose(reader);

    const int64_t written = static_cast<int64_t>(dm.Archive().Written());
    EXPECT_EQ(written, 300 * 20 + 1);
    std::istringstream reads(ReadFile(readsFile));
    int64_t last = 0, lines = 0;
    for (std::string line; std::getline(reads, line); ++lines) {
        ASSERT_FALSE(line.empty());
        ASSERT_TRUE(std::all_of(line.begin(), line.end(), ::isdigit)) << "reader saw: " << line;
        const int64_t n = std::stoll(line);
        EXPECT_GE(n, last); // never a half-written tick going backwards
        EXPECT_LE(n, written);
        // Every count a reader sees has the form 1 + 20k, meaning it saw whole ticks only.
        EXPECT_EQ((n - 1) % 20, 0) << "a tick is one transaction: " << n;
        last = n;
    }
    EXPECT_EQ(lines, 60);
    // Every row written is there for the shell.
    EXPECT_EQ(Shell(kShell + " -readonly " + Quote(file) + " 'SELECT count(*) FROM \"D2024-03\"'"),
              std::to_string(written) + "\n");
    // Rows come back in insert order: the marker first, then trigger 1's first value, 1.0.
    EXPECT_EQ(Shell(kShell + " -readonly " + Quote(file) + " 'SELECT Id, Result FROM \"D2024-03\" LIMIT 2'"),
              "-1|0.0\n1|1.0\n");
}

TEST_F(SqliteShellTest, SchemaOfEveryTableMatchesTheGoldenCopy)
{
    TempFolder folder;
    ArchiveWorld world;
    const fs::path data = folder.path() / "DANE";
    TDM1 dm(world.clock);
    ASSERT_TRUE(dm.PrepareDataFolder(data));
    dm.OpenEvents(folder.path());
    dm.LogEvent(kEventStart, "System", "x");
    // One trigger is due once, so the month table and its file exist.
    auto& t = world.AddTrigger(1, "T", "V");
    world.Due(t, world.clock.now(), 1.0);
    ASSERT_EQ(dm.Archive().WriteArchive(world.sys, world.clock.now()), "");
    ASSERT_EQ(dm.RebuildVariableTable(world.sys, folder.path()).messageId, 0);
    TAlarmTables alarms(world.clock);
    ASSERT_TRUE(alarms.OpenTables(data));
    ASSERT_TRUE(alarms.RebuildAlarmTable(BuildAlarmRows(world.sys)));

    const fs::path golden = fs::path(KALVERO_SOURCE_DIR) / "tests/archive/golden";
    // Pairs each table file with the file holding its expected .schema output.
    const struct {
        fs::path file;
        const char* golden;
    } cases[] = {{data / "D2024-03.DB", "schema-data.sql"},   {data / "A2024-03.DB", "schema-history.sql"},
                 {data / "Variable.DB", "schema-variable.sql"}, {data / "Alarm.DB", "schema-alarm.sql"},
                 {data / "alrtmp.DB", "schema-current.sql"},   {folder.path() / "Events.DB", "schema-events.sql"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.golden);
        ASSERT_TRUE(fs::exists(c.file));
        EXPECT_EQ(Shell(kShell + " -readonly " + Quote(c.file) + " .schema"), ReadFile(golden / c.golden));
        // WAL journal mode is what lets the read-only shell read a table while the writer holds
        // it.
        EXPECT_EQ(Shell(kShell + " -readonly " + Quote(c.file) + " 'PRAGMA journal_mode'"), "wal\n");
    }
}

} // namespace
} // namespace kalvero::test
