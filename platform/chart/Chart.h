#pragma once
// One chart component for both programs, drawn with QPainter on whatever device the caller
// paints on (a widget, an image, a PDF or SVG generator, a printer).
//
// A chart is plain data: series of points, a bottom axis (numbers or date-times in days since
// 1899-12-30), a left value axis and a right one for the series that ask for it, a legend,
// level lines and a title. Paint() lays it out in a rectangle and draws it; Frame() gives the
// same layout for hit testing and read-outs.
//
// A point whose y has a magnitude at or above kNoValue is no value: a line or area breaks
// there and resumes at the next point, a point or bar is not drawn.
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;

namespace platform::chart {

inline constexpr double kNoValue = 1e20;
inline bool isGap(double y) { return !(std::fabs(y) < kNoValue); }

enum class SeriesKind { Line, Point, Bar, Area };

class Series {
public:
    SeriesKind kind = SeriesKind::Line;
    QString title;
    QColor color = Qt::red;
    bool active = true;
    bool stairs = false;        // lines: horizontal, then vertical
    bool barsFromAxisMin = false; // bars grow from the axis minimum instead of 0
    int pointSize = 3;          // half width of a point's diamond, pixels
    bool rightAxis = false;     // drawn against the chart's right value axis
    // The value text the legend shows for a point (points legend); null: plain number.
    std::function<QString(double)> valueText;

    void add(double x, double y) { xs_.push_back(x); ys_.push_back(y); }
    // A point with its own colour and label (bars); the others keep the series colour.
    void add(double x, double y, const QString& label, const QColor& color);
    void addGap(double x) { add(x, kNoValue); }
    void removeFirst();
    void clear();
    void reserve(size_t n) { xs_.reserve(n); ys_.reserve(n); }

    size_t size() const { return xs_.size(); }
    bool empty() const { return xs_.empty(); }
    double x(size_t i) const { return xs_[i]; }
    double y(size_t i) const { return ys_[i]; }
    QColor colorAt(size_t i) const;
    QString labelAt(size_t i) const;
    const std::vector<double>& xs() const { return xs_; }
    const std::vector<double>& ys() const { return ys_; }

private:
    std::vector<double> xs_, ys_;
    // Filled only once a point brings its own colour or label.
    std::vector<QColor> colors_;
    std::vector<QString> labels_;
};

struct Axis {
    bool visible = true;
    bool automatic = true; // range from the data of the active series
    // Without `automatic`, an end whose flag is set still follows the data.
    bool autoMin = false;
    bool autoMax = false;
    bool logarithmic = false; // value axis only; values at or below 0 are not drawn
    double min = 0.0;
    double max = 1.0;
    bool dateTime = false; // values are date-times in days
    double step = 0.0;     // distance between ticks; 0 chooses one
    int labelAngle = 0;    // 0, 90, 180 or 270 degrees (bottom axis)
    // Tick label text; null: "hh:mm:ss" style for date-times, a short number otherwise.
    std::function<QString(double)> labelText;
};

struct LevelLine {
    double value = 0.0;
    QColor color = Qt::black;
    QString title;
    bool visible = true;
};

enum class AxisId { Bottom, Left, Right };

enum class LegendStyle { Series, Points };
enum class LegendAlign { Left, Right, Top, Bottom };

// The part of the values the user zoomed or scrolled to; while set it replaces the axes' ranges.
// Its y is on the left axis; the right axis shows the same share of its own range.
struct ValueWindow {
    double xMin = 0, xMax = 1, yMin = 0, yMax = 1;
};

class Chart {
public:
    Chart();
    ~Chart();
    Chart(const Chart&) = delete;
    Chart& operator=(const Chart&) = delete;

    QString title;
    bool legendVisible = true;
    LegendStyle legendStyle = LegendStyle::Series;
    LegendAlign legendAlign = LegendAlign::Right;
    bool view3D = false;
    bool frameVisible = true; // the outline of the plot rectangle
    std::optional<ValueWindow> window;
    QColor background = Qt::white;
    QColor wall = Qt::white;
    Axis bottom;
    Axis left;
    // Shown, and given room, only while an active series uses it (and it is visible).
    Axis right;
    std::vector<LevelLine> levels;

