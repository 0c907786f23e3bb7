// The chart component: ticks, decimation, read-outs and what lands on the pixels of an image,
// a PDF and an SVG.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

#include "platform/chart/Chart.h"
#include "platform/chart/ChartWidget.h"
#include "tests/support/TempDir.h"

namespace platform::chart {
namespace {

// Date-time values count in days, so an hour and a second are fractions of one day. For example,
// 46000.5 + 600 * kSecond is noon plus ten minutes, which TickText shows as 12:10.
constexpr double kHour = 1.0 / 24;
constexpr double kSecond = 1.0 / 86400;

// Paints the chart over an image of the given size, 400 by 300 unless told otherwise. LayoutOf
// uses the same area, so a frame from one and the pixels from the other line up.
QImage Render(const Chart& chart, QSize size = {400, 300})
{
    QImage image(size, QImage::Format_ARGB32);
    QPainter p(&image);
    Paint(p, QRectF(QPointF(0, 0), QSizeF(size)), chart);
    return image;
}

// Layout needs a painter, so one is opened on an image of the same size as Render's. Nothing is
// painted; only the frame (plot rectangle, ranges and pixel mapping) is returned.
Frame LayoutOf(const Chart& chart, QSize size = {400, 300})
{
    QImage image(size, QImage::Format_ARGB32);
    QPainter p(&image);
    return Layout(chart, p, QRectF(QPointF(0, 0), QSizeF(size)));
}

// How many pixels of a column, inside the plot, have the colour.
int ColourInColumn(const QImage& image, const Frame& f, int x, QColor colour)
{
    // Counts rows strictly between the plot's top and bottom edge rows. The colour must match
    // exactly, so blended, antialiased shades of it are not counted.
    int n = 0;
    for (int y = static_cast<int>(f.plot.top()) + 1; y < static_cast<int>(f.plot.bottom()); ++y)
        if (image.pixelColor(x, y) == colour)
            ++n;
    return n;
}

// With a fixed step, ticks fall on whole multiples of the step counted from zero, not from the
// axis minimum. When no multiple lies inside, or the only one lies too near an end, the two ends
// become the ticks. In the last case the span is 0.92 h over 500 pixels, so 11:00 lies 0.02 h,
// about 11 pixels, from the left end and is dropped.
TEST(ChartTicks, FixedStepsTickOnWholeMultiples)
{
    // 46000 is not a multiple of 7, so the weekly case shows ticks counted from zero: the first is
    // 46004, not day + 1.
    const double day = 46000;
    struct Case {
        const char* what;
        double step, min, max;
        std::vector<double> expected;
    } cases[] = {
        {"1 h", kHour, day + 10.33 * kHour, day + 14.9 * kHour,
         {day + 11 * kHour, day + 12 * kHour, day + 13 * kHour, day + 14 * kHour}},
        {"1 s", kSecond, day + 10.5 * kSecond, day + 13.5 * kSecond,
         {day + 11 * kSecond, day + 12 * kSecond, day + 13 * kSecond}},
        {"7 days", 7.0, day + 1, day + 20, {46004, 46011, 46018}}, // 46004 = 7 * 6572
        {"a bound on a tick", kHour, day + 10 * kHour, day + 11 * kHour, {day + 10 * kHour, day + 11 * kHour}},
        {"a step longer than the span, no multiple inside: its ends", 7.0, day + 1, day + 3, {day + 1, day + 3}},
        {"one multiple inside, clear of the ends", kHour, day + 10.25 * kHour, day + 11.75 * kHour,
         {day + 10.25 * kHour, day + 11 * kHour, day + 11.75 * kHour}},
        {"one multiple inside, too near an end for its label", kHour, day + 10.98 * kHour, day + 11.9 * kHour,
         {day + 10.98 * kHour, day + 11.9 * kHour}},
    };
    for (const Case& c : cases) {
        // Failures inside the loop are labelled with the case's name.
        SCOPED_TRACE(c.what);
        Axis a;
        a.dateTime = true;
        a.step = c.step;
        // 500 is the axis length in pixels.
        const std::vector<double> t = Ticks(a, c.min, c.max, 500, 50);
        // Asserting the count first keeps the loop below from indexing past either vector.
        ASSERT_EQ(t.size(), c.expected.size());
        for (size_t i = 0; i < t.size(); ++i)
            EXPECT_NEAR(t[i], c.expected[i], 1e-9);
    }
}

TEST(ChartTicks, AFixedStepTooFineForTheLabelsTakesAMultiple)
{
    Axis a;
    a.dateTime = true;
    a.step = kSecond;
    // Ten minutes on 300 pixels: one tick a second would be a pixel apart.
    const std::vector<double> t = Ticks(a, 46000, 46000 + 600 * kSecond, 300, 90);
    ASSERT_GE(t.size(), 3u);
    // The spacing in seconds must be whole, so the ticks stay on multiples of the one-second step.
    const double apart = (t[1] - t[0]) / kSecond;
    EXPECT_NEAR(apart, std::round(apart), 1e-6);
    // Pixels between ticks are apart * 300 / 600, so the spacing must be at least 60 seconds.
    EXPECT_GE(apart * 300 / 600, 30.0);
    EXPECT_LE(t.size(), 11u);
}

TEST(ChartTicks, AutomaticStepsAreRound)
{
    Axis a;
    // The span is 44.9 over 300 pixels. The step is a round 5, and the first tick is 0, the first
    // multiple of 5 above -3.7.
    const std::vector<double> t = Ticks(a, -3.7, 41.2, 300, 30); // about ten ticks
    ASSERT_GE(t.size(), 5u);
    EXPECT_DOUBLE_EQ(t[1] - t[0], 5.0);
    EXPECT_DOUBLE_EQ(t.front(), 0.0);
    // 0.1 + 0.2 is not exactly 0.3 as a double. With a step of 0.1 the text still reads 0.3,
    // because the digits shown follow the step.
    EXPECT_EQ(TickText(a, 0.1 + 0.2, 0.1), QStringLiteral("0.3"));
    a.dateTime = true;
    const std::vector<double> d = Ticks(a, 46000.5, 46000.5 + kHour, 700, 100); // 600 s is the first step with room
    ASSERT_GE(d.size(), 2u);
    EXPECT_NEAR((d[1] - d[0]) / kSecond, 600.0, 1e-6);
    // 46000.5 is noon of the day, so ten minutes later reads 12:10 with no seconds at a ten-minute
    // step.
    EXPECT_EQ(TickText(a, 46000.5 + 10 * 60 * kSecond, d[1] - d[0]), QStringLiteral("12:10"));
}

// A million points with a gap of kNoValue from 400000 to 409999 and a spike of +50 at 777777. Over
// a 500-pixel plot, each column covers 2000 points.
TEST(ChartDecimate, AMillionPointsBecomeAFewPerColumnKeepingExtremesAndGaps)
{
    Chart chart;
    Series& s = chart.addSeries();
    const size_t n = 1000000;
    // Reserving up front avoids regrowing the storage during a million adds.
    s.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i);
        s.add(x, (i >= 400000 && i < 410000) ? kNoValue : std::sin(x / 1000.0) + (i == 777777 ? 50.0 : 0.0));
    }
    // A hand-built frame lets Decimate run without a layout. The value range -2..60 keeps the
    // spike of about 50.6 inside the plot.
    Frame f;
    f.plot = QRectF(0, 0, 500, 200);
    f.xMin = 0;
    f.xMax = static_cast<double>(n);
    f.yMin = -2;
    f.yMax = 60;
    const auto runs = Decimate(s, f);
    // Asserting two runs first makes runs[1] below valid.
    ASSERT_EQ(runs.size(), 2u); // the gap splits the line
    size_t points = 0;
    // Pixel y grows downwards, so the smallest y over all kept points is the highest value drawn.
    double top = 1e9;
    for (const auto& run : runs) {
        points += run.size();
        for (const QPointF& p : run)
            top = std::min(top, p.y());
    }
    // The bound allows at most four points per column over about 502 columns.
    EXPECT_LE(points, 4u * 502);
    // The spike's x is 777777, so its value is 50 + sin(777777 / 1000).
    EXPECT_NEAR(top, f.toPixelY(50.0 + std::sin(777.777)), 1e-6); // the spike survives
    // The first run ends before the gap, the second starts after it.
    EXPECT_LT(runs[0].back().x(), f.toPixelX(400000));
    // The 1e-9 allowance covers floating-point error where the second run starts exactly at x =
    // 410000.
    EXPECT_GE(runs[1].front().x(), f.toPixelX(410000) - 1e-9);
}

