// The main window's Tabela, Wykres and Podgląd/Drukuj: the last generation and the editor's
// set-ups handed to the outputs part.
#include "raport/ui/OknoGl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>

#include "platform/ansi/Cp1250.h"
#include "raport/core/TableView.h"
#include "raport/output/NamedReports.h"
#include "raport/ui/OknoTab.h"

namespace raport::ui {

namespace out = raport::output;

QString TOknoGl::BuildSummaryText() const
{
    return QString::fromStdString(raport::BuildSummaryText(generation_->results().Rows));
}

void TOknoGl::outputsGone()
{
    // Generate again; the views of results that are gone go off with their menu entries.
    GeneratedNode = nullptr;
    applyReportCommands();
}

// The view commands check the one rule themselves as well: a shortcut or an entry enabled by
// mistake must not open the results of another report under the selected one's name and grid.

void TOknoGl::BtnTabelaClick()
{
    if (!reportCommandStates(currentSelection()).table)
        return;
    const GenerationResults& r = generation_->results();
    TableViewInput in;
    in.WorkDir = WorkDir;
    in.title = editor_->title();
    in.reportType = editor_->reportType();
    in.grid = gridRows();
    in.rowRecords = r.Rows.Rows.size();
    in.editFormat = platform::utf8ToCp1250(editor_->dataFormat().toStdString());
    in.StartTime = r.StartTime;
    in.EndTime = r.EndTime;
    in.summary = BuildSummaryText();
    if (outputs_->showTable(in) == OutputResult::Regenerate)
        outputsGone();
}

void TOknoGl::BtnWykresClick()
{
    if (!reportCommandStates(currentSelection()).chart)
        return;
    const std::vector<TemplateRow> grid = gridRows();
    outputs_->showChart(editor_->title(), editor_->chartSetups(),
                        {&grid, generation_->results().Rows.Rows.size(), WorkDir.toStdString()});
}

void TOknoGl::BtnPodgladDrukujClick()
{
    // 2. Anything but the generated report with its results, as the views would show them: the
    // plain layout.
    const QTreeWidgetItem* node = selectedNode();
    const bool generated =
        node && node->data(0, RoleImage).toInt() >= 1 && reportCommandStates(currentSelection()).printResults;
    ReportTemplate t;
    templateFromControls(t, false);
    const std::array<out::ChartSetup, 2> setups = editor_->chartSetups();
    const GenerationResults& r = generation_->results();
    out::OutputInputs in;
    in.tpl = &t;
    in.start = r.StartTime;
    in.end = r.EndTime;
    in.peaks = r.peaks;
    in.workDir = WorkDir.toStdString();
    in.dataDir = DataDir.toStdString();
    in.rowRecords = r.Rows.Rows.size();
    in.chartSetups = &setups;
    if (outputs_->printReport(generated, in) == OutputResult::Regenerate)
        outputsGone();
}

} // namespace raport::ui
