#pragma once
// The cells of one b-tree page of a table's tree, read from the page as it lies (FileImage.h):
// by its cell pointers, or, where those are lost, found one after another. Each cell is decoded
// on its own with strict bounds (RecordShape.h); garbage that happens to decode is refused by
// where it lies among its neighbours. What the page is (its type, its header) is decided before
// (PageKind.h), the tree around it after (PageRows.h).
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/tables/BtreePage.h"
#include "platform/tables/FileImage.h"
#include "platform/tables/PageSpace.h"
#include "platform/tables/RecordShape.h"
#include "platform/tables/RowsInDoubt.h"

namespace platform::tables {

// A page's header as it is read: from the page, or guessed from its cells where it is damaged.
struct PageHead {
    uint8_t type = 0;
    uint16_t cells = 0;
    size_t pointers = 0;  // where the cell pointer array starts
    size_t cellsFrom = 0; // the first byte a cell may take (after the pointer array)
    uint32_t rightChild = 0;
    // The header was damaged: the type and the count were read from the page's pointers and
    // cells; its free block chain, content start and loose bytes are unknown.
    bool guessed = false;
    // Of a guessed header: its pointers read as an array, every one of them (several) leading to a
    // cell that reads, in key order.
    bool arrayEnds = false;
    // The pointers lead to no cell either: the cells are found one after another alone.
    bool scanned = false;
};

// A row read from a page: its key, where its cell starts and the row.
struct CellRow {
    Key key;
    size_t at = 0;
    StoredRow row;
};

// What a leaf, or an index-kind interior page, gives: its rows in key order, and for an interior
// page the pointers whose cells gave none (their children may still be read).
struct PageRead {
    std::vector<CellRow> rows;
    std::vector<int> pointerOf;  // per row: the cell pointer it was read through; -1: a cell
                                 // whose pointer was lost, read from beside its neighbours
    std::vector<size_t> refused; // pointers of cells that gave no row, in pointer order
    int64_t unreadable = 0;
    size_t named = 0; // the pointers read: the count, and those past it a lowered count dropped
};

// A child of an interior page with the keys it holds, and the row of the cell after it (an
// index-kind tree's interior cells are rows of the table).
struct Child {
    uint32_t page = 0;
    Range range;
    std::optional<CellRow> after;
};

// Reads cells of one table's pages. One per reading: it remembers which cell each overflow page
// belongs to, so that no two cells share one (in a sound file none do).
class CellReader {
public:
    CellReader(const FileImage& image, const Shape& shape, const RowTest& plausible);

    const FileImage& image() const { return image_; }
    uint32_t usable() const { return usable_; }
    const Shape& shape() const { return shape_; }

    // Where cell k starts, or 0 when its pointer leads outside the page's cell area.
    size_t cellAt(uint32_t n, const PageHead& h, size_t k) const;
    // The child page of an interior cell at `at`, or 0.
    uint32_t childAt(uint32_t n, size_t at) const;
    // The payload of the cell at `at` (rowid tables' leaves give their rowid too); lastEnd()
    // where the cell ends in its page. False when any of it lies outside what the files hold of
    // its page or of its overflow chain. `followOverflow` false: a cell that needs overflow pages
    // does not read (a scan for cells never claims pages for garbage).
    bool payload(uint32_t n, uint8_t type, size_t at, int64_t& rowid, std::span<const uint8_t>& out,
                 bool followOverflow = true);
    // The row of the cell at `at`, when it decodes as a row of the layout that the caller finds
    // plausible. A table's interior cell is no row: it gives its key and reads when its child
    // is a page the file has or had.
    bool row(uint32_t n, uint8_t type, size_t at, StoredRow& row, Key& key, bool followOverflow = true);
    bool cellReads(uint32_t n, uint8_t type, size_t at, bool followOverflow = true);
    size_t lastEnd() const { return lastEnd_; }