// Hides the legend and fixes both axes, x to 0..100 and y to 0..10. Expected pixels then follow
// from toPixelX and toPixelY whatever the series holds.
struct PixelCase : ::testing::Test {
    Chart chart;
    void SetUp() override
    {
        chart.legendVisible = false;
        chart.bottom.automatic = false;
        chart.bottom.min = 0;
        chart.bottom.max = 100;
        chart.left.automatic = false;
        chart.left.min = 0;
        chart.left.max = 10;
    }
};

// The gap spans x from 40 to 59. Columns 41, 50 and 58 keep a margin from the drawn ends at 39 and
// 60, so only the missing stretch is tested.
TEST_F(PixelCase, AGapLeavesAGapInTheLine)
{
    Series& s = chart.addSeries();
    s.color = QColor(255, 0, 0);
    for (int x = 0; x <= 100; ++x)
        s.add(x, (x >= 40 && x < 60) ? kNoValue : 5.0);
    const QImage image = Render(chart);
    const Frame f = LayoutOf(chart);
    EXPECT_GT(ColourInColumn(image, f, static_cast<int>(f.toPixelX(20)), s.color), 0);
    EXPECT_GT(ColourInColumn(image, f, static_cast<int>(f.toPixelX(80)), s.color), 0);
    for (double x : {41.0, 50.0, 58.0})
        EXPECT_EQ(ColourInColumn(image, f, static_cast<int>(f.toPixelX(x)), s.color), 0) << x;
}

