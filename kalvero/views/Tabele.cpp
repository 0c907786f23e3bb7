/*
 * A table window with two parts split by a splitter: a tab bar of table definitions above a grid,
 * and a tab bar of bar definitions above a bar chart. Both lists come from services_.system, and
 * each tab carries its definition's pointer, which TabObject hands out only while the list still
 * holds it. LoadTable turns a definition's text into layout_ and one variable binding per '$'
 * cell, and LoadBars fills barVariables_ and barLabels_ from ParseBarText. A one-second timer runs
 * RefreshValues, which first serves DefinitionReloadFlags and, outside edit mode, writes the
 * values into the grid and the chart. In edit mode the grid is a designer: its layout goes back
 * into loadedTable_'s text on a tab change, when the focus leaves the grid, or in Rebuild, and
 * only when it differs from designText_.
 */
#include "kalvero/views/Tabele.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include "kalvero/frame/HelpTopic.h"
#include "kalvero/frame/ShellServices.h"
#include "kalvero/model/FixedLists.h"
#include "kalvero/model/Flags.h"
#include "kalvero/model/System.h"
#include "kalvero/model/ViewDefinitions.h"
#include "kalvero/screens/FormInspector.h"
#include "kalvero/screens/ScreenServices.h"
#include "kalvero/strings/Strings.h"
#include "kalvero/views/ReloadFlags.h"
#include "kalvero/views/ValueEdit.h"
#include "platform/ansi/Cp1250.h"
#include "platform/chart/ChartWidget.h"
#include "platform/format/Format.h"

namespace kalvero {

namespace {

// The model's texts are Windows-1250 bytes. Text converts them to a QString through UTF-8, and
// Ansi converts them back for storing.
QString Text(std::string_view ansi) { return QString::fromStdString(platform::cp1250ToUtf8(ansi)); }
std::string Ansi(const QString& text) { return platform::utf8ToCp1250(text.toStdString()); }

// Frame colours of an out-of-range value: blue below the minimum, red above the maximum.
constexpr QRgb kBelowMinFrame = qRgb(0, 0, 255);
constexpr QRgb kAboveMaxFrame = qRgb(255, 0, 0);

} // namespace

QColor BarColor(int n)
{
    // The chart's automatic colours, one per point.
    static const QRgb palette[] = {qRgb(255, 0, 0),   qRgb(0, 128, 0),     qRgb(255, 255, 0), qRgb(0, 0, 255),
                                   qRgb(255, 0, 255), qRgb(0, 128, 128),   qRgb(0, 0, 128),   qRgb(128, 0, 0),
                                   qRgb(0, 255, 0),   qRgb(128, 128, 0),   qRgb(128, 0, 128), qRgb(192, 192, 192),
                                   qRgb(0, 255, 255), qRgb(255, 128, 64),  qRgb(64, 0, 128),  qRgb(128, 64, 0),
                                   qRgb(0, 64, 64),   qRgb(255, 128, 192), qRgb(64, 128, 255), qRgb(128, 255, 128)};
    // The index wraps over the 20 entries, so n = 23 gives entry 3, pure blue.
    return QColor(palette[static_cast<size_t>(n) % std::size(palette)]);
}

namespace {

// The splitter between the grid and the bars tells the window when its size changed, after it
// has shared the new size out itself.
class TFitSplitter : public QSplitter {
public:
    using QSplitter::QSplitter;
    // Called after the base class has shared out the new height, so FitBarArea sees the final
    // sizes.
    std::function<void()> resized;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QSplitter::resizeEvent(event);
        if (resized)
            resized();
    }
};

} // namespace

// Draws the cell as usual, then the frame of a value out of range (run mode only).
class TCellFrameDelegate : public QStyledItemDelegate {
public:
    // The delegate is parented to the window, so Qt frees it with the window; window_ therefore
    // never outlives it.
    explicit TCellFrameDelegate(TTabele& window) : QStyledItemDelegate(&window), window_(window) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        if (window_.Editing() || index.row() < 0 || index.column() < 0)
            return;
        // Invalid values get no frame. When both range flags are set, the blue below-minimum frame
        // wins.
        TZmienna* obj = window_.CellObject(index.row(), index.column());
        if (!obj || !obj->TestFlags(zfValid))
            return;
        QColor frame;
        if (obj->TestFlags(zfBelowMin))
            frame = QColor(kBelowMinFrame);
        else if (obj->TestFlags(zfAboveMax))
            frame = QColor(kAboveMaxFrame);
        else
            return;
        // The pen and brush are restored so they do not carry over to later cells. The rectangle
        // shrinks by one pixel so the 1-pixel frame falls inside the cell.
        painter->save();
        painter->setPen(QPen(frame, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }

    // The designer's cell editor keeps its text to itself until it is committed.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // openEditor_ is a QPointer, so it turns null by itself if the editor widget is deleted
        // some other way. It is mutable because createEditor is const.
        openEditor_ = editor;
        return editor;
    }

