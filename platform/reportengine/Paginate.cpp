#include "platform/reportengine/Document.h"
#include "platform/reportengine/Fonts.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace platform::reportengine {

namespace {

constexpr double kCellPad = 2;

// Splits `text` into the lines it takes at `width` points.
QStringList wrapLines(const QString& text, const QFont& font, double width, QPaintDevice* device)
{
    QStringList out;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (const QString& para : paragraphs) {
        if (para.isEmpty()) {
            out << QString();
            continue;
        }
        QTextLayout layout(para, font, device);
        // A word wider than its cell breaks inside, instead of running into the next cell.
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(width, 1.0));
            QString part = para.mid(line.textStart(), line.textLength());
            while (!part.isEmpty() && part.back().isSpace())
                part.chop(1);
            out << part;
        }
        layout.endLayout();
    }
    return out;
}

class Layouter {
public:
    Layouter(const Document& doc, const std::function<void(int)>& onPage)
        : doc_(doc), onPage_(onPage), device_(1, 1, QImage::Format_RGB32)
    {
        // 72 dpi: one device pixel is one point.
        device_.setDotsPerMeterX(2835);
        device_.setDotsPerMeterY(2835);
        QSizeF size = doc.pageSize.size(QPageSize::Point);
        if (doc.orientation == QPageLayout::Landscape)
            size.transpose();
        content_ = QRectF(QPointF(doc.margins.left(), doc.margins.top()),
                          QPointF(size.width() - doc.margins.right(), size.height() - doc.margins.bottom()));
        out_.title = doc.title;
        out_.pageSize = doc.pageSize;
        out_.orientation = doc.orientation;
        if (!doc.footer.isEmpty())
            footerHeight_ = QFontMetricsF(reportFont({}), &device_).lineSpacing() + 4;
    }

    PagedDocument run()
    {
        newPage();
        for (const Block& b : doc_.body)
            place(b);
        addFooters();
        return std::move(out_);
    }

private:
    double bottom() const { return content_.bottom() - footerHeight_; }

    void newPage()
    {
        out_.pages.emplace_back();
        if (onPage_)
            onPage_(static_cast<int>(out_.pages.size()));
        y_ = content_.top();
        for (const Block& b : out_.pages.size() == 1 ? doc_.firstHeader : doc_.pageHeader)
            place(b, false);
    }

    // Starts a new page unless `height` fits; a block taller than a whole page is placed anyway.
    void need(double height, bool mayBreak)
    {
        if (mayBreak && y_ + height > bottom() && y_ > pageTop())
            newPage();
    }
    double pageTop() const { return pageTop_.size() >= out_.pages.size() ? pageTop_[out_.pages.size() - 1] : content_.top(); }

    void text(const QRectF& r, const QString& s, const TextStyle& st, Align a)
    {
        DrawOp op;
        op.kind = DrawOp::Kind::Text;
        op.rect = r;
        op.text = s;
        op.style = st;
        op.align = a;
        out_.pages.back().ops.push_back(std::move(op));
    }
    void rule(double x0, double x1, double y)
    {
        DrawOp op;
        op.kind = DrawOp::Kind::Line;
        op.rect = QRectF(QPointF(x0, y), QPointF(x1, y));
        out_.pages.back().ops.push_back(std::move(op));
    }

    void place(const Block& b, bool mayBreak = true)
    {
        switch (b.kind) {
        case Block::Kind::Text: placeText(b, mayBreak); break;
        case Block::Kind::Table: placeTable(b, mayBreak); break;
        case Block::Kind::Picture: placePicture(b, mayBreak); break;
        }
        if (!mayBreak)
            markHeaderEnd();
    }
    void markHeaderEnd()
    {
        pageTop_.resize(out_.pages.size(), content_.top());
        pageTop_.back() = y_;
    }

    void placeText(const Block& b, bool mayBreak)
    {
        const QFont font = reportFont(b.style);
        const double h = QFontMetricsF(font, &device_).lineSpacing();
        for (const QString& line : wrapLines(b.text, font, content_.width(), &device_)) {
            need(h, mayBreak);
            if (!line.isEmpty())
                text(QRectF(content_.left(), y_, content_.width(), h), line, b.style, b.align);
            y_ += h;
        }
    }

    void placePicture(const Block& b, bool mayBreak)
    {
        QSizeF size = b.size;
        if (size.width() > content_.width())
            size *= content_.width() / size.width();
        need(size.height(), mayBreak);
        DrawOp op;
        op.kind = DrawOp::Kind::Picture;
        op.rect = QRectF(QPointF(content_.left(), y_), size);
        op.picture = static_cast<int>(out_.pictures.size());
        out_.pictures.push_back(b.svg);
        out_.pages.back().ops.push_back(std::move(op));
        y_ += size.height();
    }

