// The messages of a program whose folders may not be written: each names its reason, in Polish,
// and none carries SQLite's or the system's English words.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>

#include "ArchiveWorld.h"
#include "ForeignLog.h"
#include "kalvero/archive/AlarmTables.h"
#include "kalvero/archive/DataModule.h"
#include "kalvero/archive/TableFiles.h"
#include "tests/support/NoFileOverride.h"
#include "tests/support/Wait.h"

namespace kalvero::test {
namespace {

// The English words of SQLite's result codes, of the system's errors, and of the table layer.
std::string EnglishIn(const std::string& text)
{
    // Each of SQLite's primary result codes from 1 to 28 is tried; the first whose English text
    // appears in the message is returned, so a failing check prints the offending words.
    for (int code = 1; code <= 28; ++code)
        if (const char* words = sqlite3_errstr(code); text.find(words) != std::string::npos)
            return words;
    // Every errno value from 1 to 133 is tried the same way against the system's strerror text.
    for (int err = 1; err < 134; ++err)
        if (const char* words = std::strerror(err); text.find(words) != std::string::npos)
            return words;
    // These are fragments of the table layer's English wording that neither SQLite nor the system
    // supplies.
    for (const char* words : {"cannot", "no such", "aside", "not open", "table"})
        if (text.find(words) != std::string::npos)
            return words;
    // An empty result means no English was found, which is what the test expects.
    return {};
}

// The owner may list and read the folder but cannot create, rename or remove entries in it, and
// group and others get no rights.
constexpr auto kReadOnly = fs::perms::owner_read | fs::perms::owner_exec;

// A month of the archive, with a sample written, in a folder that can no longer be written.
void MonthIn(const fs::path& data, fs::perms fileRights)
{
    // The folder must still be writable here, because each case takes its write rights away only
    // after this returns.
    fs::create_directories(data);
    archive::DataTableWriter old;
    // An ASSERT failing inside this void helper returns only from the helper, and the calling case
    // goes on to its checks.
    ASSERT_TRUE(old.open(data, {2024, 3}));
    ASSERT_TRUE(old.begin());
    ASSERT_TRUE(old.append(archive::daysToMs(At(2024, 3, 1)), 1, 0.5));
    ASSERT_TRUE(old.commit());
    old.close();
    // The file's rights are set only after the writer has closed, so the sample could be written;
    // fileRights decides whether the month file itself stays writable.
    fs::permissions(data / "D2024-03.DB", fileRights);
}

TEST(ReadOnlyFolder, MessagesSayTheirReasonInPolish)
{
    struct Case {
        const char* what;
        // make builds the folder with the ordinary rights, before the override is dropped, so it
        // can still write.
        std::function<void(const fs::path& folder)> make;
        // The message told, produced without the superuser's override.
        std::function<std::string(const fs::path& folder, ArchiveWorld& world)> told;
        const char* reason; // in the message
    };
    // The writer is pointed at DANE and a trigger falls due at 12:00 on 2024-03-11 with value 1.5.
    // WriteArchive is polled until it has said something or 5 seconds pass.
    const auto archiveMessage = [](const fs::path& folder, ArchiveWorld& world) {
        TArchiveWriter w(world.clock);
        w.SetDataFolder(folder / "DANE");
        auto& a = world.AddTrigger(5);
        world.Due(a, At(2024, 3, 11, 12), 1.5);
        std::string said;
        test_support::WaitUntil(
            [&] {
                said += w.WriteArchive(world.sys, world.clock.now());
                // An empty return means nothing to report yet, so the wait keeps polling.
                return !said.empty();
            },
            std::chrono::seconds(5));
        w.Close();
        return said;
    };
    const Case cases[] = {
        {"a data folder without the month",
         [](const fs::path& f) {
             fs::create_directories(f / "DANE");
             fs::permissions(f / "DANE", kReadOnly);
         },
         archiveMessage, "brak uprawnień do zapisu w katalogu"},
        {"a month in a data folder that cannot be written",
         [](const fs::path& f) {
             // The file is writable but the folder is not, so only the folder's reason is
             // expected.
             MonthIn(f / "DANE", fs::perms::owner_read | fs::perms::owner_write);
             fs::permissions(f / "DANE", kReadOnly);
         },
         archiveMessage, "brak uprawnień do zapisu w katalogu"},
        {"a read-only month in a data folder that cannot be written",
         [](const fs::path& f) {
             // Both the file and the folder are read-only, so the message gives the file's rights
             // and then the refused move aside.
             MonthIn(f / "DANE", fs::perms::owner_read);
             fs::permissions(f / "DANE", kReadOnly);
         },
         archiveMessage, "D2024-03.DB: brak uprawnień do pliku; nie można przenieść pliku D2024-03.DB: brak uprawnień"},
        // Not opened with that log, which SQLite would lay over it.
        {"a month with a log of another page size in a data folder that cannot be written",
         [](const fs::path& f) {
             MonthIn(f / "DANE", fs::perms::owner_read | fs::perms::owner_write);
             // The log's pages are 8192 bytes, unlike the month's, so it belongs to another table.
             WriteBytes(f / "DANE" / "D2024-03.DB-wal", ForeignLog(8192, "CREATE TABLE t (x);"));
             fs::permissions(f / "DANE", kReadOnly);
         },
         archiveMessage,
         "D2024-03.DB-wal: dziennik zapisu innej tabeli (strony po 8192 bajtów), nie można go przenieść: brak "
         "uprawnień; nie można przenieść pliku D2024-03.DB: brak uprawnień"},
        // A size no page has: said as that, not as pages of 4294967295 bytes.
        {"a month with a log of pages of no size in a data folder that cannot be written",
         [](const fs::path& f) {
             MonthIn(f / "DANE", fs::perms::owner_read | fs::perms::owner_write);
             std::string log = ForeignLog(8192, "CREATE TABLE t (x);");
             // Bytes 8 to 11 of a WAL header hold the page size big-endian, and all-ones there
             // reads as 4294967295.
             log.replace(8, 4, "\xff\xff\xff\xff");
             WriteBytes(f / "DANE" / "D2024-03.DB-wal", log);
             fs::permissions(f / "DANE", kReadOnly);
         },
         archiveMessage,
         "D2024-03.DB-wal: dziennik zapisu innej tabeli (jego strony nie mają rozmiaru, jaki może mieć tabela), nie "
         "można go przenieść: brak uprawnień"},
        {"a data folder whose Variable table cannot be made",
         [](const fs::path& f) {
             fs::create_directories(f / "DANE");
             fs::permissions(f / "DANE", kReadOnly);
         },
         [](const fs::path& f, ArchiveWorld& world) {
             TDM1 dm(world.clock);
             // A false result from PrepareDataFolder means there is a problem, and
             // DataFolderProblem gives its text.
             return dm.PrepareDataFolder(f / "DANE") ? std::string() : dm.DataFolderProblem();
         },
         "brak uprawnień do zapisu w katalogu"},
        {"the alarm history in a data folder that cannot be written",
         [](const fs::path& f) {
             fs::create_directories(f / "DANE");
             fs::permissions(f / "DANE", kReadOnly);
         },
         [](const fs::path& f, ArchiveWorld& world) {
             TAlarmTables tables(world.clock);
             return tables.OpenTables(f / "DANE") ? std::string() : tables.error();
         },
         "brak uprawnień do zapisu w katalogu"},
        {"an event log in a program folder that cannot be written",
         [](const fs::path& f) {
             // An event log with one entry is written while the folder is still writable, and only
             // then are the file and folder made read-only.
             platform::ManualClock clock(At(2024, 3, 1));
             TDM1 dm(clock);
             dm.OpenEvents(f);
             dm.LogEvent(kEventStart, "System", "old");
             dm.CloseEvents();
             fs::permissions(f / "Events.DB", fs::perms::owner_read);
             fs::permissions(f, kReadOnly);
         },
         [](const fs::path& f, ArchiveWorld& world) {
             TDM1 dm(world.clock);
             std::string said = dm.OpenEvents(f);
             // Each table set aside adds its own text with the given consequence appended.
             for (const TTableSetAside& m : dm.TakeEventsSetAside())
                 said += setAsideText(m, "zdarzenia nie są zapisywane");
             dm.CloseEvents();
             return said;
         },
         "Nie można otworzyć pliku Events.DB (brak uprawnień do pliku); nie można go przenieść (brak uprawnień); "
         "zdarzenia nie są zapisywane"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gets a fresh folder and world, so no case sees another's files or rights.
        TempFolder folder;
        ArchiveWorld world;
        c.make(folder.path());
        std::string said;
        {
            // Only the told call runs without the override. The ASSERT stops the test when the
            // override could not be dropped, because otherwise permissions would not be enforced
            // and the refusals would never happen.
            test_support::NoFileOverride asAnyone;
            ASSERT_TRUE(asAnyone.Active());
            said = c.told(folder.path(), world);
        }
        // The full message is printed whenever either check fails.
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
        EXPECT_EQ(EnglishIn(said), "") << said;
    }
}

// A table set aside whose move the folder refuses says why in Polish, after the reason it was
// to be set aside for, or alone.
TEST(ReadOnlyFolder, RefusedMoveAsideSaysWhy)
{
    TempFolder folder;
    const fs::path file = folder.path() / "D2024-03.DB";
    // A plain one-byte file is enough, since only its move is tested. The folder is read-only, so
    // the rename is refused.
    std::ofstream(file) << "x";
    fs::permissions(folder.path(), kReadOnly);
    struct Case {
        std::string before, after;
    };
    // With an empty reason the refusal stands alone; otherwise it follows the reason after "; ".
    const Case cases[] = {{"", "nie można przenieść pliku D2024-03.DB: brak uprawnień"},
                          {"uszkodzona struktura pliku bazy danych",
                           "uszkodzona struktura pliku bazy danych; nie można przenieść pliku D2024-03.DB: brak uprawnień"}};
    for (const Case& c : cases) {
        std::string why = c.before;
        // The override is dropped again on every pass, because it lasts only for its own scope.
        test_support::NoFileOverride asAnyone;
        ASSERT_TRUE(asAnyone.Active());
        // The move fails, and the refusal is written into why after any reason already there.
        EXPECT_FALSE(moveTableAside(file, At(2024, 3, 11, 12), why));
        EXPECT_EQ(why, c.after);
    }
}

} // namespace
} // namespace kalvero::test
