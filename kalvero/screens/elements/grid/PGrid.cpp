/*
 * Implements the string grid: column and row counts, a width per column, and a row-major vector of
 * cells, each holding a text and an optional variable. Bind reads param's keys for font, row
 * height, counts and widths, then fills every cell from its w<row>k<col> key. RefreshValues later
 * swaps in the variables' value texts, and paintEvent draws the cells that fit. Counts pass
 * through Bounded, and any count change empties all cells through Resize, so counts must be set
 * before cells are filled.
 */
#include "kalvero/screens/elements/grid/PGrid.h"

#include <QHash>
#include <QLoggingCategory>
#include <QPainter>

#include "kalvero/model/System.h"
#include "kalvero/screens/ParamKeys.h"
#include "kalvero/screens/ScreenServices.h"

Q_LOGGING_CATEGORY(lcGrid, "kalvero.screens.grid")

namespace kalvero {

namespace {

// Keeps a count within 0..limit. Only an over-limit count is logged and noted for the reader,
// naming the grid or, when it has no name, its position. With limit 100, 150 gives 100 and a note,
// while -3 gives 0 silently.
int Bounded(TPStringGrid& grid, const char* what, int n, int limit)
{
    if (n <= limit)
        return std::max(n, 0);
    qCWarning(lcGrid) << "Tabela" << grid.objectName() << ":" << what << n << "ograniczono do" << limit;
    // Told to the user when it comes from a screens file being read.
    const QString name = grid.objectName().isEmpty()
                             ? QStringLiteral("tabela bez nazwy (lewo %1, góra %2)").arg(grid.x()).arg(grid.y())
                             : QStringLiteral("tabela %1").arg(grid.objectName());
    TReadNotes::Add(grid, QStringLiteral("%1: %2 %3 ograniczona do %4").arg(name, QString::fromUtf8(what)).arg(n).arg(limit));
    return limit;
}

} // namespace

TPStringGrid::TPStringGrid(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(320, 120);
    Font.height = FontHeightOfSize(10);
    // Sizes the width and cell vectors for the default 5 by 5 counts, so At has storage before any
    // bind.
    Resize();
    // Every key Bind reads is present with an empty value, and an empty value leaves that setting
    // unchanged.
    param_ = QStringLiteral("Font.Size=\rHRowDef=\rLCol=\rLRow=\rWCol=\rw0k0=");
}

void TPStringGrid::SetParam(const QString& text)
{
    if (text == param_)
        return;
    param_ = text;
    Bind();
}

void TPStringGrid::SetColCount(int n)
{
    colCount_ = Bounded(*this, "liczba kolumn", n, kMaxGridCols);
    Resize();
}

void TPStringGrid::SetRowCount(int n)
{
    rowCount_ = Bounded(*this, "liczba wierszy", n, kMaxGridRows);
    Resize();
}

void TPStringGrid::Resize()
{
    // Existing widths are kept and new columns get DefaultColWidth. The cells are rebuilt whole
    // because each cell's index depends on colCount_.
    colWidths_.resize(static_cast<size_t>(colCount_), DefaultColWidth);
    std::vector<CellData> cells(static_cast<size_t>(colCount_) * static_cast<size_t>(rowCount_));
    // The texts come again from the next bind.
    cells_ = std::move(cells);
    update();
}

int TPStringGrid::ColWidth(int c) const
{
    return c >= 0 && c < colCount_ ? colWidths_[static_cast<size_t>(c)] : DefaultColWidth;
}

void TPStringGrid::SetColWidth(int c, int w)
{
    if (c >= 0 && c < colCount_)
        colWidths_[static_cast<size_t>(c)] = w;
    update();
}

TPStringGrid::CellData* TPStringGrid::At(int col, int row)
{
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_)
        return nullptr;
    // Row-major: in a 5-column grid, column 2 of row 3 is index 3*5+2 = 17.
    return &cells_[static_cast<size_t>(row) * static_cast<size_t>(colCount_) + static_cast<size_t>(col)];
}

