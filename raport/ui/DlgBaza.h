#pragma once
// TDlgBaza, "Opis zmiennych": the data folder's Variable table, from which variables are added
// to the report grid one after another.
#include <QDialog>

class QAction;
class QTableWidget;
class QToolButton;

namespace raport::ui {

class DmTable;
class RaportHost;
class TemplateVariables;

class TDlgBaza : public QDialog {
    Q_OBJECT
public:
    // The table must be open; false from load(), with `error` naming the file and why, when its
    // rows cannot be read whole.
    TDlgBaza(RaportHost& host, DmTable& variables);
    bool load();
    // Adds the current row to the report grid when the page "Parametry raportu" is active.
    void DBGridDblClick();

    QTableWidget* DBGrid;
    QToolButton *NavFirst, *NavPrior, *NavNext, *NavLast, *BtnPomoc, *BtnZamknij;
    QAction* mDodaj;
    QString error;

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    RaportHost& host_;
    TemplateVariables& grid_;
    DmTable& variables_;
    bool moved_ = false;
};


} // namespace raport::ui
