#pragma once
// TDM1, the data module: the tables Kalvero writes besides the alarm history. It holds
//  - the event log, the Events table in the program folder;
//  - the archive writer of the monthly data tables of the data folder;
//  - the rebuild of the Variable table and of the event-logging devices' folder tables when a
//    configuration is saved, and the rows of the Alarm table (written by the alarm tables);
//  - the text of the archive information box.
// Everything runs in the GUI thread. Texts in and out are Windows-1250 bytes unless a comment
// says UTF-8. Nothing here throws or shows anything: callers show the messages named.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kalvero/archive/ArchiveWriter.h"
#include "platform/tables/Tables.h"

namespace platform {
class Clock;
}

namespace kalvero {

class TSystem;
class TZmienna;

// Event numbers of the Events table.
inline constexpr int32_t kEventStart = 1;
inline constexpr int32_t kEventEnd = 2;
inline constexpr int32_t kEventLogin = 3;
inline constexpr int32_t kEventLogout = 4;

// Messages of the rebuilds ("Proszę zamknąć wszystkie aplikacje ... Variable.db / Alarm.db").
inline constexpr int kMsgVariableTableBusy = 40004;
inline constexpr int kMsgAlarmTableBusy = 40005;

// Ids of the alarm history that name event sources.
inline constexpr int32_t kProgramStartSource = 10;
inline constexpr int32_t kPortSource = 12;
inline constexpr int32_t kDictionarySourceBase = 100;
inline constexpr int32_t kAlarmSourceBase = 1000;

// One row of the Alarm table.
struct TAlarmRow {
    int32_t id = 0;
    int32_t pr = 0;
    std::string group, name, descript;
    bool operator==(const TAlarmRow&) const = default;
};

// The rows of the Alarm table of a configuration, in order: the event words Reset, Set and
// Ack, the program start, one row per port 1 to 100 (all with Id 12), per top-level object a
// device row ("Brak odpowiedzi") or a link or archive-list row ("Brak połączenia"), then one
// row per alarm of the alarm list.
std::vector<TAlarmRow> BuildAlarmRows(TSystem& system);

// Whether the Alarm table names objects of the kind as devices ("Brak odpowiedzi").
bool IsDeviceKind(int32_t kind);

// Whether a device name may become a folder inside the configuration folder: one plain path
// component ("..", "a/b", "c:\x" and empty names are refused).
bool IsSafeFolderName(std::string_view ansiName);

// Result of a rebuild. messageId 0: done, or (with an error) nothing written for want of a
// folder; else the message to show (40004).
struct TRebuildResult {
    int messageId = 0;
    std::string error;                      // the table layer's reason (UTF-8), for the log
    std::vector<std::string> refusedDevices; // device names not made into folders
};

class TDM1 {
public:
    explicit TDM1(const platform::Clock& clock);
    ~TDM1();
    TDM1(const TDM1&) = delete;
    TDM1& operator=(const TDM1&) = delete;

    // --- Event log ---
    // Opens the Events table of the program folder, created when missing. One that was there
    // is first checked on a thread of its own (TTableCheck) and opened once it is found sound:
    // no connection that may write its -wal into it at close opens it before. The events
    // logged meanwhile wait in memory. A file the check finds damaged, or a link loop, a link
    // to nothing or a folder in its place, is no log to go on with: it is moved aside as a
    // damaged month table is, its readable rows are carried into a new one (with their rowids,
    // on a thread of its own), and then the new log's next row says so; a carrying a kill cut
    // short is done again here. A log of no bytes is removed and the new one says so first, and
    // so is a -wal set aside before the log is opened: one of another page size, or one the
    // check found damaging a sound log. When no log can be kept there (a folder the program may
    // not write), the table stays closed, nothing is logged, and the reason is returned in
    // Polish (UTF-8) for the start to tell (later through TakeEventsProblem when only the
    // opening after the check finds it); empty otherwise.
    std::string OpenEvents(const std::filesystem::path& programFolder);
    // Why the event log could not be opened once its check was over, once; empty otherwise.
    std::string TakeEventsProblem() { return std::exchange(eventsLateProblem_, std::string()); }
    // Appends an event while the Events table is open (Time := now); failures are swallowed.
    void LogEvent(int32_t id, std::string_view user, std::string_view description);
    // Takes the check's verdict when it is in (never waits) and writes the events that waited
    // for it. The timer's ticks call it.
    void PollEvents();
    // Whether events wait for the check of the Events file.
    bool EventsChecking();
    bool EventsOpen() const { return events_.isOpen(); }
    // The Events table's file (for the events window); empty before OpenEvents.
    const std::filesystem::path& EventsFile() const { return eventsFile_; }
    // The damaged Events files moved aside since the last call (movedTo empty: the file could
    // not be moved, and the log is closed), and one of no bytes removed.
    std::vector<TArchiveWriter::SetAside> TakeEventsSetAside();
    void CloseEvents();

