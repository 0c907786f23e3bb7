/*
 * Implements the data side of the chart: series storage, the mapping between values and device
 * pixels, axis ranges, tick placement, decimation of long series, bar rectangles and hit tests.
 * Series keeps xs_ and ys_ the same length, while the colour and label lists stay empty until a
 * point brings its own and are padded only then. DataRange feeds AxisRange, and Ticks takes the
 * range that results. Decimate, BarRect and HitTest all go through Frame::forSeries, so a series
 * on the right axis is mapped with that axis' range on the shared plot rectangle and x range.
 */
#include "platform/chart/Chart.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace platform::chart {

// ---- series ---------------------------------------------------------------------------------

void Series::add(double x, double y, const QString& label, const QColor& c)
{
    // Pads the colours and labels of points added plainly before (invalid colour, null string), so
    // the new entry lands at its point's index: after three plain points, colors_ grows to three
    // invalid entries and c becomes the fourth.
    if (colors_.size() < xs_.size())
        colors_.resize(xs_.size());
    if (labels_.size() < xs_.size())
        labels_.resize(xs_.size());
    add(x, y);
    colors_.push_back(c);
    labels_.push_back(label);
}

void Series::removeFirst()
{
    if (xs_.empty())
        return;
    xs_.erase(xs_.begin());
    ys_.erase(ys_.begin());
    // The colour and label lists may be empty while points exist; removing their first entry keeps
    // the remaining indices lined up with the points.
    if (!colors_.empty())
        colors_.erase(colors_.begin());
    if (!labels_.empty())
        labels_.erase(labels_.begin());
}

void Series::clear()
{
    xs_.clear();
    ys_.clear();
    colors_.clear();
    labels_.clear();
}

QColor Series::colorAt(size_t i) const
{
    // An invalid colour (padding left by add) and an index past the list both fall back to the
    // series colour.
    if (i < colors_.size() && colors_[i].isValid())
        return colors_[i];
    return color;
}

QString Series::labelAt(size_t i) const { return i < labels_.size() ? labels_[i] : QString(); }

// ---- chart ----------------------------------------------------------------------------------

Chart::Chart() { bottom.labelAngle = 0; }
Chart::~Chart() = default;

Series& Chart::addSeries(SeriesKind kind)
{
    // Each series sits behind its own pointer, so the returned reference stays valid when later
    // calls grow the vector; removeSeries shifts the indices of the series after it.
    series_.push_back(std::make_unique<Series>());
    series_.back()->kind = kind;
    return *series_.back();
}

bool Chart::rightUsed() const
{
    for (const auto& s : series_)
        if (s->active && s->rightAxis)
            return true;
    return false;
}

void Chart::removeSeries(size_t i)
{
    if (i < series_.size())
        series_.erase(series_.begin() + static_cast<std::ptrdiff_t>(i));
}

// ---- frame ----------------------------------------------------------------------------------

Frame Frame::onRight() const
{
    // Only the y range and its log flag change; the plot rectangle and the x range are shared with
    // the left axis.
    Frame f = *this;
    f.yMin = y2Min;
    f.yMax = y2Max;
    f.logY = logY2;
    return f;
}

double Frame::toPixelX(double x) const
{
    // Linear map: with xMin 0, xMax 10, plot left 100 and width 200, x = 5 gives 200.
    return plot.left() + (x - xMin) / (xMax - xMin) * plot.width();
}

double Frame::toPixelY(double y) const
{
    // y is raised to 1e-300 so log10 stays finite for zero or negative input, and pixels grow
    // downward, so the share is taken from the bottom: yMin 1, yMax 100, height 200 puts y = 10 at
    // bottom − 100.
    if (logY)
        return plot.bottom() - (std::log10(std::max(y, 1e-300)) - std::log10(yMin)) /
                                   (std::log10(yMax) - std::log10(yMin)) * plot.height();
    return plot.bottom() - (y - yMin) / (yMax - yMin) * plot.height();
}

double Frame::toValueX(double px) const { return xMin + (px - plot.left()) / plot.width() * (xMax - xMin); }

double Frame::toValueY(double py) const
{
    // share runs from 0 at the bottom edge to 1 at the top, inverting toPixelY on both scales.
    const double share = (plot.bottom() - py) / plot.height();
    if (logY)
        return std::pow(10.0, std::log10(yMin) + share * (std::log10(yMax) - std::log10(yMin)));
    return yMin + share * (yMax - yMin);
}