    void destroyEditor(QWidget* editor, const QModelIndex& index) const override
    {
        if (editor == openEditor_)
            openEditor_ = nullptr;
        QStyledItemDelegate::destroyEditor(editor, index);
    }

    // Writes an open cell editor's text into its cell; the editor stays open.
    void CommitOpenEditor()
    {
        // commitData makes the view copy the editor's text into the item, which is what ReadLayout
        // then reads.
        if (openEditor_)
            emit commitData(openEditor_);
    }

    // Closes an open cell editor without writing it.
    void CloseOpenEditor()
    {
        // closeEditor does not commit, so the typed text is lost.
        if (openEditor_)
            emit closeEditor(openEditor_, QAbstractItemDelegate::NoHint);
    }

private:
    TTabele& window_;
    mutable QPointer<QWidget> openEditor_;
};

TTabele::TTabele(Services services, QWidget* parent) : QWidget(parent), services_(std::move(services))
{
    setObjectName(QStringLiteral("Tabele"));
    setWindowTitle(QStringLiteral("Tabela"));
    SetWindowHelp(this, kHelpTableWindow);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new TFitSplitter(Qt::Vertical, this);
    // Every resize of the splitter caps the bar area again, so the grid keeps its half.
    splitter->resized = [this] { FitBarArea(); };
    splitter2_ = splitter;
    splitter2_->setObjectName(QStringLiteral("Splitter2"));
    layout->addWidget(splitter2_);

    auto* top = new QWidget(splitter2_);
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(0);
    tabControl2_ = new QTabBar(top);
    tabControl2_->setObjectName(QStringLiteral("TabControl2"));
    tabControl2_->setExpanding(false);
    // Created at layout_'s current size; ShowLayout later resizes it to each loaded definition.
    grid_ = new QTableWidget(layout_.Rows(), layout_.Cols(), top);
    grid_->setObjectName(QStringLiteral("StringGrid1"));
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    // A minimum section size of 1 lets a definition's row height and column widths go down to one
    // pixel.
    grid_->verticalHeader()->setMinimumSectionSize(1);
    grid_->horizontalHeader()->setMinimumSectionSize(1);
    QFont font(QStringLiteral("Microsoft Sans Serif"));
    font.setPixelSize(13);
    grid_->setFont(font);
    cellDelegate_ = new TCellFrameDelegate(*this);
    grid_->setItemDelegate(cellDelegate_);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Mouse tracking sends MouseMove without a pressed button, which EvMouseMove needs to set the
    // cell hints.
    grid_->viewport()->setMouseTracking(true);
    grid_->viewport()->installEventFilter(this);
    topLayout->addWidget(tabControl2_);
    topLayout->addWidget(grid_, 1);

    barArea_ = new QWidget(splitter2_);
    barArea_->setObjectName(QStringLiteral("TabControl1Area"));
    auto* barLayout = new QVBoxLayout(barArea_);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(0);
    tabControl1_ = new QTabBar(barArea_);
    tabControl1_->setObjectName(QStringLiteral("TabControl1"));
    tabControl1_->setExpanding(false);
    chart_ = new platform::chart::ChartWidget(barArea_);
    chart_->setObjectName(QStringLiteral("Chart1"));
    chart_->installEventFilter(this);
    barLayout->addWidget(tabControl1_);
    barLayout->addWidget(chart_, 1);
    // Extra height goes to the grid; the bar pane's height is set only by FitBarArea and by
    // dragging.
    splitter2_->setStretchFactor(0, 1);
    splitter2_->setStretchFactor(1, 0);
    // A height the user drags to is kept as the definition's is.
    connect(splitter2_, &QSplitter::splitterMoved, this, [this] { barHeight_ = splitter2_->sizes().value(1); });

    platform::chart::Chart& c = chart_->chart();
    c.legendStyle = platform::chart::LegendStyle::Points;
    // The single series, index 0, which LoadBars, RefreshValues and Chart1MouseMove reach through
    // series(0).
    c.addSeries(platform::chart::SeriesKind::Bar).title = QStringLiteral("Bars");

    // A child of the viewport, so visualRect's viewport coordinates place it exactly over a cell.
    edit1_ = new QLineEdit(grid_->viewport());
    edit1_->setObjectName(QStringLiteral("Edit1"));
    edit1_->setStyleSheet(QStringLiteral("background: yellow"));
    edit1_->hide();
    edit1_->installEventFilter(this);

    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* kopiuj = popup_->addAction(QStringLiteral("Kopiuj"));
    kopiuj->setObjectName(QStringLiteral("Kopiuj1"));
    connect(kopiuj, &QAction::triggered, this, &TTabele::Kopiuj1Click);
    QAction* properties = popup_->addAction(QStringLiteral("Właściwości.."));
    properties->setObjectName(QStringLiteral("Properties1"));
    // Hidden, so the menu offers only Kopiuj; PropertiesClick stays connected.
    properties->setVisible(false);
    connect(properties, &QAction::triggered, this, &TTabele::PropertiesClick);

    connect(tabControl2_, &QTabBar::currentChanged, this, [this] {
        // The grid still shows the table being left: that is the one saved.
        if (Editing() && loadedTable_)
            SaveTableTo(loadedTable_);
        LoadTable();
        RefreshValues();
    });
    connect(tabControl1_, &QTabBar::currentChanged, this, &TTabele::EvChartZmiana);
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this] { StringGrid1DblClick(); });
    connect(grid_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { StringGrid1ContextPopup(grid_->viewport()->mapFrom(grid_, pos)); });
    // Leaving the grid, its cell editor included, saves the design.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // Saves only when the focus moves from the grid or its cell editor to another widget of
        // the application, in edit mode. A null `now` (the application losing the focus) saves
        // nothing.
        if (old && (old == grid_ || grid_->isAncestorOf(old)) && now && now != grid_ && !grid_->isAncestorOf(now) &&
            Editing())
            SaveTable();
    });
    timer1_.setInterval(1000);
    connect(&timer1_, &QTimer::timeout, this, &TTabele::RefreshValues);
    timer1_.start();
}

