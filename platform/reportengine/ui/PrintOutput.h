#pragma once
// The interactive outputs of a laid-out report: the "Opcje wydruku" dialog, printing on a
// QPrinter and the preview window.
#include <QDialog>
#include <functional>

#include "platform/reportengine/Document.h"

class QPrinter;
class QPrintPreviewWidget;
class QRadioButton;
class QSpinBox;
class QCheckBox;

namespace platform::reportengine {

// Copies, collation, duplex and the destination: preview, printer or file.
class PrintOptionsDialog : public QDialog {
public:
    enum class Destination { Preview, Printer, File };
    explicit PrintOptionsDialog(QWidget* parent = nullptr);
    Destination destination() const;
    // Applies copies, collation and duplex to `printer`.
    void apply(QPrinter& printer) const;

private:
    QRadioButton *preview_, *printer_, *file_;
    QSpinBox* copies_;
    QCheckBox *collate_, *duplex_;
};

// Prints every page on `printer`; false when the printer cannot start or `onPage` (told the
// number of each page before it is printed, from 1) answers false.
bool printDocument(const PagedDocument& doc, QPrinter& printer, const std::function<bool(int page)>& onPage = {});

// The same with a progress window "Drukowanie strony n" (its Anuluj stops the job).
bool printWithProgress(const PagedDocument& doc, QPrinter& printer, QWidget* parent);
// Lays the document out with a progress window "Generowanie strony n" for long reports.
PagedDocument paginateWithProgress(const Document& doc, QWidget* parent);

// What the preview asks of its user; empty members use the standard dialogs.
struct PreviewDialogs {
    // The PDF file to save to; empty when cancelled.
    std::function<QString(QWidget* parent)> pdfFile;
    // Sets up `printer` for printing; false when cancelled.
    std::function<bool(QPrinter& printer, QWidget* parent)> printer;
    // Tells the user that a file could not be written.
    std::function<void(QWidget* parent, const QString& error)> error;
};

// The preview window "Podgląd raportu", maximised at 100 %, with its tool bar: zoom in, zoom
// out, fit width, whole page, first, previous, next and last page with "Strona n z m", print
// and save as PDF.
QDialog* createPreview(const PagedDocument& doc, QWidget* parent = nullptr, PreviewDialogs dialogs = {});
// The preview widget inside a window made by createPreview.
QPrintPreviewWidget* previewWidget(QDialog* preview);

} // namespace platform::reportengine
