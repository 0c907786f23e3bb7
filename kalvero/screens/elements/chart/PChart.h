#pragma once
// TPChart: a trend of up to eight variables over a sliding time window (Period, in days). It
// samples 600 times per period, keeps at most 601 points per curve and, unless the operator
// has zoomed in, moves the time axis on by a quarter period when the present passes its end.
// Its curves are child components (TLineSeries, TPointSeries) so the screen file keeps them.
#include <QPoint>
#include <QString>
#include <QWidget>
#include <vector>

#include "platform/chart/Chart.h"
#include "kalvero/screens/KeptProperties.h"

namespace kalvero {

class TZmienna;

class TChartSeries : public QWidget, public TKeptProperties {
    Q_OBJECT
public:
    explicit TChartSeries(QWidget* parent = nullptr);
    platform::chart::Series data;
    QString YValuesName = QStringLiteral("Y"); // the variable path
    bool RightAxis = false; // drawn against the chart's right axis
    TZmienna* Tag = nullptr;
};

class TLineSeries : public TChartSeries {
    Q_OBJECT
public:
    using TChartSeries::TChartSeries;
};

class TPointSeries : public TChartSeries {
    Q_OBJECT
public:
    explicit TPointSeries(QWidget* parent = nullptr);
};

class TPChart : public QWidget, public TKeptProperties {
    Q_OBJECT
public:
    static constexpr int kSamplesPerPeriod = 600;
    static constexpr double kTenMinutes = 10.0 / 1440.0;

    explicit TPChart(QWidget* parent = nullptr);

    QString param;
    QString Hint;
    bool View3D = false;
    double Period() const { return period_; }
    double SampleStep() const { return sampleStep_; }
    double LastSampleTime = 0;

    // Period and the time axis from now to now + Period.
    void SetPeriod(double days);
    // Applies param: removes every curve and makes them again. A period whose hours or
    // minutes are out of range is shown as an error and leaves the chart without curves
    // (false).
    Q_INVOKABLE bool Bind();
    // The run-mode bind of the screen window: every curve emptied and bound again by its path.
    void Rebind();
    // One refresh of the screen window at the clock's present.
    void RefreshValues();

    std::vector<TChartSeries*> Series() const;
    platform::chart::Chart& Chart() { return chart_; }
    const platform::chart::Chart& Chart() const { return chart_; }

    bool Zoomed() const { return zoomed_; }
    // Zooms the time axis to [from, to]; UndoZoom goes back to the scrolling axis.
    void ZoomTo(double from, double to);
    void UndoZoom();

    // The chart drawn into an image of the widget's size.
    QImage Render() const;
    // Where the chart lies at the widget's size: the plot rectangle and the ranges it shows.
    platform::chart::Frame Layout() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    // The chart holds copies of the curves only while it is laid out or painted.
    void LoadSeries() const;
    void PaintOn(QPainter& p) const;
    QColor FreeColor() const;

    mutable platform::chart::Chart chart_;
    double period_ = kTenMinutes;
    double sampleStep_ = kTenMinutes / kSamplesPerPeriod;
    bool zoomed_ = false;
    double unzoomedMin_ = 0, unzoomedMax_ = 0;
    QPoint pressAt_;
    bool pressed_ = false;
};

} // namespace kalvero
