#include "raport/ui/ReportCommands.h"

#include "raport/core/ReportTypes.h"

namespace raport::ui {

namespace {

constexpr CommandState kOff{false, false};

} // namespace

ReportCommandStates reportCommandStates(const ReportSelection& s)
{
    ReportCommandStates c{kOff, kOff, kOff, kOff, kOff};
    // No report selected: nothing that needs one, the menu entries of the views included.
    if (s.node != ReportSelection::Node::Report)
        return c;
    if (!s.reporting) {
        c.editTemplate = {true, true};
        return c;
    }
    c.events = {true, true};
    // Without its template a report has nothing to generate, and the views of another report's
    // results would read this report's empty grid.
    if (!s.templateLoaded)
        return c;
    if (s.generated) {
        const ReportKind& k = reportKind(s.reportType);
        c.table = {k.tableView, k.tableView};
        c.chart = {k.chartView, k.chartView};
        return c;
    }
    c.generate = {true, true};
    c.table.menu.reset();
    c.chart.menu.reset();
    return c;
}

} // namespace raport::ui
