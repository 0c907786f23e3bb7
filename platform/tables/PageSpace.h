#pragma once
// Where every byte of a b-tree page's content area goes, decided once for the structure check
// (TreeCheck.h) and the page reader (PageCells.h): SQLite accounts for each byte from the content
// start to the usable end as a cell the pointer array names, a free block of the header's chain,
// or a loose byte the header counts (byte 7). A page whose bytes do not add up so hides something:
// a cell whose pointer was dropped by a lowered count, or a chain that names bytes a cell holds.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform::tables {

// Bytes [from, to) of a page.
struct Span {
    uint32_t from = 0, to = 0;
    bool operator<(const Span& o) const { return from < o.from || (from == o.from && to < o.to); }
};

// What is wrong with a page's space, the first fault met.
struct SpaceFault {
    enum Kind : uint8_t {
        None,
        Overlap,    // two cells, or a cell and a free block, share byte `at`
        Chain,      // the free block at `at` lies outside the area, is too short or out of order
        Fragments,  // `counted` bytes no cell or free block covers, the header says `stated`
    } kind = None;
    size_t at = 0, counted = 0, stated = 0;
    explicit operator bool() const { return kind != None; }
};

// The page's header as the accounting reads it.
struct SpaceHead {
    size_t head = 0;        // where the b-tree header begins (100 on page 1)
    size_t pointersEnd = 0; // the first byte after the cell pointer array
    size_t usable = 0;
};

// The content start as SQLite reads it (0 standing for 65536).
size_t contentStart(std::span<const uint8_t> page, size_t head);

// The free blocks of the header's chain, as SQLite walks it: rising, each at least 4 bytes and
// inside [content start, usable), the next beginning past the end of the one before. False at
// the first block that does not hold (`blocks` then holds those before it, `bad` where it is).
bool freeChain(std::span<const uint8_t> page, const SpaceHead& h, std::vector<Span>& blocks, size_t* bad = nullptr);

// The check of a sound page: the named cells' bytes (each at least 4 long, inside the area), the
// header's chain and the loose bytes it counts cover [content start, usable) exactly, nothing
// twice. One per reader of many pages: it keeps its room from page to page, and sorts nothing
// (a check reads every page of a month).
class SpaceCheck {
public:
    SpaceFault operator()(std::span<const uint8_t> page, const SpaceHead& h, std::span<const Span> cells);

private:
    std::vector<uint32_t> endAt_; // per offset: where the cell or block starting there ends; 0 none
    std::vector<Span> blocks_;
};

// The reason of a fault, in Polish, after "strona N tabeli X: ".
std::string spaceReason(const SpaceFault& f);

// A damaged page's space as a reader sees it: the free blocks of the chain where it holds (none
// of them over a named cell) and the stretches of [from, usable) that neither the cells nor those
// blocks cover. `cells` sorted, apart.
struct PageSpace {
    bool known = false; // the page was accounted for
    bool chainHolds = false;
    std::vector<Span> blocks;
    std::vector<Span> unaccounted;
    size_t unaccountedBytes() const;
    // Whether [from, to) lies inside one unaccounted stretch.
    bool inUnaccounted(size_t from, size_t to) const;
};
PageSpace spaceOf(std::span<const uint8_t> page, const SpaceHead& h, size_t from, const std::vector<Span>& cells);

} // namespace platform::tables
