#include "raport/ui/VariableGrid.h"
#include "raport/ui/QtText.h"

#include "platform/ansi/Cp1250.h"
#include "raport/ui/ColumnFit.h"
#include "raport/ui/UiTexts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace raport::ui {

namespace {

// Column 0 of the grid shows the row's index counted from 0, the number by which expressions
// name a row; what the template stored there is kept as item data.
constexpr int RoleStoredText = Qt::UserRole;

// A colour cell's index; a text that is no number, or a number outside the table, is colour 0.
int colourIndex(const QString& text)
{
    bool ok = false;
    const int i = text.trimmed().toInt(&ok);
    return ok && i >= 0 && i < static_cast<int>(text::SeriesColors.size()) ? i : 0;
}

QColor seriesColour(int index)
{
    const unsigned c = text::SeriesColors[static_cast<size_t>(index)];
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Draws column 0 as the row's position and column 8 as a colour swatch; tells the grid before
// a cell is edited, so that the selectors of columns 5, 7 and 8 stand in for the editor.
class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(VariableGrid& grid, QObject* parent) : QStyledItemDelegate(parent), grid_(grid) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.column() == gcNumber) {
            const QStyleOptionViewItem o = numberOption(option, index);
            o.widget->style()->drawControl(QStyle::CE_ItemViewItem, &o, p, o.widget);
            return;
        }
        QStyledItemDelegate::paint(p, option, index);
        if (index.column() == gcKolor) {
            p->save();
            p->setPen(Qt::black);
            p->setBrush(seriesColour(colourIndex(index.data().toString())));
            p->drawRect(option.rect.adjusted(2, 2, -3, -3));
            p->restore();
        }
    }

    // Column 0 is measured by the number it shows, so the grid's column fitting makes room for it.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.column() != gcNumber)
            return QStyledItemDelegate::sizeHint(option, index);
        const QStyleOptionViewItem o = numberOption(option, index);
        const QStyle* style = o.widget ? o.widget->style() : QApplication::style();
        return style->sizeFromContents(QStyle::CT_ItemViewItem, &o, QSize(), o.widget);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        grid_.cellAboutToBeEdited(index.column(), index.row());
        if (index.column() == gcWartosc || index.column() == gcWykres || index.column() == gcKolor)
            return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // A cell left as it was is no edit (a cell without an item would get one).
        if (const auto* e = qobject_cast<const QLineEdit*>(editor); e && e->text() == index.data().toString())
            return;
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    QStyleOptionViewItem numberOption(const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        // A row added in the editor has no text of its own in this column.
        o.text = QString::number(index.row());
        o.features |= QStyleOptionViewItem::HasDisplay;
        return o;
    }

    VariableGrid& grid_;
};

