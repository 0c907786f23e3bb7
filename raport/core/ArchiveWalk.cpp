/*
 * Reads the monthly archive tables in time order and turns their records into report rows.
 * MonthWalk::search finds the first month with a table, then run opens each month's table in turn,
 * seeks the first to StartTime and hands every record to a RecordSink until the sink refuses one,
 * a missing month lies past the bound, the cancel flag is set or a table fails. readerwalk::run
 * wraps the walk: it creates the work table first, runs the walk and the reader's finish, empties
 * the table when data failed, and reports status and messages. IntervalSink groups records into
 * intervals and writes one row per closed interval that kept a value; readIntervals sets the
 * bounds for the two interval readers.
 */
#include "raport/core/ArchiveWalk.h"

#include "raport/core/CheckedTable.h"
#include "raport/core/TableFailure.h"

#include <limits>

namespace fs = std::filesystem;
using platform::tables::Cursor;
using platform::tables::Database;
using platform::tables::Value;

namespace raport {

MonthWalk::MonthWalk(fs::path dataDir, TimeMs startTime, WalkParams params, const WalkControl& control)
    : dataDir_(std::move(dataDir)), start_(startTime), p_(std::move(params)), ctl_(control),
      month_(archive::YearMonth::of(startTime))
{
}

std::optional<fs::path> MonthWalk::tableOf(archive::YearMonth m) const
{
    // The same month maps to the alarm history table's name or the data table's name, depending on
    // the reader.
    const std::string name = p_.alarmTables ? archive::alarmTableName(m) : archive::dataTableName(m);
    const std::string fileName = archive::tableFileName(name);
    // Something else of that name (a folder, a broken link) is no missing month: it is named as
    // damaged when the walk comes to it.
    return platform::tables::findEntryNoCase(dataDir_, fileName);
}

bool MonthWalk::search()
{
    // The search always restarts from the start month; run goes on from the month_ where it
    // stopped.
    month_ = archive::YearMonth::of(start_);
    for (;;) {
        // With first_ reset, run takes the no-data path and starts from noDataTime.
        if (month_.firstDay() > p_.searchBound) {
            first_.reset();
            return false;
        }
        first_ = tableOf(month_);
        if (first_)
            return true;
        month_ = month_.next();
    }
}

void MonthWalk::tableFailed(WalkOutcome& out, const std::string& why, bool damaged, int code)
{
    // The message names the month's file: a report from part of a damaged table would look
    // like a complete one, and the user must know which file to recover.
    out.dataFailed = true;
    out.error = tableReadFailure(current_, why, damaged, code);
    db_.keepLogAtClose();
}

void MonthWalk::cursorFailed(WalkOutcome& out)
{
    out.dataFailed = true;
    out.error = cursorReadFailure(current_, cursor_);
    db_.keepLogAtClose();
}

bool MonthWalk::openTable(const fs::path& file, WalkOutcome& out)
{
    // The previous month's cursor is dropped before openCheckedTable closes and reopens db_ under
    // it.
    cursor_ = Cursor();
    current_ = file;
    const std::string table = platform::tables::tableNameOf(file);
    const platform::tables::TableLayout layout =
        p_.alarmTables ? archive::alarmHistoryLayout(table) : archive::dataTableLayout(table);
    if (!openCheckedTable(db_, file, layout, out.error)) {
        out.dataFailed = true;
        return false;
    }
    if (!cursor_.open(db_, layout, p_.columns, 1)) {
        // The database's message wins when it has one, else the cursor's; the code comes from
        // whichever of the two is damaged.
        tableFailed(out, db_.error().empty() ? cursor_.error() : db_.error(), db_.damaged() || cursor_.damaged(),
                    db_.damaged() ? db_.errorCode() : cursor_.errorCode());
        return false;
    }
    return true;
}

WalkOutcome MonthWalk::run(RecordSink& sink)
{
    WalkOutcome out;
    // For the interval readers noDataTime is EndTime plus a day, past condEnd, so with no table
    // found inRange fails and the loop body never runs.
    TimeMs t = p_.noDataTime;
    bool atEnd = true;
    if (first_) {
        if (!openTable(*first_, out))
            return out;
        // Seeking on start_ puts the cursor at the first record whose Time is not before
        // StartTime.
        const Value seek[1] = {start_};
        cursor_.start(seek);
        if (cursor_.next()) {
            t = cursor_.int64At(0);
            atEnd = false;
        } else if (cursor_.failed()) {
            cursorFailed(out);
            db_.close();
            return out;
        } else {
            // Every record lies before the start, or the table is empty: go on with the next month.
            t = start_;
        }
    }
    out.t0 = t;
    const TimeMs t0 = t;
    // The bar's range is in hundredths of a day: with progressEnd two days after t0 the maximum is
    // 200.
    if (ctl_.progress && t < p_.progressEnd)
        ctl_.progress->start((p_.progressEnd - t0) * 100 / archive::kMsPerDay);
    sink.begin(t0);

    using Clock = std::chrono::steady_clock;
    Clock::time_point lastShown{};
    int64_t passes = 0;
    // The lowest int64 key puts each later month's cursor at its first record.
    const Value fromStart[1] = {std::numeric_limits<int64_t>::min()};
    auto inRange = [&](TimeMs x) {
        return start_ <= x && (p_.condEndInclusive ? x <= p_.condEnd : x < p_.condEnd);
    };
    while (inRange(t)) {
        ++passes;
        // The clock is read only every 64 passes; the first pass always shows.
        if (ctl_.progress && (passes == 1 || (passes & 63) == 0)) {
            const Clock::time_point now = Clock::now();
            if (passes == 1 || now - lastShown >= ctl_.progressEvery) {
                lastShown = now;
                ctl_.progress->update((t - t0) * 100 / archive::kMsPerDay, t);
            }
        }
        if (ctl_.cancel && ctl_.cancel->load(std::memory_order_relaxed)) {
            out.cancelled = true;
            break;
        }
        // When the first table had nothing at or after the start, t is start_, which lies in
        // range, so the first pass goes straight to the next month.
        if (atEnd) {
            month_ = month_.next();
            const auto file = tableOf(month_);
            if (file) {
                if (!openTable(*file, out))
                    break;
                cursor_.start(fromStart);
                if (cursor_.next()) {
                    atEnd = false;
                } else if (cursor_.failed()) {
                    cursorFailed(out);
                    break;
                }
            }
            if (atEnd) {
                // A missing or empty month: skipped while it lies within the bound.
                if (month_.firstDay() > p_.missingBound)
                    break;
                // t is unchanged, so the next pass checks the range and the cancel flag again
                // before trying the month after.
                continue;
            }
        }
        // The count includes the record that the sink refuses.
        ++out.records;
        if (!sink.record(cursor_, t)) {
            // A record past the range ends the walk; one more step tells a true end from a
            // damaged key that only looked past it.
            if (!cursor_.next() && cursor_.failed())
                cursorFailed(out);
            break;
        }
        // atEnd makes the next pass open the following month, provided the last record's time
        // still lies in range.
        if (!cursor_.next()) {
            if (cursor_.failed()) {
                cursorFailed(out);
                break;
            }
            atEnd = true;
        }
    }
    // The cursor is released before its database closes.
    cursor_ = Cursor();
    db_.close();
    return out;
}

namespace readerwalk {

WalkParams dataTables()
{
    WalkParams p;
    p.columns = {"Time", "Id", "Result"};
    return p;
}

ReaderResult run(MonthWalk& w, const platform::tables::TableLayout& layout, WorkTableWriter& out,
                 RecordSink& sink, const std::function<bool()>& finish)
{
    ReaderResult res;
    // Without a work table the walk never runs and generation is released.
    if (!out.create(layout)) {
        res.status = ReaderResult::Status::WorkTableFailed;
        res.generate = ReaderResult::Generate::Released;
        const std::string why = out.error();
        res.messages.push_back({std::string(text::TempFileFailed) + out.displayPath() + (why.empty() ? "" : "\n" + why),
                                std::string(text::Blad), Message::Icon::Error});
        return res;
    }
    const WalkOutcome o = w.run(sink);
    bool writeFailed = false;
    // finish writes only after a sound walk; a false return counts as a write failure, like a
    // failed close below.
    if (!o.dataFailed && finish)
        writeFailed = !finish();
    res.recordsRead = o.records;
    res.cancelled = o.cancelled;
    if (o.dataFailed)
        out.discard(); // no view or print may show the part read before the failure
    res.rowsWritten = out.rowCount();
    writeFailed |= !out.close();
    if (o.dataFailed || writeFailed) {
        // The generation ends here, as on a data layer exception: views and Generate untouched.
        res.status = ReaderResult::Status::DataTableFailed;
        // A data failure names the damaged table's file; otherwise the writer's own error is
        // shown.
        res.messages.push_back({o.dataFailed ? o.error : out.error(), std::string(text::Blad), Message::Icon::Error});
        return res;
    }
    if (res.rowsWritten == 0) {
        res.status = ReaderResult::Status::NoData;
        res.messages.push_back({std::string(text::NoData), std::string(text::Informacja), Message::Icon::Information});
    } else {
        res.status = ReaderResult::Status::Rows;
    }
    // A stopped walk adds its notice after either the rows or the no-data message.
    if (res.cancelled)
        res.messages.push_back(
            {std::string(text::Incomplete), std::string(text::Informacja), Message::Icon::Information});
    return res;
}

std::string_view gridText(const WalkSettings& s, size_t row, int column)
{
    // A row beyond the grid, or no grid at all, reads as empty text.
    if (!s.grid || row >= s.grid->size())
        return {};
    return (*s.grid)[row][static_cast<size_t>(column)];
}

void releaseWhenEmpty(ReaderResult& res)
{
    // Failed readers keep whatever Generate the caller set.
    if (res.status != ReaderResult::Status::Rows && res.status != ReaderResult::Status::NoData)
        return;
    res.generate =
        res.status == ReaderResult::Status::Rows ? ReaderResult::Generate::Locked : ReaderResult::Generate::Released;
}

} // namespace readerwalk

namespace {

// The work of the interval readers: close the interval when a record passes its boundary, write a
// row when some row record keeps a value, then add the sample.
class IntervalSink : public RecordSink {
public:
    IntervalSink(ReportRows& rows, const WalkSettings& s, WorkTableWriter& out, bool nTable, size_t columns)
        : rows_(rows), s_(s), out_(out), nTable_(nTable), columns_(columns)
    {
        // Slot 0 holds the row's time and each later slot one column.
        values_.resize(1 + columns_);
    }