    // --- Data folder ---
    // Points the archive at a configuration's data folder; creates the folder and an empty
    // Variable table when missing. A damaged Variable table (no database, a table of other
    // fields, a link loop or a folder in its place) is moved aside and made anew, to be filled
    // by RebuildSetAsideVariableTable once the configuration is loaded; the move is told
    // through TakeDataSetAside. False when the folder cannot be made, the damaged table
    // cannot be moved or the Variable table cannot be made: DataFolderProblem() says why.
    bool PrepareDataFolder(const std::filesystem::path& dataFolder);
    // Why the last PrepareDataFolder failed, a sentence in Polish (UTF-8) naming the folder.
    const std::string& DataFolderProblem() const { return dataFolderProblem_; }
    // Fills the Variable table made anew for a damaged one from the archive list; nothing when
    // none was made. False when it cannot be written.
    bool RebuildSetAsideVariableTable(TSystem& system);
    // The damaged tables of the data folder set aside by PrepareDataFolder since the last call.
    std::vector<TTableSetAside> TakeDataSetAside();
    const std::filesystem::path& DataFolder() const { return writer_.DataFolder(); }
    TArchiveWriter& Archive() { return writer_; }

    // --- Rebuild on save ---
    // The Variable table from the archive list (left unchanged when the list has no trigger),
    // then the tables of the event-logging devices' folders inside configFolder. Without a
    // data folder (or a configuration folder) no table is written.
    TRebuildResult RebuildVariableTable(TSystem& system, const std::filesystem::path& configFolder);
    // Per event-logging device (kind 83) with variables: folder configFolder/name holding an
    // empty Alarm table and a Variable table of its variables. Stops at the first failure.
    TRebuildResult RebuildDeviceTables(TSystem& system, const std::filesystem::path& configFolder);

    // --- Archive information box ---
    // "Data File: <path>\rRecord count: N , Size data: N B, Max size: N MB" for
    // this month's data table, or "Nie można odczytać tabeli danych <path>: " and the engine's
    // reason. UTF-8.
    std::string ArchiveInfoText(double now) const;

    // Program end.
    void CloseTables();

private:
    const platform::Clock& clock_;
    struct PendingEvent {
        double time;
        int32_t id;
        std::string user, description;
    };
    // Opens eventsFile_; false with `damaged` when SQLite finds it damaged.
    bool OpenEventsTable(bool& damaged);
    void AppendEvent(double time, int32_t id, std::string_view user, std::string_view description);
    // Moves the damaged log aside and starts a new one that says so first.
    void ReplaceDamagedEvents(std::string why);
    // The log cannot be opened for another reason than damage: eventsProblem_ says why.
    void NoEventLog();
    // Opens the log found sound (or made); the tables set aside before it are told in its first
    // rows.
    void OpenCheckedEvents();
    // The Variable table's rows from the archive list, in place of what it held; the reason
    // when it cannot be written, else empty.
    std::string WriteVariableTable(TSystem& system);

    platform::tables::Database events_;
    platform::tables::Appender eventsAppender_;
    std::filesystem::path eventsFile_;
    std::string eventsProblem_; // why no log can be kept (OpenEvents)
    std::string eventsLateProblem_; // the same found after the check, to be told
    TTableCheck eventsCheck_;
    std::vector<TTableSetAside> eventsToTell_; // set aside before the log opened: its first rows
    TTableSalvage eventsSalvage_; // the rows of a damaged log set aside, into the new one
    std::vector<PendingEvent> pendingEvents_;
    std::vector<TArchiveWriter::SetAside> eventsSetAside_;
    std::vector<TTableSetAside> dataSetAside_;
    std::string dataFolderProblem_;
    bool variableRebuild_ = false; // a damaged Variable table was made anew, empty
    TArchiveWriter writer_;
};

// Variable table rows (Id, Name, Unit, Descript) for the children of a dictionary: archive
// triggers give their unit, numeric variables theirs, other objects none.
bool AppendVariableRows(platform::tables::Appender& out, TZmienna* firstChild);

} // namespace kalvero
