#pragma once
// Carries the rows that can still be read from a damaged month's data table (moved aside) into
// the month's new table, so a few damaged bytes do not take a whole month out of the reports.
//
// SQLite stops a query at the first damaged page, so the table is walked in key order (Time,
// Id) and, where a read fails, the walk seeks ahead: the first Time at which a seek reads again
// is found by doubling and then halving the step (a damaged page costs about a hundred seeks,
// each a few page reads), and the walk goes on from there. Only the rows on damaged pages are
// lost. Rows whose fields have the wrong type are left out. The rows go in with INSERT OR
// IGNORE in short transactions, so the archive writer may write new samples to the same table
// meanwhile. The work is bounded: it stops at a deadline and when asked to.
//
// TTableSalvage runs it on a thread of its own: a month can hold millions of rows and a 100 ms
// tick must not wait for them.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace kalvero {

struct TSalvageResult {
    int64_t rows = 0;     // rows carried
    bool complete = true; // false: stopped (asked to, the deadline, the new table failed)
    std::string why;      // the reason of an early stop
};

// Reads what it can of `table` in `from` into the same table in `to` (created when missing).
TSalvageResult salvageDataTable(const std::filesystem::path& from, const std::filesystem::path& to,
                                const std::string& table, const std::atomic<bool>* stop = nullptr,
                                int64_t deadlineMs = 120'000);

class TTableSalvage {
public:
    TTableSalvage() = default;
    ~TTableSalvage();
    TTableSalvage(const TTableSalvage&) = delete;
    TTableSalvage& operator=(const TTableSalvage&) = delete;

    // Starts carrying the rows; a salvage still running is finished first (bounded wait).
    void Start(const std::filesystem::path& from, const std::filesystem::path& to, std::string table);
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
