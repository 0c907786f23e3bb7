#include "kalvero/archive/TableSalvage.h"

#include <sqlite3.h>

#include <chrono>
#include <limits>
#include <optional>
#include <vector>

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

namespace {

// What the walk needs to know of a layout: the fields in order, the ones it walks by (the
// auto-increment field, else the key) and the SQL of the walk, the seek and the insert.
struct WalkPlan {
    std::vector<tables::ColumnType> types;
    std::vector<size_t> keyAt; // positions of the walk's fields among the columns
    std::string walk, probe, insert;
};

bool isIntegral(tables::ColumnType t)
{
    return t == tables::ColumnType::Integer || t == tables::ColumnType::DateTime ||
           t == tables::ColumnType::AutoIncrement;
}

std::optional<WalkPlan> planOf(const tables::TableLayout& layout)
{
    WalkPlan plan;
    std::vector<std::string> keys;
    for (const tables::Column& c : layout.columns)
        if (c.type == tables::ColumnType::AutoIncrement)
            keys = {c.name};
    if (keys.empty())
        keys = layout.key;
    if (keys.empty())
        return std::nullopt;
    std::string names, params, typeTest;
    for (size_t i = 0; i < layout.columns.size(); ++i) {
        const tables::Column& c = layout.columns[i];
        if (c.type == tables::ColumnType::Text)
            return std::nullopt;
        plan.types.push_back(c.type);
        const std::string q = tables::quoteIdentifier(c.name);
        names += (i ? "," : "") + q;
        params += (i ? ",?" : "?") + std::to_string(i + 1);
        typeTest += std::string(i ? " AND " : "") + "typeof(" + q + ")" +
                    (isIntegral(c.type) ? "='integer'" : " IN ('real','integer')");
    }
    std::string keyList, keyParams;
    for (size_t k = 0; k < keys.size(); ++k) {
        const int at = layout.columnIndex(keys[k]);
        if (at < 0 || !isIntegral(layout.columns[size_t(at)].type))
            return std::nullopt;
        plan.keyAt.push_back(size_t(at));
        keyList += (k ? "," : "") + tables::quoteIdentifier(keys[k]);
        keyParams += (k ? ",?" : "?") + std::to_string(k + 1);
    }
    const std::string t = tables::quoteIdentifier(layout.name);
    // The type test rides along in the query, so a garbled field is seen without a second read.
    plan.walk = "SELECT " + names + ", " + typeTest + " FROM " + t + " WHERE (" + keyList + ") > (" + keyParams +
                ") ORDER BY " + keyList;
    plan.probe = "SELECT 1 FROM " + t + " WHERE " + tables::quoteIdentifier(keys[0]) + " >= ?1 ORDER BY " + keyList +
                 " LIMIT 1";
    plan.insert = "INSERT OR IGNORE INTO " + t + " (" + names + ") VALUES (" + params + ")";
    return plan;
}

} // namespace

TSalvageResult salvageTable(const fs::path& from, const fs::path& to, const tables::TableLayout& layout,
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

    const std::optional<WalkPlan> plan = planOf(layout);
    if (!plan)
        return fail("no key to walk the table " + layout.name + " by");
    const size_t columns = plan->types.size();
    tables::Database src;
    if (!src.open(from, tables::Database::Mode::ReadOnly))
        return result; // no database at all: nothing to carry
    if (stop)
        sqlite3_progress_handler(src.handle(), 1000, stopRequested,
                                 const_cast<void*>(static_cast<const void*>(stop)));
    tables::Statement walk, probe;
    if (!src.prepare(plan->walk, walk) || !src.prepare(plan->probe, probe))
        return result; // the schema itself is damaged: nothing can be found

    tables::Database dst;
    tables::Statement insert;
    if (!tables::openTableFile(dst, to, tables::Database::Mode::Create, &layout) || !dst.prepare(plan->insert, insert))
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
    // 1: a seek at a leading field >= at reads a row; 0: no row from there on; -1: the seek
    // meets damage; -2: stopped or failed for another reason.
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
    // Integer fields are 32 bits wide; a wider value is a garbled one.
    const auto fits = [&] {
        if (walk.int64At(int(columns)) == 0)
            return false;
        for (size_t i = 0; i < columns; ++i)
            if (plan->types[i] == tables::ColumnType::Integer &&
                (walk.int64At(int(i)) < std::numeric_limits<int32_t>::min() ||
                 walk.int64At(int(i)) > std::numeric_limits<int32_t>::max()))
                return false;
        return true;
    };

    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    std::vector<int64_t> last(plan->keyAt.size(), kMin); // the walk goes on after this key
    int64_t resumedAt = kMin;                             // the leading value the last skip resumed at
    for (;;) {
        walk.reset();
        for (size_t k = 0; k < last.size(); ++k)
            walk.bindInt(int(k + 1), last[k]);
        tables::Statement::Step s;
        while ((s = walk.step()) == tables::Statement::Step::Row) {
            for (size_t k = 0; k < last.size(); ++k)
                last[k] = walk.int64At(int(plan->keyAt[k]));
            if (!fits())
                continue;
            if (inBatch == 0 && !dst.begin())
                return fail(dst.error());
            insert.reset();
            for (size_t i = 0; i < columns; ++i) {
                if (plan->types[i] == tables::ColumnType::Real)
                    insert.bindReal(int(i + 1), walk.realAt(int(i)));
                else
                    insert.bindInt(int(i + 1), walk.int64At(int(i)));
            }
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

        // Past the damage: the first leading value after the last one read at which a seek
        // reads again. A walk that failed right where the last skip resumed must not resume
        // there again.
        int64_t lo = last[0] == kMin ? std::max<int64_t>(resumedAt, -1) : std::max(last[0], resumedAt);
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
        // Every row of leading value hi and on.
        last.assign(last.size(), kMax);
        last[0] = hi - 1;
    }
}

TTableSalvage::~TTableSalvage() { Finish(0); }

void TTableSalvage::Start(const fs::path& from, const fs::path& to, tables::TableLayout layout)
{
    Finish(10'000);
    from_ = from;
    result_ = {};
    shared_ = std::make_shared<Shared>();
    thread_ = std::thread([shared = shared_, from, to, layout = std::move(layout)] {
        shared->result = salvageTable(from, to, layout, &shared->stop);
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
