#include "platform/tables/FileImage.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace platform::tables {

namespace fs = std::filesystem;

namespace {

const uint8_t* bytesOf(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

uint32_t le32(const uint8_t* p)
{
    return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

bool validPageSize(uint32_t size) { return size >= 512 && size <= 65536 && (size & (size - 1)) == 0; }

// The page size of a database header (offset 16, big-endian; 1 stands for 65536), or 0.
uint32_t headerPageSize(const std::string& db)
{
    if (db.size() < 100)
        return 0;
    uint32_t size = be16(bytesOf(db) + 16);
    if (size == 1)
        size = 65536;
    return validPageSize(size) ? size : 0;
}

// The log's checksum: 32-bit words in the byte order its magic number names, summed in pairs,
// each sum carried into the next.
void walChecksum(bool bigEndian, const uint8_t* p, size_t n, uint32_t& s0, uint32_t& s1)
{
    for (size_t i = 0; i + 8 <= n; i += 8) {
        const uint32_t x0 = bigEndian ? be32(p + i) : le32(p + i);
        const uint32_t x1 = bigEndian ? be32(p + i + 4) : le32(p + i + 4);
        s0 += x0 + s1;
        s1 += x1 + s0;
    }
}

// Whether page 1 begins with a database header: its magic text and the payload fractions every
// file holds (64, 32, 32). A damaged one tells nothing of the free list, the encoding or the size.
bool soundHeader(std::span<const uint8_t> first)
{
    static constexpr char kMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    return first.size() >= 100 && std::equal(kMagic, kMagic + 16, first.begin()) && first[21] == 64 &&
           first[22] == 32 && first[23] == 32;
}

// The page size of a file whose header is lost: the size at which most of the file's pages
// begin as b-tree pages (a page type, and a cell pointer array that fits), when that is more
// than half of them; 0 otherwise.
uint32_t pageSizeOfPages(const std::string& db)
{
    uint32_t best = 0;
    size_t bestPages = 0;
    for (uint32_t size = 512; size <= 65536; size *= 2) {
        const size_t pages = db.size() / size;
        size_t btree = 0;
        for (size_t n = 1; n < pages; ++n) {
            const uint8_t* p = bytesOf(db) + n * size;
            const bool interior = p[0] == 2 || p[0] == 5;
            if ((interior || p[0] == 10 || p[0] == 13) && (interior ? 12u : 8u) + 2u * be16(p + 3) <= size)
                ++btree;
        }
        if (pages > 1 && btree * 2 > pages - 1 && btree > bestPages) {
            best = size;
            bestPages = btree;
        }
    }
    return best;
}

bool readWhole(const fs::path& file, std::string& out)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

constexpr uint32_t kWalMagic = 0x377f0682; // the low bit set: big-endian checksums
constexpr uint32_t kWalVersion = 3007000;
constexpr size_t kWalHeader = 32, kFrameHeader = 24;

} // namespace

bool readVarint(std::span<const uint8_t> bytes, size_t& at, uint64_t& value)
{
    value = 0;
    for (int i = 0; i < 9; ++i) {
        if (at >= bytes.size())
            return false;
        const uint8_t b = bytes[at++];
        if (i == 8) {
            value = (value << 8) | b;
            return true;
        }
        value = (value << 7) | (b & 0x7f);
        if (!(b & 0x80))
            return true;
    }
    return true;
}

bool FileImage::load(const fs::path& file)
{
    std::string db, wal;
    if (!readWhole(file, db)) {
        why_ = "cannot read " + file.string();
        return false;
    }
    std::error_code ec;
    const fs::path log = file.string() + "-wal";
    if (fs::is_regular_file(log, ec) && !readWhole(log, wal))
        wal.clear();
    return assign(std::move(db), std::move(wal));
}

bool FileImage::assign(std::string db, std::string wal)
{
    db_ = std::move(db);
    wal_ = std::move(wal);
    tail_.clear();
    tailPage_ = tailValid_ = 0;
    walOffset_.clear();
    walPages_ = 0;
    notBtree_.clear();
    why_.clear();
    headerSound_ = false;
    pageSize_ = headerPageSize(db_);
    // A file whose first page is damaged may still have a sound one in its log.
    if (pageSize_ == 0 && wal_.size() >= kWalHeader && validPageSize(be32(bytesOf(wal_) + 8)))
        pageSize_ = be32(bytesOf(wal_) + 8);
    if (pageSize_ == 0)
        pageSize_ = pageSizeOfPages(db_);
    if (pageSize_ == 0) {
        why_ = "no page size in the file's header";
        usableSize_ = pageCount_ = statedPages_ = 0;
        return false;
    }
    usableSize_ = pageSize_;
    // Page numbers are 32-bit; the largest one is never used (SQLite stops below it).
    const uint64_t whole = std::min<uint64_t>(db_.size() / pageSize_, UINT32_MAX - 1);
    const uint32_t rest = whole < UINT32_MAX - 1 ? uint32_t(db_.size() % pageSize_) : 0;
    if (rest != 0) {
        // The page a cut ends in: what it holds is read, the rest is zeros.
        tailPage_ = uint32_t(whole + 1);
        tailValid_ = rest;
        tail_.assign(db_, size_t(whole * pageSize_), rest);
        tail_.resize(pageSize_, '\0');
    }
    pageCount_ = uint32_t(whole) + (rest != 0);
    statedPages_ = 0;
    overlayWal();

    headerSound_ = soundHeader(page(1));
    if (headerSound_) {
        const uint8_t* h = page(1).data();
        // Bytes reserved at each page's end; SQLite needs at least 480 usable ones.
        if (pageSize_ - h[20] >= 480)
            usableSize_ = pageSize_ - h[20];
        const uint32_t encoding = be32(h + 56);
        utf8_ = encoding != 2 && encoding != 3;
        // The size in the header holds only when the change counter it was written with agrees;
        // the log's last commit gives its own. Never more pages than the bytes hold.
        const uint32_t stated = be32(h + 28);
        if (walPages_ == 0 && stated > 0 && be32(h + 24) == be32(h + 92)) {
            pageCount_ = std::min(pageCount_, stated);
            statedPages_ = stated;
        }
    }
    statedPages_ = std::max(statedPages_, pageCount_);
    markFreePages();
    return true;
}

void FileImage::overlayWal()
{
    if (wal_.size() < kWalHeader)
        return;
    const uint8_t* h = bytesOf(wal_);
    const uint32_t magic = be32(h);
    if ((magic & ~1u) != kWalMagic || be32(h + 4) != kWalVersion || be32(h + 8) != pageSize_)
        return;
    const bool bigEndian = magic & 1;
    uint32_t s0 = 0, s1 = 0;
    walChecksum(bigEndian, h, 24, s0, s1);
    if (s0 != be32(h + 24) || s1 != be32(h + 28))
        return;
    const uint32_t salt1 = be32(h + 16), salt2 = be32(h + 20);
    // No page number beyond what the two files can hold: the file's pages and one more per frame.
    // A frame that names one (or a commit of more pages) was never written by SQLite, whatever
    // its checksum says: the log ends before it.
    const uint64_t frames = (wal_.size() - kWalHeader) / (kFrameHeader + pageSize_);
    const uint64_t limit = std::min<uint64_t>(uint64_t(pageCount_) + frames, UINT32_MAX - 1);
    std::vector<std::pair<uint32_t, size_t>> sinceCommit;
    uint32_t committedSize = 0, highest = 0;
    for (size_t at = kWalHeader; at + kFrameHeader + pageSize_ <= wal_.size(); at += kFrameHeader + pageSize_) {
        const uint8_t* f = h + at;
        if (be32(f + 8) != salt1 || be32(f + 12) != salt2)
            break;
        walChecksum(bigEndian, f, 8, s0, s1);
        walChecksum(bigEndian, f + kFrameHeader, pageSize_, s0, s1);
        const uint32_t n = be32(f), size = be32(f + 4);
        if (s0 != be32(f + 16) || s1 != be32(f + 20) || n == 0 || n > limit || size > limit)
            break;
        sinceCommit.emplace_back(n, at + kFrameHeader);
        if (size != 0) {
            // A commit: its frames and those before it are the file's pages now.
            for (const auto& [page, offset] : sinceCommit) {
                if (page >= walOffset_.size())
                    walOffset_.resize(size_t(page) + 1, 0);
                walPages_ += walOffset_[page] == 0;
                walOffset_[page] = offset + 1;
                highest = std::max(highest, page);
            }
            sinceCommit.clear();
            committedSize = size;
        }
    }
    if (committedSize != 0) {
        pageCount_ = std::min(committedSize, std::max(pageCount_, highest));
        statedPages_ = committedSize;
    }
}

std::span<const uint8_t> FileImage::page(uint32_t n) const
{
    if (n == 0 || n > pageCount_)
        return {};
    if (n < walOffset_.size() && walOffset_[n] != 0)
        return {bytesOf(wal_) + walOffset_[n] - 1, pageSize_};
    if (n == tailPage_)
        return {bytesOf(tail_), pageSize_};
    const uint64_t start = uint64_t(n - 1) * pageSize_;
    if (start + pageSize_ > db_.size())
        return {};
    return {bytesOf(db_) + start, pageSize_};
}

uint32_t FileImage::validBytes(uint32_t n) const
{
    if (page(n).empty())
        return 0;
    const bool fromLog = n < walOffset_.size() && walOffset_[n] != 0;
    return !fromLog && n == tailPage_ ? tailValid_ : pageSize_;
}

void FileImage::markFreePages()
{
    notBtree_.assign(size_t(pageCount_) + 1, false);
    const std::span<const uint8_t> first = page(1);
    if (!headerSound_)
        return; // none of its fields can be trusted
    // The page of the bytes SQLite locks (at 1 GiB) is never used.
    if (const uint64_t lockPage = (uint64_t{1} << 30) / pageSize_ + 1; lockPage <= pageCount_)
        notBtree_[lockPage] = true;
    // With auto-vacuum (a largest root page stated), pointer map pages stand at 2 and then
    // after every run of the pages one of them maps, five bytes each.
    if (be32(first.data() + 52) != 0) {
        const uint64_t step = usableSize_ / 5 + 1;
        for (uint64_t n = 2; n <= pageCount_; n += step)
            notBtree_[n] = true;
    }
    // The free list: trunk pages chained from the header, each naming leaf pages. Followed as
    // far as it holds together: a page out of range, one met twice or a count no trunk can hold
    // ends it.
    uint32_t trunk = be32(first.data() + 32);
    std::vector<bool> seen(size_t(pageCount_) + 1, false);
    const uint32_t mostLeaves = usableSize_ / 4 - 2;
    while (trunk >= 2 && trunk <= pageCount_ && !seen[trunk]) {
        seen[trunk] = true;
        const std::span<const uint8_t> p = page(trunk);
        if (p.size() < 8)
            break;
        notBtree_[trunk] = true;
        const uint32_t leaves = be32(p.data() + 4);
        if (leaves > mostLeaves)
            break;
        for (uint32_t i = 0; i < leaves; ++i)
            if (const uint32_t leaf = be32(p.data() + 8 + 4 * i); leaf >= 2 && leaf <= pageCount_)
                notBtree_[leaf] = true;
        trunk = be32(p.data());
    }
}

} // namespace platform::tables
