/*
 * Builds the harmonics dialog's widgets in the constructor, fills the meter list once on the first
 * show, and reads the chosen meter and quantity again on each meter choice, tab change or refresh.
 * The combo box items carry raw meter pointers, which ComboBox1Change hands to TabControl2Change
 * through meter_. TabControl2Change always clears the list and the single bar series, then refills
 * them from ReadHarmonics. Nothing is read between these events.
 */
#include "kalvero/harm/Harmoniczne.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include "kalvero/harm/HarmonicsReader.h"
#include "kalvero/model/Slownik.h"
#include "platform/ansi/Cp1250.h"
#include "platform/chart/ChartWidget.h"
#include "platform/format/Format.h"

namespace kalvero {

namespace {

// Meter names and values come as Windows-1250 bytes; they are turned into UTF-8 before becoming a
// QString.
QString FromAnsi(const std::string& text) { return QString::fromStdString(platform::cp1250ToUtf8(text)); }

// One colour per bar, in turn, as a chart colours each point of a series.
const QColor kBarColours[] = {Qt::red,      Qt::green,      QColor(255, 255, 0), Qt::blue,     Qt::gray,
                              Qt::magenta,  Qt::cyan,       Qt::darkRed,         Qt::darkGreen, Qt::darkYellow,
                              Qt::darkBlue, Qt::darkMagenta, Qt::darkCyan,       Qt::lightGray};

} // namespace

THarmoniczne::THarmoniczne(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Harmoniczne"));
    setWindowTitle(QStringLiteral("Harmoniczne"));
    setModal(true);

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    TabControl2 = new QTabBar(this);
    TabControl2->setObjectName(QStringLiteral("TabControl2"));
    // The tab index is passed unchanged as the quantity to ReadHarmonics, so this order must stay
    // U1, U2, U3, I1, I2, I3 (indices 0 to 5).
    for (const char* tab : {"Napięcie L1", "Napięcie L2", "Napięcie L3", "Prąd L1", "Prąd L2", "Prąd L3"})
        TabControl2->addTab(QString::fromUtf8(tab));
    auto* listLabel = new QLabel(QString::fromUtf8("Lista wartości:"), this);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setMinimumWidth(200);
    Chart1 = new platform::chart::ChartWidget(this);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setMinimumSize(420, 260);
    platform::chart::Chart& chart = Chart1->chart();
    chart.title = QString::fromUtf8("Harmoniczne przebiegu prądu lub napięcia");
    chart.legendVisible = false;
    // The bottom axis is fixed at 2 to 25 with step 1, matching the bars, which start at harmonic
    // 2 because the fundamental is listed but not drawn.
    chart.bottom.automatic = false;
    chart.bottom.min = 2;
    chart.bottom.max = 25;
    chart.bottom.step = 1;
    chart.bottom.labelAngle = 90;
    chart.left.automatic = true;
    chart.left.labelText = [](double v) { return QString::fromStdString(platform::FormatFloat("#,##0.00#", v)); };
    // This is the only series, so it is index 0; TabControl2Change reaches it through series(0).
    chart.addSeries(platform::chart::SeriesKind::Bar);

    auto* refresh = new QPushButton(QString::fromUtf8("Odśwież"), this);
    refresh->setObjectName(QStringLiteral("Button2"));
    auto* close = new QPushButton(QStringLiteral("Zamknij"), this);
    close->setObjectName(QStringLiteral("Button1"));

    auto* left = new QVBoxLayout;
    left->addWidget(listLabel);
    left->addWidget(ListBox1);
    auto* body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addWidget(Chart1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(refresh);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ComboBox1);
    layout->addWidget(TabControl2);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    resize(780, 460);

    // activated fires only on a user's choice, not on setCurrentIndex, so FormShow calls
    // ComboBox1Change itself.
    connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Change(); });
    connect(TabControl2, &QTabBar::currentChanged, this, [this] { TabControl2Change(); });
    // Refresh reads the same meter and quantity again through the tab handler.
    connect(refresh, &QPushButton::clicked, this, [this] { TabControl2Change(); });
    // The dialog closes with result 1, which the caller's exec returns.
    connect(close, &QPushButton::clicked, this, [this] { done(1); });
}

void THarmoniczne::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FormShow runs only on the first show; a later show keeps the chosen meter and tab.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void THarmoniczne::FormShow()
{
    // Starts from first_ so the view has a target when no meter is offered; if it is no TSlownik,
    // TabControl2Change shows nothing.
    meter_ = first_;
    ComboBox1->clear();
    for (TSlownik* m : OfferedMeters(first_))
        ComboBox1->addItem(FromAnsi(m->Name()), QVariant::fromValue(static_cast<void*>(m)));
    if (ComboBox1->count() > 0)
        ComboBox1->setCurrentIndex(0);
    ComboBox1Change();
    // With an empty combo, ComboBox1Change returns early; this call still clears the list and
    // chart.
    TabControl2Change();
}

void THarmoniczne::ComboBox1Change()
{
    const int i = ComboBox1->currentIndex();
    if (i < 0)
        return;
    // Reads back the pointer that FormShow stored for this item.
    meter_ = static_cast<TZmienna*>(ComboBox1->itemData(i).value<void*>());
    TabControl2Change();
}

void THarmoniczne::TabControl2Change()
{
    platform::chart::Series& bars = Chart1->chart().series(0);
    bars.clear();
    ListBox1->clear();
    // Objects that are not a TSlownik leave the list and chart empty.
    auto* meter = dynamic_cast<TSlownik*>(meter_);
    if (meter) {
        const THarmonicsView view = ReadHarmonics(*meter, TabControl2->currentIndex());
        for (const std::string& line : view.lines)
            ListBox1->addItem(FromAnsi(line));
        // Colours follow the bar's position, not its harmonic number: with 14 colours the 15th bar
        // is red again, and a harmonic without a value shifts the colours of the bars after it.
        for (size_t k = 0; k < view.bars.size(); ++k)
            bars.add(view.bars[k].harmonic, view.bars[k].value, FromAnsi(view.bars[k].label),
                     kBarColours[k % std::size(kBarColours)]);
    }
    // Repaints the chart after its series has been changed.
    Chart1->update();
}

} // namespace kalvero
