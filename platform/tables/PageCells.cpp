#include "platform/tables/PageCells.h"
#include "platform/tables/PageSpace.h"

#include <algorithm>
#include <climits>
#include <unordered_set>

namespace platform::tables {

using namespace btree;

CellReader::CellReader(const FileImage& image, const Shape& shape, const RowTest& plausible)
    : image_(image), shape_(shape), plausible_(plausible), usable_(image.usableSize())
{
}

size_t CellReader::validEnd(uint32_t n) const { return std::min<size_t>(image_.validBytes(n), usable_); }

// SQLite takes a pointer modulo the page size, so a pointer reads as it does there.
size_t CellReader::cellAt(uint32_t n, const PageHead& h, size_t k) const
{
    // The page may be gone since its header was read (the files cut meanwhile, FileImage::changed).
    const std::span<const uint8_t> page = image_.page(n);
    if (h.pointers + 2 * k + 2 > page.size())
        return 0;
    const size_t at = be16(page.data() + h.pointers + 2 * k) & (image_.pageSize() - 1);
    return at >= h.cellsFrom && at < usable_ ? at : 0;
}

uint32_t CellReader::childAt(uint32_t n, size_t at) const
{
    const std::span<const uint8_t> page = image_.page(n);
    return at != 0 && at + 4 <= std::min(page.size(), validEnd(n)) ? be32(page.data() + at) : 0;
}

bool CellReader::payload(uint32_t n, uint8_t type, size_t at, int64_t& rowid, std::span<const uint8_t>& out,
                         bool followOverflow)
{
    const std::span<const uint8_t> page = image_.page(n).first(validEnd(n));
    CellParts c;
    if (!parseCell(page, at, type, usable_, c))
        return false;
    rowid = c.rowid;
    lastEnd_ = c.end;
    if (c.overflow == 0 && c.local == c.size) {
        out = page.subspan(c.payload, c.local);
        return true;
    }
    // A chain of exactly the pages the rest needs, each page once, the last one ending it. A
    // chain is walked for one cell only: another cell that leads into a page of it is no cell
    // (in a sound file no two do), so a crafted file cannot have its chains walked over and over.
    const uint64_t perPage = usable_ - 4;
    if (!followOverflow || c.size - c.local > uint64_t(image_.pageCount()) * perPage)
        return false;
    if (overflowOwner_.empty())
        overflowOwner_.assign(size_t(image_.pageCount()) + 1, 0);
    const uint64_t owner = ((uint64_t(n) << 17) | at) + 1;
    overflow_.assign(page.begin() + c.payload, page.begin() + c.payload + c.local);
    uint32_t next = c.overflow;
    uint64_t left = c.size - c.local;
    std::unordered_set<uint32_t> seen;
    std::vector<uint32_t> chain;
    while (left > 0) {
        if (next < 2 || next > image_.pageCount() || image_.reserved(next) || !seen.insert(next).second ||
            (overflowOwner_[next] != 0 && overflowOwner_[next] != owner))
            return false;
        overflowOwner_[next] = owner;
        chain.push_back(next);
        const std::span<const uint8_t> ov = image_.page(next);
        const uint64_t take = std::min(left, perPage);
        if (ov.size() < usable_ || 4 + take > validEnd(next))
            return false;
        overflow_.insert(overflow_.end(), ov.begin() + 4, ov.begin() + 4 + take);
        left -= take;
        next = be32(ov.data());
    }
    if (next != 0)
        return false;
    // Only a chain that holds is one of overflow pages: garbage read as a cell may name any page
    // (a leaf no tree reaches, to be read by its keys) as its first.
    if (overflowPage_.empty())
        overflowPage_.assign(size_t(image_.pageCount()) + 1, false);
    for (const uint32_t p : chain)
        overflowPage_[p] = true;
    out = overflow_;
    return true;
}

bool CellReader::row(uint32_t n, uint8_t type, size_t at, StoredRow& row, Key& key, bool followOverflow)
{
    std::span<const uint8_t> rec;
    row.rowid = 0;
    if (type == kTableInterior) {
        row.values.clear();
        return dividerKey(n, at, key);
    }
    // An interior cell leads to a page of the file: a deleted one left in a free block has the
    // block's next and size over its child.
    if (type == kIndexInterior) {
        const uint32_t child = childAt(n, at);
        if (child < 2 || child > image_.statedPageCount())
            return false;
    }
    int64_t rowid = 0;
    return payload(n, type, at, rowid, rec, followOverflow) &&
           decodeRecord(rec, shape_.layoutOf.size(), fields_, serials_) &&
           rowOf(shape_, image_.utf8(), fields_, rowid, row, key) && (!plausible_ || plausible_(row));
}

bool CellReader::inLastBlock(uint32_t n, uint8_t type, size_t at, size_t end) const
{
    const std::span<const uint8_t> page = image_.page(n);
    return type == kIndexInterior && at + 4 <= usable_ && page.size() >= usable_ && be16(page.data() + at) == 0 &&
           at + be16(page.data() + at + 2) == usable_ && end <= usable_;
}

bool CellReader::cellReads(uint32_t n, uint8_t type, size_t at, bool followOverflow)
{
    StoredRow r;
    Key key;
    return row(n, type, at, r, key, followOverflow);
}

bool CellReader::isLong(uint32_t n, uint8_t type, size_t at) const
{
    CellParts c;
    return parseCell(image_.page(n).first(validEnd(n)), at, type, usable_, c) && c.overflow != 0;
}

bool CellReader::dividerKey(uint32_t n, size_t at, Key& key)
{
    const std::span<const uint8_t> page = image_.page(n).first(validEnd(n));
    CellParts c;
    if (!parseCell(page, at, kTableInterior, usable_, c) || c.child < 2 || c.child > image_.statedPageCount() ||
        c.rowid < 0)
        return false;
    key = {c.rowid, 0};
    lastEnd_ = c.end;
    return true;
}

bool CellReader::soundHead(uint32_t n, uint8_t type, size_t at, size_t& end)
{
    if (type == kTableInterior) {
        Key key;
        const bool reads = dividerKey(n, at, key);
        end = lastEnd_;
        return reads;
    }
    const std::span<const uint8_t> page = image_.page(n).first(usable_);
    if (type == kIndexInterior)
        at += 4;
    uint64_t size = 0, id = 0, headerSize = 0;
    if (!readVarint(page, at, size) || (type == kTableLeaf && !readVarint(page, at, id)))
        return false;
    const uint64_t local = localPayload(usable_, type, size);
    end = at + local + (local < size ? 4 : 0);
    const size_t record = at;
    if (end > page.size() || !readVarint(page, at, headerSize) || headerSize > size || record + headerSize > page.size())
        return false;
    uint64_t values = 0;
    for (size_t i = 0; i < shape_.layoutOf.size(); ++i) {
        uint64_t serial = 0;
        if (!readVarint(page, at, serial) || at > record + headerSize ||
            !allows(shape_.columns[shape_.layoutOf[i]].type, serial))
            return false;
        const uint64_t bytes = uint64_t(fieldSize(serial));
        if (bytes > size - values)
            return false;
        values += bytes;
    }
    return at == record + headerSize && headerSize + values == size;
}

bool CellReader::headKey(uint32_t n, uint8_t type, size_t at, Key& key)
{
    if (type == kTableInterior)
        return dividerKey(n, at, key);
    const std::span<const uint8_t> page = image_.page(n).first(usable_);
    if (type == kIndexInterior)
        at += 4;
    uint64_t size = 0;
    if (!readVarint(page, at, size) || size > uint64_t(image_.pageCount()) * usable_)
        return false;
    if (type == kTableLeaf) {
        uint64_t id = 0;
        if (!readVarint(page, at, id))
            return false;
        key = {int64_t(id), 0};
        return true;
    }
    const size_t record = at;
    uint64_t headerSize = 0;
    if (!readVarint(page, at, headerSize) || headerSize > size || record + headerSize > page.size())
        return false;
    size_t value = record + size_t(headerSize);
    int64_t k[2] = {};
    for (size_t i = 0; i < shape_.keyColumns.size(); ++i) {
        uint64_t serial = 0;
        if (!readVarint(page, at, serial) || at > record + headerSize || serial == 0 || serial == 7 || serial > 9)
            return false;
        const size_t bytes = size_t(fieldSize(serial));
        if (value + bytes > page.size())
            return false;
        k[i] = intOf(serial, page.data() + value);
        value += bytes;
    }
    key = {k[0], k[1]};
    return true;
}

// SQLite fills a page's cell area from its end down, each cell beside the last; only a deleted
// cell leaves a free block, or up to three loose bytes, between. So where the pointers are lost,
// the cells are those of the way through the area from its end down that passes the most cells:
// each cell ending where the next begins, or past a free block or loose bytes. A cell of garbage
// would have to end exactly where a cell begins; deleted cells inside a free block are passed
// over with it, and a false free block that would pass over cells loses to the cells.
std::vector<CellRow> CellReader::sideBySideFromEnd(uint32_t n, const PageHead& h, size_t lowest,
                                                   std::vector<std::pair<size_t, size_t>>* blocks, int64_t* lost)
{
    std::vector<CellRow> found;
    const std::span<const uint8_t> page = image_.page(n);
    const size_t valid = validEnd(n);
    if (page.size() < usable_ || lowest >= valid)
        return found;
    const size_t base = headerAt(n);
    // Free blocks the header's chain names, and the bytes they take.
    std::vector<uint32_t> blockAt(usable_ + 1, 0);
    std::vector<bool> inBlock(usable_ + 1, false);
    if (!h.guessed) {
        for (size_t at = be16(page.data() + base + 1); at >= h.cellsFrom && at + 4 <= usable_;) {
            const size_t size = be16(page.data() + at + 2);
            if (size < 4 || at + size > usable_)
                break;
            blockAt[at] = uint32_t(size);
            std::fill(inBlock.begin() + ptrdiff_t(at), inBlock.begin() + ptrdiff_t(at + size), true);
            const size_t next = be16(page.data() + at);
            if (next <= at)
                break;
            at = next;
        }
    }
    // Loose bytes lie three at most at a time, but pieces of them may lie side by side: as many as
    // the header counts in all, or a few where it is lost.
    const size_t loose = h.guessed ? 7 : std::max<size_t>(3, page[base + 7]);
    // Per offset: whether a way leads from it to the area's end, by a cell or by free space
    // (a free block, the area's end, what a cut took), where it goes on, and what it is worth:
    // two for each cell it passes, less three for each garbled stretch it crosses (below).
    enum : uint8_t { None, Free, Cell };
    std::vector<uint8_t> way(usable_ + 1, None);
    std::vector<uint32_t> next(usable_ + 1, 0);
    std::vector<int32_t> cells(usable_ + 1, 0);
    std::vector<bool> crosses(usable_ + 1, false); // the cell there ends at garbled bytes
    // Per offset: the way from there on or above worth the most (the lowest of equals).
    std::vector<uint32_t> bestFrom(usable_ + 2, 0);
    // Per offset: the first cell there or above that reads whole, on a way that crosses nothing.
    std::vector<uint32_t> cellFrom(usable_ + 2, uint32_t(usable_ + 1));
    std::vector<bool> readsWhole(usable_ + 1, false);
    std::vector<uint32_t> endOf(usable_ + 1, 0); // of a cell: where it ends
    for (size_t x = valid; x <= usable_; ++x) {
        way[x] = Free;
        bestFrom[x] = uint32_t(x);
    }
    // Free blocks told by their shape alone as the last of their chain (they name no next): such
    // a shape is the likeliest in bytes that are no block.
    std::vector<bool> lastShape(usable_ + 1, false);
    // Where the way goes on from `at`: there, or else past loose bytes (the one passing more
    // cells); where only a last block told by its shape is there, the one passing more cells.
    // Loose bytes of more than one piece lie between cells: a block told by its shape alone past
    // more than three is likelier old bytes below the area's start.
    const auto onward = [&](size_t at) -> size_t {
        if (at <= usable_ && way[at] != None && !lastShape[at])
            return at;
        size_t best = 0;
        for (size_t gap = 0; gap <= loose && at + gap <= usable_; ++gap)
            if (way[at + gap] != None && (best == 0 || cells[at + gap] > cells[best]) &&
                (gap <= 3 || way[at + gap] == Cell || at + gap >= valid || blockAt[at + gap] != 0))
                best = at + gap;
        return best;
    };
    const auto take = [&](size_t x, uint8_t kind, size_t to, bool crossing = false) {
        const int32_t passed = cells[to] + (kind == Cell ? 2 : 0) - (crossing ? 3 : 0);
        if (way[x] == None || passed > cells[x]) {
            way[x] = kind;
            next[x] = uint32_t(to);
            cells[x] = passed;
            crosses[x] = crossing;
        }
    };
    const auto settle = [&](size_t x) { // once the way from x is known
        const size_t above = bestFrom[x + 1];
        bestFrom[x] = uint32_t(way[x] != None && cells[x] >= cells[above] ? x : above);
        cellFrom[x] = way[x] == Cell && !crosses[x] && readsWhole[x] ? uint32_t(x) : cellFrom[x + 1];
    };
    for (size_t x = valid; x-- > lowest;) {
        if (x + 1 < valid)
            settle(x + 1);
        if (blockAt[x] != 0) {
            if (const size_t to = onward(x + blockAt[x]))
                take(x, Free, to);
            continue;
        }
        if (inBlock[x])
            continue;
        // A cell whose payload goes on in overflow pages is a step of the way too when its head
        // reads as one of the table's (its row is read, chain and all, once the way is known).
        size_t end = 0;
        const bool reads = cellReads(n, h.type, x, false);
        bool cell = reads ? (end = lastEnd_, true)
                          : soundHead(n, h.type, x, end) && end > x && end <= usable_ && isLong(n, h.type, x);
        if (cell && h.guessed && inLastBlock(n, h.type, x, end))
            cell = false;
        readsWhole[x] = cell && reads;
        if (cell)
            endOf[x] = uint32_t(end);
        if (cell) {
            if (const size_t to = onward(end))
                take(x, Cell, to);
            else if (end < usable_ && h.guessed)
                // Garbled bytes above it (a cell overwritten with the page's start, say): the way
                // goes on from the best way above them, and the stretch is told as a cell lost.
                // Its cost keeps a cell of garbage below a way from outweighing that way. Only
                // where the header is lost: under a sound one, a cell whose pointer holds but
                // which runs into garbage may have had its own last bytes overwritten.
                // Not where a cell begins on the way it would cross: that cell is no garbage.
                if (cellFrom[x + 1] >= bestFrom[end])
                    take(x, Cell, bestFrom[end], true);
        }
        if (h.guessed && x + 4 <= usable_ && way[x] != Cell) {
            // A free block the lost header no longer names, told by its shape: it ends where the
            // way goes on, and names no next block or one that is there.
            const size_t size = be16(page.data() + x + 2), after = be16(page.data() + x);
            const size_t to = size >= 4 && x + size <= usable_ ? onward(x + size) : 0;
            if (to != 0 && (after == 0 || (after > x + size && after < usable_ && way[after] == Free && next[after] != 0))) {
                take(x, Free, to);
                lastShape[x] = after == 0;
            }
        }
    }
    // From the lowest start of the way that passes the most cells (a way worth nothing is
    // garbage that happened to read).
    size_t x = 0;
    for (size_t at = lowest; at < valid; ++at)
        if (way[at] == Cell && cells[at] > 0 && (x == 0 || cells[at] > cells[x]))
            x = at;
    if (x != 0) {
        // Cells below it whose way joins it past one garbled cell (the first cell the pointers
        // named, overwritten with them, may lie anywhere in the area): the garbled stretch no
        // longer than the longest cell of the way, crossed once.
        size_t longest = 0;
        for (size_t at = x; at != 0 && at < valid && way[at] != None; at = next[at])
            if (way[at] == Cell && !crosses[at])
                longest = std::max<size_t>(longest, endOf[at] - at);
        for (size_t at = lowest; at < x; ++at) {
            if (way[at] != Cell || !readsWhole[at])
                continue;
            size_t step = at, crossed = 0;
            while (step < x && way[step] == Cell && readsWhole[step] &&
                   (!crosses[step] || (++crossed == 1 && next[step] - endOf[step] <= longest)))
                step = next[step];
            if (step == x && crossed == 1) {
                x = at;
                break;
            }
        }
    }
    if (h.guessed && x != 0) {
        // But where a free block below that start joins the way, naming as the next block one
        // the way passes, the start lies inside it: deleted cells, left in the block as they were.
        // Blocks never overlap: the block holds none the way passes (old bytes below the area may
        // look like a block too).
        std::vector<bool> onWay(usable_ + 1, false);
        std::vector<size_t> steps;
        for (size_t at = x; at != 0 && at < valid; at = next[at]) {
            onWay[at] = true;
            steps.push_back(at);
        }
        // And a deleted cell lies in the block before the start: the block is no shorter up to it
        // than the shortest cell of the way.
        size_t shortest = usable_;
        for (size_t at : steps)
            if (way[at] == Cell && !crosses[at])
                shortest = std::min<size_t>(shortest, next[at] - at);
        const auto firstBlockFrom = [&](size_t from) -> size_t {
            for (size_t at : steps)
                if (at >= from && way[at] == Free)
                    return at;
            return 0;
        };
        for (size_t at = lowest; at + shortest <= x; ++at) {
            if (way[at] != Free || !onWay[next[at]] || at + 4 > usable_)
                continue;
            const size_t after = be16(page.data() + at);
            const size_t firstInside = firstBlockFrom(x);
            if (firstInside != 0 && firstInside < next[at])
                continue;
            if (after == 0 ? next[at] >= valid : after < usable_ && onWay[after] && way[after] == Free) {
                x = at;
                break;
            }
        }
    }
    
    while (x != 0 && x < valid && way[x] != None) {
        if (way[x] == Cell) {
            CellRow c;
            c.at = x;
            if (row(n, h.type, x, c.row, c.key))
                found.push_back(std::move(c));
            if (lost && crosses[x])
                ++*lost;
        } else if (blocks && x + 4 <= usable_ && next[x] > x) {
            blocks->emplace_back(x, next[x]);
        }
        x = next[x];
    }
    return found;
}

bool CellReader::accountFor(uint32_t n, PageHead& h, std::vector<std::optional<CellRow>>& out, std::vector<size_t>& ends,
                            std::vector<size_t>& decoded, PageSpace& space)
{
    const std::span<const uint8_t> page = image_.page(n);
    const size_t base = headerAt(n);
    const size_t loose = page[base + 7];
    const auto spanOf = [&](size_t k) {
        return Span{uint32_t(out[k]->at), uint32_t(std::max(out[k]->at + 4, ends[k]))};
    };
    std::vector<Span> cells;
    // A count raised names pointers past the array's end: copies of pointers before them (a
    // delete shifts the array down), or freed cells. The array ends after the first pointers
    // that lead to cells in key order, apart, where those and the chain account for every byte.
    size_t prefix = 0;
    for (; prefix < h.cells && out[prefix]; ++prefix) {
        const Span s = spanOf(prefix);
        if ((prefix > 0 && !(out[prefix - 1]->key < out[prefix]->key)) ||
            std::any_of(cells.begin(), cells.end(), [&](const Span& c) { return c.from < s.to && s.from < c.to; }))
            break;
        cells.push_back(s);
    }
    // Those past it may still lead to freed cells in key order (in a free block, or below the
    // area's start): the array is the longest run of those that accounts for every byte.
    for (size_t end = prefix; end > 0 && prefix < h.cells; --end) {
        std::vector<Span> first(cells.begin(), cells.begin() + ptrdiff_t(end));
        std::sort(first.begin(), first.end());
        // SQLite's content start is where the lowest cell begins: only a start that agrees with
        // the array tells where the area begins (a raised or garbled one leaves cells below it).
        const size_t start = contentStart(page, base);
        if (start != first.front().from)
            continue;
        const PageSpace space = spaceOf(page, {base, h.pointers + 2 * end, usable_}, start, first);
        if (space.chainHolds && space.unaccountedBytes() == loose) {
            h.cells = uint16_t(end);
            h.cellsFrom = h.pointers + 2 * end;
            out.resize(end);
            ends.resize(end);
            std::erase_if(decoded, [&](size_t k) { return k >= end; });
            break;
        }
    }
    cells.clear();
    for (size_t k : decoded)
        cells.push_back(spanOf(k));
    std::sort(cells.begin(), cells.end());
    for (size_t i = 1; i < cells.size(); ++i)
        if (cells[i].from < cells[i - 1].to)
            return false; // named cells over one another: no byte is sure
    // The area from the content start, or from the lowest named cell where the start lies above it.
    const size_t from = std::max(h.cellsFrom, std::min({contentStart(page, base), cells.empty() ? size_t(usable_)
                                                                                                : size_t(cells.front().from),
                                                        size_t(usable_)}));
    space = spaceOf(page, {base, h.cellsFrom, usable_}, from, cells);
    space.known = true;
    if (decoded.size() == h.cells && space.chainHolds && space.unaccountedBytes() > loose) {
        // Pointers just past the count (a count lowered drops them) that name whole cells, in key
        // order, in bytes nothing else accounts for, until the bytes add up. A pointer left there
        // by a delete (SQLite shifts the array down) names a cell named already, or one freed:
        // in a free block, or below the area's start.
        std::vector<std::optional<CellRow>> more; // a cell whose head is sound but whose row is not
        std::vector<size_t> moreEnds;             // the table's (a text too long) gives none
        std::vector<Span> taken;
        std::optional<Key> last;
        if (h.cells > 0)
            last = out[h.cells - 1]->key;
        size_t left = space.unaccountedBytes();
        for (size_t k = h.cells; left > loose; ++k) {
            const size_t slot = h.pointers + 2 * k;
            if (slot + 2 > from)
                break;
            const size_t at = be16(page.data() + slot) & (image_.pageSize() - 1);
            if (at < slot + 2 || at >= usable_)
                break;
            CellRow c;
            c.at = at;
            size_t end = 0;
            const bool reads = row(n, h.type, at, c.row, c.key);
            if (reads)
                end = lastEnd_;
            else if (!soundHead(n, h.type, at, end) || !headKey(n, h.type, at, c.key))
                break;
            const Span span{uint32_t(at), uint32_t(std::max(at + 4, end))};
            if ((last && !(*last < c.key)) || !space.inUnaccounted(span.from, span.to) ||
                std::any_of(taken.begin(), taken.end(), [&](const Span& t) { return t.from < span.to && span.from < t.to; }))
                break;
            taken.push_back(span);
            moreEnds.push_back(end);
            last = c.key;
            more.push_back(reads ? std::optional<CellRow>(std::move(c)) : std::nullopt);
            left -= span.to - span.from;
        }
        if (!more.empty() && left == loose) {
            for (size_t i = 0; i < more.size(); ++i) {
                const bool reads = more[i].has_value();
                out.push_back(std::move(more[i]));
                ends.push_back(reads ? moreEnds[i] : 0);
                if (reads)
                    decoded.push_back(out.size() - 1);
                cells.push_back(taken[i]);
            }
            h.cells = uint16_t(h.cells + more.size());
            h.cellsFrom += 2 * more.size();
            std::sort(cells.begin(), cells.end());
            space = spaceOf(page, {base, h.cellsFrom, usable_}, from, cells);
            space.known = true;
        }
    }
    if (decoded.size() != h.cells)
        return false;
    // Nothing left unaccounted for may hold a cell that reads: one no pointer names any more. A
    // stretch that begins as a free block (of a chain whose field was damaged) is one: the last
    // block's next and size read as a rowid table's interior cell leading to a small page.
    for (const Span& u : space.unaccounted) {
        if (u.to - u.from >= 4) {
            const size_t next = be16(page.data() + u.from), size = be16(page.data() + u.from + 2);
            if (size >= 4 && u.from + size <= u.to && (next == 0 || next >= u.from + size + 4))
                continue;
        }
        for (size_t g = 0; g < 4 && u.from + g + 4 <= u.to; ++g)
            if (cellReads(n, h.type, u.from + g) && lastEnd_ <= u.to)
                return false;
    }
    return true;
}

PageRead CellReader::pageRows(uint32_t n, const PageHead& given)
{
    PageRead res;
    PageHead h = given;
    // Under a damaged header the way through the area from its end tells the free blocks: a
    // pointer may lead into one, to a deleted cell.
    std::vector<std::pair<size_t, size_t>> pathBlocks;
    std::vector<CellRow> fromEnd;
    int64_t crossed = 0; // garbled stretches the way from the end crossed
    if (h.guessed)
        fromEnd = sideBySideFromEnd(n, h, h.cellsFrom, &pathBlocks, &crossed);
    const auto inPathBlock = [&](size_t at) {
        for (const auto& [from, to] : pathBlocks)
            if (at >= from && at < to)
                return true;
        return false;
    };
    if (h.arrayEnds) {
        // Pointers left beyond the array's end (a deleted last cell's, moved there as cells
        // before it went) may still lead to a deleted cell whose key rises: the array ends before
        // the first of them that leads into a free block. Inside the array the pointers are
        // trusted over what the way makes of the free space.
        while (h.cells > 0 && inPathBlock(cellAt(n, h, h.cells - 1))) {
            --h.cells;
            h.cellsFrom -= 2;
        }
        pathBlocks.clear();
    }
    std::vector<std::optional<CellRow>> out(h.cells);
    int64_t refused = 0;
    std::vector<size_t> decoded; // cells read, in pointer order
    std::vector<size_t> ends(h.cells, 0);
    for (size_t k = 0; k < h.cells; ++k) {
        CellRow c;
        c.at = cellAt(n, h, k);
        if (c.at != 0 && !inPathBlock(c.at) && row(n, h.type, c.at, c.row, c.key) &&
            !(h.guessed && inLastBlock(n, h.type, c.at, lastEnd_))) {
            ends[k] = lastEnd_;
            out[k] = std::move(c);
            decoded.push_back(k);
        } else {
            ++refused;
        }
    }

    const std::span<const uint8_t> page = image_.page(n);
    if (page.size() < usable_)
        return res; // gone since its header was read
    const size_t base = n == 1 ? 100 : 0;
    const size_t valid = validEnd(n);
    // Under a header that holds, where each byte of the content area goes: the named cells, the
    // chain's free blocks where it holds, loose bytes, and what is left, unaccounted for.
    PageSpace space;
    const bool accounted = !h.guessed && !h.scanned && valid == usable_ && page.size() >= usable_ &&
                           accountFor(n, h, out, ends, decoded, space);
    res.named = h.cells;
    refused = int64_t(h.cells) - int64_t(decoded.size()); // of the array as accounted for
    std::vector<size_t> free{usable_}; // where free space begins, and the area's end
    std::vector<std::pair<size_t, size_t>> blocks; // the free blocks: (start, size)
    if (space.known) {
        // The chain's blocks where it holds (none over a named cell), and in the bytes left
        // unaccounted for, blocks told by their shape (those of a chain whose field was damaged).
        for (const Span& b : space.blocks) {
            free.push_back(b.from);
            blocks.emplace_back(b.from, b.to - b.from);
        }
        // Not where a pointer names a cell that gives no row (a text too long): its bytes are
        // unaccounted for, but they are a cell.
        std::vector<size_t> named;
        for (size_t k = 0; k < h.cells; ++k)
            if (!out[k])
                named.push_back(cellAt(n, h, k));
        std::sort(named.begin(), named.end());
        for (const Span& u : space.unaccounted)
            if (const size_t size = u.to - u.from >= 4 ? be16(page.data() + u.from + 2) : 0;
                size >= 4 && u.from + size <= u.to && !std::binary_search(named.begin(), named.end(), u.from)) {
                free.push_back(u.from);
                blocks.emplace_back(u.from, size);
            }
    } else if (!h.guessed) {
        // The free blocks: a chain of (next, size) from the header, rising through the page.
        for (size_t at = be16(page.data() + base + 1); at >= h.cellsFrom && at + 4 <= usable_;) {
            free.push_back(at);
            blocks.emplace_back(at, be16(page.data() + at + 2));
            const size_t next = be16(page.data() + at);
            if (next <= at)
                break;
            at = next;
        }
    }
    std::sort(free.begin(), free.end());
    std::vector<std::pair<size_t, size_t>> pointed; // (where a cell starts, its index)
    for (size_t k = 0; k < h.cells; ++k)
        if (const size_t at = cellAt(n, h, k); at != 0)
            pointed.emplace_back(at, k);
    std::sort(pointed.begin(), pointed.end());
    const auto isPointed = [&](size_t at) {
        const auto it = std::lower_bound(pointed.begin(), pointed.end(), std::pair<size_t, size_t>(at, 0));
        return it != pointed.end() && it->first == at;
    };
    const auto isFree = [&](size_t at) {
        if (std::binary_search(free.begin(), free.end(), at))
            return true;
        // A page whose header is lost has its free blocks told by their shape: a size that
        // ends the block where a cell or the area does.
        if (!h.guessed || at + 4 > usable_)
            return false;
        const size_t size = be16(page.data() + at + 2);
        return size >= 4 && at + size <= usable_ && (at + size == usable_ || isPointed(at + size));
    };
    // Loose bytes come three at most at a time, but pieces of them may lie side by side: as
    // many as the header counts in all.
    const size_t loose = h.guessed ? 3 : std::max<size_t>(3, page[base + 7]);
    // Per cell, the keys of the nearest cells before and after it that read, and where they
    // stand in the pointer array.
    std::vector<std::optional<Key>> readBefore(h.cells), readAfter(h.cells);
    std::vector<size_t> beforeAt(h.cells), afterAt(h.cells);
    const auto nearestRead = [&] {
        std::optional<Key> last;
        size_t lastAt = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            readBefore[i] = last;
            beforeAt[i] = lastAt;
            if (out[i])
                last = out[i]->key, lastAt = i;
        }
        last.reset();
        for (size_t i = out.size(); i-- > 0;) {
            readAfter[i] = last;
            afterAt[i] = lastAt;
            if (out[i])
                last = out[i]->key, lastAt = i;
        }
    };
    nearestRead();
    // Whether a cell that ends at `at` ends beside what follows it.
    const auto besideNext = [&](size_t at) {
        for (size_t gap = 0; gap <= loose; ++gap) {
            const size_t next = at + gap;
            // The cut: what the file held ended inside the next cell, or right here.
            if (valid < usable_ && next >= valid)
                return true;
            if (isFree(next))
                return true;
            const auto it = std::lower_bound(pointed.begin(), pointed.end(), std::pair<size_t, size_t>(next, 0));
            if (it == pointed.end() || it->first != next)
                continue;
            const size_t j = it->second;
            if (out[j])
                return true; // a cell that reads whole
            // The next cell's head is sound when its record header holds the layout's types
            // and they fill the payload's size exactly, and that size ends it where another
            // cell (or free space) begins: only its later bytes were overwritten. In a page
            // a cut ends in, it may end past the cut.
            size_t nextEnd = 0;
            if (soundHead(n, h.type, next, nextEnd) &&
                (nextEnd == usable_ || nextEnd > valid || isFree(nextEnd) || isPointed(nextEnd)))
                return true;
            if (valid < usable_ && next + 32 > valid)
                return true; // its head itself runs into the cut
            Key key;
            if (!headKey(n, h.type, next, key))
                continue;
            // Its key must lie between those of the cells read before and after it; a rowid
            // rises by one at least from one cell to the next, so it leaves room for the
            // cells between.
            const std::optional<Key>& below = readBefore[j];
            const std::optional<Key>& above = readAfter[j];
            const bool rowids = h.type == kTableLeaf;
            const auto room = [&](const Key& lo, const Key& hi, size_t cells) {
                return rowids ? __int128(hi.a) - __int128(lo.a) >= __int128(cells) : lo < hi;
            };
            if ((!below || room(*below, key, j - beforeAt[j])) && (!above || room(key, *above, afterAt[j] - j)))
                return true;
        }
        // A cell whose pointer was overwritten may stand there, whole.
        CellRow next;
        return at < usable_ && row(n, h.type, at, next.row, next.key);
    };
    std::vector<size_t> whole;
    for (size_t k : decoded) {
        // Every byte accounted for: each cell ends where the next thing of the page begins.
        if (accounted || besideNext(ends[k]))
            whole.push_back(k);
        else
            ++refused;
    }
    for (size_t k : decoded)
        if (!std::binary_search(whole.begin(), whole.end(), k))
            out[k].reset();
    // Pointers that all lead to cells that read whole, side by side and none over another: the
    // page holds exactly those cells, in whatever order the pointers name them (a deleted cell
    // left in a free block is no cell of the page, whatever the header says of the blocks).
    // Under a damaged header the array's end is a guess: it holds when the way through the area
    // from its end passes no cell the array does not name.
    if (!h.scanned && (!h.guessed || h.arrayEnds) && h.cells > 0 && refused == 0 && whole.size() == h.cells) {
        std::vector<std::pair<size_t, size_t>> spans;
        for (size_t k : whole)
            spans.emplace_back(out[k]->at, ends[k]);
        std::sort(spans.begin(), spans.end());
        bool apart = true;
        for (size_t i = 1; i < spans.size(); ++i)
            apart &= spans[i - 1].second <= spans[i].first;
        for (const CellRow& c : fromEnd)
            apart &= std::any_of(spans.begin(), spans.end(), [&](const auto& span) { return span.first == c.at; });
        if (apart) {
            // Which of them hold their keys (RowsInDoubt.h): the others are told as not read.
            std::vector<Candidate> candidates;
            for (size_t k : whole)
                candidates.push_back({out[k]->key, &out[k]->row});
            const std::vector<Doubt> doubt = rowsInDoubt(candidates, KeyOrder::PointersOrNot, witness_);
            std::vector<size_t> kept;
            for (size_t i = 0; i < whole.size(); ++i) {
                if (doubt[i] == Doubt::Carried) {
                    kept.push_back(whole[i]);
                } else {
                    ++res.unreadable;
                    res.refused.push_back(whole[i]);
                }
            }
            std::sort(kept.begin(), kept.end(), [&](size_t x, size_t y) { return out[x]->key < out[y]->key; });
            for (size_t k : kept) {
                res.rows.push_back(std::move(*out[k]));
                res.pointerOf.push_back(int(k));
            }
            return res;
        }
    }
    // Cells that read whole beside their neighbours, in key order or not: where runs of cells
    // may be read from below (a pointer overwritten may still lead to a cell).
    std::vector<size_t> sideBySide;
    for (size_t k : whole)
        sideBySide.push_back(out[k]->at);
    // Cells of keys in doubt are not read again from beside their neighbours either.
    std::vector<size_t> doubted;
    for (size_t k : whole)
        doubted.push_back(out[k]->at);
    // Cells lie from the area's end down in the order they were written. Where that order rises
    // by their keys, a damaged key would break it as it breaks the pointers': pointers out of
    // order were moved themselves, and only the keys tell.
    std::vector<size_t> byPlace = whole;
    std::sort(byPlace.begin(), byPlace.end(), [&](size_t x, size_t y) { return out[x]->at > out[y]->at; });
    bool laidInOrder = byPlace.size() > 1;
    for (size_t i = 1; laidInOrder && i < byPlace.size(); ++i)
        laidInOrder = out[byPlace[i - 1]]->key < out[byPlace[i]]->key;
    keepRising(out, whole, refused, laidInOrder ? KeyOrder::None : KeyOrder::Pointers, witness_);
    for (size_t k : whole)
        std::erase(doubted, out[k]->at);
    std::sort(doubted.begin(), doubted.end());
    nearestRead();

