#pragma once
// The archive writer that the main window's 100 ms timer runs in run mode: it takes the due
// samples of the archive list's triggers and appends them to the monthly data table of the
// data folder ("D" + yyyy-mm of the clock when the sample was taken).
//
// Samples are taken from the triggers in the tick that finds them due and queued; the queue is
// written in the same tick in one transaction through one prepared statement. When the month's
// table cannot be opened or written (a locked file, a full disk), the rows stay queued and are
// written on a later tick, so a short outage loses nothing; retries back off from 1 s to 30 s
// so a stuck file does not stall every tick. The queue is bounded: past its capacity the oldest
// rows are dropped and counted. A row refused as a duplicate of an existing Time and Id is not
// an outage: it is counted as one failure and dropped.
//
// The month's table stays open between ticks (WAL lets the report program read meanwhile); it
// is reopened when the month changes, when the file was removed by hand, and after a failure.
//
// A month's file that SQLite finds damaged or no database at all, on opening or on writing, is
// no passing outage: appending to it would only bury the samples. It is moved aside under a
// name that says so ("D2026-12.damaged-20261214-120500.DB", its -wal and -shm beside it, for
// recovery with the sqlite3 shell), a new table is started for the queued rows, the rows that
// can still be read from the damaged file are carried into it (TTableSalvage, off this thread),
// and then the move is reported through TakeSetAside with their count; a salvage a kill cut
// short is done again when the data folder is next set. A link loop or a link to
// nothing in the file's place is moved aside the same way. A file that was there before is not
// trusted on its first opening in a run: it is checked as Raport checks it (its trees read from
// its pages, then SQLite's quick check) on a thread of its own (TTableCheck; the tick does not
// wait) while its rows stay queued, and a file the check finds damaged is moved aside too, even
// when no insert would have met the damage; so is a folder in its place or a table of other
// fields, which would refuse every row for ever. A month's file of no bytes (its rows lost) is
// removed, a new table takes the samples, and that is reported through TakeSetAside too; so is
// a -wal that is no log of the month (of another page size, or one that would damage it), set
// aside by the check. The messages say their reasons in Polish.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/archive/Archive.h"
#include "kalvero/archive/TableCheck.h"
#include "kalvero/archive/TableFiles.h"
#include "kalvero/archive/TableSalvage.h"

namespace platform {
class Clock;
}

namespace kalvero {

class TSlownik;
class TSystem;

// Archive status shown in the status bar ("DB:%d", "DB:---", "DB:Off", "DB:Error"): 0 or more
// is the record number of the last row written.
inline constexpr int32_t kArchiveNone = -1;     // nothing written since the configuration opened
inline constexpr int32_t kArchiveDisabled = -2; // the archive list is disabled
inline constexpr int32_t kArchiveError = -3;

// Consecutive row failures above this put the archive list into state 2.
inline constexpr int32_t kArchiveErrorLimit = 10;

class TArchiveWriter {
public:
    struct Options {
        size_t queueCapacity = size_t{1} << 18; // rows; about 6 MB at most
        int64_t firstRetryMs = 1000;
        int64_t maxRetryMs = 30000;
    };

    explicit TArchiveWriter(const platform::Clock& clock);
    TArchiveWriter(const platform::Clock& clock, Options options);
    ~TArchiveWriter();
    TArchiveWriter(const TArchiveWriter&) = delete;
    TArchiveWriter& operator=(const TArchiveWriter&) = delete;

    // A configuration was opened: its data folder; the month's table is closed, queued rows of
    // the previous folder are dropped and the status is "none written".
    void SetDataFolder(const std::filesystem::path& dataFolder);
    const std::filesystem::path& DataFolder() const { return folder_; }
    // Once per program start: the next sample written is preceded by the start-marker row
    // (Id -1, Result 0, 100 ms earlier), in the table that receives that sample.
    void SetStartMarker() { marker_ = true; }
    bool StartMarkerPending() const { return marker_; }

    // One tick with the tick's time (date-time). Returns a message to show the user when a
    // failure starts (the first one after a success, or a new kind of failure); empty
    // otherwise, so a stuck table is reported once, not on every tick. Never throws.
    std::string WriteArchive(TSystem& system, double now);

    // Closes the month's table (program end, configuration closed). Queued rows stay.
    void Close();

    using SetAside = TTableSetAside;
    // The damaged tables moved aside since the last call, oldest first; a month's file is
    // reported once the rows that could still be read from it are in its new table.
    std::vector<SetAside> TakeSetAside();

    int32_t Status() const { return status_; }
    size_t Pending() const { return count_; }
    uint64_t Dropped() const { return dropped_; }
    uint64_t Written() const { return written_; }

private:
    struct Row {
        archive::TimeMs time;
        double value;
        int32_t id;
        int32_t month; // year * 12 + month - 1 of the table the row belongs to
    };

    void Push(const Row& row);
    const Row& At(size_t i) const { return ring_[(head_ + i) % ring_.size()]; }
    void Pop(size_t n);
    // Takes the due samples of the list's triggers into the queue.
    void Collect(TSlownik& list, double now);
    // Writes queued rows; false on an outage (reason in why).
    bool Flush(TSlownik& list, std::string& why);
    // False on an outage; true with `waiting` while the month's file is being checked.
    bool OpenMonth(int32_t month, std::string& why, bool& waiting);
    // Whether the file of the month may be written; starts or polls its check.
    bool Checked(int32_t month, const std::string& fileName, bool& waiting, std::string& why);
    // Moves the damaged file of the month's table aside and starts carrying its readable rows
    // into the new one; false (reason in why) when it cannot be moved.
    bool MoveAside(int32_t month, std::string& why);
    // Takes the salvages that have ended into setAside_ (never waits).
    void TakeSalvaged();
    std::string Fail(TSlownik& list, const std::string& why);
    // Close, for a month found damaged: its log is not written into it (set aside as found).
    void CloseDamaged();
    // Why the month's table failed, in Polish (the table layer keeps SQLite's English words).
    std::string TableTrouble(int32_t month) const;

    const platform::Clock& clock_;
    Options options_;
    std::filesystem::path folder_;
    bool marker_ = false;
    int32_t status_ = kArchiveNone;

    // Ring buffer of queued rows; grows to the capacity, then drops the oldest.
    std::vector<Row> ring_;
    size_t head_ = 0, count_ = 0;
    uint64_t dropped_ = 0, written_ = 0;

    archive::DataTableWriter table_;
    bool tableOpen_ = false;
    int32_t tableMonth_ = -1;
    std::filesystem::path tableFile_;
    int64_t recordCount_ = 0;

    int64_t retryAtMs_ = 0, retryDelayMs_ = 0;
    std::string reported_; // the failure last reported; empty after a success
    std::vector<SetAside> setAside_;
    // Carries the rows of the files set aside into their new tables; each move is told when
    // that is done.
    TTableSalvage salvage_;

    TTableCheck check_;
    std::filesystem::path checkedFile_; // the last month's file found sound (or made) in this run
    int64_t checkedRows_ = -1;          // rows the check counted, for the open that follows it
};

} // namespace kalvero
