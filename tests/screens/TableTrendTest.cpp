// Table and trend elements: the grid's keys and cells, the chart's keys, its sampling rate,
// point limit, gaps and the scrolling time axis, on an injected clock.
#include <filesystem>

#include <QImage>
#include <QMdiArea>
#include <QTableWidget>

#include "kalvero/screens/DialogObiekt.h"
#include "kalvero/screens/ElementClasses.h"
#include "kalvero/screens/Okno.h"
#include "kalvero/screens/elements/chart/PChart.h"
#include "kalvero/screens/elements/grid/PGrid.h"
#include "kalvero/screens/elements/page/PageControl.h"
#include "tests/screens/ScreenFixture.h"

namespace kalvero::test {
namespace {

using TableTrendTest = ScreenFixture;

constexpr double kSecond = 1.0 / 86400.0;
// A little over a second: the sample step is compared without rounding luck.
constexpr double kTick = 1.001 * kSecond;

TEST_F(TableTrendTest, GridKeysAndCells)
{
    TPStringGrid grid;
    grid.SetParam("lcol=3\rLROW=2\rWCol=50,,80,90,100\rHRowDef=x\rw0k0=Moc\rw0k2=$Exp.Moc\rw1k1=$Exp.Brak");
    EXPECT_EQ(grid.ColCount(), 3) << "key names in any case";
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.ColWidth(0), 50);
    EXPECT_EQ(grid.ColWidth(1), 80) << "the empty item is skipped";
    EXPECT_EQ(grid.ColWidth(2), 90);
    EXPECT_EQ(grid.DefaultRowHeight, 20) << "not a number: 20";
    EXPECT_EQ(grid.Cell(0, 0), "Moc");
    EXPECT_EQ(grid.CellObject(2, 0), moc);
    EXPECT_EQ(grid.CellObject(1, 1), nullptr);
    grid.RefreshValues();
    EXPECT_EQ(grid.Cell(2, 0), ValueText(*moc));
    EXPECT_EQ(grid.Cell(1, 1), "$Exp.Brak") << "an unresolved path stays as text";
    EXPECT_EQ(grid.Cell(0, 0), "Moc");

    // Through the screen file: writing param binds the read grid.
    QWidget page;
    const auto stored = StoreComponent(grid, false);
    auto* again = qobject_cast<TPStringGrid*>(CreateComponent(stored, &page));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->ColCount(), 3);
    EXPECT_EQ(again->CellObject(2, 0), moc);
}

// Every cell is made at once: counts beyond the bounds are cut when read and refused when
// typed, and nothing is thrown out of the dialog's OK.
TEST_F(TableTrendTest, GridCountsAreBounded)
{
    struct Case {
        const char* param;
        int cols, rows;
    } cases[] = {
        {"LCol=200000\rLRow=200000\rw0k0=a", kMaxGridCols, kMaxGridRows},
        {"LCol=-3\rLRow=7", 0, 7},
        {"LCol=100\rLRow=1000", 100, 1000},
        {"LCol=99999999999\rLRow=2", 5, 2}, // not an int: the default
    };
    for (const Case& c : cases) {
        TPStringGrid grid;
        grid.SetParam(c.param);
        EXPECT_EQ(grid.ColCount(), c.cols) << c.param;
        EXPECT_EQ(grid.RowCount(), c.rows) << c.param;
    }

    // From a file: the window and the ones after it are read, the grid's text kept as stored.
    TPStringGrid big;
    big.SetParam("LCol=3");
    auto stored = StoreComponent(big, false);
    for (auto& p : stored.properties) {
        if (p.name == "param")
            p.value = screens::StreamValue::Str("LCol=200000\r\nLRow=200000");
        if (p.name == "ColCount" || p.name == "RowCount")
            p.value = screens::StreamValue::Int(200000);
    }
    QWidget page;
    auto* read = qobject_cast<TPStringGrid*>(CreateComponent(stored, &page));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->ColCount(), kMaxGridCols);
    EXPECT_EQ(read->param(), "LCol=200000\r\nLRow=200000");

    // Typed into the dialog: refused with a message, the grid unchanged.
    auto* w = new TOkno(area);
    w->Obraz1Click();
    auto* grid = new TPStringGrid(w->Page(0));
    const QString before = grid->param();
    for (const char* key : {"LCol", "lrow"}) {
        TDialogObiekt dlg;
        dlg.Element = grid;
        dlg.FormShow();
        auto* rows = dlg.findChild<QTableWidget*>("ValueListEditor1");
        for (int r = 0; r < rows->rowCount(); ++r)
            if (rows->item(r, 0)->text().compare(key, Qt::CaseInsensitive) == 0) {
                rows->item(r, 0)->setText(key);
                rows->item(r, 1)->setText("200000");
            }
        dlg.OKBtnClick();
        EXPECT_NE(dlg.result(), QDialog::Accepted) << key;
        ASSERT_FALSE(prompts.errors.empty());
        EXPECT_TRUE(prompts.errors.back().contains("200000")) << prompts.errors.back().toStdString();
        EXPECT_EQ(grid->param(), before);
    }
}

