/*
 * Lays a Document out into pages of draw operations. paginate builds a Layouter: its constructor
 * picks the page orientation, and run then places the blocks top to bottom with a running y_. A
 * new page, with its header blocks, starts whenever a block line or table row would pass the
 * bottom above the footer. The footers are stamped last, once the page count is known. Table
 * measurements are cached per block address and point size. All text is measured on a 1x1 image at
 * 72 dpi, so every coordinate is in points.
 */
#include "platform/reportengine/Document.h"
#include "platform/reportengine/Fonts.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <utility>

namespace platform::reportengine {

namespace {

// Space inside each side of a table cell; the column needs add it twice plus one point.
constexpr double kCellPad = 2;
// How far a table's font steps down, and by how much a step, before words break.
constexpr double kLeastTablePoints = 6;
constexpr double kTableFontStep = 0.5;

// Splits `text` into the lines it takes at `width` points.
QStringList wrapLines(const QString& text, const QFont& font, double width, QPaintDevice* device)
{
    QStringList out;
    // Each line break starts its own paragraph, laid out separately.
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (const QString& para : paragraphs) {
        // An empty paragraph still yields an empty line, so a blank line keeps its height in the
        // layout.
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
            // The width is at least one point, so a cell narrower than its padding still lays out
            // instead of getting a zero or negative line width.
            line.setLineWidth(std::max(width, 1.0));
            QString part = para.mid(line.textStart(), line.textLength());
            // Spaces at a wrap point stay in the line's text; they are dropped so right-aligned
            // and centred lines line up by their visible characters.
            while (!part.isEmpty() && part.back().isSpace())
                part.chop(1);
            out << part;
        }
        layout.endLayout();
    }
    return out;
}

// Single-use layout state: content_ is the page minus its margins, y_ is the next free height on
// the last page, and out_ collects pages, draw operations and pictures.
class Layouter {
public:
    Layouter(const Document& doc, const std::function<void(int)>& onPage)
        : doc_(doc), onPage_(onPage), device_(1, 1, QImage::Format_RGB32)
    {
        // 72 dpi: one device pixel is one point.
        device_.setDotsPerMeterX(2835);
        device_.setDotsPerMeterY(2835);
        out_.title = doc.title;
        out_.pageSize = doc.pageSize;
        // The content area must exist before the table check below, which compares table widths
        // with content_.width().
        turnPages(doc.orientation);
        // A table too wide for a portrait page turns every page: one orientation per document,
        // as the printer and the preview take it.
        if (doc.orientation == QPageLayout::Portrait &&
            !(tablesFitAtTheirSize(doc.firstHeader) && tablesFitAtTheirSize(doc.pageHeader) && tablesFitAtTheirSize(doc.body)))
            turnPages(QPageLayout::Landscape);
        // The footer uses the default 9-point style; the extra 4 points leave room for the rule
        // drawn above it.
        if (!doc.footer.isEmpty())
            footerHeight_ = QFontMetricsF(reportFont({}), &device_).lineSpacing() + 4;
    }

    // newPage comes first so the first page and its header exist before any body block. addFooters
    // runs last because %n needs the final count. out_ is moved out, so run is called once.
    PagedDocument run()
    {
        newPage();
        for (const Block& b : doc_.body)
            place(b);
        addFooters();
        return std::move(out_);
    }

private:
    void turnPages(QPageLayout::Orientation orientation)
    {
        // For example, A4 with the default 36-point margins gives a content width of about 523
        // points in portrait and about 770 in landscape.
        QSizeF size = doc_.pageSize.size(QPageSize::Point);
        if (orientation == QPageLayout::Landscape)
            size.transpose();
        const QMarginsF& m = doc_.margins;
        content_ = QRectF(QPointF(m.left(), m.top()), QPointF(size.width() - m.right(), size.height() - m.bottom()));
        out_.orientation = orientation;
    }

    // The footer's height is kept free at the bottom of every page.
    double bottom() const { return content_.bottom() - footerHeight_; }

