#include "platform/tables/LogVerdict.h"

#include <algorithm>
#include <functional>
#include <system_error>
#include <vector>

#include "platform/tables/RowsKept.h"
#include "platform/tables/TreeCheck.h"

namespace platform::tables {

namespace fs = std::filesystem;

namespace {

constexpr uint8_t kIndexInterior = 2, kTableInterior = 5;

bool treesHold(const FileImage& image, const TableLayout& layout, std::vector<TreeRoot>& trees, std::string& why)
{
    return schemaTreesOf(image, trees, why) && checkImage(image, trees, layout, why);
}

// Whether the schema read names the table (SQLite's names are alike in any case).
bool namesTable(const std::vector<TreeRoot>& trees, const std::string& table)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
    const auto same = [&](char a, char b) { return lower(a) == lower(b); };
    return std::any_of(trees.begin(), trees.end(), [&](const TreeRoot& t) {
        return t.name.size() == table.size() && std::equal(t.name.begin(), t.name.end(), table.begin(), same);
    });
}

// Whether the trees of `withLog` lead to a page past its last commit that the file alone holds:
// the commit cut the file below its own trees. Only the interior pages are read (the schema's
// page first, whatever its schema says), each once.
bool cutsBelowTrees(const FileImage& alone, const FileImage& withLog, const std::vector<TreeRoot>& trees)
{
    const uint32_t kept = withLog.sqlitePageCount(); // the last commit's size
    if (withLog.walPages() == 0 || kept >= alone.pageCount())
        return false;
    const auto cut = [&](uint32_t n) { return n > kept && n <= alone.pageCount(); };
    std::vector<bool> seen(size_t(kept) + 1, false);
    std::vector<uint32_t> stack{1};
    for (const TreeRoot& t : trees) {
        if (cut(t.page))
            return true;
        stack.push_back(t.page);
    }
    const size_t usable = withLog.usableSize();
    while (!stack.empty()) {
        const uint32_t n = stack.back();
        stack.pop_back();
        if (n == 0 || n > kept || seen[n])
            continue;
        seen[n] = true;
        std::vector<uint32_t> children;
        {
            const std::span<const uint8_t> p = withLog.page(n);
            const size_t head = n == 1 ? 100 : 0;
            if (p.size() < head + 12 || (p[head] != kIndexInterior && p[head] != kTableInterior))
                continue;
            const size_t count = be16(p.data() + head + 3);
            for (size_t k = 0; k < count && head + 12 + 2 * k + 2 <= usable; ++k) {
                const size_t at = be16(p.data() + head + 12 + 2 * k);
                if (at + 4 <= usable)
                    children.push_back(be32(p.data() + at));
            }
            children.push_back(be32(p.data() + head + 8));
        }
        withLog.clearCache(); // one page at a time
        for (const uint32_t c : children) {
            if (cut(c))
                return true;
            stack.push_back(c);
        }
    }
    return false;
}

// A row's fields as one 64-bit number: two rows that differ give the same one by chance only
// (a month of a million rows: one chance in some ten billion), and a million rows take 8 MB.
uint64_t hashOf(const StoredRow& r)
{
    uint64_t h = 0xcbf29ce484222325ull;
    const auto mix = [&](const void* data, size_t n) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < n; ++i)
            h = (h ^ p[i]) * 0x100000001b3ull;
    };
    mix(&r.rowid, sizeof r.rowid);
    for (const StoredValue& v : r.values) {
        const uint8_t kind = uint8_t(v.index());
        mix(&kind, 1);
        if (const auto* i = std::get_if<int64_t>(&v))
            mix(i, sizeof *i);
        else if (const auto* d = std::get_if<double>(&v))
            mix(d, sizeof *d);
        else if (const auto* s = std::get_if<std::string>(&v)) {
            const uint64_t n = s->size();
            mix(&n, sizeof n);
            mix(s->data(), s->size());
        }
    }
    // FNV's low bits mix poorly: a finalizer spreads them.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

// The rows the salvage reader finds in the file alone that it does not find read with the log;
// -1 when stopped.
int64_t rowsLostBySalvage(const FileImage& alone, const FileImage& withLog, const TableLayout& layout,
                          const RowTest& plausible, const std::atomic<bool>* stop)
{
    std::vector<uint64_t> rows;
    const PageRowsStats before = readTableRows(
        alone, layout, plausible, [&](const StoredRow& r) { return rows.push_back(hashOf(r)), true; }, stop);
    if (before.stopped)
        return -1;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.empty())
        return 0;
    std::vector<bool> found(rows.size(), false);
    size_t missing = rows.size();
    readTableRows(
        withLog, layout, plausible,
        [&](const StoredRow& r) {
            const uint64_t h = hashOf(r);
            const auto it = std::lower_bound(rows.begin(), rows.end(), h);
            if (it != rows.end() && *it == h && !found[size_t(it - rows.begin())]) {
                found[size_t(it - rows.begin())] = true;
                --missing;
            }
            return missing > 0; // every row found: nothing more to look for
        },
        stop);
    if (stop && stop->load())
        return -1;
    return int64_t(missing);
}

