/*
 * Builds the interactive side of report output on Qt's printing classes. printDocument paints each
 * laid-out page through renderPage on one QPainter. printWithProgress and paginateWithProgress
 * wrap printing and layout in a JobProgress window, which stays hidden for the first half second
 * and pumps events only once it is shown. createPreview builds a dialog around a
 * QPrintPreviewWidget that repaints every page from its own copy of the document. Its tool bar
 * actions change the zoom or page and then run one refresh lambda that updates the labels and
 * which buttons are enabled. Printing and saving as PDF go through the PreviewDialogs callbacks
 * when they are set, or through the standard Qt dialogs when they are not.
 */
#include "platform/reportengine/ui/PrintOutput.h"
#include "platform/reportengine/Render.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QFormLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>
#include <memory>

namespace platform::reportengine {

// The widgets are created without parents; the layout installed on the dialog at the end reparents
// them, so the dialog owns them. Preview starts checked, so destination() answers Preview unless
// the user picks another target.
PrintOptionsDialog::PrintOptionsDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Opcje wydruku"));
    auto* form = new QFormLayout;
    preview_ = new QRadioButton(QStringLiteral("Podgląd"));
    printer_ = new QRadioButton(QStringLiteral("Drukarka"));
    file_ = new QRadioButton(QStringLiteral("Plik"));
    preview_->setChecked(true);
    copies_ = new QSpinBox;
    // The lower bound of 1 keeps setCopyCount from ever getting zero copies.
    copies_->setRange(1, 999);
    collate_ = new QCheckBox;
    duplex_ = new QCheckBox;
    auto* dest = new QVBoxLayout;
    dest->addWidget(preview_);
    dest->addWidget(printer_);
    dest->addWidget(file_);
    form->addRow(QStringLiteral("Cel"), dest);
    form->addRow(QStringLiteral("Kopie"), copies_);
    form->addRow(QStringLiteral("Sortuj kopie"), collate_);
    form->addRow(QStringLiteral("Dwustronnie"), duplex_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addWidget(buttons);
}

PrintOptionsDialog::Destination PrintOptionsDialog::destination() const
{
    // Printer is tested first, then File; any other state falls back to Preview.
    return printer_->isChecked() ? Destination::Printer : file_->isChecked() ? Destination::File : Destination::Preview;
}

void PrintOptionsDialog::apply(QPrinter& printer) const
{
    printer.setCopyCount(copies_->value());
    printer.setCollateCopies(collate_->isChecked());
    // Only two duplex modes are offered: DuplexAuto when the box is checked, DuplexNone otherwise.
    printer.setDuplex(duplex_->isChecked() ? QPrinter::DuplexAuto : QPrinter::DuplexNone);
}

bool printDocument(const PagedDocument& doc, QPrinter& printer, const std::function<bool(int page)>& onPage)
{
    // A report without a title still gets a non-empty job name.
    printer.setDocName(doc.title.isEmpty() ? QStringLiteral("Rave Report") : doc.title);
    printer.setPageSize(doc.pageSize);
    printer.setPageOrientation(doc.orientation);
    // Full-page mode puts the painter's origin at the paper's corner rather than at the printable
    // area, so positions from renderPage are measured from the paper edge.
    printer.setFullPage(true);
    QPainter painter;
    // When the printer cannot start, false is returned before onPage is called or any page is
    // drawn.
    if (!painter.begin(&printer))
        return false;
    for (int i = 0; i < int(doc.pages.size()); ++i) {
        // The callback gets 1-based numbers before each page is drawn; for 3 pages it sees 1, 2,
        // 3. A false answer aborts the print run and returns false at once.
        if (onPage && !onPage(i + 1)) {
            printer.abort();
            return false;
        }
        // newPage runs only between pages, so N pages give N-1 page breaks and no blank page at
        // the end.
        if (i > 0)
            printer.newPage();
        renderPage(doc, i, painter);
    }
    // The result is whether the painter finished cleanly. An empty page list draws nothing but
    // still returns end()'s answer.
    return painter.end();
}

namespace {

// The progress window of a long job; it shows itself only when the job takes a while.
class JobProgress {
public:
    // pages becomes the dialog's maximum; 0 stands for a job of unknown length. An empty cancel
    // text and the null cancel button below leave a non-cancellable job with no button.
    JobProgress(QWidget* parent, int pages, bool cancellable)
        : dialog_(QString(), cancellable ? QStringLiteral("Anuluj") : QString(), 0, pages, parent)
    {
        dialog_.setObjectName(QStringLiteral("Status"));
        dialog_.setWindowTitle(QStringLiteral("Status"));
        dialog_.setWindowModality(Qt::WindowModal);
        // Without these two settings, reaching the maximum would reset or hide the window while
        // the job is still running.
        dialog_.setAutoReset(false);
        dialog_.setAutoClose(false);
        if (!cancellable)
            dialog_.setCancelButton(nullptr);
        // With the maximum delay, QProgressDialog never pops itself up; page() alone decides when
        // to show the window, using its own clock.
        dialog_.setMinimumDuration(std::numeric_limits<int>::max());
        dialog_.hide();
        // The 500 ms delay is counted from the construction of the object, that is from the start
        // of the job.
        clock_.start();
    }
    // False when the user stopped the job.
    bool page(const QString& text, int n)
    {
        // text carries a %1 placeholder, which is filled with the page number.
        dialog_.setLabelText(text.arg(n));
        // With a maximum of 0 the bar is left alone. Otherwise the value n-1 counts the pages
        // already done, capped at the maximum; for 10 pages, page 4 shows 3 of 10.
        if (dialog_.maximum() > 0)
            dialog_.setValue(std::min(n - 1, dialog_.maximum()));
        // The first call after 500 ms shows the window, so short jobs never show it.
        if (!dialog_.isVisible() && clock_.elapsed() >= 500)
            dialog_.show();
        // Events are processed only while the window is visible, so it can repaint and take a
        // click on Anuluj. A hidden job never re-enters the event loop.
        if (dialog_.isVisible())
            QCoreApplication::processEvents();
        // wasCanceled stays true after a click, so every later page also answers false.
        return !dialog_.wasCanceled();
    }

private:
    QProgressDialog dialog_;
    QElapsedTimer clock_;
};

} // namespace

bool printWithProgress(const PagedDocument& doc, QPrinter& printer, QWidget* parent)
{
    JobProgress progress(parent, int(doc.pages.size()), true);
    return printDocument(doc, printer,
                         [&progress](int page) { return progress.page(QStringLiteral("Drukowanie strony %1"), page); });
}

PagedDocument paginateWithProgress(const Document& doc, QWidget* parent)
{
    JobProgress progress(parent, 0, false);
    // The callback's result is not used: layout cannot be stopped, and the window only reports
    // progress.
    return paginate(doc, [&progress](int page) { progress.page(QStringLiteral("Generowanie strony %1"), page); });
}

QDialog* createPreview(const PagedDocument& doc, QWidget* parent, PreviewDialogs dialogs)
{
    // The window is returned without being shown, parented to parent; nothing here makes it delete
    // itself when closed.
    auto* dlg = new QDialog(parent);
    dlg->setWindowTitle(QStringLiteral("Podgląd raportu"));
    // QPrintPreviewWidget holds only a raw pointer to this printer. The shared_ptr copied into the
    // paint handler ties the printer's life to that connection, which lives as long as dlg.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setPageSize(doc.pageSize);
    printer->setPageOrientation(doc.orientation);
    printer->setFullPage(true);
    auto* view = new QPrintPreviewWidget(printer.get(), dlg);
    view->setObjectName(QStringLiteral("preview"));
    // The view starts at a custom 100 % zoom, which refresh then shows as "100 %".
    view->setZoomMode(QPrintPreviewWidget::CustomZoom);
    view->setZoomFactor(1.0);
    // The document is captured by value, so the preview can still repaint after the caller's
    // PagedDocument is gone. The handler draws every page again each time the widget asks for a
    // repaint.
    QObject::connect(view, &QPrintPreviewWidget::paintRequested, dlg, [doc, printer](QPrinter* p) {
        (void)printer; // kept alive with the window
        QPainter painter(p);
        for (int i = 0; i < int(doc.pages.size()); ++i) {
            if (i > 0)
                p->newPage();
            renderPage(doc, i, painter);
        }
    });

    auto* bar = new QToolBar(dlg);
    bar->setObjectName(QStringLiteral("previewTools"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QStyle* style = dlg->style();
    // The tool tip gets the shortcut in the platform's own notation; with an empty key sequence it
    // is just the text.
    auto action = [bar](const char* name, const QString& text, const QIcon& icon, const QKeySequence& key) {
        QAction* a = bar->addAction(icon, text);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(key.isEmpty() ? text : text + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + ')');
        a->setShortcut(key);
        return a;
    };
    QAction* print = action("print", QStringLiteral("Drukuj"), style->standardIcon(QStyle::SP_DialogOkButton),
                            QKeySequence::Print);
    QAction* savePdf = action("savePdf", QStringLiteral("Zapisz jako PDF"),
                              style->standardIcon(QStyle::SP_DialogSaveButton), QKeySequence::Save);
    bar->addSeparator();
    QAction* zoomOut = action("zoomOut", QStringLiteral("Pomniejsz"), QIcon(), QKeySequence::ZoomOut);
    auto* zoomLabel = new QLabel;
    zoomLabel->setObjectName(QStringLiteral("zoomLabel"));
    zoomLabel->setAlignment(Qt::AlignCenter);
    // Width is reserved for the widest text, " 1000 % ", so the bar does not shift as the zoom
    // changes.
    zoomLabel->setMinimumWidth(zoomLabel->fontMetrics().horizontalAdvance(QStringLiteral(" 1000 % ")));
    bar->addWidget(zoomLabel);
    QAction* zoomIn = action("zoomIn", QStringLiteral("Powiększ"), QIcon(), QKeySequence::ZoomIn);
    QAction* fitWidth = action("fitWidth", QStringLiteral("Szerokość strony"), QIcon(), QKeySequence());
    QAction* fitPage = action("fitPage", QStringLiteral("Cała strona"), QIcon(), QKeySequence());
    bar->addSeparator();
    QAction* first = action("firstPage", QStringLiteral("Pierwsza"), style->standardIcon(QStyle::SP_MediaSkipBackward),
                            QKeySequence(Qt::CTRL | Qt::Key_Home));
    QAction* previous = action("previousPage", QStringLiteral("Poprzednia"),
                               style->standardIcon(QStyle::SP_MediaSeekBackward), QKeySequence(Qt::Key_PageUp));
    auto* pageLabel = new QLabel;
    pageLabel->setObjectName(QStringLiteral("pageLabel"));
    pageLabel->setAlignment(Qt::AlignCenter);
    bar->addWidget(pageLabel);
    QAction* next = action("nextPage", QStringLiteral("Następna"), style->standardIcon(QStyle::SP_MediaSeekForward),
                           QKeySequence(Qt::Key_PageDown));
    QAction* last = action("lastPage", QStringLiteral("Ostatnia"), style->standardIcon(QStyle::SP_MediaSkipForward),
                           QKeySequence(Qt::CTRL | Qt::Key_End));
    // The page buttons show their pictures only (their names are in the tool tips), so the whole
    // bar fits a window of ordinary width.
    for (QAction* a : {first, previous, next, last})
        if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a)))
            b->setToolButtonStyle(Qt::ToolButtonIconOnly);