    void newPage()
    {
        out_.pages.emplace_back();
        if (onPage_)
            onPage_(static_cast<int>(out_.pages.size()));
        y_ = content_.top();
        // Header blocks are placed with mayBreak false, so they never call newPage again; each one
        // records where the header ends on this page.
        for (const Block& b : out_.pages.size() == 1 ? doc_.firstHeader : doc_.pageHeader)
            place(b, false);
    }

    // Starts a new page unless `height` fits; a block taller than a whole page is placed anyway.
    void need(double height, bool mayBreak)
    {
        // The y_ > pageTop() test keeps a block that is already at the top of a page below its
        // headers on that page, instead of opening empty pages without end.
        if (mayBreak && y_ + height > bottom() && y_ > pageTop())
            newPage();
    }
    // pageTop_ has an entry only up to the last page that placed a header block; a later page
    // without one starts at the content top.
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
        // After every header block the page's body start moves down to the current height, so the
        // last header block decides it.
        if (!mayBreak)
            markHeaderEnd();
    }
    void markHeaderEnd()
    {
        // The resize fills earlier pages that had no header with the content top.
        pageTop_.resize(out_.pages.size(), content_.top());
        pageTop_.back() = y_;
    }

    void placeText(const Block& b, bool mayBreak)
    {
        const QFont font = reportFont(b.style);
        const double h = QFontMetricsF(font, &device_).lineSpacing();
        // Each wrapped line is checked on its own, so a long paragraph may continue on the next
        // page.
        for (const QString& line : wrapLines(b.text, font, content_.width(), &device_)) {
            need(h, mayBreak);
            // An empty line adds no draw operation but still advances by one line.
            if (!line.isEmpty())
                text(QRectF(content_.left(), y_, content_.width(), h), line, b.style, b.align);
            y_ += h;
        }
    }

    void placePicture(const Block& b, bool mayBreak)
    {
        QSizeF size = b.size;
        // A picture wider than the content is scaled down and keeps its aspect ratio: 600x300
        // points on a 523-point width becomes 523x261.5.
        if (size.width() > content_.width())
            size *= content_.width() / size.width();
        need(size.height(), mayBreak);
        DrawOp op;
        op.kind = DrawOp::Kind::Picture;
        op.rect = QRectF(QPointF(content_.left(), y_), size);
        // The image is stored even when empty; the picture index ties the operation to it, and the
        // renderer skips empty images, leaving the space blank.
        op.picture = static_cast<int>(out_.pictures.size());
        out_.pictures.push_back(b.svg);
        out_.pages.back().ops.push_back(std::move(op));
        y_ += size.height();
    }

    // The widths a table's columns need at `pointSize`: `full` keeps every line of a title or cell
    // on one line; `least` breaks titles and cells only between words, and keeps the cells of a
    // column that does not wrap whole. Both include the cell padding.
    struct ColumnNeeds {
        // Stored in needs_, so one table is measured once for each point size that fittedStyle or
        // placeTable asks for.
        std::vector<double> full, least;
        double totalLeast() const { return std::accumulate(least.begin(), least.end(), 0.0); }
    };

