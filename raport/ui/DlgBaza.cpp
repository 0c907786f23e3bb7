/*
 * Shows the data folder's Variable table read-only, as Id, name, unit and description, and adds
 * the current row to the report grid's variable page on a double click or through the context
 * menu. The constructor only builds the grid and its bar. load() must then fill the rows from a
 * cursor ordered by Id; when it fails, `error` is set and the grid is left empty. done() closes
 * the table whichever way the dialog ends, so the table stays open while the dialog is up.
 */
#include "raport/ui/DlgBaza.h"

#include "platform/tables/Tables.h"
#include "raport/core/TableFailure.h"
#include "raport/ui/DataModule.h"
#include "raport/ui/RaportParts.h"
#include "raport/ui/UiTexts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace raport::ui {

// grid_ is taken from the host once, so every added variable goes to the same TemplateVariables.
TDlgBaza::TDlgBaza(RaportHost& host, DmTable& variables)
    : QDialog(host.hostWindow()), host_(host), grid_(host.templateVariables()), variables_(variables)
{
    setObjectName(QStringLiteral("DlgBaza"));
    setWindowTitle(QStringLiteral("Opis zmiennych"));
    auto* l = new QVBoxLayout(this);
    DBGrid = new QTableWidget(0, 4);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->setHorizontalHeaderLabels(
        {QStringLiteral("Id"), QStringLiteral("Nazwa"), QStringLiteral("Jednostka"), QStringLiteral("Opis")});
    DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid->verticalHeader()->hide();
    DBGrid->setColumnWidth(0, 53);
    DBGrid->setColumnWidth(1, 102);
    DBGrid->horizontalHeader()->setStretchLastSection(true);
    l->addWidget(DBGrid, 1);
    // The double click and the menu item "Dodaj zmienną do raportu" both call DBGridDblClick, so
    // they add exactly the same row.
    connect(DBGrid, &QTableWidget::cellDoubleClicked, this, [this] { DBGridDblClick(); });
    auto* menu = new QMenu(this);
    mDodaj = menu->addAction(QStringLiteral("Dodaj zmienną do raportu"));
    connect(mDodaj, &QAction::triggered, this, [this] { DBGridDblClick(); });
    DBGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& at) { menu->popup(DBGrid->viewport()->mapToGlobal(at)); });

    auto* bar = new QHBoxLayout;
    auto button = [&bar](const QString& text) {
        auto* b = new QToolButton;
        b->setText(text);
        bar->addWidget(b);
        return b;
    };
    NavFirst = button(QStringLiteral("|<"));
    NavPrior = button(QStringLiteral("<"));
    NavNext = button(QStringLiteral(">"));
    NavLast = button(QStringLiteral(">|"));
    bar->addStretch(1);
    BtnPomoc = button(QStringLiteral("Pomoc"));
    BtnZamknij = button(QStringLiteral("Zamknij"));
    WireHelp(BtnPomoc, host_.services(), hcVariables);
    SetHelpContext(this, hcVariables);
    l->addLayout(bar);
    // go turns a rule from (current row, row count) into a slot whose result is clamped to 0..n-1.
    // For example, with n = 5 and row 4, Next asks for 5 and stays on 4. With no current row (-1),
    // Next gives 0. An empty grid ignores every button.
    auto go = [this](auto where) {
        return [this, where] {
            const int n = DBGrid->rowCount();
            if (n > 0)
                DBGrid->selectRow(std::clamp(where(DBGrid->currentRow(), n), 0, n - 1));
        };
    };
    connect(NavFirst, &QToolButton::clicked, this, go([](int, int) { return 0; }));
    connect(NavPrior, &QToolButton::clicked, this, go([](int r, int) { return r - 1; }));
    connect(NavNext, &QToolButton::clicked, this, go([](int r, int) { return r + 1; }));
    connect(NavLast, &QToolButton::clicked, this, go([](int, int n) { return n - 1; }));
    connect(BtnZamknij, &QToolButton::clicked, this, &QDialog::accept);
    resize(460, 320);
}

bool TDlgBaza::load()
{
    namespace t = platform::tables;
    // Each row checked as the report readers check theirs: a table cut short reads on without an
    // error of SQLite's, its lost rows coming out empty, and would pass for the whole table.
    static const std::string columns[] = {"Id", "Name", "Unit", "Descript"};
    static const std::string order[] = {"Id"};
    t::Database& db = variables_.database();
    t::Cursor c;
    // When the table cannot be opened, no row is added and `error` names the database file with
    // its error, damage flag and code.
    if (!c.open(db, variables_.tableName(), columns, order, 0)) {
        error = QString::fromStdString(raport::tableReadFailure(db.path(), db.error(), db.damaged(), db.errorCode()));
        return false;
    }
    c.start();
    while (c.next()) {
        const int r = DBGrid->rowCount();
        DBGrid->insertRow(r);
        auto* id = new QTableWidgetItem;
        // The Id is stored as a number in the display role so that DBGridDblClick can read it back
        // with toLongLong.
        id->setData(Qt::DisplayRole, static_cast<qlonglong>(c.int64At(0)));
        DBGrid->setItem(r, 0, id);
        for (int col = 1; col < 4; ++col)
            DBGrid->setItem(r, col, new QTableWidgetItem(QString::fromUtf8(c.textAt(col).data(),
                                                                            static_cast<qsizetype>(c.textAt(col).size()))));
    }
    // A read that stopped partway drops the rows already inserted, so a partial list is never
    // shown as if it were the whole table.
    if (c.failed()) {
        error = QString::fromStdString(raport::cursorReadFailure(db.path(), c));
        DBGrid->setRowCount(0);
        return false;
    }
    // The first row is made current so that Dodaj and the navigation buttons start from the first
    // variable.
    if (DBGrid->rowCount() > 0)
        DBGrid->selectRow(0);
    return true;
}

void TDlgBaza::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!moved_) {
        // Beside the grid it fills rather than over it.
        moved_ = true;
        const QRect m = host_.hostWindow()->geometry();
        // Puts the dialog's centre 200 px right of and below the main window's centre. For
        // example, with the main window centred at (500,400) and a 460x320 dialog (rect centre
        // 230,160), the dialog moves to (470,440).
        move(m.center() - rect().center() + QPoint(200, 200));
    }
}

void TDlgBaza::DBGridDblClick()
{
    const int r = DBGrid->currentRow();
    // Without a current row, or with the variable page inactive, the click does nothing.
    if (r < 0 || !grid_.variablePageActive())
        return;
    // Cells without an item give empty text. Column 0 always has an item for a loaded row.
    auto text = [this, r](int c) { return DBGrid->item(r, c) ? DBGrid->item(r, c)->text() : QString(); };
    grid_.addVariableRow(DBGrid->item(r, 0)->data(Qt::DisplayRole).toLongLong(), text(1), text(2), text(3));
}

void TDlgBaza::done(int r)
{
    // Both accept (Zamknij) and reject (Esc or the close button) pass through done, so the table
    // is closed on every exit.
    variables_.close();
    QDialog::done(r);
}

} // namespace raport::ui