// Disconnected before QWidget's destructor deletes the grid and the other children, since a focus
// change during that would run the lambda on a half-destroyed window.
TTabele::~TTabele() { disconnect(focusWatch_); }

// Without an editMode service the window is always in run mode.
bool TTabele::Editing() const { return services_.editMode && services_.editMode(); }

TZmienna* TTabele::TabObject(QTabBar* tabs, int index, int32_t listKind) const
{
    if (index < 0 || index >= tabs->count() || !services_.system)
        return nullptr;
    // The pointer is only compared, never dereferenced, until the list shows it still holds the
    // object. A tab left over from a removed definition therefore yields null, not a dangling
    // pointer.
    auto* wanted = reinterpret_cast<TZmienna*>(tabs->tabData(index).value<quintptr>());
    TZmienna* list = services_.system->FindList(listKind);
    for (TZmienna* o = list ? list->FirstChild(0) : nullptr; o; o = o->Next())
        if (o == wanted)
            return o;
    return nullptr;
}

TZmienna* TTabele::CellObject(int row, int col) const
{
    if (row < 0 || col < 0 || row >= layout_.Rows() || col >= layout_.Cols())
        return nullptr;
    // Bindings are stored row-major: row 2, column 3 of a 5-column layout is index 13. The size
    // check covers bindings_ being shorter than layout_.
    const size_t i = static_cast<size_t>(row * layout_.Cols() + col);
    return i < bindings_.size() ? bindings_[i] : nullptr;
}

void TTabele::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Refilled on each show because the lists may have changed while the window was hidden.
    // EvChartZmiana then reloads the current bar definition.
    FillTableTabs();
    FillBarTabs();
    EvChartZmiana();
}

