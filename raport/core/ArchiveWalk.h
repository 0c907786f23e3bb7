#pragma once
// The walk over the monthly tables of a data folder that every report reader shares, and the two
// interval readers built on it: ReadArchiveTable (tabela, wykres) and ReadArchiveNTable
// (N-tabela).
//
// The walk starts at the month of StartTime, passes over missing months up to the reader's
// search bound, positions the first table at its first record not before StartTime (nearest
// match on Time) and then reads the records in (Time, Id) order across consecutive months. A
// month whose table is missing or empty is skipped while its first day lies within the reader's
// bound. The walk ends at a record past the range (by the reader's condition), at a missing or
// empty month beyond the bound, or when the cancel flag is set.
//
// A table that exists but cannot be read as a whole ends the walk with its file named as
// damaged: SQLite fails at opening or at any step, or a row comes out of key order, repeats the
// key of the row before or holds a value of another kind (the table layer's cursor checks each
// row). The report is then not made from the part read before: the work table is left empty.
//
// The walk runs in the caller's thread. A progress object, when given, is called at the first
// record and then at most every `progressEvery`; it may handle pending window messages and set
// the cancel flag (Esc, the progress window's close box). That flag alone decides a stop, and a
// stopped walk still writes what it gathered; the result says it is incomplete.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/tables/Tables.h"
#include "raport/core/Accumulators.h"
#include "raport/core/Generation.h"
#include "raport/core/PeakZones.h"
#include "raport/core/WorkTable.h"

namespace raport {

class WalkProgress {
public:
    virtual ~WalkProgress() = default;
    // The bar's range: 0 to `maximum` hundredths of a day after the first record's time.
    virtual void start(int64_t maximum) = 0;
    // The bar's position in hundredths of a day, and the time of the current record.
    virtual void update(int64_t position, TimeMs t) = 0;
};

struct WalkControl {
    const std::atomic<bool>* cancel = nullptr;
    WalkProgress* progress = nullptr;
    std::chrono::milliseconds progressEvery{30};
};

// The parameters that differ between the readers.
struct WalkParams {
    bool alarmTables = false; // 'A' tables instead of 'D'
    TimeMs searchBound = 0;   // the start month search stops after this
    TimeMs missingBound = 0;  // a missing or empty month beyond this ends the walk
    TimeMs noDataTime = 0;    // t when no table was found: ends the loop at once
    TimeMs progressEnd = 0;
    TimeMs condEnd = 0; // the walk goes on while StartTime <= t <= condEnd (or < when exclusive)
    bool condEndInclusive = true;
    // Read by position; column 0 must be Time. The rows come in the order of the table's key,
    // which is unique: a key read twice is damage.
    std::vector<std::string> columns;
};

// What a reader does with each record. record() reads the cursor by position, sets t to the
// record's time and returns false to end the walk.
class RecordSink {
public:
    virtual ~RecordSink() = default;
    // Called once before the loop with t0, the time of the first record (or the no-data time).
    virtual void begin(TimeMs t0) = 0;
    virtual bool record(const platform::tables::Cursor& c, TimeMs& t) = 0;
};

struct WalkOutcome {
    bool dataFailed = false; // a table that exists could not be read
    std::string error;       // names the table's file
    bool cancelled = false;
    int64_t records = 0; // records handed to the sink
    TimeMs t0 = 0;
};

class MonthWalk {
public:
    MonthWalk(std::filesystem::path dataDir, TimeMs startTime, WalkParams params, const WalkControl& control);
    // Step 1, the month search: whether a table of the start month or a later one up to the search
    // bound exists.
    bool search();
    // The record loop (after the reader has made its work table).
    WalkOutcome run(RecordSink& sink);

private:
    std::optional<std::filesystem::path> tableOf(archive::YearMonth m) const;
    bool openTable(const std::filesystem::path& file, WalkOutcome& out);
    // `code`: SQLite's result code when `why` is SQLite's message, else 0.
    // Both close the table without writing its -wal into it.
    void tableFailed(WalkOutcome& out, const std::string& why, bool damaged, int code = 0);
    void cursorFailed(WalkOutcome& out);

    std::filesystem::path dataDir_;
    TimeMs start_;
    WalkParams p_;
    WalkControl ctl_;
    archive::YearMonth month_;
    std::optional<std::filesystem::path> first_;
    std::filesystem::path current_; // the table being read
    platform::tables::Database db_;
    platform::tables::Cursor cursor_;
};

struct WalkSettings {
    std::filesystem::path DataDir;
    TimeMs StartTime = 0;
    TimeMs EndTime = 0;
    TimeMs Interval = 0;
    TimeMs Gap = 0;
    // The template's grid rows: names, units and descriptions of the zmienne and zestawienie
    // rows (Windows-1250). Row record i is grid row i.
    const std::vector<TemplateRow>* grid = nullptr;
    // The peak windows of zestawienie.
    PeakSettings peaks;
};

struct ReaderResult {
    enum class Status : uint8_t { Rows, NoData, WorkTableFailed, DataTableFailed };
    enum class Generate : uint8_t { Untouched, Locked, Released };
    Status status = Status::NoData;
    Generate generate = Generate::Untouched;
    bool cancelled = false;
    int64_t rowsWritten = 0;
    int64_t recordsRead = 0;
    // Left for the views: the last interval and its boundary.
    TimeMs IntervalStart = 0;
    TimeMs NextBoundary = 0;
    // What the user is told, in order.
    std::vector<Message> messages;
};

ReaderResult ReadArchiveTable(ReportRows& rows, const WalkSettings& s, WorkTableWriter& out,
                              const WalkControl& control);
ReaderResult ReadArchiveNTable(ReportRows& rows, const WalkSettings& s, WorkTableWriter& out,
                               const WalkControl& control);
// zmienne: one TableC row per row record after the walk (TickInterval, AddSummarySample).
ReaderResult ReadArchiveSummary(ReportRows& rows, const WalkSettings& s, WorkTableWriter& out,
                                const WalkControl& control);
// zdarzenia: the alarm history events with StartTime <= Time < EndTime, with the texts of the
// data folder's Alarm table.
ReaderResult ReadEventArchive(const WalkSettings& s, WorkTableWriter& out, const WalkControl& control);
// zestawienie: one TableD row per row record with samples after the walk.
ReaderResult ReadArchiveStatement(ReportRows& rows, const WalkSettings& s, WorkTableWriter& out,
                                  const WalkControl& control);

// What the readers share.
namespace readerwalk {
// Time, Id, Result of the monthly data tables, in (Time, Id) order.
WalkParams dataTables();
// Creates the work table, runs the walk and then `finish` (which writes the rows of the readers
// that write after the walk; it may be empty), closes the table and reports: the status, the
// rows written, the messages 50017, 50023 and the stopped-walk notice. Generate is the caller's.
ReaderResult run(MonthWalk& w, const platform::tables::TableLayout& layout, WorkTableWriter& out,
                 RecordSink& sink, const std::function<bool()>& finish);
// The readers that write after the walk: generation stays locked when rows were written and is
// released when there were no data.
void releaseWhenEmpty(ReaderResult& res);
// The grid text of a row record, or empty.
std::string_view gridText(const WalkSettings& s, size_t row, int column);
} // namespace readerwalk

} // namespace raport