// The bars stand at 30 (value 8) and 70 (value 2). Sampling halfway up each bar finds its own
// colour, and sampling above the second bar's top or between the bars does not.
TEST_F(PixelCase, BarsHaveTheirOwnColoursAndGrowFromZero)
{
    Series& s = chart.addSeries(SeriesKind::Bar);
    s.add(30, 8, QStringLiteral("a"), QColor(0, 128, 0));
    s.add(70, 2, QStringLiteral("b"), QColor(0, 0, 255));
    const QImage image = Render(chart);
    const Frame f = LayoutOf(chart);
    // Maps a value pair to the pixel drawn for it.
    const auto at = [&](double x, double y) {
        return image.pixelColor(static_cast<int>(f.toPixelX(x)), static_cast<int>(f.toPixelY(y)));
    };
    EXPECT_EQ(at(30, 4), QColor(0, 128, 0));
    EXPECT_EQ(at(70, 1), QColor(0, 0, 255));
    EXPECT_NE(at(70, 5), QColor(0, 0, 255)); // above its top
    EXPECT_NE(at(50, 1), QColor(0, 128, 0)); // between the bars
    // The middle of the second bar hits point index 1, the second point added.
    const auto hit = HitTest(chart, f, QPointF(f.toPixelX(70), f.toPixelY(1)));
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->point, 1u);
}

// The axis runs from 9:30 to 13:30 with a one-hour step. Tick marks should appear at 10 to 13
// o'clock and none at the half hours between them.
TEST_F(PixelCase, AFixedDateStepPutsTicksWhereExpected)
{
    const double day = 46000;
    chart.bottom.dateTime = true;
    chart.bottom.min = day + 9.5 * kHour;
    chart.bottom.max = day + 13.5 * kHour;
    chart.bottom.step = kHour;
    Series& s = chart.addSeries();
    s.add(day + 10 * kHour, 5);
    const QImage image = Render(chart, {600, 300});
    const Frame f = LayoutOf(chart, {600, 300});
    // Dark means a grey level below 100.
    const int below = static_cast<int>(f.plot.bottom()) + 2; // the tick marks under the plot
    // A tick may land on either pixel next to its exact position.
    const auto dark = [&](double x) {
        // The test checks the pixel under the tick and the ones on either side, because floor and
        // the painter may round differently.
        const int px = static_cast<int>(std::floor(x));
        for (int i = px - 1; i <= px + 1; ++i)
            if (qGray(image.pixel(i, below)) < 100)
                return true;
        return false;
    };
    for (int h : {10, 11, 12, 13})
        EXPECT_TRUE(dark(f.toPixelX(day + h * kHour))) << h;
    for (double h : {10.5, 11.5, 12.5})
        EXPECT_FALSE(dark(f.toPixelX(day + h * kHour))) << h;
}

// ValueAt inverts the frame's mapping: the pixel of (25, 7.5) maps back to those values. Points on
// the plot's edge count as inside, and one pixel further left does not.
TEST_F(PixelCase, ValueUnderThePositionOnlyInsideThePlot)
{
    const Frame f = LayoutOf(chart);
    const auto inside = ValueAt(f, QPointF(f.toPixelX(25), f.toPixelY(7.5)));
    ASSERT_TRUE(inside.has_value());
    EXPECT_NEAR(inside->x(), 25, 1e-9);
    EXPECT_NEAR(inside->y(), 7.5, 1e-9);
    EXPECT_TRUE(ValueAt(f, f.plot.topLeft()).has_value()); // edges count
    EXPECT_FALSE(ValueAt(f, f.plot.topLeft() - QPointF(1, 0)).has_value());
}

