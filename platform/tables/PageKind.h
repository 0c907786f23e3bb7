#pragma once
// What a page of a damaged SQLite file is: its size, and of a page a table's tree leads to, its
// kind and header. Neither follows from one byte: the size is the one at which the pages read as
// b-tree pages (whatever the file's header says), and a page's kind is the one its place in the
// tree asks and its cells read as (whatever its type byte says).
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/tables/PageCells.h"

namespace platform::tables {

// Reads `n` bytes at `at` of a file; false when it does not hold them.
using ReadBytes = std::function<bool(uint64_t at, uint8_t* to, size_t n)>;

// Of the pages of a file of `fileSize` bytes read at `size`, up to `most` spread over the file:
// how many are b-tree pages with cells (`looked`) and of those how many read as pages of that
// size (`reads`): every cell pointer inside the page after the pointer array, and a cell in its
// second half, where SQLite places the first (a size too large leaves every pointer in the
// first half, one too small puts them past the end).
void pagesReadAt(const ReadBytes& read, uint64_t fileSize, uint32_t size, uint64_t most, uint64_t& reads,
                 uint64_t& looked);
// The size at which most pages read so; 0 when at no size more than half of them do.
uint32_t pageSizeOfPages(const ReadBytes& read, uint64_t fileSize);

// The usable bytes of the pages of `image` (its page size and pages read), as up to 64 of its
// b-tree pages spread over the file tell them: SQLite lays a page's cells from the end of its
// usable area down, so the cell or free block that lies highest on a page ends there (an empty
// page's content area begins there). The size at which most pages end so; `stated` (the
// header's) where it does as well as any other, or where no page tells.
uint32_t usableSizeOfPages(const FileImage& image, uint32_t stated);

// The header of page n when its type byte names a b-tree page and its header holds together.
bool readHead(const FileImage& image, uint32_t n, PageHead& h);
// The header of page n read as a page of the type, whatever its type byte says. `anyContent`:
// whatever its content start says too (a field the cells outrank once they all read).
bool headAs(const FileImage& image, uint32_t n, uint8_t type, PageHead& h, bool anyContent = false);

// The header of a page a table's tree leads to, `depth` pages below its root (the leaves at
// `leafDepth` once one was read): of the leaf and interior readings of the tree's kind, the one
// whose cells read whole; where both or neither do, the one its depth asks, else the type
// byte's. A header that holds together as neither is read from its pointers and cells, and a
// page whose pointers lead to no cell either from its cells alone (a leaf, or an index-kind
// interior page, whose cells are rows). False when nothing of it reads.
bool treeHead(CellReader& reader, uint32_t n, bool indexKind, size_t depth, std::optional<size_t> leafDepth,
              PageHead& h);

} // namespace platform::tables