const TPStringGrid::CellData* TPStringGrid::At(int col, int row) const
{
    return const_cast<TPStringGrid*>(this)->At(col, row);
}

QString TPStringGrid::Cell(int col, int row) const
{
    const CellData* c = At(col, row);
    return c ? c->text : QString();
}

TZmienna* TPStringGrid::CellObject(int col, int row) const
{
    const CellData* c = At(col, row);
    return c ? c->object : nullptr;
}

void TPStringGrid::Bind()
{
    const TParamKeys keys(param_);
    if (const QString v = keys.Value(QStringLiteral("Font.Size")); !v.isEmpty())
        Font.height = FontHeightOfSize(WholeInt(v, 10));
    if (const QString v = keys.Value(QStringLiteral("HRowDef")); !v.isEmpty())
        DefaultRowHeight = WholeInt(v, 20);
    // Counts are set before the cells below are filled, because changing them empties every cell.
    if (const QString v = keys.Value(QStringLiteral("LCol")); !v.isEmpty())
        SetColCount(WholeInt(v, 5));
    if (const QString v = keys.Value(QStringLiteral("LRow")); !v.isEmpty())
        SetRowCount(WholeInt(v, 5));
    if (const QString v = keys.Value(QStringLiteral("WCol")); !v.isEmpty()) {
        int c = 0;
        // Widths go to columns in order, and an empty item uses no column, so "40,,60" sets
        // columns 0 and 1. Items past the last column are ignored.
        for (const QString& item : v.split(QLatin1Char(','))) {
            if (c >= colCount_)
                break;
            if (item.isEmpty())
                continue;
            SetColWidth(c++, LeadingInt(item, 0));
        }
    }
    // The cell keys once, by lower-case name (the first line of a name wins), rather than a
    // search of every line for every cell.
    QHash<QString, QString> cellKeys;
    for (const QString& line : keys.Lines()) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A cell key is a line whose name starts with w or W. Names are lower-cased, so W1K2 and
        // w1k2 are the same key.
        if (eq > 0 && line.front().toLower() == QLatin1Char('w')) {
            const QString name = line.left(eq).toLower();
            if (!cellKeys.contains(name))
                cellKeys.insert(name, line.mid(eq + 1));
        }
    }
    TSystem* system = ScreenServices().system;
    for (int c = 0; c < colCount_; ++c)
        for (int r = 0; r < rowCount_; ++r) {
            // The key gives the row first: column 2 of row 1 reads w1k2.
            const QString v = cellKeys.value(QStringLiteral("w%1k%2").arg(r).arg(c));
            CellData* cell = At(c, r);
            // A value starting with $ is looked up as a variable path when a system is present.
            // The raw value is shown as the text until the next refresh.
            cell->object = system && v.startsWith(QLatin1Char('$')) ? system->FindByPath(v.toStdString(), 0) : nullptr;
            cell->text = v;
        }
    update();
}

void TPStringGrid::RefreshValues()
{
    for (CellData& cell : cells_)
        if (cell.object)
            cell.text = ValueText(*cell.object);
    update();
}

void TPStringGrid::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setFont(Font.ToQFont());
    const QColor face(0xF0, 0xF0, 0xF0);
    int y = 0;
    // Rows and columns stop once they would start beyond the widget. Each cell is followed by a
    // one-pixel step in both directions.
    for (int r = 0; r < rowCount_ && y < height(); ++r) {
        int x = 0;
        for (int c = 0; c < colCount_ && x < width(); ++c) {
            const QRect cell(x, y, ColWidth(c), DefaultRowHeight);
            const bool fixed = r < FixedRows || c < FixedCols;
            p.fillRect(cell, fixed ? face : QColor(Qt::white));
            p.setPen(QColor(0xA0, 0xA0, 0xA0));
            p.drawRect(cell.adjusted(0, 0, -1, -1));
            p.setPen(ToQColor(Font.color));
            p.drawText(cell.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, At(c, r)->text);
            x += ColWidth(c) + 1;
        }
        y += DefaultRowHeight + 1;
    }
}

} // namespace kalvero
