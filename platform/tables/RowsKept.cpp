#include "platform/tables/RowsKept.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_set>
#include <vector>

namespace platform::tables {

namespace {

constexpr uint8_t kIndexInterior = 2, kTableInterior = 5, kIndexLeaf = 10, kTableLeaf = 13;

bool sameName(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

const TreeRoot* find(std::span<const TreeRoot> trees, std::string_view name)
{
    for (const TreeRoot& t : trees)
        if (sameName(t.name, name))
            return &t;
    return nullptr;
}

// The pages of a checked tree and the rows on them, as bytes: a table's rowid and record, an
// index-kind tree's record (its interior cells are rows too). A row is the same row only when
// those bytes are: a page split copies its cell as it is.
class Tree {
public:
    Tree(const FileImage& image, uint32_t root) : image_(image), usable_(image.sqliteUsableSize()), root_(root) {}

    // Every page of the tree, reading its interior pages only: all its leaves stand at one depth.
    // The files may change under a reader that holds no read of them: a page met twice, or more
    // pages than the file holds, end the walk.
    std::vector<uint32_t> pages() const
    {
        std::vector<uint32_t> all, level{root_};
        std::vector<bool> seen(size_t(image_.pageCount()) + 1, false);
        while (!level.empty()) {
            const bool leaves = isLeaf(level.front());
            std::vector<uint32_t> next;
            for (const uint32_t n : level) {
                if (n == 0 || n >= seen.size() || seen[n])
                    continue;
                seen[n] = true;
                all.push_back(n);
                if (!leaves)
                    children(n, next);
            }
            level.swap(next);
        }
        return all;
    }

    // The rows on page n, handed to `row` (false stops); false when stopped.
    template <class Row> bool rows(uint32_t n, Row row) const
    {
        const std::vector<uint8_t> p = copy(n);
        const size_t head = n == 1 ? 100 : 0;
        if (p.size() < head + 8)
            return true;
        const uint8_t type = p[head];
        if (type == kTableInterior || (type != kTableLeaf && type != kIndexLeaf && type != kIndexInterior))
            return true;
        const size_t pointers = head + (type == kIndexInterior ? 12 : 8);
        const size_t count = be16(p.data() + head + 3);
        std::string bytes;
        for (size_t k = 0; k < count && pointers + 2 * k + 2 <= p.size(); ++k)
            if (cell(p, be16(p.data() + pointers + 2 * k), type, bytes) && !row(bytes))
                return false;
        return true;
    }

    // Every row of the tree, from its last key back (rows are added at the end); false when
    // stopped.
    template <class Row> bool rowsBackwards(Row row) const
    {
        std::vector<uint32_t> stack{root_};
        std::vector<uint32_t> kids;
        std::vector<bool> seen(size_t(image_.pageCount()) + 1, false);
        while (!stack.empty()) {
            const uint32_t n = stack.back();
            stack.pop_back();
            if (n == 0 || n >= seen.size() || seen[n])
                continue;
            seen[n] = true;
            if (!rows(n, row))
                return false;
            kids.clear();
            children(n, kids);
            stack.insert(stack.end(), kids.begin(), kids.end()); // the last child is read first
        }
        return true;
    }

private:
    std::vector<uint8_t> copy(uint32_t n) const
    {
        const std::span<const uint8_t> p = image_.page(n);
        std::vector<uint8_t> bytes(p.begin(), p.end());
        image_.clearCache(); // one page at a time: a large month is read through, not held
        return bytes;
    }

    bool isLeaf(uint32_t n) const
    {
        const std::vector<uint8_t> p = copy(n);
        const size_t head = n == 1 ? 100 : 0;
        return p.size() <= head || p[head] == kTableLeaf || p[head] == kIndexLeaf;
    }

    // The children of an interior page, in key order.
    void children(uint32_t n, std::vector<uint32_t>& out) const
    {
        const std::vector<uint8_t> p = copy(n);
        const size_t head = n == 1 ? 100 : 0;
        if (p.size() < head + 12 || (p[head] != kTableInterior && p[head] != kIndexInterior))
            return;
        const size_t count = be16(p.data() + head + 3);
        for (size_t k = 0; k < count && head + 12 + 2 * k + 2 <= p.size(); ++k) {
            const size_t at = be16(p.data() + head + 12 + 2 * k);
            if (at + 4 <= usable_)
                out.push_back(be32(p.data() + at));
        }
        out.push_back(be32(p.data() + head + 8));
    }

    // A cell's row as bytes, its payload read through its overflow chain.
    bool cell(const std::vector<uint8_t>& p, size_t at, uint8_t type, std::string& out) const
    {
        const std::span<const uint8_t> area(p.data(), std::min<size_t>(p.size(), usable_));
        if (type == kIndexInterior)
            at += 4;
        uint64_t size = 0, rowid = 0;
        if (!readVarint(area, at, size) || (type == kTableLeaf && !readVarint(area, at, rowid)))
            return false;
        out.clear();
        if (type == kTableLeaf)
            for (int i = 7; i >= 0; --i)
                out.push_back(char(rowid >> (8 * i)));
        // How much of the payload stays on the page (SQLite's file format).
        const uint64_t u = usable_;
        const uint64_t most = type == kTableLeaf ? u - 35 : (u - 12) * 64 / 255 - 23;
        const uint64_t least = (u - 12) * 32 / 255 - 23;
        uint64_t local = size;
        if (size > most) {
            const uint64_t k = least + (size - least) % (u - 4);
            local = k <= most ? k : least;
        }
        if (at + local > area.size() || (local < size && at + local + 4 > area.size()) ||
            size - local > uint64_t(image_.pageCount()) * (u - 4))
            return false;
        out.append(reinterpret_cast<const char*>(area.data() + at), size_t(local));
        uint32_t next = local < size ? be32(area.data() + at + local) : 0;
        uint64_t left = size - local;
        // A checked chain: its pages lie in the file and end where the size says.
        for (uint32_t steps = 0; left > 0 && next != 0 && steps <= image_.pageCount(); ++steps) {
            const std::vector<uint8_t> ov = copy(next);
            if (ov.size() < usable_)
                return false;
            const size_t take = size_t(std::min<uint64_t>(left, u - 4));
            out.append(reinterpret_cast<const char*>(ov.data() + 4), take);
            left -= take;
            next = be32(ov.data());
        }
        return left == 0;
    }

    const FileImage& image_;
    const size_t usable_;
    const uint32_t root_;
};

} // namespace

bool logKeepsRows(const FileImage& alone, std::span<const TreeRoot> aloneTrees, const FileImage& withLog,
                  std::span<const TreeRoot> logTrees, std::string_view table, std::string& why)
{
    const TreeRoot* before = find(aloneTrees, table);
    if (!before)
        return true; // nothing to lose
    const TreeRoot* after = find(logTrees, table);
    const Tree was(alone, before->page);
    std::unordered_set<std::string> missing;
    std::vector<uint32_t> replaced;
    {
        std::vector<uint32_t> reached;
        if (after)
            reached = Tree(withLog, after->page).pages();
        std::sort(reached.begin(), reached.end());
        // The pages of the table that the log replaces, or that the tree read with it leaves.
        for (const uint32_t n : was.pages()) {
            const bool stays = std::binary_search(reached.begin(), reached.end(), n);
            if (stays && !withLog.fromWal(n))
                continue;
            was.rows(n, [&](const std::string& row) { return missing.insert(row), true; });
            if (stays)
                replaced.push_back(n);
        }
    }
    if (missing.empty())
        return true;
    if (after) {
        const Tree is(withLog, after->page);
        // Most rows are where they were: on the same page read with the log.
        for (const uint32_t n : replaced)
            is.rows(n, [&](const std::string& row) { return missing.erase(row), true; });
        // The rest moved (a page split) or are gone.
        if (!missing.empty())
            is.rowsBackwards([&](const std::string& row) { return missing.erase(row), !missing.empty(); });
    }
    if (missing.empty())
        return true;
    why = "tabela straciłaby wiersze: " + std::to_string(missing.size());
    return false;
}

} // namespace platform::tables
