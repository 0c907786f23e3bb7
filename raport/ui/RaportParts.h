#pragma once
// The parts around the report program's main window. The frame (TOknoGl) holds the pages, the
// menus and tool bars and wires their commands; each concern that a dialog works on sits behind
// one small interface here, so that no dialog sees the main window itself.
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <exception>
#include <optional>

#include "raport/core/Accumulators.h"
#include "raport/core/PeakZones.h"
#include "raport/core/Template.h"
#include "raport/ui/UiServices.h"

class QDialog;
class QWidget;

namespace raport {
struct Message;
}
namespace raport::output {
struct ChartRows;
struct ChartSetup;
struct OutputInputs;
} // namespace raport::output

namespace raport::ui {

struct TableViewInput;

class TDM;
class TDlgWykonuje;

class ReportNodes;
class TemplateVariables;
class TemplateEventLists;
class StartupHint;

// What every dialog asks of the frame: the parent of its boxes, the desktop, the program's
// folders and the parts it works on.
class RaportHost {
public:
    virtual ~RaportHost();

    // Parent of the dialogs and of message boxes.
    virtual QWidget* hostWindow() = 0;
    virtual const RaportServices& services() const = 0;
    virtual void message(const QString& text, const QString& caption, MsgIcon icon) = 0;
    // A Yes/No question under "Uwaga".
    virtual MsgResult ask(const QString& text, MsgResult defaultButton) = 0;
    // A message of the report core, its line ends made the box's.
    void tell(const raport::Message& m);
    // QDialog::Accepted or Rejected.
    virtual int runModal(QDialog& d) = 0;
    // The folder browser whose OK needs a file matching `pattern` in the folder: the folder
    // chosen, or an empty text when cancelled.
    virtual QString selectFolder(QWidget* owner, const QString& initial, const QString& pattern,
                                 const QString& title) = 0;
    // Folders with a trailing "/": the program's (RAPORT.INI, "~temp.db"), the report
    // configuration's (raport.drz, the templates) and the selected report's data folder.
    virtual const QString& programFolder() const = 0;
    virtual const QString& configFolder() const = 0;
    virtual const QString& dataFolder() const = 0;
    virtual const QString& buildDate() const = 0;

    virtual ReportNodes& reportNodes() = 0;
    virtual TemplateVariables& templateVariables() = 0;
    virtual TemplateEventLists& templateEventLists() = 0;
    virtual StartupHint& startupHint() = 0;
    // The data module and the progress window, created after the main window; null until then.
    virtual TDM* dataModule() = 0;
    virtual TDlgWykonuje* progressWindow() = 0;

    // Exceptions never cross the event loop: the user sees them as the message loop showed them.
    template <class F>
    void guarded(F&& f)
    {
        try {
            f();
        } catch (const std::exception& e) {
            message(QString::fromLocal8Bit(e.what()), QStringLiteral("Raport"), MsgIcon::Error);
        }
    }
};

// The report tree as its node dialogs see it: the fields a dialog trades with the tree (a
// node's name, template file and data folder) and the rule that a template file belongs to one
// report only.
class ReportNodes {
public:
    virtual ~ReportNodes();
    virtual QString nodeName() const = 0;
    virtual void setNodeName(const QString& name) = 0;
    // The bare file name while a node dialog is open.
    virtual QString nodeTemplateFile() const = 0;
    virtual void setNodeTemplateFile(const QString& file) = 0;
    virtual QString nodeDataFolder() const = 0;
    virtual void setNodeDataFolder(const QString& folder) = 0;
    // The node's template file is used by no other report; with `newNode` false the selected
    // report's own file is allowed.
    virtual bool isTemplateFileUnique(bool newNode) const = 0;
};

// The template's variable grid as the variable browser fills it.
class TemplateVariables {
public:
    virtual ~TemplateVariables();
    // Whether a row may be added now (the page "Parametry raportu" is shown).
    virtual bool variablePageActive() const = 0;
    virtual void addVariableRow(int64_t id, const QString& name, const QString& unit, const QString& descript) = 0;
};

enum class EventList { Alarms, Priorities, Groups };

// The lists of the selected report's Alarm table as the template page "Zdarzenia" holds them.
class TemplateEventLists {
public:
    virtual ~TemplateEventLists();
    // The items of one list in the order shown.
    virtual QStringList items(EventList list) const = 0;
};

// RAPORT.INI's switch of the start-up hint: 1 when it is not shown at the start.
class StartupHint {
public:
    virtual ~StartupHint();
    virtual int hintOff() const = 0;
    virtual void setHintOff(int off) = 0;
};

// What the commands Tabela, Wykres and Podgląd/Drukuj do with the results of the last
// generation. Regenerate: the results are gone, the report must be generated anew.
enum class OutputResult { Done, Regenerate };

class ReportOutputs {
public:
    virtual ~ReportOutputs();
    // The table view, modally.
    virtual OutputResult showTable(const TableViewInput& in) = 0;
    // The chart view, modally; an error in the set-ups is told and nothing is shown.
    virtual void showChart(const QString& title, const std::array<raport::output::ChartSetup, 2>& setups,
                           const raport::output::ChartRows& rows) = 0;
    // The report of `in.tpl` (the generated one when `generated`, else the plain layout) through
    // the print options to the preview, a printer or a file.
    virtual OutputResult printReport(bool generated, const raport::output::OutputInputs& in) = 0;
};

// What the last generation left for the output commands. A run refused for its range or its
// grid leaves the row records, the interval and the peaks as they were; an events run has no
// grid and no interval and keeps those of the run before. The time range is the one last read.
struct GenerationResults {
    // The row records; its EvalError is the evaluator's error flag.
    raport::ReportRows Rows;
    raport::TimeMs StartTime = 0, EndTime = 0;
    raport::TimeMs Interval = 0; // aggregation interval; 0 = every time stamp
    raport::TimeMs Gap = 0;      // Interval + 1 ms, or 0
    raport::TimeMs IntervalStart = 0, NextBoundary = 0;
    // Statement seasons and peaks, taken by the last statement run.
    raport::PeakSettings peaks;
    // The last run that went ahead ended with the report's results. Down from the start of a run
    // until it ends so: a run stopped by an error (or by an exception) leaves nothing to view or
    // print, for its own report or any other, until a run succeeds.
    bool available = false;
};

// The window's side of the Generate command: the controls it reads and the states it shows.
class GenerationWindow {
public:
    virtual ~GenerationWindow();
    // The start time, the end time (from the end pickers or the period); false with the
    // conversion message when the period's days are not a number.
    virtual bool readTimeRange(raport::TimeMs& start, raport::TimeMs& end, QString* error) const = 0;
    // The report type, the period, the grid rows and the peak times.
    virtual raport::ReportTemplate generationInput() const = 0;
    // Generate's own switch, whatever a busy window shows.
    virtual bool generateReleased() const = 0;
    virtual void lockGenerate(bool lock) = 0;
    // The inputs and Generate held while the reader runs.
    virtual void setBusy(bool busy) = 0;
    // A run is over, whatever it did: the window is active again and the selected report is the
    // generated one.
    virtual void generationEnded() = 0;
    // Tabela and Wykres as the run leaves them; an empty one stays as it is.
    virtual void showViews(std::optional<bool> table, std::optional<bool> chart) = 0;
};

// The Generate command: checks the time range and the grid, runs the reader of the report type
// into "~temp.db" with the progress window shown, and keeps what the output commands read.
class ReportGeneration {
public:
    virtual ~ReportGeneration();
    virtual void generate() = 0;
    virtual const GenerationResults& results() const = 0;
};

} // namespace raport::ui
