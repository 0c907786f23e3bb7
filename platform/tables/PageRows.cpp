#include "platform/tables/PageRows.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/tables/FreeTrunks.h"
#include "platform/tables/PageCells.h"
#include "platform/tables/PageKind.h"
#include "platform/tables/RowsInDoubt.h"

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

// Ranges of keys, joined where they meet or overlap: where a tree's leaves hold the keys, or where
// the walk of one could not go.
class RangeSet {
public:
    void add(const Range& r) { ranges_.push_back(r); }
    void add(const RangeSet& other) { ranges_.insert(ranges_.end(), other.ranges_.begin(), other.ranges_.end()); }
    // Sorts them by their lower ends and joins those that meet (a child read within a gap of its
    // page may have failed inside another's range).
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
    // Takes the keys of `cut` out of them (after sort(); the result stays sorted).
    void remove(const Range& cut)
    {
        std::vector<Range> left;
        for (const Range& r : ranges_) {
            const bool meets = (!r.hi || !cut.lo || *cut.lo < *r.hi) && (!r.lo || !cut.hi || *r.lo < *cut.hi);
            if (!meets) {
                left.push_back(r);
                continue;
            }
            if (cut.lo && (!r.lo || *r.lo < *cut.lo))
                left.push_back(Range{r.lo, cut.lo});
            if (cut.hi && (!r.hi || *cut.hi < *r.hi))
                left.push_back(Range{cut.hi, r.hi});
        }
        ranges_.swap(left);
    }
    // Whether a key lies in one of them (after sort()).
    bool holds(const Key& k) const { return at(k) < ranges_.size(); }
    // Whether one of them holds every key of `r` (after sort()).
    bool holdsWhole(const Range& r) const
    {
        if (r.lo) {
            const size_t i = at(*r.lo);
            if (i == ranges_.size())
                return false;
            const Range& j = ranges_[i];
            return !j.hi || (r.hi && *r.hi <= *j.hi);
        }
        return !ranges_.empty() && !ranges_.front().lo && (!ranges_.front().hi || (r.hi && *r.hi <= *ranges_.front().hi));
    }
    // The one a key lies in, or size() (after sort()).
    size_t at(const Key& k) const
    {
        // The last range whose lower end lies below the key.
        const auto it = std::partition_point(ranges_.begin(), ranges_.end(),
                                             [&](const Range& r) { return !r.lo || *r.lo < k; });
        return it != ranges_.begin() && std::prev(it)->holds(k) ? size_t(it - ranges_.begin() - 1) : ranges_.size();
    }
    size_t size() const { return ranges_.size(); }
    const Range& operator[](size_t i) const { return ranges_[i]; }

private:
    std::vector<Range> ranges_;
};

// Where the walk of a tree could not go: the keys of a child it could not read (a page lost, or a
// pointer that leads to no page of the tree), which only pages no tree reaches may hold.
class Holes : public RangeSet {
public:
    // Marks the one a key lies in as filled (after sort()).
    void fill(const Key& k)
    {
        if (const size_t i = at(k); i < size()) {
            filled_.resize(size(), false);
            filled_[i] = true;
        }
    }
    // How many hold no key filled, of those `counts` accepts.
    template <class Counts> int64_t unfilled(Counts counts) const
    {
        int64_t n = 0;
        for (size_t i = 0; i < size(); ++i)
            n += (i >= filled_.size() || !filled_[i]) && counts((*this)[i]);
        return n;
    }

private:
    std::vector<bool> filled_;
};

// Whether a page's first two keys or more lie above `from` and up to `divider`, the rest past it:
// one bit of one key moves one key, so two tell that the divider before the page was raised.
bool widensBelow(const std::vector<CellRow>& rows, const Key& from, const Key& divider)
{
    size_t below = 0;
    while (below < rows.size() && rows[below].key <= divider && from < rows[below].key)
        ++below;
    return below >= 2 && (below == rows.size() || divider < rows[below].key);
}

// The key just below `k`: an exclusive lower end that holds k.
Key justBelow(const Key& k)
{
    return k.b > INT64_MIN ? Key{k.a, k.b - 1} : Key{k.a - 1, INT64_MAX};
}

bool sameName(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// The schema (page 1, a table b-tree of type, name, table name, first page, SQL): the table's
// first page, 0 when it names none, and those of every other b-tree.
// `index`, when its name is given: the first page of that index.
template <class Halted>
uint32_t schemaRoots(const FileImage& image, const std::string& table, std::vector<uint32_t>& otherRoots, Halted halted,
                     const std::string& indexName = {}, uint32_t* index = nullptr)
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
                if (index && *index == 0 && type && name && *type == "index" && sameName(*name, indexName))
                    *index = uint32_t(*first);
            }
        },
        halted);
    return root;
}

// Of the interior pages of the table's kind that `open` leaves (pages no tree has taken), those
// none of them leads to: the roots of trees that hang from no root (a root the schema no longer
// names, a lost root's children), or pages freed with what they led to. The one from which the
// most pages are reached comes first (a page freed when the tree lost a level may lead to some of
// its pages too).
template <class Open, class Halted>
std::vector<uint32_t> treeTops(CellReader& reader, bool indexKind, Open open, Halted halted)
{
    const FileImage& image = reader.image();
    const uint32_t last = image.pageCount();
    std::unordered_map<uint32_t, std::vector<uint32_t>> childrenOf;
    std::vector<bool> led(size_t(last) + 1, false);
    // Its type byte names it so: another tree of the file (an index beside a table with rowids)
    // may read as the table's interior pages as well.
    const uint8_t interior = typeOf(indexKind, false);
    for (uint32_t n = 2; n <= last && !halted(); ++n) {
        if (!open(n))
            continue;
        image.clearCache();
        PageHead h;
        const std::span<const uint8_t> p = image.page(n);
        if (p.empty() || p[0] != interior || !treeHead(reader, n, indexKind, 0, std::nullopt, h) ||
            h.type != interior || h.guessed)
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
    std::vector<std::pair<size_t, uint32_t>> tops; // (pages reached, page)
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
        tops.emplace_back(reach, top);
    }
    std::sort(tops.begin(), tops.end(), [](const auto& x, const auto& y) {
        return x.first != y.first ? x.first > y.first : x.second < y.second;
    });
    std::vector<uint32_t> pages;
    for (const auto& [reach, top] : tops)
        pages.push_back(top);
    return pages;
}

