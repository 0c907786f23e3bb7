/*
 * Shows an element's param text as a two-column table of key=value rows and writes it back only
 * when the rows differ from what was shown. Build makes the table and its three-item context menu.
 * FillFrom splits the text into rows, remembers the text's first line break in paramBreak_ and
 * takes a snapshot of the rows in shownRows_. WriteTo compares the current rows with that
 * snapshot, then joins them with the remembered break, stores them and calls the Written hook. The
 * grid page refuses out-of-range row and column counts before writing, and the chart page calls
 * the element's Bind after writing.
 */
#include "kalvero/screens/elements/RowsPage.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QMenu>
#include <QRegularExpression>
#include <QTableWidget>

#include "kalvero/screens/DialogObiekt.h"
#include "kalvero/screens/PageFields.h"
#include "kalvero/screens/ScreenServices.h"
#include "kalvero/screens/elements/grid/PGrid.h"

namespace kalvero {

namespace {

// The first line break of a param text; a text without one gets the lone CR of new elements.
QString ParamLineBreak(const QString& text)
{
    // Example: "a=1\r\nb=2" gives cr 3 and lf 4, so the result is "\r\n"; "a\nb\rc" gives lf 1,
    // before cr 3, so the result is "\n"; a text with no break gives "\r".
    const qsizetype cr = text.indexOf(QLatin1Char('\r'));
    const qsizetype lf = text.indexOf(QLatin1Char('\n'));
    if (cr >= 0 && (lf < 0 || cr < lf))
        return lf == cr + 1 ? QStringLiteral("\r\n") : QStringLiteral("\r");
    return lf >= 0 ? QStringLiteral("\n") : QStringLiteral("\r");
}

} // namespace

void TRowsPage::Build(QWidget& page)
{
    rows_ = new QTableWidget(0, 2, &page);
    rows_->setObjectName(QStringLiteral("ValueListEditor1"));
    rows_->setHorizontalHeaderLabels({QStringLiteral("Parametr"), QStringLiteral("Wartość")});
    rows_->horizontalHeader()->setStretchLastSection(true);
    rows_->verticalHeader()->hide();
    // Without this policy the customContextMenuRequested signal connected below is never emitted.
    rows_->setContextMenuPolicy(Qt::CustomContextMenu);
    Grid(page).addWidget(rows_, 0, 0);
    auto* menu = new QMenu(rows_);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    menu->addAction(QStringLiteral("Wstaw wiersz"), menu, [this] { InsertRow(); });
    menu->addAction(QStringLiteral("Usuń wiersz"), menu, [this] { DeleteRow(); });
    menu->addAction(QStringLiteral("Zmienne..."), menu, [this] { PickRowVariable(); });
    QObject::connect(rows_, &QWidget::customContextMenuRequested, menu,
                     [rows = rows_, menu](const QPoint& at) { menu->popup(rows->viewport()->mapToGlobal(at)); });
    QObject::connect(rows_, &QTableWidget::cellDoubleClicked, rows_, [this](int, int) { PickRowVariable(); });
    // DoubleClicked is left out of the triggers, so a double click opens the variable picker
    // instead of the cell editor.
    rows_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                           QAbstractItemView::SelectedClicked);
}

QStringList TRowsPage::RowLines() const
{
    QStringList lines;
    for (int r = 0; r < rows_->rowCount(); ++r) {
        const QTableWidgetItem* k = rows_->item(r, 0);
        const QTableWidgetItem* v = rows_->item(r, 1);
        // A cell with no item counts as empty text, so a row with neither item becomes "=".
        lines << (k ? k->text() : QString()) + QLatin1Char('=') + (v ? v->text() : QString());
    }
    return lines;
}

