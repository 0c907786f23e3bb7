// Any bytes as an SQLite file (and its write-ahead log) read page by page for the rows of one of
// the tables that are carried out of damaged files: the reader must not fail, every row it hands
// on has the layout's fields of the types the layout allows, and the rows come in key order.
//
// Input: byte 0 chooses the table (a month's data table, an alarm history, the event log; its low
// bits) and how the -wal is given. Bytes 1 to 4 (big-endian): where the rest splits into the file
// and the -wal's part (past the end: no -wal); then the bytes.
// - Bit 7 alone: the -wal's part is a log as it lies, sealed: its header and every frame get the
//   magic, version, page size, salts and checksums SQLite would write (big-endian), so that the
//   frames' page numbers and commit sizes, whatever they are, are read as a log's (crafted logs
//   pass the checksums as easily as sound ones).
// - Bit 6: the -wal's part describes a log compactly, so that a short input makes a long log
//   (libFuzzer keeps inputs to the length of the largest seed): see LogOf.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "common/archive/Archive.h"
#include "platform/tables/PageRows.h"
#include "tests/support/DamagedFile.h"

namespace tables = platform::tables;

namespace {

void put32(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + size_t(i)] = char(v >> (24 - 8 * i));
}

uint32_t get32(const uint8_t* p, bool bigEndian)
{
    return bigEndian ? (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]
                     : (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

// The page size of an SQLite file's header, or 0.
uint32_t headerPageSize(const std::string& db)
{
    uint32_t size = db.size() >= 18 ? (uint32_t(uint8_t(db[16])) << 8) | uint8_t(db[17]) : 0;
    if (size == 1)
        size = 65536;
    return size >= 512 && size <= 65536 && (size & (size - 1)) == 0 ? size : 0;
}

// A log described compactly:
//   byte 0: bit 0 big-endian checksums (else little-endian); bits 1 to 4: the page size, 1 to 8
//           for 512 to 65536, anything else the file's;
//   bytes 1 to 8: the two salts;
//   then records of 10 bytes, each one frame or a run of them: repeats (1 byte: 1 to 256 frames),
//   the page number (4 bytes, big-endian), the commit size (4 bytes, on the run's last frame),
//   and a byte of flags: bit 0 the salts change from this record on (the frames no longer belong
//   to the log), bit 1 the frame's page is a copy of the file's page of that number (else bytes
//   of its flags), bit 2 its checksum is spoilt, bits 3 to 7 the step of the page number along
//   the run.
// At most 4 MiB of log.
std::string LogOf(const uint8_t* d, size_t n, const std::string& db)
{
    if (n < 9)
        return {};
    const bool bigEndian = d[0] & 1;
    const uint32_t code = (d[0] >> 1) & 0x0f;
    const uint32_t pageSize = code >= 1 && code <= 8 ? 256u << code : headerPageSize(db);
    if (pageSize == 0)
        return {};
    uint32_t salt1 = get32(d + 1, true), salt2 = get32(d + 5, true);
    std::string wal(32, '\0');
    put32(wal, 0, bigEndian ? 0x377f0683 : 0x377f0682);
    put32(wal, 4, 3007000);
    put32(wal, 8, pageSize);
    put32(wal, 16, salt1);
    put32(wal, 20, salt2);
    uint32_t s0 = 0, s1 = 0;
    const auto sum = [&](const std::string& s, size_t at, size_t len) {
        const auto* p = reinterpret_cast<const uint8_t*>(s.data()) + at;
        for (size_t i = 0; i + 8 <= len; i += 8) {
            s0 += get32(p + i, bigEndian) + s1;
            s1 += get32(p + i + 4, bigEndian) + s0;
        }
    };
    sum(wal, 0, 24);
    put32(wal, 24, s0);
    put32(wal, 28, s1);
    const size_t dbPages = db.size() / pageSize;
    constexpr size_t kMostBytes = size_t{4} << 20;
    for (size_t at = 9; at + 10 <= n; at += 10) {
        const uint8_t* r = d + at;
        const uint32_t repeats = uint32_t(r[0]) + 1, first = get32(r + 1, true), commit = get32(r + 5, true);
        const uint8_t flags = r[9];
        if (flags & 1) {
            salt1 += 1;
            salt2 ^= 0x5a5a5a5a;
        }
        for (uint32_t k = 0; k < repeats; ++k) {
            if (wal.size() + 24 + pageSize > kMostBytes)
                return wal;
            const uint32_t page = first + k * uint32_t(flags >> 3);
            std::string frame(24, '\0');
            put32(frame, 0, page);
            put32(frame, 4, k + 1 == repeats ? commit : 0);
            put32(frame, 8, salt1);
            put32(frame, 12, salt2);
            if ((flags & 2) && dbPages > 0)
                frame += db.substr(size_t((page - 1) % dbPages) * pageSize, pageSize);
            else
                frame.append(pageSize, char(flags));
            sum(frame, 0, 8);
            sum(frame, 24, pageSize);
            put32(frame, 16, s0 ^ ((flags & 4) ? 1u : 0u));
            put32(frame, 20, s1);
            wal += frame;
        }
    }
    return wal;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    const tables::TableLayout layouts[] = {archive::dataTableLayout("D2024-03"),
                                           archive::alarmHistoryLayout("A2024-03"), archive::eventsLayout()};
    const tables::TableLayout& layout = layouts[(data[0] & 0x3f) % 3];
    const std::string bytes(reinterpret_cast<const char*>(data) + 5, size - 5);
    const size_t split = (size_t(data[1]) << 24) | (size_t(data[2]) << 16) | (size_t(data[3]) << 8) | data[4];
    std::string db = bytes.substr(0, split), wal = split < bytes.size() ? bytes.substr(split) : std::string();
    if (data[0] & 0x40) {
        wal = LogOf(reinterpret_cast<const uint8_t*>(wal.data()), wal.size(), db);
    } else if (data[0] & 0x80) {
        // At the page size of the file's header (a log of another is not read at all).
        if (const uint32_t pageSize = db.size() >= 18 ? headerPageSize(db) : 512; pageSize != 0)
            test_support::SealLog(wal, pageSize);
    }
    tables::FileImage image;
    image.assign(std::move(db), std::move(wal));

    const bool clustered = layout.clustered();
    std::optional<std::pair<int64_t, int64_t>> last;
    int64_t handed = 0;
    const tables::PageRowsStats stats = tables::readTableRows(image, layout, {}, [&](const tables::StoredRow& r) {
        ++handed;
        if (r.values.size() != layout.columns.size())
            std::abort();
        for (size_t i = 0; i < r.values.size(); ++i) {
            const tables::StoredValue& v = r.values[i];
            switch (layout.columns[i].type) {
            case tables::ColumnType::Integer:
            case tables::ColumnType::DateTime:
            case tables::ColumnType::AutoIncrement:
                if (!std::holds_alternative<int64_t>(v))
                    std::abort();
                break;
            case tables::ColumnType::Real:
                if (!std::holds_alternative<double>(v) && !std::holds_alternative<std::monostate>(v))
                    std::abort();
                break;
            case tables::ColumnType::Text:
                if (!std::holds_alternative<std::string>(v))
                    std::abort();
                break;
            }
        }
        const std::pair<int64_t, int64_t> key =
            clustered ? std::pair(std::get<int64_t>(r.values[0]), std::get<int64_t>(r.values[1])) : std::pair(r.rowid, int64_t{0});
        if (last && !(*last < key))
            std::abort();
        last = key;
        return true;
    });
    if (stats.rows != handed || stats.stopped)
        std::abort();
    return 0;
}
