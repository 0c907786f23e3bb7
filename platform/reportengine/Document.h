#pragma once
// A report as bands of blocks, laid out once into pages of draw operations in points (1/72 inch).
// The same pages are replayed on any QPainter (PDF, printer, preview) and read by the text
// writer; the HTML writer walks the blocks themselves.
#include <QByteArray>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace platform::reportengine {

enum class Align { Left, Right, Center };

struct TextStyle {
    double pointSize = 9;
    bool bold = false;
};

struct TableColumn {
    QString title;
    // Points: the least width; a column grows to its title and widest cell when the page has
    // room, and the columns share the page when it has not.
    double width = 60;
    Align align = Align::Left;
    // False: a cell is never wrapped (a time stamp read as one value); the column takes its
    // widest cell whole.
    bool wrap = true;
};

struct Block {
    enum class Kind { Text, Table, Picture };
    Kind kind = Kind::Text;
    // Text: line breaks start new lines, long lines wrap at the content width.
    QString text;
    TextStyle style;
    Align align = Align::Left;
    // Table: the header row repeats on every page the table runs over. Titles and cells wrap
    // between words. When the columns cannot stand side by side without breaking a word, the
    // pages turn landscape, then the table's font steps down to 6 points; only a table still too
    // wide then breaks words inside.
    std::vector<TableColumn> columns;
    std::vector<QStringList> rows;
    // Picture: an SVG image drawn into `size` points; an empty image leaves its space blank.
    QByteArray svg;
    QSizeF size;

    static Block paragraph(QString text, TextStyle style = {}, Align align = Align::Left);
    static Block table(std::vector<TableColumn> columns, std::vector<QStringList> rows);
    static Block picture(QByteArray svg, QSizeF size);
};

struct Document {
    QString title; // the print job's and the HTML page's title
    QPageSize pageSize{QPageSize::A4};
    // Portrait turns landscape in the laid-out pages when a table needs it (see Block).
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{36, 36, 36, 36};
    std::vector<Block> firstHeader; // at the top of the first page
    std::vector<Block> pageHeader;  // at the top of every following page
    QString footer;                 // bottom line of every page; %p page number, %n page count
    std::vector<Block> body;
};

struct DrawOp {
    enum class Kind { Text, Line, Picture };
    Kind kind = Kind::Text;
    QRectF rect; // Line: from top-left to top-right
    QString text;
    TextStyle style;
    Align align = Align::Left;
    int picture = -1; // index into PagedDocument::pictures
};

struct Page {
    std::vector<DrawOp> ops;
};

struct PagedDocument {
    QString title;
    QPageSize pageSize{QPageSize::A4};
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    std::vector<Page> pages;
    std::vector<QByteArray> pictures;
};

// Lays the document out once; fonts are measured at 72 dpi so one unit is one point.
// `onPage`, when given, hears the number (from 1) of every page begun, for a progress display.
PagedDocument paginate(const Document& doc, const std::function<void(int page)>& onPage = {});

} // namespace platform::reportengine
