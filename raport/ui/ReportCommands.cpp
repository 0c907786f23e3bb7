#include "raport/ui/ReportCommands.h"

#include "raport/core/ReportTypes.h"

namespace raport::ui {

namespace {

struct Views {
    bool table, chart;
};

// What a generated report of a type can be viewed in.
Views viewsOf(int type)
{
    switch (type) {
    case rtTabela:
    case rtZmienne:
    case rtZestawienie:
    case rtNTabela:
        return {true, false};
    case rtWykres:
        return {false, true};
    default:
        return {false, false};
    }
}

constexpr CommandState kOff{false, false};

} // namespace

ReportCommandStates reportCommandStates(const ReportSelection& s)
{
    ReportCommandStates c{kOff, kOff, kOff, kOff};
    // No report selected: nothing that needs one, the menu entries of the views included.
    if (!s.reporting || s.node != ReportSelection::Node::Report)
        return c;
    c.events = {true, true};
    // Without its template a report has nothing to generate, and the views of another report's
    // results would read this report's empty grid.
    if (!s.templateLoaded)
        return c;
    if (s.generated) {
        const Views v = viewsOf(s.reportType);
        c.table = {v.table, v.table};
        c.chart = {v.chart, v.chart};
        return c;
    }
    c.generate = {true, true};
    c.table.menu.reset();
    c.chart.menu.reset();
    return c;
}

} // namespace raport::ui