    // Zoom steps of 25 % between 10 % and 1000 %.
    auto zoomBy = [view](double step) {
        // The view is switched to custom zoom first, so it leaves any fit-width or fit-page mode
        // before the new factor is set.
        view->setZoomMode(QPrintPreviewWidget::CustomZoom);
        // The factor is clamped to 0.1..10: 0.2 minus 0.25 gives 0.1, and 9.9 plus 0.25 gives 10.
        view->setZoomFactor(std::clamp(view->zoomFactor() + step, 0.1, 10.0));
    };
    QObject::connect(zoomIn, &QAction::triggered, view, [zoomBy] { zoomBy(0.25); });
    QObject::connect(zoomOut, &QAction::triggered, view, [zoomBy] { zoomBy(-0.25); });
    QObject::connect(fitWidth, &QAction::triggered, view, &QPrintPreviewWidget::fitToWidth);
    QObject::connect(fitPage, &QAction::triggered, view, &QPrintPreviewWidget::fitInView);
    QObject::connect(first, &QAction::triggered, view, [view] { view->setCurrentPage(1); });
    // Refresh disables previous and next at the ends, and disabled actions ignore their shortcuts,
    // so the page number stays within 1..pageCount.
    QObject::connect(previous, &QAction::triggered, view, [view] { view->setCurrentPage(view->currentPage() - 1); });
    QObject::connect(next, &QAction::triggered, view, [view] { view->setCurrentPage(view->currentPage() + 1); });
    QObject::connect(last, &QAction::triggered, view, [view] { view->setCurrentPage(view->pageCount()); });
    auto refresh = [=] {
        const int page = view->currentPage(), pages = view->pageCount();
        pageLabel->setText(QStringLiteral(" Strona %1 z %2 ").arg(page).arg(pages));
        zoomLabel->setText(QStringLiteral("%1 %").arg(qRound(view->zoomFactor() * 100)));
        first->setEnabled(page > 1);
        previous->setEnabled(page > 1);
        next->setEnabled(page < pages);
        last->setEnabled(page < pages);
        zoomIn->setEnabled(view->zoomFactor() < 10.0);
        // The 1e-9 tolerance makes a factor within rounding of 0.1 count as the minimum, so zoom
        // out is disabled there.
        zoomOut->setEnabled(view->zoomFactor() > 0.1 + 1e-9);
    };
    QObject::connect(view, &QPrintPreviewWidget::previewChanged, dlg, refresh);
    // These connections are made after the ones above, and Qt calls slots in connection order, so
    // refresh sees the zoom or page that the action has just set.
    for (QAction* a : {zoomIn, zoomOut, fitWidth, fitPage, first, previous, next, last})
        QObject::connect(a, &QAction::triggered, dlg, refresh);