void TRowsPage::FillFrom(QWidget& el)
{
    // New elements separate their lines by a lone CR, files may hold CR LF or LF.
    const QString param = StoredText(el, "param");
    paramBreak_ = ParamLineBreak(param);
    // Blank lines are dropped, and a text that mixes break kinds is joined back with the first
    // kind only.
    const QStringList params = param.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")), Qt::SkipEmptyParts);
    rows_->setRowCount(0);
    for (const QString& line : params) {
        const int r = rows_->rowCount();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        rows_->insertRow(r);
        // Only the first '=' splits a line: "a=b=c" gives key "a" and value "b=c"; a line with no
        // '=' becomes a key with an empty value.
        rows_->setItem(r, 0, new QTableWidgetItem(eq < 0 ? line : line.left(eq)));
        rows_->setItem(r, 1, new QTableWidgetItem(eq < 0 ? QString() : line.mid(eq + 1)));
    }
    // The snapshot is taken from the filled rows, not from the text, so an untouched table
    // compares equal in WriteTo.
    shownRows_ = RowLines();
}

void TRowsPage::WriteTo(QWidget& el)
{
    const QStringList lines = RowLines();
    // Returning early leaves the stored text exactly as it was, blank lines included, and skips
    // the Written hook.
    if (lines == shownRows_)
        return;
    SetStoredText(el, "param", lines.join(paramBreak_));
    Written(el);
}

void TRowsPage::InsertRow()
{
    // The new row is appended at the end of the table, not at the current row, and it needs a
    // current row to exist at all.
    if (rows_->currentRow() < 0)
        return;
    const int r = rows_->rowCount();
    rows_->insertRow(r);
    rows_->setItem(r, 0, new QTableWidgetItem(ScreenStr(40023)));
    rows_->setItem(r, 1, new QTableWidgetItem(ScreenStr(40024)));
}

void TRowsPage::DeleteRow()
{
    if (rows_->currentRow() >= 0)
        rows_->removeRow(rows_->currentRow());
}

void TRowsPage::PickRowVariable()
{
    const int r = rows_->currentRow();
    if (r < 0)
        return;
    QTableWidgetItem* value = rows_->item(r, 1);
    QString text = value ? value->text() : QString();
    // The picker edits text in place; when it returns false the cell keeps its old text.
    if (!Prompts().PickVariable(&dialog_, text))
        return;
    // A row may have no value item, so one is created only once a value has been picked.
    if (!value)
        rows_->setItem(r, 1, value = new QTableWidgetItem);
    value->setText(text);
}

// Only rows whose key is LCol or LRow are checked, in any letter case, and their trimmed value
// must parse as an integer. Values that do not parse are let through here.
std::optional<QString> TGridRowsPage::CheckFields(QWidget&) const
{
    // The grid makes every cell of its rows and columns at once: both counts are bounded.
    if (RowLines() == shownRows_)
        return std::nullopt;
    for (int r = 0; r < rows_->rowCount(); ++r) {
        const QTableWidgetItem* k = rows_->item(r, 0);
        const QTableWidgetItem* v = rows_->item(r, 1);
        if (!k || !v)
            continue;
        const bool cols = k->text().compare(QStringLiteral("LCol"), Qt::CaseInsensitive) == 0;
        const bool lines = k->text().compare(QStringLiteral("LRow"), Qt::CaseInsensitive) == 0;
        // The limit is chosen before it is known whether the key matches at all, but it is only
        // used when it does.
        const int limit = cols ? kMaxGridCols : kMaxGridRows;
        bool ok = false;
        const qlonglong n = v->text().trimmed().toLongLong(&ok);
        if ((cols || lines) && ok && (n < 0 || n > limit))
            return QStringLiteral("%1 musi być liczbą od 0 do %2 (%3=%4)")
                .arg(QString::fromUtf8(cols ? "Liczba kolumn tabeli" : "Liczba wierszy tabeli"))
                .arg(limit)
                .arg(k->text(), v->text());
    }
    return std::nullopt;
}

void TChartRowsPage::Written(QWidget& el)
{
    // Bind is looked up by its signature in the meta-object, so it is called only on elements
    // whose class declares an invokable Bind(); on any other element nothing happens.
    if (el.metaObject()->indexOfMethod("Bind()") >= 0)
        QMetaObject::invokeMethod(&el, "Bind");
}

} // namespace kalvero