void TTabele::Rebuild()
{
    // Leaving the designer (a mode switch, "Uaktualnij") keeps what was typed, unless another
    // dialog has just rewritten the definition.
    if (designing_ && !(DefinitionReloadFlags & kReloadTableDefinition))
        SaveTable();
    const bool editing = Editing();
    // Outside the designer no cell may be typed into.
    if (designing_ && !editing)
        cellDelegate_->CloseOpenEditor();
    // designing_ records the mode the grid was last set up for, so the next Rebuild knows whether
    // the designer is being left.
    designing_ = editing;
    grid_->setEditTriggers(editing ? QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                                   : QAbstractItemView::NoEditTriggers);
    // Widths are dragged only while designing.
    grid_->horizontalHeader()->setVisible(editing);
    FillTableTabs();
    LoadTable();
    FillBarTabs();
    LoadBars();
    update();
}

void TTabele::FillTabs(QTabBar* tabs, int32_t listKind)
{
    const int remembered = tabs->currentIndex();
    // Blocked so that clearing and refilling does not fire currentChanged, which would save and
    // load tables. Callers load explicitly afterwards.
    const QSignalBlocker block(tabs);
    while (tabs->count() > 0)
        tabs->removeTab(tabs->count() - 1);
    TZmienna* list = services_.system ? services_.system->FindList(listKind) : nullptr;
    for (TZmienna* o = list ? list->FirstChild(0) : nullptr; o; o = o->Next()) {
        const int i = tabs->addTab(Text(o->Description()));
        tabs->setTabData(i, QVariant::fromValue(reinterpret_cast<quintptr>(o)));
    }
    if (tabs->count() > 0)
        tabs->setCurrentIndex(remembered >= 0 && remembered < tabs->count() ? remembered : 0);
}

void TTabele::FillTableTabs() { FillTabs(tabControl2_, kKindTableList); }

void TTabele::FillBarTabs()
{
    FillTabs(tabControl1_, kKindBarList);
    // With no bar definitions the whole bar pane is hidden, and FitBarArea then does nothing.
    barArea_->setVisible(tabControl1_->count() > 0);
    FitBarArea();
}

void TTabele::HideEditor()
{
    CloseEditor();
    // CloseEditor only hides the editor. This also forgets the target variable.
    editTag_ = nullptr;
}

void TTabele::CloseEditor()
{
    // A focused widget that is hidden hands the focus to the next one of the main window, which
    // may lie in another MDI child (that child then comes to the front once a message box has
    // closed) and moves the grid's current cell on: the grid takes it back first.
    if (edit1_->hasFocus())
        grid_->setFocus(Qt::OtherFocusReason);
    edit1_->hide();
}

void TTabele::LoadTable()
{
    HideEditor();
    TZmienna* def = TabObject(tabControl2_, tabControl2_->currentIndex(), kKindTableList);
    // loadedTable_ names the definition the grid now holds. SaveTable and the tab-change handler
    // save only into that one.
    loadedTable_ = def;
    if (!def) {
        // No definition left: nothing may stay bound.
        bindings_.assign(bindings_.size(), nullptr);
        return;
    }
    std::string text;
    // Only a kKindTabela member gives text (mode 1 fills `text`). Any other kind hands
    // ApplyTableText an empty text.
    if (def->kind == kKindTabela)
        def->ConfigText(text, 1);
    ApplyTableText(text, layout_);
    bindings_.assign(static_cast<size_t>(layout_.Rows() * layout_.Cols()), nullptr);
    for (int c = 0; c < layout_.Cols(); ++c)
        for (int r = 0; r < layout_.Rows(); ++r) {
            const std::string& cell = layout_.Cell(r, c);
            // Cells whose text starts with '$' are variable paths; a path FindByPath does not
            // resolve leaves the cell unbound. Other text stays as a fixed label.
            if (!cell.empty() && cell[0] == '$')
                bindings_[static_cast<size_t>(r * layout_.Cols() + c)] = services_.system->FindByPath(cell, 0);
        }
    ShowLayout();
    // What the grid holds now is no change; a cell being typed belongs to the grid left.
    ReadLayout(false);
    // The baseline against which SaveTableTo and DesignModified detect a change.
    designText_ = TableText(layout_);
}

