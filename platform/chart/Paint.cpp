// Layout and painting of a chart.
#include <algorithm>
#include <cmath>

#include <QDate>
#include <QDateTime>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTime>

#include "platform/chart/Chart.h"

namespace platform::chart {

namespace {

constexpr double kMargin = 6.0;
constexpr double kTickLength = 4.0;
constexpr double kDepth = 10.0; // the 3D view's depth, pixels
constexpr double kRoomX = 90.0; // pixels wanted between two bottom-axis labels
constexpr double kRoomY = 30.0;

double StepOf(const std::vector<double>& ticks) { return ticks.size() > 1 ? ticks[1] - ticks[0] : 1.0; }

// Date-times are wall-clock days: shown as such, with no time-zone arithmetic.
QDateTime WallClock(double days)
{
    const double whole = std::floor(days);
    const qint64 ms = std::llround((days - whole) * 86400000.0);
    return QDateTime(QDate(1899, 12, 30).addDays(static_cast<qint64>(whole)), QTime(0, 0), Qt::UTC)
        .addMSecs(ms);
}

const Series* BarLabelSeries(const Chart& chart)
{
    if (chart.bottom.dateTime)
        return nullptr;
    for (size_t i = 0; i < chart.seriesCount(); ++i) {
        const Series& s = chart.series(i);
        if (s.active && s.kind == SeriesKind::Bar && !s.empty() && !s.labelAt(0).isEmpty())
            return &s;
    }
    return nullptr;
}

struct LegendEntry {
    QColor color;
    QString text;
};

std::vector<LegendEntry> LegendEntries(const Chart& chart)
{
    std::vector<LegendEntry> entries;
    if (!chart.legendVisible)
        return entries;
    for (size_t i = 0; i < chart.seriesCount(); ++i) {
        const Series& s = chart.series(i);
        if (!s.active)
            continue;
        if (chart.legendStyle == LegendStyle::Series) {
            entries.push_back({s.color, s.title});
            continue;
        }
        for (size_t p = 0; p < s.size(); ++p) {
            const double y = s.y(p);
            const QString value = isGap(y) ? QString() : s.valueText ? s.valueText(y) : QString::number(y, 'g', 7);
            entries.push_back({s.colorAt(p), (value + QLatin1Char(' ') + s.labelAt(p)).trimmed()});
        }
        break; // one series' points
    }
    return entries;
}

struct Placement {
    Frame frame;
    QRectF titleRect;
    QRectF legendRect;
    std::vector<double> xTicks, yTicks, y2Ticks;
    bool rightShown = false;
    std::vector<LegendEntry> legend;
    std::vector<QRectF> entryRects; // one per legend entry that fits
};

constexpr double kSymbol = 22.0; // colour box and its gap before a legend text

// The bottom axis' texts with the x they stand at: a bar series' own labels, or the ticks'.
std::vector<std::pair<double, QString>> BottomTexts(const Chart& chart, const std::vector<double>& xTicks)
{
    std::vector<std::pair<double, QString>> labels;
    if (const Series* bars = BarLabelSeries(chart)) {
        for (size_t i = 0; i < bars->size(); ++i)
            labels.emplace_back(bars->x(i), bars->labelAt(i));
    } else {
        const double step = StepOf(xTicks);
        for (double t : xTicks)
            labels.emplace_back(t, TickText(chart.bottom, t, step));
    }
    return labels;
}

int LabelAngle(const Chart& chart) { return ((chart.bottom.labelAngle % 360) + 360) % 360; }

// The labels below the plot, each centred on its tick: level (0, 180 degrees) or turned.
std::vector<AxisLabel> PlacedBottomLabels(const Chart& chart, const Frame& f, const std::vector<double>& xTicks,
                                          const QFontMetricsF& fm)
{
    std::vector<AxisLabel> out;
    if (!chart.bottom.visible)
        return out;
    const double top = f.plot.bottom() + kTickLength + 2;
    const bool level = LabelAngle(chart) % 180 == 0;
    for (const auto& [value, text] : BottomTexts(chart, xTicks)) {
        const double x = f.toPixelX(value);
        if (x < f.plot.left() - 0.5 || x > f.plot.right() + 0.5)
            continue;
        const double w = fm.horizontalAdvance(text);
        out.push_back({text, level ? QRectF(x - w / 2, top, w, fm.height()) : QRectF(x - fm.height() / 2, top, fm.height(), w)});
    }
    return out;
}

// Legend entries in a column (left, right) or in rows across (top, bottom); takes the legend's
// room off `inner`.
void PlaceLegend(Placement& pl, const Chart& chart, const QFontMetricsF& fm, QRectF& inner)
{
    const double lineH = fm.height() + 2;
    if (chart.legendAlign == LegendAlign::Left || chart.legendAlign == LegendAlign::Right) {
        double w = 0;
        for (const LegendEntry& e : pl.legend)
            w = std::max(w, fm.horizontalAdvance(e.text));
        w = std::min(w + kSymbol + 6, inner.width() * 0.4);
        const double h = std::min(inner.height(), pl.legend.size() * lineH + 8);
        const double left = chart.legendAlign == LegendAlign::Right ? inner.right() - w : inner.left();
        pl.legendRect = QRectF(left, inner.top(), w, h);
        if (chart.legendAlign == LegendAlign::Right)
            inner.setRight(pl.legendRect.left() - kMargin);
        else
            inner.setLeft(pl.legendRect.right() + kMargin);
        double y = pl.legendRect.top() + 4;
        for (size_t i = 0; i < pl.legend.size() && y + fm.height() <= pl.legendRect.bottom(); ++i, y += lineH)
            pl.entryRects.emplace_back(pl.legendRect.left() + 4, y, w - 8, fm.height());
        return;
    }
    // Rows across the chart, as many entries to a row as fit.
    std::vector<QRectF> rects;
    double x = 0, y = 0, widest = 0;
    for (const LegendEntry& e : pl.legend) {
        const double w = std::min(kSymbol + fm.horizontalAdvance(e.text) + 10, inner.width() - 8);
        if (x > 0 && x + w > inner.width() - 8) {
            x = 0;
            y += lineH;
        }
        rects.emplace_back(x, y, w, fm.height());
        x += w;
        widest = std::max(widest, x);
    }
    const double h = std::min(inner.height() * 0.4, y + lineH + 8);
    const double top = chart.legendAlign == LegendAlign::Top ? inner.top() : inner.bottom() - h;
    const double left = inner.left() + (inner.width() - widest - 8) / 2;
    pl.legendRect = QRectF(left, top, widest + 8, h);
    if (chart.legendAlign == LegendAlign::Top)
        inner.setTop(pl.legendRect.bottom() + kMargin);
    else
        inner.setBottom(pl.legendRect.top() - kMargin);
    for (const QRectF& r : rects) {
        const QRectF placed = r.translated(left + 4, top + 4);
        if (placed.bottom() > pl.legendRect.bottom())
            break;
        pl.entryRects.push_back(placed);
    }
}

// A value range with no width is opened around what is there (a logarithmic one needs
// positive ends: a decade).
void WidenValueRange(double& min, double& max, bool logarithmic)
{
    if (logarithmic) {
        if (!(min > 0))
            min = max > 0 ? max / 10 : 1.0;
        if (!(max > min))
            max = min * 10;
    } else if (!(max > min)) {
        const double by = std::max(1.0, std::fabs(min) * 0.01);
        min -= by;
        max += by;
    }
}

// The value at the same share of [to0, to1] as v is of [from0, from1], each scale linear or
// logarithmic.
double Along(double v, double from0, double from1, bool fromLog, double to0, double to1, bool toLog)
{
    const auto scale = [](double x, bool log) { return log ? std::log10(std::max(x, 1e-300)) : x; };
    const double share = (scale(v, fromLog) - scale(from0, fromLog)) / (scale(from1, fromLog) - scale(from0, fromLog));
    const double t = scale(to0, toLog) + share * (scale(to1, toLog) - scale(to0, toLog));
    return toLog ? std::pow(10.0, t) : t;
}

Placement Place(const Chart& chart, QPainter& painter, const QRectF& area)
{
    Placement pl;
    const QFontMetricsF fm(painter.font());
    QRectF inner = area.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    if (!chart.title.isEmpty()) {
        pl.titleRect = QRectF(inner.left(), inner.top(), inner.width(), fm.height() + 4);
        inner.setTop(pl.titleRect.bottom() + 2);
    }
    pl.legend = LegendEntries(chart);
    if (!pl.legend.empty())
        PlaceLegend(pl, chart, fm, inner);

    Frame& f = pl.frame;
    f.logY = chart.left.logarithmic;
    f.logY2 = chart.right.logarithmic;
    double leftMin = 0, leftMax = 1;
    AxisRange(chart, AxisId::Left, leftMin, leftMax);
    WidenValueRange(leftMin, leftMax, f.logY);
    AxisRange(chart, AxisId::Right, f.y2Min, f.y2Max);
    WidenValueRange(f.y2Min, f.y2Max, f.logY2);
    if (chart.window) {
        f.xMin = chart.window->xMin, f.xMax = chart.window->xMax;
        f.yMin = chart.window->yMin, f.yMax = chart.window->yMax;
        WidenValueRange(f.yMin, f.yMax, f.logY);
        // The right axis shows the same share of its range as the left one.
        const double lo = Along(f.yMin, leftMin, leftMax, f.logY, f.y2Min, f.y2Max, f.logY2);
        const double hi = Along(f.yMax, leftMin, leftMax, f.logY, f.y2Min, f.y2Max, f.logY2);
        f.y2Min = lo;
        f.y2Max = hi;
    } else {
        AxisRange(chart, AxisId::Bottom, f.xMin, f.xMax);
        f.yMin = leftMin;
        f.yMax = leftMax;
    }
    if (!(f.xMax > f.xMin)) {
        const double by = chart.bottom.dateTime ? 1.0 / 1440 : std::max(1.0, std::fabs(f.xMin) * 0.01);
        f.xMin -= by;
        f.xMax += by;
    }

    // The value labels' width depends on the ticks, which depend on the height: one pass
    // with the whole height is close enough.
    const auto labelsWidth = [&](const Axis& axis, double min, double max) {
        double w = 0;
        const std::vector<double> ticks = Ticks(axis, min, max, inner.height(), kRoomY);
        const double step = StepOf(ticks);
        for (double t : ticks)
            w = std::max(w, fm.horizontalAdvance(TickText(axis, t, step)));
        return w + kTickLength + 4;
    };
    const double leftWidth = chart.left.visible ? labelsWidth(chart.left, f.yMin, f.yMax) : 0.0;
    pl.rightShown = chart.right.visible && chart.rightUsed();
    const double rightWidth = pl.rightShown ? labelsWidth(chart.right, f.y2Min, f.y2Max) : 0.0;
    double bottomHeight = 0;
    if (chart.bottom.visible) {
        if (chart.bottom.labelAngle % 180 != 0) {
            bottomHeight = fm.horizontalAdvance(chart.bottom.dateTime ? QStringLiteral("0000-00-00 00:00:00")
                                                                      : QStringLiteral("-000000.00"));
        } else {
            bottomHeight = fm.height();
        }
        bottomHeight += kTickLength + 4;
    }
    const double depth = chart.view3D ? kDepth : 0.0;
    f.plot = QRectF(QPointF(inner.left() + leftWidth, inner.top() + depth + fm.height() / 2),
                    QPointF(inner.right() - depth - 2 - rightWidth, inner.bottom() - bottomHeight));
    if (f.plot.width() < 1)
        f.plot.setWidth(1);
    if (f.plot.height() < 1)
        f.plot.setHeight(1);
    if (chart.bottom.visible)
        pl.xTicks = Ticks(chart.bottom, f.xMin, f.xMax, f.plot.width(), kRoomX);
    // The labels at the plot's ends overhang it by half their width: the plot gives up what
    // they would need beyond the inner edges (with the legend above or below, nothing else
    // keeps that room). The ticks follow the narrower plot, so a few passes settle it.
    for (int pass = 0; pass < 3 && chart.bottom.visible; ++pass) {
        double left = 0, right = 0;
        for (const AxisLabel& l : PlacedBottomLabels(chart, f, pl.xTicks, fm)) {
            left = std::max(left, inner.left() - l.rect.left());
            right = std::max(right, l.rect.right() - inner.right());
        }
        if (left <= 0 && right <= 0)
            break;
        f.plot.setLeft(f.plot.left() + left);
        f.plot.setRight(f.plot.right() - right);
        if (f.plot.width() < 1)
            f.plot.setWidth(1);
        pl.xTicks = Ticks(chart.bottom, f.xMin, f.xMax, f.plot.width(), kRoomX);
    }
    // Turned labels were given the room of the longest date-time; they take what their own
    // texts need, so a legend below them stands right under them, not under an empty band.
    if (chart.bottom.visible && LabelAngle(chart) % 180 != 0) {
        double tallest = fm.height();
        for (const AxisLabel& l : PlacedBottomLabels(chart, f, pl.xTicks, fm))
            tallest = std::max(tallest, l.rect.height());
        f.plot.setBottom(std::max(f.plot.top() + 1, inner.bottom() - tallest - kTickLength - 4));
    }
    if (chart.left.visible)
        pl.yTicks = Ticks(chart.left, f.yMin, f.yMax, f.plot.height(), kRoomY);
    if (pl.rightShown)
        pl.y2Ticks = Ticks(chart.right, f.y2Min, f.y2Max, f.plot.height(), kRoomY);
    return pl;
}

// Geometric clipping. Not every device keeps a painter's clip (an SVG generator drops it, and
// the report engine replays its charts from SVG), so what is drawn of a series is cut to the
// plot rectangle before it is drawn.

// Liang-Barsky: the part of the segment a-b inside `r`, false when none is.
bool ClipSegment(QPointF& a, QPointF& b, const QRectF& r)
{
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    double t0 = 0.0, t1 = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const QPointF from = a;
    if (t1 < 1.0)
        b = from + QPointF(dx, dy) * t1;
    if (t0 > 0.0)
        a = from + QPointF(dx, dy) * t0;
    return true;
}

// The pieces of a polyline inside `r`, each one unbroken polyline.
std::vector<std::vector<QPointF>> ClipPolyline(const QPointF* pts, size_t n, const QRectF& r)
{
    std::vector<std::vector<QPointF>> pieces;
    std::vector<QPointF> piece;
    for (size_t i = 1; i < n; ++i) {
        QPointF a = pts[i - 1], b = pts[i];
        if (!ClipSegment(a, b, r)) {
            if (!piece.empty())
                pieces.push_back(std::move(piece));
            piece.clear();
            continue;
        }
        if (!piece.empty() && piece.back() != a) {
            pieces.push_back(std::move(piece));
            piece.clear();
        }
        if (piece.empty())
            piece.push_back(a);
        piece.push_back(b);
        // A segment cut at its end leaves the rectangle there.
        if (b != pts[i]) {
            pieces.push_back(std::move(piece));
            piece.clear();
        }
    }
    if (!piece.empty())
        pieces.push_back(std::move(piece));
    return pieces;
}

// Sutherland-Hodgman against the four edges of `r`: a filled shape cut to the rectangle (a shape
// with parts on both sides keeps them joined along its edge, which the fill does not show).
QPolygonF ClipPolygon(const QPolygonF& poly, const QRectF& r)
{
    QPolygonF in = poly, out;
    const auto edge = [&](auto inside, auto cross) {
        out.clear();
        for (qsizetype i = 0; i < in.size(); ++i) {
            const QPointF cur = in[i], prev = in[(i + in.size() - 1) % in.size()];
            const bool ci = inside(cur), pi = inside(prev);
            if (ci != pi)
                out << cross(prev, cur);
            if (ci)
                out << cur;
        }
        std::swap(in, out);
    };
    const auto atX = [](const QPointF& a, const QPointF& b, double x) {
        return QPointF(x, a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x()));
    };
    const auto atY = [](const QPointF& a, const QPointF& b, double y) {
        return QPointF(a.x() + (b.x() - a.x()) * (y - a.y()) / (b.y() - a.y()), y);
    };
    using P = const QPointF&;
    edge([&](P p) { return p.x() >= r.left(); }, [&](P a, P b) { return atX(a, b, r.left()); });
    edge([&](P p) { return p.x() <= r.right(); }, [&](P a, P b) { return atX(a, b, r.right()); });
    edge([&](P p) { return p.y() >= r.top(); }, [&](P a, P b) { return atY(a, b, r.top()); });
    edge([&](P p) { return p.y() <= r.bottom(); }, [&](P a, P b) { return atY(a, b, r.bottom()); });
    return in;
}

void DrawClippedPolyline(QPainter& p, const QPointF* pts, size_t n, const QRectF& clip)
{
    for (const std::vector<QPointF>& piece : ClipPolyline(pts, n, clip))
        p.drawPolyline(piece.data(), static_cast<int>(piece.size()));
}

void PaintLines(QPainter& p, const Series& s, const Frame& f, const QColor& color, const QRectF& clip)
{
    QPen pen(color, 1.5);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    for (const std::vector<QPointF>& run : Decimate(s, f)) {
        if (run.size() == 1) {
            if (clip.contains(run.front()))
                p.drawPoint(run.front());
            continue;
        }
        if (!s.stairs) {
            DrawClippedPolyline(p, run.data(), run.size(), clip);
            continue;
        }
        std::vector<QPointF> steps;
        steps.reserve(run.size() * 2);
        for (size_t i = 0; i < run.size(); ++i) {
            if (i > 0)
                steps.emplace_back(run[i].x(), run[i - 1].y());
            steps.push_back(run[i]);
        }
        DrawClippedPolyline(p, steps.data(), steps.size(), clip);
    }
}

void PaintArea(QPainter& p, const Series& s, const Frame& f, const QRectF& clip)
{
    const double base = f.toPixelY(std::clamp(0.0, f.yMin, f.yMax));
    p.setPen(QPen(s.color.darker(130), 1));
    p.setBrush(s.color);
    for (const std::vector<QPointF>& run : Decimate(s, f)) {
        QPolygonF poly(run.begin(), run.end());
        poly << QPointF(run.back().x(), base) << QPointF(run.front().x(), base);
        const QPolygonF inside = ClipPolygon(poly, clip);
        if (inside.size() >= 3)
            p.drawPolygon(inside);
    }
    p.setBrush(Qt::NoBrush);
}

void PaintPoints(QPainter& p, const Series& s, const Frame& f, const QRectF& clip)
{
    p.setPen(Qt::NoPen);
    p.setBrush(s.color);
    const double r = s.pointSize;
    const QRectF whole = clip.adjusted(r, r, -r, -r); // a diamond centred here is inside
    for (const std::vector<QPointF>& run : Decimate(s, f))
        for (const QPointF& c : run) {
            const QPointF diamond[4] = {{c.x(), c.y() - r}, {c.x() + r, c.y()}, {c.x(), c.y() + r}, {c.x() - r, c.y()}};
            if (whole.contains(c)) {
                p.drawPolygon(diamond, 4);
                continue;
            }
            if (!clip.adjusted(-r, -r, r, r).contains(c))
                continue;
            const QPolygonF cut = ClipPolygon(QPolygonF({diamond[0], diamond[1], diamond[2], diamond[3]}), clip);
            if (cut.size() >= 3)
                p.drawPolygon(cut);
        }
    p.setBrush(Qt::NoBrush);
}

void PaintBars(QPainter& p, const Series& s, const Frame& f, const QRectF& clip)
{
    for (size_t i = 0; i < s.size(); ++i) {
        if (!f.drawable(s.y(i)))
            continue;
        const QRectF whole = BarRect(s, f, i);
        if (whole.right() < clip.left() || whole.left() > clip.right() || whole.bottom() < clip.top() ||
            whole.top() > clip.bottom())
            continue;
        // A bar of height 0 stays a line on its base.
        const QRectF bar(QPointF(std::max(whole.left(), clip.left()), std::max(whole.top(), clip.top())),
                         QPointF(std::min(whole.right(), clip.right()), std::min(whole.bottom(), clip.bottom())));
        const QColor c = s.colorAt(i);
        p.setPen(QPen(c.darker(150), 1));
        p.setBrush(c);
        p.drawRect(bar);
    }
    p.setBrush(Qt::NoBrush);
}

} // namespace

