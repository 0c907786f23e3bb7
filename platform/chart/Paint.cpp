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
    std::vector<double> xTicks, yTicks;
    std::vector<LegendEntry> legend;
};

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
    if (!pl.legend.empty()) {
        double w = 0;
        for (const LegendEntry& e : pl.legend)
            w = std::max(w, fm.horizontalAdvance(e.text));
        w = std::min(w + 28, inner.width() * 0.4);
        const double h = std::min(inner.height(), pl.legend.size() * (fm.height() + 2) + 8);
        pl.legendRect = QRectF(inner.right() - w, inner.top(), w, h);
        inner.setRight(pl.legendRect.left() - kMargin);
    }

    Frame& f = pl.frame;
    if (chart.bottom.automatic)
        DataRange(chart, true, f.xMin, f.xMax);
    else
        f.xMin = chart.bottom.min, f.xMax = chart.bottom.max;
    if (chart.left.automatic)
        DataRange(chart, false, f.yMin, f.yMax);
    else
        f.yMin = chart.left.min, f.yMax = chart.left.max;
    if (!(f.xMax > f.xMin)) {
        const double by = chart.bottom.dateTime ? 1.0 / 1440 : std::max(1.0, std::fabs(f.xMin) * 0.01);
        f.xMin -= by;
        f.xMax += by;
    }
    if (!(f.yMax > f.yMin)) {
        const double by = std::max(1.0, std::fabs(f.yMin) * 0.01);
        f.yMin -= by;
        f.yMax += by;
    }

    // The value labels' width depends on the ticks, which depend on the height: one pass
    // with the whole height is close enough.
    double leftWidth = 0;
    if (chart.left.visible) {
        pl.yTicks = Ticks(chart.left, f.yMin, f.yMax, inner.height(), kRoomY);
        const double step = StepOf(pl.yTicks);
        for (double t : pl.yTicks)
            leftWidth = std::max(leftWidth, fm.horizontalAdvance(TickText(chart.left, t, step)));
        leftWidth += kTickLength + 4;
    }
    double bottomHeight = 0;
    if (chart.bottom.visible) {
        if (chart.bottom.labelAngle == 90) {
            bottomHeight = fm.horizontalAdvance(chart.bottom.dateTime ? QStringLiteral("0000-00-00 00:00:00")
                                                                      : QStringLiteral("-000000.00"));
        } else {
            bottomHeight = fm.height();
        }
        bottomHeight += kTickLength + 4;
    }
    const double depth = chart.view3D ? kDepth : 0.0;
    f.plot = QRectF(QPointF(inner.left() + leftWidth, inner.top() + depth + fm.height() / 2),
                    QPointF(inner.right() - depth - 2, inner.bottom() - bottomHeight));
    if (f.plot.width() < 1)
        f.plot.setWidth(1);
    if (f.plot.height() < 1)
        f.plot.setHeight(1);
    if (chart.bottom.visible)
        pl.xTicks = Ticks(chart.bottom, f.xMin, f.xMax, f.plot.width(), kRoomX);
    if (chart.left.visible)
        pl.yTicks = Ticks(chart.left, f.yMin, f.yMax, f.plot.height(), kRoomY);
    return pl;
}

void PaintLines(QPainter& p, const Series& s, const Frame& f, const QColor& color)
{
    QPen pen(color, 1.5);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    for (const std::vector<QPointF>& run : Decimate(s, f)) {
        if (run.size() == 1) {
            p.drawPoint(run.front());
            continue;
        }
        if (!s.stairs) {
            p.drawPolyline(run.data(), static_cast<int>(run.size()));
            continue;
        }
        std::vector<QPointF> steps;
        steps.reserve(run.size() * 2);
        for (size_t i = 0; i < run.size(); ++i) {
            if (i > 0)
                steps.emplace_back(run[i].x(), run[i - 1].y());
            steps.push_back(run[i]);
        }
        p.drawPolyline(steps.data(), static_cast<int>(steps.size()));
    }
}

void PaintArea(QPainter& p, const Series& s, const Frame& f)
{
    const double base = f.toPixelY(std::clamp(0.0, f.yMin, f.yMax));
    p.setPen(QPen(s.color.darker(130), 1));
    p.setBrush(s.color);
    for (const std::vector<QPointF>& run : Decimate(s, f)) {
        QPolygonF poly(run.begin(), run.end());
        poly << QPointF(run.back().x(), base) << QPointF(run.front().x(), base);
        p.drawPolygon(poly);
    }
    p.setBrush(Qt::NoBrush);
}