    // The width of each column: at least its given width and its widest title line or cell when
    // the page has room for that; otherwise the columns share the page by what they need, and
    // the longer texts wrap.
    std::vector<double> columnWidths(const Block& b, const QFont& headFont, const QFont& bodyFont)
    {
        const QFontMetricsF head(headFont, &device_);
        const QFontMetricsF body(bodyFont, &device_);
        const size_t n = b.columns.size();
        std::vector<double> need(n, 0.0);
        auto widest = [](const QFontMetricsF& m, const QString& text) {
            double w = 0;
            for (const QString& line : text.split(QLatin1Char('\n')))
                w = std::max(w, m.horizontalAdvance(line));
            return w;
        };
        for (size_t i = 0; i < n; ++i)
            need[i] = widest(head, b.columns[i].title);
        for (const QStringList& row : b.rows)
            for (size_t i = 0; i < n && i < size_t(row.size()); ++i)
                need[i] = std::max(need[i], widest(body, row[int(i)]));
        double wanted = 0, needed = 0;
        for (size_t i = 0; i < n; ++i) {
            need[i] = std::ceil(need[i]) + 2 * kCellPad + 1;
            needed += need[i];
            wanted += std::max(need[i], b.columns[i].width);
        }
        const double room = content_.width();
        std::vector<double> w(n);
        for (size_t i = 0; i < n; ++i) {
            if (wanted <= room)
                w[i] = std::max(need[i], b.columns[i].width);
            else if (needed <= room)
                w[i] = need[i] + (room - needed) * (need[i] / needed);
            else
                w[i] = need[i] * room / needed;
        }
        return w;
    }

    void placeTable(const Block& b, bool mayBreak)
    {
        if (b.columns.empty())
            return;
        TextStyle headStyle = b.style;
        headStyle.bold = true;
        const QFont bodyFont = reportFont(b.style);
        const QFont headFont = reportFont(headStyle);
        const std::vector<double> widths = columnWidths(b, headFont, bodyFont);
        std::vector<double> x(b.columns.size() + 1, content_.left());
        for (size_t i = 0; i < b.columns.size(); ++i)
            x[i + 1] = x[i] + widths[i];
        const double lineH = QFontMetricsF(bodyFont, &device_).lineSpacing();

        QStringList titles;
        for (const TableColumn& c : b.columns)
            titles << c.title;
        auto rowHeight = [&](const QStringList& cells, const QFont& font, std::vector<QStringList>& lines) {
            lines.assign(b.columns.size(), {});
            size_t most = 1;
            for (size_t i = 0; i < b.columns.size(); ++i) {
                if (i < size_t(cells.size()))
                    lines[i] = wrapLines(cells[int(i)], font, x[i + 1] - x[i] - 2 * kCellPad, &device_);
                most = std::max<size_t>(most, lines[i].size());
            }
            return double(most) * lineH + 2 * kCellPad;
        };
        auto emitRow = [&](const std::vector<QStringList>& lines, const TextStyle& st) {
            for (size_t i = 0; i < lines.size(); ++i)
                for (int l = 0; l < lines[i].size(); ++l)
                    if (!lines[i][l].isEmpty())
                        text(QRectF(x[i] + kCellPad, y_ + kCellPad + l * lineH, x[i + 1] - x[i] - 2 * kCellPad, lineH),
                             lines[i][l], st, b.columns[i].align);
        };
        std::vector<QStringList> headLines;
        const double headH = rowHeight(titles, headFont, headLines);
        auto header = [&] {
            emitRow(headLines, headStyle);
            y_ += headH;
            rule(x.front(), x.back(), y_);
        };

        std::vector<QStringList> lines;
        const double firstH = b.rows.empty() ? 0 : rowHeight(b.rows.front(), bodyFont, lines);
        need(headH + firstH, mayBreak);
        header();
        for (const QStringList& row : b.rows) {
            const double h = rowHeight(row, bodyFont, lines);
            if (mayBreak && y_ + h > bottom()) {
                newPage();
                header();
            }
            emitRow(lines, b.style);
            y_ += h;
        }
        y_ += lineH / 2;
    }

    void addFooters()
    {
        if (doc_.footer.isEmpty())
            return;
        const QString count = QString::number(out_.pages.size());
        const double h = footerHeight_ - 4;
        for (size_t i = 0; i < out_.pages.size(); ++i) {
            QString s = doc_.footer;
            s.replace(QLatin1String("%p"), QString::number(i + 1)).replace(QLatin1String("%n"), count);
            DrawOp line;
            line.kind = DrawOp::Kind::Line;
            const double top = content_.bottom() - h;
            line.rect = QRectF(QPointF(content_.left(), top - 2), QPointF(content_.right(), top - 2));
            out_.pages[i].ops.push_back(line);
            DrawOp op;
            op.rect = QRectF(content_.left(), top, content_.width(), h);
            op.text = s;
            op.align = Align::Right;
            out_.pages[i].ops.push_back(std::move(op));
        }
    }

    const Document& doc_;
    const std::function<void(int)>& onPage_;
    QImage device_;
    QRectF content_;
    double footerHeight_ = 0;
    double y_ = 0;
    std::vector<double> pageTop_;
    PagedDocument out_;
};

} // namespace

PagedDocument paginate(const Document& doc, const std::function<void(int page)>& onPage)
{
    return Layouter(doc, onPage).run();
}

} // namespace platform::reportengine