QString TickText(const Axis& axis, double value, double step)
{
    if (axis.labelText)
        return axis.labelText(value);
    if (axis.dateTime) {
        const QDateTime t = WallClock(value);
        if (step >= 1.0 - 1e-9)
            return t.toString(QStringLiteral("yyyy-MM-dd"));
        return t.toString(step < 60.0 / 86400 ? QStringLiteral("hh:mm:ss") : QStringLiteral("hh:mm"));
    }
    if (std::fabs(value) < step * 1e-9)
        value = 0.0;
    int decimals = 0;
    if (step > 0 && step < 1)
        decimals = std::min(10, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
    if (step > 0 && std::fabs(step * std::pow(10.0, decimals) - std::round(step * std::pow(10.0, decimals))) > 1e-6)
        ++decimals;
    return QString::number(value, 'f', decimals);
}

Frame Layout(const Chart& chart, QPainter& painter, const QRectF& area) { return Place(chart, painter, area).frame; }

std::vector<AxisLabel> BottomLabels(const Chart& chart, QPainter& painter, const QRectF& area)
{
    const Placement pl = Place(chart, painter, area);
    return PlacedBottomLabels(chart, pl.frame, pl.xTicks, QFontMetricsF(painter.font()));
}

QRectF LegendRect(const Chart& chart, QPainter& painter, const QRectF& area)
{
    const Placement pl = Place(chart, painter, area);
    return pl.legend.empty() ? QRectF() : pl.legendRect;
}

void Paint(QPainter& p, const QRectF& area, const Chart& chart)
{
    p.save();
    const Placement pl = Place(chart, p, area);
    const Frame& f = pl.frame;
    const QFontMetricsF fm(p.font());
    p.fillRect(area, chart.background);

    if (!chart.title.isEmpty()) {
        p.setPen(Qt::black);
        p.drawText(pl.titleRect, Qt::AlignCenter, chart.title);
    }

    // Walls: the 3D view adds a back wall behind the plot and its floor and side.
    if (chart.view3D) {
        const QRectF back = f.plot.translated(kDepth, -kDepth);
        p.setPen(QPen(Qt::gray, 1));
        p.setBrush(chart.wall.darker(105));
        p.drawRect(back);
        const QPointF floor[4] = {f.plot.bottomLeft(), f.plot.bottomRight(), back.bottomRight(), back.bottomLeft()};
        p.setBrush(chart.wall.darker(115));
        p.drawPolygon(floor, 4);
        p.setBrush(Qt::NoBrush);
    }
    p.fillRect(f.plot, chart.wall);

    // Grid.
    QPen grid(QColor(200, 200, 200), 0, Qt::DotLine);
    p.setPen(grid);
    for (double t : pl.yTicks) {
        const double y = f.toPixelY(t);
        p.drawLine(QPointF(f.plot.left(), y), QPointF(f.plot.right(), y));
    }
    const Series* barLabels = BarLabelSeries(chart);
    if (!barLabels)
        for (double t : pl.xTicks) {
            const double x = f.toPixelX(t);
            p.drawLine(QPointF(x, f.plot.top()), QPointF(x, f.plot.bottom()));
        }

    // Series and level lines, inside the plot: cut to it where they are drawn, and clipped by
    // the painter as well where the device keeps a clip.
    p.save();
    const QRectF clip = f.plot;
    p.setClipRect(clip.adjusted(-1, -1, 1, 1));
    p.setRenderHint(QPainter::Antialiasing, false);
    for (size_t i = 0; i < chart.seriesCount(); ++i) {
        const Series& s = chart.series(i);
        if (!s.active || s.empty())
            continue;
        const Frame sf = f.forSeries(s);
        if (chart.view3D && s.kind == SeriesKind::Line) {
            // The 3D view draws a line as a ribbon: its shadow at the back wall first.
            Frame back = sf;
            back.plot.translate(kDepth / 2, -kDepth / 2);
            PaintLines(p, s, back, s.color.darker(160), clip);
        }
        switch (s.kind) {
        case SeriesKind::Line: PaintLines(p, s, sf, s.color, clip); break;
        case SeriesKind::Area: PaintArea(p, s, sf, clip); break;
        case SeriesKind::Point: PaintPoints(p, s, sf, clip); break;
        case SeriesKind::Bar: PaintBars(p, s, sf, clip); break;
        }
    }
    for (const LevelLine& l : chart.levels) {
        if (!l.visible || !f.drawable(l.value))
            continue;
        const double y = f.toPixelY(l.value);
        if (y < clip.top() || y > clip.bottom())
            continue;
        p.setPen(QPen(l.color, 1, Qt::DashLine));
        p.drawLine(QPointF(f.plot.left(), y), QPointF(f.plot.right(), y));
    }
    p.restore();

    // Axes.
    p.setPen(QPen(Qt::black, 1));
    if (chart.frameVisible)
        p.drawRect(f.plot);
    if (chart.left.visible) {
        const double step = StepOf(pl.yTicks);
        for (double t : pl.yTicks) {
            const double y = f.toPixelY(t);
            p.drawLine(QPointF(f.plot.left() - kTickLength, y), QPointF(f.plot.left(), y));
            const QRectF r(area.left(), y - fm.height() / 2, f.plot.left() - kTickLength - 2 - area.left(), fm.height());
            p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, TickText(chart.left, t, step));
        }
    }
    if (pl.rightShown) {
        // In the 3D view the right axis stands at the back wall's edge.
        const double depth = chart.view3D ? kDepth : 0.0;
        const double x = f.plot.right() + depth;
        const Frame rf = f.onRight();
        const double step = StepOf(pl.y2Ticks);
        for (double t : pl.y2Ticks) {
            const double y = rf.toPixelY(t) - depth;
            p.drawLine(QPointF(x, y), QPointF(x + kTickLength, y));
            const QRectF r(x + kTickLength + 2, y - fm.height() / 2, area.right() - x - kTickLength - 2, fm.height());
            p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, TickText(chart.right, t, step));
        }
    }
    if (chart.bottom.visible) {
        const int angle = LabelAngle(chart);
        for (const auto& [value, text] : BottomTexts(chart, pl.xTicks)) {
            const double x = f.toPixelX(value);
            if (x < f.plot.left() - 0.5 || x > f.plot.right() + 0.5)
                continue;
            p.drawLine(QPointF(x, f.plot.bottom()), QPointF(x, f.plot.bottom() + kTickLength));
            const double top = f.plot.bottom() + kTickLength + 2;
            const double w = fm.horizontalAdvance(text);
            if (angle == 0) {
                p.drawText(QPointF(x - w / 2, top + fm.ascent()), text);
                continue;
            }
            // Turned labels hang from their tick: read downwards (90), upside down (180) or
            // upwards (270).
            p.save();
            if (angle == 90)
                p.translate(x + fm.ascent() / 2, top);
            else if (angle == 180)
                p.translate(x + w / 2, top);
            else
                p.translate(x + fm.ascent() / 2, top + w);
            p.rotate(angle);
            p.drawText(QPointF(0, 0), text);
            p.restore();
        }
    }

    // Legend.
    if (!pl.legend.empty()) {
        p.setPen(QPen(Qt::gray, 1));
        p.setBrush(Qt::white);
        p.drawRect(pl.legendRect);
        for (size_t i = 0; i < pl.entryRects.size(); ++i) {
            const QRectF& r = pl.entryRects[i];
            p.fillRect(QRectF(r.left(), r.top() + 2, 14, fm.height() - 4), pl.legend[i].color);
            p.setPen(Qt::black);
            p.drawText(QRectF(r.left() + kSymbol - 4, r.top(), r.width() - kSymbol + 4, fm.height()),
                       Qt::AlignLeft | Qt::AlignVCenter, pl.legend[i].text);
        }
    }
    p.restore();
}

} // namespace platform::chart
