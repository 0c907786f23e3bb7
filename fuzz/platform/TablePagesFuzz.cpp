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
#include "fuzz/platform/CompactLog.h"
#include "platform/tables/PageRows.h"
#include "tests/support/DamagedFile.h"

namespace tables = platform::tables;
using fuzz_support::headerPageSize;
using fuzz_support::LogOf;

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