std::optional<QPointF> ValueAt(const Frame& frame, const QPointF& pos)
{
    const QRectF& r = frame.plot;
    if (pos.x() < r.left() || pos.x() > r.right() || pos.y() < r.top() || pos.y() > r.bottom())
        return std::nullopt;
    return QPointF(frame.toValueX(pos.x()), frame.toValueY(pos.y()));
}

// ---- ranges and ticks -----------------------------------------------------------------------

namespace {

// Smallest distance between neighbouring x of a bar series (1 when there is none).
double BarSpacing(const Series& s)
{
    // Sorts a copy, leaving the series order alone; equal neighbours are skipped so duplicates
    // never give a spacing of 0, and one point or all-equal x leave infinity, hence 1.
    std::vector<double> xs = s.xs();
    std::sort(xs.begin(), xs.end());
    double best = std::numeric_limits<double>::infinity();
    for (size_t i = 1; i < xs.size(); ++i)
        if (xs[i] > xs[i - 1])
            best = std::min(best, xs[i] - xs[i - 1]);
    return std::isfinite(best) ? best : 1.0;
}

} // namespace

void DataRange(const Chart& chart, AxisId axis, double& min, double& max)
{
    // The bottom axis takes every active series whatever its side; bars add half their spacing at
    // each end, so bars at 1, 2 and 4 give the range 0.5 to 4.5.
    const bool horizontal = axis == AxisId::Bottom;
    const bool logarithmic = !horizontal && chart.axis(axis).logarithmic;
    min = std::numeric_limits<double>::infinity();
    max = -min;
    bool barsFromZero = false;
    for (size_t i = 0; i < chart.seriesCount(); ++i) {
        const Series& s = chart.series(i);
        if (!s.active || s.empty())
            continue;
        if (horizontal) {
            const auto [lo, hi] = std::minmax_element(s.xs().begin(), s.xs().end());
            double pad = s.kind == SeriesKind::Bar ? BarSpacing(s) / 2 : 0.0;
            min = std::min(min, *lo - pad);
            max = std::max(max, *hi + pad);
            continue;
        }
        // A value axis takes only the series drawn against it.
        if (s.rightAxis != (axis == AxisId::Right))
            continue;
        for (double y : s.ys())
            if (!isGap(y) && (!logarithmic || y > 0)) {
                min = std::min(min, y);
                max = std::max(max, y);
            }
        if (s.kind == SeriesKind::Bar && !s.barsFromAxisMin)
            barsFromZero = true;
    }
    // Nothing counted (no active series, only gaps, or no positive value on a log axis) leaves min
    // infinite above max; this also catches NaN, and 0 to 1 is used instead.
    if (!(min <= max)) {
        min = 0.0;
        max = 1.0;
        return;
    }
    // Bars growing from zero pull the range to include 0, except on a log axis where 0 cannot be
    // shown.
    if (barsFromZero && !logarithmic) {
        min = std::min(min, 0.0);
        max = std::max(max, 0.0);
    }
}

void AxisRange(const Chart& chart, AxisId id, double& min, double& max)
{
    const Axis& axis = chart.axis(id);
    // With only autoMin or autoMax set, that end follows the data and the other keeps its fixed
    // value.
    if (axis.automatic || axis.autoMin || axis.autoMax) {
        double lo = 0, hi = 1;
        DataRange(chart, id, lo, hi);
        min = axis.automatic || axis.autoMin ? lo : axis.min;
        max = axis.automatic || axis.autoMax ? hi : axis.max;
    } else {
        min = axis.min;
        max = axis.max;
    }
}

