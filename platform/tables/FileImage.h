#pragma once
// The pages of an SQLite database file as they lie on disk, read without SQLite, for reading
// what is left of a damaged file (PageRows.h). The file's format is SQLite's documented one
// (https://www.sqlite.org/fileformat2.html): a 100-byte header on page 1, then pages of the size
// it gives. A write-ahead log beside the file (its -wal) holds the last committed changes of a
// program that ended without closing the table: the pages of its last commit are laid over the
// file's, as SQLite reads them, and the frames after that commit, or whose salt or checksum do
// not agree, are passed over.
//
// A file whose header is lost is read at the page size its pages tell: the size at which they
// read as b-tree pages whose cell pointers all lie inside the page and whose cells reach into its
// second half (a size too large leaves every pointer in the first half, one too small puts them
// past the end; every start of a page is also the start of one half its size). A log is never
// taken at another page size than the file's: it is no log of that file. A file cut short keeps
// what its last page still holds (the rest reads as zeros, which no cell decodes from).
//
// The header's other fields are hints the pages check as well, for the reading of what a file
// holds: its count of pages (the file's length gives the pages), the bytes it reserves at each
// page's end (the pages' cells give the usable size), its text encoding (the schema's own texts
// give it), auto-vacuum (a pointer map is one only where a page reads as one). What SQLite itself
// takes from them, for a check that must agree with SQLite, is kept apart (sqlitePageCount(),
// sqliteUsableSize(), missingPointerMap()).
//
// A file named to load() is read page by page as asked (pread), and its log frame by frame: the
// frames are indexed by their offsets, the scan stopping at the first that does not verify, so
// memory stays in proportion to what is read, never to the files' sizes (a log of gigabytes
// beside a damaged table). Pages read are kept until clearCache(). Everything read here is
// outside input: every offset is checked against what the bytes hold, and no page number from
// either file (a frame's, a commit's size, a link of the free list) sizes anything before it is
// checked against the pages the two files can hold. Nothing throws but std::bad_alloc. One
// thread at a time: page() fills the cache.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform::tables {

class FileImage {
public:
    FileImage() = default;
    ~FileImage();
    FileImage(const FileImage&) = delete;
    FileImage& operator=(const FileImage&) = delete;

    // The bytes of a database file and of its -wal (empty: none). False when no page size can be
    // read from them (why() says so).
    bool assign(std::string db, std::string wal = {});
    // Opens the file and the -wal beside it (the file alone when `withLog` is false: to tell
    // whether a log beside a sound file is what damages it), reading what it needs of them.
    // `stop`, when given, is checked while the log is scanned: once it is set, load ends, false,
    // with stopped().
    bool load(const std::filesystem::path& file, const std::atomic<bool>* stop = nullptr, bool withLog = true);

