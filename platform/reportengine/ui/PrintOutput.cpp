#include "platform/reportengine/ui/PrintOutput.h"
#include "platform/reportengine/Render.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <memory>

namespace platform::reportengine {

PrintOptionsDialog::PrintOptionsDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Opcje wydruku"));
    auto* form = new QFormLayout;
    preview_ = new QRadioButton(QStringLiteral("Podgląd"));
    printer_ = new QRadioButton(QStringLiteral("Drukarka"));
    file_ = new QRadioButton(QStringLiteral("Plik"));
    preview_->setChecked(true);
    copies_ = new QSpinBox;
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
    return printer_->isChecked() ? Destination::Printer : file_->isChecked() ? Destination::File : Destination::Preview;
}

void PrintOptionsDialog::apply(QPrinter& printer) const
{
    printer.setCopyCount(copies_->value());
    printer.setCollateCopies(collate_->isChecked());
    printer.setDuplex(duplex_->isChecked() ? QPrinter::DuplexAuto : QPrinter::DuplexNone);
}

bool printDocument(const PagedDocument& doc, QPrinter& printer)
{
    printer.setDocName(doc.title.isEmpty() ? QStringLiteral("Rave Report") : doc.title);
    printer.setPageSize(doc.pageSize);
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    for (int i = 0; i < int(doc.pages.size()); ++i) {
        if (i > 0)
            printer.newPage();
        renderPage(doc, i, painter);
    }
    return painter.end();
}

QDialog* createPreview(const PagedDocument& doc, QWidget* parent)
{
    auto* dlg = new QDialog(parent);
    dlg->setWindowTitle(QStringLiteral("Podgląd raportu"));
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setPageSize(doc.pageSize);
    printer->setFullPage(true);
    auto* view = new QPrintPreviewWidget(printer.get(), dlg);
    view->setObjectName(QStringLiteral("preview"));
    view->setZoomMode(QPrintPreviewWidget::CustomZoom);
    view->setZoomFactor(1.0);
    QObject::connect(view, &QPrintPreviewWidget::paintRequested, dlg, [doc, printer](QPrinter* p) {
        (void)printer; // kept alive with the window
        QPainter painter(p);
        for (int i = 0; i < int(doc.pages.size()); ++i) {
            if (i > 0)
                p->newPage();
            renderPage(doc, i, painter);
        }
    });
    auto* print = new QPushButton(QStringLiteral("Drukuj"));
    QObject::connect(print, &QPushButton::clicked, dlg, [dlg, doc] {
        QPrinter target(QPrinter::HighResolution);
        QPrintDialog ask(&target, dlg);
        if (ask.exec() == QDialog::Accepted)
            printDocument(doc, target);
    });
    auto* layout = new QVBoxLayout(dlg);
    layout->addWidget(print);
    layout->addWidget(view);
    dlg->setWindowState(Qt::WindowMaximized);
    return dlg;
}

QPrintPreviewWidget* previewWidget(QDialog* preview)
{
    return preview ? preview->findChild<QPrintPreviewWidget*>(QStringLiteral("preview")) : nullptr;
}

} // namespace platform::reportengine
