#pragma once
// TTabele: the table window "Tabela". Upper part: one tab per table definition and a grid
// whose cells are fixed texts or live values of variables named by path; lower part (hidden
// without bar definitions): one tab per bar definition and a bar chart of up to 20 bars.
//
// Run mode: values refreshed every second, cells framed blue below minimum and red above
// maximum, a double-click writes a new value to a writable variable, "Kopiuj" copies the
// selection. Edit mode: the grid is the table designer; its content is written back into the
// definition's text on tab change, on focus loss and by "Zapisz Tabelę".
//
// Bindings point into the open configuration: they are made again by every load (Rebuild and
// the reload flags), and a tab's definition is looked up in its list before use, so nothing
// deleted since is touched. GUI thread only.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QTimer>
#include <QWidget>

#include "kalvero/views/BarDefinition.h"
#include "kalvero/views/TableDefinition.h"

class QLineEdit;
class QMenu;
class QSplitter;
class QTabBar;
class QTableWidget;

namespace platform::chart {
class ChartWidget;
}

namespace kalvero {

class TCellFrameDelegate;
class TMessageService;
class TSystem;
class TZmienna;

// The colour a bar of the given slot gets (the chart's automatic colours).
QColor BarColor(int n);

class TTabele : public QWidget {
    Q_OBJECT
public:
    struct Services {
        TSystem* system = nullptr;
        std::function<bool()> editMode;     // null: run mode
        TMessageService* messages = nullptr; // the write-refusal box
        // The variable picker over the tree, starting from text; nothing on Cancel. Null:
        // there is no picker and the cell is typed.
        std::function<std::optional<QString>(QWidget* owner, const QString& text)> pickVariable;
        // Told when the designer's grid, changed by the user, is stored into its definition.
        std::function<void()> changed;
    };

    explicit TTabele(Services services, QWidget* parent = nullptr);
    ~TTabele() override;

    void Rebuild();
    void FillTableTabs();
    void FillBarTabs();
    void LoadTable();
    void LoadBars();
    void RefreshValues();
    // Stores the designer's grid into the definition it was loaded from; a grid as loaded
    // leaves the definition's text as it is.
    void SaveTable();
    // True in edit mode while the grid (a cell being typed included) differs from the
    // definition it was loaded from or last stored into.
    bool DesignModified();

    // Handlers, public so the program and tests drive them as the controls do.
    void StringGrid1DblClick();
    void Edit1KeyDown(int key);
    void Kopiuj1Click();
    // "Właściwości.." (never shown): the property inspector on the window, modally.
    void PropertiesClick();
    void EvMouseMove(const QPoint& viewportPos);
    void Chart1MouseMove(const QPointF& pos);
    // The grid's context menu at a viewport position: run mode only.
    bool StringGrid1ContextPopup(const QPoint& viewportPos);

    QTabBar* TabControl2() const { return tabControl2_; }
    QTableWidget* StringGrid1() const { return grid_; }
    QTabBar* TabControl1() const { return tabControl1_; }
    QWidget* BarArea() const { return barArea_; }
    QSplitter* Splitter2() const { return splitter2_; }
    platform::chart::ChartWidget* Chart1() const { return chart_; }
    QLineEdit* Edit1() const { return edit1_; }
    QMenu* PopupMenu1() const { return popup_; }
    QTimer& Timer1() { return timer1_; }
    TZmienna* CellObject(int row, int col) const;
    TZmienna* BarVariable(int n) const { return barVariables_[static_cast<size_t>(n)]; }
    const std::string& BarLabel(int n) const { return barLabels_[static_cast<size_t>(n)]; }
    TZmienna* EditorObject() const { return editTag_; }
    const TTableGrid& Grid() const { return layout_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TCellFrameDelegate;
    bool Editing() const;
    // The tab's definition while it is still in its list; null otherwise.
    TZmienna* TabObject(QTabBar* tabs, int index, int32_t listKind) const;
    void FillTabs(QTabBar* tabs, int32_t listKind);
    void SaveTableTo(TZmienna* definition);
    void ServeReloadFlags();
    void ShowLayout();
    // The grid into layout_; with commitEditor, a cell being typed first.
    void ReadLayout(bool commitEditor = true);
    void EvChartZmiana();
    void HideEditor();
    // Hides the value editor; the grid keeps the focus and its current cell.
    void CloseEditor();
    // The bar area at the height asked for, but never more than half of the window's height.
    void FitBarArea();

    Services services_;
    QTabBar* tabControl2_ = nullptr;
    QTableWidget* grid_ = nullptr;
    TCellFrameDelegate* cellDelegate_ = nullptr;
    bool designing_ = false; // the grid was shown as the designer by the last Rebuild
    QSplitter* splitter2_ = nullptr;
    QWidget* barArea_ = nullptr;
    QTabBar* tabControl1_ = nullptr;
    platform::chart::ChartWidget* chart_ = nullptr;
    QLineEdit* edit1_ = nullptr;
    QMenu* popup_ = nullptr;
    QTimer timer1_;
    // Cut before the children go: deleting the focused grid moves the focus, and the handler
    // must not run on a table being destroyed.
    QMetaObject::Connection focusWatch_;

    TTableGrid layout_;
    std::vector<TZmienna*> bindings_; // row * columns + column
    TZmienna* loadedTable_ = nullptr; // the definition the grid shows
    TZmienna* editTag_ = nullptr;
    std::array<TZmienna*, kBarCount> barVariables_{};
    std::array<std::string, kBarCount> barLabels_;
    std::string barFormat_ = " ";
    std::optional<int> barHeight_; // the bar area's wanted height: Height of the definition, or dragged
    // The definition text of the grid as loaded or last stored (edit mode compares with it).
    std::string designText_;
};

} // namespace kalvero
