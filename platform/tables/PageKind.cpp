#include "platform/tables/PageKind.h"

#include <algorithm>
#include <vector>

namespace platform::tables {

using namespace btree;

void pagesReadAt(const ReadBytes& read, uint64_t fileSize, uint32_t size, uint64_t most, uint64_t& reads,
                 uint64_t& looked)
{
    reads = looked = 0;
    const uint64_t pages = fileSize / size;
    if (pages < 2)
        return;
    std::vector<uint8_t> pointers;
    const uint64_t step = std::max<uint64_t>(1, (pages - 1) / most);
    for (uint64_t n = 1; n < pages; n += step) {
        uint8_t head[12];
        if (!read(n * size, head, sizeof head))
            continue;
        const uint8_t type = head[0];
        const uint32_t cells = be16(head + 3);
        // Pages of no b-tree (overflow, free, pointer map pages) and empty ones tell no size.
        if (!isPageType(type) || cells == 0)
            continue;
        ++looked;
        const uint64_t from = headerSize(type) + 2u * uint64_t(cells);
        if (from > size)
            continue;
        pointers.resize(2u * cells);
        if (!read(n * size + headerSize(type), pointers.data(), pointers.size()))
            continue;
        uint32_t highest = 0;
        bool inside = true;
        for (uint32_t k = 0; inside && k < cells; ++k) {
            const uint32_t at = be16(pointers.data() + 2 * k);
            inside = at >= from && at < size;
            highest = std::max(highest, at);
        }
        reads += inside && highest >= size / 2;
    }
}

uint32_t pageSizeOfPages(const ReadBytes& read, uint64_t fileSize)
{
    uint32_t best = 0;
    uint64_t bestReads = 0, bestLooked = 1;
    for (uint32_t size = 512; size <= 65536; size *= 2) {
        uint64_t reads = 0, looked = 0;
        pagesReadAt(read, fileSize, size, 1024, reads, looked);
        if (reads * 2 > looked && reads * bestLooked > bestReads * looked) {
            best = size;
            bestReads = reads;
            bestLooked = looked;
        }
    }
    return best;
}

uint32_t usableSizeOfPages(const FileImage& image, uint32_t stated)
{
    const uint32_t size = image.pageSize(), pages = image.pageCount();
    // SQLite reserves at most 255 bytes and keeps at least 480 usable.
    const uint32_t least = std::max<uint32_t>(480, size - std::min<uint32_t>(size, 255));
    if (size < least)
        return stated;
    // Per page: what lies highest on it. A cell's end hangs on the usable size only where its
    // payload goes on in overflow pages; a free block's, or an empty page's content start, not.
    struct Top {
        uint8_t type = 0;
        size_t payload = 0; // where a cell's payload begins
        uint64_t bytes = 0; // its size
        size_t end = 0;     // where a free block ends, or an empty page's content begins
    };
    std::vector<Top> tops;
    const uint32_t step = std::max<uint32_t>(1, pages / 64);
    for (uint32_t n = 1; n <= pages; n += step) {
        image.clearCache();
        const std::span<const uint8_t> p = image.page(n);
        if (p.size() < size || image.validBytes(n) < size)
            continue;
        const size_t base = headerAt(n);
        const uint8_t type = p[base];
        const size_t cells = be16(p.data() + base + 3), pointers = base + headerSize(type);
        if (!isPageType(type) || pointers + 2 * cells > size)
            continue;
        Top top;
        size_t highest = 0;
        bool reads = true;
        // The free blocks, in rising order as SQLite keeps them.
        for (size_t at = be16(p.data() + base + 1); at != 0;) {
            reads = at > highest && at >= pointers + 2 * cells && at + 4 <= size;
            if (!reads)
                break;
            highest = at;
            top.end = at + be16(p.data() + at + 2);
            at = be16(p.data() + at);
        }
        for (size_t k = 0; k < cells && reads; ++k) {
            const size_t at = be16(p.data() + pointers + 2 * k);
            reads = at >= pointers + 2 * cells && at < size;
            if (reads && at > highest) {
                highest = at;
                top.type = type;
            }
        }
        if (!reads)
            continue;
        if (cells == 0 && highest == 0) {
            const size_t content = be16(p.data() + base + 5);
            top.end = content == 0 ? 65536 : content;
        } else if (top.type != 0) {
            // The cell's head: a child page, its payload's size, a rowid.
            size_t at = highest + (isInterior(top.type) ? 4 : 0);
            uint64_t rowid = 0;
            if (top.type == kTableInterior) {
                if (!readVarint(p, at, rowid))
                    continue;
                top.end = at;
                top.type = 0;
            } else if (!readVarint(p, at, top.bytes) || (top.type == kTableLeaf && !readVarint(p, at, rowid))) {
                continue;
            }
            top.payload = at;
        }
        tops.push_back(top);
    }
    image.clearCache();
    uint32_t best = stated;
    size_t bestPages = 0;
    for (uint32_t usable = size; usable >= least; --usable) {
        size_t ending = 0;
        for (const Top& t : tops) {
            uint64_t end = t.end;
            if (t.type != 0) {
                const uint64_t local = localPayload(usable, t.type, t.bytes);
                end = t.payload + local + (local < t.bytes ? 4 : 0);
            }
            ending += end == usable;
        }
        if (ending > bestPages || (ending == bestPages && ending > 0 && usable == stated)) {
            best = usable;
            bestPages = ending;
        }
    }
    return best;
}

bool headAs(const FileImage& image, uint32_t n, uint8_t type, PageHead& h, bool anyContent)
{
    const std::span<const uint8_t> p = image.page(n);
    const size_t base = headerAt(n);
    const size_t usable = image.usableSize();
    if (p.size() < base + 12)
        return false;
    h = {};
    h.type = type;
    h.cells = be16(p.data() + base + 3);
    h.pointers = base + headerSize(type);
    h.cellsFrom = h.pointers + 2 * size_t(h.cells);
    h.rightChild = isInterior(type) ? be32(p.data() + base + 8) : 0;
    // The content area after the pointers (0 standing for 65536). The free blocks' chain and the
    // loose bytes are the page reader's to weigh against the cells (PageSpace.h): a damaged chain
    // field leaves the pointers and cells whole.
    const size_t content = be16(p.data() + base + 5) == 0 ? 65536 : be16(p.data() + base + 5);
    return h.cellsFrom <= usable && (anyContent || (content >= h.cellsFrom && content <= usable));
}

bool readHead(const FileImage& image, uint32_t n, PageHead& h)
{
    const std::span<const uint8_t> p = image.page(n);
    const size_t base = headerAt(n);
    return p.size() >= base + 12 && isPageType(p[base]) && headAs(image, n, p[base], h);
}

namespace {

// Of the first cells of a page read as `h` (up to 8), how many read whole: a table's interior
// cell when its child is another page of the file and its key rises.
size_t wholeCells(CellReader& reader, uint32_t n, const PageHead& h)
{
    size_t reads = 0;
    std::optional<Key> last;
    for (size_t k = 0; k < std::min<size_t>(h.cells, 8); ++k) {
        const size_t at = reader.cellAt(n, h, k);
        StoredRow r;
        Key key;
        if (at == 0 || !reader.row(n, h.type, at, r, key) || (last && key <= *last))
            continue;
        if (h.type == kTableInterior) {
            const uint32_t child = reader.childAt(n, at);
            if (child == n || child > reader.image().pageCount())
                continue;
        }
        last = key;
        ++reads;
    }
    return reads;
}

// The header of a page whose own header is damaged, read from what its pointers and cells show:
// of the types `types`, the one whose pointer array (where that type's header ends) leads to
// more cells that read whole. False when neither leads to one.
bool guessHead(CellReader& reader, uint32_t n, std::initializer_list<uint8_t> types, PageHead& h)
{
    const FileImage& image = reader.image();
    const size_t usable = reader.usable();
    const std::span<const uint8_t> p = image.page(n);
    if (n == 1 || p.size() < usable || usable < 12)
        return false;
    size_t best = 0;
    for (const uint8_t type : types) {
        PageHead g;
        g.type = type;
        g.pointers = headerSize(type);
        g.rightChild = isInterior(type) ? be32(p.data() + 8) : 0;
        g.guessed = true;
        // Pointers are read on past a few cells that do not read (damaged themselves) up to the
        // first that leads outside the page: the array's end, or garbage.
        // The array ends where a pointer leads outside the page, or to a cell whose key does not
        // rise (the pointers name the cells in key order: what lies beyond the array is left
        // from before, and may lead to deleted cells).
        size_t cells = 0, misses = 0, missed = 0;
        std::optional<Key> last;
        for (size_t k = 0; misses < 8; ++k) {
            const size_t pointer = g.pointers + 2 * k;
            const size_t at = pointer + 2 <= usable ? be16(p.data() + pointer) & (image.pageSize() - 1) : 0;
            if (at < pointer + 2 || at >= usable)
                break;
            StoredRow r;
            Key key;
            if (reader.row(n, type, at, r, key)) {
                if (last && key <= *last)
                    break;
                last = key;
                cells = k + 1;
                missed += misses;
                misses = 0;
            } else {
                ++misses;
            }
        }
        if (cells > best) {
            best = cells;
            g.cells = uint16_t(cells);
            g.cellsFrom = g.pointers + 2 * cells;
            // Random bytes name a cell now and then, never several in a row.
            g.arrayEnds = missed == 0 && cells >= 3;
            h = g;
        }
    }
    return best > 0;
}

// A page whose header and pointers are both lost, read from its cells alone: the type of
// `types` under which more of them lie side by side from the area's end down. A rowid table's
// interior cells (a child and a key) are too small to be told from garbage so: none is read so.
bool scanHead(CellReader& reader, uint32_t n, std::initializer_list<uint8_t> types, PageHead& h)
{
    if (n == 1 || reader.image().page(n).size() < reader.usable())
        return false;
    size_t best = 0;
    for (const uint8_t type : types) {
        if (type == kTableInterior)
            continue;
        PageHead g;
        g.type = type;
        g.pointers = g.cellsFrom = headerSize(type);
        g.guessed = g.scanned = true;
        // An index-kind interior page read as a leaf finds its cells too, each past its child's
        // four bytes, and old bytes below its cells may read as a few more; a leaf read as an
        // interior page finds next to none (each cell would begin inside the one before). So
        // the interior reading holds where it finds nine in ten of the leaf reading's cells.
        const size_t found = reader.sideBySideFromEnd(n, g, g.cellsFrom).size();
        if (isInterior(type) ? found > 0 && 10 * found >= 9 * best : found > best) {
            best = found;
            h = g;
        }
    }
    return best > 0;
}

} // namespace

bool treeHead(CellReader& reader, uint32_t n, bool indexKind, size_t depth, std::optional<size_t> leafDepth,
              PageHead& h)
{
    const FileImage& image = reader.image();
    const uint8_t leaf = typeOf(indexKind, true), interior = typeOf(indexKind, false);
    const std::span<const uint8_t> p = image.page(n);
    const uint8_t byte = p.size() > 100 ? p[headerAt(n)] : 0;
    // The types the page's depth allows: once the leaves' depth is known, a page is a leaf there
    // and an interior page above it.
    const bool mayBeLeaf = !leafDepth || depth >= *leafDepth, mayBeInterior = !leafDepth || depth < *leafDepth;
    // The type byte's reading, when its first cells all read whole, is the page's (a byte
    // flipped to the other reading leaves its cells unreadable), whatever its content start says.
    const size_t content = p.size() > 100 ? (be16(p.data() + headerAt(n) + 5) == 0 ? 65536 : be16(p.data() + headerAt(n) + 5)) : 0;
    PageHead t;
    bool typeHolds = (byte == leaf ? mayBeLeaf : byte == interior && mayBeInterior) && headAs(image, n, byte, t, true);
    if (!typeHolds && (byte == leaf ? mayBeLeaf : byte == interior && mayBeInterior) && p.size() >= reader.usable() &&
        content <= reader.usable()) {
        // A count that runs the array off the page: the array ends at the content start at most.
        t = {};
        t.type = byte;
        t.pointers = headerAt(n) + headerSize(byte);
        t.cells = uint16_t(content > t.pointers ? (content - t.pointers) / 2 : 0);
        t.cellsFrom = t.pointers + 2 * size_t(t.cells);
        t.rightChild = isInterior(byte) ? be32(p.data() + headerAt(n) + 8) : 0;
        typeHolds = true;
    }
    // An array that runs into the cells has a count raised: it ends before the lowest cell a
    // pointer leads to (a content start lowered leaves every cell above the array).
    const auto fitCount = [&](PageHead& x) {
        if (x.cellsFrom <= content)
            return;
        size_t lowest = reader.usable();
        for (size_t k = 0; k < x.cells; ++k) {
            const size_t at = be16(p.data() + x.pointers + 2 * k) & (image.pageSize() - 1);
            if (at >= x.pointers && at < lowest && reader.cellReads(n, x.type, at))
                lowest = at;
        }
        while (x.cells > 0 && x.cellsFrom > lowest) {
            --x.cells;
            x.cellsFrom -= 2;
        }
    };
    if (typeHolds && t.cells > 0 && wholeCells(reader, n, t) == std::min<size_t>(t.cells, 8)) {
        h = t;
        fitCount(h);
        return true;
    }
    // A header that holds but for a count raised into its cells.
    const auto holdsAs = [&](uint8_t type, PageHead& x) {
        if (headAs(image, n, type, x))
            return true;
        if (!headAs(image, n, type, x, true) || x.cells == 0 || content > reader.usable())
            return false;
        fitCount(x);
        return x.cells > 0 && x.cellsFrom <= content;
    };
    PageHead asLeaf, asInterior;
    const bool leafHolds = holdsAs(leaf, asLeaf), interiorHolds = holdsAs(interior, asInterior);
    const size_t leafReads = leafHolds ? wholeCells(reader, n, asLeaf) : 0;
    const size_t interiorReads = interiorHolds ? wholeCells(reader, n, asInterior) : 0;
    bool isLeaf;
    if ((leafReads > 0) != (interiorReads > 0))
        isLeaf = leafReads > 0;
    else if (leafDepth)
        isLeaf = depth >= *leafDepth;
    else if (leafReads != interiorReads)
        isLeaf = leafReads > interiorReads;
    else
        isLeaf = byte != interior;
    if (isLeaf ? leafHolds : interiorHolds) {
        h = isLeaf ? asLeaf : asInterior;
        // A header that holds together but leads to no cell at all is no proof: its pointers
        // may be garbage that happens to lie in range.
        bool leads = h.cells == 0 || (isLeaf ? leafReads : interiorReads) > 0;
        for (size_t k = 8; !leads && k < h.cells; ++k)
            if (const size_t at = reader.cellAt(n, h, k))
                leads = reader.cellReads(n, h.type, at);
        // Pointers lost under a sound header: its content area begins with a cell, or with a
        // free block of its chain that a cell follows.
        const size_t base = headerAt(n);
        const size_t content = be16(p.data() + base + 5) == 0 ? 65536 : be16(p.data() + base + 5);
        const size_t block = be16(p.data() + base + 1);
        if (!leads && content < reader.usable())
            leads = reader.cellReads(n, h.type, content) ||
                    (block == content && block + 4 <= reader.usable() &&
                     reader.cellReads(n, h.type, block + be16(p.data() + block + 2)));
        if (leads)
            return true;
    }
    // The header is damaged: its pointers, or the cells alone, tell what the page is.
    if (mayBeLeaf && mayBeInterior ? guessHead(reader, n, {leaf, interior}, h)
                                   : guessHead(reader, n, {mayBeLeaf ? leaf : interior}, h))
        return true;
    return mayBeLeaf && mayBeInterior ? scanHead(reader, n, {leaf, interior}, h)
                                      : scanHead(reader, n, {mayBeLeaf ? leaf : interior}, h);
}

} // namespace platform::tables
