#pragma once
// The pages of an SQLite database file as they lie on disk, read without SQLite, for reading
// what is left of a damaged file (PageRows.h). The file's format is SQLite's documented one
// (https://www.sqlite.org/fileformat2.html): a 100-byte header on page 1, then pages of the size
// it gives. A write-ahead log beside the file (its -wal) holds the last committed changes of a
// program that ended without closing the table: the pages of its last commit are laid over the
// file's, as SQLite reads them, and the frames after that commit, or whose salt or checksum do
// not agree, are passed over.
//
// A file whose header is lost is read at the page size most of its pages begin at as b-tree
// pages. A file cut short keeps what its last page still holds (the rest reads as zeros, which no
// cell decodes from). Everything read here is outside input: every offset is checked against what
// the bytes hold, and no page number from either file (a frame's, a commit's size, a link of the
// free list) sizes anything before it is checked against the pages the two files can hold, so
// memory stays in proportion to the files. Nothing throws but std::bad_alloc.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace platform::tables {

class FileImage {
public:
    // The bytes of a database file and of its -wal (empty: none). False when no page size can be
    // read from them (why() says so).
    bool assign(std::string db, std::string wal = {});
    // Reads the file and the -wal beside it.
    bool load(const std::filesystem::path& file);

    // Page n (1 is the first), pageSize() bytes; empty when the file holds no such page. The
    // page a cut ends in is padded with zeros (validBytes() tells how much of it is the file's).
    std::span<const uint8_t> page(uint32_t n) const;
    // The bytes of page n that the files hold: pageSize(), less on the page a cut ends in, 0 for
    // a page they do not hold.
    uint32_t validBytes(uint32_t n) const;
    uint32_t pageSize() const { return pageSize_; }
    // The bytes of a page that b-tree pages use: the page size less the bytes reserved at each
    // page's end.
    uint32_t usableSize() const { return usableSize_; }
    uint32_t pageCount() const { return pageCount_; }
    // The pages the file had before it was cut short: what its header (or the log's last commit)
    // says, when that is more than pageCount(); else pageCount(). A page between the two is a page
    // lost to the cut, one beyond is no page of the file at all.
    uint32_t statedPageCount() const { return statedPages_; }
    // Texts are UTF-8 (the header's encoding 1; 0 in a file that holds no table yet).
    bool utf8() const { return utf8_; }
    // Pages of the free list (trunk and leaf pages) and, in a file with auto-vacuum, the pointer
    // map pages: no b-tree page of any table. As far as the list can be followed.
    bool notBtree(uint32_t n) const { return n < notBtree_.size() && notBtree_[n]; }
    // Pages taken from the -wal.
    size_t walPages() const { return walPages_; }
    // Page 1 begins with a database header whose fields were used.
    bool headerSound() const { return headerSound_; }
    const std::string& why() const { return why_; }

private:
    void overlayWal();
    void markFreePages();

    std::string db_, wal_;
    std::string tail_;                // the page a cut ends in, padded with zeros
    uint32_t tailPage_ = 0, tailValid_ = 0;
    std::vector<size_t> walOffset_;   // per page: offset of its last committed frame's page + 1, or 0
    size_t walPages_ = 0;
    uint32_t pageSize_ = 0, usableSize_ = 0, pageCount_ = 0, statedPages_ = 0;
    bool utf8_ = true;
    bool headerSound_ = false;
    std::vector<bool> notBtree_;
    std::string why_;
};

// Reads an SQLite varint (1 to 9 bytes, big-endian, 7 bits a byte but all 8 of a ninth) at `at`;
// false when the bytes end first.
bool readVarint(std::span<const uint8_t> bytes, size_t& at, uint64_t& value);

inline uint32_t be32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
inline uint16_t be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

} // namespace platform::tables
