#pragma once
// A widget showing one chart, with the value under the mouse and the point under it; on request
// the mouse zooms and scrolls it.
#include <optional>

#include <QWidget>

#include "platform/chart/Chart.h"

namespace platform::chart {

class ChartWidget : public QWidget {
    Q_OBJECT
public:
    explicit ChartWidget(QWidget* parent = nullptr);
    ~ChartWidget() override;

    Chart& chart() { return chart_; }
    const Chart& chart() const { return chart_; }

    // The layout the last paint (or the current size) gives.
    Frame frame();
    // The chart drawn into an image of the widget's size (or the given one).
    QImage render(QSize size = {});

    // Dragging a rectangle to the lower right zooms into it, dragging to the upper left shows
    // the whole chart again; dragging with the right button scrolls.
    void setZoomScroll(bool on) { zoomScroll_ = on; }

signals:
    // The mouse moved over the plot rectangle: the values at its position.
    void valueUnderMouse(double x, double y);
    // The mouse moved: the point under it, if any (hit.series, hit.point).
    void pointUnderMouse(std::optional<platform::chart::Hit> hit);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Chart chart_;
    bool zoomScroll_ = false;
    Qt::MouseButton drag_ = Qt::NoButton;
    QPoint pressPos_, dragPos_;
    Frame pressFrame_;
};

} // namespace platform::chart