// A row found in the first reading and handed on in key order in the second: a row of a tree that
// hangs from no root, or of a page no tree reaches. It is read again from its cell when its turn
// comes.
struct RowRef {
    Key key;
    uint32_t page = 0;
    uint32_t at = 0;       // where its cell starts
    bool interior = false; // an index-kind tree's interior cell, no leaf's
};

// Where the leaves that gave rows lie in key order, and what reached each (the table's tree, one
// that hangs from no root, or none): between two leaves side by side an index-kind tree keeps
// exactly one row in an interior page, which the tree that reached both gives.
struct LeafKeys {
    Key first, last;
    uint64_t source;
};

// What the walk of one tree found.
struct TreeRead {
    RangeSet covered;          // the keys of the leaves that gave rows (within their parents' bounds)
    // Keys a divider in doubt gave the child before it beyond the rows that child read: no leaf
    // holds them for sure, so rows found elsewhere may fill them.
    std::vector<Range> unclaimed;
    Holes holes;               // where it could not go
    Holes untold;              // of those, where no page was counted lost
    std::optional<Key> first, last; // the lowest and highest key it gave
    bool interiorRoot = false;
    size_t pages = 0; // pages it reached
    int64_t lostPages = 0, unreadable = 0;
    std::vector<RowRef> rows; // a tree that hangs from no root: its rows
    // Leaves its pointers led to whose keys lay elsewhere: where no tree gives their rows, those
    // are told as not read (a divider damaged sends its child's keys out of its range).
    std::vector<uint32_t> ledAstray;
    uint32_t top = 0; // the page it was walked from

    void sortRanges()
    {
        covered.sort();
        for (const Range& r : unclaimed)
            covered.remove(r);
        holes.sort();
        untold.sort();
    }
    void saw(const Key& k)
    {
        if (!first || k < *first)
            first = k;
        if (!last || *last < k)
            last = k;
    }
    // Its leaves' keys, the open ends closed at the keys it gave: a tree read from a page that may
    // not be its root holds nothing it does not give beyond its ends.
    RangeSet bounded() const
    {
        RangeSet b;
        if (!first)
            return b;
        for (size_t i = 0; i < covered.size(); ++i) {
            Range r = covered[i];
            if (!r.lo)
                r.lo = justBelow(*first);
            if (!r.hi)
                r.hi = *last;
            if (*r.lo < *r.hi)
                b.add(r);
        }
        b.sort();
        return b;
    }
};

// Reads the rows of one table from a file's pages, in the order of its rules: the table's own tree
// from its root first, then the trees that hang from no root, then the pages no tree reaches, each
// giving rows only where those before it hold none.
class TableReading {
public:
    TableReading(const FileImage& image, const TableLayout& layout, const RowTest& plausible, const RowSink& sink,
                 const std::atomic<bool>* stop)
        : image_(image), layout_(layout), plausible_(plausible), sink_(sink), stop_(stop), shape_(shapeOf(layout)),
          pages_(size_t(image.pageCount()) + 1)
    {
    }

    PageRowsStats run()
    {
        if (!readable())
            return stats_;
        reader_.emplace(image_, *shape_, plausible_);
        own_.assign(pages_, false);
        other_.assign(pages_, false);
        const bool steps = findRoots() && walkTheTable() && markOtherTrees() && walkTreesWithoutRoot() &&
                           readUnreachedPages() && handOn();
        if (steps)
            countLost();
        return stats_;
    }

private:
    // Asked to stop: looked at every 64 pages.
    bool halted()
    {
        if (!stats_.stopped && stop_ && ++pagesRead_ % 64 == 0 && stop_->load())
            stats_.stopped = true;
        return stats_.stopped;
    }

    bool readable()
    {
        if (!shape_) {
            stats_.why = "layout not readable from pages: " + layout_.name;
            return false;
        }
        if (image_.pageSize() == 0) {
            stats_.why = image_.why();
            return false;
        }
        return true;
    }

    // The table's root as the schema names it, and the roots of the file's other b-trees. And
    // the free list, where the header does not name it whole: from its trunks.
    bool findRoots()
    {
        if (!(image_.headerSound() && image_.freeListWhole() && image_.statedFreePages() > 0))
            trunkFree_ = freePagesFromTrunks(image_);
        const bool keyIndex = !layout_.key.empty() && !shape_->clustered;
        root_ = schemaRoots(image_, layout_.name, otherRoots_, [this] { return halted(); }, layout_.name + "_key",
                            keyIndex ? &keyIndex_ : nullptr);
        stats_.tableFound = root_ != 0;
        if (keyIndex_ != 0) {
            witness_ = [this](const Key& key, std::span<const StoredRow* const> rows) { return indexNames(key, rows); };
            reader_->setWitness(&witness_);
        }
        return !stats_.stopped;
    }

    // A page no tree has taken, that may hold the table's rows.
    bool unclaimed(uint32_t n) const
    {
        return !own_[n] && !other_[n] && !image_.notBtree(n) && !(n < trunkFree_.size() && trunkFree_[n]) &&
               !reader_->ownsOverflow(n);
    }

