/*
 * Edits how one chart of a TOknoWkr view looks, with one tab each for the X axis, the Y axis, the
 * legend, the series and two level lines. The chart and the view's state for it are picked once,
 * from the active page, when the dialog is built. On first show FormShow copies readChartParams
 * into the widgets. params() reads them back, and BZastosujClick hands them to applyChartParams,
 * redraws the chart and shows the returned messages. The colour and visibility cells of the series
 * grid are not typed in; they are set through two combo boxes placed over the cell on a double
 * click. The visibility of a level line's series row and the matching check box on "Poziomice" are
 * kept in step both ways.
 */
#include "raport/ui/DlgParam.h"
#include "raport/ui/QtText.h"
#include "raport/ui/ColumnFit.h"

#include <QButtonGroup>
#include <QSignalBlocker>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/chart/ChartWidget.h"
#include "raport/ui/OknoWkr.h"
#include "raport/ui/UiTexts.h"

#include <algorithm>

namespace raport::ui {

namespace out = raport::output;

namespace {

// A colour cell or list item: a rectangle with a black outline filled with the colour of its
// decimal text (black when the text holds no integer).
class ColourDelegate : public QStyledItemDelegate {
public:
    // inset is the margin in pixels between the cell edge and the swatch: 2 in the series grid and
    // 1 in the colour combo's list.
    ColourDelegate(int inset, QObject* parent) : QStyledItemDelegate(parent), inset_(inset) {}
    // A swatch covers the cell: the colour's number is never read there, so it asks no width.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // With inset 2 the width hint is 4*2+24 = 32 px; with inset 1 it is 28 px. The height is
        // the base delegate's.
        return {4 * inset_ + 24, QStyledItemDelegate::sizeHint(option, index).height()};
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The base paint draws the background, selection and text first; the swatch is then drawn
        // over most of it.
        QStyledItemDelegate::paint(p, option, index);
        bool ok = false;
        // Surrounding spaces are ignored, so " 255 " reads as 255. A text that is not an unsigned
        // integer fails and paints black.
        const unsigned v = index.data().toString().trimmed().toUInt(&ok);
        p->save();
        p->setPen(Qt::black);
        p->setBrush(ok ? out::windowsColor(v) : QColor(Qt::black));
        // The extra -1 on the right and bottom keeps the one-pixel outline inside the inset
        // instead of one pixel beyond it.
        p->drawRect(option.rect.adjusted(inset_, inset_, -inset_ - 1, -inset_ - 1));
        p->restore();
    }

private:
    int inset_;
};

// Sets the Latin-1 object name so the box can be found by name like the other widgets.
QCheckBox* check(const char* name, const QString& text)
{
    auto* c = new QCheckBox(text);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QLineEdit* edit(const char* name, const QString& text)
{
    auto* e = new QLineEdit(text);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

} // namespace

TDlgParam::TDlgParam(const RaportServices& services, TOknoWkr* view) : QDialog(view), services_(services)
{
    setObjectName(QStringLiteral("DlgParam"));
    setWindowTitle(QStringLiteral("Parametry wykresu"));
    // The chart of the view's active page, with the view's state of it.
    const int i = view->activeChart();
    Chart = view->chartWidget(i);
    State = &view->state(i);

    PageControl = new QTabWidget;
    PageControl->setObjectName(QStringLiteral("PageControl"));

    TabSheet0 = new QWidget;
    TabSheet0->setObjectName(QStringLiteral("TabSheet0"));
    {
        auto* f = new QFormLayout(TabSheet0);
        CheckWysX = check("CheckWysX", QStringLiteral("wyświetl"));
        CSpinVX = new QSpinBox;
        CSpinVX->setObjectName(QStringLiteral("CSpinVX"));
        // The rotation runs from 0 to 360 and steps by 90 with the arrows.
        CSpinVX->setRange(0, 360);
        CSpinVX->setSingleStep(90);
        ComboIncX = new QComboBox;
        ComboIncX->setObjectName(QStringLiteral("ComboIncX"));
        // The item index is the step index: FormShow sets it from p.stepIndex and params() reads
        // it back. Entries 15 and 16 get literal texts instead of the XAxisSteps ones.
        for (size_t k = 0; k < text::XAxisSteps.size(); ++k)
            ComboIncX->addItem(k == 15 ? QStringLiteral("2 dni") : k == 16 ? QStringLiteral("3 dni") : u(text::XAxisSteps[k]));
        EditFormatX = edit("EditFormatX", QStringLiteral("yy-MM-dd hh:mm:ss"));
        EditFormatX->setMaxLength(19);
        f->addRow(CheckWysX);
        f->addRow(QStringLiteral("obrót:"), CSpinVX);
        f->addRow(QStringLiteral("inkrementacja:"), ComboIncX);
        f->addRow(QStringLiteral("format danych:"), EditFormatX);
    }
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    {
        auto* f = new QFormLayout(TabSheet1);
        CheckWysY = check("CheckWysY", QStringLiteral("wyświetl"));
        CheckLogY = check("CheckLogY", QStringLiteral("skala logarytmiczna"));
        CheckAutoY = check("CheckAutoY", QStringLiteral("automatyczna skala"));
        CheckMaxY = check("CheckMaxY", QStringLiteral("auto maks"));
        CheckMinY = check("CheckMinY", QStringLiteral("auto min"));
        EditMaxY = edit("EditMaxY", QStringLiteral("0"));
        EditMinY = edit("EditMinY", QStringLiteral("0"));
        EditIncY = edit("EditIncY", QStringLiteral("0"));
        EditFormatY = edit("EditFormatY", QStringLiteral("###0.###"));
        auto* top = new QHBoxLayout;
        top->addWidget(CheckWysY);
        top->addWidget(CheckLogY);
        top->addWidget(CheckAutoY);
        f->addRow(top);
        f->addRow(CheckMaxY, EditMaxY);
        f->addRow(CheckMinY, EditMinY);
        f->addRow(QStringLiteral("inkrementacja:"), EditIncY);
        f->addRow(QStringLiteral("format danych:"), EditFormatY);
        // Only the "automatyczna skala" box passes true, which also checks both auto boxes. The
        // max and min boxes only refresh the enabled states.
        connect(CheckAutoY, &QCheckBox::clicked, this, [this] { CheckAutoYClick(true); });
        connect(CheckMaxY, &QCheckBox::clicked, this, [this] { CheckAutoYClick(false); });
        connect(CheckMinY, &QCheckBox::clicked, this, [this] { CheckAutoYClick(false); });
    }
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    {
        auto* v = new QVBoxLayout(TabSheet2);
        CheckWysLegend = check("CheckWysLegend", QStringLiteral("wyświetl"));
        auto* box = new QGroupBox(QStringLiteral("pozycja"));
        box->setObjectName(QStringLiteral("RadioGLegend"));
        auto* bl = new QHBoxLayout(box);
        // The button ids 0..3 (lewo, prawo, góra, dół) are the legendAlign values read and written
        // by FormShow and params().
        RadioGLegend = new QButtonGroup(this);
        const char* items[] = {"lewo", "prawo", "góra", "dół"};
        for (int k = 0; k < 4; ++k) {
            auto* r = new QRadioButton(QString::fromUtf8(items[k]));
            RadioGLegend->addButton(r, k);
            bl->addWidget(r);
        }
        v->addWidget(CheckWysLegend);
        v->addWidget(box);
        v->addStretch();
    }
    TabSheet3 = new QWidget;
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    {
        auto* v = new QVBoxLayout(TabSheet3);
        StringGridPkt = new QTableWidget(0, 3);
        StringGridPkt->setObjectName(QStringLiteral("StringGridPkt"));
        StringGridPkt->setHorizontalHeaderLabels({QStringLiteral("Zmienna"), QStringLiteral("Kolor"), QStringLiteral("Wyświetl")});
        StringGridPkt->verticalHeader()->setDefaultSectionSize(18);
        StringGridPkt->setItemDelegateForColumn(1, new ColourDelegate(2, StringGridPkt));
        // Double click also opens an editor, but FormShow makes the colour and Wyświetl cells
        // non-editable, so only the title column can be typed in.
        StringGridPkt->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
        v->addWidget(StringGridPkt);
        // Both choosers are children of the tab page outside any layout, so
        // StringGridPktGetEditText can place them over a cell. They stay hidden until then.
        ComboColor = new QComboBox(TabSheet3);
        ComboColor->setObjectName(QStringLiteral("ComboColor"));
        for (unsigned c : text::SeriesColors)
            ComboColor->addItem(QString::number(c));
        ComboColor->setItemDelegate(new ColourDelegate(1, ComboColor));
        ComboColor->hide();
        ComboTak = new QComboBox(TabSheet3);
        ComboTak->setObjectName(QStringLiteral("ComboTak"));
        ComboTak->addItems({u(out::kShown), u(out::kHidden)});
        ComboTak->hide();
        // The signal gives (row, column); the handler takes (column, row), hence the swapped
        // order.
        connect(StringGridPkt, &QTableWidget::cellDoubleClicked, this, [this](int r, int c) { StringGridPktGetEditText(c, r); });
        connect(StringGridPkt, &QTableWidget::currentCellChanged, this, [this] { StringGridPktSelectCell(); });
        // Moving the current cell or scrolling closes any open chooser, so it never floats over
        // the wrong cell.
        connect(StringGridPkt->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { StringGridPktSelectCell(); });
        connect(ComboColor, &QComboBox::activated, this, [this] { ComboColorChange(); });
        connect(ComboTak, &QComboBox::activated, this, [this] { ComboTakChange(); });
    }
    TabSheet4 = new QWidget;
    TabSheet4->setObjectName(QStringLiteral("TabSheet4"));
    {
        auto* f = new QFormLayout(TabSheet4);
        CheckWysP1 = check("CheckWysP1", QStringLiteral("wyświetl"));
        CheckWysP2 = check("CheckWysP2", QStringLiteral("wyświetl"));
        EditPoziom1 = edit("EditPoziom1", QStringLiteral("0"));
        EditPoziom2 = edit("EditPoziom2", QStringLiteral("0"));
        CheckBox1 = check("CheckBox1", QStringLiteral("białe tło wykresu"));
        auto* l1 = new QHBoxLayout;
        l1->addWidget(CheckWysP1);
        l1->addWidget(new QLabel(QStringLiteral("Poziom1: ")));
        l1->addWidget(EditPoziom1);
        auto* l2 = new QHBoxLayout;
        l2->addWidget(CheckWysP2);
        l2->addWidget(new QLabel(QStringLiteral("Poziom2: ")));
        l2->addWidget(EditPoziom2);
        f->addRow(l1);
        f->addRow(l2);
        f->addRow(CheckBox1);
        // toggled rather than clicked, so a setChecked from FormShow or params also updates the
        // edit and the level's grid row.
        connect(CheckWysP1, &QCheckBox::toggled, this, [this] { CheckWysP1Click(); });
        connect(CheckWysP2, &QCheckBox::toggled, this, [this] { CheckWysP2Click(); });
    }
    PageControl->addTab(TabSheet0, QStringLiteral("Oś X"));
    PageControl->addTab(TabSheet1, QStringLiteral("Oś Y"));
    PageControl->addTab(TabSheet2, QStringLiteral("Legenda"));
    PageControl->addTab(TabSheet3, QStringLiteral("Serie"));
    PageControl->addTab(TabSheet4, QStringLiteral("Poziomice"));

    BOk = new QPushButton(QStringLiteral("OK"));
    BOk->setObjectName(QStringLiteral("BOk"));
    BAnuluj = new QPushButton(QStringLiteral("Anuluj"));
    BAnuluj->setObjectName(QStringLiteral("BAnuluj"));
    BZastosuj = new QPushButton(QStringLiteral("Zastosuj"));
    BZastosuj->setObjectName(QStringLiteral("BZastosuj"));
    connect(BOk, &QPushButton::clicked, this, [this] { BOkClick(); });
    connect(BAnuluj, &QPushButton::clicked, this, [this] { BAnulujClick(); });
    connect(BZastosuj, &QPushButton::clicked, this, [this] { BZastosujClick(); });
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(BOk);
    buttons->addWidget(BAnuluj);
    buttons->addWidget(BZastosuj);
    buttons->addStretch();
    auto* top = new QHBoxLayout(this);
    top->addWidget(PageControl, 1);
    top->addLayout(buttons);
    resize(520, 260);
}

TDlgParam::~TDlgParam()
{
}

void TDlgParam::showEvent(QShowEvent* e)
{
    // The widgets are filled only on the first show, so hiding and showing the same dialog keeps
    // the user's unapplied edits.
    if (!filled_) {
        filled_ = true;
        FormShow();
    }
    QDialog::showEvent(e);
}

void TDlgParam::FormShow()
{
    const out::ChartParams p = out::readChartParams(Chart->chart(), *State, TOknoWkr::buttonFace());
    CheckWysY->setChecked(p.showY);
    CheckLogY->setChecked(p.logY);
    CheckAutoY->setChecked(p.autoY);
    CheckMaxY->setChecked(p.autoMax);
    CheckMinY->setChecked(p.autoMin);
    EditMaxY->setText(p.maxY);
    EditMinY->setText(p.minY);
    EditIncY->setText(p.incY);
    EditFormatY->setText(p.formatY);
    // Passing false sets only the enabled states from the loaded boxes, without forcing min and
    // max on.
    CheckAutoYClick(false);

    CheckWysX->setChecked(p.showX);
    CSpinVX->setValue(p.angle);
    ComboIncX->setCurrentIndex(p.stepIndex);
    EditFormatX->setText(p.formatX);

    CheckWysLegend->setChecked(p.showLegend);
    // A legendAlign outside 0..3 has no button, leaving the radio group as it was.
    if (QAbstractButton* b = RadioGLegend->button(p.legendAlign))
        b->setChecked(true);

    StringGridPkt->setColumnWidth(0, 150);
    StringGridPkt->setColumnWidth(1, 60);
    StringGridPkt->setColumnWidth(2, 60);
    StringGridPkt->setRowCount(int(p.series.size()));
    for (int r = 0; r < int(p.series.size()); ++r) {
        const auto& s = p.series[size_t(r)];
        StringGridPkt->setItem(r, 0, new QTableWidgetItem(s.title));
        for (int c : {1, 2}) {
            auto* item = new QTableWidgetItem(c == 1 ? s.color : s.shown);
            item->setFlags(item->flags() & ~Qt::ItemIsEditable); // edited through the choosers
            StringGridPkt->setItem(r, c, item);
        }
    }
    // Titles and names shown whole ("Wyświetl" is wider than the column was).
    fitColumns(StringGridPkt);
    EditPoziom1->setText(p.level1);
    EditPoziom2->setText(p.level2);
    CheckWysP1->setChecked(p.showLevel1);
    CheckWysP2->setChecked(p.showLevel2);
    // Called again because toggled fires only on a change. These calls must come after the grid is
    // filled, since levelClick writes the Wyświetl text of the level rows.
    CheckWysP1Click();
    CheckWysP2Click();
    CheckBox1->setChecked(p.whiteBackground);
}

out::ChartParams TDlgParam::params() const
{
    out::ChartParams p;
    p.showX = CheckWysX->isChecked();
    p.angle = CSpinVX->value();
    p.stepIndex = ComboIncX->currentIndex();
    p.formatX = EditFormatX->text();
    p.showY = CheckWysY->isChecked();
    p.logY = CheckLogY->isChecked();
    p.autoY = CheckAutoY->isChecked();
    p.autoMax = CheckMaxY->isChecked();
    p.autoMin = CheckMinY->isChecked();
    p.maxY = EditMaxY->text();
    p.minY = EditMinY->text();
    p.incY = EditIncY->text();
    p.formatY = EditFormatY->text();
    p.showLegend = CheckWysLegend->isChecked();
    // checkedId is -1 when no button is checked, which is stored as 0 (lewo).
    p.legendAlign = std::max(0, RadioGLegend->checkedId());
    for (int r = 0; r < StringGridPkt->rowCount(); ++r) {
        // A row without an item in some column gives empty text for it.
        auto text = [&](int c) { return StringGridPkt->item(r, c) ? StringGridPkt->item(r, c)->text() : QString(); };
        p.series.push_back({text(0), text(1), text(2)});
    }
    p.showLevel1 = CheckWysP1->isChecked();
    p.showLevel2 = CheckWysP2->isChecked();
    p.level1 = EditPoziom1->text();
    p.level2 = EditPoziom2->text();
    p.whiteBackground = CheckBox1->isChecked();
    return p;
}

void TDlgParam::BZastosujClick()
{
    // Closes any open chooser first, writing a pending Wyświetl choice into its cell, so params()
    // sees it.
    StringGridPktSelectCell();
    const std::vector<Message> messages =
        out::applyChartParams(params(), Chart->chart(), *State, TOknoWkr::buttonFace());
    Chart->update();
    for (const Message& m : messages)
        services_.messages->show(this, QString::fromStdString(m.text), QString::fromStdString(m.caption),
                                 m.icon == Message::Icon::Error ? MsgIcon::Error : MsgIcon::None);
}

void TDlgParam::BOkClick()
{
    BZastosujClick();
    accept();
}

void TDlgParam::CheckAutoYClick(bool fromAuto)
{
    // For example, ticking "automatyczna skala" checks both auto boxes and then disables both
    // edits and both boxes. With it clear, an edit is enabled only while its own auto box is
    // clear, e.g. a checked "auto maks" greys EditMaxY.
    if (fromAuto && CheckAutoY->isChecked()) {
        CheckMinY->setChecked(true);
        CheckMaxY->setChecked(true);
    }
    const bool automatic = CheckAutoY->isChecked();
    EditMaxY->setEnabled(!automatic && !CheckMaxY->isChecked());
    EditMinY->setEnabled(!automatic && !CheckMinY->isChecked());
    CheckMaxY->setEnabled(!automatic);
    CheckMinY->setEnabled(!automatic);
}

int TDlgParam::levelRow(std::string_view title) const
{
    // Rows follow the chart's series; their titles in the grid may have been edited.
    const platform::chart::Chart& c = Chart->chart();
    // Only rows that also have a chart series are searched, and the match is on the chart's title,
    // so an edited grid title still finds its row. Returns -1 when no series matches.
    for (int r = 0; r < StringGridPkt->rowCount() && r < int(c.seriesCount()); ++r)
        if (c.series(size_t(r)).title == u(title))
            return r;
    return -1;
}

void TDlgParam::levelClick(QCheckBox* box, QLineEdit* edit, std::string_view title)
{
    // Unticking a level greys its value edit and sets that level's row in the grid to the hidden
    // text.
    edit->setEnabled(box->isChecked());
    const int r = levelRow(title);
    if (r >= 0 && StringGridPkt->item(r, 2))
        StringGridPkt->item(r, 2)->setText(u(box->isChecked() ? out::kShown : out::kHidden));
}

void TDlgParam::CheckWysP1Click() { levelClick(CheckWysP1, EditPoziom1, out::kLevel1); }
void TDlgParam::CheckWysP2Click() { levelClick(CheckWysP2, EditPoziom2, out::kLevel2); }

void TDlgParam::StringGridPktGetEditText(int col, int row)
{
    QComboBox* chooser = col == 1 ? ComboColor : col == 2 ? ComboTak : nullptr;
    if (!chooser || !StringGridPkt->item(row, col))
        return; // column 0 is plain text
    // The cell rectangle is mapped from the viewport to TabSheet3, the chooser's parent, and the
    // chooser is sized to the cell's width.
    const QRect cell = StringGridPkt->visualRect(StringGridPkt->model()->index(row, col));
    const QPoint at = StringGridPkt->viewport()->mapTo(TabSheet3, cell.topLeft());
    chooser->setGeometry(at.x() + 1, at.y() + 1, cell.width() + 1, chooser->sizeHint().height());
    // A cell text that is not among the chooser's items gives index -1, so nothing is preselected.
    chooser->setCurrentIndex(chooser->findText(StringGridPkt->item(row, col)->text()));
    // The cell is remembered so the change handlers and StringGridPktSelectCell write back to it.
    EditCol = col;
    EditRow = row;
    chooser->show();
    chooser->raise();
}

void TDlgParam::StringGridPktSelectCell()
{
    // Only a visible Wyświetl chooser writes its current text here; a colour is written only when
    // an item is activated.
    if (ComboTak->isVisible() && EditRow >= 0 && StringGridPkt->item(EditRow, EditCol))
        StringGridPkt->item(EditRow, EditCol)->setText(ComboTak->currentText());
    ComboTak->hide();
    ComboColor->hide();
}

void TDlgParam::ComboColorChange()
{
    if (EditRow >= 0 && StringGridPkt->item(EditRow, EditCol))
        StringGridPkt->item(EditRow, EditCol)->setText(ComboColor->currentText());
    // Only the remembered cell changes; the chart gets the colour on Zastosuj or OK.
    ComboColor->hide();
}

void TDlgParam::ComboTakChange()
{
    if (EditRow >= 0 && StringGridPkt->item(EditRow, EditCol))
        StringGridPkt->item(EditRow, EditCol)->setText(ComboTak->currentText());
    ComboTak->hide();
    const bool shown = ComboTak->currentText() == u(out::kShown);
    // The page "Poziomice" follows the row of a level line.
    if (EditRow == levelRow(out::kLevel1)) {
        // Blocking toggled stops levelClick from rewriting the grid cell just set, so the edit's
        // enabled state is set directly instead.
        QSignalBlocker b(CheckWysP1);
        CheckWysP1->setChecked(shown);
        EditPoziom1->setEnabled(shown);
    } else if (EditRow == levelRow(out::kLevel2)) {
        QSignalBlocker b(CheckWysP2);
        CheckWysP2->setChecked(shown);
        EditPoziom2->setEnabled(shown);
    }
}

} // namespace raport::ui
