// The main window's Wykres command (the chart view of the last generation) and Podgląd/Drukuj
// (the generated report laid out and shown, printed or written to a file).
#include "raport/ui/OknoGl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTreeWidget>

#include <memory>

#include "platform/ansi/Cp1250.h"
#include "platform/reportengine/Writers.h"
#include "platform/reportengine/ui/PrintOutput.h"
#include "raport/output/NamedReports.h"
#include "raport/ui/DataModule.h"
#include "raport/ui/OknoWkr.h"
#include "raport/ui/UiTexts.h"

namespace raport::ui {

namespace out = raport::output;
namespace re = platform::reportengine;

namespace {

QString u(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The chart set-ups of the editor's "Wykres" page. The printed charts take the report page's
// limits where "dostępne maks" / "dostępne min" offer them.
std::array<out::ChartSetup, 2> chartSetups(const TOknoGl& w)
{
    std::array<out::ChartSetup, 2> s;
    const ChartControls* controls[2] = {&w.ChartA, &w.ChartB};
    for (size_t i = 0; i < 2; ++i) {
        const ChartControls& c = *controls[i];
        out::ChartSetup& o = s[i];
        o.showTitle = c.WysT->isChecked();
        o.title = c.Title->text();
        o.showX = c.WysX->isChecked();
        o.stepIndex = c.IncX->currentIndex();
        o.formatX = c.FormatX->text();
        o.showY = c.WysY->isChecked();
        o.log = c.Log->isChecked();
        o.autoScale = c.Auto->isChecked();
        o.autoMax = c.AutoMax->isChecked();
        o.autoMin = c.AutoMin->isChecked();
        o.max = c.CMax->isChecked() ? c.DMax->text() : c.Max->text();
        o.min = c.CMin->isChecked() ? c.DMin->text() : c.Min->text();
        o.inc = c.Inc->text();
        o.format = c.Format->text();
    }
    return s;
}

} // namespace

void TOknoGl::BtnWykresClick()
{
    delete OknoWkr; // a window left over
    std::unique_ptr<TOknoWkr> view(new TOknoWkr(services_, this));
    view->WorkDir = WorkDir;
    const std::vector<TemplateRow> grid = gridRows();
    std::string error;
    if (!view->Build(EditTitle->text(), chartSetups(*this), {&grid, Rows.Rows.size(), WorkDir.toStdString()}, error)) {
        message(QString::fromStdString(error), u(text::AppTitle).trimmed(), MsgIcon::Error);
        return;
    }
    runModal(*view);
}

void TOknoGl::BtnPodgladDrukujClick()
{
    // 2. Anything but the generated report: the plain layout.
    const QTreeWidgetItem* node = selectedNode();
    const bool generated = node && node->data(0, RoleImage).toInt() >= 1 && node == GeneratedNode;
    ReportTemplate t;
    templateFromControls(t, false);
    const out::ReportChoice choice = out::chooseReport(t, generated);

    const std::array<out::ChartSetup, 2> setups = chartSetups(*this);
    out::OutputInputs in;
    in.tpl = &t;
    in.start = StartTime;
    in.end = EndTime;
    in.peaks = PeakSettings{SummerStart, SummerEnd, WinterStart, WinterEnd, SummerPeaks, WinterPeaks};
    in.workDir = WorkDir.toStdString();
    in.dataDir = DataDir.toStdString();
    in.rowRecords = Rows.Rows.size();
    in.chartSetups = &setups;
    const out::OutputRun run = out::layoutReport(choice, in);
    if (generated && DM)
        DM->CloseTables();
    for (const raport::Message& m : run.messages)
        message(m);
    if (!run.ran) {
        // The events report's tables could not be opened: it must be generated anew.
        if (choice.report == "AlarmReport" && !run.messages.empty()) {
            GeneratedNode = nullptr;
            LockGenerate(false);
        }
        return;
    }

    // The engine's own dialogs: where the report goes, then the preview, printer or file.
    const re::PagedDocument paged = re::paginateWithProgress(run.doc, this);
    re::PrintOptionsDialog options(this);
    options.setObjectName(QStringLiteral("OpcjeWydruku"));
    if (runModal(options) != QDialog::Accepted)
        return;
    switch (options.destination()) {
    case re::PrintOptionsDialog::Destination::Preview: {
        re::PreviewDialogs asks;
        asks.pdfFile = [this](QWidget* owner) {
            return services_.files->saveFile(owner, WorkDir, QStringLiteral("Adobe Acrobat (PDF) (*.pdf)"),
                                             QStringLiteral("pdf"));
        };
        asks.printer = [this](QPrinter& printer, QWidget* owner) {
            QPrintDialog ask(&printer, owner);
            ask.setObjectName(QStringLiteral("PrintDialog"));
            return runModal(ask) == QDialog::Accepted;
        };
        asks.error = [this](QWidget*, const QString& error) { message(error, u(text::Blad), MsgIcon::Error); };
        std::unique_ptr<QDialog> preview(re::createPreview(paged, this, asks));
        runModal(*preview);
        break;
    }
    case re::PrintOptionsDialog::Destination::Printer: {
        QPrinter printer(QPrinter::HighResolution);
        options.apply(printer);
        QPrintDialog ask(&printer, this);
        ask.setObjectName(QStringLiteral("PrintDialog"));
        if (runModal(ask) == QDialog::Accepted && !re::printWithProgress(paged, printer, this) &&
            printer.printerState() != QPrinter::Aborted)
            message(QStringLiteral("Drukarka nie odpowiada."), u(text::Blad), MsgIcon::Error);
        break;
    }
    case re::PrintOptionsDialog::Destination::File: {
        const QString file = services_.files->saveFile(
            this, WorkDir,
            QStringLiteral("Adobe Acrobat (PDF) (*.pdf);;Web Page (HTML) (*.html *.htm);;Text (TXT) (*.txt)"),
            QStringLiteral("pdf"));
        if (file.isEmpty())
            return;
        QString error;
        if (!re::writeByExtension(run.doc, paged, file, &error))
            message(error, u(text::Blad), MsgIcon::Error);
        break;
    }
    }
}

} // namespace raport::ui