TEST_F(PixelCase, TheSameChartPaintsOnPdfAndSvg)
{
    chart.title = QStringLiteral("Moc czynna");
    Series& s = chart.addSeries();
    for (int x = 0; x <= 100; ++x)
        s.add(x, x % 10);
    test_support::TempDir dir("chart");
    // The PDF is written to a file in a temporary directory, then read back.
    const QString pdfPath = QString::fromStdString((dir.path() / "c.pdf").string());
    {
        QPdfWriter pdf(pdfPath);
        QPainter p(&pdf);
        Paint(p, QRectF(0, 0, pdf.width(), pdf.height()), chart);
    }
    // A finished PDF starts with the text %PDF.
    QFile pdf(pdfPath);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));

    QBuffer svg;
    QSvgGenerator gen;
    gen.setOutputDevice(&svg);
    gen.setSize(QSize(400, 300));
    {
        QPainter p(&gen);
        Paint(p, QRectF(0, 0, 400, 300), chart);
    }
    const QByteArray text = svg.data();
    EXPECT_TRUE(text.contains("<svg"));
    EXPECT_TRUE(text.contains("Moc czynna"));
    EXPECT_TRUE(text.contains("polyline"));
}

// autoMin and autoMax let one end follow the data, 2.5..7.5 here, while the axis stays
// non-automatic and the other end keeps its fixed value.
TEST_F(PixelCase, OneEndOfAFixedAxisCanFollowTheData)
{
    Series& s = chart.addSeries();
    s.add(0, 2.5);
    s.add(100, 7.5);
    struct Case {
        const char* what;
        bool autoMin, autoMax;
        double yMin, yMax;
    } cases[] = {
        {"fixed", false, false, 0, 10},
        {"auto max", false, true, 0, 7.5},
        {"auto min", true, false, 2.5, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chart.left.autoMin = c.autoMin;
        chart.left.autoMax = c.autoMax;
        const Frame f = LayoutOf(chart);
        EXPECT_DOUBLE_EQ(f.yMin, c.yMin);
        EXPECT_DOUBLE_EQ(f.yMax, c.yMax);
    }
}

// On a logarithmic 1..1000 axis, each decade takes the same height, and toValueY undoes toPixelY.
TEST_F(PixelCase, ALogarithmicAxisPlacesDecadesEvenlyAndDropsValuesBelowZero)
{
    chart.left.logarithmic = true;
    chart.left.min = 1;
    chart.left.max = 1000;
    const Frame f = LayoutOf(chart);
    EXPECT_NEAR(f.toPixelY(10) - f.toPixelY(100), f.toPixelY(100) - f.toPixelY(1000), 1e-9);
    EXPECT_NEAR(f.toValueY(f.toPixelY(31.6)), 31.6, 1e-9);
    // The ticks fall on the decades.
    const std::vector<double> t = Ticks(chart.left, 1, 1000, 60, 30);
    EXPECT_EQ(t, (std::vector<double>{1, 10, 100, 1000}));

    // Points at -5 can't be placed on a log axis and are left out, so the left half of the line,
    // up to x = 49, draws nothing. f was laid out before the series was added, but both axes are
    // fixed, so its mapping still holds.
    Series& s = chart.addSeries();
    s.color = QColor(255, 0, 0);
    for (int x = 0; x <= 100; ++x)
        s.add(x, x < 50 ? -5.0 : 100.0);
    const QImage image = Render(chart);
    EXPECT_EQ(ColourInColumn(image, f, static_cast<int>(f.toPixelX(25)), s.color), 0);
    EXPECT_GT(ColourInColumn(image, f, static_cast<int>(f.toPixelX(75)), s.color), 0);
}

TEST_F(PixelCase, TheLegendGoesWhereItIsAligned)
{
    chart.legendVisible = true;
    Series& s = chart.addSeries();
    s.title = QStringLiteral("Przepływ");
    s.color = QColor(0, 0, 255);
    s.add(0, 1);
    // Where the legend's colour box lies against the plot rectangle.
    const auto boxSide = [&](LegendAlign a) {
        chart.legendAlign = a;
        const QImage image = Render(chart);
        const Frame f = LayoutOf(chart);
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == s.color && !f.plot.contains(QPointF(x, y)))
                    box |= QRect(x, y, 1, 1);
        EXPECT_FALSE(box.isEmpty());
        const QRectF& r = f.plot;
        // A box beyond neither side edge must be above or below the plot.
        if (box.right() < r.left())
            return LegendAlign::Left;
        if (box.left() > r.right())
            return LegendAlign::Right;
        return box.bottom() < r.top() ? LegendAlign::Top : LegendAlign::Bottom;
    };
    for (LegendAlign a : {LegendAlign::Left, LegendAlign::Right, LegendAlign::Top, LegendAlign::Bottom})
        EXPECT_EQ(boxSide(a), a) << int(a);
}