    // A fresh high-resolution printer is used rather than the preview's. printDocument then sets
    // the document's page size and orientation on it after the dialog.
    QObject::connect(print, &QAction::triggered, dlg, [dlg, doc, dialogs] {
        QPrinter target(QPrinter::HighResolution);
        bool ok = false;
        if (dialogs.printer) {
            ok = dialogs.printer(target, dlg);
        } else {
            QPrintDialog ask(&target, dlg);
            ok = ask.exec() == QDialog::Accepted;
        }
        if (ok)
            printWithProgress(doc, target, dlg);
    });
    QObject::connect(savePdf, &QAction::triggered, dlg, [dlg, doc, dialogs] {
        QString file = dialogs.pdfFile
                           ? dialogs.pdfFile(dlg)
                           : QFileDialog::getSaveFileName(dlg, QStringLiteral("Zapisz jako PDF"), QString(),
                                                          QStringLiteral("Adobe Acrobat (PDF) (*.pdf)"));
        if (file.isEmpty())
            return;
        // A name without a suffix gets ".pdf", so "report" becomes "report.pdf". A name with
        // another suffix, such as "report.txt", is passed to writePdf unchanged.
        if (QFileInfo(file).suffix().isEmpty())
            file += QStringLiteral(".pdf");
        QString error;
        // Success returns without a message; only a failure reaches the error callback or the
        // message box.
        if (writePdf(doc, file, &error))
            return;
        if (dialogs.error)
            dialogs.error(dlg, error);
        else
            QMessageBox::critical(dlg, QStringLiteral("Błąd"), error);
    });

    auto* layout = new QVBoxLayout(dlg);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(view);
    // One call up front fills both labels and sets the buttons before the first previewChanged.
    refresh();
    // The window state is set to maximised, which applies once the window is shown.
    dlg->setWindowState(Qt::WindowMaximized);
    return dlg;
}

QPrintPreviewWidget* previewWidget(QDialog* preview)
{
    // The lookup depends on the object name "preview" set in createPreview; renaming the widget
    // there makes this return null. A null window also gives null.
    return preview ? preview->findChild<QPrintPreviewWidget*>(QStringLiteral("preview")) : nullptr;
}

} // namespace platform::reportengine
