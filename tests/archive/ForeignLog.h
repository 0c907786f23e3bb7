#pragma once
// Write-ahead logs as SQLite writes them, its frames and checksums valid, to be laid beside a
// table: the log of another file whose pages are of another size, which no table beside it can
// have had, and the log of changes made to a copy of a table.
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/TempDir.h"

namespace kalvero::test {

inline std::string ReadBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// The -wal of a new file of `pageSize`-byte pages after `sql`, every commit still in the log;
// empty when SQLite refused.
inline std::string ForeignLog(uint32_t pageSize, const std::string& sql)
{
    test_support::TempDir dir("foreign-log");
    const std::filesystem::path file = dir.path() / "other.DB";
    sqlite3* db = nullptr;
    std::string log;
    const std::string setup = "PRAGMA page_size=" + std::to_string(pageSize) +
                              "; PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; " + sql;
    if (sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
        sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK)
        log = ReadBytes(file.string() + "-wal");
    sqlite3_close(db);
    return log;
}

// The log SQLite writes for `sql` run on a copy of `file`, every commit left in it; empty when
// SQLite refused.
inline std::string LogOf(const std::filesystem::path& file, const std::string& sql)
{
    test_support::TempDir dir("log-of");
    const std::filesystem::path copy = dir.path() / file.filename();
    std::filesystem::copy_file(file, copy);
    sqlite3* db = nullptr;
    std::string log;
    const std::string all = "PRAGMA wal_autocheckpoint=0; " + sql;
    if (sqlite3_open(copy.c_str(), &db) == SQLITE_OK &&
        sqlite3_exec(db, all.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) {
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        log = ReadBytes(copy.string() + "-wal");
    }
    sqlite3_close(db);
    return log;
}

} // namespace kalvero::test
