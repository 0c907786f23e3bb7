// The report variable grid of the template editor: its drawing, the in-cell selectors of the
// value kind, chart style and colour columns, row moves and the row commands of its menu.
// Rows keep their order under every command: an expression names another row by its position.
#include "raport/ui/OknoGl.h"

#include "raport/ui/ColumnFit.h"
#include "raport/ui/UiTexts.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>

namespace raport::ui {

namespace {

QString u(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Column 0 of a cell in the grid keeps what the template stored as item data; it shows the
// row's position instead.
constexpr int RoleStoredText = Qt::UserRole;

// A colour cell's index; a text that is no number, or a number outside the table, is colour 0.
int colourIndex(const QString& text)
{
    // For example, " 3 " gives 3, while "-1" or "x" gives 0.
    bool ok = false;
    const int i = text.trimmed().toInt(&ok);
    return ok && i >= 0 && i < static_cast<int>(text::SeriesColors.size()) ? i : 0;
}

QColor seriesColour(int index)
{
    // A table entry holds red in its lowest byte, green in the next and blue in the third, so
    // 0x0000FF gives pure red. The index must lie within the table; colourIndex and the combo
    // positions supply it.
    const unsigned c = text::SeriesColors[static_cast<size_t>(index)];
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Draws column 0 as the row's position and column 8 as a colour swatch; asks the main window
// before a cell is edited, so that the selectors of columns 5, 7 and 8 stand in for the editor.
class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(TOknoGl& main, QObject* parent) : QStyledItemDelegate(parent), main_(main) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The number column draws the zero-based row index in place of the item's text. The text
        // stored under RoleStoredText is left alone, so the shown numbers follow every move and
        // removal of rows.
        if (index.column() == gcNumber) {
            QStyleOptionViewItem o = option;
            initStyleOption(&o, index);
            o.text = QString::number(index.row());
            o.widget->style()->drawControl(QStyle::CE_ItemViewItem, &o, p, o.widget);
            return;
        }
        QStyledItemDelegate::paint(p, option, index);
        // The swatch is drawn over the cell's normal painting, inset by 2 pixels, in the colour of
        // the index the cell holds.
        if (index.column() == gcKolor) {
            p->save();
            p->setPen(Qt::black);
            p->setBrush(seriesColour(colourIndex(index.data().toString())));
            p->drawRect(option.rect.adjusted(2, 2, -3, -3));
            p->restore();
        }
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The main window is told first: it marks the template changed and, for a selector column,
        // places and shows the combo over the cell. Returning null for those columns leaves the
        // combo as the only editor.
        main_.StringGridPktGetEditText(index.column(), index.row());
        if (index.column() == gcWartosc || index.column() == gcWykres || index.column() == gcKolor)
            return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

private:
    TOknoGl& main_;
};

void colourItemIcons(QComboBox* c)
{
    for (int i = 0; i < c->count(); ++i) {
        // Each item gets a 28×12 icon with a swatch of its own position's colour, and its text
        // becomes its tooltip.
        QPixmap pm(28, 12);
        pm.fill(Qt::white);
        QPainter p(&pm);
        p.setPen(Qt::black);
        p.setBrush(seriesColour(i));
        p.drawRect(1, 1, 25, 9);
        p.end();
        c->setItemIcon(i, QIcon(pm));
        c->setItemData(i, c->itemText(i), Qt::ToolTipRole);
    }
    c->setIconSize(QSize(28, 12));
}

// The item shows no text of its own, because the delegate paints the row number, and it cannot be
// edited. The template's stored text rides along under RoleStoredText.
QTableWidgetItem* numberItem(const QString& stored)
{
    auto* it = new QTableWidgetItem;
    it->setData(RoleStoredText, stored);
    it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    return it;
}

} // namespace

void TOknoGl::buildGridEditor()
{
    // The delegate is parented to the grid, so it is deleted with the grid.
    StringGridPkt->setItemDelegate(new GridDelegate(*this, StringGridPkt));
    StringGridPkt->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::AnyKeyPressed);
    StringGridPkt->verticalHeader()->setDefaultSectionSize(18);
    // Rows are dragged by their header; the move is made on the rows themselves, so that the
    // row order is the order the template stores.
    StringGridPkt->verticalHeader()->show();
    StringGridPkt->verticalHeader()->setSectionsMovable(true);
    StringGridPkt->verticalHeader()->setFixedWidth(12);
    connect(StringGridPkt->verticalHeader(), &QHeaderView::sectionMoved, this,
            [this](int, int from, int to) { guarded([this, from, to] { StringGridPktRowMoved(from, to); }); });
    StringGridPkt->horizontalHeader()->setSectionsMovable(false);
    // Placing the combos in the viewport lets them take the coordinates of visualRect directly.
    for (QComboBox* c : {ComboWart, ComboWykres, ComboColor})
        c->setParent(StringGridPkt->viewport());
    colourItemIcons(ComboColor);
    // activated fires only on a choice made by the user, so setCurrentIndex in
    // StringGridPktGetEditText writes nothing back to the cell.
    connect(ComboWart, &QComboBox::activated, this, [this] { guarded([this] { ComboWartChange(); }); });
    connect(ComboWykres, &QComboBox::activated, this, [this] { guarded([this] { ComboWykresChange(); }); });
    connect(ComboColor, &QComboBox::activated, this, [this] { guarded([this] { ComboColorChange(); }); });
    connect(StringGridPkt, &QTableWidget::currentCellChanged, this,
            [this] { guarded([this] { StringGridPktSelectCell(); }); });
    // On a scroll the combo would stay where the cell used to be, so the selection handler commits
    // its value and hides it.
    for (QScrollBar* bar : {StringGridPkt->horizontalScrollBar(), StringGridPkt->verticalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] { guarded([this] { StringGridPktTopLeftChanged(); }); });

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    // Each menu entry gets an object name and runs its member function through guarded.
    auto item = [this](const char* name, const QString& caption, void (TOknoGl::*h)()) {
        QAction* a = PopupMenu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, h] { guarded([this, h] { (this->*h)(); }); });
        return a;
    };
    pmDodaj = item("Dodaj", QStringLiteral("&Dodaj wiersz"), &TOknoGl::DodajClick);
    pmKopiuj = item("Kopiuj", QStringLiteral("&Kopiuj wiersz"), &TOknoGl::KopiujClick);
    PopupMenu->addSeparator();
    pmUsun = item("Usun", QStringLiteral("&Usuń wiersz"), &TOknoGl::UsunClick);
    pmUsunWszy = item("UsunWszy", QStringLiteral("U&suń wszystkie"), &TOknoGl::UsunWszyClick);
    PopupMenu->addSeparator();
    pmZmienne = item("Tabela", QStringLiteral("&Zmienne..."), &TOknoGl::TabelaClick);
    // Which entries are enabled is worked out again each time the menu opens.
    connect(PopupMenu, &QMenu::aboutToShow, this, [this] { PopupMenuPopup(); });
    StringGridPkt->setContextMenuPolicy(Qt::CustomContextMenu);
    // The request gives a position in viewport coordinates, hence the mapping through the
    // viewport.
    connect(StringGridPkt, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu->popup(StringGridPkt->viewport()->mapToGlobal(at)); });
}