TEST_F(TableTrendTest, ChartKeysMakeCurves)
{
    TPChart chart;
    chart.param = "zY=-5.5,20\rzYright=1\rzX=1:00\rtitle=Moce\rk0=$Exp.Moc\rk1=$Exp.Stan\rk1typ=point"
                  "\rk1title=Stan\rk1right=x\rk3=$Brak.X";
    EXPECT_TRUE(chart.Bind());
    const auto series = chart.Series();
    ASSERT_EQ(series.size(), 3u);
    EXPECT_TRUE(qobject_cast<TLineSeries*>(series[0]));
    EXPECT_TRUE(qobject_cast<TPointSeries*>(series[1]));
    EXPECT_EQ(series[0]->data.title, "$Exp.Moc");
    EXPECT_EQ(series[1]->data.title, "Stan");
    EXPECT_TRUE(series[1]->RightAxis);
    EXPECT_EQ(series[0]->Tag, moc);
    EXPECT_EQ(series[2]->Tag, nullptr);
    EXPECT_NE(series[0]->data.color, series[1]->data.color);
    EXPECT_FALSE(chart.Chart().left.automatic);
    EXPECT_DOUBLE_EQ(chart.Chart().left.min, -5.5);
    EXPECT_TRUE(chart.Chart().right.automatic) << "one number is no range";
    EXPECT_EQ(chart.Chart().title, "Moce");
    EXPECT_DOUBLE_EQ(chart.Period(), 1.0 / 24);
    EXPECT_DOUBLE_EQ(chart.SampleStep(), 6 * kSecond);

    chart.param = "zX=24:00\rk0=$Exp.Moc";
    EXPECT_FALSE(chart.Bind());
    EXPECT_TRUE(chart.Series().empty()) << "left without curves";
    ASSERT_EQ(prompts.errors.size(), 1u);
    EXPECT_EQ(prompts.errors[0],
              QString::fromUtf8("Nieprawidłowy zakres czasu wykresu \"zX=24:00\": godziny od 0 do 23, minuty od 0 do 59"));

    // The curves through the screen file, bound again by their paths in run mode.
    chart.param = "k0=$Exp.Moc\rk1=$Exp.Stan\rk1title=Stan";
    chart.Bind();
    chart.Series()[1]->YValuesName = "Y"; // an older file: the title names the variable
    chart.Series()[1]->data.title = "$Exp.Stan";
    QWidget page;
    auto* again = qobject_cast<TPChart*>(CreateComponent(StoreComponent(chart, false), &page));
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->Series().size(), 2u);
    EXPECT_EQ(again->Series()[0]->Tag, nullptr) << "not bound when read";
    again->Rebind();
    EXPECT_EQ(again->Series()[0]->Tag, moc);
    EXPECT_EQ(again->Series()[1]->Tag, stan);
}

TEST_F(TableTrendTest, SamplingLimitsGapsAndScrolling)
{
    clock.set(46000.5); // 12:00
    TPChart chart;
    chart.param = "k0=$Exp.Moc";
    chart.Bind();
    EXPECT_DOUBLE_EQ(chart.Chart().bottom.min, 46000.5);
    EXPECT_DOUBLE_EQ(chart.Chart().bottom.max, 46000.5 + TPChart::kTenMinutes);
    TChartSeries& s = *chart.Series()[0];

    // Once per second however often the refresh runs.
    chart.RefreshValues();
    clock.set(46000.5 + 0.5 * kSecond);
    chart.RefreshValues();
    EXPECT_EQ(s.data.size(), 1u);
    clock.set(46000.5 + kTick);
    chart.RefreshValues();
    EXPECT_EQ(s.data.size(), 2u);

    // An invalid value is a gap; 1e16 and above adds nothing.
    moc->SetFlags(zfValid, 0);
    clock.set(46000.5 + 2 * kTick);
    chart.RefreshValues();
    EXPECT_TRUE(platform::chart::isGap(s.data.y(2)));
    moc->SetFlags(zfValid, 1);
    moc->Update(1e16);
    clock.set(46000.5 + 3 * kTick);
    chart.RefreshValues();
    EXPECT_EQ(s.data.size(), 3u);
    moc->Update(7);

    // At most 601 points: the oldest goes before each new one. At the first sample past
    // 12:10 the present moves to three quarters of the axis.
    double t = 46000.5 + 3 * kTick;
    double firstPast = 0, axisMin = 0, axisMax = 0;
    for (int i = 0; i < 700; ++i) {
        t += kTick;
        clock.set(t);
        chart.RefreshValues();
        if (!firstPast && t > 46000.5 + TPChart::kTenMinutes) {
            firstPast = t;
            axisMin = chart.Chart().bottom.min;
            axisMax = chart.Chart().bottom.max;
        }
    }
    EXPECT_EQ(s.data.size(), 601u);
    EXPECT_DOUBLE_EQ(s.data.x(600), t);
    EXPECT_NEAR(axisMax, firstPast + 0.25 * TPChart::kTenMinutes, 1e-9);
    EXPECT_NEAR(axisMin, firstPast - 0.75 * TPChart::kTenMinutes, 1e-9);

    // A zoomed chart stays where it is.
    chart.ZoomTo(46000.5, 46000.5 + kSecond * 10);
    t += TPChart::kTenMinutes;
    clock.set(t);
    chart.RefreshValues();
    EXPECT_DOUBLE_EQ(chart.Chart().bottom.max, 46000.5 + kSecond * 10);

    // The curve is drawn: a 7 somewhere in the plot in the series colour.
    chart.UndoZoom();
    chart.resize(300, 200);
    const QImage img = chart.Render();
    bool drawn = false;
    for (int y = 0; y < img.height() && !drawn; ++y)
        for (int x = 0; x < img.width() && !drawn; ++x)
            drawn = QColor(img.pixel(x, y)) == s.data.color;
    EXPECT_TRUE(drawn);
}