    // The cells of a page that read, in key order: the rows of a leaf or of an index-kind
    // interior page, or a table's interior cells (their keys, no rows).
    PageRead pageRows(uint32_t n, const PageHead& h);
    // The children of an interior page, each with the keys it holds, in key order; `range` the
    // page's own. `unreadable` counts the cells of rows that could not be read; `inside` and
    // `outside` the keys within and outside `range` (those outside are left out).
    // `whole`, when given: the page's header held and every pointer led to a cell read within
    // `range`, so the keys between its children are the page's own dividers.
    std::vector<Child> children(uint32_t n, const PageHead& h, const Range& range, int64_t& unreadable, int64_t& inside,
                                int64_t& outside, bool* whole = nullptr);

    // The cells that lie side by side from the content area's end down, where the pointers are
    // lost, from `lowest` (the first byte a cell may take) on: in no particular order. The free
    // space the way passes between them goes to `blocks` ([start, end)) when given. A way may
    // cross garbled bytes where a cell was; `lost`, when given, counts the stretches crossed.
    std::vector<CellRow> sideBySideFromEnd(uint32_t n, const PageHead& h, size_t lowest,
                                           std::vector<std::pair<size_t, size_t>>* blocks = nullptr,
                                           int64_t* lost = nullptr);

    // What names, of two cells of one key, the one that holds it (the table's index); none by
    // default. Kept by pointer: it must outlive the reader's use.
    void setWitness(const KeyWitness* witness) { witness_ = witness; }

    // The overflow pages the chain of a cell read so far runs through, to its end.
    bool ownsOverflow(uint32_t n) const { return n < overflowPage_.size() && overflowPage_[n]; }

private:
    // The first byte after what the files hold of page n, within its usable bytes.
    size_t validEnd(uint32_t n) const;
    // The key of a table's interior cell at `at`, when its child is a page the file has or had.
    bool dividerKey(uint32_t n, size_t at, Key& key);
    // Whether the head of the cell at `at` reads as one of the table's, without its values;
    // `end` where the cell ends in its page.
    bool soundHead(uint32_t n, uint8_t type, size_t at, size_t& end);
    // Whether an index-kind interior cell at `at` ending at `end` has a child that reads as the
    // last free block of a chain, running to the area's end: a deleted cell left in that block
    // (a page whose header is lost no longer tells its blocks). A live cell there would need a
    // child whose number is the room from it to the area's end, and would be lost so.
    bool inLastBlock(uint32_t n, uint8_t type, size_t at, size_t end) const;
    // Whether the cell at `at` has its payload go on in overflow pages.
    bool isLong(uint32_t n, uint8_t type, size_t at) const;
    // Under a header that holds: where each byte of the content area goes, after taking in the
    // pointers past the count that name whole cells in bytes nothing else accounts for (`h`,
    // `out`, `ends` and `decoded` grow by them). True when the named cells all read, apart, and
    // no stretch left unaccounted for holds a cell: the page holds exactly those cells.
    bool accountFor(uint32_t n, PageHead& h, std::vector<std::optional<CellRow>>& out, std::vector<size_t>& ends,
                    std::vector<size_t>& decoded, PageSpace& space);
    // The key at the head of the cell at `at`, without the rest of the cell.
    bool headKey(uint32_t n, uint8_t type, size_t at, Key& key);
    const FileImage& image_;
    const Shape& shape_;
    const RowTest& plausible_;
    const KeyWitness* witness_ = nullptr;
    const uint32_t usable_;
    std::vector<uint8_t> overflow_;
    // Per page: the cell whose chain was walked through it, + 1 (no other cell's may be).
    std::vector<uint64_t> overflowOwner_;
    std::vector<bool> overflowPage_; // per page: on a chain that held
    size_t lastEnd_ = 0;
    std::vector<StoredValue> fields_;
    std::vector<uint64_t> serials_;
};

// Keeps, of the rows read (`decoded`, cell indices in pointer order), those the rule for rows in
// doubt carries (RowsInDoubt.h: on every longest run of rising keys, of two rows of one key only
// the one a witness names); the others are counted in `refused`.
void keepRising(std::vector<std::optional<CellRow>>& out, std::vector<size_t>& decoded, int64_t& refused,
                KeyOrder order = KeyOrder::Pointers, const KeyWitness* witness = nullptr);

} // namespace platform::tables
