// Without a folder the data module, the archive writer and the alarm tables make no table at
// all: an empty folder never becomes the working folder, and what could not be written is said.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kalvero/archive/AlarmTables.h"
#include "kalvero/archive/ArchiveWriter.h"
#include "kalvero/archive/DataModule.h"
#include "kalvero/model/ArchiveTrigger.h"
#include "kalvero/model/FixedLists.h"
#include "kalvero/model/KindCodes.h"
#include "kalvero/model/System.h"
#include "platform/datetime/Clock.h"
#include "tests/shell/ShellTestSupport.h"

namespace kalvero::test {
namespace {

namespace fs = std::filesystem;

// The working folder for the test's length: an empty folder of its own.
class WorkingFolder {
public:
    // Member initializers run before this body, so `before_` holds the previous working folder
    // before the switch. The destructor body restores it before `folder_` is destroyed, so the
    // temporary folder is never the current folder when it is removed.
    WorkingFolder() { fs::current_path(folder_.path()); }
    ~WorkingFolder() { fs::current_path(before_); }
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder_.path()))
            names.push_back(e.path().filename().string());
        return names;
    }

private:
    const fs::path before_ = fs::current_path();
    TempFolder folder_;
};

TEST(NoDataFolder, NoTableIsMadeInTheWorkingFolder)
{
    platform::ManualClock clock{46000.5};
    TSystem system;
    system.Init();
    auto* archive = static_cast<TSlownik*>(system.FindList(kKindArchiveList));
    auto* trigger = static_cast<TZmiennaA*>(archive->FindByType(0)->Clone());
    trigger->SetName("Arch");
    archive->AddChild(trigger);

    // Each place builds its own data module, writer or tables inside its lambda, so nothing opened
    // by one place carries into the next.
    const struct {
        const char* what;
        // True when it said why nothing was written.
        std::function<bool()> run;
    } places[] = {
        {"the Variable table on save",
         [&] {
             TDM1 dm(clock);
             // `{}` is the empty data folder. Success means the call refused and returned a
             // non-empty error text.
             return !dm.RebuildVariableTable(system, {}).error.empty();
         }},
        {"the devices' folder tables on save",
         [&] {
             TDM1 dm(clock);
             return !dm.RebuildDeviceTables(system, {}).error.empty();
         }},
        {"the archive information",
         [&] {
             TDM1 dm(clock);
             return dm.ArchiveInfoText(clock.now()).find("brak katalogu danych") != std::string::npos;
         }},
        {"the event log",
         [&] {
             TDM1 dm(clock);
             // Opening with an empty folder and then logging must leave the event log closed.
             dm.OpenEvents({});
             dm.LogEvent(1, "System", "Start programu");
             return !dm.EventsOpen();
         }},
        {"the archive writer with a sample due",
         [&] {
             TArchiveWriter writer(clock);
             // Marking both the trigger and its list valid makes a sample due, so the writer goes
             // as far as needing a folder.
             trigger->SetFlags(zfValid, 1);
             archive->SetFlags(zfValid, 1);
             const std::string said = writer.WriteArchive(system, clock.now());
             return said.find("brak katalogu danych") != std::string::npos;
         }},
        {"the alarm tables",
         [&] {
             TAlarmTables tables(clock);
             const std::vector<TAlarmRow> rows = BuildAlarmRows(system);
             // All three calls must fail, and the last error must be exactly the text the archive
             // checks search for.
             return !tables.OpenTables({}, &rows) && !tables.AppendHistory(1000, 1, clock.now()) &&
                    !tables.RebuildAlarmTable(rows) && tables.error() == "brak katalogu danych";
         }},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.what);
        // A fresh folder per place, restored at the end of each iteration, so an entry is blamed
        // only on the place that made it.
        const WorkingFolder work;
        EXPECT_TRUE(place.run());
        // An empty listing means no table, companion file or subfolder was created.
        EXPECT_EQ(work.Entries(), std::vector<std::string>{});
    }
}

} // namespace
} // namespace kalvero::test
