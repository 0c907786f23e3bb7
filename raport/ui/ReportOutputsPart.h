#pragma once
// The results of the last generation shown and written: the table view, the chart view, and
// the named report through the report engine's print options to the preview, a printer or a
// file.
#include <QPointer>

#include "raport/ui/RaportParts.h"

namespace raport::ui {

class TOknoTab;
class TOknoWkr;

class ReportOutputsPart : public ReportOutputs {
public:
    explicit ReportOutputsPart(RaportHost& host) : host_(host) {}

    OutputResult showTable(const TableViewInput& in) override;
    void showChart(const QString& title, const std::array<raport::output::ChartSetup, 2>& setups,
                   const raport::output::ChartRows& rows) override;
    OutputResult printReport(bool generated, const raport::output::OutputInputs& in) override;

private:
    RaportHost& host_;
    // The views while they are shown.
    QPointer<TOknoTab> table_;
    QPointer<TOknoWkr> chart_;
};

} // namespace raport::ui
