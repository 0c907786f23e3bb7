// The table window's one-second refresh over 3,000 bound cells, and the chart component
// painting eight series of a million points each into a 1000 x 600 image. Prints
// milliseconds per refresh and per paint; never fails on time. --quick runs small sizes.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "kalvero/model/FixedLists.h"
#include "kalvero/model/Slownik.h"
#include "kalvero/model/System.h"
#include "kalvero/views/Tabele.h"
#include "platform/chart/Chart.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0, int runs)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / runs;
}

// A variable whose value text changes with every read, as live values do.
class Moving : public kalvero::TZmienna {
public:
    Moving(const char* name, int32_t varId) : TZmienna(name, "", 1) { id = varId; StoreFlags(kalvero::zfValid); }
    double GetValue(std::string* text) override
    {
        value += 0.25;
        if (text)
            *text = std::to_string(value) + " kW";
        return value;
    }
    double value = 0;
};

void TableRefresh(bool quick)
{
    const int kRows = quick ? 10 : 100;
    constexpr int kCols = 30;
    kalvero::TSystem system;
    system.Init();
    system.Clear();
    system.NewProject();
    auto* dict = new kalvero::TSlownik("Dev", "", 200);
    dict->id = 50;
    system.InsertAfter(dict);
    std::string text = "LRow=" + std::to_string(kRows) + "\r\nLCol=" + std::to_string(kCols) + "\r\n";
    for (int i = 0; i < kRows * kCols; ++i) {
        const std::string name = "V" + std::to_string(i);
        dict->AddChild(new Moving(name.c_str(), i + 1));
        text += "w" + std::to_string(i / kCols) + "k" + std::to_string(i % kCols) + "=$Dev." + name + "\r\n";
    }
    system.FindList(kalvero::kKindTableList)->FirstChild(0)->ConfigText(text, 0);

    kalvero::TTabele::Services s;
    s.system = &system;
    kalvero::TTabele window(std::move(s));
    window.Timer1().stop();
    window.resize(1200, 800);
    window.show();
    window.Rebuild();
    window.RefreshValues(); // first fill outside the timing
    const int kRuns = quick ? 2 : 50;
    const auto t0 = Clock::now();
    for (int i = 0; i < kRuns; ++i) {
        window.RefreshValues();
        QApplication::processEvents(); // the repaint the refresh asks for
    }
    std::printf("table refresh, %d bound cells: %.2f ms per refresh\n", kRows * kCols, MsSince(t0, kRuns));
}

void ChartPaint(bool quick)
{
    const size_t kPoints = quick ? 10000 : 1000000;
    platform::chart::Chart chart;
    chart.bottom.dateTime = true;
    const double start = 46000.0;
    for (int k = 0; k < 8; ++k) {
        platform::chart::Series& s = chart.addSeries();
        s.title = QStringLiteral("seria %1").arg(k);
        s.color = QColor::fromHsv(k * 45, 255, 200);
        s.reserve(kPoints);
        for (size_t i = 0; i < kPoints; ++i) {
            const double x = start + static_cast<double>(i) / 86400.0;
            s.add(x, (i % 50000 < 500) ? platform::chart::kNoValue : k * 10 + 5 * std::sin(i / (3000.0 + k * 500)));
        }
    }
    QImage image(1000, 600, QImage::Format_ARGB32);
    const int kRuns = quick ? 1 : 5;
    const auto t0 = Clock::now();
    for (int i = 0; i < kRuns; ++i) {
        QPainter p(&image);
        platform::chart::Paint(p, QRectF(0, 0, 1000, 600), chart);
    }
    std::printf("chart paint, 8 series x %zu points into 1000 x 600: %.1f ms per paint\n", kPoints,
                MsSince(t0, kRuns));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // --quick: small sizes, for the build's smoke test.
    const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
    TableRefresh(quick);
    ChartPaint(quick);
    return 0;
}
