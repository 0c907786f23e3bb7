/*
 * Turns a template into the choice layoutReport acts on: a report name, an output layout and named
 * string parameters. Without a selected generation, only the name "Report1" is set and no
 * parameters are added. Otherwise the three band flags and "sPage" are always added, followed by
 * the counts and masks the template's report type needs.
 */
#include "raport/output/ReportChoice.h"

#include <algorithm>

namespace raport::output {

std::string ReportChoice::param(std::string_view name) const
{
    // The first match wins. An unknown name gives an empty string, which the band checks read as
    // off.
    for (const auto& [k, v] : params)
        if (k == name)
            return v;
    return {};
}

ReportChoice chooseReport(const ReportTemplate& t, bool generatedSelected)
{
    ReportChoice c;
    if (!generatedSelected) {
        c.report = "Report1";
        return c;
    }
    auto flag = [&](TemplateFlag f) { return std::string(t.has(f) ? "1" : "0"); };
    c.params = {{"Nag1", flag(tfCheckN1)}, {"NagNext", flag(tfCheckN2)}, {"Stopka", flag(tfCheckN3)}, {"sPage", "0"}};
    // The template's row count is capped at kMaxLayoutRows.
    const int rows = std::min<int>(int(t.rows.size()), kMaxLayoutRows);
    c.layout = reportKind(t.head.reportType).output;
    switch (c.layout) {
    case OutputLayout::Table:
        c.params.emplace_back("Ilezm", std::to_string(rows));
        // Masks are written for every position up to kMaxLayoutRows, empty past the template's
        // rows, so each "Mask<n>" lookup finds an entry.
        for (int i = 0; i < kMaxLayoutRows; ++i)
            c.params.emplace_back("Mask" + std::to_string(i + 1), i < rows ? t.rows[size_t(i)][gcFormat] : std::string());
        // The table report's name depends on the second header flag.
        c.report = t.has(tfCheckN2) ? "TableReport" : "TableReport2";
        break;
    case OutputLayout::Variables:
        c.params.emplace_back("MaskZM", t.lines[tlFormat]);
        c.report = "VariableReport";
        break;
    case OutputLayout::Chart:
        c.params.emplace_back("Ilezm", std::to_string(rows));
        c.report = "ChartReport";
        break;
    case OutputLayout::Events:
        c.report = "AlarmReport";
        break;
    case OutputLayout::Statement:
        c.params.emplace_back("MaskZM", t.lines[tlFormat]);
        c.report = "StatementReport";
        break;
    case OutputLayout::None: // N-tabela or no type: the common parameters only, nothing runs
        break;
    }
    return c;
}

} // namespace raport::output
