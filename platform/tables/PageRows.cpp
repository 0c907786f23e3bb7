#include "platform/tables/PageRows.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/tables/PageCells.h"
#include "platform/tables/PageKind.h"

namespace platform::tables {

using namespace btree;

namespace {

// Marks the pages of a b-tree reached from its root (each once, in no particular order): the
// pages of the root's kind (table or index) that the tree leads to, `onPage` for each. `halted`
// is asked at each page.
template <class OnPage, class Halted>
void markTree(const FileImage& image, CellReader& reader, uint32_t root, std::vector<bool>& visited, OnPage onPage,
              Halted halted)
{
    PageHead h;
    if (root == 0 || root >= visited.size() || visited[root] || !readHead(image, root, h))
        return;
    const bool indexKind = isIndexKind(h.type);
    std::vector<uint32_t> todo{root};
    while (!todo.empty() && !halted()) {
        const uint32_t n = todo.back();
        todo.pop_back();
        image.clearCache();
        if (n >= visited.size() || visited[n] || !readHead(image, n, h) || isIndexKind(h.type) != indexKind)
            continue;
        visited[n] = true;
        onPage(n, h);
        if (!isInterior(h.type))
            continue;
        todo.push_back(h.rightChild);
        for (size_t k = 0; k < h.cells; ++k)
            todo.push_back(reader.childAt(n, reader.cellAt(n, h, k)));
    }
}

// Where the walk of the table's tree could not go: the keys of a child it could not read (a page
// lost, or a pointer that leads to no page of the tree), which only pages no tree reaches may
// hold.
class Holes {
public:
    void add(const Range& r) { ranges_.push_back(r); }
    // Sorts them by their lower ends and joins those that meet (a child read within a gap of
    // its page may have failed inside another's range).
    void sort()
    {
        std::sort(ranges_.begin(), ranges_.end(), [](const Range& x, const Range& y) {
            return x.lo && y.lo ? *x.lo < *y.lo : !x.lo && y.lo;
        });
        std::vector<Range> joined;
        for (const Range& r : ranges_) {
            if (!joined.empty() && (!joined.back().hi || !r.lo || *r.lo <= *joined.back().hi)) {
                Range& j = joined.back();
                j.hi = !j.hi || !r.hi ? std::nullopt : std::optional<Key>(std::max(*j.hi, *r.hi));
                continue;
            }
            joined.push_back(r);
        }
        ranges_.swap(joined);
    }
    bool empty() const { return ranges_.empty(); }
    // Whether a key lies in one of them (after sort()).
    bool hold(const Key& k) const { return at(k) < ranges_.size(); }
    // Marks the one a key lies in as filled (after sort()).
    void fill(const Key& k)
    {
        if (const size_t i = at(k); i < ranges_.size()) {
            filled_.resize(ranges_.size(), false);
            filled_[i] = true;
        }
    }
    // How many hold no key filled.
    int64_t unfilled() const
    {
        int64_t n = 0;
        for (size_t i = 0; i < ranges_.size(); ++i)
            n += i >= filled_.size() || !filled_[i];
        return n;
    }

private:
    // The range a key lies in, or ranges_.size().
    size_t at(const Key& k) const
    {
        // The last range whose lower end lies below the key.
        const auto it = std::partition_point(ranges_.begin(), ranges_.end(),
                                             [&](const Range& r) { return !r.lo || *r.lo < k; });
        return it != ranges_.begin() && std::prev(it)->holds(k) ? size_t(it - ranges_.begin() - 1) : ranges_.size();
    }