void TOknoGl::hideSelectors()
{
    for (QComboBox* c : {ComboWart, ComboWykres, ComboColor})
        c->hide();
}

void TOknoGl::updateRowCount() { Label10->setText(QString::number(StringGridPkt->rowCount())); }

void TOknoGl::StringGridPktGetEditText(int col, int row)
{
    TemplateModified = true;
    // Any edit of a cell marks the template changed, even in columns that have no selector.
    QComboBox* selector = col == gcWartosc ? ComboWart : col == gcWykres ? ComboWykres : col == gcKolor ? ComboColor
                                                                                                        : nullptr;
    if (!selector)
        return;
    hideSelectors();
    const QTableWidgetItem* it = StringGridPkt->item(row, col);
    const QString cell = it ? it->text() : QString();
    const QRect r = StringGridPkt->visualRect(StringGridPkt->model()->index(row, col));
    // The combo covers the cell, shifted one pixel right and down, and is never shorter than its
    // own size hint.
    selector->setGeometry(r.left() + 1, r.top() + 1, r.width() + 1, std::max(r.height(), selector->sizeHint().height()));
    if (selector == ComboColor)
        selector->setCurrentIndex(colourIndex(cell));
    else
        selector->setCurrentIndex(selector->findText(cell, Qt::MatchExactly | Qt::MatchCaseSensitive));
    // The cell is remembered so that the change handlers know where to write.
    selCol_ = col;
    selRow_ = row;
    selector->show();
    selector->raise();
}

