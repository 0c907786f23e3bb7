// zestawienie: each variable's increase over the range split into the peak zones; the rows are
// written after the walk.
#include "raport/core/ArchiveWalk.h"

namespace raport {

using platform::tables::Cursor;
using platform::tables::Value;

namespace {

// Feeds each archive record into the peak-zone accumulation of the row records. It writes nothing
// to the work table; the rows are written in the finishing step of ReadArchiveStatement.
class StatementSink : public RecordSink {
public:
    StatementSink(ReportRows& rows, const WalkSettings& s) : rows_(rows), s_(s) {}
    void begin(TimeMs) override {}
    bool record(const Cursor& c, TimeMs& t) override
    {
        t = c.int64At(archive::DataTime);
        // Records at or after EndTime + Gap are refused and reach no row, so the 1 ms boundary
        // tolerance is included but nothing later can extend a window.
        if (t >= s_.EndTime + s_.Gap)
            return false; // not used
        AddStatementSample(rows_, s_.peaks, static_cast<int32_t>(c.int64At(archive::DataId)), t,
                           c.realAt(archive::DataResult));
        return true;
    }

private:
    ReportRows& rows_;
    const WalkSettings& s_;
};

} // namespace

// Walks the data tables from StartTime with its bounds at EndTime + Gap (missing months up to
// EndTime + Interval). It then closes the open windows and writes one row per variable that saw
// samples.
ReaderResult ReadArchiveStatement(ReportRows& rows, const WalkSettings& s, WorkTableWriter& out,
                                  const WalkControl& control)
{
    WalkParams p = readerwalk::dataTables();
    p.searchBound = s.EndTime + s.Gap;
    p.missingBound = s.EndTime + s.Interval;
    p.noDataTime = s.EndTime + s.Gap;
    p.progressEnd = s.EndTime + s.Gap;
    p.condEnd = s.EndTime + s.Gap;
    p.condEndInclusive = false;
    MonthWalk w(s.DataDir, s.StartTime, p, control);
    w.search();

    StatementSink sink(rows, s);
    ReaderResult res = readerwalk::run(w, workTableD(), out, sink, [&] {
        // Windows still open when the walk stops must be added to their zones before the totals
        // are read.
        CloseStatementWindows(rows);
        for (size_t i = 0; i < rows.Rows.size(); ++i) {
            const rec_db& r = rows.Rows[i];
            // A variable without a single sample gets no output row.
            if (r.AllSamples <= 0)
                continue;
            const StatementTotals z = statementTotals(r);
            const Value v[] = {platform::tables::Ansi{readerwalk::gridText(s, i, gcNazwa)},
                               platform::tables::Ansi{readerwalk::gridText(s, i, gcJednostka)},
                               z.Top1,
                               z.Top2,
                               z.Rest,
                               z.Total};
            // A failed append stops the writing and makes the finishing step return false.
            if (!out.append(v))
                return false;
        }
        return true;
    });
    readerwalk::releaseWhenEmpty(res);
    return res;
}

} // namespace raport
