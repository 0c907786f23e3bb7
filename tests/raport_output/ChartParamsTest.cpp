// The chart parameters read from a chart and applied back: the range in force, the two checked
// groups of numbers and where a bad entry stops, the level lines and the series rows.
#include "raport/output/ChartParams.h"

#include <gtest/gtest.h>

using namespace raport;
using namespace raport::output;
namespace chart = platform::chart;

namespace {

// The face colour passed to every read and apply; a background equal to it reads back as not
// white, and an apply that stops early leaves the background at this colour.
const QColor kFace(240, 240, 240);

// One data series "Moc" with values 0.3 and 12.7 at x 1 and 2, then two inactive level-line series
// at zero over the same x values, so indexes 0, 1 and 2 are Moc, Poziom1 and Poziom2.
struct ChartCase : ::testing::Test {
    chart::Chart c;
    ChartState state;
    platform::FormatSettings fs;

    void SetUp() override
    {
        // A comma separator makes numbers read back as "2,5"; a dot entry such as "1.5x" is still
        // rejected because of its trailing letter.
        fs.decimalSeparator = ',';
        c.background = kFace;
        // With both ends automatic, the range in force is the data's, 0.3 to 12.7.
        c.left.autoMin = c.left.autoMax = true; // as the view starts
        chart::Series& s = c.addSeries();
        s.title = QStringLiteral("Moc");
        s.color = QColor(128, 0, 0);
        s.add(1.0, 0.3);
        s.add(2.0, 12.7);
        for (const char* title : {"Poziom1", "Poziom2"}) {
            chart::Series& l = c.addSeries();
            l.title = QString::fromLatin1(title);
            l.active = false;
            l.add(1.0, 0);
            l.add(2.0, 0);
        }
        state.formatY = QStringLiteral("###0.###");
        state.formatX = QStringLiteral("hh:mm");
        state.stepIndex = 0;
    }
};

// The range is cut to whole numbers: 0.3 reads as "0" and 12.7 as "12". The step and level keep
// their fractions, written with the comma.
TEST_F(ChartCase, ReadShowsTheRangeInForceCutToWholeNumbers)
{
    c.left.step = 2.5;
    state.level2 = 1.25;
    const ChartParams p = readChartParams(c, state, kFace, fs);
    EXPECT_EQ(p.minY, QStringLiteral("0"));
    EXPECT_EQ(p.maxY, QStringLiteral("12"));
    EXPECT_EQ(p.incY, QStringLiteral("2,5"));
    EXPECT_EQ(p.level2, QStringLiteral("1,25"));
    EXPECT_EQ(p.stepIndex, 0);
    EXPECT_FALSE(p.whiteBackground);
    EXPECT_FALSE(p.showLevel1);
    ASSERT_EQ(p.series.size(), 3u);
    EXPECT_EQ(p.series[0].color, QStringLiteral("128"));
    // The shown cells come from each series' active flag: the Moc series is active, and the first
    // level line is not.
    EXPECT_EQ(p.series[0].shown, QStringLiteral("tak"));
    EXPECT_EQ(p.series[1].shown, QStringLiteral("nie"));
}

// Reading and then applying unchanged parameters gives no messages. A bottom step of one second
// (1/86400 day) stays paired with step index 0.
TEST_F(ChartCase, OkWithoutChangesKeepsTheChart)
{
    c.bottom.step = 1.0 / 86400;
    const ChartParams p = readChartParams(c, state, kFace, fs);
    EXPECT_TRUE(applyChartParams(p, c, state, kFace, fs).empty());
    EXPECT_DOUBLE_EQ(c.bottom.step, 1.0 / 86400);
    EXPECT_EQ(state.stepIndex, 0);
    EXPECT_TRUE(c.left.automatic);
    EXPECT_EQ(c.background, kFace);
    EXPECT_FALSE(c.series(1).active);
}

// Only the maximum is fixed, at the read value "12". The minimum stays automatic and follows the
// data down to 0.3.
TEST_F(ChartCase, AFixedMaximumWithAnAutomaticMinimum)
{
    ChartParams p = readChartParams(c, state, kFace, fs);
    p.autoY = false;
    p.autoMax = false;
    ASSERT_TRUE(applyChartParams(p, c, state, kFace, fs).empty());
    double lo = 0, hi = 0;
    AxisRange(c, chart::AxisId::Left, lo, hi);
    EXPECT_DOUBLE_EQ(hi, 12);
    EXPECT_DOUBLE_EQ(lo, 0.3);
}

// The axis group applies the minimum, the maximum and the increment in that order, and the level
// group applies level 1 and then level 2. A bad entry leaves itself and the rest of its group at
// the -1 sentinel, while earlier fields and later groups still apply. For example, a bad maximum
// keeps min 2 but leaves max and inc at -1, and both levels still get 5 and 6.
TEST_F(ChartCase, ABadNumberEndsItsGroupOnly)
{
    struct Case {
        const char* what;
        QString ChartParams::*field;
        double min, max, inc; // the axis after applying
        double level1, level2;
        const char* message;
    } cases[] = {
        {"minimum", &ChartParams::minY, -1, -1, -1, 5, 6, "Nieprawidłowe dane - oś Y."},
        {"maximum", &ChartParams::maxY, 2, -1, -1, 5, 6, "Nieprawidłowe dane - oś Y."},
        {"increment", &ChartParams::incY, 2, 9, -1, 5, 6, "Nieprawidłowe dane - oś Y."},
        {"level 1", &ChartParams::level1, 2, 9, 0.5, -1, -1, "Nieprawidłowe dane - Poziomice."},
        {"level 2", &ChartParams::level2, 2, 9, 0.5, 5, -1, "Nieprawidłowe dane - Poziomice."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The sentinels are reset on every pass because the previous case's apply changed them.
        c.left.min = c.left.max = c.left.step = -1;
        state.level1 = state.level2 = -1;
        ChartParams p = readChartParams(c, state, kFace, fs);
        p.autoY = p.autoMin = p.autoMax = false;
        p.minY = QStringLiteral("2");
        p.maxY = QStringLiteral("9");
        p.incY = QStringLiteral("0,5");
        p.showLevel1 = p.showLevel2 = true;
        p.level1 = QStringLiteral("5");
        p.level2 = QStringLiteral("6");
        p.formatY = QStringLiteral("0.0");
        p.whiteBackground = true;
        // The pointer to member spoils just this case's field.
        p.*k.field = QStringLiteral("1.5x");
        const std::vector<Message> m = applyChartParams(p, c, state, kFace, fs);
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0].text, k.message);
        EXPECT_EQ(m[0].caption, "Błąd");
        EXPECT_EQ(c.left.min, k.min);
        EXPECT_EQ(c.left.max, k.max);
        EXPECT_EQ(c.left.step, k.inc);
        EXPECT_EQ(state.level1, k.level1);
        EXPECT_EQ(state.level2, k.level2);
        // Applying went on after the group.
        EXPECT_EQ(state.formatY, QStringLiteral("0.0"));
        EXPECT_EQ(c.background, QColor(Qt::white));
    }
}

