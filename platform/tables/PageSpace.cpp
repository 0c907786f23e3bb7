/*
 * Checks and maps the content area of one b-tree page. freeChain walks the header's chain of free
 * blocks. SpaceCheck builds on it to prove that the named cells, the chain's blocks and the
 * loose-byte count in header byte 7 cover the content start to the usable end exactly once, and it
 * reports the first fault for spaceReason to put into words. spaceOf, for a damaged page, lists
 * instead the stretches that neither the cells nor a chain that holds cover, and inUnaccounted
 * searches those stretches.
 */
#include "platform/tables/PageSpace.h"

#include <algorithm>

#include "platform/tables/FileImage.h"

namespace platform::tables {

size_t contentStart(std::span<const uint8_t> page, size_t head)
{
    // Two big-endian bytes at header offset 5; sixteen bits cannot hold 65536, so 0 stands for it.
    const size_t at = be16(page.data() + head + 5);
    return at == 0 ? 65536 : at;
}

bool freeChain(std::span<const uint8_t> page, const SpaceHead& h, std::vector<Span>& blocks, size_t* bad)
{
    blocks.clear();
    const size_t top = contentStart(page, h.head);
    size_t at = be16(page.data() + h.head + 1);
    const auto fail = [&](size_t where) {
        if (bad)
            *bad = where;
        return false;
    };
    if (at == 0)
        return true;
    // The first block may lie neither before the content start nor inside the cell pointer array.
    if (at < top || at < h.pointersEnd)
        return fail(at);
    for (;;) {
        // The block's four header bytes (the next block's offset, then this one's size) must lie
        // inside the usable area before they are read.
        if (at + 4 > h.usable)
            return fail(at);
        const size_t next = be16(page.data() + at), size = be16(page.data() + at + 2);
        if (size < 4 || at + size > h.usable)
            return fail(at);
        blocks.push_back({uint32_t(at), uint32_t(at + size)});
        if (next == 0)
            return true;
        // SQLite merges blocks less than four bytes apart: the next lies further on.
        if (next < at + size + 4)
            return fail(next);
        at = next;
    }
}

SpaceFault SpaceCheck::operator()(std::span<const uint8_t> page, const SpaceHead& h, std::span<const Span> cells)
{
    SpaceFault f;
    size_t bad = 0;
    if (!freeChain(page, h, blocks_, &bad)) {
        f.kind = SpaceFault::Chain;
        f.at = bad;
        return f;
    }
    // It only ever grows, and every mark set below is cleared before returning, so each call
    // starts from all zeros.
    if (endAt_.size() < h.usable + 1)
        endAt_.assign(h.usable + 1, 0);
    // Each start marked with its end; from the content start on, the way from one end to the
    // next start passes loose bytes only. A start the way skips lies inside another's bytes.
    const auto mark = [&](const Span& s) {
        // Two spans that start on one byte overlap; only the first such start is kept as the
        // fault.
        if (endAt_[s.from] != 0 && f.kind == SpaceFault::None) {
            f.kind = SpaceFault::Overlap;
            f.at = s.from;
        }
        endAt_[s.from] = s.to;
    };
    for (const Span& c : cells)
        mark(c);
    for (const Span& b : blocks_)
        mark(b);
    const size_t content = contentStart(page, h.head);
    size_t visited = 0, loose = 0;
    // Example: content at 1000, usable 1024, a cell [1000,1010) and a block [1012,1020). The walk
    // visits both spans and counts bytes 1010, 1011 and 1020 to 1023 as six loose bytes.
    for (size_t pos = content; pos < h.usable;) {
        if (const size_t end = endAt_[pos]) {
            ++visited;
            pos = end;
        } else {
            ++pos;
            ++loose;
        }
    }
    // Fewer visits than spans means the walk jumped over some start, which therefore lies inside
    // an earlier span; sorting finds the first start below the end before it.
    if (!f && visited != cells.size() + blocks_.size()) {
        // Rare: the byte where one runs into another, for the message.
        std::vector<Span> all(cells.begin(), cells.end());
        all.insert(all.end(), blocks_.begin(), blocks_.end());
        std::sort(all.begin(), all.end());
        f.kind = SpaceFault::Overlap;
        for (size_t k = 1; k < all.size(); ++k)
            if (all[k].from < all[k - 1].to) {
                f.at = all[k].from;
                break;
            }
    }
    // Only the marks this call set are cleared, which keeps endAt_ all zeros without refilling it.
    for (const Span& c : cells)
        endAt_[c.from] = 0;
    for (const Span& b : blocks_)
        endAt_[b.from] = 0;
    if (!f && loose != page[h.head + 7]) {
        f.kind = SpaceFault::Fragments;
        f.counted = loose;
        f.stated = page[h.head + 7];
    }
    return f;
}

std::string spaceReason(const SpaceFault& f)
{
    switch (f.kind) {
    case SpaceFault::None: return {};
    case SpaceFault::Overlap: return "bajt " + std::to_string(f.at) + " należy do dwóch komórek lub wolnych bloków";
    case SpaceFault::Chain: return "łańcuch wolnych bloków jest uszkodzony (blok na bajcie " + std::to_string(f.at) + ")";
    case SpaceFault::Fragments:
        return "wolnych bajtów poza komórkami i wolnymi blokami jest " + std::to_string(f.counted) +
               ", a nagłówek podaje " + std::to_string(f.stated) + " (komórki bez wskaźników)";
    }
    return {};
}

size_t PageSpace::unaccountedBytes() const
{
    size_t n = 0;
    for (const Span& s : unaccounted)
        n += s.to - s.from;
    return n;
}

bool PageSpace::inUnaccounted(size_t from, size_t to) const
{
    // Finds the last stretch that starts at or before `from`; UINT32_MAX places a stretch
    // beginning at `from` before the bound. This relies on `unaccounted` being sorted and apart,
    // as spaceOf builds it.
    const auto it = std::upper_bound(unaccounted.begin(), unaccounted.end(), Span{uint32_t(from), UINT32_MAX});
    return it != unaccounted.begin() && std::prev(it)->from <= from && to <= std::prev(it)->to;
}

PageSpace spaceOf(std::span<const uint8_t> page, const SpaceHead& h, size_t from, const std::vector<Span>& cells)
{
    PageSpace s;
    s.chainHolds = freeChain(page, h, s.blocks);
    // A block over a named cell is no block: the chain was damaged.
    for (const Span& b : s.blocks)
        for (const Span& c : cells)
            s.chainHolds &= b.to <= c.from || c.to <= b.from;
    // A chain that fails anywhere keeps no blocks at all, so the bytes of even its sound blocks
    // count as unaccounted.
    if (!s.chainHolds)
        s.blocks.clear();
    std::vector<Span> taken = cells;
    taken.insert(taken.end(), s.blocks.begin(), s.blocks.end());
    std::sort(taken.begin(), taken.end());
    size_t pos = from;
    // The sorted spans are swept, and each gap from the furthest end seen to the next start is
    // kept. Example: from 900, usable 1024, cells [950,1000) and [1000,1024) give one stretch,
    // [900,950).
    for (const Span& t : taken) {
        if (t.from > pos)
            s.unaccounted.push_back({uint32_t(pos), t.from});
        pos = std::max<size_t>(pos, t.to);
    }
    if (h.usable > pos)
        s.unaccounted.push_back({uint32_t(pos), uint32_t(h.usable)});
    return s;
}

} // namespace platform::tables
