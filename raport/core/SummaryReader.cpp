// zmienne: the statistics of each report variable over the whole range, on the tick clock of
// the aggregation interval; the rows are written after the walk.
#include "raport/core/ArchiveWalk.h"

namespace raport {

using platform::tables::Cursor;
using platform::tables::Value;

namespace {

class SummarySink : public RecordSink {
public:
    SummarySink(ReportRows& rows, const WalkSettings& s) : rows_(rows), s_(s) {}
    void begin(TimeMs) override {}
    bool record(const Cursor& c, TimeMs& t) override
    {
        t = c.int64At(archive::DataTime);
        if (t > s_.EndTime)
            return false; // neither ticked nor accumulated
        rows_.TickInterval(t);
        rows_.AddSummarySample(static_cast<int32_t>(c.int64At(archive::DataId)), c.realAt(archive::DataResult));
        return true;
    }

private:
    ReportRows& rows_;
    const WalkSettings& s_;
};

} // namespace

ReaderResult ReadArchiveSummary(ReportRows& rows, const WalkSettings& s, WorkTableWriter& out,
                                const WalkControl& control)
{
    WalkParams p = readerwalk::dataTables();
    p.searchBound = s.EndTime + s.Interval;
    p.missingBound = s.EndTime + s.Interval;
    p.noDataTime = s.EndTime + archive::kMsPerDay;
    p.progressEnd = s.EndTime;
    p.condEnd = s.EndTime;
    p.condEndInclusive = true;
    MonthWalk w(s.DataDir, s.StartTime, p, control);
    w.search();
    rows.reindex();

    SummarySink sink(rows, s);
    ReaderResult res = readerwalk::run(w, workTableC(), out, sink, [&] {
        rows.TickInterval(s.EndTime);
        // One row per row record, also for a variable without samples (Result NoValue).
        for (size_t i = 0; i < rows.Rows.size(); ++i) {
            const Value v[] = {platform::tables::Ansi{readerwalk::gridText(s, i, gcNazwa)},
                               rows.AccumulatorValue(rows.Rows[i]),
                               platform::tables::Ansi{readerwalk::gridText(s, i, gcJednostka)},
                               platform::tables::Ansi{readerwalk::gridText(s, i, gcOpis)}};
            if (!out.append(v))
                return false;
        }
        return true;
    });
    readerwalk::releaseWhenEmpty(res);
    return res;
}

} // namespace raport