    void begin(TimeMs t0) override
    {
        // The first interval opens at StartTime and closes Gap later; lastMatched_ starts at t0 so
        // a row written before any match still has a time.
        IntervalStart = s_.StartTime;
        NextBoundary = s_.StartTime + s_.Gap;
        lastMatched_ = t0;
    }

    bool record(const Cursor& c, TimeMs& t) override
    {
        const TimeMs w = c.int64At(archive::DataTime);
        if (w > NextBoundary) {
            // CloseInterval above zero means some row record kept a value, so the interval gets a
            // row.
            if (rows_.CloseInterval() > 0)
                writeRow();
            if (s_.Interval > 0) {
                // Move on whole intervals until the record's lies open, but not past EndTime.
                if (NextBoundary <= s_.EndTime) {
                    // With IntervalStart 900, Gap 100 (boundary 1000), Interval 100, EndTime 2000
                    // and w 1250: toRecord is 3 and toEnd 11, so IntervalStart becomes 1200 and
                    // the boundary 1300, leaving the record in an open interval.
                    const TimeMs toRecord = (w - NextBoundary + s_.Interval - 1) / s_.Interval;
                    const TimeMs toEnd = (s_.EndTime - NextBoundary) / s_.Interval + 1;
                    IntervalStart += std::min(toRecord, toEnd) * s_.Interval;
                    NextBoundary = IntervalStart + s_.Gap;
                }
            } else {
                // With no interval length the boundary follows the last record that passed it, so
                // any later record with a greater time closes the interval.
                NextBoundary = w;
            }
        }
        // t is set before the checks below, so the walk's range test sees the record's time even
        // when it is refused.
        t = w;
        if (w > s_.EndTime)
            return false;
        // The N-table writes no interval that begins at or after EndTime: its boundary would then
        // be at least EndTime + Gap.
        if (nTable_ && NextBoundary >= s_.EndTime + s_.Gap)
            return false;
        // A sample taken by some row record sets the row time used when Interval is 0.
        if (rows_.AddSample(static_cast<int32_t>(c.int64At(archive::DataId)), w, c.realAt(archive::DataResult)))
            lastMatched_ = w;
        return true;
    }

