#pragma once
// The tables behind the alarm window, without widgets: the Alarm table of the data folder
// (texts of the event sources), the current alarm list "alrtmp" and the monthly alarm history
// ("A" + yyyy-mm of the clock when the event is written).
//
// Event values: 0 cleared, 1 set, 2 acknowledged. In the current list: 1 active and not
// acknowledged, 2 active and acknowledged, 0 cleared but not yet acknowledged; a row leaves
// the list when it is both cleared and acknowledged.
//
// The list's rows are mirrored in memory with the texts of their source looked up in the Alarm
// table by Id (the first row of that Id), so the window draws without queries. GUI thread
// only. Texts are Windows-1250.
//
// A history or list file that SQLite finds damaged or no database, a folder in its place, or a
// table of other fields is not written in place, where the events would be buried or refused:
// like a damaged data table it is moved aside whole ("A2026-12.damaged-20261214-120500.DB"),
// a new table is started and the move is reported through TakeSetAside. The list's file is
// checked each time it is opened, before it is emptied. A month's history file that was there
// before is checked on its first opening in a run (TTableCheck: its trees and its index as Raport
// checks them, then SQLite's quick check), on a thread of its own (it may be large and the month
// may change within a timer tick); its events wait in memory until the verdict. The
// events that can still be read from a history file moved aside are carried into the new one
// with their Count values (TTableSalvage, off this thread) before the waiting events go in
// after them; the move is told with the number carried. A salvage a kill cut short is done
// again when the tables are next opened. A -wal that is no log of its table (of another page
// size, or one that would damage it) beside any of the three is set aside by the check and told
// through TakeSetAside. error() is a sentence in Polish.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/archive/Archive.h"
#include "kalvero/archive/DataModule.h"
#include "kalvero/archive/TableCheck.h"
#include "kalvero/archive/TableSalvage.h"
#include "platform/ini/IniFile.h"
#include "platform/tables/Tables.h"

namespace platform {
class Clock;
}

namespace kalvero {

inline constexpr int32_t kEventCleared = 0;
inline constexpr int32_t kEventSet = 1;
inline constexpr int32_t kEventAcknowledged = 2;

// One row of the current alarm list with its source's texts.
struct TCurrentAlarm {
    int64_t rowid = 0;
    archive::TimeMs time = 0;
    int32_t id = 0;
    int32_t event = 0;
    bool known = false; // the Alarm table has a row of this Id
    int32_t pr = 0;
    std::string group, name, descript;
};

// Whether the caller wants a long loop to stop (the Esc key held down).
using StopRequested = std::function<bool()>;

class TAlarmTables {
public:
    explicit TAlarmTables(const platform::Clock& clock);
    ~TAlarmTables();
    TAlarmTables(const TAlarmTables&) = delete;
    TAlarmTables& operator=(const TAlarmTables&) = delete;

    // Opens the three tables of a data folder: the Alarm table (created when missing), the
    // current list (created anew, empty) and this month's
    // history (created when missing); then writes the program-start event (10, set). False
    // when the history could not be opened or written; error() says why. A failed Alarm table
    // or current list leaves the list closed: events then reach only the history.
    //
    // A damaged or foreign Alarm table (no database, other fields, a folder or a link loop in
    // its place) is moved aside and made anew. With the configuration's rows (BuildAlarmRows) a
    // table made anew, or one that lacks an Id of them, is filled with them; both are told
    // through TakeSetAside.
    bool OpenTables(const std::filesystem::path& dataFolder, const std::vector<TAlarmRow>* configRows = nullptr);
    void CloseTables();
    bool CurrentOpen() const { return current_.isOpen(); }
    const std::filesystem::path& DataFolder() const { return folder_; }

    // Appends (id, value, t) to the history of the clock's month, switching tables when the
    // month changed. False only when that month's table cannot be created or opened; a failed
    // append is ignored. While the month's file is being checked the event waits in memory.
    bool AppendHistory(int32_t id, int32_t value, double t);
    // Takes the verdict of the history file's check when it is in (never waits) and writes the
    // events that waited for it; false when the history then cannot be opened. The timer's
    // ticks call it.
    bool PollHistory();
    // Whether events wait for the check of the history file or for the rows carried from it.
    bool HistoryChecking() const { return !checkingName_.empty(); }
    // The damaged files moved aside since the last call, oldest first; movedTo is empty when
    // the file could not be moved, and that table stays closed (or, with kept, when an Alarm
    // table that only lacked rows was filled in place).
    std::vector<TArchiveWriter::SetAside> TakeSetAside();

    struct EventResult {
        bool historyOk = true;
        bool listChanged = false;
        // The row appended by a set event (index into Rows()), or -1.
        int setRow = -1;
    };
    // One event of the dispatcher: history, then the current list (set: a new row; cleared:
    // rows of the Id with event 1 become 0, then one row with event 2 is deleted).
    EventResult AlarmEvent(int32_t id, int32_t state, double t);

