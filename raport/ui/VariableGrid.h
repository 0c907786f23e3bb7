#pragma once
// The report variable grid of the template editor: its rows in and out of a template, its
// drawing, the in-cell selectors of the value kind, chart style and colour columns, row moves
// and the row commands of its menu. Rows keep their order under every command: an expression
// names another row by its position.
#include <functional>
#include <vector>

#include "raport/core/Template.h"
#include "raport/ui/RaportParts.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QTabWidget;
class QTableWidget;
class QVBoxLayout;
class QWidget;

namespace raport::ui {

// The grid's widgets as the page "Parametry raportu" lays them out.
struct GridControls {
    QAction* browse = nullptr; // "Zmienne...", the variable browser
    QTableWidget* grid = nullptr; // StringGridPkt
    QLabel* count = nullptr;      // Label10, the number of rows
    QComboBox* kind = nullptr;    // ComboWart, the selector of column 5
    QComboBox* style = nullptr;   // ComboWykres, column 7
    QComboBox* colour = nullptr;  // ComboColor, column 8
    QMenu* menu = nullptr;        // PopupMenu, the row commands
    QAction *add = nullptr, *copy = nullptr, *remove = nullptr, *removeAll = nullptr;
    // The page the grid is on.
    QTabWidget* pages = nullptr;
    QWidget* page = nullptr;
};

class VariableGrid : public TemplateVariables {
public:
    // `edited` is told of every change the user makes.
    VariableGrid(RaportHost& host, std::function<void()> edited);

    // The row count, the grid and its selectors onto the page's layout.
    void place(QVBoxLayout* page);
    // The row commands' menu, owned by `owner`; its "Zmienne..." runs `browse`.
    void buildMenu(QWidget* owner, std::function<void()> browse);
    // The widgets and the menu built: wired, on `page` of `pages`.
    void attach(QTabWidget* pages, QWidget* page);
    // Held while the reader runs.
    void setEnabled(bool on);

    bool variablePageActive() const override;
    void addVariableRow(int64_t id, const QString& name, const QString& unit, const QString& descript) override;

    // The template's rows, cells in Windows-1250.
    void setRows(const std::vector<raport::TemplateRow>& rows);
    std::vector<raport::TemplateRow> rows() const;
    // The header row and the column widths of a new grid.
    void setHeader();
    // The columns a report type uses.
    void showColumnsFor(int type);
    // Widens the columns edited through a selector to the selector's own width.
    void fitSelectorColumns();
    // The page is left: the selectors go and an open cell editor commits its text.
    void leave();

    // A cell is about to be edited: the selector of columns 5, 7 and 8 is placed over it.
    void cellAboutToBeEdited(int col, int row);
    void kindChosen();
    void styleChosen();
    void colourChosen();
    void currentCellChanged();
    void scrolled();
    // A row was dragged by its header from `from` to `to`.
    void rowMoved(int from, int to);
    void menuAboutToShow();
    void addRow();
    void copyRow();
    void removeRow();
    void removeAllRows();

private:
    void hideSelectors();
    void updateRowCount();
    // Fits the columns to their texts and to the selectors that stand in their cells.
    void fitGrid();

    RaportHost& host_;
    GridControls c_;
    std::function<void()> edited_;
    int selCol_ = -1, selRow_ = -1; // the cell the visible selector edits
};

} // namespace raport::ui