    std::vector<Range> ranges_;
    std::vector<bool> filled_;
};


bool sameName(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// The schema (page 1, a table b-tree of type, name, table name, first page, SQL): the table's
// first page, 0 when it names none, and those of every other b-tree.
template <class Halted>
uint32_t schemaRoots(const FileImage& image, const std::string& table, std::vector<uint32_t>& otherRoots, Halted halted)
{
    const size_t pages = size_t(image.pageCount()) + 1;
    uint32_t root = 0;
    Shape schema; // the reader of its pages; its records are read below, any five fields
    const RowTest none;
    CellReader reader(image, schema, none);
    std::vector<bool> seen(pages, false);
    std::vector<StoredValue> fields;
    std::vector<uint64_t> serials;
    markTree(
        image, reader, 1, seen,
        [&](uint32_t n, const PageHead& h) {
            if (h.type != kTableLeaf)
                return;
            for (size_t k = 0; k < h.cells; ++k) {
                const size_t at = reader.cellAt(n, h, k);
                int64_t rowid = 0;
                std::span<const uint8_t> rec;
                if (at == 0 || !reader.payload(n, h.type, at, rowid, rec) || !decodeRecord(rec, 5, fields, serials))
                    continue;
                const auto* type = std::get_if<std::string>(&fields[0]);
                const auto* name = std::get_if<std::string>(&fields[1]);
                const auto* first = std::get_if<int64_t>(&fields[3]);
                if (!first || *first <= 1 || *first >= int64_t(pages))
                    continue;
                if (root == 0 && type && name && *type == "table" && sameName(*name, table))
                    root = uint32_t(*first);
                else
                    otherRoots.push_back(uint32_t(*first));
            }
        },
        halted);
    return root;
}

// The root of the table's tree where the schema no longer names it: of the interior pages of the
// table's kind, one that none of them leads to, and from it the most pages are reached (a page freed when the tree lost a level may lead to some of its pages too).
// 0 when there is none.
template <class Halted>
uint32_t rootOfPages(CellReader& reader, bool indexKind, Halted halted)
{
    const FileImage& image = reader.image();
    const uint32_t last = image.pageCount();
    std::unordered_map<uint32_t, std::vector<uint32_t>> childrenOf;
    std::vector<bool> led(size_t(last) + 1, false);
    // Its type byte names it so: another tree of the file (an index beside a table with rowids)
    // may read as the table's interior pages as well.
    const uint8_t interior = typeOf(indexKind, false);
    for (uint32_t n = 2; n <= last && !halted(); ++n) {
        image.clearCache();
        PageHead h;
        const std::span<const uint8_t> p = image.page(n);
        if (image.reserved(n) || p.empty() || p[0] != interior ||
            !treeHead(reader, n, indexKind, 0, std::nullopt, h) || h.type != interior || h.guessed)
            continue;
        std::vector<uint32_t>& kids = childrenOf[n];
        for (size_t k = 0; k < h.cells; ++k)
            if (const uint32_t c = reader.childAt(n, reader.cellAt(n, h, k)); c >= 2 && c <= last && c != n)
                kids.push_back(c);
        if (h.rightChild >= 2 && h.rightChild <= last && h.rightChild != n)
            kids.push_back(h.rightChild);
        for (uint32_t c : kids)
            led[c] = true;
    }
    uint32_t best = 0;
    size_t bestReach = 0;
    for (const auto& [top, kids] : childrenOf) {
        if (led[top] || halted())
            continue;
        std::vector<bool> seen(size_t(last) + 1, false);
        std::vector<uint32_t> todo{top};
        size_t reach = 0;
        while (!todo.empty()) {
            const uint32_t n = todo.back();
            todo.pop_back();
            if (seen[n])
                continue;
            seen[n] = true;
            ++reach;
            if (const auto it = childrenOf.find(n); it != childrenOf.end())
                todo.insert(todo.end(), it->second.begin(), it->second.end());
        }
        if (reach > bestReach || (reach == bestReach && top < best)) {
            best = top;
            bestReach = reach;
        }
    }
    return best;
}

} // namespace

PageRowsStats readTableRows(const FileImage& image, const TableLayout& layout, const RowTest& plausible,
                            const RowSink& sink, const std::atomic<bool>* stop)
{
    PageRowsStats stats;
    // Asked to stop: looked at every 64 pages.
    size_t pagesRead = 0;
    const auto halted = [&] {
        if (!stats.stopped && stop && ++pagesRead % 64 == 0 && stop->load())
            stats.stopped = true;
        return stats.stopped;
    };
    const std::optional<Shape> shape = shapeOf(layout);
    if (!shape) {
        stats.why = "layout not readable from pages: " + layout.name;
        return stats;
    }
    if (image.pageSize() == 0) {
        stats.why = image.why();
        return stats;
    }
    CellReader reader(image, *shape, plausible);
    const size_t pages = size_t(image.pageCount()) + 1;

    std::vector<uint32_t> otherRoots;
    uint32_t root = schemaRoots(image, layout.name, otherRoots, halted);
    stats.tableFound = root != 0;
    if (stats.stopped)
        return stats;
    // A schema that no longer names the table leaves the tree's own pages to tell its root.
    if (root == 0)
        root = rootOfPages(reader, shape->clustered, halted);
    if (stats.stopped)
        return stats;

    // The table's tree, walked in key order from its root. Each page must lie inside the keys
    // its parent's dividers give it (lo < key <= hi) and after what the walk has read: a page a
    // garbled child pointer leads to, whose keys lie elsewhere, is not taken for the child (nor
    // marked: it is read where it belongs, or as a page no tree reaches), while a page with a few
    // cells of garbage among its own is (the garbage left out). A page whose header is damaged is
    // read by what its pointers and cells show. An index-kind tree's interior cells are rows
    // between their children. The walk is made twice: once to know the pages it reaches and
    // where it could not go, once to hand the rows on.
    // Holes whose page was not told as lost (a pointer that leads to no page of the tree, or to
    // one whose keys lie elsewhere): when no row at all is read in one, a page of the table was
    // not read, and is told so.
    Holes untold;
    // Pages the tree leads to, read or not: a page it leads to that could not be read is a page
    // of the tree lost, not one outside it.
    std::vector<bool> ledTo(pages, false);
    const auto walk = [&](std::vector<bool>& visited, Holes* holes, int64_t& lostPages, int64_t& unreadable,
                          auto&& onLeafRows, auto&& between) {
        struct Frame {
            std::vector<Child> children;
            size_t next = 0;
        };
        std::vector<Frame> stack;
        // Pages tried and not taken: a pointer that leads to one again (garbled, or its real
        // parent's after a garbled one) finds the same; its keys are a hole, read from the pages
        // no tree reaches. So each page is read at most once a walk, however many pointers a
        // crafted file aims at it.
        std::vector<bool> refusedPage(visited.size(), false);
        std::unordered_set<uint32_t> lostToCut; // pages a cut took
        std::optional<Key> read;                // the last key the walk has come to
        std::optional<size_t> leafDepth;        // where the first leaf read stands
        // `told`: the page is counted lost already.
        const auto hole = [&](const Range& r, bool told = false) {
            if (holes) {
                holes->add(r);
                if (!told)
                    untold.add(r);
            }
            return true;
        };
        const auto enter = [&](uint32_t n, const Range& range) {
            if (halted())
                return false;
            // One page at a time: what a page gives is copied out, so a file of any size is read
            // through without being held.
            image.clearCache();
            // A pointer to no page of the file, or to one no b-tree has (the lock page, a pointer
            // map page), was garbled itself (the page it meant may still be read as one no tree
            // reaches); a page the file had before it was cut, or a page in range that is no
            // b-tree page at all, is a page of the table lost. A page the free list names is
            // not refused: a free list may be damaged too, and the tree outranks it.
            if (n == 0 || n > image.statedPageCount() || (n < visited.size() && image.reserved(n)))
                return hole(range);
            if (n >= visited.size()) {
                lostPages += lostToCut.insert(n).second;
                return hole(range, true);
            }
            ledTo[n] = true;
            if (visited[n] || refusedPage[n])
                return hole(range); // a page reached twice: the pointer meant another
            refusedPage[n] = true;
            PageHead h;
            if (!treeHead(reader, n, shape->clustered, stack.size(), leafDepth, h)) {
                ++lostPages;
                return hole(range, true);
            }
            Range within = range;
            if (read && (!within.lo || *within.lo < *read))
                within.lo = read;
            int64_t refused = 0, inside = 0, outside = 0;
            if (isInterior(h.type)) {
                std::vector<Child> kids = reader.children(n, h, within, refused, inside, outside);
                if (inside < outside)
                    return hole(range);
                visited[n] = true;
                refusedPage[n] = false;
                unreadable += refused;
                stack.push_back({std::move(kids), 0});
                return true;
            }
            PageRead rows = reader.pageRows(n, h);
            for (const CellRow& r : rows.rows)
                (within.holds(r.key) ? inside : outside) += 1;
            if (inside < outside)
                return hole(range);
            visited[n] = true;
            refusedPage[n] = false;
            if (!leafDepth)
                leafDepth = stack.size();
            unreadable += rows.unreadable + outside;
            std::vector<CellRow> kept;
            kept.reserve(size_t(inside));
            for (CellRow& r : rows.rows)
                if (within.holds(r.key))
                    kept.push_back(std::move(r));
            if (!kept.empty())
                read = kept.back().key;
            return onLeafRows(kept);
        };
        if (root == 0) {
            hole({});
            return;
        }
        if (!enter(root, {}))
            return;
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (f.next >= f.children.size()) {
                stack.pop_back();
                continue;
            }
            const size_t k = f.next++;
            if (k > 0 && f.children[k - 1].after) {
                const CellRow& cell = *f.children[k - 1].after;
                if (!read || *read < cell.key)
                    read = cell.key;
                if (!between(cell))
                    return;
            }
            const Child child = f.children[k];
            if (!enter(child.page, child.range)) // may grow the stack: f is not used after this
                return;
        }
    };