namespace {
void setCell(QTableWidget* g, int row, int col, const QString& text)
{
    // A remembered row that no longer exists is ignored.
    if (row < 0 || row >= g->rowCount())
        return;
    if (QTableWidgetItem* it = g->item(row, col))
        it->setText(text);
    else
        g->setItem(row, col, new QTableWidgetItem(text));
}
} // namespace

void TOknoGl::ComboWartChange()
{
    TemplateModified = true;
    setCell(StringGridPkt, selRow_, selCol_, ComboWart->currentText());
    ComboWart->hide();
}

void TOknoGl::ComboWykresChange()
{
    TemplateModified = true;
    setCell(StringGridPkt, selRow_, selCol_, ComboWykres->currentText());
    ComboWykres->hide();
}

void TOknoGl::ComboColorChange()
{
    TemplateModified = true;
    // A colour is stored as the number of its position, for example "5".
    setCell(StringGridPkt, selRow_, selCol_, QString::number(ComboColor->currentIndex()));
    ComboColor->hide();
}

void TOknoGl::StringGridPktSelectCell()
{
    TemplateModified = true;
    // Leaving a cell commits the value or kind combo: its text goes into the cell, or an empty
    // text when nothing is chosen. The colour combo is instead reset to the cell's value, so a
    // colour changes only through activated.
    if (ComboWart->isVisible() || ComboWykres->isVisible()) {
        QComboBox* c = ComboWart->isVisible() ? ComboWart : ComboWykres;
        setCell(StringGridPkt, selRow_, selCol_, c->currentIndex() >= 0 ? c->currentText() : QString());
    } else if (ComboColor->isVisible()) {
        const QTableWidgetItem* it = StringGridPkt->item(selRow_, selCol_);
        ComboColor->setCurrentIndex(colourIndex(it ? it->text() : QString()));
    }
    hideSelectors();
}

void TOknoGl::StringGridPktTopLeftChanged()
{
    StringGridPktSelectCell();
    // An inline editor that has focus inside the grid loses it when the grid scrolls.
    if (QWidget* f = StringGridPkt->focusWidget(); f && f != StringGridPkt && StringGridPkt->isAncestorOf(f))
        f->clearFocus();
}

void TOknoGl::StringGridPktRowMoved(int from, int to)
{
    QHeaderView* h = StringGridPkt->verticalHeader();
    {
        // Back to the identity mapping; the row itself moves below.
        const QSignalBlocker block(h);
        // The blocker keeps this reverse move from calling the handler again. The header stays in
        // its identity mapping, so visual and logical rows agree.
        h->moveSection(to, from);
    }
    // The checks come after the header is restored, so the header is reset even for a move that is
    // ignored.
    if (from == to || from < 0 || to < 0 || from >= StringGridPkt->rowCount() || to >= StringGridPkt->rowCount())
        return;
    // The items are taken out before removeRow so that they outlive it. For example, moving from 1
    // to 3 in five rows gives the order 0, 2, 3, 1, 4, which is the same order the header's drag
    // showed.
    std::vector<QTableWidgetItem*> row(static_cast<size_t>(kGridColumns));
    for (int c = 0; c < kGridColumns; ++c)
        row[static_cast<size_t>(c)] = StringGridPkt->takeItem(from, c);
    StringGridPkt->removeRow(from);
    StringGridPkt->insertRow(to);
    for (int c = 0; c < kGridColumns; ++c)
        StringGridPkt->setItem(to, c, row[static_cast<size_t>(c)]);
    hideSelectors();
}

