// The gauge: its range and colour rules, and its drawing probed pixel by pixel (no text in the
// probed gauges, so fonts play no part).
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "kalvero/model/NoValue.h"
#include "kalvero/screens/elements/gauge/PGauge.h"

namespace kalvero {
namespace {

constexpr QRgb kMagenta = 0xFFFF00FF;

QImage Draw(TPGauge& g, QRgb under = kMagenta)
{
    QImage img(g.size(), QImage::Format_RGB32);
    img.fill(under);
    QPainter p(&img);
    g.Paint(p);
    return img;
}

QRgb Rgb(TColor c) { return ToQColor(c).rgb(); }

// A gauge with no text and no border, fore red and back yellow.
std::unique_ptr<TPGauge> Bare(TGaugeKind kind, int w, int h)
{
    auto g = std::make_unique<TPGauge>();
    g->resize(w, h);
    g->SetKind(kind);
    g->SetText("");
    g->SetBorderStyle(rsNone);
    g->SetForeColor(0x0000FF);
    g->SetBackColor(0x00FFFF);
    return g;
}

// Expects SetMinValue to be ignored when it exceeds the current maximum, SetMaxValue to be taken
// without any check against the minimum, and progress to be clamped after each writer: 500 becomes
// 200, then lowering the maximum to -10 drags progress down to -10.
TEST(GaugeRange, MinAndMaxFollowTheirWriters)
{
    TPGauge g;
    g.SetMinValue(150);
    EXPECT_FLOAT_EQ(g.MinValue(), 0) << "150 is above the old maximum 100";
    g.SetMaxValue(200);
    EXPECT_FLOAT_EQ(g.MaxValue(), 200);
    g.SetProgress(500);
    EXPECT_FLOAT_EQ(g.Progress(), 200);
    g.SetMaxValue(-10);
    EXPECT_FLOAT_EQ(g.MaxValue(), -10) << "a maximum is not compared with the minimum";
    EXPECT_FLOAT_EQ(g.Progress(), -10);

    // Raising the minimum above progress pulls progress up with it (40 becomes 50). SetRange then
    // sets minimum, maximum and progress together, and progress 0 below the new minimum 150 ends
    // at 150.
    TPGauge h;
    h.SetProgress(40);
    h.SetMinValue(50);
    EXPECT_FLOAT_EQ(h.Progress(), 50);
    h.SetRange(150, 200, 0);
    EXPECT_FLOAT_EQ(h.MinValue(), 150);
    EXPECT_FLOAT_EQ(h.MaxValue(), 200);
    EXPECT_FLOAT_EQ(h.Progress(), 150);
}

TEST(GaugePercent, OfTheRange)
{
    // Percent is the share of the range covered, so 175 in 150..200 gives 25 of 50, that is 50.
    // The zero-width range 10..10 must give 100, not a division by zero.
    const struct {
        float min, max, progress;
        long double percent;
    } cases[] = {{0, 100, 25, 25}, {150, 200, 175, 50}, {10, 10, 10, 100}, {-50, 50, -50, 0}};
    for (const auto& c : cases) {
        TPGauge g;
        g.SetRange(c.min, c.max, c.progress);
        EXPECT_DOUBLE_EQ(static_cast<double>(g.Percent()), static_cast<double>(c.percent)) << c.min << ".." << c.max;
    }
}

TEST(GaugeColours, LimitsChooseTheColourInOrder)
{
    TPGauge g;
    // The wide range keeps every probed value, including 90 and 9, unclamped, so the progress
    // column checks only the colour rule.
    g.SetRange(-1000, 1000, 0);
    g.ChangeColor = ccFore;
    g.HiHiLimit = 80;
    g.HiLoLimit = 60;
    g.LoHiLimit = 20;
    g.LoLoLimit = 10;
    g.HiHiColor = 1;
    g.HiLoColor = 2;
    g.LoHiColor = 3;
    g.LoLoColor = 4;
    g.NormalColor = 5;
    // Each limit is exclusive. HiHiColor applies above 80 (90, not 80) and HiLoColor above 60 (80
    // and 61, not 60). LoLoColor applies below 10 (9, not 10) and LoHiColor below 20 (15 and 10,
    // not 20). Values at 60 and 20 get NormalColor.
    const struct {
        float v;
        TColor colour;
        float progress;
    } cases[] = {{90, 1, 90},  {80, 2, 80},  {61, 2, 61}, {60, 5, 60}, {20, 5, 20},
                 {15, 3, 15},  {10, 3, 10},  {9, 4, 9},   {static_cast<float>(NoValue), 5, -1000}};
    // The NoValue case expects NormalColor and a progress equal to the minimum -1000, rather than
    // a clamped number.
    for (const auto& c : cases) {
        g.SetProgress(c.v);
        EXPECT_EQ(g.ForeColor(), c.colour) << c.v;
        EXPECT_FLOAT_EQ(g.Progress(), c.progress) << c.v;
        EXPECT_EQ(g.BackColor(), clWhite) << "ccFore leaves the background";
    }

    // All limits and colours at their defaults with ccBack: black for every value.
    TPGauge d;
    d.ChangeColor = ccBack;
    for (float v : {5.f, 0.f, -5.f}) {
        // The background is reset to white before each value, so black can only come from
        // SetProgress recolouring it.
        d.SetBackColor(clWhite);
        d.SetProgress(v);
        EXPECT_EQ(d.BackColor(), clBlack) << v;
    }

    // Without colour change the no-value marker is clamped like any other value.
    TPGauge plain;
    plain.SetProgress(static_cast<float>(NoValue));
    // The marker lands on the default maximum 100, so as a float it compares above that range.
    EXPECT_FLOAT_EQ(plain.Progress(), 100);
}

// For each value the last filled pixel must be fore and the next one back. The guards drop the
// probe that would leave the image at 0 and at 100. A vertical bar fills upward: 25 fills rows
// 75..99, so row 75 is fore and row 74 is back.
TEST(GaugePaint, BarsFillTheirShareOfTheArea)
{
    const QRgb fore = Rgb(0x0000FF), back = Rgb(0x00FFFF);
    const struct {
        float value;
        int filled; // columns (horizontal) or rows from the bottom (vertical) of 100
    } cases[] = {{0, 0}, {25, 25}, {50, 50}, {100, 100}, {static_cast<float>(NoValue), 100}};
    for (const auto& c : cases) {
        auto h = Bare(gkHorizontalBar, 100, 20);
        h->SetProgress(c.value);
        const QImage hi = Draw(*h);
        if (c.filled > 0) {
            EXPECT_EQ(hi.pixel(c.filled - 1, 10), fore) << c.value;
        }
        if (c.filled < 100) {
            EXPECT_EQ(hi.pixel(c.filled, 10), back) << c.value;
        }

        auto v = Bare(gkVerticalBar, 20, 100);
        v->SetProgress(c.value);
        const QImage vi = Draw(*v);
        if (c.filled > 0) {
            EXPECT_EQ(vi.pixel(10, 100 - c.filled), fore) << c.value;
        }
        if (c.filled < 100) {
            EXPECT_EQ(vi.pixel(10, 99 - c.filled), back) << c.value;
        }
    }
    // With colour change the marker shows the minimum: no bar at all.
    auto marker = Bare(gkHorizontalBar, 100, 20);
    // NormalColor is set equal to Bare's back colour, so recolouring the background under ccBack
    // still leaves back for the probe to compare.
    marker->ChangeColor = ccBack;
    marker->NormalColor = 0x00FFFF;
    marker->SetProgress(static_cast<float>(NoValue));
    EXPECT_EQ(Draw(*marker).pixel(0, 10), back);
    // An empty range is a full bar.
    auto full = Bare(gkHorizontalBar, 100, 20);
    // A zero-width range counts as 100 percent, so even the last column 99 is fore.
    full->SetRange(7, 7, 7);
    EXPECT_EQ(Draw(*full).pixel(99, 10), fore);
}

TEST(GaugePaint, PieGrowsClockwiseFromTwelve)
{
    // Unfilled parts of the pie are expected white rather than the back colour, while the corner
    // (1, 1) outside the ellipse keeps back.
    const QRgb fore = Rgb(0x0000FF), white = 0xFFFFFFFF;
    // Probes inside the four quadrants of a 101 x 101 pie.
    const QPoint upperRight(70, 30), lowerRight(70, 70), lowerLeft(30, 70), upperLeft(30, 30);
    const struct {
        float value;
        QRgb ur, lr, ll, ul;
    } cases[] = {{0, white, white, white, white},
                 {25, fore, white, white, white},
                 {50, fore, fore, white, white},
                 {100, fore, fore, fore, fore},
                 {static_cast<float>(NoValue), fore, fore, fore, fore}};
    // At 25 only the upper-right probe is filled, and at 50 the lower-right probe joins it, which
    // is what places the start at twelve o'clock and the sweep clockwise.
    for (const auto& c : cases) {
        auto g = Bare(gkPie, 101, 101);
        g->SetProgress(c.value);
        const QImage img = Draw(*g);
        EXPECT_EQ(img.pixel(upperRight), c.ur) << c.value;
        EXPECT_EQ(img.pixel(lowerRight), c.lr) << c.value;
        EXPECT_EQ(img.pixel(lowerLeft), c.ll) << c.value;
        EXPECT_EQ(img.pixel(upperLeft), c.ul) << c.value;
        EXPECT_EQ(img.pixel(1, 1), Rgb(0x00FFFF)) << "outside the ellipse the background stays";
    }
}

// True when some pixel at or next to p is the inverse of the same pixel without the needle.
bool InvertedNear(const QImage& img, const QImage& ref, QPoint p)
{
    // The 3x3 search lets a needle drawn one pixel off still count. XOR with 0x00FFFFFF flips the
    // three colour channels and leaves alpha alone.
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            const QPoint q = p + QPoint(dx, dy);
            if (img.pixel(q) == (ref.pixel(q) ^ 0x00FFFFFF))
                return true;
        }
    return false;
}

TEST(GaugePaint, NeedleInvertsAlongItsAngle)
{
    // The needle is checked by comparing with this drawing, since inversion depends on what lies
    // beneath it.
    auto reference = Bare(gkNeedle, 201, 101);
    const QImage ref = Draw(*reference);
    EXPECT_EQ(ref.pixel(100, 50), Rgb(0x00FFFF)) << "the dial is filled with the background";
    EXPECT_EQ(ref.pixel(50, 99), Rgb(0x0000FF)) << "the baseline";
    const struct {
        float value;
        QPoint onNeedle; // half way along the needle from (100, 99)
    } cases[] = {{25, QPoint(65, 64)}, {50, QPoint(100, 50)}, {100, QPoint(150, 99)}};
    for (const auto& c : cases) {
        auto g = Bare(gkNeedle, 201, 101);
        g->SetProgress(c.value);
        const QImage img = Draw(*g);
        EXPECT_TRUE(InvertedNear(img, ref, c.onNeedle)) << c.value;
        // The point (160, 40) is off all three needle lines.
        EXPECT_EQ(img.pixel(160, 40), ref.pixel(160, 40)) << "away from the needle: " << c.value;
    }
    // At the minimum, and at the marker with colour change, there is no needle.
    auto atMin = Bare(gkNeedle, 201, 101);
    atMin->ChangeColor = ccBack;
    atMin->NormalColor = 0x00FFFF;
    atMin->SetProgress(static_cast<float>(NoValue));
    // Whole-image equality proves that not a single pixel was inverted.
    EXPECT_EQ(Draw(*atMin), ref);
}

TEST(GaugePaint, BordersAndTheAreaTheyLeave)
{
    // This is the QRgb form of the TColor 0x0000FF set as fore below. It is written out here as a
    // literal instead of going through Rgb.
    constexpr QRgb fore = 0xFFFF0000;
    const QRgb black = 0xFF000000, white = 0xFFFFFFFF, grey = 0xFF808080, silver = 0xFFC0C0C0;
    const struct {
        TBStyle style;
        QRgb topLeft, bottomRight, bottomLeft, topRight, inner1TopLeft, inner1BottomRight;
        int width; // of the border
    } cases[] = {
        {rsNone, fore, fore, fore, fore, fore, fore, 0},
        {rsSingle, black, black, black, black, fore, fore, 1},
        {rsDown, grey, white, white, grey, black, silver, 2},
        {rsUp, white, black, black, white, silver, grey, 2},
    };
    for (const auto& c : cases) {
        TPGauge g;
        g.resize(20, 10);
        g.SetText("");
        g.SetKind(gkHorizontalBar);
        g.SetBackColor(0x00FF00);
        g.SetForeColor(0x0000FF);
        g.SetBorderStyle(c.style);
        // Progress 100 makes the bar cover the whole inner area, so the green background should
        // appear at none of the probes.
        g.SetProgress(100);
        const QImage img = Draw(g);
        EXPECT_EQ(img.pixel(0, 0), c.topLeft) << c.style;
        EXPECT_EQ(img.pixel(19, 9), c.bottomRight) << c.style;
        EXPECT_EQ(img.pixel(0, 9), c.bottomLeft) << c.style;
        EXPECT_EQ(img.pixel(19, 0), c.topRight) << c.style;
        EXPECT_EQ(img.pixel(1, 1), c.inner1TopLeft) << c.style;
        EXPECT_EQ(img.pixel(18, 8), c.inner1BottomRight) << c.style;
        // The full bar covers exactly what the border leaves.
        EXPECT_EQ(img.pixel(c.width, c.width), fore) << c.style;
        EXPECT_EQ(img.pixel(19 - c.width, 9 - c.width), fore) << c.style;
    }
}

TEST(GaugePaint, BackgroundSolidGradientOrNone)
{
    auto solid = Bare(gkHorizontalBar, 40, 40);
    EXPECT_EQ(Draw(*solid).pixel(20, 20), Rgb(0x00FFFF));

    auto gradient = Bare(gkHorizontalBar, 40, 40);
    // With a black background colour, the gradient runs from white at the top to black at the
    // bottom. The qGray bounds leave room for rounding, and the middle check makes sure the
    // gradient darkens downward.
    gradient->SetBackColor(0x000000);
    gradient->SetGradient(true);
    const QImage g = Draw(*gradient);
    EXPECT_GT(qGray(g.pixel(20, 0)), 240) << "white at the top";
    EXPECT_LT(qGray(g.pixel(20, 39)), 15) << "the background colour at the bottom";
    EXPECT_GT(qGray(g.pixel(20, 10)), qGray(g.pixel(20, 30)));

    auto clear = Bare(gkHorizontalBar, 40, 40);
    // Nothing is painted under a transparent gauge, so Draw's magenta fill shows through.
    clear->SetTransparent(true);
    EXPECT_EQ(Draw(*clear).pixel(20, 20), kMagenta);
}

} // namespace
} // namespace kalvero