// Every bottom label lies inside the chart, the last of a date-time axis included, wherever
// the legend stands (above or below the plot nothing else keeps room at the plot's end).
TEST_F(PixelCase, BottomLabelsStayInsideTheChartWhereverTheLegendStands)
{
    chart.legendVisible = true;
    chart.bottom.dateTime = true;
    chart.bottom.min = 46006.0;            // 2025-12-15 00:00
    chart.bottom.max = 46006.0 + 3 * kHour; // 03:00
    chart.bottom.step = kHour;              // ticks on the hours, both ends among them
    Series& s = chart.addSeries();
    s.title = QStringLiteral("Fala");
    s.add(46006.0, 1);
    s.add(46006.0 + 3 * kHour, 2);
    const QSize size(400, 300);
    struct Case {
        LegendAlign align;
        int angle;
    } cases[] = {{LegendAlign::Top, 0},    {LegendAlign::Bottom, 0}, {LegendAlign::Right, 0},
                 {LegendAlign::Left, 0},   {LegendAlign::Top, 90},   {LegendAlign::Top, 180}};
    for (const Case& c : cases) {
        chart.legendAlign = c.align;
        chart.bottom.labelAngle = c.angle;
        // The painter is opened only so BottomLabels can measure text; nothing is painted in this
        // test.
        QImage image(size, QImage::Format_ARGB32);
        QPainter p(&image);
        const std::vector<AxisLabel> labels = BottomLabels(chart, p, QRectF(QPointF(0, 0), QSizeF(size)));
        // This loop has no SCOPED_TRACE, so the messages name the legend position and the angle.
        ASSERT_EQ(labels.size(), 4u) << int(c.align) << " " << c.angle;
        EXPECT_EQ(labels.back().text, QStringLiteral("03:00"));
        for (const AxisLabel& l : labels) {
            EXPECT_GE(l.rect.left(), 0.0) << l.text.toStdString() << " legend " << int(c.align) << " " << c.angle;
            EXPECT_LE(l.rect.right(), size.width()) << l.text.toStdString() << " legend " << int(c.align) << " "
                                                    << c.angle;
        }
    }
}

// Turned bottom labels take the room their own texts need: a legend below them stands right
// under the longest, for short texts and long ones, turned either way.
TEST_F(PixelCase, ALegendBelowTurnedLabelsStandsRightUnderThem)
{
    chart.legendVisible = true;
    chart.legendAlign = LegendAlign::Bottom;
    chart.bottom.dateTime = true;
    chart.bottom.min = 46006.0;
    chart.bottom.max = 46006.0 + 3 * kHour;
    chart.bottom.step = kHour;
    Series& s = chart.addSeries();
    s.title = QStringLiteral("Fala");
    s.add(46006.0, 1);
    s.add(46006.0 + 3 * kHour, 2);
    const QSize size(400, 300);
    struct Case {
        const char* text;
        int angle;
    } cases[] = {{"10:00", 90}, {"10:00", 270}, {"2025-12-15 10:00:00.000", 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.angle));
        chart.bottom.labelAngle = c.angle;
        // Every tick gets the case's text whatever its value, so the room the labels take depends
        // only on that text's length.
        chart.bottom.labelText = [&c](double) { return QString::fromLatin1(c.text); };
        QImage image(size, QImage::Format_ARGB32);
        QPainter p(&image);
        const QRectF area(QPointF(0, 0), QSizeF(size));
        const std::vector<AxisLabel> labels = BottomLabels(chart, p, area);
        const QRectF legend = LegendRect(chart, p, area);
        ASSERT_FALSE(labels.empty());
        ASSERT_FALSE(legend.isNull());
        // All labels lie in an area starting at y = 0, so 0 is a safe starting value for their
        // lowest edge.
        double bottom = 0;
        for (const AxisLabel& l : labels)
            bottom = std::max(bottom, l.rect.bottom());
        // The legend may not overlap the turned labels, and it may stand no more than 12 pixels
        // under them.
        EXPECT_GE(legend.top(), bottom);
        EXPECT_LE(legend.top() - bottom, 12.0);
    }
}