void TTabele::ShowLayout()
{
    // Blocked so that filling items and sizes emits no change signals while the grid is being set.
    const QSignalBlocker block(grid_);
    grid_->setRowCount(layout_.Rows());
    grid_->setColumnCount(layout_.Cols());
    QFont font = grid_->font();
    // The definition's point size replaces the 13-pixel font the constructor set.
    font.setPointSize(layout_.fontSize);
    grid_->setFont(font);
    grid_->verticalHeader()->setDefaultSectionSize(layout_.rowHeight);
    for (int r = 0; r < layout_.Rows(); ++r)
        grid_->setRowHeight(r, layout_.rowHeight);
    for (int c = 0; c < layout_.Cols(); ++c)
        grid_->setColumnWidth(c, layout_.widths[static_cast<size_t>(c)]);
    for (int r = 0; r < layout_.Rows(); ++r)
        for (int c = 0; c < layout_.Cols(); ++c) {
            const QString text = Text(layout_.Cell(r, c));
            // Existing items are reused and only missing ones are created.
            if (QTableWidgetItem* item = grid_->item(r, c))
                item->setText(text);
            else
                grid_->setItem(r, c, new QTableWidgetItem(text));
        }
}

void TTabele::ReadLayout(bool commitEditor)
{
    // An open cell editor's text is first written into its item, so the read includes what is
    // still being typed.
    if (commitEditor)
        cellDelegate_->CommitOpenEditor();
    layout_.Resize(grid_->rowCount(), grid_->columnCount());
    for (int c = 0; c < layout_.Cols(); ++c)
        layout_.widths[static_cast<size_t>(c)] = grid_->columnWidth(c);
    // One height for all rows: the header's default section size, which ShowLayout set. The
    // vertical header is always hidden, so rows cannot be dragged to other heights.
    layout_.rowHeight = grid_->verticalHeader()->defaultSectionSize();
    for (int r = 0; r < layout_.Rows(); ++r)
        for (int c = 0; c < layout_.Cols(); ++c) {
            const QTableWidgetItem* item = grid_->item(r, c);
            layout_.Cell(r, c) = item ? Ansi(item->text()) : std::string();
        }
}

void TTabele::SaveTableTo(TZmienna* def)
{
    if (!def || def->kind != kKindTabela)
        return;
    ReadLayout();
    std::string text = TableText(layout_);
    // Nothing typed or dragged: the definition keeps its text byte for byte.
    if (def == loadedTable_ && text == designText_)
        return;
    // Mode 0 stores the text; services_.changed is told only after an actual write.
    def->ConfigText(text, 0);
    if (def == loadedTable_)
        designText_ = text;
    if (services_.changed)
        services_.changed();
}

bool TTabele::DesignModified()
{
    // Outside the designer, or when the current tab is not the definition the grid holds, there is
    // nothing to compare.
    if (!designing_ || !Editing())
        return false;
    TZmienna* def = TabObject(tabControl2_, tabControl2_->currentIndex(), kKindTableList);
    if (!def || def != loadedTable_ || def->kind != kKindTabela)
        return false;
    ReadLayout();
    return TableText(layout_) != designText_;
}

void TTabele::SaveTable()
{
    TZmienna* def = TabObject(tabControl2_, tabControl2_->currentIndex(), kKindTableList);
    // The grid holds the loaded definition: it goes only back to that one.
    if (def && def == loadedTable_)
        SaveTableTo(def);
}

void TTabele::EvChartZmiana()
{
    // Refreshes at once rather than at the next timer tick, so a new bar tab never shows the old
    // values.
    LoadBars();
    RefreshValues();
}

