#include "platform/tables/RowsInDoubt.h"

#include <algorithm>
#include <functional>

namespace platform::tables {

namespace {

// Per position of `keys`: whether it lies on every longest strictly rising run, and the number
// of keys off the longest run.
std::vector<bool> onEveryLongestRun(const std::vector<Key>& keys, size_t& off)
{
    const size_t n = keys.size();
    std::vector<size_t> ending(n), starting(n);
    std::vector<Key> tails;
    for (size_t i = 0; i < n; ++i) {
        const auto pos = std::lower_bound(tails.begin(), tails.end(), keys[i]);
        ending[i] = size_t(pos - tails.begin()) + 1;
        if (pos == tails.end())
            tails.push_back(keys[i]);
        else
            *pos = keys[i];
    }
    const size_t longest = tails.size();
    tails.clear();
    for (size_t i = n; i-- > 0;) {
        const auto pos = std::lower_bound(tails.begin(), tails.end(), keys[i], std::greater<Key>());
        starting[i] = size_t(pos - tails.begin()) + 1;
        if (pos == tails.end())
            tails.push_back(keys[i]);
        else
            *pos = keys[i];
    }
    // A position is on every longest run when it is on one and no other position on one stands
    // at the same step of it.
    std::vector<size_t> atStep(longest + 1, 0);
    for (size_t i = 0; i < n; ++i)
        if (ending[i] + starting[i] - 1 == longest)
            ++atStep[ending[i]];
    std::vector<bool> every(n, false);
    for (size_t i = 0; i < n; ++i)
        every[i] = ending[i] + starting[i] - 1 == longest && atStep[ending[i]] == 1;
    off = n - longest;
    return every;
}

} // namespace

bool sameRow(const StoredRow& a, const StoredRow& b) { return a.rowid == b.rowid && a.values == b.values; }

std::vector<Doubt> rowsInDoubt(std::span<const Candidate> rows, KeyOrder order, const KeyWitness* witness)
{
    std::vector<Doubt> doubt(rows.size(), Doubt::Carried);
    // One cell reached twice running (two pointers that lead to it) is one row.
    if (order != KeyOrder::None)
        for (size_t i = 1; i < rows.size(); ++i)
            if (rows[i].key == rows[i - 1].key && sameRow(*rows[i].row, *rows[i - 1].row))
                doubt[i] = Doubt::Again;
    std::vector<size_t> byKey;
    for (size_t i = 0; i < rows.size(); ++i)
        if (doubt[i] == Doubt::Carried)
            byKey.push_back(i);
    std::stable_sort(byKey.begin(), byKey.end(), [&](size_t x, size_t y) { return rows[x].key < rows[y].key; });
    // Rows of one key: of different rows the witness names the one that holds the key, else the
    // order decides below (with no order, none is carried).
    std::vector<size_t> shared; // rows of keys left to the order
    for (size_t from = 0; from < byKey.size();) {
        size_t to = from + 1;
        while (to < byKey.size() && rows[byKey[to]].key == rows[byKey[from]].key)
            ++to;
        std::vector<size_t> distinct; // the first of each different row
        for (size_t g = from; g < to; ++g) {
            const size_t i = byKey[g];
            const auto same = [&](size_t d) { return sameRow(*rows[d].row, *rows[i].row); };
            if (std::none_of(distinct.begin(), distinct.end(), same))
                distinct.push_back(i);
            else if (order == KeyOrder::None)
                doubt[i] = Doubt::Again;
        }
        if (distinct.size() > 1) {
            std::optional<size_t> named;
            if (witness && *witness) {
                std::vector<const StoredRow*> candidates;
                for (size_t i : distinct)
                    candidates.push_back(rows[i].row);
                named = (*witness)(rows[distinct.front()].key, candidates);
            }
            for (size_t g = from; g < to; ++g) {
                const size_t i = byKey[g];
                if (named && *named < distinct.size()) {
                    if (!sameRow(*rows[i].row, *rows[distinct[*named]].row))
                        doubt[i] = Doubt::InDoubt;
                } else {
                    shared.push_back(i);
                }
            }
        }
        from = to;
    }
    const auto keysAlone = [&] {
        for (size_t i : shared)
            if (doubt[i] == Doubt::Carried)
                doubt[i] = Doubt::InDoubt;
    };
    if (order == KeyOrder::None) {
        keysAlone();
        return doubt;
    }
    std::vector<size_t> live;
    std::vector<Key> keys;
    for (size_t i = 0; i < rows.size(); ++i)
        if (doubt[i] == Doubt::Carried) {
            live.push_back(i);
            keys.push_back(rows[i].key);
        }
    size_t off = 0;
    const std::vector<bool> every = onEveryLongestRun(keys, off);
    // One damaged key puts one off the run, two put two; pointers moved themselves put most of
    // a page's off it, and then their order says nothing of the keys.
    if (order == KeyOrder::PointersOrNot && off > std::max<size_t>(2, live.size() / 10)) {
        keysAlone();
        return doubt;
    }
    for (size_t k = 0; k < live.size(); ++k)
        if (!every[k])
            doubt[live[k]] = Doubt::InDoubt;
    return doubt;
}

} // namespace platform::tables