TEST_F(ChartCase, LevelsAndSeriesRows)
{
    ChartParams p = readChartParams(c, state, kFace, fs);
    p.showLevel1 = true;
    p.level1 = QStringLiteral("5");
    // Level 1 is checked with 5, so the Poziom1 series takes y 5 at its existing x values. The
    // unchecked level 2 is stored as 0.
    p.level2 = QStringLiteral("7"); // unchecked: not taken
    p.series[1].shown = QStringLiteral("tak");
    p.series[0].shown = QStringLiteral("nie");
    p.series[0].title = QStringLiteral("Inna"); // titles are not applied
    // 65280 is 255 × 256, the middle byte of a Windows colour value, so it reads as pure green.
    p.series[2].color = QStringLiteral("65280");
    p.legendAlign = 2;
    ASSERT_TRUE(applyChartParams(p, c, state, kFace, fs).empty());
    EXPECT_EQ(state.level1, 5.0);
    EXPECT_EQ(state.level2, 0.0);
    EXPECT_EQ(c.series(1).ys(), (std::vector<double>{5, 5}));
    EXPECT_EQ(c.series(1).xs(), (std::vector<double>{1, 2}));
    EXPECT_TRUE(c.series(1).active);
    EXPECT_FALSE(c.series(0).active);
    EXPECT_EQ(c.series(0).size(), 2u); // hiding removes no data
    EXPECT_EQ(c.series(0).title, QStringLiteral("Moc"));
    EXPECT_EQ(c.series(2).color, QColor(0, 255, 0));
    EXPECT_EQ(c.legendAlign, chart::LegendAlign::Top);

    // A colour cell without an integer stops at that series; the background is not set.
    p.series[0].shown = QStringLiteral("tak");
    // Series rows are applied in order, so series 0 is shown again before series 1 fails on its
    // colour.
    p.series[1].color = QStringLiteral("zielony");
    p.whiteBackground = true;
    const std::vector<Message> m = applyChartParams(p, c, state, kFace, fs);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].text, "'zielony' nie jest poprawną liczbą całkowitą");
    EXPECT_TRUE(c.series(0).active);
    EXPECT_EQ(c.background, kFace);
}

} // namespace
