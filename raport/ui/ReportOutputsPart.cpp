/*
 * Shows and writes the last generation's results. showTable and showChart each build a fresh view
 * window, fill it and run it modally, or tell the failure instead. printReport chooses and lays
 * out the report and tells the layout's messages. It then paginates once and passes the pages
 * through the print options dialog to a preview, a printer or a file. Regenerate goes back to the
 * caller only when a table could not be filled for a kind whose view does not read the data
 * module, or when the events layout failed with messages. The views are held by QPointer, so a
 * window already destroyed reads as null.
 */
#include "raport/ui/ReportOutputsPart.h"
#include "raport/ui/QtText.h"

#include <QPrintDialog>
#include <QPrinter>

#include <memory>

#include "platform/reportengine/Writers.h"
#include "platform/reportengine/ui/PrintOutput.h"
#include "raport/core/WorkTable.h"
#include "raport/output/NamedReports.h"
#include "raport/ui/DataModule.h"
#include "raport/ui/OknoTab.h"
#include "raport/ui/OknoWkr.h"
#include "raport/ui/UiTexts.h"

namespace raport::ui {

namespace out = raport::output;
namespace re = platform::reportengine;

OutputResult ReportOutputsPart::showTable(const TableViewInput& in)
{
    // If the window is already gone, the QPointer is null and this delete does nothing.
    delete table_; // a window left over
    // The unique_ptr destroys the window on every return path, after which table_ reads null.
    std::unique_ptr<TOknoTab> w(new TOknoTab(host_.services(), host_.hostWindow()));
    table_ = w.get();
    std::string error;
    // On failure the box names the work table as the program folder joined with kWorkTableFile.
    if (!w->Fill(in, error)) {
        const QString failed =
            u(raport::text::TempFileFailed) + in.WorkDir + QString::fromLatin1(raport::kWorkTableFile);
        // For such a kind, the box names only the file and the caller learns that the results must
        // be generated anew. Otherwise the engine's error is added and the results stay usable.
        if (!reportKind(in.reportType).viewReadsDataModule) {
            host_.message(failed, u(text::Blad), MsgIcon::Error);
            return OutputResult::Regenerate;
        }
        // What could not be read, then the engine's own words.
        host_.message(failed + QLatin1Char('\n') + QString::fromStdString(error), u(text::Blad), MsgIcon::Error);
        return OutputResult::Done;
    }
    w->exec();
    return OutputResult::Done;
}

void ReportOutputsPart::showChart(const QString& title, const std::array<out::ChartSetup, 2>& setups,
                                  const out::ChartRows& rows)
{
    delete chart_; // a window left over
    std::unique_ptr<TOknoWkr> view(new TOknoWkr(host_.services(), host_.hostWindow()));
    chart_ = view.get();
    // The chart window gets the program folder before Build runs.
    view->WorkDir = host_.programFolder();
    std::string error;
    if (!view->Build(title, setups, rows, error)) {
        host_.message(QString::fromStdString(error), u(text::AppTitle).trimmed(), MsgIcon::Error);
        return;
    }
    host_.runModal(*view);
}

OutputResult ReportOutputsPart::printReport(bool generated, const out::OutputInputs& in)
{
    QWidget* owner = host_.hostWindow();
    // The generated flag decides whether the generated report's layout or the plain layout is
    // used.
    const out::ReportChoice choice = out::chooseReport(*in.tpl, generated);
    const out::OutputRun run = out::layoutReport(choice, in);
    // For a generated report, the data module's tables are closed after layout and before any
    // message or dialog.
    if (TDM* dm = host_.dataModule(); generated && dm)
        dm->CloseTables();
    for (const raport::Message& m : run.messages)
        host_.tell(m);
    if (!run.ran) {
        // The events report's tables could not be opened: it must be generated anew.
        if (choice.layout == OutputLayout::Events && !run.messages.empty())
            return OutputResult::Regenerate;
        return OutputResult::Done;
    }

    // The engine's own dialogs: where the report goes, then the preview, printer or file.
    const re::PagedDocument paged = re::paginateWithProgress(run.doc, owner);
    re::PrintOptionsDialog options(owner);
    options.setObjectName(QStringLiteral("OpcjeWydruku"));
    // If the options are cancelled, nothing is shown or written.
    if (host_.runModal(options) != QDialog::Accepted)
        return OutputResult::Done;
    // The program folder is where both the preview's PDF export and the file dialog start.
    const QString workDir = host_.programFolder();
    switch (options.destination()) {
    case re::PrintOptionsDialog::Destination::Preview: {
        re::PreviewDialogs asks;
        asks.pdfFile = [this, workDir](QWidget* from) {
            return host_.services().files->saveFile(from, workDir, QStringLiteral("Adobe Acrobat (PDF) (*.pdf)"),
                                                    QStringLiteral("pdf"));
        };
        // The preview's print request succeeds only when the print dialog is accepted.
        asks.printer = [this](QPrinter& printer, QWidget* from) {
            QPrintDialog ask(&printer, from);
            ask.setObjectName(QStringLiteral("PrintDialog"));
            return host_.runModal(ask) == QDialog::Accepted;
        };
        asks.error = [this](QWidget*, const QString& error) { host_.message(error, u(text::Blad), MsgIcon::Error); };
        // The unique_ptr deletes the preview when the modal run ends.
        std::unique_ptr<QDialog> preview(re::createPreview(paged, owner, asks));
        host_.runModal(*preview);
        break;
    }
    case re::PrintOptionsDialog::Destination::Printer: {
        QPrinter printer(QPrinter::HighResolution);
        // The chosen options are applied to the printer before the print dialog opens, so that the
        // dialog starts from them.
        options.apply(printer);
        QPrintDialog ask(&printer, owner);
        ask.setObjectName(QStringLiteral("PrintDialog"));
        // Evaluation short-circuits: printing runs only after Accept. A failed print is reported
        // only when the printer state is not Aborted.
        if (host_.runModal(ask) == QDialog::Accepted && !re::printWithProgress(paged, printer, owner) &&
            printer.printerState() != QPrinter::Aborted)
            host_.message(QStringLiteral("Drukarka nie odpowiada."), u(text::Blad), MsgIcon::Error);
        break;
    }
    case re::PrintOptionsDialog::Destination::File: {
        // The filter offers PDF, HTML and TXT, with "pdf" as the default extension.
        const QString file = host_.services().files->saveFile(
            owner, workDir,
            QStringLiteral("Adobe Acrobat (PDF) (*.pdf);;Web Page (HTML) (*.html *.htm);;Text (TXT) (*.txt)"),
            QStringLiteral("pdf"));
        // An empty name means no file was chosen, so nothing is written.
        if (file.isEmpty())
            return OutputResult::Done;
        QString error;
        // The writer receives both the laid-out document and its pages.
        if (!re::writeByExtension(run.doc, paged, file, &error))
            host_.message(error, u(text::Blad), MsgIcon::Error);
        break;
    }
    }
    return OutputResult::Done;
}

} // namespace raport::ui