    // What the table's key index says of a row of a rowid table: the alarm history's keeps each
    // event's Time beside its Count. An entry whose Count is not its rowid is damaged itself and
    // says nothing. Its entries are read once, when first asked.
    enum class IndexSays { Nothing, Holds, Denies };
    IndexSays indexSays(const Key& key, const StoredRow& row)
    {
        if (keyIndex_ == 0)
            return IndexSays::Nothing;
        if (!indexRead_) {
            indexRead_ = true;
            Shape any; // the index's records are read below, key fields and rowid
            const RowTest none;
            CellReader reader(image_, any, none);
            std::vector<bool> seen(pages_, false);
            std::vector<StoredValue> fields;
            std::vector<uint64_t> serials;
            const size_t width = layout_.key.size() + 1;
            markTree(
                image_, reader, keyIndex_, seen,
                [&](uint32_t n, const PageHead& h) {
                    if (!isIndexKind(h.type))
                        return;
                    for (size_t k = 0; k < h.cells; ++k) {
                        int64_t rowid = 0;
                        std::span<const uint8_t> rec;
                        const size_t at = reader.cellAt(n, h, k);
                        if (at == 0 || !reader.payload(n, h.type, at, rowid, rec) ||
                            !decodeRecord(rec, width, fields, serials))
                            continue;
                        if (const auto* id = std::get_if<int64_t>(&fields.back()))
                            indexEntries_.emplace(*id, std::vector<StoredValue>(fields.begin(), fields.end() - 1));
                    }
                },
                [] { return false; });
        }
        IndexSays says = IndexSays::Nothing;
        const auto [from, to] = indexEntries_.equal_range(key.a);
        for (auto e = from; e != to; ++e) {
            bool sound = true, held = true;
            for (size_t f = 0; f < layout_.key.size(); ++f) {
                const int c = layout_.columnIndex(layout_.key[f]);
                const StoredValue& v = e->second[f];
                if (c < 0)
                    sound = false;
                else if (layout_.columns[size_t(c)].type == ColumnType::AutoIncrement)
                    sound &= v == StoredValue(key.a);
                else
                    held &= size_t(c) < row.values.size() && row.values[size_t(c)] == v;
            }
            if (sound && held)
                return IndexSays::Holds;
            if (sound)
                says = IndexSays::Denies;
        }
        return says;
    }

