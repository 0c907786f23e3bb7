#include "kalvero/archive/TableSalvage.h"

#include <sqlite3.h>

#include <algorithm>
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

// A key of the walk (one or two integer fields) as one number, so that seeks can be spread over
// the key order by plain arithmetic: the first field times 2^64 plus the second, offset to
// start at 0.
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
    // The first key whose leading field is `value`.
    Lin startOf(int64_t value) const
    {
        const int64_t k[2] = {value, std::numeric_limits<int64_t>::min()};
        return of(k);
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
// auto-increment field, else the key; at most two) and the SQL of the walks, the seeks and the
// insert.
struct WalkPlan {
    std::vector<tables::ColumnType> types;
    std::vector<size_t> keyAt; // positions of the walk's fields among the columns
    KeySpace keys;
    // The rows between two keys (both included) up from the first and down from the last; the
    // first row from a key up and from a key down.
    std::string up, down, seekUp, seekDown, insert;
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
    const std::string keyTuple = "(" + keyList + ")";
    // The type test rides along in the query, so a garbled field is seen without a second read.
    const std::string between = "SELECT " + names + ", " + typeTest + " FROM " + t + " WHERE " + keyTuple + " >= (" +
                                from + ") AND " + keyTuple + " <= (" + to + ") ORDER BY ";
    plan.up = between + keyList;
    plan.down = between + keyDesc;
    // The same fields as the walks read: a row whose record SQLite cannot read fails both.
    const std::string seek = "SELECT " + names + " FROM " + t + " WHERE " + keyTuple;
    plan.seekUp = seek + " >= (" + from + ") ORDER BY " + keyList + " LIMIT 1";
    plan.seekDown = seek + " <= (" + from + ") ORDER BY " + keyDesc + " LIMIT 1";
    plan.insert = "INSERT OR IGNORE INTO " + t + " (" + names + ") VALUES (" + params + ")";
    return plan;
}

} // namespace

