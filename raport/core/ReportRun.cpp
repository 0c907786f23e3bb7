/*
 * Runs one report generation: it rejects a bad time range, rebuilds the row records from the
 * template grid when the kind asks for them, reports acceptance through the callback, and then
 * calls the kind's reader with walk settings taken from the request and the new rows. The result
 * records how far the run got, which views it leaves and the messages to show.
 */
#include "raport/core/ReportRun.h"

#include <exception>

namespace raport {

GenerateResult generateReport(const GenerateRequest& req, ReportRows& rows, WorkTableWriter& out)
{
    GenerateResult res;
    // A rejected range returns before the row records, the work table or `accepted` are touched,
    // so no progress is shown.
    if (Message m = checkTimeRange(req.StartTime, req.EndTime); !m.empty()) {
        res.stage = GenerateResult::Stage::TimeRange;
        res.messages.push_back(std::move(m));
        return res;
    }
    // req.tpl is dereferenced without a check, so it must be set.
    const ReportTemplate& t = *req.tpl;
    const ReportKind& kind = reportKind(t.head.reportType);
    if (kind.rowRecords) {
        RowBuild b = buildRowRecords(t, req.StartTime, req.decimalSeparator);
        // A refused grid keeps the row records of the report generated before: its views still
        // read them.
        if (!b.ok()) {
            res.stage = GenerateResult::Stage::Rows;
            res.messages.push_back(std::move(b.message));
            return res;
        }
        rows.assign(std::move(b.rows));
        rows.Gap = b.Gap;
        rows.EvalError = false;
        res.Interval = b.Interval;
        res.Gap = b.Gap;
    }
    // Called before the reader check, so the caller also sees the accepted run for a type that has
    // no reader.
    if (req.accepted)
        req.accepted(res);
    if (!kind.reader) {
        res.stage = GenerateResult::Stage::NoReader;
        // Set to false rather than left unset: the run got past acceptance, so the views are
        // switched off instead of left as they were.
        res.tabela = res.wykres = false;
        res.messages.push_back({std::string(text::NoReader), std::string(text::Blad), Message::Icon::Error});
        return res;
    }

    WalkSettings s;
    s.DataDir = req.DataDir;
    s.StartTime = req.StartTime;
    s.EndTime = req.EndTime;
    // Interval and Gap come from res, which stays 0 for a kind that keeps the old row records
    // (zdarzenia).
    s.Interval = res.Interval;
    s.Gap = res.Gap;
    s.grid = &t.rows;
    s.peaks = peakSettingsOf(t.periods);
    // Any std::exception from the reader becomes a DataTableFailed result after the work table is
    // closed, so only exceptions from `accepted` leave this function.
    try {
        res.reader = kind.reader(rows, s, out, req.control);
    } catch (const std::exception& e) {
        out.close();
        res.reader = {};
        res.reader.status = ReaderResult::Status::DataTableFailed;
        res.reader.messages.push_back({e.what(), std::string(text::Blad), Message::Icon::Error});
    }
    res.stage = GenerateResult::Stage::Walked;
    res.tabela = res.leftResults() && kind.tableView;
    res.wykres = res.leftResults() && kind.chartView;
    // The run's messages are replaced by the reader's, which also carry the text of a caught
    // exception.
    res.messages = res.reader.messages;
    return res;
}

} // namespace raport