    // Of rows of one rowid, the one the key index holds (a witness, RowsInDoubt.h).
    std::optional<size_t> indexNames(const Key& key, std::span<const StoredRow* const> rows)
    {
        std::optional<size_t> named;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (indexSays(key, *rows[i]) != IndexSays::Holds)
                continue;
            if (named)
                return std::nullopt;
            named = i;
        }
        return named;
    }

    // The table's tree, walked in key order from its root. Each page must lie inside the keys its
    // parent's dividers give it (lo < key <= hi) and after what the walk has read: a page a
    // garbled child pointer leads to, whose keys lie elsewhere, is not taken for the child (nor
    // marked: it is read where it belongs, or as a page no tree reaches), while a page with a few
    // cells of garbage among its own is (the garbage left out). A page whose header is damaged is
    // read by what its pointers and cells show. An index-kind tree's interior cells are rows
    // between their children. `onLeaf(n, head, within, rows)` takes a leaf's rows, `onDivider(n,
    // head, row)` an interior cell's; false stops.
    template <class OnLeaf, class OnDivider>
    void walk(uint32_t root, std::vector<bool>& visited, TreeRead& tree, OnLeaf onLeaf, OnDivider onDivider)
    {
        // `loTight`, `hiTight`: whether the ends of the page's keys are dividers read from whole
        // pages, or only the ends of a range a damaged page gave a child that may be several.
        struct Frame {
            std::vector<Child> children;
            size_t next = 0;
            uint32_t page = 0;
            PageHead head;
            bool whole = true, loTight = true, hiTight = true;
            bool childElsewhere = false; // the child entered last held keys of another place
            std::optional<Key> hi;       // the upper end of the page's keys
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
        // `told` (of a hole): the page is counted lost already.
        // An index-kind tree's divider is a row between the rows of its children: it waits for
        // the first leaf after it, and where a row of the leaf before or after it reaches its
        // key, nothing tells which of them was damaged (RowsInDoubt.h): the divider is in doubt
        // as the leaf's row is (outside its range).
        // A leaf whose keys lay elsewhere speaks of the divider only where they lie beside it,
        // between the dividers before and after it (a divider damaged sent them out of their
        // range); one from farther away is another place's (a pointer, or the page, moved).
        // Two leaves beside it that changed places both lie on its wrong side: the divider is
        // sound.
        // Two rows or more at a leaf's end past the divider after it: one bit of one key moves
        // one row, so the divider was lowered when the leaf after it begins above them.
        struct Past {
            uint32_t page = 0;
            PageHead head;
            Key hi; // the divider they lie past
            std::vector<CellRow> rows;
        };
        struct Waiting {
            uint32_t page = 0;
            PageHead head;
            CellRow cell;
            bool doubt = false;       // a leaf in its place reached its key
            bool leftAstray = false;  // the leaf before it, its keys elsewhere, lay past it
            std::optional<Key> leftTop; // the last key of the leaf before it, in its place or past it
            bool row = true;            // a rowid table's divider is a key alone
            bool widened = false;       // a page after it was read from below it: it was raised
            std::optional<Past> leftBeyond; // the cells of an interior page before it past it
            std::optional<Past> past;   // rows of the leaf before it past it
            Range beside;             // the keys of its two children
            std::optional<Key> leftLow; // where the leaf before it, astray, began
            uint32_t leftPage = 0;
        };
        std::optional<Waiting> waiting;
        // Rows at a leaf's end past the divider after it, waiting for that divider.
        std::optional<Past> past;
        // The cells of an interior page past the upper end of its range.
        std::optional<Past> beyond;
        // The lowest and highest key the leaf entered last read, in its range or not, and
        // whether its keys lay elsewhere.
        std::optional<Key> leafLow, leafTop;
        bool leafAstray = false;
        uint32_t leafPage = 0;
        const auto speaks = [](const Range& beside, const std::optional<Key>& low, const std::optional<Key>& high,
                               bool astray) {
            return low && high && (!astray || (beside.holds(*low) && beside.holds(*high)));
        };
        const auto settle = [&](const std::optional<Key>& low, const std::optional<Key>& high = std::nullopt,
                                bool astray = false) {
            if (!waiting)
                return true;
            const Waiting w = std::move(*waiting);
            waiting.reset();
            const bool right = speaks(w.beside, low, high ? high : low, astray) && *low <= w.cell.key;
            // The leaf before it lay past the one after it too: it was another place's, reached
            // through a pointer garbled below, and says nothing of this divider.
            const bool farAstray = w.leftAstray && low && !astray && w.leftLow && *low < *w.leftLow;
            const bool lowered = low && !astray &&
                                 ((w.leftBeyond && w.leftBeyond->rows.back().key < *low) ||
                                  (w.past && w.past->rows.back().key < *low));
            if (w.past && !lowered)
                tree.unreadable += int64_t(w.past->rows.size());
            if (w.doubt || ((w.leftAstray && !farAstray) != right) || (right && !astray) || w.widened || lowered) {
                tree.unreadable += w.row;
                if (w.row && w.leftTop)
                    toldAfter_.insert(*w.leftTop);
                // A child astray beside it, between its neighbour's keys, lay where it belongs:
                // the divider was raised or lowered, and the keys it alone gave the neighbour
                // are the astray child's, to be read where no tree reaches them.
                if (right && astray && !w.leftAstray && w.leftTop && *w.leftTop < *low && *w.leftTop < w.cell.key)
                    tree.unclaimed.push_back(Range{w.leftTop, w.cell.key});
                else if (lowered || (w.leftAstray && !farAstray && !right && !astray && low && w.leftTop && *w.leftTop < *low))
                    tree.unclaimed.push_back(Range{w.cell.key, justBelow(*low)});
                if (lowered && shape_->clustered && w.leftBeyond && w.leftBeyond->rows.back().key < *low) {
                    // An index-kind tree's interior cells past it are rows of their own.
                    tree.unreadable -= int64_t(w.leftBeyond->rows.size());
                    for (const CellRow& r : w.leftBeyond->rows)
                        if (!onDivider(w.leftBeyond->page, w.leftBeyond->head, r))
                            return false;
                }
                if (w.past && lowered) {
                    const Range holds{w.cell.key, w.past->rows.back().key};
                    return onLeaf(w.past->page, w.past->head, &holds, w.past->rows);
                }
                return true;
            }
            return !w.row || onDivider(w.page, w.head, w.cell);
        };
        // Two children of a rowid table's interior page that meet at a divider.
        const auto keyBetween = [&](const Child& before, const Child& after) {
            return !shape_->clustered && before.range.hi && after.range.lo && *before.range.hi == *after.range.lo;
        };
        const auto hole = [&](const Range& r, bool told = false) {
            leafLow.reset();
            leafTop.reset();
            tree.holes.add(r);
            if (!told)
                tree.untold.add(r);
            return settle(std::nullopt);
        };
        bool elsewhere = false; // the page entered last read, its keys another place's
        // Page n, led to for `range`, holds keys of another place (low to high): they speak for or
        // against the dividers beside it, and its keys are read where they belong.
        const auto astray = [&](uint32_t n, const Range& range, const std::optional<Key>& low,
                                const std::optional<Key>& high) {
            elsewhere = true;
            tree.ledAstray.push_back(n);
            if (!settle(low, high, true) || !hole(range))
                return false;
            leafLow = low;
            leafTop = high;
            leafAstray = true;
            leafPage = n;
            return true;
        };
        const auto enter = [&](uint32_t n, const Range& range, bool loTight, bool hiTight) {
            elsewhere = false;
            if (past) { // no divider took them
                tree.unreadable += int64_t(past->rows.size());
                past.reset();
            }
            if (halted())
                return false;
            // One page at a time: what a page gives is copied out, so a file of any size is read
            // through without being held.
            image_.clearCache();
            // A pointer to no page of the file, or to one no b-tree has (the lock page, a pointer
            // map page), was garbled itself (the page it meant may still be read as one no tree
            // reaches); a page the file had before it was cut, or a page in range that is no
            // b-tree page at all, is a page of the table lost. A page the free list names is
            // not refused: a free list may be damaged too, and the tree outranks it.
            if (n == 0 || n > image_.statedPageCount() || (n < visited.size() && image_.reserved(n)))
                return hole(range);
            if (n >= visited.size()) {
                tree.lostPages += lostToCut.insert(n).second;
                return hole(range, true);
            }
            if (visited[n] || refusedPage[n]) {
                // The leaf before the divider, astray, is the one after it: it lay where it
                // belongs, and the pointer before the divider was garbled, not the divider.
                if (waiting && waiting->leftAstray && waiting->leftPage == n)
                    waiting->leftAstray = false;
                return hole(range); // a page reached twice: the pointer meant another
            }
            refusedPage[n] = true;
            PageHead h;
            if (!treeHead(*reader_, n, shape_->clustered, stack.size(), leafDepth, h)) {
                ++tree.lostPages;
                return hole(range, true);
            }
            Range within = range;
            if (read && (!within.lo || *within.lo < *read))
                within.lo = read;
            int64_t refused = 0, inside = 0, outside = 0;
            if (isInterior(h.type)) {
                bool whole = false;
                std::vector<Child> kids = reader_->children(n, h, within, refused, inside, outside, &whole);
                // Two cells or more at its start below the divider before it and above the leaf
                // before that: the divider was raised (one bit moves one key), and the page is
                // read from that leaf on.
                if (outside > 0 && waiting && !waiting->leftAstray && waiting->leftTop && within.lo &&
                    *within.lo == waiting->cell.key && widensBelow(reader_->pageRows(n, h).rows, *waiting->leftTop,
                                                                   waiting->cell.key)) {
                    waiting->widened = true;
                    within.lo = waiting->leftTop;
                    refused = inside = outside = 0;
                    kids = reader_->children(n, h, within, refused, inside, outside, &whole);
                }
                if (inside < outside) {
                    // Its keys, like an astray leaf's, speak for or against the dividers beside it.
                    const PageRead keys = reader_->pageRows(n, h);
                    if (keys.rows.empty()) {
                        elsewhere = true;
                        tree.ledAstray.push_back(n);
                        return hole(range);
                    }
                    return astray(n, range, keys.rows.front().key, keys.rows.back().key);
                }
                if (outside > 0 && within.hi) {
                    // Its last cells past the divider after it: the divider was lowered, if the
                    // child after it begins above them.
                    PageRead keys = reader_->pageRows(n, h);
                    if (!keys.rows.empty() && *within.hi < keys.rows.back().key) {
                        Past b{n, h, *within.hi, {}};
                        for (CellRow& r : keys.rows)
                            if (*within.hi < r.key)
                                b.rows.push_back(std::move(r));
                        beyond = std::move(b);
                    }
                }
                visited[n] = true;
                refusedPage[n] = false;
                ++tree.pages;
                tree.unreadable += refused;
                if (stack.empty())
                    tree.interiorRoot = true;
                stack.push_back(
                    {std::move(kids), 0, n, h, whole, loTight && whole, hiTight && whole, false, within.hi});
                return true;
            }
            PageRead rows = reader_->pageRows(n, h);
            // Two rows or more at a leaf's start below the divider before it and above the leaf
            // before that: one bit of one key moves one row, so the divider was raised (and is
            // in doubt below), and they are the leaf's.
            if (waiting && !waiting->leftAstray && waiting->leftTop && within.lo && *within.lo == waiting->cell.key &&
                !h.guessed) {
                if (widensBelow(rows.rows, *waiting->leftTop, waiting->cell.key)) {
                    within.lo = waiting->leftTop;
                    waiting->widened = true;
                }
            }
            // An index-kind tree's divider above the leaf is a row of its own: a key of the leaf
            // equal to it lies outside.
            const auto inRange = [&](const Key& k) {
                return within.holds(k) && !(shape_->clustered && within.hi && k == *within.hi);
            };
            for (const CellRow& r : rows.rows)
                (inRange(r.key) ? inside : outside) += 1;
            // The keys the page the pointer leads to holds speak for or against the divider
            // before it and the one after it, whether the page is taken here or not: a divider
            // damaged may be what sends its child's keys elsewhere.
            const std::optional<Key> low = rows.rows.empty() ? std::nullopt : std::optional<Key>(rows.rows.front().key);
            const std::optional<Key> high = rows.rows.empty() ? std::nullopt : std::optional<Key>(rows.rows.back().key);
            std::optional<Past> beyondHi;
            if (inside >= outside && within.hi && !h.guessed) {
                size_t from = rows.rows.size();
                while (from > 0 && *within.hi < rows.rows[from - 1].key)
                    --from;
                if (rows.rows.size() - from >= 2) {
                    beyondHi = Past{n, h, *within.hi, {}};
                    for (size_t i = from; i < rows.rows.size(); ++i)
                        beyondHi->rows.push_back(std::move(rows.rows[i]));
                    rows.rows.resize(from);
                    outside -= int64_t(beyondHi->rows.size());
                }
            }
            if (inside < outside)
                return astray(n, range, low, high);
            if (!settle(low))
                return false;
            past = std::move(beyondHi);
            leafLow = low;
            leafTop = high;
            leafAstray = false;
            // All leaves stand at one depth: one reached above it was led to by a pointer that
            // meant a page over several leaves (its keys may still lie in the child's range).
            const bool aboveLeaves = leafDepth && stack.size() < *leafDepth && !h.guessed;
            visited[n] = true;
            refusedPage[n] = false;
            ++tree.pages;
            // Only a leaf by its own header tells where the leaves stand: a guessed one may be an
            // interior page whose start was lost, and would make every sound one beside it a leaf.
            if (!leafDepth && !h.guessed)
                leafDepth = stack.size();
            tree.unreadable += rows.unreadable + outside;
            std::vector<CellRow> kept;
            kept.reserve(size_t(inside));
            for (CellRow& r : rows.rows)
                if (inRange(r.key))
                    kept.push_back(std::move(r));
            if (kept.empty()) {
                tree.holes.add(within); // a leaf that gives nothing holds the keys of none
                return onLeaf(n, h, nullptr, kept);
            }
            read = kept.back().key;
            // The keys the leaf holds: those its parent gives it where the parent is whole, else
            // no further than its own; where its own header was lost (it may be no leaf, its rows
            // an interior page's), none but its rows.
            Range holds = within;
            if (!loTight)
                holds.lo = justBelow(kept.front().key);
            if (!hiTight)
                holds.hi = kept.back().key;
            if (aboveLeaves) {
                // It holds its own keys only; the rest of the child's are a hole, the pages the
                // child led to hanging from no root.
                const Range below{within.lo, justBelow(kept.front().key)};
                const Range above{kept.back().key, within.hi};
                for (const Range& r : {below, above})
                    if (!r.lo || !r.hi || *r.lo < *r.hi) {
                        tree.holes.add(r);
                        tree.untold.add(r);
                    }
                holds = Range{below.hi, above.lo};
            }
            return onLeaf(n, h, h.guessed ? nullptr : &holds, kept);
        };
        if (root == 0) {
            hole({});
            return;
        }
        if (!enter(root, {}, true, true))
            return;
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (f.next >= f.children.size()) {
                stack.pop_back();
                continue;
            }
            const size_t k = f.next++;
            // Under a lost header, a cell whose child holds another place's keys is in doubt: a
            // deleted cell, its child's number garbled by the free block it lies in.
            if (k > 0 && f.children[k - 1].after && f.head.guessed && f.childElsewhere) {
                ++tree.unreadable;
            } else if (k > 0 && (f.children[k - 1].after || keyBetween(f.children[k - 1], f.children[k]))) {
                // A rowid table's divider is the highest key its child before it may hold.
                const bool row = f.children[k - 1].after.has_value();
                const CellRow cell = row ? *f.children[k - 1].after : CellRow{*f.children[k].range.lo, 0, {}};
                if (row && (!read || *read < cell.key))
                    read = cell.key;
                if (!settle(std::nullopt))
                    return;
                const Range beside{f.children[k - 1].range.lo, f.children[k].range.hi};
                const bool left = speaks(beside, leafLow, leafTop, leafAstray) && cell.key <= *leafTop;
                waiting = Waiting{f.page,
                                  f.head,
                                  cell,
                                  row && ((f.hi && cell.key == *f.hi) || (left && !leafAstray)),
                                  left && leafAstray,
                                  leafAstray && !left ? std::nullopt : leafTop,
                                  row,
                                  false,
                                  beyond && beyond->hi == cell.key ? std::exchange(beyond, std::nullopt) : std::nullopt,
                                  past && past->hi == cell.key ? std::exchange(past, std::nullopt) : std::nullopt,
                                  beside,
                                  leafLow,
                                  leafPage};
                // Cells past a divider further up wait for it.
                if (beyond && beyond->hi < cell.key)
                    beyond.reset();
            }
            const Child child = f.children[k];
            const bool loTight = k == 0 ? f.loTight : f.whole;
            const bool hiTight = k + 1 == f.children.size() ? f.hiTight : f.whole;
            const size_t at = stack.size() - 1;
            if (!enter(child.page, child.range, loTight, hiTight)) // may grow the stack: f is not used after this
                return;
            stack[at].childElsewhere = elsewhere;
        }
        settle(std::nullopt);
        if (past)
            tree.unreadable += int64_t(past->rows.size());
    }

    // The walk of the table's tree that tells which pages it reaches, where it could not go and
    // which keys its leaves hold; the rows are handed on by a second walk (handOn). A schema that
    // no longer names the table leaves the tree's own pages to tell its root: the tree that hangs
    // from no root and reaches the most pages.
    bool walkTheTable()
    {
        if (root_ == 0) {
            if (!markOtherTrees())
                return false;
            const std::vector<uint32_t> tops =
                treeTops(*reader_, shape_->clustered, [this](uint32_t n) { return unclaimed(n); }, [this] { return halted(); });
            if (stats_.stopped)
                return false;
            root_ = tops.empty() ? 0 : tops.front();
        }
        walk(
            root_, own_, table_,
            [&](uint32_t, const PageHead&, const Range* holds, const std::vector<CellRow>& rows) {
                if (holds)
                    table_.covered.add(*holds);
                if (!rows.empty()) {
                    table_.saw(rows.front().key);
                    table_.saw(rows.back().key);
                }
                return true;
            },
            [&](uint32_t, const PageHead&, const CellRow& cell) {
                table_.saw(cell.key);
                return true;
            });
        table_.sortRanges();
        return !stats_.stopped;
    }

    // The pages of the file's other trees (the schema, indexes, the auto-increment counters),
    // which never take one of the table's.
    bool markOtherTrees()
    {
        if (otherMarked_)
            return true;
        otherMarked_ = true;
        other_[1] = true;
        for (uint32_t r : otherRoots_) {
            std::vector<bool> seen = own_;
            markTree(image_, *reader_, r, seen, [&](uint32_t n, const PageHead&) { other_[n] = true; },
                     [this] { return halted(); });
        }
        return !stats_.stopped;
    }

    // Walks a tree keeping its rows for the second reading.
    void walkCollecting(uint32_t top, std::vector<bool>& visited, TreeRead& tree)
    {
        walk(
            top, visited, tree,
            [&](uint32_t n, const PageHead& h, const Range* holds, const std::vector<CellRow>& rows) {
                if (rows.empty())
                    return true;
                if (holds)
                    tree.covered.add(*holds);
                heads_[n] = h;
                for (const CellRow& r : rows) {
                    tree.rows.push_back({r.key, n, uint32_t(r.at), false});
                    tree.saw(r.key);
                }
                return true;
            },
            [&](uint32_t n, const PageHead& h, const CellRow& cell) {
                heads_[n] = h;
                tree.rows.push_back({cell.key, n, uint32_t(cell.at), true});
                tree.saw(cell.key);
                return true;
            });
        tree.sortRanges();
    }

    // Trees of the table's kind that hang from no root: where a root moved or was overwritten, the
    // rest of the table's tree; where pages were freed with what they led to, deleted rows. Each
    // is walked as the table's was, its rows kept for the second reading.
    bool walkTreesWithoutRoot()
    {
        const std::vector<uint32_t> tops =
            treeTops(*reader_, shape_->clustered, [this](uint32_t n) { return unclaimed(n); }, [this] { return halted(); });
        for (uint32_t top : tops) {
            if (halted())
                return false;
            if (!own_[top]) {
                lost_.emplace_back().top = top;
                walkCollecting(top, own_, lost_.back());
            }
        }
        if (stats_.stopped)
            return false;
        orderTrees();
        return !stats_.stopped;
    }

    // Which tree gives rows first. The table's tree holds every key beyond the ends it gave when
    // it was read from an interior root and no tree that hangs from no root gives one there; then
    // it goes first. Otherwise the trees go by the pages they reach, the table's among them (a
    // root the schema names may be a page freed long ago, or a leaf copied over the root), each
    // holding no key beyond its ends. Each gives rows only where the trees before it hold no key,
    // and one that gives none is taken for freed pages (its holes and unread cells are not told).
    void orderTrees()
    {
        bool trusted = table_.interiorRoot && table_.first;
        for (const TreeRead& t : lost_)
            trusted &= !t.first || (*table_.first <= *t.first && *t.last <= *table_.last);
        size_t most = 0;
        for (const TreeRead& t : lost_)
            most = std::max(most, t.pages);
        if (!trusted && table_.first && most > table_.pages) {
            // Read again, as one of the others, in its place among them.
            TreeRead again;
            std::vector<bool> seen(pages_, false);
            walkCollecting(root_, seen, again);
            again.pages = table_.pages;
            const auto at = std::find_if(lost_.begin(), lost_.end(), [&](const TreeRead& t) { return t.pages < again.pages; });
            lost_.insert(at, std::move(again));
            streamTable_ = false;
        } else if (table_.first) {
            held_ = trusted ? table_.covered : table_.bounded();
        }
        // A tree the table's own pointer led to (its keys elsewhere: a divider above it damaged)
        // is part of the table: its rows another tree holds the keys of are told as not read.
        const std::unordered_set<uint32_t> astray(table_.ledAstray.begin(), table_.ledAstray.end());
        for (size_t i = 0; i < lost_.size(); ++i) {
            TreeRead& t = lost_[i];
            const size_t rows = t.rows.size();
            std::erase_if(t.rows, [&](const RowRef& r) { return held_.holds(r.key); });
            if (astray.contains(t.top))
                stats_.unreadableCells += int64_t(rows - t.rows.size());
            if (t.rows.empty())
                continue;
            stats_.unreadablePages += t.lostPages;
            stats_.unreadableCells += t.unreadable;
            liveLost_.push_back(i);
            held_.add(t.bounded());
            held_.sort();
        }
        holdGapsBetweenTrees();
    }

    // Between the trees read, where no tree could not go: siblings under a root that was lost,
    // side by side; what lies between them was freed (a sibling lost as well would have left a
    // hole in its parent's walk, or none of them would stand alone).
    void holdGapsBetweenTrees()
    {
        std::vector<const TreeRead*> trees;
        if (streamTable_ && table_.first)
            trees.push_back(&table_);
        for (size_t i : liveLost_)
            trees.push_back(&lost_[i]);
        std::sort(trees.begin(), trees.end(), [](const TreeRead* x, const TreeRead* y) { return *x->first < *y->first; });
        // A hole open at one end lies beside its own tree: the part of it that is not the
        // tree's keys reaches no further than the gap on that side.
        const auto uncertain = [&](size_t left, size_t right) {
            const Key& after = *trees[left]->last;
            const Key& before = *trees[right]->first;
            for (size_t k = 0; k < trees.size(); ++k) {
                const Holes& holes = trees[k]->holes;
                for (size_t i = 0; i < holes.size(); ++i) {
                    const Range& h = holes[i];
                    if (!h.lo && !h.hi)
                        return true;
                    if (!h.lo ? k == right || (k > right && before < *h.hi)
                              : !h.hi ? k == left || (k < left && *h.lo < after)
                                      : *h.lo < before && after < *h.hi)
                        return true;
                }
            }
            return false;
        };
        bool added = false;
        heldByTrees_ = held_;
        for (size_t i = 1; i < trees.size(); ++i) {
            const Key& after = *trees[i - 1]->last;
            const Key& before = *trees[i]->first;
            if (!(after < justBelow(before)))
                continue;
            if (!uncertain(i - 1, i)) {
                held_.add(Range{after, justBelow(before)});
                gaps_.push_back(Range{after, justBelow(before)});
                added = true;
            }
        }
        if (added)
            held_.sort();
        gapFilled_.assign(gaps_.size(), false);
    }

    // Pages of the table's kind that no tree reaches (leaves, and an index-kind tree's interior
    // pages, whose cells are rows too): their rows go where no tree holds the key.
    bool readUnreachedPages()
    {
        ledAstray_.insert(table_.ledAstray.begin(), table_.ledAstray.end());
        for (size_t i : liveLost_)
            ledAstray_.insert(lost_[i].ledAstray.begin(), lost_[i].ledAstray.end());
        for (uint32_t n = 2; n < pages_ && !halted(); ++n) {
            if (!unclaimed(n))
                continue;
            image_.clearCache();
            PageHead h;
            if (!treeHead(*reader_, n, shape_->clustered, 0, std::nullopt, h) || h.type == kTableInterior)
                continue;
            const PageRead read = reader_->pageRows(n, h);
            const size_t before = unreached_.size();
            const bool astray = ledAstray_.contains(n);
            for (const CellRow& r : read.rows) {
                if (!held_.holds(r.key) || (isInterior(h.type) && dividerOfGap(r.key)))
                    unreached_.push_back({r.key, n, uint32_t(r.at), isInterior(h.type)});
                else
                    stats_.unreadableCells += astray;
            }
            if (unreached_.size() > before) {
                stats_.unreadableCells += read.unreadable;
                heads_[n] = h;
            }
        }
        return !stats_.stopped;
    }

    // Between two trees side by side, an index-kind tree keeps exactly one row, in the interior
    // page above them: an interior cell of a page no tree reaches gives it (the first such).
    bool dividerOfGap(const Key& key)
    {
        if (!shape_->clustered || heldByTrees_.holds(key))
            return false;
        for (size_t i = 0; i < gaps_.size(); ++i)
            if (gaps_[i].holds(key) && !gapFilled_[i])
                return gapFilled_[i] = true;
        return false;
    }

    // Hands on rows in key order: the table's tree's, walked again, and before each of its rows
    // those found elsewhere, the trees without a root first and the unreached pages last; a key met
    // again goes once, the first.
    bool handOn()
    {
        std::vector<RowRef> found;
        std::vector<uint64_t> sourceOf;
        for (size_t i : liveLost_)
            for (const RowRef& r : lost_[i].rows) {
                found.push_back(r);
                sourceOf.push_back(i + 1);
            }
        for (const RowRef& r : unreached_) {
            found.push_back(r);
            sourceOf.push_back((uint64_t{1} << 32) + r.page);
        }
        std::vector<size_t> order(found.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return found[x].key < found[y].key; });
        // The leaves of the rows found elsewhere, for the rows lost between them.
        const bool countDividers = shape_->clustered && !found.empty();
        std::unordered_map<uint64_t, size_t> leafOf;
        for (size_t i : order) {
            const RowRef& r = found[i];
            if (!countDividers || r.interior)
                continue;
            const auto [it, fresh] = leafOf.emplace((sourceOf[i] << 32) ^ r.page, leafKeys_.size());
            if (fresh)
                leafKeys_.push_back({r.key, r.key, sourceOf[i]});
            else
                leafKeys_[it->second].last = r.key;
        }
        std::unordered_set<uint32_t> pagesGiving;

        std::optional<Key> last;
        size_t next = 0;
        bool going = true;
        // The row given last waits for the next: rows of one key from two places (a leaf's and a
        // page's no tree reaches) go by the rule for rows in doubt (RowsInDoubt.h), one row read
        // in both places once. `divider`: the row of an index-kind tree's interior cell, the upper
        // end of the keys of the child before it, which it does not fill.
        struct Waiting {
            Key key;
            StoredRow row;
            bool divider = false;
        };
        std::optional<Waiting> waiting;
        std::optional<Key> doubtful; // a key two rows held
        const auto pass = [&] {
            if (!waiting)
                return going;
            const Waiting w = std::move(*waiting);
            waiting.reset();
            // A row whose key fields its index gives otherwise: one of the two was damaged, and
            // nothing tells which.
            if (indexSays(w.key, w.row) == IndexSays::Denies) {
                ++stats_.unreadableCells;
                return going;
            }
            if (countDividers)
                given_.push_back(w.key);
            if (!w.divider)
                table_.untold.fill(w.key);
            for (size_t i : liveLost_)
                lost_[i].untold.fill(w.key);
            ++stats_.rows;
            if (!sink_(w.row)) {
                stats_.stopped = true;
                going = false;
            }
            return going;
        };
        const auto give = [&](const Key& key, const StoredRow& r, bool divider) {
            if (doubtful && key == *doubtful) {
                ++stats_.unreadableCells;
                return true;
            }
            if (waiting && key == waiting->key) {
                const Candidate both[] = {{key, &waiting->row}, {key, &r}};
                const std::vector<Doubt> doubt = rowsInDoubt(both, KeyOrder::None, &witness_);
                stats_.unreadableCells += (doubt[0] == Doubt::InDoubt) + (doubt[1] == Doubt::InDoubt);
                if (doubt[1] == Doubt::Carried)
                    waiting = Waiting{key, r, divider};
                else if (doubt[0] != Doubt::Carried) {
                    waiting.reset();
                    doubtful = key;
                }
                return true;
            }
            if (last && key <= *last)
                return true;
            last = key;
            if (!pass())
                return false;
            waiting = Waiting{key, r, divider};
            return true;
        };
        const auto foundUpTo = [&](const Key* bound) {
            for (; going && next < order.size() && (!bound || found[order[next]].key <= *bound); ++next) {
                const RowRef& o = found[order[next]];
                if (last && o.key < *last)
                    continue;
                StoredRow r;
                Key key;
                image_.clearCache();
                const PageHead& h = heads_[o.page];
                if (reader_->row(o.page, h.type, o.at, r, key, !h.scanned)) {
                    pagesGiving.insert(o.page);
                    give(o.key, r, false);
                }
            }
            return going;
        };
        std::vector<bool> visited(pages_, false);
        TreeRead again;
        if (streamTable_)
            walk(
            root_, visited, again,
            [&](uint32_t, const PageHead&, const Range*, const std::vector<CellRow>& rows) {
                if (countDividers && !rows.empty())
                    leafKeys_.push_back({rows.front().key, rows.back().key, 0});
                for (const CellRow& r : rows)
                    if (!foundUpTo(&r.key) || !give(r.key, r.row, false))
                        return false;
                return true;
            },
            [&](uint32_t, const PageHead&, const CellRow& c) { return foundUpTo(&c.key) && give(c.key, c.row, true); });
        stats_.unreadablePages += again.lostPages;
        stats_.unreadableCells += again.unreadable;
        if (going && !stats_.stopped)
            foundUpTo(nullptr);
        if (going && !stats_.stopped)
            pass();
        stats_.orphanPages = int64_t(pagesGiving.size());
        return !stats_.stopped;
    }

    // What could not be read and was not told on the way: the holes no row filled (of a tree
    // without a root, those no other tree holds), and the row an index-kind tree keeps between two
    // leaves side by side that different trees (or none) reached, where no page gave it.
    void countLost()
    {
        if (streamTable_)
            stats_.unreadablePages += table_.untold.unfilled([](const Range&) { return true; });
        for (size_t i : liveLost_)
            stats_.unreadablePages += lost_[i].untold.unfilled([&](const Range& r) { return !held_.holdsWhole(r); });
        std::sort(leafKeys_.begin(), leafKeys_.end(), [](const LeafKeys& x, const LeafKeys& y) { return x.first < y.first; });
        for (size_t i = 1; i < leafKeys_.size(); ++i) {
            const LeafKeys &a = leafKeys_[i - 1], &b = leafKeys_[i];
            // The divider after a.last told already as in doubt is not told again.
            if (a.source == b.source || !(a.last < b.first) || toldAfter_.contains(a.last))
                continue;
            const auto between = std::upper_bound(given_.begin(), given_.end(), a.last);
            stats_.unreadableCells += between == given_.end() || !(*between < b.first);
        }
    }

    const FileImage& image_;
    const TableLayout& layout_;
    const RowTest& plausible_;
    const RowSink& sink_;
    const std::atomic<bool>* stop_;
    const std::optional<Shape> shape_;
    const size_t pages_;
    std::optional<CellReader> reader_;
    PageRowsStats stats_;
    size_t pagesRead_ = 0;

    uint32_t root_ = 0;
    std::vector<uint32_t> otherRoots_;
    uint32_t keyIndex_ = 0; // a table with rowids: the first page of its key's index
    KeyWitness witness_;
    bool indexRead_ = false;
    std::unordered_multimap<int64_t, std::vector<StoredValue>> indexEntries_; // rowid -> key fields
    bool otherMarked_ = false;
    std::vector<bool> own_, other_; // pages the table's trees reach; pages of the other trees
    std::vector<bool> trunkFree_;   // the free list found from its trunks, where the header lost it
    TreeRead table_;                // the table's tree from its root
    bool streamTable_ = true;       // its rows are handed on by walking it again, first
    std::vector<TreeRead> lost_;    // trees that hang from no root
    std::vector<size_t> liveLost_;  // of those, the ones that gave rows
    RangeSet held_;                 // the keys the trees hold, each tree's as far as it is trusted
    RangeSet heldByTrees_;          // of those, the ones the trees' own leaves hold
    std::vector<Range> gaps_;       // the rest: between trees side by side
    std::vector<bool> gapFilled_;   // per gap: its row was found
    std::vector<RowRef> unreached_; // rows of pages no tree reaches, where no tree holds the key
    std::unordered_set<uint32_t> ledAstray_; // of those pages, the ones a tree's pointer led to
    std::unordered_map<uint32_t, PageHead> heads_; // of the pages of those rows
    std::vector<LeafKeys> leafKeys_;
    std::vector<Key> given_; // keys handed on, where leaves of several sources were read
    std::set<Key> toldAfter_; // keys after which a divider in doubt was told
};

} // namespace

PageRowsStats readTableRows(const FileImage& image, const TableLayout& layout, const RowTest& plausible,
                            const RowSink& sink, const std::atomic<bool>* stop)
{
    return TableReading(image, layout, plausible, sink, stop).run();
}

} // namespace platform::tables