TEST_F(TableTrendTest, ACurveOnTheRightAxisFollowsTheRightRange)
{
    clock.set(46000.5);
    TPChart chart;
    chart.resize(480, 260);
    chart.param = QString::fromUtf8("zY=0,100\rzYright=0,400\rtitle=Moc i napięcie\rk0=$Exp.Moc\rk1=$Dev.U1"
                                    "\rk1title=U1\rk1right=tak");
    ASSERT_TRUE(chart.Bind());
    moc->Update(25);
    u1->Update(240);
    for (int i = 0; i < 120; ++i) {
        clock.set(46000.5 + i * kTick);
        chart.RefreshValues();
    }
    const QImage img = chart.Render();
    const platform::chart::Frame f = chart.Layout();
    EXPECT_DOUBLE_EQ(f.y2Min, 0);
    EXPECT_DOUBLE_EQ(f.y2Max, 400);
    const QRectF& plot = f.plot;
    const int column = static_cast<int>(f.toPixelX(46000.5 + 60 * kTick));
    // The middle row of the colour in the column, inside the plot.
    const auto rowOf = [&](QColor colour) {
        int first = -1, last = -1;
        for (int y = static_cast<int>(plot.top()) + 1; y < static_cast<int>(plot.bottom()); ++y)
            if (QColor(img.pixel(column, y)) == colour) {
                first = first < 0 ? y : first;
                last = y;
            }
        return first < 0 ? -1.0 : (first + last) / 2.0;
    };
    const auto series = chart.Series();
    EXPECT_NEAR(rowOf(series[0]->data.color), plot.bottom() - 0.25 * plot.height(), 1.5) << "25 of 0..100";
    EXPECT_NEAR(rowOf(series[1]->data.color), plot.bottom() - 0.6 * plot.height(), 1.5) << "240 of 0..400";

    // Without a curve on it the right axis takes no room.
    TPChart left;
    left.resize(chart.size());
    left.param = "zY=0,100\rzYright=0,400\rk0=$Exp.Moc\rk1=$Dev.U1\rk1title=U1";
    ASSERT_TRUE(left.Bind());
    EXPECT_GT(left.Layout().plot.right(), plot.right() + 10);

    const std::filesystem::path dir = std::filesystem::path(KALVERO_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(img.save(QString::fromStdString((dir / "trend-right-axis.png").string())));
}

TEST_F(TableTrendTest, ScreenWindowBindsAndRefreshes)
{
    auto* w = new TOkno(area);
    w->Obraz1Click();
    auto* grid = new TPStringGrid(w->Page(0));
    grid->SetParam("LCol=1\rLRow=1\rw0k0=$Exp.Moc");
    auto* chart = new TPChart(w->Page(0));
    chart->param = "k0=$Exp.Moc";
    chart->Bind();
    chart->Series()[0]->data.add(1, 1);
    w->FormShow(true);
    EXPECT_EQ(chart->Series()[0]->data.size(), 1u) << "edit mode leaves the curves";
    w->Timer1Timer();
    EXPECT_EQ(grid->Cell(0, 0), "$Exp.Moc") << "edit mode shows the paths";
    w->FormShow(false);
    EXPECT_EQ(chart->Series()[0]->data.size(), 0u) << "run mode empties and rebinds";
    w->Timer1Timer();
    EXPECT_EQ(grid->Cell(0, 0), ValueText(*moc));
    EXPECT_EQ(chart->Series()[0]->data.size(), 1u);
    w->Free();
}

} // namespace
} // namespace kalvero::test