// Rows of a column, inside the plot, with the colour: their middle (-1 when none).
double RowOfColour(const QImage& image, const Frame& f, int x, QColor colour)
{
    // Records the first and last matching rows. Their midpoint is the centre of a line several
    // pixels thick.
    int first = -1, last = -1;
    for (int y = static_cast<int>(f.plot.top()) + 1; y < static_cast<int>(f.plot.bottom()); ++y)
        if (image.pixelColor(x, y) == colour) {
            first = first < 0 ? y : first;
            last = y;
        }
    return first < 0 ? -1.0 : (first + last) / 2.0;
}

// Dark pixels between the plot's right edge and the image's, level with the plot.
int DarkRightOfPlot(const QImage& image, const Frame& f)
{
    int n = 0;
    for (int y = static_cast<int>(f.plot.top()); y < static_cast<int>(f.plot.bottom()); ++y)
        for (int x = static_cast<int>(f.plot.right()) + 2; x < image.width(); ++x)
            n += qGray(image.pixel(x, y)) < 100;
    return n;
}

TEST_F(PixelCase, ASeriesOnTheRightAxisIsDrawnByTheRightRange)
{
    const QColor red(255, 0, 0), blue(0, 0, 255);
    Series& l = chart.addSeries();
    l.color = red;
    Series& r = chart.addSeries();
    r.color = blue;
    r.rightAxis = true;
    for (int x = 0; x <= 100; ++x) {
        l.add(x, 2);   // a fifth of the left range 0..10
        r.add(x, 175); // three quarters of the right range 100..200
    }
    chart.right.automatic = false;
    chart.right.min = 100;
    chart.right.max = 200;
    const QImage image = Render(chart);
    const Frame f = LayoutOf(chart);
    const QRectF& p = f.plot;
    const int column = static_cast<int>(f.toPixelX(50));
    EXPECT_NEAR(RowOfColour(image, f, column, red), p.bottom() - 0.2 * p.height(), 1.5);
    EXPECT_NEAR(RowOfColour(image, f, column, blue), p.bottom() - 0.75 * p.height(), 1.5);
    EXPECT_NEAR(f.onRight().toValueY(p.top()), 200, 1e-9);
    EXPECT_NEAR(f.toValueY(p.top()), 10, 1e-9) << "the left axis keeps its range";

    // The point under the mouse is found where the right series is drawn.
    const auto hit = HitTest(chart, f, QPointF(f.toPixelX(50), p.bottom() - 0.75 * p.height()));
    ASSERT_TRUE(hit.has_value());
    // Series index 1 is r, the second series added.
    EXPECT_EQ(hit->series, 1u);

    // The right axis' ticks and labels stand right of the plot; hidden, its series still
    // follows its range.
    EXPECT_GT(DarkRightOfPlot(image, f), 20);
    // Hiding the right axis removes its ticks and labels and widens the plot. The blue series is
    // still placed by the right range.
    chart.right.visible = false;
    const QImage hidden = Render(chart);
    const Frame fh = LayoutOf(chart);
    EXPECT_EQ(DarkRightOfPlot(hidden, fh), 0);
    EXPECT_GT(fh.plot.right(), p.right());
    EXPECT_NEAR(RowOfColour(hidden, fh, static_cast<int>(fh.toPixelX(50)), blue),
                fh.plot.bottom() - 0.75 * fh.plot.height(), 1.5);
}

// DataRange takes the values of the series on one axis only. The left gets -3..12 from the line,
// and the right gets 0..2500 because the bars grow from zero.
TEST_F(PixelCase, AutomaticValueRangesComeFromTheSeriesOnEachAxis)
{
    chart.left.automatic = true;
    Series& l = chart.addSeries();
    l.add(0, -3);
    l.add(50, 12);
    Series& r = chart.addSeries(SeriesKind::Bar);
    r.rightAxis = true;
    r.add(20, 400);
    r.add(90, 2500);
    double lo = 0, hi = 0;
    DataRange(chart, AxisId::Left, lo, hi);
    EXPECT_DOUBLE_EQ(lo, -3);
    EXPECT_DOUBLE_EQ(hi, 12);
    DataRange(chart, AxisId::Right, lo, hi);
    EXPECT_DOUBLE_EQ(lo, 0) << "bars grow from zero on their own axis";
    EXPECT_DOUBLE_EQ(hi, 2500);
    chart.bottom.automatic = true;
    // Bar x values 20 and 90 are 70 apart, and half of that, 35, pads each end. This gives
    // -15..125, which also covers the line's 0..50.
    AxisRange(chart, AxisId::Bottom, lo, hi);
    EXPECT_DOUBLE_EQ(lo, 20 - 35) << "the bottom axis spans the series of both, half a bar out";
    EXPECT_DOUBLE_EQ(hi, 90 + 35);

    // A fixed right end with the other following the data; a log left axis does not drop the
    // right series' values.
    chart.left.logarithmic = true;
    chart.right.automatic = false;
    chart.right.autoMin = true;
    chart.right.max = 3000;
    const Frame f = LayoutOf(chart);
    EXPECT_DOUBLE_EQ(f.y2Min, 0);
    EXPECT_DOUBLE_EQ(f.y2Max, 3000);
    EXPECT_DOUBLE_EQ(f.yMin, 12) << "the left axis' only positive value";
}