void TTabele::LoadBars()
{
    platform::chart::Chart& c = chart_->chart();
    platform::chart::Series& series = c.series(0);
    series.clear();
    TZmienna* def = TabObject(tabControl1_, tabControl1_->currentIndex(), kKindBarList);
    barVariables_.fill(nullptr);
    for (std::string& l : barLabels_)
        l.clear();
    // With no definition the chart is left empty, since the series and slots are already cleared.
    if (!def) {
        chart_->update();
        return;
    }
    std::string text;
    if (def->kind == kKindBars)
        def->ConfigText(text, 1);
    const TBarDefinition d = ParseBarText(text);
    // Only a definition with Height resizes the pane. Without one, barHeight_ keeps the height the
    // user dragged to.
    if (d.height) {
        barHeight_ = *d.height;
        FitBarArea();
    }
    barFormat_ = d.format;
    const std::string format = d.format;
    // The format is copied into the lambda so it outlives `d`. A format that FormatFloat rejects
    // with an exception falls back to the plain number.
    series.valueText = [format](double v) {
        try {
            return Text(platform::FormatFloat(format, v));
        } catch (const std::exception&) {
            return QString::number(v);
        }
    };
    // The axis is automatic unless the definition gives zY.
    c.left.automatic = !d.range.has_value();
    if (d.range) {
        c.left.min = d.range->first;
        c.left.max = d.range->second;
    }
    for (int n = 0; n < kBarCount; ++n) {
        const std::string& path = d.paths[static_cast<size_t>(n)];
        if (path.empty())
            continue;
        // A path that does not resolve leaves the slot null, and BarPoints then skips that bar.
        barVariables_[static_cast<size_t>(n)] = services_.system->FindByPath(path, 0);
        barLabels_[static_cast<size_t>(n)] = d.labels[static_cast<size_t>(n)];
        // A placeholder until the next refresh in run mode.
        series.add(n, n, Text(d.labels[static_cast<size_t>(n)]), BarColor(n));
    }
    chart_->update();
}

void TTabele::FitBarArea()
{
    if (barArea_->isHidden())
        return;
    const QList<int> sizes = splitter2_->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    if (total <= 0)
        return;
    // The bars give way first: the grid keeps at least half of the window.
    const int bars = std::min(barHeight_.value_or(sizes.value(1)), total / 2);
    if (bars != sizes.value(1))
        splitter2_->setSizes({total - bars, bars});
}

void TTabele::ServeReloadFlags()
{
    // Each flag is cleared before its reload, and the two are served independently: the table
    // first, then the bars.
    if (DefinitionReloadFlags & kReloadTableDefinition) {
        DefinitionReloadFlags &= ~kReloadTableDefinition;
        LoadTable();
    }
    if (DefinitionReloadFlags & kReloadBarDefinition) {
        DefinitionReloadFlags &= ~kReloadBarDefinition;
        LoadBars();
    }
}

void TTabele::RefreshValues()
{
    ServeReloadFlags();
    // In edit mode the grid holds design text, so no values are written over it and the chart
    // keeps its placeholders.
    if (Editing())
        return;
    std::string text;
    for (int r = 0; r < layout_.Rows(); ++r)
        for (int c = 0; c < layout_.Cols(); ++c) {
            TZmienna* obj = CellObject(r, c);
            if (!obj)
                continue;
            text.clear();
            obj->GetValue(&text);
            const QString shown = Text(text);
            QTableWidgetItem* item = grid_->item(r, c);
            // Only changed text is set, and cells without an item are skipped.
            if (item && item->text() != shown)
                item->setText(shown);
        }
    // Repainted every tick so the delegate redraws the range frames even when no text changed.
    grid_->viewport()->update();

    platform::chart::Series& series = chart_->chart().series(0);
    series.clear();
    for (const TBarPoint& p : BarPoints(barVariables_, barLabels_))
        series.add(p.x, p.value, Text(p.label), p.grey ? QColor(128, 128, 128) : BarColor(p.x));
    chart_->update();
}

void TTabele::StringGrid1DblClick()
{
    ServeReloadFlags();
    const int row = grid_->currentRow();
    const int col = grid_->currentColumn();
    if (row < 0 || col < 0)
        return;
    // In the designer a double click offers a variable picker. The chosen text goes only into the
    // item, and it reaches the definition at the next save.
    if (Editing()) {
        if (!services_.pickVariable)
            return;
        QTableWidgetItem* item = grid_->item(row, col);
        if (const auto picked = services_.pickVariable(this, item ? item->text() : QString())) {
            if (!item)
                grid_->setItem(row, col, item = new QTableWidgetItem);
            item->setText(*picked);
        }
        return;
    }
    TZmienna* obj = CellObject(row, col);
    // Only a bound, writable variable opens the editor. Any other cell also closes an editor left
    // open elsewhere.
    if (!obj || !obj->TestFlags(zfWritable)) {
        HideEditor();
        return;
    }
    std::string text;
    obj->GetValue(&text);
    edit1_->setText(Text(text));
    editTag_ = obj;
    // The editor is placed over the cell and starts with the variable's current value text.
    edit1_->setGeometry(grid_->visualRect(grid_->model()->index(row, col)));
    edit1_->show();
    edit1_->setFocus();
}

