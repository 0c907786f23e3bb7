/*
 * Writes reports to files. toHtml walks the Document's blocks directly, and toText reads the
 * laid-out pages, placing each text operation by character column. writeByExtension picks PDF,
 * HTML or text from the file's suffix and paginates only for PDF and text. Every file goes through
 * a QSaveFile, so a failed write leaves the target as it was.
 */
#include "platform/reportengine/Writers.h"
#include "platform/reportengine/Render.h"

#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <map>

namespace platform::reportengine {

namespace {

const char* alignCss(Align a)
{
    switch (a) {
    case Align::Right: return "right";
    case Align::Center: return "center";
    case Align::Left: break;
    }
    return "left";
}

QString escaped(const QString& s)
{
    // The text is escaped first, so the inserted <br> tags stay markup.
    return s.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"));
}

// The SVG document without its XML declaration, fit to `size` points.
QString inlineSvg(const QByteArray& svg, QSizeF size)
{
    QString s = QString::fromUtf8(svg);
    // The XML declaration is removed because it cannot stand inside an HTML body; without a
    // closing "?>" nothing is removed.
    if (s.startsWith(QLatin1String("<?xml"))) {
        const qsizetype end = s.indexOf(QLatin1String("?>"));
        s.remove(0, end < 0 ? 0 : end + 2);
    }
    // The wrapper sets the size in points, and the page's .pic svg rule stretches the image to
    // fill it.
    return QStringLiteral("<div class=\"pic\" style=\"width:%1pt;height:%2pt\">%3</div>\n")
        .arg(size.width())
        .arg(size.height())
        .arg(s.trimmed());
}

void blockHtml(const Block& b, QString& out)
{
    switch (b.kind) {
    case Block::Kind::Text:
        out += QStringLiteral("<p style=\"font-size:%1pt;%2text-align:%3\">%4</p>\n")
                   .arg(b.style.pointSize)
                   .arg(b.style.bold ? QStringLiteral("font-weight:bold;") : QString())
                   .arg(QLatin1String(alignCss(b.align)))
                   .arg(b.text.isEmpty() ? QStringLiteral("&nbsp;") : escaped(b.text));
        break;
    case Block::Kind::Table:
        out += QStringLiteral("<table>\n<thead><tr>");
        for (const TableColumn& c : b.columns)
            out += QStringLiteral("<th style=\"text-align:%1\">%2</th>").arg(QLatin1String(alignCss(c.align)), escaped(c.title));
        out += QStringLiteral("</tr></thead>\n<tbody>\n");
        for (const QStringList& row : b.rows) {
            out += QStringLiteral("<tr>");
            for (size_t i = 0; i < b.columns.size(); ++i)
                out += QStringLiteral("<td style=\"text-align:%1%2\">%3</td>")
                           .arg(QLatin1String(alignCss(b.columns[i].align)),
                                b.columns[i].wrap ? QString() : QStringLiteral(";white-space:nowrap"),
                                i < size_t(row.size()) ? escaped(row[int(i)]) : QString());
            out += QStringLiteral("</tr>\n");
        }
        out += QStringLiteral("</tbody>\n</table>\n");
        break;
    case Block::Kind::Picture:
        // An empty image is left out entirely here, while the laid-out pages keep its space blank.
        if (!b.svg.isEmpty())
            out += inlineSvg(b.svg, b.size);
        break;
    }
}

} // namespace

QString toHtml(const Document& doc)
{
    QString out = QStringLiteral(
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
        "<style>\nbody{font-family:'DejaVu Sans',sans-serif;font-size:9pt}\n"
        "table{border-collapse:collapse;margin:4pt 0}\nth{border-bottom:1px solid #000}\n"
        "th,td{padding:1pt 4pt;vertical-align:top}\np{margin:0}\n.pic svg{width:100%;height:100%}\n</style>\n"
        "</head>\n<body>\n")
                      .arg(doc.title.toHtmlEscaped());
    // The page header and the footer belong to printed pages and are not written; the HTML page
    // shows only the first header and the body.
    for (const Block& b : doc.firstHeader)
        blockHtml(b, out);
    for (const Block& b : doc.body)
        blockHtml(b, out);
    out += QStringLiteral("</body>\n</html>\n");
    return out;
}

QString toText(const PagedDocument& doc)
{
    // Four points per character, which is 18 characters per inch; text at x = 36 points starts at
    // column 9.
    constexpr double kPointsPerChar = 72.0 / 18.0;
    QString out;
    for (size_t p = 0; p < doc.pages.size(); ++p) {
        if (p > 0)
            out += QLatin1Char('\n');
        // Operations on one baseline form one line, left to right.
        std::map<long, std::vector<const DrawOp*>> lines;
        for (const DrawOp& op : doc.pages[p].ops)
            if (op.kind == DrawOp::Kind::Text)
                lines[std::lround(op.rect.top() * 4)].push_back(&op);
        for (auto& [y, ops] : lines) {
            std::sort(ops.begin(), ops.end(), [](const DrawOp* a, const DrawOp* b) { return a->rect.left() < b->rect.left(); });
            QString line;
            for (const DrawOp* op : ops) {
                const int width = int(std::lround(op->rect.width() / kPointsPerChar));
                int col = int(std::lround(op->rect.left() / kPointsPerChar));
                if (op->align == Align::Right)
                    col += std::max(0, width - int(op->text.size()));
                else if (op->align == Align::Center)
                    col += std::max(0, (width - int(op->text.size())) / 2);
                // Each text starts at least one space after the previous one, so overlapping
                // operations never overwrite each other.
                col = std::max(col, line.isEmpty() ? 0 : int(line.size()) + 1);
                line += QString(col - line.size(), QLatin1Char(' '));
                line += op->text;
            }
            out += line + QLatin1Char('\n');
        }
    }
    return out;
}

bool writeTextFile(const QString& content, const QString& file, QString* error)
{
    QSaveFile out(file);
    const QByteArray bytes = content.toUtf8();
    // The text is written as UTF-8. A failed open, a short write or a failed commit all report the
    // save file's error, and an uncommitted QSaveFile leaves the target unchanged.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        if (error)
            *error = out.errorString();
        return false;
    }
    return true;
}

bool writeByExtension(const Document& doc, const QString& file, QString* error)
{
    const QString ext = QFileInfo(file).suffix().toLower();
    if (ext == QLatin1String("pdf") || ext == QLatin1String("txt"))
        return writeByExtension(doc, paginate(doc), file, error);
    return writeByExtension(doc, PagedDocument(), file, error);
}

bool writeByExtension(const Document& doc, const PagedDocument& paged, const QString& file, QString* error)
{
    // The suffix is lowercased, so "report.PDF" is written as PDF.
    const QString ext = QFileInfo(file).suffix().toLower();
    if (ext == QLatin1String("pdf"))
        return writePdf(paged, file, error);
    if (ext == QLatin1String("html") || ext == QLatin1String("htm"))
        return writeTextFile(toHtml(doc), file, error);
    if (ext == QLatin1String("txt"))
        return writeTextFile(toText(paged), file, error);
    if (error)
        *error = QStringLiteral("unknown output type: %1 (use .pdf, .html or .txt)").arg(file);
    return false;
}

} // namespace platform::reportengine