    // The pages the table's tree reaches, where it could not go, and the pages of the other trees
    // (which never take one of the table's).
    std::vector<bool> own(pages, false), other(pages, false);
    Holes holes;
    {
        int64_t ignored = 0;
        walk(own, &holes, ignored, ignored, [](const auto&) { return true; }, [](const CellRow&) { return true; });
    }
    if (stats.stopped)
        return stats;
    holes.sort();
    untold.sort();
    other[1] = true;
    for (uint32_t r : otherRoots) {
        std::vector<bool> seen = own;
        markTree(image, reader, r, seen, [&](uint32_t n, const PageHead&) { other[n] = true; }, halted);
    }
    if (stats.stopped)
        return stats;

    // Whether the tree from the root is the table's whole tree. A page no tree reaches is then
    // free whatever the free list says (its cells are deleted rows), and pages no tree reaches
    // are read only for the keys of the holes the walk left. But where more pages lie outside
    // every tree than the free list can hold (the list whole, no tree reaching a page of it: the
    // pages it does not name; else more than the header counts free), a part of the table's tree
    // no longer hangs from its root (a root that moved, one overwritten): then every page of the
    // table's kind that no tree reaches is read, its rows placed by their keys.
    bool whole = true;
    if (root != 0 && image.headerSound()) {
        bool listSound = image.freeListWhole();
        int64_t unreached = 0, unlisted = 0;
        for (uint32_t n = 2; n < pages; ++n) {
            if (own[n] || other[n]) {
                listSound &= !image.freeListed(n);
                continue;
            }
            if (ledTo[n])
                continue;
            if (image.reserved(n) || reader.ownsOverflow(n))
                continue;
            ++unreached;
            unlisted += !image.freeListed(n);
        }
        whole = listSound ? unlisted == 0 : unreached <= int64_t(image.statedFreePages());
    }

