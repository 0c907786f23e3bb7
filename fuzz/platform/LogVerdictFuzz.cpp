// Any frames laid as a -wal over a small table of each kind the programs keep, sound or with a
// leaf garbled, and judged as both programs judge a log (LogVerdict.h), with the checks the
// verdict rests on: the trees read beside the log (TreeCheck.h) and whether the log keeps the
// file's rows (RowsKept.h). Nothing may fail, and the verdict must hold to its own terms: a log
// without a commit is none, a frame no file could hold makes it no log of the table, and a log
// judged the table's keeps every row of a table whose rows are only added.
//
// Input: byte 0 chooses the table (its low two bits: a month's data table, an alarm history, the
// event log, the Alarm table) and bit 2 garbles one of its leaves: byte 1 picks which, byte 2 is
// the noise laid over its first half. The rest describes the log compactly (CompactLog.h), its
// frames' pages copies of the table's or bytes of their own.
#include <sqlite3.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/archive/Archive.h"
#include "common/archive/TableLogs.h"
#include "fuzz/platform/CompactLog.h"
#include "platform/tables/LogVerdict.h"
#include "platform/tables/RowsKept.h"
#include "platform/tables/TreeCheck.h"

namespace tables = platform::tables;

namespace {

struct Table {
    tables::TableLayout layout;
    std::string bytes;
    std::vector<uint32_t> leaves; // the pages holding its rows
};

// A table of `rows` rows as the programs make it (Database::createTable), in pages of 512 bytes
// so that a small file has a tree of a few levels.
Table Make(tables::TableLayout layout, int rows)
{
    Table t{std::move(layout), {}, {}};
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("log-verdict-fuzz-" + std::to_string(::getpid()) + ".DB");
    std::filesystem::remove(file);
    sqlite3* raw = nullptr;
    sqlite3_open(file.c_str(), &raw);
    sqlite3_exec(raw, "PRAGMA page_size=512; PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    {
        tables::Database db;
        tables::openTableFile(db, file, tables::Database::Mode::ReadWrite, &t.layout);
        tables::Appender out;
        out.open(db, t.layout);
        db.begin();
        for (int i = 0; i < rows; ++i) {
            const int64_t time = archive::msOf(2024, 3, 1) + int64_t(i) * 61'000;
            const std::string text = "wiersz " + std::to_string(i * 7919 % 1000);
            std::vector<tables::Value> v;
            for (const tables::Column& c : t.layout.columns) {
                switch (c.type) {
                case tables::ColumnType::DateTime: v.emplace_back(time); break;
                case tables::ColumnType::Integer: v.emplace_back(int64_t(i % 13)); break;
                case tables::ColumnType::Real: v.emplace_back(double(i) / 7); break;
                case tables::ColumnType::Text: v.emplace_back(std::string_view(text)); break;
                case tables::ColumnType::AutoIncrement: break;
                }
            }
            out.append(v);
        }
        db.commit();
    }
    std::ifstream in(file, std::ios::binary);
    t.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::filesystem::remove(file);
    const uint8_t leaf = t.layout.clustered() ? 10 : 13;
    for (size_t at = 512; at + 512 <= t.bytes.size(); at += 512)
        if (uint8_t(t.bytes[at]) == leaf)
            t.leaves.push_back(uint32_t(at / 512) + 1);
    if (t.leaves.size() < 2)
        std::abort(); // no tree to lay a log over
    return t;
}

const std::vector<Table>& Tables()
{
    static const std::vector<Table> made = {
        Make(archive::dataTableLayout("D2024-03"), 400),
        Make(archive::alarmHistoryLayout("A2024-03"), 400),
        Make(archive::eventsLayout(), 150),
        Make(archive::alarmLayout(), 120),
    };
    return made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const Table& t = Tables()[data[0] & 3];
    std::string db = t.bytes;
    if (data[0] & 4) {
        const uint32_t leaf = t.leaves[data[1] % t.leaves.size()];
        std::fill_n(db.begin() + ptrdiff_t(leaf - 1) * 512, 256, char(data[2]));
    }
    std::string wal = fuzz_support::LogOf(data + 3, size - 3, db);
    tables::FileImage alone, withLog;
    if (!alone.assign(db) || !withLog.assign(db, std::move(wal)))
        std::abort(); // the table's own header tells its page size
    const tables::LogPolicy policy = archive::logPolicyOf(t.layout);
    const tables::LogVerdict v = tables::judgeImages(alone, withLog, t.layout, policy);

    using Kind = tables::LogVerdict::Kind;
    const bool noCommit = withLog.walPages() == 0 && !withLog.walRefused();
    if (v.kind == Kind::Unread || (v.kind == Kind::NoLog) != noCommit)
        std::abort();
    if (withLog.walRefused() && v.kind != Kind::NotOwn)
        std::abort();
    if ((v.kind == Kind::NotOwn) == v.fault.empty() || v.holds != v.damage.empty())
        std::abort();

    // What the verdict rests on, read beside the log.
    std::vector<tables::TreeRoot> aloneTrees, logTrees;
    std::string why;
    const bool aloneHolds = tables::schemaTreesOf(alone, aloneTrees, why) &&
                            tables::checkImage(alone, aloneTrees, t.layout, why);
    const bool logHolds = tables::schemaTreesOf(withLog, logTrees, why) &&
                          tables::checkImage(withLog, logTrees, t.layout, why);
    if (aloneHolds && logHolds) {
        const bool keeps = tables::logKeepsRows(alone, aloneTrees, withLog, logTrees, t.layout.name, why);
        // A log that loses a row of a table whose rows are only added is never its own.
        if (!keeps && policy.rowsOnlyAdded && v.kind == Kind::Own)
            std::abort();
    }
    // The file as it is to be read holds together exactly when the verdict says so.
    if (v.kind == Kind::Own && v.holds != logHolds)
        std::abort();
    if (v.kind == Kind::NotOwn && v.holds != aloneHolds)
        std::abort();
    return 0;
}