    // Cells whose pointers are lost: read one after another from where the content area
    // begins, from the end of each cell kept and from each cell that reads whole beside its
    // neighbour, as long as they read whole; the last of a run must end beside what follows
    // it.
    std::vector<CellRow> rows;
    std::vector<int> pointerOf;
    std::vector<size_t> keptAt;
    for (size_t k : whole) {
        keptAt.push_back(out[k]->at);
        rows.push_back(std::move(*out[k]));
        pointerOf.push_back(int(k));
    }
    std::sort(keptAt.begin(), keptAt.end());
    std::vector<size_t> seeds;
    // The lowest byte a cell may take: where the content area begins, when the header says.
    size_t lowest = h.cellsFrom;
    if (h.guessed) {
        if (!pointed.empty())
            seeds.push_back(pointed.front().first);
    } else {
        const size_t contentFrom = be16(page.data() + base + 5) == 0 ? 65536 : be16(page.data() + base + 5);
        if (contentFrom >= h.cellsFrom && contentFrom < usable_) {
            seeds.push_back(contentFrom);
            lowest = contentFrom;
        }
    }
    for (size_t k : whole)
        seeds.push_back(ends[k]);
    seeds.insert(seeds.end(), sideBySide.begin(), sideBySide.end());
    std::sort(seeds.begin(), seeds.end());
    const auto isKept = [&](size_t at) { return std::binary_search(keptAt.begin(), keptAt.end(), at); };
    // A run goes on past a free block of the header's chain (a deleted cell's, left as it
    // lies), and past the loose bytes the header counts.
    const auto blockAt = [&](size_t at) -> size_t {
        const auto it = std::lower_bound(blocks.begin(), blocks.end(), std::pair<size_t, size_t>(at, 0));
        return it != blocks.end() && it->first == at && it->second >= 4 && at + it->second <= usable_ ? it->second : 0;
    };
    const size_t looseBytes = h.guessed ? 0 : std::max<size_t>(3, page[base + 7]);
    std::sort(blocks.begin(), blocks.end());
    for (size_t at : seeds) {
        const size_t runFrom = rows.size();
        while (at < usable_ && !isKept(at)) {
            if (const size_t block = blockAt(at)) {
                at += block;
                continue;
            }
            if (std::binary_search(free.begin(), free.end(), at))
                break;
            CellRow c;
            size_t gap = 0;
            for (; gap <= looseBytes && at + gap < usable_; ++gap)
                if (row(n, h.type, at + gap, c.row, c.key) && !(h.guessed && inLastBlock(n, h.type, at + gap, lastEnd_)))
                    break;
            if (gap > looseBytes || at + gap >= usable_)
                break;
            c.at = at + gap;
            at = lastEnd_;
            rows.push_back(std::move(c));
            pointerOf.push_back(-1);
        }
        if (rows.size() > runFrom && !(isKept(at) || besideNext(at))) {
            rows.pop_back();
            pointerOf.pop_back();
        }
    }
    // And the way through the area from its end down (the page's start may be garbled, pointers
    // and all). Where a damaged header's pointer array reads whole, the area begins no lower than
    // the lowest cell it names: cells below are deleted ones left under the area's start.
    if (!h.guessed)
        fromEnd = sideBySideFromEnd(n, h, lowest); // its pointers count what it loses
    else if (h.arrayEnds && !keptAt.empty())
        std::erase_if(fromEnd, [&](const CellRow& c) { return c.at < keptAt.front(); });
    bool lostBelow = false;
    if (!fromEnd.empty() && h.guessed) {
        // Bytes below the lowest cell found that are not the zeros of space never used may be
        // what is left of cells whose heads were overwritten: told as one cell not read.
        const size_t first = std::min_element(fromEnd.begin(), fromEnd.end(), [](const CellRow& x, const CellRow& y) {
                                 return x.at < y.at;
                             })->at;
        for (size_t at = lowest; at < first && !lostBelow; ++at)
            lostBelow = page[at] != 0;
    }
    for (const CellRow& c : fromEnd)
        if (!isKept(c.at)) {
            rows.push_back(c);
            pointerOf.push_back(-1);
        }
    std::vector<size_t> order;
    for (size_t i = 0; i < rows.size(); ++i)
        if (pointerOf[i] >= 0 || !std::binary_search(doubted.begin(), doubted.end(), rows[i].at))
            order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return rows[x].key < rows[y].key; });
    // A cell read twice (a lost pointer's, also pointed at) is one row; two different rows of one
    // key are in doubt.
    std::vector<Candidate> candidates;
    for (size_t i : order)
        candidates.push_back({rows[i].key, &rows[i].row});
    const std::vector<Doubt> doubt = rowsInDoubt(candidates, KeyOrder::None, witness_);
    int64_t inDoubt = 0, besides = 0;
    for (size_t j = 0; j < order.size(); ++j) {
        const size_t i = order[j];
        inDoubt += doubt[j] == Doubt::InDoubt;
        if (doubt[j] != Doubt::Carried)
            continue;
        besides += pointerOf[i] < 0;
        res.rows.push_back(std::move(rows[i]));
        res.pointerOf.push_back(pointerOf[i]);
    }
    for (size_t k = 0; k < out.size(); ++k)
        if (!out[k])
            res.refused.push_back(k);
    // The cells read from beside their neighbours stood behind pointers counted unreadable.
    res.unreadable = refused - std::min<int64_t>(refused, besides) + lostBelow + crossed + inDoubt;
    return res;
}


