#pragma once
// A write-ahead log described compactly, for the fuzz targets that lay logs over table files: a
// short input makes a long log (libFuzzer keeps inputs to the length of the largest seed), and
// every frame passes the checksums, so that its page numbers and commit sizes, whatever they are,
// are read as a log's.
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz_support {

inline void put32(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + size_t(i)] = char(v >> (24 - 8 * i));
}

inline uint32_t get32(const uint8_t* p, bool bigEndian)
{
    return bigEndian ? (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]
                     : (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

// The page size of an SQLite file's header, or 0.
inline uint32_t headerPageSize(const std::string& db)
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
inline std::string LogOf(const uint8_t* d, size_t n, const std::string& db)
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

} // namespace fuzz_support