LogVerdict judge(const FileImage& withLog, const std::function<const FileImage*()>& loadAlone,
                 const TableLayout& layout, const LogPolicy& policy, const std::atomic<bool>* stop)
{
    LogVerdict v;
    std::vector<TreeRoot> logTrees;
    std::string logWhy;
    const bool logSchema = schemaTreesOf(withLog, logTrees, logWhy);
    const bool logHolds = logSchema && checkImage(withLog, logTrees, layout, logWhy);
    const bool refused = withLog.walRefused();
    if (withLog.walPages() == 0 && !refused) {
        v.kind = LogVerdict::Kind::NoLog;
        v.holds = logHolds;
        v.damage = logHolds ? std::string() : logWhy;
        return v;
    }
    const auto own = [&] {
        v.kind = LogVerdict::Kind::Own;
        v.holds = logHolds;
        v.damage = logHolds ? std::string() : logWhy;
        return v;
    };
    const bool judgeRows = policy.rowsOnlyAdded && !layout.name.empty();
    // The log of another file (another month's beside the Alarm table) holds together by itself;
    // no writer of the table leaves a commit without it.
    const bool tableGone = logSchema && !layout.name.empty() && !namesTable(logTrees, layout.name);
    if (logHolds && !refused && !judgeRows && !tableGone)
        return own();
    // The file alone tells the rest.
    const FileImage* alone = loadAlone();
    if (!alone || (stop && stop->load()))
        return {};
    std::vector<TreeRoot> aloneTrees;
    std::string aloneWhy;
    const bool aloneHolds = treesHold(*alone, layout, aloneTrees, aloneWhy);
    const auto notOwn = [&](std::string fault) {
        v.kind = LogVerdict::Kind::NotOwn;
        v.holds = aloneHolds;
        v.damage = aloneHolds ? std::string() : aloneWhy;
        v.fault = std::move(fault);
        return v;
    };
    if (refused)
        return notOwn("jego ramka wskazuje stronę lub rozmiar, jakich plik tabeli mieć nie może");
    if (!logHolds && aloneHolds)
        return notOwn("odczytana z nim tabela byłaby uszkodzona: " + logWhy);
    if (!logHolds && cutsBelowTrees(*alone, withLog, logTrees))
        return notOwn("jego ostatni zapis skraca plik do stron: " + std::to_string(withLog.sqlitePageCount()) +
                      ", a drzewa tabeli sięgają dalej");
    if (judgeRows) {
        int64_t lost = 0;
        if (aloneHolds && logHolds) {
            std::string why;
            if (!logKeepsRows(*alone, aloneTrees, withLog, logTrees, layout.name, why))
                return notOwn("odczytana z nim " + why);
        } else if ((lost = rowsLostBySalvage(*alone, withLog, layout, policy.plausible, stop)) < 0) {
            return {};
        } else if (lost > 0) {
            return notOwn("odczytana z nim tabela straciłaby wiersze: " + std::to_string(lost));
        }
    }
    if (tableGone && namesTable(aloneTrees, layout.name))
        return notOwn("odczytany z nim plik nie ma tabeli " + layout.name);
    if (stop && stop->load())
        return {};
    return own();
}

// A verdict on files that were cut while they were read is none.
LogVerdict unlessChanged(LogVerdict v, const FileImage& a, const FileImage& b)
{
    return a.changed() || b.changed() ? LogVerdict{} : v;
}

} // namespace

LogVerdict judgeImages(const FileImage& alone, const FileImage& withLog, const TableLayout& layout,
                       const LogPolicy& policy, const std::atomic<bool>* stop)
{
    return unlessChanged(judge(withLog, [&] { return &alone; }, layout, policy, stop), alone, withLog);
}

bool hasLogFrames(const fs::path& file)
{
    std::error_code ec;
    const uintmax_t size = fs::file_size(file.string() + "-wal", ec);
    return !ec && size > 32;
}

LogVerdict judgeLog(const fs::path& file, const TableLayout& layout, const LogPolicy& policy,
                    const std::atomic<bool>* stop)
{
    FileImage withLog;
    if (!withLog.load(file, stop))
        return {};
    if (hasForeignLog(file)) {
        // Of another page size: FileImage reads the file alone, and so does the verdict.
        LogVerdict v;
        std::vector<TreeRoot> trees;
        v.kind = LogVerdict::Kind::NotOwn;
        v.holds = treesHold(withLog, layout, trees, v.damage);
        if (v.holds)
            v.damage.clear();
        v.fault = "strony po " + std::to_string(logPageSize(file.string() + "-wal")) + " bajtów, tabeli po " +
                  std::to_string(tablePageSize(file));
        return unlessChanged(v, withLog, withLog);
    }
    FileImage alone;
    return unlessChanged(
        judge(
            withLog, [&]() -> const FileImage* { return alone.load(file, stop, false) ? &alone : nullptr; },
            layout, policy, stop),
        alone, withLog);
}

} // namespace platform::tables
