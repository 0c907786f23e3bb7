#pragma once
// Damaged table files for the tests of what the programs do with them: a whole file of
// garbage, or one page in the middle of a good file overwritten.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace test_support {

// Overwrites the page in the middle of an SQLite file (never the first two: the header and the
// schema) with bytes that no page starts with, so that reading across it fails as damaged.
// Returns false when the file is too small to have such a page.
inline bool DamageMiddlePage(const std::filesystem::path& file)
{
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    unsigned char header[18] = {};
    if (!f.read(reinterpret_cast<char*>(header), sizeof header))
        return false;
    // The page size is a big-endian 16-bit field at offset 16; 1 stands for 65536.
    uint32_t pageSize = (uint32_t(header[16]) << 8) | header[17];
    if (pageSize == 1)
        pageSize = 65536;
    const auto size = std::filesystem::file_size(file);
    const uint64_t pages = pageSize ? size / pageSize : 0;
    if (pages < 5)
        return false;
    f.seekp(std::streamoff((pages / 2) * pageSize));
    const std::string garbage(pageSize, '\x5a');
    f.write(garbage.data(), std::streamsize(garbage.size()));
    return bool(f);
}

// Makes the free-page count in the file's header disagree with its free list: SQLite's quick
// check finds it, while reads and appends go on without noticing. False when the file is too
// short to have a header.
inline bool DamageFreePageCount(const std::filesystem::path& file)
{
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    unsigned char count[4] = {};
    f.seekg(36); // big-endian 32-bit count of free pages
    if (!f.read(reinterpret_cast<char*>(count), sizeof count))
        return false;
    count[3] = static_cast<unsigned char>(count[3] + 3);
    f.seekp(36);
    f.write(reinterpret_cast<const char*>(count), sizeof count);
    return bool(f);
}

// Replaces the file with garbage of its own size (at least one page).
inline void OverwriteWithGarbage(const std::filesystem::path& file)
{
    std::error_code ec;
    const auto size = std::max<uintmax_t>(std::filesystem::file_size(file, ec), 4096);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(size, '\x5a');
}

} // namespace test_support