std::vector<Child> CellReader::children(uint32_t n, const PageHead& h, const Range& range, int64_t& unreadable, int64_t& inside,
                            int64_t& outside, bool* whole)
{
    std::vector<Child> kids;
    // Keys read through their pointers (k: the pointer), those read from beside their
    // neighbours (k = -1), and pointers that gave none.
    struct Divider {
        Key key;
        int pointer;
        uint32_t child;
        std::optional<CellRow> row;
    };
    std::vector<Divider> dividers;
    PageRead read = pageRows(n, h);
    // A table's interior cells are no rows: those that do not read are not counted.
    const bool rows = h.type == kIndexInterior;
    if (rows)
        unreadable += read.unreadable;
    std::vector<size_t> refused = std::move(read.refused);
    for (size_t i = 0; i < read.rows.size(); ++i) {
        CellRow& r = read.rows[i];
        if (!range.holds(r.key)) {
            ++outside;
            unreadable += rows;
            if (read.pointerOf[i] >= 0)
                refused.push_back(size_t(read.pointerOf[i]));
            continue;
        }
        ++inside;
        const uint32_t child = childAt(n, r.at);
        dividers.push_back({r.key, read.pointerOf[i], child, rows ? std::optional<CellRow>(std::move(r)) : std::nullopt});
    }
    std::sort(refused.begin(), refused.end());
    if (whole) {
        *whole = !h.guessed && !h.scanned && refused.empty() && read.rows.size() == read.named;
        for (const Divider& d : dividers)
            *whole &= d.pointer >= 0;
    }
    // The gap of each refused pointer: between the keys read through the pointers before and
    // after it. Cells read from beside their neighbours in that gap stand in for as many.
    std::vector<std::pair<int, Key>> byPointer; // (pointer, key) of the keys read through one
    for (const Divider& d : dividers)
        if (d.pointer >= 0)
            byPointer.emplace_back(d.pointer, d.key);
    std::sort(byPointer.begin(), byPointer.end());
    struct Gap {
        Range range;
        std::vector<size_t> pointers;
    };
    std::vector<Gap> gaps;
    for (size_t k : refused) {
        const auto after = std::upper_bound(byPointer.begin(), byPointer.end(), std::pair<int, Key>(int(k), Key{}),
                                            [](const auto& x, const auto& y) { return x.first < y.first; });
        Range g{range.lo, range.hi};
        if (after != byPointer.begin())
            g.lo = std::prev(after)->second;
        if (after != byPointer.end())
            g.hi = after->second;
        if (gaps.empty() || gaps.back().range.lo != g.lo || gaps.back().range.hi != g.hi)
            gaps.push_back({g, {}});
        gaps.back().pointers.push_back(k);
    }
    std::sort(dividers.begin(), dividers.end(), [](const Divider& x, const Divider& y) { return x.key < y.key; });
    std::vector<Key> besides; // keys of the cells read from beside their neighbours, in order
    for (const Divider& d : dividers)
        if (d.pointer < 0)
            besides.push_back(d.key);
    std::optional<Key> lo = range.lo;
    size_t gap = 0;
    const auto gapChildren = [&](const std::optional<Key>& upTo) {
        // The refused pointers' children of the gaps that end here, after the children read
        // in them, within the whole gap.
        for (; gap < gaps.size() && (!upTo || (gaps[gap].range.hi && *gaps[gap].range.hi <= *upTo)); ++gap) {
            const Gap& g = gaps[gap];
            const auto from = g.range.lo ? std::upper_bound(besides.begin(), besides.end(), *g.range.lo) : besides.begin();
            const auto to = g.range.hi ? std::lower_bound(besides.begin(), besides.end(), *g.range.hi) : besides.end();
            const size_t standIns = from < to ? size_t(to - from) : 0;
            if (standIns >= g.pointers.size())
                continue;
            for (size_t k : g.pointers)
                kids.push_back({childAt(n, cellAt(n, h, k)), g.range, std::nullopt});
        }
    };
    for (Divider& d : dividers) {
        gapChildren(d.key);
        kids.push_back({d.child, Range{lo, d.key}, std::move(d.row)});
        lo = d.key;
    }
    gapChildren(std::nullopt);
    kids.push_back({h.rightChild, Range{lo, range.hi}, std::nullopt});
    return kids;
}


void keepRising(std::vector<std::optional<CellRow>>& out, std::vector<size_t>& decoded, int64_t& refused,
                KeyOrder order, const KeyWitness* witness)
{
    std::vector<Candidate> candidates;
    candidates.reserve(decoded.size());
    for (size_t k : decoded)
        candidates.push_back({out[k]->key, &out[k]->row});
    const std::vector<Doubt> doubt = rowsInDoubt(candidates, order, witness);
    std::vector<size_t> kept;
    for (size_t i = 0; i < decoded.size(); ++i) {
        if (doubt[i] == Doubt::Carried) {
            kept.push_back(decoded[i]);
        } else {
            // A cell read again through a second pointer gave no row of its own either.
            out[decoded[i]].reset();
            ++refused;
        }
    }
    decoded.swap(kept);
}


} // namespace platform::tables