// The selectors' lists drop down below the cell with a few rows and a scroll bar; a style that
// opens a list as a pop-up over the selector would show every item, past the grid's rows.
class SelectorStyle : public QProxyStyle {
public:
    SelectorStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// The row header is only the handle a row is dragged by. Column 0 numbers the rows, counted from
// 0 as expressions name them; a second number beside it, counted from 1, would mislead.
class RowHandle : public QHeaderView {
public:
    explicit RowHandle(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {}

protected:
    void paintSection(QPainter* p, const QRect& rect, int logicalIndex) const override
    {
        if (!rect.isValid())
            return;
        QStyleOptionHeader o;
        initStyleOption(&o);
        o.rect = rect;
        o.section = logicalIndex;
        o.text.clear();
        style()->drawControl(QStyle::CE_Header, &o, p, this);
    }
};

void colourItemIcons(QComboBox* c)
{
    for (int i = 0; i < c->count(); ++i) {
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

QTableWidgetItem* numberItem(const QString& stored)
{
    auto* it = new QTableWidgetItem;
    it->setData(RoleStoredText, stored);
    it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    return it;
}

void setCell(QTableWidget* g, int row, int col, const QString& text)
{
    if (row < 0 || row >= g->rowCount())
        return;
    if (QTableWidgetItem* it = g->item(row, col))
        it->setText(text);
    else
        g->setItem(row, col, new QTableWidgetItem(text));
}

} // namespace

VariableGrid::VariableGrid(RaportHost& host, std::function<void()> edited) : host_(host), edited_(std::move(edited))
{
}

void VariableGrid::place(QVBoxLayout* l)
{
    auto* count = new QHBoxLayout;
    c_.count = new QLabel(QStringLiteral("0"));
    c_.count->setObjectName(QStringLiteral("Label10"));
    count->addWidget(new QLabel(QStringLiteral("Liczba zmiennych:")));
    count->addWidget(c_.count);
    count->addStretch(1);
    l->addLayout(count);

    c_.grid = new QTableWidget(0, kGridColumns);
    c_.grid->setObjectName(QStringLiteral("StringGridPkt"));
    c_.grid->verticalHeader()->hide();
    c_.grid->horizontalHeader()->setMinimumSectionSize(8);
    c_.grid->setWordWrap(false);
    l->addWidget(c_.grid, 1);

    // The in-cell selectors of columns 5, 7 and 8; the editor shows them over a cell.
    c_.kind = new QComboBox(c_.grid);
    c_.kind->setObjectName(QStringLiteral("ComboWart"));
    c_.kind->addItems(itemsOf(kValueKindNames));
    c_.style = new QComboBox(c_.grid);
    c_.style->setObjectName(QStringLiteral("ComboWykres"));
    c_.style->addItems(itemsOf(text::SeriesStyles));
    c_.colour = new QComboBox(c_.grid);
    c_.colour->setObjectName(QStringLiteral("ComboColor"));
    c_.colour->addItems(itemsOf(text::ColorNames));
    // Lists of five lines, as the value kinds' list has, so that a list stays near its cell.
    for (QComboBox* c : {c_.kind, c_.style, c_.colour}) {
        c->setMaxVisibleItems(5);
        c->hide();
    }
}

void VariableGrid::buildMenu(QWidget* owner, std::function<void()> browse)
{
    c_.menu = new QMenu(owner);
    c_.menu->setObjectName(QStringLiteral("PopupMenu"));
    auto item = [this](const char* name, const QString& caption) {
        QAction* a = c_.menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    c_.add = item("Dodaj", QStringLiteral("&Dodaj wiersz"));
    c_.copy = item("Kopiuj", QStringLiteral("&Kopiuj wiersz"));
    c_.menu->addSeparator();
    c_.remove = item("Usun", QStringLiteral("&Usuń wiersz"));
    c_.removeAll = item("UsunWszy", QStringLiteral("U&suń wszystkie"));
    c_.menu->addSeparator();
    c_.browse = item("Tabela", QStringLiteral("&Zmienne..."));
    QObject::connect(c_.browse, &QAction::triggered, owner,
                     [this, browse = std::move(browse)] { host_.guarded([&browse] { browse(); }); });
}

void VariableGrid::setEnabled(bool on) { c_.grid->setEnabled(on); }

void VariableGrid::attach(QTabWidget* pages, QWidget* page)
{
    c_.pages = pages;
    c_.page = page;
    QTableWidget* g = c_.grid;
    g->setItemDelegate(new GridDelegate(*this, g));
    g->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                       QAbstractItemView::AnyKeyPressed);
    g->setVerticalHeader(new RowHandle(g));
    g->verticalHeader()->setDefaultSectionSize(18);
    // Rows are dragged by their header; the move is made on the rows themselves, so that the
    // row order is the order the template stores.
    g->verticalHeader()->show();
    g->verticalHeader()->setSectionsMovable(true);
    g->verticalHeader()->setFixedWidth(12);
    QObject::connect(g->verticalHeader(), &QHeaderView::sectionMoved, g,
                     [this](int, int from, int to) { host_.guarded([this, from, to] { rowMoved(from, to); }); });
    g->horizontalHeader()->setSectionsMovable(false);
    for (QComboBox* s : {c_.kind, c_.style, c_.colour}) {
        s->setParent(g->viewport());
        auto* style = new SelectorStyle;
        style->setParent(s);
        s->setStyle(style);
    }
    colourItemIcons(c_.colour);
    auto run = [this](void (VariableGrid::*h)()) { return [this, h] { host_.guarded([this, h] { (this->*h)(); }); }; };
    QObject::connect(c_.kind, &QComboBox::activated, g, run(&VariableGrid::kindChosen));
    QObject::connect(c_.style, &QComboBox::activated, g, run(&VariableGrid::styleChosen));
    QObject::connect(c_.colour, &QComboBox::activated, g, run(&VariableGrid::colourChosen));
    QObject::connect(g, &QTableWidget::currentCellChanged, g, run(&VariableGrid::currentCellChanged));
    // What marks the template is a cell's text changed, not a cell entered or a selector shown:
    // the grid picks a current cell as soon as it gets the focus.
    QObject::connect(g, &QTableWidget::itemChanged, g, [this] { edited_(); });
    for (QScrollBar* bar : {g->horizontalScrollBar(), g->verticalScrollBar()})
        QObject::connect(bar, &QScrollBar::valueChanged, g, run(&VariableGrid::scrolled));

    const std::pair<QAction*, void (VariableGrid::*)()> commands[] = {{c_.add, &VariableGrid::addRow},
                                                                      {c_.copy, &VariableGrid::copyRow},
                                                                      {c_.remove, &VariableGrid::removeRow},
                                                                      {c_.removeAll, &VariableGrid::removeAllRows}};
    for (auto [action, h] : commands)
        QObject::connect(action, &QAction::triggered, g, run(h));
    QObject::connect(c_.menu, &QMenu::aboutToShow, g, [this] { menuAboutToShow(); });
    g->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(g, &QWidget::customContextMenuRequested, g,
                     [this](const QPoint& at) { c_.menu->popup(c_.grid->viewport()->mapToGlobal(at)); });
}

bool VariableGrid::variablePageActive() const { return c_.pages->currentWidget() == c_.page; }

void VariableGrid::setRows(const std::vector<TemplateRow>& rows)
{
    QTableWidget* g = c_.grid;
    g->clearContents();
    g->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const TemplateRow& cells = rows[static_cast<size_t>(r)];
        auto* number = new QTableWidgetItem(QString::number(r));
        number->setData(RoleStoredText, fromAnsi(cells[gcNumber]));
        number->setFlags(number->flags() & ~Qt::ItemIsEditable);
        g->setItem(r, gcNumber, number);
        for (int c = 1; c < kGridColumns; ++c)
            g->setItem(r, c, new QTableWidgetItem(fromAnsi(cells[static_cast<size_t>(c)])));
    }
    updateRowCount();
    fitGrid();
}

std::vector<TemplateRow> VariableGrid::rows() const
{
    const QTableWidget* g = c_.grid;
    std::vector<TemplateRow> rows(static_cast<size_t>(g->rowCount()));
    for (int r = 0; r < g->rowCount(); ++r) {
        TemplateRow& cells = rows[static_cast<size_t>(r)];
        for (int c = 0; c < kGridColumns; ++c) {
            const QTableWidgetItem* it = g->item(r, c);
            if (!it)
                continue;
            cells[static_cast<size_t>(c)] = toAnsi(c == gcNumber ? it->data(RoleStoredText).toString() : it->text());
        }
    }
    return rows;
}

void VariableGrid::setHeader()
{
    QTableWidget* g = c_.grid;
    QStringList headers;
    for (std::string_view h : text::GridHeaders)
        headers << u(h);
    g->setHorizontalHeaderLabels(headers);
    static constexpr int widths[7] = {15, 30, 45, 55, 100, 70, 75};
    for (int c = 0; c < kGridColumns; ++c) {
        g->setColumnHidden(c, false);
        g->setColumnWidth(c, c < 7 ? widths[c] : 64);
    }
    g->setColumnHidden(gcWykres, true);
    g->setColumnHidden(gcKolor, true);
    fitGrid();
    fitSelectorColumns();
}

void VariableGrid::showColumnsFor(int type)
{
    QTableWidget* g = c_.grid;
    const uint8_t shown = reportKind(type).gridColumns;
    g->setColumnHidden(gcFormat, !(shown & gsFormat));
    g->setColumnHidden(gcWykres, !(shown & gsWykres));
    g->setColumnHidden(gcKolor, !(shown & gsKolor));
    g->setColumnWidth(gcFormat, 75);
    g->setColumnWidth(gcWykres, 70);
    g->setColumnWidth(gcKolor, 40);
    for (int c = gcMin; c <= gcB; ++c)
        g->setColumnWidth(c, 60);
    fitGrid();
    fitSelectorColumns();
    g->viewport()->update();
}

void VariableGrid::fitSelectorColumns()
{
    // A column edited through a selector is as wide as the selector needs for its longest
    // item beside its arrow, so the selector over a cell shows its choice whole.
    const std::pair<int, QComboBox*> selectors[] = {{gcWartosc, c_.kind}, {gcWykres, c_.style}, {gcKolor, c_.colour}};
    for (const auto& [column, selector] : selectors)
        if (!c_.grid->isColumnHidden(column) && c_.grid->columnWidth(column) < selector->sizeHint().width())
            c_.grid->setColumnWidth(column, selector->sizeHint().width());
}

void VariableGrid::leave()
{
    hideSelectors();
    // An open cell editor commits its text when it loses the focus.
    if (QWidget* f = QApplication::focusWidget(); f && c_.grid->isAncestorOf(f))
        f->clearFocus();
}

void VariableGrid::hideSelectors()
{
    for (QComboBox* s : {c_.kind, c_.style, c_.colour})
        s->hide();
}

void VariableGrid::updateRowCount()
{
    QTableWidget* g = c_.grid;
    c_.count->setText(QString::number(g->rowCount()));
    // Column 0 numbers the rows: as wide as the last row's number needs.
    if (g->rowCount() == 0)
        return;
    QStyleOptionViewItem option;
    option.initFrom(g);
    option.font = g->font();
    const QModelIndex last = g->model()->index(g->rowCount() - 1, gcNumber);
    const int wanted = g->itemDelegateForIndex(last)->sizeHint(option, last).width() + 4;
    if (g->columnWidth(gcNumber) < wanted)
        g->setColumnWidth(gcNumber, wanted);
}

void VariableGrid::fitGrid()
{
    QTableWidget* g = c_.grid;
    fitColumns(g);
    // A selector sits inside its cell: the column is as wide as the selector's longest item needs.
    const std::pair<int, QComboBox*> selectors[] = {{gcWartosc, c_.kind}, {gcWykres, c_.style}, {gcKolor, c_.colour}};
    for (const auto& [col, selector] : selectors) {
        const int wanted = selector->sizeHint().width() + 1;
        if (g->columnWidth(col) < wanted)
            g->setColumnWidth(col, wanted);
    }
}

void VariableGrid::cellAboutToBeEdited(int col, int row)
{
    QComboBox* selector = col == gcWartosc ? c_.kind : col == gcWykres ? c_.style : col == gcKolor ? c_.colour : nullptr;
    if (!selector)
        return;
    hideSelectors();
    const QTableWidgetItem* it = c_.grid->item(row, col);
    const QString cell = it ? it->text() : QString();
    // Over the cell and within it, so the next row stays in sight.
    const QRect r = c_.grid->visualRect(c_.grid->model()->index(row, col));
    selector->setGeometry(r.left() + 1, r.top() + 1, r.width() - 1, r.height() - 1);
    if (selector == c_.colour)
        selector->setCurrentIndex(colourIndex(cell));
    else
        selector->setCurrentIndex(selector->findText(cell, Qt::MatchExactly | Qt::MatchCaseSensitive));
    selCol_ = col;
    selRow_ = row;
    selector->show();
    selector->raise();
}

void VariableGrid::kindChosen()
{
    setCell(c_.grid, selRow_, selCol_, c_.kind->currentText());
    c_.kind->hide();
}

void VariableGrid::styleChosen()
{
    setCell(c_.grid, selRow_, selCol_, c_.style->currentText());
    c_.style->hide();
}

void VariableGrid::colourChosen()
{
    setCell(c_.grid, selRow_, selCol_, QString::number(c_.colour->currentIndex()));
    c_.colour->hide();
}

void VariableGrid::currentCellChanged()
{
    if (c_.kind->isVisible() || c_.style->isVisible()) {
        QComboBox* s = c_.kind->isVisible() ? c_.kind : c_.style;
        setCell(c_.grid, selRow_, selCol_, s->currentIndex() >= 0 ? s->currentText() : QString());
    } else if (c_.colour->isVisible()) {
        const QTableWidgetItem* it = c_.grid->item(selRow_, selCol_);
        c_.colour->setCurrentIndex(colourIndex(it ? it->text() : QString()));
    }
    hideSelectors();
}

void VariableGrid::scrolled()
{
    currentCellChanged();
    if (QWidget* f = c_.grid->focusWidget(); f && f != c_.grid && c_.grid->isAncestorOf(f))
        f->clearFocus();
}

void VariableGrid::rowMoved(int from, int to)
{
    QTableWidget* g = c_.grid;
    QHeaderView* h = g->verticalHeader();
    {
        // Back to the identity mapping; the row itself moves below.
        const QSignalBlocker block(h);
        h->moveSection(to, from);
    }
    if (from == to || from < 0 || to < 0 || from >= g->rowCount() || to >= g->rowCount())
        return;
    std::vector<QTableWidgetItem*> row(static_cast<size_t>(kGridColumns));
    for (int c = 0; c < kGridColumns; ++c)
        row[static_cast<size_t>(c)] = g->takeItem(from, c);
    g->removeRow(from);
    g->insertRow(to);
    for (int c = 0; c < kGridColumns; ++c)
        g->setItem(to, c, row[static_cast<size_t>(c)]);
    hideSelectors();
    // The rows' order is the template's: expressions name rows by their position.
    edited_();
}

void VariableGrid::menuAboutToShow()
{
    const bool rows = c_.grid->rowCount() > 0;
    for (QAction* a : {c_.remove, c_.copy, c_.removeAll})
        a->setEnabled(rows);
}

void VariableGrid::addRow()
{
    edited_();
    QTableWidget* g = c_.grid;
    const int r = g->rowCount();
    g->insertRow(r);
    g->setItem(r, gcNumber, numberItem(QString()));
    g->setItem(r, gcWartosc, new QTableWidgetItem(u(text::ValueKindLast)));
    g->setItem(r, gcFormat, new QTableWidgetItem(u(text::DefaultFormat)));
    g->setItem(r, gcWykres, new QTableWidgetItem(u(text::SeriesStyleFirst)));
    g->setItem(r, gcKolor, new QTableWidgetItem(QString::number(r % 16)));
    updateRowCount();
}

void VariableGrid::copyRow()
{
    edited_();
    QTableWidget* g = c_.grid;
    const int from = g->currentRow();
    if (from < 0)
        return;
    const int r = g->rowCount();
    g->insertRow(r);
    for (int c = 0; c < kGridColumns; ++c)
        if (const QTableWidgetItem* it = g->item(from, c))
            g->setItem(r, c, it->clone());
    updateRowCount();
}

void VariableGrid::removeRow()
{
    edited_();
    const int r = c_.grid->currentRow();
    if (r < 0)
        return;
    hideSelectors();
    c_.grid->removeRow(r);
    updateRowCount();
}

void VariableGrid::removeAllRows()
{
    edited_();
    hideSelectors();
    c_.grid->setRowCount(0);
    updateRowCount();
}

void VariableGrid::addVariableRow(int64_t id, const QString& name, const QString& unit, const QString& descript)
{
    QTableWidget* g = c_.grid;
    const int r = g->rowCount();
    g->insertRow(r);
    g->setItem(r, gcNumber, numberItem(QStringLiteral(" ")));
    const QString cells[] = {QString::number(id), name, unit, descript, u(text::ValueKindLast),
                             u(text::DefaultFormat), u(text::SeriesStyleFirst), QString::number(r % 16)};
    for (int c = gcId; c <= gcKolor; ++c)
        g->setItem(r, c, new QTableWidgetItem(cells[c - gcId]));
    updateRowCount();
    fitGrid();
}

} // namespace raport::ui
