// The table and trend windows on the README's demo configuration, with simulated values and a
// test clock, grabbed to PNG (in the test's folder and under the build tree's screenshots/).
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QTableWidget>

#include <filesystem>

#include "kalvero/devices/DeviceClasses.h"
#include "kalvero/links/LinkClasses.h"
#include "kalvero/model/ConfigFile.h"
#include "kalvero/model/FixedLists.h"
#include "kalvero/model/PortRecord.h"
#include "kalvero/model/System.h"
#include "kalvero/views/Tabele.h"
#include "kalvero/views/Wykresy.h"
#include "platform/chart/ChartWidget.h"
#include "platform/datetime/Clock.h"
#include "tests/support/TempDir.h"

namespace kalvero::test {
namespace {

namespace fs = std::filesystem;

// The demo's devices run in test mode: every poll step gives new values.
void Poll(TSystem& s, double now)
{
    for (TZmienna* o = s.FirstChild(0); o; o = o->Next())
        if (auto* d = dynamic_cast<TSlownik*>(o); d && d->kind != kKindValuesList && d->FirstChild(0))
            d->Simulate();
    s.FindList(kKindValuesList)->Update(now);
}

void Save(const QPixmap& shot, const std::string& name, const fs::path& local)
{
    ASSERT_TRUE(shot.save(QString::fromStdString((local / name).string()), "PNG"));
    const fs::path shots = fs::path(KALVERO_BINARY_DIR) / "screenshots";
    fs::create_directories(shots);
    EXPECT_TRUE(shot.save(QString::fromStdString((shots / name).string()), "PNG"));
}

TEST(DemoScreenshot, TableAndTrendWindows)
{
    test_support::TempDir dir("views-demo");
    ASSERT_EQ(test_support::RunCommand(std::string(KALVERO_DEMO_TOOL) + " " + dir.path().string()).status, 0);
    RegisterDeviceClasses();
    RegisterLinkClasses();
    TSystem s;
    s.Init();
    s.Clear();
    PortRecords ports = DefaultPortRecords();
    ASSERT_EQ(LoadConfigFile(s, (dir.path() / "Demo" / "Vavizoz.cfg").string(), ports), 0);
    s.LoadValues((dir.path() / "Demo" / "Exp.dat").string());
    platform::ManualClock clock(46000.5);
    Poll(s, clock.now());

    TTabele::Services ts;
    ts.system = &s;
    TTabele table(std::move(ts));
    table.Timer1().stop();
    table.resize(640, 520);
    table.show();
    table.Rebuild();
    table.RefreshValues();
    EXPECT_EQ(table.StringGrid1()->item(0, 0)->text(), QString::fromUtf8("Wielkość"));
    EXPECT_NE(table.CellObject(1, 1), nullptr);
    EXPECT_NE(table.StringGrid1()->item(4, 1)->text(), "$Exp.Zadana"); // a value, not the path
    ASSERT_FALSE(table.BarArea()->isHidden());
    EXPECT_GE(table.Chart1()->chart().series(0).size(), 3u);
    Save(table.grab(), "kalvero-table.png", dir.path());

    TWykresy::Services ws;
    ws.system = &s;
    ws.clock = &clock;
    TWykresy trend(std::move(ws));
    trend.Timer1().stop();
    trend.resize(720, 420);
    trend.show();
    trend.Rebuild();
    for (int i = 0; i < 240; ++i) {
        clock.advanceSeconds(1);
        Poll(s, clock.now());
        trend.Sample();
    }
    const platform::chart::Chart& c = trend.Chart1()->chart();
    ASSERT_EQ(c.seriesCount(), 4u);
    // 10 minutes: a sample every 3 s of clock time (a tick later when the sum rounds past it).
    EXPECT_GT(c.series(1).size(), 60u);
    EXPECT_LE(c.series(1).size(), 81u);
    const QImage image = trend.Chart1()->render();
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == QColor(255, 0, 0))
                ++red;
    EXPECT_GT(red, 100); // curve 0 is drawn
    Save(trend.grab(), "kalvero-trend.png", dir.path());
}

} // namespace
} // namespace kalvero::test