    // Pages of the table's kind that no readable tree reaches (leaves, and an index-kind tree's
    // interior pages, whose cells are rows too), read for the keys of the holes the walk left, or
    // all of them where the tree is not whole. Their rows, sorted by key, are merged into the
    // walk's, each read again from its cell when its turn comes.
    struct Orphan {
        Key key;
        uint32_t page;
        size_t at; // where its cell starts
    };
    std::vector<Orphan> orphans;
    // The keys each leaf read gives (first, last), and whether it is one no tree reaches: between
    // two leaves side by side in key order an index-kind tree keeps exactly one row in an
    // interior page. Where no page gave it, it was lost.
    struct LeafKeys {
        Key first, last;
        bool orphan;
    };
    std::vector<LeafKeys> leafKeys;
    const bool countDividers = shape->clustered;
    std::unordered_map<uint32_t, PageHead> orphanHeads;
    for (uint32_t n = 2; (!holes.empty() || !whole) && n < pages && !halted(); ++n) {
        image.clearCache();
        PageHead h;
        if (own[n] || other[n] || image.notBtree(n) || reader.ownsOverflow(n) ||
            !treeHead(reader, n, shape->clustered, 0, std::nullopt, h) || h.type == kTableInterior)
            continue;
        const PageRead read = reader.pageRows(n, h);
        const size_t before = orphans.size();
        for (const CellRow& r : read.rows)
            if (!whole || holes.hold(r.key))
                orphans.push_back({r.key, n, r.at});
        if (orphans.size() > before) {
            ++stats.orphanPages;
            stats.unreadableCells += read.unreadable;
            orphanHeads[n] = h;
            if (countDividers && !isInterior(h.type))
                leafKeys.push_back({orphans[before].key, orphans.back().key, true});
        }
    }
    if (stats.stopped)
        return stats;
    std::stable_sort(orphans.begin(), orphans.end(), [](const Orphan& x, const Orphan& y) { return x.key < y.key; });