TSalvageResult salvageTable(const fs::path& from, const fs::path& to, const tables::TableLayout& layout,
                            const std::atomic<bool>* stop, int64_t deadlineMs, int64_t near)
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
    tables::Statement up, down, seekUp, seekDown;
    if (!src.prepare(plan->up, up) || !src.prepare(plan->down, down) || !src.prepare(plan->seekUp, seekUp) ||
        !src.prepare(plan->seekDown, seekDown))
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
    // The first row from `at` up (or down): 1 with its key in *key, 0 when there is none, -1
    // when the seek meets damage, -2 when it failed otherwise (stopped).
    const auto seek = [&](bool upward, Lin at, Lin* key) {
        tables::Statement& st = upward ? seekUp : seekDown;
        st.reset();
        bindKey(st, 1, at);
        const auto s = st.step();
        const bool damaged = st.damaged();
        if (s == tables::Statement::Step::Row)
            *key = keyOf(st);
        st.reset();
        if (s == tables::Statement::Step::Row)
            return 1;
        if (s == tables::Statement::Step::Done)
            return 0;
        return damaged ? -1 : -2;
    };
    // Carries the rows of [lo, hi], up from lo (or down from hi), until the range ends or a read
    // meets damage (`damage`); `read` tells whether a row was read, `last` the key of the last
    // one. False (the reason in `why`) when it cannot go on.
    struct Run {
        bool read = false, damage = false;
        Lin last = 0;
    };
    std::string why;
    const auto run = [&](bool upward, Lin lo, Lin hi, Run& r) {
        tables::Statement& st = upward ? up : down;
        st.reset();
        bindKey(st, 1, lo);
        bindKey(st, int(space.fields) + 1, hi);
        tables::Statement::Step s;
        while ((s = st.step()) == tables::Statement::Step::Row) {
            r.read = true;
            r.last = keyOf(st);
            if (why = carry(st); !why.empty())
                return false;
            if (inBatch == 0 && stopped()) {
                why = "przerwano";
                return false;
            }
        }
        r.damage = s == tables::Statement::Step::Error && st.damaged();
        if (s == tables::Statement::Step::Error && !r.damage)
            why = st.error();
        st.reset();
        return s == tables::Statement::Step::Done || r.damage;
    };

    // SQLite stops a read at a damaged page, and a seek lands on the page where its key would
    // stand. So the keys not yet known are kept as ranges; a range is searched with seeks from
    // both its ends (and up from where the keys start, `near`), the steps doubling from 1 so
    // that sound pages close to a known end are found first; the rows around a seek that reads
    // are carried up and down until the damage, and what lies beyond them on either side is
    // searched again. A range whose seeks all meet damage holds only damaged pages (or sound
    // ones narrower than their distance from its ends, which no seek lands on). A damaged page
    // costs a few hundred seeks of a few page reads each.
    struct Range {
        Lin lo, hi;
    };
    std::vector<Range> ranges{{space.min(), space.max()}};
    const Lin origin = space.startOf(near);
    while (!ranges.empty()) {
        const Range r = ranges.back();
        ranges.pop_back();
        if (r.lo > r.hi)
            continue;
        const ULin width = ULin(r.hi) - ULin(r.lo);
        // The j-th seek from each end lies 2^j - 1 keys inside it; from the origin likewise.
        const bool fromOrigin = r.lo < origin && origin <= r.hi;
        const ULin originWidth = fromOrigin ? ULin(r.hi) - ULin(origin) : 0;
        bool done[3] = {false, false, !fromOrigin};
        bool hit = false;
        for (ULin offset = 0; !hit && !(done[0] && done[1] && done[2]); offset = offset * 2 + 1) {
            for (int from = 0; from < 3 && !hit; ++from) {
                if (done[from])
                    continue;
                const ULin room = from == 2 ? originWidth : width;
                if (offset > room) {
                    done[from] = true;
                    continue;
                }
                const bool upward = from != 1;
                const Lin at = from == 0 ? Lin(ULin(r.lo) + offset)
                             : from == 1 ? Lin(ULin(r.hi) - offset)
                                         : Lin(ULin(origin) + offset);
                Lin key = 0;
                const int state = seek(upward, at, &key);
                if (state == -2 || stopped())
                    return fail(state == -2 ? (upward ? seekUp : seekDown).error() : "przerwano");
                if (state == -1) {
                    done[from] = offset == room; // the other end reached (offsets stop growing there)
                    continue;
                }
                hit = true;
                // A seek that reads: no row lies between `at` and the row it read (or the end),
                // so a row outside the range leaves the part on the other side of `at`.
                if (state == 0 || key < r.lo || key > r.hi) {
                    if (upward && at > r.lo)
                        ranges.push_back({r.lo, at - 1});
                    else if (!upward && at < r.hi)
                        ranges.push_back({at + 1, r.hi});
                    break;
                }
                // The rows around it, up and down until the damage or the range's ends.
                Run above, below;
                if (!run(true, key, r.hi, above))
                    return fail(why);
                if (key > r.lo && !run(false, r.lo, key - 1, below))
                    return fail(why);
                if (!commit())
                    return fail(dst.error());
                if (!above.read && !below.read) {
                    // Its record cannot be read: past it.
                    if (key > r.lo)
                        ranges.push_back({r.lo, key - 1});
                    if (key < r.hi)
                        ranges.push_back({key + 1, r.hi});
                    continue;
                }
                if (above.damage && !above.read)
                    ranges.push_back({key, r.hi});
                else if (above.damage && above.last < r.hi)
                    ranges.push_back({above.last + 1, r.hi});
                if (below.damage && below.read && below.last > r.lo)
                    ranges.push_back({r.lo, below.last - 1});
                else if (below.damage && !below.read && key > r.lo)
                    ranges.push_back({r.lo, key - 1});
            }
        }
    }
    return result;
}

TTableSalvage::~TTableSalvage() { Finish(0); }

void TTableSalvage::Start(const fs::path& from, const fs::path& to, tables::TableLayout layout, int64_t near)
{
    Finish(10'000);
    from_ = from;
    result_ = {};
    shared_ = std::make_shared<Shared>();
    thread_ = std::thread([shared = shared_, from, to, layout = std::move(layout), near] {
        shared->result = salvageTable(from, to, layout, &shared->stop, kSalvageDeadlineMs, near);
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