    const ColumnNeeds& columnNeeds(const Block& b, double pointSize)
    {
        // fresh is true only when a new, still-empty entry was inserted; std::map keeps the
        // returned reference valid while later entries are added.
        auto [it, fresh] = needs_.try_emplace({&b, pointSize});
        if (!fresh)
            return it->second;
        TextStyle bodyStyle = b.style;
        bodyStyle.pointSize = pointSize;
        TextStyle headStyle = bodyStyle;
        headStyle.bold = true;
        const QFontMetricsF head(reportFont(headStyle), &device_);
        const QFontMetricsF body(reportFont(bodyStyle), &device_);
        const size_t n = b.columns.size();
        ColumnNeeds& cn = it->second;
        cn.full.assign(n, 0.0);
        cn.least.assign(n, 0.0);
        // Widest line and widest word of a text.
        auto measure = [](const QFontMetricsF& m, const QString& text, double& line, double& word) {
            for (const QString& l : text.split(QLatin1Char('\n'))) {
                line = std::max(line, m.horizontalAdvance(l));
                qsizetype from = 0;
                // The loop runs one past the end so the last word, which has no space after it, is
                // measured too.
                for (qsizetype i = 0; i <= l.size(); ++i) {
                    if (i == l.size() || l.at(i).isSpace()) {
                        if (i > from)
                            word = std::max(word, m.horizontalAdvance(l.mid(from, i - from)));
                        from = i + 1;
                    }
                }
            }
        };
        for (size_t i = 0; i < n; ++i)
            measure(head, b.columns[i].title, cn.full[i], cn.least[i]);
        for (const QStringList& row : b.rows) {
            // A row shorter than the columns leaves the missing cells out; cells beyond the last
            // column are ignored.
            for (size_t i = 0; i < n && i < size_t(row.size()); ++i) {
                double line = 0, word = 0;
                measure(body, row[int(i)], line, word);
                cn.full[i] = std::max(cn.full[i], line);
                cn.least[i] = std::max(cn.least[i], b.columns[i].wrap ? word : line);
            }
        }
        for (size_t i = 0; i < n; ++i) {
            // A widest word of 30.2 points becomes ceil 31 plus 4 points of padding plus 1, which
            // is 36.
            cn.full[i] = std::ceil(cn.full[i]) + 2 * kCellPad + 1;
            cn.least[i] = std::ceil(cn.least[i]) + 2 * kCellPad + 1;
        }
        return cn;
    }

    // The largest size, from the block's own down to kLeastTablePoints, at which no word of the
    // table breaks on the page; the least size when none fits.
    TextStyle fittedStyle(const Block& b)
    {
        // The size drops in half-point steps and never below kLeastTablePoints; a table at 9
        // points tries 8.5, 8 and so on down to 6. A block whose own size is already below 6 stays
        // at it.
        TextStyle st = b.style;
        while (columnNeeds(b, st.pointSize).totalLeast() > content_.width() && st.pointSize - kTableFontStep >= kLeastTablePoints)
            st.pointSize -= kTableFontStep;
        return st;
    }

    bool tablesFitAtTheirSize(const std::vector<Block>& blocks)
    {
        // Only the block's own size is checked here, so a table that would fit at a smaller font
        // still turns the document to landscape first.
        for (const Block& b : blocks)
            if (b.kind == Block::Kind::Table && columnNeeds(b, b.style.pointSize).totalLeast() > content_.width())
                return false;
        return true;
    }

    // The width of each column: at least its given width and its widest title line or cell when
    // the page has room for that; otherwise the columns share the page by what they need, the
    // longer texts wrapping between words; only when not even the words fit do they break inside,
    // the columns that do not wrap keeping their width while the others have room left.
    std::vector<double> columnWidths(const Block& b, const ColumnNeeds& cn)
    {
        const size_t n = b.columns.size();
        // wanted is the sum of the columns' given widths or full widths, whichever is larger per
        // column; keptWhole is the least width of the columns that do not wrap.
        double wanted = 0, full = 0, least = 0, keptWhole = 0;
        for (size_t i = 0; i < n; ++i) {
            wanted += std::max(cn.full[i], b.columns[i].width);
            full += cn.full[i];
            least += cn.least[i];
            if (!b.columns[i].wrap)
                keptWhole += cn.least[i];
        }
        const double room = content_.width();
        std::vector<double> w(n);
        for (size_t i = 0; i < n; ++i) {
            // With room, each column gets its given or full width, and any leftover width stays
            // unused.
            if (wanted <= room)
                w[i] = std::max(cn.full[i], b.columns[i].width);
            else if (full <= room)
                w[i] = cn.full[i] + (room - full) * (cn.full[i] / full);
            else if (least <= room)
                w[i] = cn.least[i] + (room - least) * ((cn.full[i] - cn.least[i]) / (full - least));
            else if (keptWhole < room && least > keptWhole)
                w[i] = b.columns[i].wrap ? cn.least[i] * (room - keptWhole) / (least - keptWhole) : cn.least[i];
            else
                w[i] = cn.least[i] * room / least;
        }
        return w;
    }