void PaintPoints(QPainter& p, const Series& s, const Frame& f)
{
    p.setPen(Qt::NoPen);
    p.setBrush(s.color);
    const double r = s.pointSize;
    for (const std::vector<QPointF>& run : Decimate(s, f))
        for (const QPointF& c : run) {
            const QPointF diamond[4] = {{c.x(), c.y() - r}, {c.x() + r, c.y()}, {c.x(), c.y() + r}, {c.x() - r, c.y()}};
            p.drawPolygon(diamond, 4);
        }
    p.setBrush(Qt::NoBrush);
}

void PaintBars(QPainter& p, const Series& s, const Frame& f)
{
    for (size_t i = 0; i < s.size(); ++i) {
        if (isGap(s.y(i)))
            continue;
        const QColor c = s.colorAt(i);
        p.setPen(QPen(c.darker(150), 1));
        p.setBrush(c);
        p.drawRect(BarRect(s, f, i));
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

    // Series and level lines, clipped to the plot.
    p.save();
    p.setClipRect(f.plot.adjusted(-1, -1, 1, 1));
    p.setRenderHint(QPainter::Antialiasing, false);
    for (size_t i = 0; i < chart.seriesCount(); ++i) {
        const Series& s = chart.series(i);
        if (!s.active || s.empty())
            continue;
        if (chart.view3D && s.kind == SeriesKind::Line) {
            // The 3D view draws a line as a ribbon: its shadow at the back wall first.
            Frame back = f;
            back.plot.translate(kDepth / 2, -kDepth / 2);
            PaintLines(p, s, back, s.color.darker(160));
        }
        switch (s.kind) {
        case SeriesKind::Line: PaintLines(p, s, f, s.color); break;
        case SeriesKind::Area: PaintArea(p, s, f); break;
        case SeriesKind::Point: PaintPoints(p, s, f); break;
        case SeriesKind::Bar: PaintBars(p, s, f); break;
        }
    }
    for (const LevelLine& l : chart.levels) {
        if (!l.visible)
            continue;
        p.setPen(QPen(l.color, 1, Qt::DashLine));
        const double y = f.toPixelY(l.value);
        p.drawLine(QPointF(f.plot.left(), y), QPointF(f.plot.right(), y));
    }
    p.restore();

    // Axes.
    p.setPen(QPen(Qt::black, 1));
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
    if (chart.bottom.visible) {
        std::vector<std::pair<double, QString>> labels;
        if (barLabels) {
            for (size_t i = 0; i < barLabels->size(); ++i)
                labels.emplace_back(barLabels->x(i), barLabels->labelAt(i));
        } else {
            const double step = StepOf(pl.xTicks);
            for (double t : pl.xTicks)
                labels.emplace_back(t, TickText(chart.bottom, t, step));
        }
        for (const auto& [value, text] : labels) {
            const double x = f.toPixelX(value);
            if (x < f.plot.left() - 0.5 || x > f.plot.right() + 0.5)
                continue;
            p.drawLine(QPointF(x, f.plot.bottom()), QPointF(x, f.plot.bottom() + kTickLength));
            const double top = f.plot.bottom() + kTickLength + 2;
            if (chart.bottom.labelAngle == 90) {
                p.save();
                p.translate(x + fm.ascent() / 2, top);
                p.rotate(90);
                p.drawText(QPointF(0, 0), text);
                p.restore();
            } else {
                const double w = fm.horizontalAdvance(text);
                p.drawText(QPointF(x - w / 2, top + fm.ascent()), text);
            }
        }
    }

    // Legend.
    if (!pl.legend.empty()) {
        p.setPen(QPen(Qt::gray, 1));
        p.setBrush(Qt::white);
        p.drawRect(pl.legendRect);
        double y = pl.legendRect.top() + 4;
        for (const LegendEntry& e : pl.legend) {
            if (y + fm.height() > pl.legendRect.bottom())
                break;
            p.fillRect(QRectF(pl.legendRect.left() + 4, y + 2, 14, fm.height() - 4), e.color);
            p.setPen(Qt::black);
            p.drawText(QRectF(pl.legendRect.left() + 22, y, pl.legendRect.width() - 24, fm.height()),
                       Qt::AlignLeft | Qt::AlignVCenter, e.text);
            y += fm.height() + 2;
        }
    }
    p.restore();
}

} // namespace platform::chart
