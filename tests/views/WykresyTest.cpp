// The trend window with the time given by the test: tabs, series and their colours, the
// axes of the shown trend, sampling of hidden trends, edit mode, the legend and 3D boxes.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTabBar>

#include "kalvero/model/NoValue.h"
#include "kalvero/views/Wykresy.h"
#include "platform/chart/ChartWidget.h"
#include "platform/datetime/Clock.h"
#include "tests/views/ViewWorld.h"

namespace kalvero::test {
namespace {

constexpr double kSecond = 1.0 / 86400.0;
constexpr double kStart = 46000.5;

struct TrendFixture : ::testing::Test {
    ViewWorld world;
    platform::ManualClock clock{kStart};
    bool edit = false;
    std::unique_ptr<TWykresy> window;
    TTrend* first = nullptr;
    TTrend* second = nullptr;

    void SetUp() override
    {
        first = static_cast<TTrend*>(world.Definition(kKindTrendList, "zX=0:10\r\nzY=0,50\r\nk0=$Dev.V1\r\nk3=$Dev.V2"));
        first->id = 1;
        first->SetDescription("Pierwszy");
        second = static_cast<TTrend*>(world.AddDefinition(kKindTrendList, 2, "Drugi"));
        second->SetName("T2");
        std::string text = "zX=0:00\r\nk1=$Dev.V3\r\nk2=$Dev.Nope";
        second->ConfigText(text, 0);
    }

    void Open()
    {
        TWykresy::Services s;
        s.system = &world.system;
        s.clock = &clock;
        s.editMode = [this] { return edit; };
        window = std::make_unique<TWykresy>(std::move(s));
        window->Timer1().stop();
        window->resize(600, 400);
        window->show();
        window->Rebuild();
    }

    void Tick(int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            clock.advanceSeconds(1);
            window->Sample();
        }
    }

    const platform::chart::Chart& Chart() const { return window->Chart1()->chart(); }
};

TEST_F(TrendFixture, TabsSeriesAndColours)
{
    Open();
    ASSERT_EQ(window->TabControl1()->count(), 2);
    EXPECT_EQ(window->TabControl1()->tabText(0), "Trend");
    EXPECT_EQ(window->TabControl1()->tabText(1), "T2");
    const auto& c = Chart();
    // The template first, then one series per curve that is on.
    ASSERT_EQ(c.seriesCount(), 5u);
    EXPECT_FALSE(c.series(0).active);
    struct Expect {
        const char* title;
        QColor colour;
        bool active;
    } expected[] = {{"$Dev.V1", QColor(255, 0, 0), true},
                    {"$Dev.V2", QColor(128, 0, 0), true}, // curve 3: maroon
                    {"$Dev.V3", QColor(0, 0, 255), false},
                    {"$Dev.Nope", QColor(255, 255, 0), false}};
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(c.series(i + 1).title, expected[i].title);
        EXPECT_EQ(c.series(i + 1).color, expected[i].colour);
        EXPECT_EQ(c.series(i + 1).active, expected[i].active);
    }
    EXPECT_EQ(c.title, "Pierwszy");
    EXPECT_FALSE(c.left.automatic);
    EXPECT_EQ(c.left.max, 50.0);
    EXPECT_NEAR(c.bottom.min, kStart - 0.9 * 600 * kSecond, 1e-12);
    EXPECT_NEAR(c.bottom.max, kStart + 0.1 * 600 * kSecond, 1e-12);
}

TEST_F(TrendFixture, HiddenTrendsGatherHistoryAndATabChangeShowsIt)
{
    Open();
    Tick(5);
    world.vars[3]->Set(7.0, 0);
    Tick(1);
    const auto& c = Chart();
    // The hidden trend's curve has a sample at opening and every tick (zero span), the last
    // one a gap; the unresolved path has none.
    EXPECT_EQ(c.series(3).size(), 7u);
    EXPECT_EQ(c.series(3).y(0), 30.0);
    EXPECT_TRUE(IsNoValue(c.series(3).y(6)));
    EXPECT_EQ(c.series(4).size(), 0u);
    // The shown one samples every 3 s (10 minutes * 0.005): at 0, 3 and 6 s.
    EXPECT_EQ(c.series(1).size(), 3u);

    window->TabControl1()->setCurrentIndex(1);
    EXPECT_EQ(c.title, "Drugi");
    EXPECT_FALSE(c.series(1).active);
    EXPECT_TRUE(c.series(3).active);
    EXPECT_TRUE(c.left.automatic);
    EXPECT_EQ(c.series(3).size(), 8u); // showing samples once more
}

TEST_F(TrendFixture, EditModeAddsNoSamplesButTabsStillSetTheChart)
{
    edit = true;
    Open();
    Tick(10);
    EXPECT_EQ(Chart().series(1).size(), 0u);
    window->TabControl1()->setCurrentIndex(1);
    EXPECT_EQ(Chart().title, "Drugi");
    EXPECT_TRUE(Chart().series(3).active);
}

TEST_F(TrendFixture, ARebuildStartsTheHistoriesAfresh)
{
    Open();
    Tick(6);
    ASSERT_GT(Chart().series(1).size(), 0u);
    window->Rebuild();
    EXPECT_EQ(Chart().series(1).size(), 0u);
    // The curve keeps its next sample time (9 s): the new history starts there.
    Tick(2);
    EXPECT_EQ(Chart().series(1).size(), 0u);
    Tick(1);
    EXPECT_EQ(Chart().series(1).size(), 1u);
}

TEST_F(TrendFixture, LegendAnd3DBoxes)
{
    Open();
    EXPECT_TRUE(window->CheckBox1()->isChecked());
    EXPECT_EQ(window->CheckBox1()->text(), "Legenda");
    window->CheckBox1()->setChecked(false);
    EXPECT_FALSE(Chart().legendVisible);
    window->CheckBox2()->setChecked(true);
    EXPECT_TRUE(Chart().view3D);
}

} // namespace
} // namespace kalvero::test