// An inactive series on the right axis, even with a huge fixed range, changes neither the plot
// rectangle nor any pixel. Once the series is active, the labels for -1000000 push the plot's
// right edge left by more than 20 pixels.
TEST_F(PixelCase, WithoutASeriesOnItTheRightAxisTakesNoRoom)
{
    Series& s = chart.addSeries();
    s.add(0, 5);
    s.add(100, 5);
    const Frame plain = LayoutOf(chart);
    const QImage plainImage = Render(chart);
    chart.right.automatic = false;
    chart.right.min = -1000000;
    chart.right.max = 1000000;
    Series& off = chart.addSeries();
    off.rightAxis = true;
    off.active = false;
    off.add(0, 1);
    EXPECT_EQ(LayoutOf(chart).plot, plain.plot);
    EXPECT_EQ(Render(chart), plainImage);
    off.active = true;
    EXPECT_LT(LayoutOf(chart).plot.right(), plain.plot.right() - 20) << "room for -1000000";
}

// The window's y 2..8 is the share 0.2..0.8 of the left range 0..10. The right axis 100..200 shows
// the same share, 120..180.
TEST_F(PixelCase, AZoomShowsTheSameShareOfTheRightAxis)
{
    Series& r = chart.addSeries();
    r.rightAxis = true;
    r.add(0, 100);
    chart.right.automatic = false;
    chart.right.min = 100;
    chart.right.max = 200;
    chart.window = ValueWindow{20, 60, 2, 8};
    const Frame f = LayoutOf(chart);
    EXPECT_DOUBLE_EQ(f.yMin, 2);
    EXPECT_DOUBLE_EQ(f.yMax, 8);
    EXPECT_NEAR(f.y2Min, 120, 1e-9);
    EXPECT_NEAR(f.y2Max, 180, 1e-9);
    // A logarithmic right axis takes the share of its decades.
    chart.right.logarithmic = true;
    chart.right.min = 1;
    chart.right.max = 100000;
    const Frame g = LayoutOf(chart);
    EXPECT_NEAR(g.y2Min, 10, 1e-9);
    EXPECT_NEAR(g.y2Max, 10000, 1e-6);
}

