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

// A key of the walk (one or two integer fields) as one number, so that the search for the end
// of a damaged stretch is a plain bisection over the key order: the first field times 2^64
// plus the second, offset to start at 0.
using Lin = __int128;
using ULin = unsigned __int128;
constexpr uint64_t kSignBit = uint64_t{1} << 63;

struct KeySpace {
    size_t fields = 1;
    Lin min() const
    {
        return fields == 1 ? Lin(std::numeric_limits<int64_t>::min()) : -(Lin(1) << 126) * 2;
    }
    Lin max() const
    {
        return fields == 1 ? Lin(std::numeric_limits<int64_t>::max()) : ~min();
    }
    Lin of(const int64_t* k) const
    {
        if (fields == 1)
            return k[0];
        return Lin(k[0]) * (Lin(1) << 64) + Lin(uint64_t(k[1]) ^ kSignBit);
    }
    void split(Lin at, int64_t* k) const
    {
        if (fields == 1) {
            k[0] = int64_t(at);
            return;
        }
        k[0] = int64_t(at >> 64); // arithmetic: the floor of at / 2^64
        k[1] = int64_t(uint64_t(ULin(at)) ^ kSignBit);
    }
};

// What the walk needs to know of a layout: the fields in order, the ones it walks by (the
// auto-increment field, else the key; at most two) and the SQL of the walks, the seek and the
// insert.
struct WalkPlan {
    std::vector<tables::ColumnType> types;
    std::vector<size_t> keyAt; // positions of the walk's fields among the columns
    KeySpace keys;
    // Rows from a key on, in key order; rows between two keys (both included) from the last
    // down; the first row from a key on.
    std::string walk, back, probe, insert;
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
    if (keys.empty() || keys.size() > 2)
        return std::nullopt;
    plan.keys.fields = keys.size();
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
    std::string keyList, keyDesc, from, to;
    const size_t n = keys.size();
    for (size_t k = 0; k < n; ++k) {
        const int at = layout.columnIndex(keys[k]);
        if (at < 0 || !isIntegral(layout.columns[size_t(at)].type))
            return std::nullopt;
        plan.keyAt.push_back(size_t(at));
        keyList += (k ? "," : "") + tables::quoteIdentifier(keys[k]);
        keyDesc += (k ? "," : "") + tables::quoteIdentifier(keys[k]) + " DESC";
        from += (k ? ",?" : "?") + std::to_string(k + 1);
        to += (k ? ",?" : "?") + std::to_string(n + k + 1);
    }
    const std::string t = tables::quoteIdentifier(layout.name);
    const std::string fromKey = "(" + keyList + ") >= (" + from + ")";
    // The type test rides along in the query, so a garbled field is seen without a second read.
    const std::string select = "SELECT " + names + ", " + typeTest + " FROM " + t + " WHERE " + fromKey;
    plan.walk = select + " ORDER BY " + keyList;
    plan.back = select + " AND (" + keyList + ") <= (" + to + ") ORDER BY " + keyDesc;
    // The same fields as the walk reads: a row whose record SQLite cannot read fails both.
    plan.probe = "SELECT " + names + " FROM " + t + " WHERE " + fromKey + " ORDER BY " + keyList + " LIMIT 1";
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
    const KeySpace& space = plan->keys;
    tables::Database src;
    // The file set aside is read as it lies: nothing is made beside it.
    if (!src.open(from, tables::Database::Mode::ReadCopy))
        return result; // no database at all: nothing to carry
    if (stop)
        sqlite3_progress_handler(src.handle(), 1000, stopRequested,
                                 const_cast<void*>(static_cast<const void*>(stop)));
    tables::Statement walk, back, probe;
    if (!src.prepare(plan->walk, walk) || !src.prepare(plan->back, back) || !src.prepare(plan->probe, probe))
        return result; // the schema itself is damaged: nothing can be found

    tables::Database dst;
    tables::Statement insert;
    if (!tables::openTableFile(dst, to, tables::Database::Mode::Create, &layout) || !dst.prepare(plan->insert, insert))
        return fail(dst.error());

