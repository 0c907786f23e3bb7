#pragma once
// TWykresy: the trend window "Wykresy". One tab per trend definition and a line chart of the
// selected trend's curves over its span. Every curve of every trend is sampled in run mode
// (TTrendSampler), shown or not, so a tab change shows history at once; a rebuild starts all
// histories afresh. GUI thread only.
#include <functional>

#include <QTimer>
#include <QWidget>

#include "kalvero/views/TrendSampler.h"

class QCheckBox;
class QTabBar;

namespace platform {
class Clock;
}
namespace platform::chart {
class ChartWidget;
}

namespace kalvero {

class TSystem;

// Colours of curves 0 to 7: red, blue, yellow, maroon, green, olive, navy, purple.
QColor CurveColor(int n);

class TWykresy : public QWidget {
    Q_OBJECT
public:
    struct Services {
        TSystem* system = nullptr;
        const platform::Clock* clock = nullptr;
        std::function<bool()> editMode; // null: run mode
    };

    explicit TWykresy(Services services, QWidget* parent = nullptr);
    ~TWykresy() override;

    void Rebuild();
    void BuildSeries();
    void ShowTrend();
    void Sample();

    QTabBar* TabControl1() const { return tabControl1_; }
    platform::chart::ChartWidget* Chart1() const { return chart_; }
    QCheckBox* CheckBox1() const { return checkBox1_; }
    QCheckBox* CheckBox2() const { return checkBox2_; }
    QTimer& Timer1() { return timer1_; }
    const TTrendSampler& Sampler() const { return sampler_; }

private:
    bool Editing() const;
    // Copies the histories into the chart's series and the axis range into its time axis.
    void ShowHistories();

    Services services_;
    QTabBar* tabControl1_ = nullptr;
    platform::chart::ChartWidget* chart_ = nullptr;
    QCheckBox* checkBox1_ = nullptr;
    QCheckBox* checkBox2_ = nullptr;
    QTimer timer1_;
    TTrendSampler sampler_;
};

} // namespace kalvero