    // Page n (1 is the first), pageSize() bytes; empty when the file holds no such page (or it
    // cannot be read, and once changed(), every page not held since before). The page a cut ends
    // in is padded with zeros (validBytes() tells how much of it is the file's). Valid until
    // clearCache(), assign() or load().
    std::span<const uint8_t> page(uint32_t n) const;
    // Lets go of the pages read so far (a reader that goes through every page of a large file
    // calls it between pages; spans taken before are no longer valid).
    void clearCache() const;
    // The bytes of page n that the files hold: pageSize(), less on the page a cut ends in, 0 for
    // a page they do not hold.
    uint32_t validBytes(uint32_t n) const;
    uint32_t pageSize() const { return pageSize_; }
    // The bytes of a page that b-tree pages use, as the pages tell it: SQLite lays a page's cells
    // from the end of that area down, so the highest cell (or free block) of a page ends there.
    // The header's reserved bytes (offset 20) decide only where the pages do not.
    uint32_t usableSize() const { return usableSize_; }
    // The usable bytes SQLite reads a page with: the page size less the bytes the header
    // reserves at each page's end.
    uint32_t sqliteUsableSize() const { return sqliteUsable_; }
    // The pages the files hold: the file's length (the page a cut ends in counted), or the log's
    // highest page when it goes further. Whatever the header's count says: it is one field.
    uint32_t pageCount() const { return pageCount_; }
    // The pages SQLite takes as the database: the header's count where SQLite believes it (not
    // 0, its change counter agreeing), else the file's length or the log's last commit; never
    // more than pageCount(). To SQLite a page beyond it is no page of the database (a pointer to
    // one is damage), whatever the file holds there.
    uint32_t sqlitePageCount() const { return sqlitePages_; }
    // The pages the file had before it was cut short: what its header (or the log's last commit)
    // says, when that is more than pageCount(); else pageCount(). A page between the two is a page
    // lost to the cut, one beyond is no page of the file at all.
    uint32_t statedPageCount() const { return statedPages_; }
    // Texts are UTF-8: what the schema's own texts on page 1 are written in (the header's
    // encoding only where they tell nothing).
    bool utf8() const { return utf8_; }
    // The page of the bytes SQLite locks and, in a file with auto-vacuum, the pointer map pages
    // (those that read as such): never a page of any b-tree.
    bool reserved(uint32_t n) const { return n < reserved_.size() && reserved_[n]; }
    // With auto-vacuum stated by the header, the first page where a pointer map should stand
    // that does not read as one (then the header's field is a lie, or the map is damaged: SQLite
    // would write its map over that page); 0 when there is none.
    uint32_t missingPointerMap() const { return missingPointerMap_; }
    // Pages the free list names (trunk and leaf pages), as far as it can be followed. A free list
    // may be damaged itself: a page a table's tree reaches is the table's whatever it says.
    bool freeListed(uint32_t n) const { return n < freeListed_.size() && freeListed_[n]; }
    // Either of the two.
    bool notBtree(uint32_t n) const { return reserved(n) || freeListed(n); }
    // The free list was followed to its end, every page it names inside the file and named once,
    // as many as the header counts: its pages are free (unless a tree reaches one).
    bool freeListWhole() const { return freeListWhole_; }
    // The free pages the header counts; 0 when its header is not sound.
    uint32_t statedFreePages() const { return statedFree_; }
    // Pages taken from the -wal.
    size_t walPages() const { return walOffset_.size(); }
    // Whether page n is taken from the -wal.
    bool fromWal(uint32_t n) const { return walOffset_.contains(n); }
    // The -wal holds a frame that verifies (its salts and checksums those of the log) but names a
    // page, or a commit of a size, that neither file can hold: no log SQLite wrote for this file,
    // and one SQLite could never write back into it. Its frames from there on are not read.
    bool walRefused() const { return walRefused_; }
    // Page 1 begins with a database header whose fields were used.
    bool headerSound() const { return headerSound_; }
    // The header's field of the schema's format (offset 44), as page 1 is read (with the log);
    // 0 when the header is not sound. Nothing here reads the pages by it.
    uint32_t schemaFormat() const { return schemaFormat_; }
    // The header's write and read versions (offsets 18 and 19), as page 1 is read (with the log,
    // as SQLite reads them: a log's page 1 decides over the file's); 0 when the header is not
    // sound.
    uint8_t writeVersion() const { return writeVersion_; }
    uint8_t readVersion() const { return readVersion_; }
    // A page the files held when they were loaded could no longer be read (page() gave it
    // empty): another program cut the file or its log meanwhile (a checkpoint that truncates the
    // log). What was read of them is then no verdict on the table, only on a moment of it.
    bool changed() const { return changed_; }
    // load() ended because it was asked to stop.
    bool stopped() const { return stopped_; }
    const std::string& why() const { return why_; }

private:
    // One of the two files: its bytes in memory (assign), or an open file read as asked.
    struct Source {
        std::string bytes;
        int fd = -1;
        uint64_t size = 0;
        // What the last read of the file brought beyond what was asked: pages are mostly asked
        // for one after another, and one call of the system brings several.
        mutable std::vector<uint8_t> ahead;
        mutable uint64_t aheadAt = 0;
        // n bytes at `at`; false when the file does not hold them all or cannot be read.
        bool read(uint64_t at, uint8_t* to, size_t n) const;
        void close();
    };

    bool setUp(const std::atomic<bool>* stop);
    bool overlayWal(const std::atomic<bool>* stop);
    // Whether page n reads as a pointer map page.
    bool readsAsPointerMap(uint32_t n, uint32_t lockPage) const;
    void markReserved();
    void markFreePages();
    void reset();

    Source db_, wal_;
    uint32_t tailPage_ = 0, tailValid_ = 0;          // the page a cut ends in, and its bytes held
    std::unordered_map<uint32_t, uint64_t> walOffset_; // per page of the last commit: its frame's page bytes
    uint32_t pageSize_ = 0, usableSize_ = 0, sqliteUsable_ = 0, pageCount_ = 0, sqlitePages_ = 0, statedPages_ = 0;
    uint32_t missingPointerMap_ = 0;
    uint32_t schemaFormat_ = 0;
    uint8_t writeVersion_ = 0, readVersion_ = 0;
    bool utf8_ = true;
    bool headerSound_ = false;
    bool stopped_ = false;
    bool walRefused_ = false;
    mutable bool changed_ = false;
    // Page 1's header as it was read once at load (all zeros when not sound): page 1 read again
    // may be gone (changed()).
    uint8_t header_[100] = {};
    bool freeListWhole_ = false;
    uint32_t statedFree_ = 0;
    std::vector<bool> reserved_, freeListed_;
    std::string why_;
    // Pages read: per page number its bytes, or null.
    mutable std::vector<const uint8_t*> cached_;
    mutable std::vector<std::pair<uint32_t, std::unique_ptr<uint8_t[]>>> cache_;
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