void TOknoGl::PopupMenuPopup()
{
    // "Dodaj" and "Zmienne" stay enabled even when the grid is empty.
    const bool rows = StringGridPkt->rowCount() > 0;
    for (QAction* a : {pmUsun, pmKopiuj, pmUsunWszy})
        a->setEnabled(rows);
}

void TOknoGl::DodajClick()
{
    TemplateModified = true;
    const int r = StringGridPkt->rowCount();
    StringGridPkt->insertRow(r);
    StringGridPkt->setItem(r, gcNumber, numberItem(QString()));
    StringGridPkt->setItem(r, gcWartosc, new QTableWidgetItem(u(text::ValueKindLast)));
    StringGridPkt->setItem(r, gcFormat, new QTableWidgetItem(u(text::DefaultFormat)));
    StringGridPkt->setItem(r, gcWykres, new QTableWidgetItem(u(text::SeriesStyleFirst)));
    // The colours cycle through sixteen, so row 17 gets colour 1.
    StringGridPkt->setItem(r, gcKolor, new QTableWidgetItem(QString::number(r % 16)));
    updateRowCount();
}

void TOknoGl::KopiujClick()
{
    TemplateModified = true;
    // With no current row nothing is copied, but the template is still marked changed.
    const int from = StringGridPkt->currentRow();
    if (from < 0)
        return;
    // The copy goes to the end of the grid, not next to its source. Cells missing in the source
    // stay missing in the copy, and clone keeps the stored text of column 0.
    const int r = StringGridPkt->rowCount();
    StringGridPkt->insertRow(r);
    for (int c = 0; c < kGridColumns; ++c)
        if (const QTableWidgetItem* it = StringGridPkt->item(from, c))
            StringGridPkt->setItem(r, c, it->clone());
    updateRowCount();
}

void TOknoGl::UsunClick()
{
    TemplateModified = true;
    // With no current row nothing is removed, but the template is still marked changed.
    const int r = StringGridPkt->currentRow();
    if (r < 0)
        return;
    hideSelectors();
    StringGridPkt->removeRow(r);
    updateRowCount();
}

void TOknoGl::UsunWszyClick()
{
    TemplateModified = true;
    // The combos are hidden first so that none is left over a row that is gone.
    hideSelectors();
    StringGridPkt->setRowCount(0);
    updateRowCount();
}

// The new row fills columns gcId through gcKolor from the eight texts in order, so those columns
// must follow one another in that order. Unlike DodajClick, it stores " " in column 0 and does not
// mark the template changed.
void TOknoGl::addVariableRow(int64_t id, const QString& name, const QString& unit, const QString& descript)
{
    const int r = StringGridPkt->rowCount();
    StringGridPkt->insertRow(r);
    StringGridPkt->setItem(r, gcNumber, numberItem(QStringLiteral(" ")));
    const QString cells[] = {QString::number(id), name, unit, descript, u(text::ValueKindLast),
                             u(text::DefaultFormat), u(text::SeriesStyleFirst), QString::number(r % 16)};
    for (int c = gcId; c <= gcKolor; ++c)
        StringGridPkt->setItem(r, c, new QTableWidgetItem(cells[c - gcId]));
    updateRowCount();
    // The column widths are fitted again after every row that is added.
    fitColumns(StringGridPkt);
}

} // namespace raport::ui
