#include "platform/tables/FileImage.h"

#include "platform/tables/PageKind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>

namespace platform::tables {

namespace fs = std::filesystem;

namespace {

uint32_t le32(const uint8_t* p)
{
    return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

bool validPageSize(uint32_t size) { return size >= 512 && size <= 65536 && (size & (size - 1)) == 0; }

// The page size of a database header (offset 16, big-endian; 1 stands for 65536), or 0.
uint32_t headerPageSize(const uint8_t* header)
{
    uint32_t size = be16(header + 16);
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
bool soundHeader(const uint8_t* first)
{
    static constexpr char kMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    return std::equal(kMagic, kMagic + 16, first) && first[21] == 64 && first[22] == 32 && first[23] == 32;
}

// What the schema's own texts are written in: the type of each object it names ("table",
// "index", "view", "trigger") read as UTF-8 (true) or UTF-16 (false); nothing when no record of
// page 1's tree (its rightmost leaf) tells. The schema is stored in the file's encoding, as
// every text of it is.
std::optional<bool> schemaInUtf8(const FileImage& image)
{
    static constexpr std::string_view kTypes[] = {"table", "index", "view", "trigger"};
    const auto isUtf16 = [](std::span<const uint8_t> text, std::string_view word, bool bigEndian) {
        if (text.size() != 2 * word.size())
            return false;
        for (size_t i = 0; i < word.size(); ++i)
            if (text[2 * i + !bigEndian] != uint8_t(word[i]) || text[2 * i + bigEndian] != 0)
                return false;
        return true;
    };
    uint32_t n = 1;
    for (int depth = 0; depth < 8; ++depth) {
        const std::span<const uint8_t> p = image.page(n);
        const size_t base = n == 1 ? 100 : 0;
        if (p.size() < base + 12)
            return std::nullopt;
        if (p[base] == 5) { // an interior page: its rightmost child
            n = be32(p.data() + base + 8);
            if (n < 2 || n > image.pageCount())
                return std::nullopt;
            continue;
        }
        if (p[base] != 13)
            return std::nullopt;
        int utf8 = 0, utf16 = 0;
        const size_t cells = be16(p.data() + base + 3);
        for (size_t k = 0; k < cells && base + 8 + 2 * k + 2 <= p.size(); ++k) {
            size_t at = be16(p.data() + base + 8 + 2 * k);
            uint64_t size = 0, rowid = 0, headerSize = 0, serial = 0;
            if (!readVarint(p, at, size) || !readVarint(p, at, rowid))
                continue;
            const size_t record = at;
            if (!readVarint(p, at, headerSize) || !readVarint(p, at, serial) || serial < 13 || serial % 2 == 0 ||
                headerSize > p.size() - record)
                continue;
            const uint64_t length = (serial - 13) / 2;
            if (length > p.size() - record - headerSize)
                continue;
            const std::span<const uint8_t> text = p.subspan(record + size_t(headerSize), size_t(length));
            for (const std::string_view word : kTypes) {
                utf8 += std::equal(text.begin(), text.end(), word.begin(), word.end(),
                                   [](uint8_t a, char b) { return a == uint8_t(b); });
                utf16 += isUtf16(text, word, false) || isUtf16(text, word, true);
            }
        }
        if (utf8 == utf16)
            return std::nullopt;
        return utf8 > utf16;
    }
    return std::nullopt;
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


FileImage::~FileImage()
{
    db_.close();
    wal_.close();
}

bool FileImage::Source::read(uint64_t at, uint8_t* to, size_t n) const
{
    if (at > size || n > size - at)
        return false;
    if (fd < 0) {
        std::memcpy(to, bytes.data() + at, n);
        return true;
    }
    if (at >= aheadAt && at - aheadAt + n <= ahead.size()) {
        std::memcpy(to, ahead.data() + (at - aheadAt), n);
        return true;
    }
    constexpr size_t kAhead = 64 * 1024;
    if (n < kAhead) {
        // Read ahead as far as the file goes; what the system does not give now is read as asked.
        ahead.resize(size_t(std::min<uint64_t>(kAhead, size - at)));
        size_t got = 0;
        while (got < ahead.size()) {
            const ssize_t r = ::pread(fd, ahead.data() + got, ahead.size() - got, off_t(at + got));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                break;
            got += size_t(r);
        }
        ahead.resize(got);
        aheadAt = at;
        if (got >= n) {
            std::memcpy(to, ahead.data(), n);
            return true;
        }
    }
    while (n > 0) {
        const ssize_t got = ::pread(fd, to, n, off_t(at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false; // an I/O error, or the file shrank meanwhile
        to += got;
        at += uint64_t(got);
        n -= size_t(got);
    }
    return true;
}

void FileImage::Source::close()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    bytes.clear();
    size = 0;
    ahead.clear();
    aheadAt = 0;
}

void FileImage::reset()
{
    db_.close();
    wal_.close();
    tailPage_ = tailValid_ = 0;
    walOffset_.clear();
    reserved_.clear();
    freeListed_.clear();
    why_.clear();
    headerSound_ = stopped_ = walRefused_ = freeListWhole_ = changed_ = false;
    std::fill(std::begin(header_), std::end(header_), uint8_t{0});
    statedFree_ = missingPointerMap_ = schemaFormat_ = 0;
    writeVersion_ = readVersion_ = 0;
    utf8_ = true;
    pageSize_ = usableSize_ = sqliteUsable_ = pageCount_ = sqlitePages_ = statedPages_ = 0;
    clearCache();
}

void FileImage::clearCache() const
{
    // Only the entries of the pages held: a reader that clears after every page of a large file
    // must not pay for the whole table of pages each time.
    for (const auto& [n, bytes] : cache_)
        cached_[n] = nullptr;
    cache_.clear();
}

bool FileImage::load(const fs::path& file, const std::atomic<bool>* stop, bool withLog)
{
    reset();
    const auto open = [](const fs::path& path, Source& to) {
        // Not blocking: a pipe in a table's (or its log's) place must not hold the reading up;
        // anything but a regular file is not read.
        to.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat st {};
        if (to.fd < 0 || ::fstat(to.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            to.close();
            return false;
        }
        to.size = uint64_t(st.st_size);
        return true;
    };
    if (!open(file, db_)) {
        why_ = "cannot read " + file.string();
        return false;
    }
    if (withLog)
        open(file.string() + "-wal", wal_); // none, or none that can be read: the file alone
    return setUp(stop);
}

bool FileImage::assign(std::string db, std::string wal)
{
    reset();
    db_.size = db.size();
    db_.bytes = std::move(db);
    wal_.size = wal.size();
    wal_.bytes = std::move(wal);
    return setUp(nullptr);
}

bool FileImage::setUp(const std::atomic<bool>* stop)
{
    uint8_t header[100] = {};
    const bool hasHeader = db_.read(0, header, sizeof header);
    // The header's size when the pages read at it; else what the pages tell; else a size the
    // header's field still gives; never the log's when the file tells one (a log of another
    // page size is no log of this file). Where the header and the pages disagree, the pages
    // decide: a header's two bytes are no proof against every page of the file.
    const ReadBytes read = [this](uint64_t at, uint8_t* to, size_t n) { return db_.read(at, to, n); };
    if (hasHeader && soundHeader(header)) {
        pageSize_ = headerPageSize(header);
        uint64_t reads = 0, looked = 0;
        if (pageSize_ != 0)
            pagesReadAt(read, db_.size, pageSize_, 64, reads, looked);
        if (reads * 2 <= looked)
            if (const uint32_t pages = pageSizeOfPages(read, db_.size))
                pageSize_ = pages;
    }
    if (pageSize_ == 0)
        pageSize_ = pageSizeOfPages(read, db_.size);
    if (pageSize_ == 0 && hasHeader)
        pageSize_ = headerPageSize(header);
    if (pageSize_ == 0) {
        // A file that tells no size at all may still have its pages in the log.
        uint8_t h[12] = {};
        if (wal_.read(0, h, sizeof h) && validPageSize(be32(h + 8)))
            pageSize_ = be32(h + 8);
    }
    if (pageSize_ == 0) {
        why_ = "no page size in the file's header";
        return false;
    }
    // Page numbers are 32-bit; the largest one is never used (SQLite stops below it).
    const uint64_t whole = std::min<uint64_t>(db_.size / pageSize_, UINT32_MAX - 1);
    const uint32_t rest = whole < UINT32_MAX - 1 ? uint32_t(db_.size % pageSize_) : 0;
    if (rest != 0) {
        // The page a cut ends in: what it holds is read, the rest is zeros.
        tailPage_ = uint32_t(whole + 1);
        tailValid_ = rest;
    }
    pageCount_ = uint32_t(whole) + (rest != 0);
    const uint32_t filePages = pageCount_;
    statedPages_ = 0;
    if (!overlayWal(stop))
        return false;
    // The log's last commit gives the database's size (statedPages_) where there is one.
    sqlitePages_ = walOffset_.empty() ? filePages : statedPages_;

    // Every field of the header is a hint the pages check: none of them takes a page or a row
    // from the reading. The pages give the usable size, the schema's texts the encoding, the
    // file's length the pages read; the count stated tells only pages a cut took.
    // Read once and kept: the files may change under the reading (another program checkpoints),
    // and page 1 read again may not be there.
    if (const std::span<const uint8_t> first = page(1); first.size() >= 100 && soundHeader(first.data())) {
        headerSound_ = true;
        std::copy_n(first.data(), 100, header_);
    }
    uint32_t headerUsable = pageSize_;
    uint32_t encoding = 1;
    if (headerSound_) {
        const uint8_t* h = header_;
        // Bytes reserved at each page's end; SQLite needs at least 480 usable ones.
        if (pageSize_ - h[20] >= 480)
            headerUsable = pageSize_ - h[20];
        encoding = be32(h + 56);
        schemaFormat_ = be32(h + 44);
        writeVersion_ = h[18];
        readVersion_ = h[19];
        // SQLite takes the size in the header when the change counter it was written with agrees
        // (the log's last commit gives its own).
        const uint32_t stated = be32(h + 28);
        if (walOffset_.empty() && stated > 0 && be32(h + 24) == be32(h + 92)) {
            sqlitePages_ = stated;
            statedPages_ = stated;
        }
    }
    sqliteUsable_ = headerUsable;
    usableSize_ = usableSizeOfPages(*this, headerUsable);
    const std::optional<bool> schemaUtf8 = schemaInUtf8(*this);
    // SQLite reads the encoding's low two bits (0 standing for UTF-8).
    utf8_ = schemaUtf8 ? *schemaUtf8 : (encoding & 3) < 2;
    clearCache();
    sqlitePages_ = std::min(sqlitePages_, pageCount_);
    statedPages_ = std::max(statedPages_, pageCount_);
    markReserved();
    markFreePages();
    return true;
}

bool FileImage::overlayWal(const std::atomic<bool>* stop)
{
    uint8_t h[kWalHeader];
    if (!wal_.read(0, h, sizeof h)) {
        changed_ = wal_.size >= sizeof h; // cut since it was opened
        return true;
    }
    const uint32_t magic = be32(h);
    if ((magic & ~1u) != kWalMagic || be32(h + 4) != kWalVersion || be32(h + 8) != pageSize_)
        return true;
    const bool bigEndian = magic & 1;
    uint32_t s0 = 0, s1 = 0;
    walChecksum(bigEndian, h, 24, s0, s1);
    if (s0 != be32(h + 24) || s1 != be32(h + 28))
        return true;
    const uint32_t salt1 = be32(h + 16), salt2 = be32(h + 20);
    // No page number beyond what the two files can hold: the file's pages and one more per frame.
    // A frame that names one (or a commit of more pages) was never written by SQLite, whatever
    // its checksum says: the log ends before it.
    const uint64_t frameSize = kFrameHeader + pageSize_;
    const uint64_t frames = (wal_.size - kWalHeader) / frameSize;
    const uint64_t limit = std::min<uint64_t>(uint64_t(pageCount_) + frames, UINT32_MAX - 1);
    std::vector<std::pair<uint32_t, uint64_t>> sinceCommit;
    std::vector<uint8_t> frame(frameSize);
    uint32_t committedSize = 0, highest = 0;
    for (uint64_t i = 0; i < frames; ++i) {
        if (stop && i % 256 == 0 && stop->load()) {
            stopped_ = true;
            why_ = "stopped";
            return false;
        }
        const uint64_t at = kWalHeader + i * frameSize;
        if (!wal_.read(at, frame.data(), frameSize)) {
            changed_ = true; // the frame was there when the log was opened
            break;
        }
        const uint8_t* f = frame.data();
        if (be32(f + 8) != salt1 || be32(f + 12) != salt2)
            break;
        walChecksum(bigEndian, f, 8, s0, s1);
        walChecksum(bigEndian, f + kFrameHeader, pageSize_, s0, s1);
        const uint32_t n = be32(f), size = be32(f + 4);
        if (s0 != be32(f + 16) || s1 != be32(f + 20))
            break;
        if (n == 0 || n > limit || size > limit) {
            walRefused_ = true;
            break;
        }
        sinceCommit.emplace_back(n, at + kFrameHeader);
        if (size != 0) {
            // A commit: its frames and those before it are the file's pages now.
            for (const auto& [page, offset] : sinceCommit) {
                walOffset_[page] = offset;
                highest = std::max(highest, page);
            }
            sinceCommit.clear();
            committedSize = size;
        }
    }
    if (committedSize != 0) {
        pageCount_ = std::max(pageCount_, highest);
        statedPages_ = committedSize;
    }
    return true;
}

std::span<const uint8_t> FileImage::page(uint32_t n) const
{
    if (n == 0 || n > pageCount_)
        return {};
    if (n < cached_.size() && cached_[n])
        return {cached_[n], pageSize_};
    // Once cut, the files are read no further: a page asked twice is never there once and gone
    // the next time (a log truncated and written anew meanwhile), nor the other way round.
    if (changed_)
        return {};
    auto bytes = std::make_unique_for_overwrite<uint8_t[]>(pageSize_);
    // Bytes the files held at load that no longer read were cut meanwhile.
    const auto readFrom = [this](const Source& from, uint64_t at, uint8_t* to, size_t count) {
        if (from.read(at, to, count))
            return true;
        if (at <= from.size && count <= from.size - at)
            changed_ = true;
        return false;
    };
    if (const auto logged = walOffset_.find(n); logged != walOffset_.end()) {
        if (!readFrom(wal_, logged->second, bytes.get(), pageSize_))
            return {};
    } else {
        const uint64_t start = uint64_t(n - 1) * pageSize_;
        const uint32_t held = n == tailPage_ ? tailValid_ : pageSize_;
        if (!readFrom(db_, start, bytes.get(), held))
            return {};
        std::fill(bytes.get() + held, bytes.get() + pageSize_, uint8_t{0});
    }
    if (cached_.size() <= n)
        cached_.resize(size_t(pageCount_) + 1, nullptr);
    cached_[n] = bytes.get();
    cache_.emplace_back(n, std::move(bytes));
    return {cached_[n], pageSize_};
}

uint32_t FileImage::validBytes(uint32_t n) const
{
    if (page(n).empty())
        return 0;
    return n == tailPage_ && !walOffset_.contains(n) ? tailValid_ : pageSize_;
}

bool FileImage::readsAsPointerMap(uint32_t n, uint32_t lockPage) const
{
    const std::span<const uint8_t> p = page(n);
    if (p.size() < usableSize_ || validBytes(n) < usableSize_)
        return false;
    // Five bytes a page after it: its kind (1 a root page, 2 a free page, 3 and 4 the first and a
    // later overflow page, 5 another b-tree page) and the page that leads to it (none for the
    // first two). Pages the files do not hold are not looked at.
    uint64_t entries = 0;
    for (uint64_t i = 0; 5 * i + 5 <= usableSize_ && n + 1 + i <= pageCount_; ++i) {
        if (n + 1 + i == lockPage)
            continue;
        ++entries;
        const uint8_t kind = p[5 * i];
        const uint32_t parent = be32(p.data() + 5 * i + 1);
        if (kind < 1 || kind > 5 || (kind <= 2 ? parent != 0 : parent == 0 || parent > pageCount_))
            return false;
    }
    // SQLite never ends a file on a map: it maps at least the page after it.
    return entries > 0;
}

void FileImage::markReserved()
{
    reserved_.assign(size_t(pageCount_) + 1, false);
    if (!headerSound_)
        return; // none of its fields can be trusted
    // The page of the bytes SQLite locks (at 1 GiB) is never used.
    const uint64_t lockPage = (uint64_t{1} << 30) / pageSize_ + 1;
    if (lockPage <= pageCount_)
        reserved_[lockPage] = true;
    // With auto-vacuum (a largest root page stated), pointer map pages stand at 2 and then
    // after every run of the pages one of them maps, five bytes each (the lock page passed
    // over). The field is one of the header's: a page is taken as a map only when it reads as
    // one, so a field told where there is no map takes no page from the tables.
    if (be32(header_ + 52) == 0)
        return;
    const uint64_t step = usableSize_ / 5 + 1;
    for (uint64_t n = 2; n <= pageCount_; n += step) {
        const uint64_t map = n == lockPage ? n + 1 : n;
        clearCache();
        if (map <= pageCount_ && readsAsPointerMap(uint32_t(map), uint32_t(lockPage)))
            reserved_[map] = true;
        else if (map <= sqlitePages_ && missingPointerMap_ == 0)
            missingPointerMap_ = uint32_t(map);
    }
    clearCache();
}

void FileImage::markFreePages()
{
    freeListed_.assign(size_t(pageCount_) + 1, false);
    if (!headerSound_)
        return; // none of its fields can be trusted
    // The free list: trunk pages chained from the header, each naming leaf pages. Followed as
    // far as it holds together: a page out of range, one met twice or a count no trunk can hold
    // ends it.
    statedFree_ = be32(header_ + 36);
    uint32_t trunk = be32(header_ + 32);
    std::vector<bool> seen(size_t(pageCount_) + 1, false);
    const uint32_t mostLeaves = usableSize_ / 4 - 2;
    uint64_t named = 0;
    bool whole = true;
    while (trunk != 0) {
        if (trunk < 2 || trunk > pageCount_ || seen[trunk]) {
            whole = false;
            break;
        }
        seen[trunk] = true;
        const std::span<const uint8_t> p = page(trunk);
        if (p.size() < 8) {
            whole = false;
            break;
        }
        freeListed_[trunk] = true;
        ++named;
        const uint32_t leaves = be32(p.data() + 4);
        if (leaves > mostLeaves) {
            whole = false;
            break;
        }
        for (uint32_t i = 0; i < leaves; ++i) {
            const uint32_t leaf = be32(p.data() + 8 + 4 * i);
            if (leaf < 2 || leaf > pageCount_ || seen[leaf]) {
                whole = false;
                continue;
            }
            seen[leaf] = true;
            freeListed_[leaf] = true;
            ++named;
        }
        trunk = be32(p.data());
    }
    freeListWhole_ = whole && named == statedFree_;
}

} // namespace platform::tables
