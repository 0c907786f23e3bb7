/*
 * Replays laid-out pages on a painter and writes them as PDF. renderPage scales the painter from
 * points to device pixels and draws each text, line and picture operation of one page. writePdf
 * opens a QSaveFile and drives a QPdfWriter, which uses the document's page size and orientation
 * with zero margins. It renders the pages in order and then commits the file.
 */
#include "platform/reportengine/Render.h"
#include "platform/reportengine/Fonts.h"

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgRenderer>

namespace platform::reportengine {

namespace {

Qt::Alignment qtAlign(Align a)
{
    switch (a) {
    // Every draw operation holds one line of text, so only its horizontal alignment varies; it
    // always hangs from the top of its rect.
    case Align::Right: return Qt::AlignRight | Qt::AlignTop;
    case Align::Center: return Qt::AlignHCenter | Qt::AlignTop;
    case Align::Left: break;
    }
    return Qt::AlignLeft | Qt::AlignTop;
}

} // namespace

void renderPage(const PagedDocument& doc, int index, QPainter& painter)
{
    // An index out of range draws nothing.
    if (index < 0 || index >= int(doc.pages.size()))
        return;
    QPaintDevice* device = painter.device();
    const double dpi = device ? device->logicalDpiY() : 72.0;
    painter.save();
    // At 300 dpi the painter scales by 300/72, about 4.17, so each page point covers that many
    // device pixels.
    painter.scale(device ? device->logicalDpiX() / 72.0 : 1.0, dpi / 72.0);
    // Under the scale a font must be sized in the device's points turned back to page points.
    const double fontScale = 72.0 / dpi;
    QPen pen(Qt::black);
    // The pen is half a point wide and scales with the painter.
    pen.setWidthF(0.5);
    painter.setPen(pen);
    for (const DrawOp& op : doc.pages[size_t(index)].ops) {
        switch (op.kind) {
        case DrawOp::Kind::Text:
            painter.setFont(reportFont(op.style, fontScale));
            // Text is not clipped, so a line a little wider than its rect still shows whole.
            painter.drawText(op.rect, int(qtAlign(op.align)) | Qt::TextDontClip, op.text);
            break;
        case DrawOp::Kind::Line:
            painter.drawLine(op.rect.topLeft(), op.rect.topRight());
            break;
        case DrawOp::Kind::Picture:
            // A bad index, an empty image or SVG data that does not parse leaves the picture's
            // space blank.
            if (op.picture >= 0 && op.picture < int(doc.pictures.size()) && !doc.pictures[size_t(op.picture)].isEmpty()) {
                QSvgRenderer svg(doc.pictures[size_t(op.picture)]);
                if (svg.isValid())
                    svg.render(&painter, op.rect);
            }
            break;
        }
    }
    // The restore undoes the scale and pen, leaving the caller's painter as it was.
    painter.restore();
}

bool writePdf(const PagedDocument& doc, const QString& file, QString* error)
{
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        if (error)
            *error = out.errorString();
        return false;
    }
    {
        QPdfWriter pdf(&out);
        pdf.setTitle(doc.title);
        pdf.setCreator(QStringLiteral("Raport"));
        // Zero margins, because the page operations already include the document's margins.
        pdf.setPageLayout(QPageLayout(doc.pageSize, doc.orientation, QMarginsF()));
        QPainter painter;
        if (!painter.begin(&pdf)) {
            // The temporary file is dropped, so the existing file at that path stays untouched.
            out.cancelWriting();
            if (error)
                *error = QStringLiteral("cannot start the PDF writer");
            return false;
        }
        for (int i = 0; i < int(doc.pages.size()); ++i) {
            // The writer already holds the first page; each later page is opened before it is
            // drawn.
            if (i > 0)
                pdf.newPage();
            renderPage(doc, i, painter);
        }
        painter.end();
    }
    // The inner block has ended the painter and destroyed the writer before this line, so the
    // commit replaces the target only with complete output.
    if (!out.commit()) {
        if (error)
            *error = out.errorString();
        return false;
    }
    return true;
}

} // namespace platform::reportengine