    const Axis& axis(AxisId id) const { return id == AxisId::Bottom ? bottom : id == AxisId::Left ? left : right; }
    bool rightUsed() const;

    Series& addSeries(SeriesKind kind = SeriesKind::Line);
    void removeSeries(size_t i);
    void clearSeries() { series_.clear(); }
    size_t seriesCount() const { return series_.size(); }
    Series& series(size_t i) { return *series_[i]; }
    const Series& series(size_t i) const { return *series_[i]; }

private:
    std::vector<std::unique_ptr<Series>> series_;
};

// The layout of a chart in a rectangle: the plot rectangle and the ranges it shows. y is the
// left axis; y2 the right one, which forSeries() puts in place of y for a series drawn on it.
struct Frame {
    QRectF plot;
    double xMin = 0, xMax = 1, yMin = 0, yMax = 1;
    bool logY = false;
    double y2Min = 0, y2Max = 1;
    bool logY2 = false;

    // The frame with the right axis' range as y (asked again, the same frame).
    Frame onRight() const;
    // The frame the series' values are mapped in.
    Frame forSeries(const Series& series) const { return series.rightAxis ? onRight() : *this; }

    // Whether a value can be drawn at all (not a gap, positive on a logarithmic axis).
    bool drawable(double y) const { return !isGap(y) && (!logY || y > 0); }

    double toPixelX(double x) const;
    double toPixelY(double y) const;
    double toValueX(double px) const;
    double toValueY(double py) const;
};

// Ticks of an axis from min to max: fixed steps when step > 0 (at whole multiples of it, so
// a one-hour step ticks on the hour; when fewer than two fall in the range, min and max are
// ticked as well), otherwise a round step for about `room` pixels.
std::vector<double> Ticks(const Axis& axis, double min, double max, double lengthPx, double roomPx);

// The range an automatic axis takes from the active series (a value axis: from the series drawn
// on it; a logarithmic one: from their positive values).
void DataRange(const Chart& chart, AxisId axis, double& min, double& max);
// The range an axis shows without a zoom window: fixed, from the data, or one end from each.
void AxisRange(const Chart& chart, AxisId axis, double& min, double& max);

Frame Layout(const Chart& chart, QPainter& painter, const QRectF& area);
void Paint(QPainter& painter, const QRectF& area, const Chart& chart);

// One label of the bottom axis as Paint draws it: its text and the rectangle it covers.
struct AxisLabel {
    QString text;
    QRectF rect;
};
// The bottom axis' labels in `area`. The layout keeps every one inside the chart's margins and
// clear of a legend beside the plot: the first and the last stand centred on ticks at the
// plot's ends, so the plot gives up what they need.
std::vector<AxisLabel> BottomLabels(const Chart& chart, QPainter& painter, const QRectF& area);
// The legend's frame in `area`; null when the chart shows no legend.
QRectF LegendRect(const Chart& chart, QPainter& painter, const QRectF& area);

// The value under a device position, when it lies in the plot rectangle (edges included).
std::optional<QPointF> ValueAt(const Frame& frame, const QPointF& pos);

// The point of the active series drawn nearest to pos within `radius` pixels (bars: the bar
// under pos): series and point index. Series on the right axis are found where they are drawn.
struct Hit {
    size_t series = 0;
    size_t point = 0;
};
std::optional<Hit> HitTest(const Chart& chart, const Frame& frame, const QPointF& pos, double radius = 4.0);

// The rectangle of bar i of a bar series, in device coordinates.
QRectF BarRect(const Series& series, const Frame& frame, size_t i);

// Tick label text of an axis (its labelText, or the default one).
QString TickText(const Axis& axis, double value, double step);

// Long series are drawn through this: the points of a sorted run reduced to at most four per
// pixel column (the first, the lowest, the highest and the last, in their order), gaps kept
// as breaks. Each returned polyline is one unbroken run in device coordinates.
std::vector<std::vector<QPointF>> Decimate(const Series& series, const Frame& frame);

} // namespace platform::chart