namespace {

constexpr double kSecond = 1.0 / 86400.0;

double RoundStep(double range, double lengthPx, double roomPx)
{
    // wanted is the value span of one label room: range 100, length 500 and room 60 give 12, so
    // mag is 10 and the step is 20.
    const double wanted = range * roomPx / std::max(lengthPx, 1.0);
    const double mag = std::pow(10.0, std::floor(std::log10(wanted)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * mag >= wanted)
            return m * mag;
    return 10.0 * mag;
}

double DateStep(double range, double lengthPx, double roomPx)
{
    // Steps in seconds, from one second to 365 days; each is turned into days through kSecond, and
    // a span needing more falls back to a round step in days.
    static const double seconds[] = {1,    2,    5,     10,    15,    30,     60,     120,     300,
                                     600,  900,  1800,  3600,  7200,  10800,  21600,  43200,   86400,
                                     172800, 604800, 2592000, 31536000};
    const double wanted = range * roomPx / std::max(lengthPx, 1.0);
    for (double s : seconds)
        if (s * kSecond >= wanted)
            return s * kSecond;
    return RoundStep(range, lengthPx, roomPx);
}

} // namespace

std::vector<double> Ticks(const Axis& axis, double min, double max, double lengthPx, double roomPx)
{
    std::vector<double> ticks;
    if (!(max > min) || !std::isfinite(min) || !std::isfinite(max))
        return ticks;
    if (axis.logarithmic) {
        if (!(min > 0))
            return ticks;
        // Decades, with 2 and 5 between them while there is room.
        const double decades = std::log10(max) - std::log10(min);
        // 2 and 5 are added only when each decade gets three label rooms: two decades with a room
        // of 40 need more than 240 pixels.
        const bool fine = decades * roomPx * 3 < lengthPx;
        for (int e = static_cast<int>(std::floor(std::log10(min))); e <= static_cast<int>(std::ceil(std::log10(max))); ++e)
            for (double m : {1.0, 2.0, 5.0}) {
                if (m > 1 && !fine)
                    continue;
                const double t = m * std::pow(10.0, e);
                // The relative tolerance keeps decade ticks computed through pow at min or max
                // from being dropped by rounding.
                if (t >= min * (1 - 1e-9) && t <= max * (1 + 1e-9))
                    ticks.push_back(t);
            }
        return ticks;
    }
    double step = axis.step;
    if (!(step > 0)) {
        step = axis.dateTime ? DateStep(max - min, lengthPx, roomPx) : RoundStep(max - min, lengthPx, roomPx);
    } else {
        // A fixed step is the least distance between ticks: one too fine for the labels to
        // stand apart takes the multiple of itself that a round step of a third of the room asks.
        const double least = axis.dateTime ? DateStep(max - min, lengthPx, roomPx / 3)
                                           : RoundStep(max - min, lengthPx, roomPx / 3);
        // Raises a fixed step to a whole multiple of itself: step 1 against least 5 becomes 5, and
        // the 1e-9 keeps an exact ratio from rounding up to 6.
        if (step < least)
            step *= std::ceil(least / step - 1e-9);
    }
    // Tolerance of a millionth of a step, so that 10:00:00 held as days still ticks.
    const double eps = 1e-6;
    // Ticks are whole multiples k·step, computed from k rather than by repeated addition, so no
    // error builds up.
    const int64_t first = static_cast<int64_t>(std::ceil(min / step - eps));
    const int64_t last = static_cast<int64_t>(std::floor(max / step + eps));
    for (int64_t k = first; k <= last; ++k)
        ticks.push_back(static_cast<double>(k) * step);
    // A fixed step longer than the shown span leaves one tick or none: the span's ends are
    // ticked too (a tick between them only where its label keeps clear of theirs), so the axis
    // still says what it shows.
    if (axis.step > 0 && ticks.size() < 2) {
        // With min 0.2, max 0.8 and step 1 no multiple falls inside, and the ticks become 0.2 and
        // 0.8.
        std::vector<double> ends{min};
        const double px = lengthPx / (max - min);
        for (double t : ticks)
            if ((t - min) * px >= roomPx / 2 && (max - t) * px >= roomPx / 2)
                ends.push_back(t);
        ends.push_back(max);
        return ends;
    }
    return ticks;
}

// ---- decimation and hit tests ---------------------------------------------------------------

std::vector<std::vector<QPointF>> Decimate(const Series& s, const Frame& plotFrame)
{
    const Frame frame = plotFrame.forSeries(s);
    std::vector<std::vector<QPointF>> runs;
    const std::vector<double>& xs = s.xs();
    const std::vector<double>& ys = s.ys();
    if (xs.empty())
        return runs;
    // Only sorted series are clipped and bucketed; an unsorted one keeps every drawable point in
    // its own order.
    const bool sorted = std::is_sorted(xs.begin(), xs.end());
    size_t lo = 0;
    size_t hi = xs.size();
    if (sorted) {
        // One point either side of the visible range keeps the lines that leave it.
        lo = static_cast<size_t>(std::lower_bound(xs.begin(), xs.end(), frame.xMin) - xs.begin());
        // Widens the clip by one index at each end, bounded by the data.
        lo = lo > 0 ? lo - 1 : 0;
        hi = static_cast<size_t>(std::upper_bound(xs.begin(), xs.end(), frame.xMax) - xs.begin());
        hi = std::min(hi + 1, xs.size());
    }

    std::vector<QPointF> run;
    struct Bucket {
        int64_t column = 0;
        size_t first = 0, low = 0, high = 0, last = 0;
        bool open = false;
    } b;
    auto flush = [&] {
        if (!b.open)
            return;
        // Lowest and highest are put in index order, and repeated indices are skipped, so a
        // one-point bucket adds one vertex.
        size_t order[4] = {b.first, std::min(b.low, b.high), std::max(b.low, b.high), b.last};
        size_t previous = SIZE_MAX;
        for (size_t i : order)
            if (i != previous) {
                run.emplace_back(frame.toPixelX(xs[i]), frame.toPixelY(ys[i]));
                previous = i;
            }
        b.open = false;
    };
    auto endRun = [&] {
        flush();
        if (!run.empty())
            runs.push_back(std::move(run));
        run.clear();
    };
    for (size_t i = lo; i < hi; ++i) {
        // A gap flushes the open bucket into the run before it and starts a new polyline.
        if (!frame.drawable(ys[i])) {
            endRun();
            continue;
        }
        if (!sorted) {
            run.emplace_back(frame.toPixelX(xs[i]), frame.toPixelY(ys[i]));
            continue;
        }
        const double px = frame.toPixelX(xs[i]);
        // Clamping before floor keeps the conversion to int64 in range for far-off x; non-finite
        // pixels share column 0.
        const int64_t column = std::isfinite(px) ? static_cast<int64_t>(std::floor(std::clamp(px, -1e9, 1e9)))
                                                 : 0;
        if (b.open && column != b.column)
            flush();
        if (!b.open) {
            // A new bucket starts with all four indices at this point.
            b = {column, i, i, i, i, true};
            continue;
        }
        if (ys[i] < ys[b.low])
            b.low = i;
        if (ys[i] > ys[b.high])
            b.high = i;
        b.last = i;
    }
    endRun();
    return runs;
}

namespace {

double BarHalfWidth(const Series& s, const Frame& frame)
{
    // Spacing converted to pixels; 35% either side leaves 30% between bars, and a bar is at least
    // 2 pixels wide: 100 pixels per step gives a half width of 35.
    const double spacing = BarSpacing(s) * frame.plot.width() / (frame.xMax - frame.xMin);
    return std::max(1.0, spacing * 0.35);
}

} // namespace

QRectF BarRect(const Series& s, const Frame& plotFrame, size_t i)
{
    const Frame frame = plotFrame.forSeries(s);
    const double half = BarHalfWidth(s, frame);
    // Bars stand on the axis minimum when asked or on a log axis, where 0 has no pixel; otherwise
    // on 0 clamped into the shown range, so they grow from the visible edge when 0 lies outside.
    const double base = s.barsFromAxisMin || frame.logY ? frame.yMin : std::clamp(0.0, frame.yMin, frame.yMax);
    const double x = frame.toPixelX(s.x(i));
    const double top = frame.toPixelY(s.y(i));
    const double bottom = frame.toPixelY(base);
    // min and max let a bar below its base still get a positive height.
    return QRectF(QPointF(x - half, std::min(top, bottom)), QPointF(x + half, std::max(top, bottom)));
}

std::optional<Hit> HitTest(const Chart& chart, const Frame& plotFrame, const QPointF& pos, double radius)
{
    std::optional<Hit> best;
    // Distances stay squared to avoid sqrt; starting at radius squared admits only points within
    // radius, and <= lets a later point win a tie.
    double bestDistance = radius * radius;
    for (size_t si = 0; si < chart.seriesCount(); ++si) {
        const Series& s = chart.series(si);
        if (!s.active)
            continue;
        const Frame frame = plotFrame.forSeries(s);
        for (size_t i = 0; i < s.size(); ++i) {
            if (!frame.drawable(s.y(i)))
                continue;
            if (s.kind == SeriesKind::Bar) {
                QRectF r = BarRect(s, frame, i);
                // A bar of height 0 is still found along its base line.
                r.adjust(0, -radius, 0, radius);
                // The first bar found under pos wins, in series order, rather than the nearest
                // point.
                if (r.contains(pos))
                    return Hit{si, i};
                continue;
            }
            const double dx = frame.toPixelX(s.x(i)) - pos.x();
            const double dy = frame.toPixelY(s.y(i)) - pos.y();
            const double d = dx * dx + dy * dy;
            if (d <= bestDistance) {
                bestDistance = d;
                best = Hit{si, i};
            }
        }
    }
    return best;
}

} // namespace platform::chart
