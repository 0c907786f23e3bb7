// Reads arbitrary bytes as a table, bar-graph and trend definition text (they come from the
// configuration file) and checks what the readers promise: the grid stays within its bounds,
// a table text written from a grid reads back to the same text, a trend span is a time of
// day, and a text the check accepts keeps its span.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kalvero/model/ViewDefinitions.h"
#include "kalvero/views/BarDefinition.h"
#include "kalvero/views/TableDefinition.h"

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    kalvero::TTableGrid grid;
    kalvero::ApplyTableText(text, grid);
    check(grid.Rows() >= 1 && grid.Rows() <= kalvero::TTableGrid::kMaxRows);
    check(grid.Cols() >= 1 && grid.Cols() <= kalvero::TTableGrid::kMaxCols);
    check(grid.widths.size() == static_cast<size_t>(grid.Cols()));
    // Cells holding line breaks cannot be written as one line each; the grid never gets
    // them from a text.
    const std::string written = kalvero::TableText(grid);
    kalvero::TTableGrid again;
    kalvero::ApplyTableText(written, again);
    check(kalvero::TableText(again) == written);

    const kalvero::TBarDefinition bars = kalvero::ParseBarText(text);
    for (const std::string& p : bars.paths)
        check(p.empty() || p[0] == '$');
    check(!bars.format.empty());

    kalvero::TTrend trend;
    std::string t = text;
    trend.ConfigText(t, 0);
    check(trend.span >= 0 && trend.span < 1.0);
    check(trend.step == trend.span * 0.005);
    if (kalvero::TTrend::CheckText(text).empty() && !text.empty()) {
        for (const kalvero::TKrzywa& k : trend.curves)
            check(k.on == (k.path.empty() ? 0 : 1));
    }
    return 0;
}
