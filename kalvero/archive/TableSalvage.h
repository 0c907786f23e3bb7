#pragma once
// Carries the rows that can still be read from a damaged table, moved aside, into the table made
// in its place: a month's data table (Time, Id, Result), its alarm history (Time, Count, Id,
// Event, the Count values kept, so the events written after them count on from the last one
// carried) and the event log (Time, Id, User, Description, its rowids kept, so the log keeps its
// order). Nothing else has rows worth carrying: the other tables are built again.
//
// SQLite stops a query at the first page it cannot read, and finds a row by key only on the page
// its search lands on. So the rows are read from the file's pages as they lie
// (platform/tables/PageRows.h): every cell that decodes whole is carried under the key it held,
// wherever the damage lies, and the cells that do not are counted, with the rows whose keys are
// in doubt (platform/tables/RowsInDoubt.h). A month's rows must lie in their month, give or
// take a day. The file set aside is read as it lies (nothing is made beside it), with its -wal
// when that is the table's log as both programs judge it (archive::judgeTableLog), else alone.
// The rows go in with INSERT OR IGNORE in short transactions, so the archive writer may write new
// samples to the same table meanwhile. In a table with rowids the row of the highest one goes in first, so
// a row appended meanwhile (or after a salvage cut short) takes none of the carried rows' ids.
//
// A salvage under way is marked beside the new table by a small file, "D2026-12.salvage" for
// "D2026-12.DB", naming the file set aside (and, on a second line, why it could not be opened
// when that was why it went): written before the first row goes in, removed once
// the salvage is complete and has been handed on to be told. No table lookup (here or in Raport)
// takes it for a table: the tables are found by their exact names. A salvage a kill or the
// program's end cut short is found when its folder's tables are next opened
// (interruptedSalvages) and done again from the file set aside: the rows already carried are not
// doubled (the key, or the rowid, is there) and count as carried. So is one that failed (see
// TTableSalvage), and one whose file set aside could not be read (no permission): its rows are
// carried once they can be, and the rows written meanwhile in their rowids move up after them.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/archive/Archive.h"
#include "kalvero/archive/TableFiles.h"
#include "platform/tables/Tables.h"

namespace kalvero {

struct TSalvageResult {
    int64_t rows = 0;        // rows of the file set aside that are in the new table now
    int64_t unreadable = 0;  // cells that could not be read
    int64_t lostPages = 0;   // pages of the table that could not be read at all
    bool complete = true;    // false: stopped (asked to, or by a failure: why says which)
    bool notRead = false;    // the file set aside could not be read at all (why says why): its
                             // rows are still there for the next salvage
    std::string why;         // why it stopped by itself, in Polish; empty when asked to stop
};

struct TSalvageControl {
    // Checked while the log is scanned, every few hundred pages read and after each batch.
    const std::atomic<bool>* stop = nullptr;
    // The new table may hold rows an earlier salvage of the same file carried: those count.
    bool resume = false;
    // After each batch committed, with the rows carried so far.
    std::function<void(int64_t rows)> batchDone;
};

// Reads what it can of the table of `layout` in `from` into the same table in `to` (created
// when missing). `from` must be a file no other connection opens or changes (a table moved
// aside). A file that cannot be read now (no permission) is not done: it keeps its rows, and
// the result says so. Throws only what the hook throws, or std::bad_alloc.
TSalvageResult salvageTable(const std::filesystem::path& from, const std::filesystem::path& to,
                            const platform::tables::TableLayout& layout, const TSalvageControl& control = {});

// The marker of a salvage into the table of `tableFile` ("D2026-12.DB" -> "D2026-12.salvage").
std::filesystem::path salvageMarker(const std::filesystem::path& tableFile);
// The salvages of the folder cut short, for the tables whose name `wanted` accepts: original the
// table's file, movedTo the file set aside. A marker whose file set aside is gone (or that names
// anything but a file of the folder) is removed.
std::vector<TTableSetAside> interruptedSalvages(const std::filesystem::path& folder,
                                                const std::function<bool(const std::string& table)>& wanted);

// Runs salvages one after another on a thread of its own: a month can hold millions of rows, and
// neither start-up nor a 100 ms tick may wait for them. Nothing thrown leaves the thread: a
// salvage that fails (out of memory, whatever throws) ends as one cut short, its marker kept for
// the next opening, with the reason in salvageFailure.
class TTableSalvage {
public:
    TTableSalvage() = default;
    // `batchDone` runs on the salvage's thread after each batch (tests cut a salvage short, or
    // make it fail by a throw).
    explicit TTableSalvage(std::function<void(int64_t rows)> batchDone) { shared_->batchDone = std::move(batchDone); }
    ~TTableSalvage();
    TTableSalvage(const TTableSalvage&) = delete;
    TTableSalvage& operator=(const TTableSalvage&) = delete;

    // Queues carrying the rows of moved.movedTo into moved.original, marked first (a `resume`
    // is marked already).
    void Start(TTableSetAside moved, platform::tables::TableLayout layout, bool resume = false);
    // Whether a salvage into that table runs or waits.
    bool Busy(const std::filesystem::path& table) const;
    bool Running() const;
    // The salvages ended since the last call, their counts filled in (never waits). They are
    // handed on to be told: the marker of a complete one goes.
    std::vector<TTableSetAside> TakeEnded();
    // Waits at most `ms` milliseconds for the queue; then stops it (what was carried stays
    // carried, and the markers stay for the next opening).
    void Finish(int ms);

private:
    struct Job {
        TTableSetAside moved;
        platform::tables::TableLayout layout;
        bool resume = false;
    };
    struct Shared {
        mutable std::mutex m;
        std::condition_variable idle;
        std::deque<Job> queue;
        std::optional<std::filesystem::path> current;
        std::vector<TTableSetAside> ended;
        std::atomic<bool> stop{false};
        bool running = false;
        std::function<void(int64_t rows)> batchDone;
    };
    static void Run(const std::shared_ptr<Shared>& shared);
    // One job; its counts and the way it ended go into job.moved. Never throws.
    static void Carry(Job& job, Shared& shared);

    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::thread thread_;
};

} // namespace kalvero
