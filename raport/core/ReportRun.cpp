#include "raport/core/ReportRun.h"

#include <exception>

namespace raport {

GenerateResult generateReport(const GenerateRequest& req, ReportRows& rows, WorkTableWriter& out)
{
    GenerateResult res;
    if (Message m = checkTimeRange(req.StartTime, req.EndTime); !m.empty()) {
        res.stage = GenerateResult::Stage::TimeRange;
        res.messages.push_back(std::move(m));
        return res;
    }
    const ReportTemplate& t = *req.tpl;
    const int type = t.head.reportType;
    if (type != rtZdarzenia) {
        RowBuild b = buildRowRecords(t, req.StartTime, req.decimalSeparator);
        rows.assign(std::move(b.rows));
        rows.Gap = b.Gap;
        rows.EvalError = false;
        res.Interval = b.Interval;
        res.Gap = b.Gap;
        if (!b.ok()) {
            res.stage = GenerateResult::Stage::Rows;
            res.messages.push_back(std::move(b.message));
            return res;
        }
    }
    if (type < 0 || type >= kReportTypeCount) {
        res.stage = GenerateResult::Stage::NoReader;
        res.messages.push_back({std::string(text::NoReader), std::string(text::Blad), Message::Icon::Error});
        return res;
    }

    WalkSettings s;
    s.DataDir = req.DataDir;
    s.StartTime = req.StartTime;
    s.EndTime = req.EndTime;
    s.Interval = res.Interval;
    s.Gap = res.Gap;
    s.reportType = type;
    s.grid = &t.rows;
    s.peaks = peakSettingsOf(t.periods);
    try {
        switch (type) {
        case rtZmienne:
            res.reader = ReadArchiveSummary(rows, s, out, req.control);
            break;
        case rtZdarzenia:
            res.reader = ReadEventArchive(s, out, req.control);
            break;
        case rtZestawienie:
            res.reader = ReadArchiveStatement(rows, s, out, req.control);
            break;
        case rtNTabela:
            res.reader = ReadArchiveNTable(rows, s, out, req.control);
            break;
        default:
            res.reader = ReadArchiveTable(rows, s, out, req.control);
            break;
        }
    } catch (const std::exception& e) {
        out.close();
        res.reader = {};
        res.reader.status = ReaderResult::Status::DataTableFailed;
        res.reader.messages.push_back({e.what(), std::string(text::Blad), Message::Icon::Error});
    }
    res.stage = GenerateResult::Stage::Walked;
    res.messages = res.reader.messages;
    return res;
}

} // namespace raport
