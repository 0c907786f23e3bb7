#pragma once
// The interactive outputs of a laid-out report: the "Opcje wydruku" dialog, printing on a
// QPrinter and the preview window.
#include <QDialog>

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

// Prints every page on `printer`; false when the printer cannot start.
bool printDocument(const PagedDocument& doc, QPrinter& printer);

// The preview window "Podgląd raportu", maximised at 100 %; it prints through the print dialog.
QDialog* createPreview(const PagedDocument& doc, QWidget* parent = nullptr);
// The preview widget inside a window made by createPreview.
QPrintPreviewWidget* previewWidget(QDialog* preview);

} // namespace platform::reportengine