    // The final close after the walk.
    void finish()
    {
        if (rows_.CloseInterval() > 0)
            writeRow();
    }

    bool failed() const { return failed_; }

    TimeMs IntervalStart = 0;
    TimeMs NextBoundary = 0;

private:
    void writeRow()
    {
        values_[0] = s_.Interval > 0 ? IntervalStart : lastMatched_;
        // Columns beyond the row records are written empty; row records beyond the columns are
        // left out.
        const size_t n = std::min(columns_, rows_.Rows.size());
        for (size_t i = 0; i < n; ++i)
            values_[1 + i] = rows_.AccumulatorValue(rows_.Rows[i]);
        for (size_t i = n; i < columns_; ++i)
            values_[1 + i] = Value();
        rows_.clearSamples();
        // A failed append does not stop the walk; finish reports it through failed().
        if (!out_.append(values_))
            failed_ = true;
    }

    ReportRows& rows_;
    const WalkSettings& s_;
    WorkTableWriter& out_;
    const bool nTable_;
    const size_t columns_;
    std::vector<Value> values_;
    TimeMs lastMatched_ = 0;
    bool failed_ = false;
};

ReaderResult readIntervals(ReportRows& rows, const WalkSettings& s, WorkTableWriter& out,
                           const WalkControl& control, bool nTable)
{
    WalkParams p = readerwalk::dataTables();
    p.searchBound = s.EndTime + s.Gap;
    // The N-table lets missing months run to a whole Interval past EndTime, the table reader only
    // to Gap past it.
    p.missingBound = nTable ? s.EndTime + s.Interval : s.EndTime + s.Gap;
    p.noDataTime = s.EndTime + archive::kMsPerDay;
    p.progressEnd = nTable ? s.EndTime + s.Gap : s.EndTime;
    p.condEnd = s.EndTime;
    p.condEndInclusive = true;

    MonthWalk w(s.DataDir, s.StartTime, p, control);
    // When no month is found, first_ stays empty and run takes the no-data path.
    w.search();

    // Reindexed before the row records are counted for the N-table's columns.
    rows.reindex();
    // The table reader writes a fixed 8 value columns; the N-table writes one per row record.
    const size_t columns = nTable ? rows.Rows.size() : 8;
    IntervalSink sink(rows, s, out, nTable, columns);
    ReaderResult res = readerwalk::run(w, nTable ? workTableE(columns) : workTableB(), out, sink, [&sink] {
        sink.finish();
        return !sink.failed();
    });
    res.IntervalStart = sink.IntervalStart;
    res.NextBoundary = sink.NextBoundary;
    // After message 50023 Generate is left as it was.
    if (res.status == ReaderResult::Status::Rows)
        res.generate = ReaderResult::Generate::Locked;
    return res;
}

} // namespace

ReaderResult ReadArchiveTable(ReportRows& rows, const WalkSettings& s, WorkTableWriter& out,
                              const WalkControl& control)
{
    return readIntervals(rows, s, out, control, false);
}

ReaderResult ReadArchiveNTable(ReportRows& rows, const WalkSettings& s, WorkTableWriter& out,
                               const WalkControl& control)
{
    return readIntervals(rows, s, out, control, true);
}

} // namespace raport
