/*
 * Builds the trend window's widgets and draws its chart from a TTrendSampler. BuildSeries empties
 * the tabs and every chart series but the first, then rebuilds the sampler. It adds one tab per
 * trend and one line series per history in the same order, so history i is series i + 1. ShowTrend
 * makes only the selected trend's curves active and sets the value axis. The one-second timer
 * calls Sample, and ShowHistories copies every history into its series whenever the sampler
 * reports a change.
 */
#include "kalvero/views/Wykresy.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QTabBar>
#include <QVBoxLayout>

#include "kalvero/frame/HelpTopic.h"
#include "kalvero/model/System.h"
#include "kalvero/model/ViewDefinitions.h"
#include "platform/ansi/Cp1250.h"
#include "platform/chart/ChartWidget.h"
#include "platform/datetime/Clock.h"

namespace kalvero {

namespace {

// Converts Windows-1250 bytes to a QString by way of UTF-8.
QString Text(std::string_view ansi) { return QString::fromStdString(platform::cp1250ToUtf8(ansi)); }

} // namespace

QColor CurveColor(int n)
{
    static const QRgb colours[kCurveCount] = {qRgb(255, 0, 0),   qRgb(0, 0, 255),   qRgb(255, 255, 0),
                                              qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
                                              qRgb(0, 0, 128),   qRgb(128, 0, 128)};
    // n is cast to size_t and taken modulo kCurveCount, so any n picks one of the table's colours.
    return QColor(colours[static_cast<size_t>(n) % kCurveCount]);
}

TWykresy::TWykresy(Services services, QWidget* parent) : QWidget(parent), services_(std::move(services))
{
    setObjectName(QStringLiteral("Wykresy"));
    setWindowTitle(QStringLiteral("Wykresy"));
    SetWindowHelp(this, kHelpTrendWindow);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QHBoxLayout;
    tabControl1_ = new QTabBar(this);
    tabControl1_->setObjectName(QStringLiteral("TabControl1"));
    tabControl1_->setExpanding(false);
    checkBox1_ = new QCheckBox(QStringLiteral("Legenda"), this);
    checkBox1_->setObjectName(QStringLiteral("CheckBox1"));
    checkBox2_ = new QCheckBox(QStringLiteral("3D"), this);
    checkBox2_->setObjectName(QStringLiteral("CheckBox2"));
    bar->addWidget(tabControl1_, 1);
    bar->addWidget(checkBox1_);
    bar->addWidget(checkBox2_);
    layout->addLayout(bar);
    chart_ = new platform::chart::ChartWidget(this);
    chart_->setObjectName(QStringLiteral("Chart1"));
    layout->addWidget(chart_, 1);

    platform::chart::Chart& c = chart_->chart();
    c.bottom.dateTime = true;
    c.bottom.automatic = false;
    // The template series: never shown, never sampled.
    platform::chart::Series& series2 = c.addSeries(platform::chart::SeriesKind::Line);
    series2.title = QStringLiteral("Series2");
    series2.active = false;

    // ShowTrend reads currentIndex itself, so the signal's index argument is not used.
    connect(tabControl1_, &QTabBar::currentChanged, this, &TWykresy::ShowTrend);
    connect(checkBox1_, &QCheckBox::toggled, this, [this](bool on) {
        chart_->chart().legendVisible = on;
        chart_->update();
    });
    connect(checkBox2_, &QCheckBox::toggled, this, [this](bool on) {
        chart_->chart().view3D = on;
        chart_->update();
    });
    timer1_.setInterval(1000);
    connect(&timer1_, &QTimer::timeout, this, &TWykresy::Sample);
    timer1_.start();
    // Tabs are added with signals blocked, so no trend is shown until ShowTrend runs.
    BuildSeries();
}

TWykresy::~TWykresy() = default;

bool TWykresy::Editing() const { return services_.editMode && services_.editMode(); }

void TWykresy::Rebuild()
{
    BuildSeries();
    ShowTrend();
}

void TWykresy::BuildSeries()
{
    {
        // Blocking signals keeps ShowTrend from running against the old trend list while tabs are
        // removed.
        const QSignalBlocker block(tabControl1_);
        while (tabControl1_->count() > 0)
            tabControl1_->removeTab(tabControl1_->count() - 1);
    }
    platform::chart::Chart& c = chart_->chart();
    while (c.seriesCount() > 1)
        c.removeSeries(c.seriesCount() - 1);
    // Without a system the sampler is cleared, which leaves no tabs and no curve series.
    if (services_.system)
        sampler_.Build(*services_.system);
    else
        sampler_.Clear();
    {
        const QSignalBlocker block(tabControl1_);
        for (TTrend* t : sampler_.Trends())
            tabControl1_->addTab(Text(t->Name()));
    }
    for (const TTrendSampler::History& h : sampler_.Histories()) {
        platform::chart::Series& s = c.addSeries(platform::chart::SeriesKind::Line);
        s.title = Text(h.krzywa->path);
        s.color = CurveColor(h.curve);
        // Series stay inactive until ShowTrend turns on those of the shown trend.
        s.active = false;
    }
    // Sets the box from the chart without running its toggled handler.
    const QSignalBlocker block(checkBox1_);
    checkBox1_->setChecked(c.legendVisible);
}

void TWykresy::ShowTrend()
{
    const int index = tabControl1_->currentIndex();
    // Returns on no selection (-1) or an index past the trend list.
    if (index < 0 || index >= static_cast<int>(sampler_.Trends().size()))
        return;
    TTrend* trend = sampler_.Trends()[static_cast<size_t>(index)];
    sampler_.Show(trend, services_.clock->now());
    // Show drops a trend no longer in the trend list, so Shown() is read back. When it is null the
    // chart is left as it was.
    trend = sampler_.Shown();
    if (!trend)
        return;
    platform::chart::Chart& c = chart_->chart();
    c.title = Text(trend->Description());
    c.series(0).active = false;
    const auto& histories = sampler_.Histories();
    for (size_t i = 0; i < histories.size(); ++i)
        c.series(i + 1).active = histories[i].krzywa->ownerId == trend->id;
    // A yMin of kAutoAxis makes the value axis automatic. The min and max are copied either way.
    c.left.automatic = trend->yMin == TTrend::kAutoAxis;
    c.left.min = trend->yMin;
    c.left.max = trend->yMax;
    // Sample redraws only on a change, so ShowHistories runs here anyway to draw the new activity
    // and the axis that Show set.
    Sample();
    ShowHistories();
}

void TWykresy::Sample()
{
    if (!services_.clock)
        return;
    // A null editMode counts as run mode. In edit mode the sampler adds nothing.
    if (sampler_.Sample(services_.clock->now(), Editing()))
        ShowHistories();
}

void TWykresy::ShowHistories()
{
    platform::chart::Chart& c = chart_->chart();
    const auto& histories = sampler_.Histories();
    // Also stops at the last series, in case the histories outnumber the series.
    for (size_t i = 0; i < histories.size() && i + 1 < c.seriesCount(); ++i) {
        platform::chart::Series& s = c.series(i + 1);
        s.clear();
        for (size_t k = 0; k < histories[i].xs.size(); ++k)
            s.add(histories[i].xs[k], histories[i].ys[k]);
    }
    c.bottom.min = sampler_.AxisMin();
    c.bottom.max = sampler_.AxisMax();
    chart_->update();
}

} // namespace kalvero
