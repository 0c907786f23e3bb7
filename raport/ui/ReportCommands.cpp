#include "raport/ui/ReportCommands.h"

#include "raport/core/ReportTypes.h"

namespace raport::ui {

ReportCommandStates reportCommandStates(const ReportSelection& s)
{
    ReportCommandStates c;
    // No report selected: nothing that needs one.
    if (s.node != ReportSelection::Node::Report)
        return c;
    if (!s.reporting) {
        c.editTemplate = true;
        return c;
    }
    c.events = true;
    // Without its template a report has nothing to generate, and the views of another report's
    // results would read this report's empty grid.
    if (!s.templateLoaded)
        return c;
    if (s.generated) {
        const ReportKind& k = reportKind(s.reportType);
        c.table = k.tableView;
        c.chart = k.chartView;
        c.printResults = true;
        return c;
    }
    // Any other report: its own results are not there yet, and those on hand are another's.
    c.generate = true;
    return c;
}

} // namespace raport::ui