void TTabele::Edit1KeyDown(int key)
{
    if (key == Qt::Key_Escape) {
        CloseEditor();
        return;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    // The editor is closed and the target forgotten before the write, so the message box of a
    // failed write opens with the grid focused and no editor open.
    const std::string text = EditorValueText(Ansi(edit1_->text()));
    TZmienna* obj = editTag_;
    CloseEditor();
    editTag_ = nullptr;
    // A variable without a parent is not written.
    if (!obj || !obj->Parent())
        return;
    const TWriteResult r = WriteVariable(*obj, text);
    if (!r.written && services_.messages)
        services_.messages->Show(this, QString::fromStdString(LoadStrUtf8(40033)), Text(r.message), MsgIcon::None,
                                 MsgButtons::Ok);
}

void TTabele::PropertiesClick()
{
    TFormInspector inspector(this);
    inspector.Inspect(this);
    Prompts().RunDialog(inspector);
}

void TTabele::Kopiuj1Click()
{
    int top = grid_->currentRow();
    int left = grid_->currentColumn();
    int bottom = top;
    int right = left;
    const QList<QTableWidgetSelectionRange> ranges = grid_->selectedRanges();
    // Only the first selected range is copied. Without a selection the current cell is copied
    // alone; rows 1–2 by columns 0–3 give a 2×4 block.
    if (!ranges.isEmpty()) {
        top = ranges.front().topRow();
        left = ranges.front().leftColumn();
        bottom = ranges.front().bottomRow();
        right = ranges.front().rightColumn();
    }
    if (top < 0 || left < 0)
        return;
    const std::string text = SelectionText(top, left, bottom, right, [this](int r, int c) {
        const QTableWidgetItem* item = grid_->item(r, c);
        // Item text is passed as UTF-8, not as Windows-1250.
        return item ? item->text().toStdString() : std::string();
    });
    QApplication::clipboard()->setText(QString::fromStdString(text));
}

bool TTabele::StringGrid1ContextPopup(const QPoint& viewportPos)
{
    // No menu in edit mode. The result tells whether the menu was shown.
    if (Editing())
        return false;
    popup_->popup(grid_->viewport()->mapToGlobal(viewportPos));
    return true;
}

void TTabele::EvMouseMove(const QPoint& viewportPos)
{
    // Reload requests are served first, so the hint comes from the current bindings.
    ServeReloadFlags();
    const QModelIndex index = grid_->indexAt(viewportPos);
    TZmienna* obj = index.isValid() ? CellObject(index.row(), index.column()) : nullptr;
    // An unbound cell clears the tooltip, so no hint from a previous cell remains.
    grid_->setToolTip(obj ? Text(CellHint(*obj)) : QString());
}

void TTabele::Chart1MouseMove(const QPointF& pos)
{
    QString hint;
    const platform::chart::Chart& c = chart_->chart();
    if (const auto hit = platform::chart::HitTest(c, chart_->frame(), pos)) {
        // A point's x is its bar slot (LoadBars and RefreshValues add points with x = n), which
        // maps the hit back to barVariables_.
        const int n = static_cast<int>(c.series(hit->series).x(hit->point));
        if (n >= 0 && n < kBarCount)
            if (TZmienna* v = barVariables_[static_cast<size_t>(n)])
                hint = Text(v->Description());
    }
    chart_->setToolTip(hint);
}

bool TTabele::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit1_) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
                Edit1KeyDown(key);
                // Escape and Enter are consumed here, so the grid never sees them. Other keys
                // reach the editor.
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // editTag_ is kept; the next double click on a writable cell replaces it.
            edit1_->hide(); // leaving the editor writes nothing
        }
    } else if (watched == grid_->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            EvMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
        } else if (event->type() == QEvent::ToolTip) {
            const auto* help = static_cast<QHelpEvent*>(event);
            // Shows the hint EvMouseMove last set, and consumes the event so the viewport's own
            // tooltip handling does not replace it.
            QToolTip::showText(help->globalPos(), grid_->toolTip(), grid_->viewport());
            return true;
        }
    } else if (watched == chart_) {
        if (event->type() == QEvent::MouseMove)
            Chart1MouseMove(static_cast<QMouseEvent*>(event)->position());
    }
    // The chart's mouse moves and all other events still go on to their targets.
    return QWidget::eventFilter(watched, event);
}

} // namespace kalvero