    const auto bindKey = [&](tables::Statement& st, int first, Lin at) {
        int64_t k[2] = {};
        space.split(at, k);
        for (size_t i = 0; i < space.fields; ++i)
            st.bindInt(first + int(i), k[i]);
    };
    const auto keyOf = [&](const tables::Statement& st) {
        int64_t k[2] = {};
        for (size_t i = 0; i < space.fields; ++i)
            k[i] = st.int64At(int(plan->keyAt[i]));
        return space.of(k);
    };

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
    // Integer fields are 32 bits wide; a wider value is a garbled one.
    const auto fits = [&](const tables::Statement& st) {
        if (st.int64At(int(columns)) == 0)
            return false;
        for (size_t i = 0; i < columns; ++i)
            if (plan->types[i] == tables::ColumnType::Integer &&
                (st.int64At(int(i)) < std::numeric_limits<int32_t>::min() ||
                 st.int64At(int(i)) > std::numeric_limits<int32_t>::max()))
                return false;
        return true;
    };
    // Carries the row the statement stands on; an empty text when it went in (or was left out
    // as garbled), else why the new table refused it.
    const auto carry = [&](const tables::Statement& st) -> std::string {
        if (!fits(st))
            return {};
        if (inBatch == 0 && !dst.begin())
            return dst.error().empty() ? std::string("BEGIN failed") : dst.error();
        insert.reset();
        for (size_t i = 0; i < columns; ++i) {
            if (plan->types[i] == tables::ColumnType::Real)
                insert.bindReal(int(i + 1), st.realAt(int(i)));
            else
                insert.bindInt(int(i + 1), st.int64At(int(i)));
        }
        if (insert.step() != tables::Statement::Step::Done) {
            std::string why = insert.error();
            insert.reset();
            dst.rollback();
            inBatch = 0;
            pending = 0;
            return why.empty() ? std::string("INSERT failed") : why;
        }
        insert.reset();
        // A row the new table has already (OR IGNORE) is not counted as carried.
        if (sqlite3_changes(dst.handle()) > 0)
            ++pending;
        if (++inBatch >= kBatchRows && !commit())
            return dst.error().empty() ? std::string("COMMIT failed") : dst.error();
        return {};
    };
    // 1: a seek at `at` reads the first row from there on; 0: no row from there on; -1: the
    // seek meets damage; -2: stopped or failed for another reason.
    const auto readable = [&](Lin at) {
        probe.reset();
        bindKey(probe, 1, at);
        const auto s = probe.step();
        const bool damaged = probe.damaged();
        probe.reset();
        if (s == tables::Statement::Step::Row)
            return 1;
        if (s == tables::Statement::Step::Done)
            return 0;
        return damaged ? -1 : -2;
    };

    // The walk goes on in key order from `next`. Where a read meets a damaged page, the first
    // key at or after the damage at which a seek reads again is found (by doubling, then
    // halving the step: a damaged page costs a few hundred seeks of a few page reads each) and
    // the walk goes on from there, so every row of the pages after the damage is read, also
    // those sharing the leading field (a Time) with rows on the damaged page. A seek lands on
    // the page where its key would stand, so the rows just before that first key (in a table
    // without rowids the key between two pages, held by the page above them) are read walking
    // down from it until the damage.
    Lin next = space.min();
    for (;;) {
        walk.reset();
        bindKey(walk, 1, next);
        bool read = false; // a row was read in this walk
        Lin last = next;
        tables::Statement::Step s;
        while ((s = walk.step()) == tables::Statement::Step::Row) {
            read = true;
            last = keyOf(walk);
            if (std::string why = carry(walk); !why.empty())
                return fail(why);
            if (inBatch == 0 && stopped())
                return fail("przerwano");
        }
        const bool damaged = s == tables::Statement::Step::Error && walk.damaged();
        const std::string walkError = walk.error();
        walk.reset();
        if (!commit())
            return fail(dst.error());
        if (s == tables::Statement::Step::Done)
            return result;
        if (!damaged || stopped())
            return fail(s == tables::Statement::Step::Error ? walkError : "przerwano");

        // The damage lies after the last row read, or at `next` itself when the walk read
        // nothing from there (then the search starts past it, so the walk cannot fail at the
        // same place again).
        if ((read ? last : next) == space.max())
            return result; // no key comes after the largest one
        const Lin gap = read ? last + 1 : next;
        Lin lo = read ? gap : gap + 1;
        int state = readable(lo);
        Lin hi = lo;
        if (state == -2)
            return fail(probe.error());
        if (state == -1) {
            // Doubling until a seek reads, then halving between the last damaged seek and it.
            ULin step = 1;
            for (;;) {
                const ULin room = ULin(space.max()) - ULin(lo);
                hi = step >= room ? space.max() : Lin(ULin(lo) + step);
                state = readable(hi);
                if (state == -2 || stopped())
                    return fail(state == -2 ? probe.error() : "przerwano");
                if (state != -1)
                    break;
                lo = hi;
                if (hi == space.max())
                    break; // damaged to the end
                step = step > (ULin(1) << 126) ? ULin(1) << 127 : step * 2;
            }
            if (state != -1) {
                while (ULin(hi) - ULin(lo) > 1) {
                    const Lin mid = Lin(ULin(lo) + (ULin(hi) - ULin(lo)) / 2);
                    const int r = readable(mid);
                    if (r == -2 || stopped())
                        return fail(r == -2 ? probe.error() : "przerwano");
                    if (r == -1)
                        lo = mid;
                    else
                        hi = mid;
                }
                state = readable(hi);
            }
        }
        // Down from just before the first key that reads (or from the end) to the damage.
        const bool tail = state == -1;
        if (tail || hi > gap) {
            back.reset();
            bindKey(back, 1, gap);
            bindKey(back, int(space.fields) + 1, tail ? space.max() : hi - 1);
            while (back.step() == tables::Statement::Step::Row) {
                if (std::string why = carry(back); !why.empty())
                    return fail(why);
            }
            back.reset();
            if (!commit())
                return fail(dst.error());
        }
        if (state != 1)
            return result; // no row after the damage, or damaged to the end
        next = hi;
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
