#include "kalvero/archive/TableSalvage.h"

#include <sqlite3.h>

#include <chrono>
#include <limits>

#include "common/archive/Archive.h"
#include "platform/tables/Tables.h"

namespace kalvero {

namespace tables = platform::tables;
namespace fs = std::filesystem;

namespace {

// Rows per transaction of the new table: short, so the archive writer's own inserts never wait
// long for the lock.
constexpr int kBatchRows = 2000;

int stopRequested(void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; }

int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

TSalvageResult salvageDataTable(const fs::path& from, const fs::path& to, const std::string& table,
                                const std::atomic<bool>* stop, int64_t deadlineMs)
{
    TSalvageResult result;
    const int64_t deadline = steadyMs() + deadlineMs;
    const auto stopped = [&] { return (stop && stop->load()) || steadyMs() > deadline; };
    auto fail = [&](std::string why) {
        result.complete = false;
        result.why = std::move(why);
        return result;
    };

    result.rows = 0;
    tables::Database src;
    if (!src.open(from, tables::Database::Mode::ReadOnly))
        return result; // no database at all: nothing to carry
    if (stop)
        sqlite3_progress_handler(src.handle(), 1000, stopRequested,
                                 const_cast<void*>(static_cast<const void*>(stop)));
    const std::string t = tables::quoteIdentifier(table);
    tables::Statement walk, probe;
    // The type test rides along in the query, so a garbled field is seen without a second read.
    if (!src.prepare("SELECT \"Time\",\"Id\",\"Result\", typeof(\"Time\")='integer' AND typeof(\"Id\")='integer' "
                     "AND typeof(\"Result\") IN ('real','integer') FROM " + t +
                         " WHERE (\"Time\",\"Id\") > (?1,?2) ORDER BY \"Time\",\"Id\"",
                     walk) ||
        !src.prepare("SELECT 1 FROM " + t + " WHERE \"Time\" >= ?1 ORDER BY \"Time\",\"Id\" LIMIT 1", probe))
        return result; // the schema itself is damaged: nothing can be found

    tables::Database dst;
    const tables::TableLayout layout = archive::dataTableLayout(table);
    tables::Statement insert;
    if (!tables::openTableFile(dst, to, tables::Database::Mode::Create, &layout) ||
        !dst.prepare("INSERT OR IGNORE INTO " + t + " (\"Time\",\"Id\",\"Result\") VALUES (?1,?2,?3)", insert))
        return fail(dst.error());

    int inBatch = 0;
    int64_t pending = 0; // rows of the open transaction
    const auto commit = [&] {
        if (inBatch == 0)
            return true;
        inBatch = 0;
        if (!dst.commit()) {
            dst.rollback();
            return false;
        }
        result.rows += pending;
        pending = 0;
        return true;
    };
    // 1: a seek at Time >= at reads a row; 0: no row from there on; -1: the seek meets damage;
    // -2: stopped or failed for another reason.
    const auto readable = [&](int64_t at) {
        probe.reset();
        probe.bindInt(1, at);
        const auto s = probe.step();
        probe.reset();
        if (s == tables::Statement::Step::Row)
            return 1;
        if (s == tables::Statement::Step::Done)
            return 0;
        return probe.damaged() ? -1 : -2;
    };

    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    int64_t lastTime = kMin, lastId = kMin; // the walk goes on after this key
    int64_t resumedAt = kMin;               // the Time the last skip resumed at
    for (;;) {
        walk.reset();
        walk.bindInt(1, lastTime);
        walk.bindInt(2, lastId);
        tables::Statement::Step s;
        while ((s = walk.step()) == tables::Statement::Step::Row) {
            lastTime = walk.int64At(0);
            lastId = walk.int64At(1);
            if (walk.int64At(3) == 0 || lastId < std::numeric_limits<int32_t>::min() ||
                lastId > std::numeric_limits<int32_t>::max())
                continue;
            if (inBatch == 0 && !dst.begin())
                return fail(dst.error());
            insert.reset();
            insert.bindInt(1, lastTime);
            insert.bindInt(2, lastId);
            insert.bindReal(3, walk.realAt(2));
            if (insert.step() != tables::Statement::Step::Done) {
                const std::string why = insert.error();
                insert.reset();
                dst.rollback();
                return fail(why);
            }
            insert.reset();
            ++pending;
            if (++inBatch >= kBatchRows) {
                walk.reset(); // the read snapshot is not held across the new table's commit
                if (!commit())
                    return fail(dst.error());
                if (stopped())
                    return fail("przerwano");
                break;
            }
        }
        if (s == tables::Statement::Step::Row)
            continue; // a batch ended: go on after the last key
        const bool damaged = s == tables::Statement::Step::Error && walk.damaged();
        walk.reset();
        if (!commit())
            return fail(dst.error());
        if (s == tables::Statement::Step::Done)
            return result;
        if (!damaged || stopped())
            return fail(s == tables::Statement::Step::Error ? walk.error() : "przerwano");

        // Past the damage: the first Time after the last one read at which a seek reads again.
        // A walk that failed right where the last skip resumed must not resume there again.
        int64_t lo = lastTime == kMin ? std::max<int64_t>(resumedAt, -1) : std::max(lastTime, resumedAt);
        int64_t hi = lo;
        int state = -1;
        for (int64_t step = 1; state == -1; step = step > kMax / 2 ? kMax : step * 2) {
            hi = lo > kMax - step ? kMax : lo + step;
            state = readable(hi);
            if (state == -1 && hi == kMax)
                return result; // damaged to the end
            if (state == -1)
                lo = hi;
            if (stopped())
                return fail("przerwano");
        }
        if (state == -2)
            return fail(probe.error());
        while (hi - lo > 1) {
            const int64_t mid = lo + (hi - lo) / 2;
            const int r = readable(mid);
            if (r == -2 || stopped())
                return fail(r == -2 ? probe.error() : "przerwano");
            if (r == -1)
                lo = mid;
            else
                hi = mid;
        }
        if (readable(hi) == 0)
            return result;
        resumedAt = hi;
        lastTime = hi - 1; // every Id of Time hi and on
        lastId = kMax;
    }
}

TTableSalvage::~TTableSalvage() { Finish(0); }

void TTableSalvage::Start(const fs::path& from, const fs::path& to, std::string table)
{
    Finish(10'000);
    from_ = from;
    result_ = {};
    shared_ = std::make_shared<Shared>();
    thread_ = std::thread([shared = shared_, from, to, table = std::move(table)] {
        shared->result = salvageDataTable(from, to, table, &shared->stop);
        shared->done = true;
    });
}

bool TTableSalvage::Poll()
{
    if (!thread_.joinable() || !shared_->done)
        return false;
    thread_.join();
    result_ = shared_->result;
    shared_.reset();
    return true;
}

void TTableSalvage::Finish(int ms)
{
    if (!thread_.joinable())
        return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!shared_->done && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    shared_->stop = true;
    thread_.join();
    result_ = shared_->result;
    shared_.reset();
}

} // namespace kalvero
