#pragma once
// Carries the rows that can still be read from a damaged month's table (moved aside) into the
// month's new table, so a few damaged bytes do not take a whole month out of the reports: the
// data tables (Time, Id, Result) and the alarm history (Time, Count, Id, Event, its Count values
// kept, so the events written after them count on from the last one carried).
//
// SQLite stops a query at the first damaged page, and a seek lands on the page where its key
// would stand. So the rows are read in the order they are stored (the key of a data table, Time
// and Id, the whole key: rows of one Time may lie on both sides of a page's edge; the Count of
// the history, its rowid), up from the start and, from wherever a seek reads again beyond a
// damaged page, up and down until the next damage; the keys between are searched with seeks from
// both sides whose steps double from 1. Only the rows on damaged pages are lost: every row that
// a seek to its key, up or down, reads is carried (of sound pages lying between two damaged
// stretches, only those narrower than their distance from the rows read on either side may be
// passed over). The keys are searched from where they start too (`near`: the month's first
// millisecond for a data table, 0 for the Counts), so rows are found when the pages at both ends
// are damaged. Rows whose fields have the wrong type are left out. The file is read as it lies
// (nothing is made beside it: Database::Mode::ReadCopy). The rows go in with INSERT OR IGNORE in
// short transactions, so the archive writer may write new samples to the same table meanwhile.
// The work is bounded: it stops at a deadline and when asked to.
//
// TTableSalvage runs it on a thread of its own: a month can hold millions of rows and a 100 ms
// tick must not wait for them.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "platform/tables/Tables.h"

namespace kalvero {

struct TSalvageResult {
    int64_t rows = 0;     // rows carried
    bool complete = true; // false: stopped (asked to, the deadline, the new table failed)
    std::string why;      // the reason of an early stop
};

// Reads what it can of the table of `layout` in `from` into the same table in `to` (created
// when missing). `from` must be a file no other connection opens or changes (a table moved
// aside). The layout's fields are integers, date-times and reals, with an auto-increment field
// or a key of one or two fields to walk by; any other layout carries nothing (complete false).
// `near`: a value of the first key field at or just below the first row's.
inline constexpr int64_t kSalvageDeadlineMs = 120'000;
TSalvageResult salvageTable(const std::filesystem::path& from, const std::filesystem::path& to,
                            const platform::tables::TableLayout& layout, const std::atomic<bool>* stop = nullptr,
                            int64_t deadlineMs = kSalvageDeadlineMs, int64_t near = 0);

class TTableSalvage {
public:
    TTableSalvage() = default;
    ~TTableSalvage();
    TTableSalvage(const TTableSalvage&) = delete;
    TTableSalvage& operator=(const TTableSalvage&) = delete;

    // Starts carrying the rows; a salvage still running is finished first (bounded wait).
    void Start(const std::filesystem::path& from, const std::filesystem::path& to,
               platform::tables::TableLayout layout, int64_t near = 0);
    bool Running() const { return thread_.joinable(); }
    // Never waits: true when a salvage has ended (its result then in Result()).
    bool Poll();
    // Waits at most `ms` milliseconds; then stops it (what was carried stays carried).
    void Finish(int ms);
    const TSalvageResult& Result() const { return result_; }
    const std::filesystem::path& From() const { return from_; }

private:
    struct Shared {
        std::atomic<bool> stop{false};
        std::atomic<bool> done{false};
        TSalvageResult result;
    };
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
    std::filesystem::path from_;
    TSalvageResult result_;
};

} // namespace kalvero