// An SVG generator keeps no clip: what a series draws outside the plot is cut off before it is
// drawn. Each kind against a zoom narrower than its data in both directions, a line in the 3D
// view with its shadow, and a level line outside the zoom: no red outside the plot rectangle.
TEST_F(PixelCase, ASeriesStaysInsideThePlotOnADeviceWithoutClipping)
{
    const QColor red(255, 0, 0);
    const struct {
        const char* what;
        SeriesKind kind;
        bool stairs, view3D;
    } cases[] = {{"line", SeriesKind::Line, false, false}, {"stairs", SeriesKind::Line, true, false},
                 {"3D line", SeriesKind::Line, false, true}, {"area", SeriesKind::Area, false, false},
                 {"points", SeriesKind::Point, false, false}, {"bars", SeriesKind::Bar, false, false}};
    // Each case starts from no series. The level line at 8 lies above the zoom's top of 7, so it
    // must not show. The window 20..80 by 3..7 is narrower than the data's 0..100 by 0..10.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        chart.clearSeries();
        chart.levels = {LevelLine{8.0, red, QStringLiteral("Poziom1"), true}};
        chart.view3D = c.view3D;
        chart.window = ValueWindow{20, 80, 3, 7};
        Series& s = chart.addSeries(c.kind);
        s.color = red;
        s.stairs = c.stairs;
        for (int x = 0; x <= 100; x += 2)
            s.add(x, 5 + 5 * std::sin(x / 6.0)); // 0 to 10
        const QSize size(400, 300);
        QBuffer svg;
        QSvgGenerator gen;
        gen.setOutputDevice(&svg);
        gen.setSize(size);
        // A view box equal to the size keeps the SVG's coordinates equal to the image's pixels
        // when it is rendered back.
        gen.setViewBox(QRect(QPoint(0, 0), size));
        QRectF plot;
        {
            QPainter p(&gen);
            // The plot is measured with the same painter just before Paint, so it matches the
            // rectangle Paint uses.
            plot = Layout(chart, p, QRectF(QPointF(0, 0), QSizeF(size))).plot;
            Paint(p, QRectF(QPointF(0, 0), QSizeF(size)), chart);
        }
        QSvgRenderer renderer(svg.data());
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            renderer.render(&p);
        }
        // Two pixels of slack around the plot allow for pen width and antialiasing at the edges.
        const QRectF allowed = plot.adjusted(-2, -2, 2, 2);
        int inside = 0, outside = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor px = image.pixelColor(x, y);
                // The colour test is loose, so blended reds from antialiasing count too. Each
                // pixel is judged by its centre.
                if (px.red() > 180 && px.green() < 90 && px.blue() < 90)
                    ++(allowed.contains(QPointF(x + 0.5, y + 0.5)) ? inside : outside);
            }
        // More than 30 red pixels inside shows the series was actually drawn.
        EXPECT_GT(inside, 30);
        EXPECT_EQ(outside, 0);
    }
}

// With zoom and scroll on, a left drag down and to the right zooms into the rectangle it spans. A
// right drag scrolls the view, and a left drag up and to the left shows everything again.
TEST(ChartWidgetMouse, DragsZoomScrollAndUnzoom)
{
    ChartWidget w;
    w.resize(400, 300);
    w.setZoomScroll(true);
    Chart& c = w.chart();
    c.legendVisible = false;
    Series& s = c.addSeries();
    s.add(0, 0);
    s.add(100, 10);
    // The unzoomed frame is kept for mapping values to pixels and for the final comparison.
    const Frame whole = w.frame();
    auto mouse = [&](QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, pos, w.mapToGlobal(pos), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &e);
    };
    auto drag = [&](Qt::MouseButton b, QPointF from, QPointF to) {
        mouse(QEvent::MouseButtonPress, from, b, b);
        // The drag sends a move halfway before the final one, so the widget sees movement between
        // press and release.
        mouse(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, b);
        mouse(QEvent::MouseMove, to, Qt::NoButton, b);
        mouse(QEvent::MouseButtonRelease, to, b, Qt::NoButton);
    };
    // Zoom into x 20..60, y 2..8.
    drag(Qt::LeftButton, {whole.toPixelX(20), whole.toPixelY(8)}, {whole.toPixelX(60), whole.toPixelY(2)});
    Frame f = w.frame();
    // The tolerances allow for values lost to whole-pixel mouse positions.
    EXPECT_NEAR(f.xMin, 20, 0.5);
    EXPECT_NEAR(f.xMax, 60, 0.5);
    EXPECT_NEAR(f.yMin, 2, 0.1);
    EXPECT_NEAR(f.yMax, 8, 0.1);
    // Scrolling right by a quarter of the plot moves the window left by a quarter of its width.
    const QPointF mid = f.plot.center();
    mouse(QEvent::MouseButtonPress, mid, Qt::RightButton, Qt::RightButton);
    mouse(QEvent::MouseMove, mid + QPointF(f.plot.width() / 4, 0), Qt::NoButton, Qt::RightButton);
    // The pointing-hand cursor shows only while the right button is held.
    EXPECT_EQ(w.cursor().shape(), Qt::PointingHandCursor);
    mouse(QEvent::MouseButtonRelease, mid + QPointF(f.plot.width() / 4, 0), Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(w.cursor().shape(), Qt::ArrowCursor);
    f = w.frame();
    // The 40-wide window moves left by a quarter of its width, 10, giving 10..50.
    EXPECT_NEAR(f.xMin, 10, 0.5);
    EXPECT_NEAR(f.xMax, 50, 0.5);
    // Dragging up to the left shows everything again.
    drag(Qt::LeftButton, {200, 200}, {100, 100});
    f = w.frame();
    EXPECT_DOUBLE_EQ(f.xMin, whole.xMin);
    EXPECT_DOUBLE_EQ(f.xMax, whole.xMax);
}

} // namespace
} // namespace platform::chart
