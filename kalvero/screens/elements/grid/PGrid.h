#pragma once
// TPStringGrid: a grid of cells configured by its key text `param`; a cell holds a fixed text
// or a variable path ("$...") whose value text the refresh shows.
#include <QString>
#include <QWidget>
#include <vector>

#include "kalvero/screens/ElementStyle.h"
#include "kalvero/screens/KeptProperties.h"

namespace kalvero {

class TZmienna;

// The most columns and rows a grid takes (every cell is made at once); larger counts, from a
// file or from param, are cut to these.
inline constexpr int kMaxGridCols = 100;
inline constexpr int kMaxGridRows = 1000;

class TPStringGrid : public QWidget, public TKeptProperties {
    Q_OBJECT
public:
    explicit TPStringGrid(QWidget* parent = nullptr);

    // A changed text is stored and bound.
    const QString& param() const { return param_; }
    void SetParam(const QString& text);

    // Applies param: font size, row height, column and row counts, column widths, cells.
    Q_INVOKABLE void Bind();
    // Every cell with a variable shows the variable's value text.
    void RefreshValues();

    int ColCount() const { return colCount_; }
    int RowCount() const { return rowCount_; }
    void SetColCount(int n);
    void SetRowCount(int n);
    int FixedCols = 0;
    int FixedRows = 1;
    int DefaultColWidth = 64;
    int DefaultRowHeight = 24;
    TFontSpec Font;
    QString Hint;

    int ColWidth(int c) const;
    void SetColWidth(int c, int w);
    QString Cell(int col, int row) const;
    TZmienna* CellObject(int col, int row) const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    struct CellData {
        QString text;
        TZmienna* object = nullptr;
    };
    CellData* At(int col, int row);
    const CellData* At(int col, int row) const;
    void Resize();

    QString param_;
    int colCount_ = 5;
    int rowCount_ = 5;
    std::vector<int> colWidths_;
    std::vector<CellData> cells_; // row-major
};

} // namespace kalvero