    void placeTable(const Block& b, bool mayBreak)
    {
        // A table without columns draws nothing and does not move y_.
        if (b.columns.empty())
            return;
        const TextStyle bodyStyle = fittedStyle(b);
        TextStyle headStyle = bodyStyle;
        headStyle.bold = true;
        const QFont bodyFont = reportFont(bodyStyle);
        const QFont headFont = reportFont(headStyle);
        const ColumnNeeds& needs = columnNeeds(b, bodyStyle.pointSize);
        const std::vector<double> widths = columnWidths(b, needs);
        // x holds the column boundaries, one more than the columns, from the content's left edge.
        std::vector<double> x(b.columns.size() + 1, content_.left());
        for (size_t i = 0; i < b.columns.size(); ++i)
            x[i + 1] = x[i] + widths[i];
        // The body font's line height is used for header lines too.
        const double lineH = QFontMetricsF(bodyFont, &device_).lineSpacing();

        QStringList titles;
        for (const TableColumn& c : b.columns)
            titles << c.title;
        auto rowHeight = [&](const QStringList& cells, const QFont& font, bool isHead, std::vector<QStringList>& lines) {
            lines.assign(b.columns.size(), {});
            // Starting at one line keeps a row with only empty cells one line tall.
            size_t most = 1;
            for (size_t i = 0; i < b.columns.size(); ++i) {
                if (i >= size_t(cells.size()))
                    continue;
                const double width = x[i + 1] - x[i];
                // A body cell in a column that does not wrap is split only at its own line breaks
                // while the column got its least width; the 0.001 allows for rounding in the width
                // sums.
                if (!isHead && !b.columns[i].wrap && width >= needs.least[i] - 0.001)
                    lines[i] = cells[int(i)].split(QLatin1Char('\n'));
                else
                    lines[i] = wrapLines(cells[int(i)], font, width - 2 * kCellPad, &device_);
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
        // The header's lines are wrapped once and reused on every page the table runs over.
        const double headH = rowHeight(titles, headFont, true, headLines);
        auto header = [&] {
            emitRow(headLines, headStyle);
            y_ += headH;
            rule(x.front(), x.back(), y_);
        };

        std::vector<QStringList> lines;
        const double firstH = b.rows.empty() ? 0 : rowHeight(b.rows.front(), bodyFont, false, lines);
        // The header needs room together with the first row, so a header is not left alone at the
        // foot of a page.
        need(headH + firstH, mayBreak);
        header();
        for (const QStringList& row : b.rows) {
            const double h = rowHeight(row, bodyFont, false, lines);
            // A row that would pass the bottom opens a new page and repeats the header above it.
            if (mayBreak && y_ + h > bottom()) {
                newPage();
                header();
            }
            emitRow(lines, bodyStyle);
            y_ += h;
        }
        // Half a line of space follows every table.
        y_ += lineH / 2;
    }

    void addFooters()
    {
        if (doc_.footer.isEmpty())
            return;
        // The page count is fixed now that all pages exist. For example, a footer "%p / %n" on
        // page 2 of 5 reads "2 / 5".
        const QString count = QString::number(out_.pages.size());
        const double h = footerHeight_ - 4;
        for (size_t i = 0; i < out_.pages.size(); ++i) {
            QString s = doc_.footer;
            s.replace(QLatin1String("%p"), QString::number(i + 1)).replace(QLatin1String("%n"), count);
            DrawOp line;
            line.kind = DrawOp::Kind::Line;
            // The footer text sits at the bottom of the content area, below the space that
            // bottom() kept free, and is right-aligned in the default style; its rule lies 2
            // points above it.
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
    // Refers to paginate's argument, which lives for the whole layout.
    const std::function<void(int)>& onPage_;
    QImage device_;
    QRectF content_;
    double footerHeight_ = 0;
    double y_ = 0;
    // The height where the body starts on each page, below that page's header blocks.
    std::vector<double> pageTop_;
    // Keyed by the block's address and point size; the blocks belong to doc_, which outlives the
    // Layouter.
    std::map<std::pair<const Block*, double>, ColumnNeeds> needs_;
    PagedDocument out_;
};

} // namespace

PagedDocument paginate(const Document& doc, const std::function<void(int page)>& onPage)
{
    return Layouter(doc, onPage).run();
}

} // namespace platform::reportengine
