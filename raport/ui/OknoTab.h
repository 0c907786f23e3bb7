#pragma once
// TOknoTab, the table view: the result of the last generation as a read-only table in a modal
// window, with the time range, the legend of the tabela variables, the record count and the
// summary of the range counters; it writes the table to a semicolon-separated file or to a
// spreadsheet workbook that the desktop opens.
#include <QDialog>
#include <QString>

#include <array>
#include <string>
#include <vector>

#include "platform/tables/Tables.h"
#include "raport/core/TableView.h"
#include "raport/ui/UiServices.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableView;
class QToolButton;
class QWidget;

namespace raport::ui {

class WorkTableModel;

// What the main window hands to the view.
struct TableViewInput {
    QString WorkDir;       // holds "~temp.db"
    QString title;         // the report name (EditTitle)
    int reportType = 0;    // ComboTyp
    std::vector<raport::TemplateRow> grid; // template rows, Windows-1250
    size_t rowRecords = 0; // row records of the generation
    std::string editFormat; // EditFormat, Windows-1250
    raport::TimeMs StartTime = 0, EndTime = 0;
    QString summary; // BuildSummaryText
};

class TOknoTab : public QDialog {
    Q_OBJECT
public:
    TOknoTab(const RaportServices& services, QWidget* owner = nullptr);
    ~TOknoTab() override;

    // Opens the work table and fills the window; false with `error` when the table cannot be
    // opened or read.
    bool Fill(const TableViewInput& in, std::string& error);

    void BtnPodsumowanieClick();
    void Button1Click() { ExportToExcel(); }
    void ExportToExcel();
    void ToFileBtnClick();
    // False (after telling the user) when nothing was written.
    bool WriteCsvFile(const QString& path);
    // Closes the table.
    void FormClose();

    QString SummaryText;

    QWidget* Panel1;
    QLabel* Label2;  // time range
    QLabel* Label11; // record count
    std::array<QLabel*, 8> Legend{}; // Label3 .. Label10, "A:" .. "H:"
    QPushButton* ToFileBtn;
    QPushButton* Button1;
    QPushButton* BtnPodsumowanie;
    QTableView* DBGrid;
    QWidget* DBNavigator1;
    std::array<QToolButton*, 4> NavButtons{}; // first, prior, next, last
    WorkTableModel* model() const { return model_; }
    platform::tables::Database& Tabela() { return db_; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void moveTo(int row);
    // Panel1's height with or without the legend.
    int panelHeight(bool legend) const;
    // Asks before an existing file is replaced.
    bool mayReplace(const QString& path);
    void message(const QString& text, const QString& caption, MsgIcon icon);

    RaportServices services_;
    platform::tables::Database db_;
    WorkTableModel* model_ = nullptr;
    QHBoxLayout* header_ = nullptr; // the range, the count and the buttons
};

// The program-wide reference, set while the table view exists.

} // namespace raport::ui