    // "Potwierdź" on a row: event 1 becomes 2, a row with event 0 is deleted, both with a
    // history row (Id, 2, now); event 2 or no row: nothing. False when the history failed.
    bool Acknowledge(size_t row);
    // "Potwierdź wszystkie": every row with event 1 becomes 2 and every row with 0 is deleted,
    // each with a history row at one time; stops early when asked to.
    bool AcknowledgeAll(const StopRequested& stop = {});

    const std::vector<TCurrentAlarm>& Rows() const { return rows_; }
    // The rows with event 1 or 2, counted from the list itself: a count kept beside the list
    // went below 0 once a recount stopped by Esc had left it short.
    int ActiveCount() const;
    // "%d/%d": active count and row count.
    std::string CountText() const;

    // --- The Alarm table ---
    // Appends one row and posts it.
    bool AddAlarmRow(int32_t id, int32_t pr, std::string_view descript, std::string_view name,
                     std::string_view group);
    // Replaces the Alarm table's rows; false (message 40005) when it cannot be written, the
    // old rows then stay. The current list keeps its rows; their texts are looked up again.
    bool RebuildAlarmTable(std::span<const TAlarmRow> rows);

    // The history table now open ("A2026-12"), empty when none.
    const std::string& HistoryName() const { return historyName_; }
    // The reason of the last failure, a sentence in Polish (UTF-8) naming the table.
    const std::string& error() const { return error_; }

private:
    // No data folder: no table is opened (error_ says why); false.
    bool NoFolder();
    bool OpenAlarmTable(const std::vector<TAlarmRow>* configRows);
    bool OpenCurrent(bool anew);
    // Opens the history of the clock's month, or starts the check of its file (true, with
    // HistoryChecking()); false when it cannot be opened.
    bool EnsureHistory(double now);
    bool OpenHistory(const std::string& name);
    // Ends the check of the history file (waiting a bounded time when asked to: its events must
    // not be lost at the end), moves a damaged file aside, opens the table and writes the
    // events that waited. False when the history cannot be opened.
    bool FinishHistoryCheck(bool wait);
    void AppendHistoryRow(int32_t id, int32_t value, double t);
    // Moves a damaged table file aside and says so; false when it cannot be moved.
    bool SetAside(const std::filesystem::path& file, std::string why);
    // SetAside for the history of `name`; a file with rows to read starts carrying them into
    // the new table, the events waiting (as during the check) until that ends.
    bool SetHistoryAside(const std::filesystem::path& file, const std::string& name, std::string why);
    // Takes the end of the carrying (waiting a bounded time when asked to) and tells the move;
    // false while it runs.
    bool EndHistorySalvage(bool wait);
    void LookUp(TCurrentAlarm& row);
    // Why a statement on the current list failed, a sentence in Polish.
    std::string CurrentTrouble(const platform::tables::Statement& st) const;
    bool InsertCurrent(archive::TimeMs time, int32_t id, int32_t event, TCurrentAlarm& out);
    bool SetEvent(TCurrentAlarm& row, int32_t event);
    bool DeleteRow(size_t index);

    const platform::Clock& clock_;
    std::filesystem::path folder_;
    platform::tables::Database alarm_, current_, history_;
    platform::tables::Statement lookup_, insertCurrent_, updateCurrent_, deleteCurrent_;
    platform::tables::Appender historyAppender_, alarmAppender_;
    std::string historyName_;
    std::vector<TCurrentAlarm> rows_;
    std::string error_;

    TTableCheck historyCheck_;
    std::string checkingName_;             // the history table whose file is being checked, or
                                           // whose rows are being carried into its new file
    std::filesystem::path historySound_;   // the last history file found sound (or made) in this run
    std::filesystem::path historyRefused_; // a damaged history file that could not be moved aside
    struct PendingEvent {
        double t;
        int32_t id, value;
    };
    std::vector<PendingEvent> pendingHistory_;
    std::vector<TArchiveWriter::SetAside> setAside_;
    TTableSalvage historySalvage_;
    std::optional<std::filesystem::path> historySalvaging_; // the history whose events wait for its rows
};

// The [Alarms] settings of Kalvero.ini.
struct TAlarmSettings {
    bool alarmBoxOn = false;
    bool soundsOn = false;
    struct Sound {
        std::filesystem::path file;
        int32_t priority = -1;
    };
    std::vector<Sound> sounds; // in index order; entries without a file name are skipped
    // The first sound of that priority; empty when none.
    std::filesystem::path SoundFor(int32_t priority) const;
};

// AlarmBoxOn, SoundsOn, EventCount and event<i>file / event<i>pr for i below EventCount; a
// file is programFolder/Media/<name>. Without a settings file (null) the defaults stay.
TAlarmSettings ReadAlarmSettings(const platform::IniFile* ini, const std::filesystem::path& programFolder);

} // namespace kalvero