    // Hands on rows in key order, the orphans' before each row of the walk; a key met again
    // (an orphan row the walk has too, the same row on two orphan pages) goes once, the walk's
    // first.
    std::optional<Key> last;
    size_t nextOrphan = 0;
    bool going = true;
    std::vector<Key> given; // where leaves no tree reaches were read: to find the rows lost between them
    // `divider`: the row of an index-kind tree's interior cell, the upper end of the keys of the
    // child before it, which it does not fill.
    const auto give = [&](const Key& key, const StoredRow& r, bool divider = false) {
        if (last && key <= *last)
            return true;
        last = key;
        if (!leafKeys.empty())
            given.push_back(key);
        if (!divider)
            untold.fill(key);
        ++stats.rows;
        if (!sink(r)) {
            stats.stopped = true;
            going = false;
        }
        return going;
    };
    const auto orphansUpTo = [&](const Key* bound) {
        for (; going && nextOrphan < orphans.size() && (!bound || orphans[nextOrphan].key <= *bound); ++nextOrphan) {
            const Orphan& o = orphans[nextOrphan];
            if ((bound && o.key == *bound) || (last && o.key <= *last))
                continue;
            StoredRow r;
            Key key;
            image.clearCache();
            if (reader.row(o.page, orphanHeads[o.page].type, o.at, r, key, !orphanHeads[o.page].scanned))
                give(o.key, r);
        }
        return going;
    };
    const auto emit = [&](const CellRow& c) { return orphansUpTo(&c.key) && give(c.key, c.row); };
    const auto emitDivider = [&](const CellRow& c) { return orphansUpTo(&c.key) && give(c.key, c.row, true); };

    std::vector<bool> visited(pages, false);
    walk(
        visited, nullptr, stats.unreadablePages, stats.unreadableCells,
        [&](const std::vector<CellRow>& leafRows) {
            if (countDividers && !leafKeys.empty() && !leafRows.empty())
                leafKeys.push_back({leafRows.front().key, leafRows.back().key, false});
            for (const CellRow& r : leafRows)
                if (!emit(r))
                    return false;
            return true;
        },
        emitDivider);
    if (going && !stats.stopped)
        orphansUpTo(nullptr);
    if (stats.stopped)
        return stats;
    stats.unreadablePages += untold.unfilled();
    // Two leaves side by side, one of them read from no tree, with no row between them: the row
    // of the interior page that divided them was lost.
    std::sort(leafKeys.begin(), leafKeys.end(), [](const LeafKeys& x, const LeafKeys& y) { return x.first < y.first; });
    for (size_t i = 1; i < leafKeys.size(); ++i) {
        const LeafKeys &a = leafKeys[i - 1], &b = leafKeys[i];
        if ((!a.orphan && !b.orphan) || !(a.last < b.first))
            continue;
        const auto between = std::upper_bound(given.begin(), given.end(), a.last);
        stats.unreadableCells += between == given.end() || !(*between < b.first);
    }
    return stats;
}

} // namespace platform::tables
