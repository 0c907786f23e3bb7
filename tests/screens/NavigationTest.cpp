// Speed buttons, sliders and the painting of a page: which window and page a button brings
// forward, what a slider sets, and the order in which PaintTabSheet draws.
#include <QImage>
#include <QPainter>

#include "kalvero/screens/Okno.h"
#include "kalvero/screens/TabSheetPaint.h"
#include "kalvero/screens/elements/chart/PChart.h"
#include "kalvero/screens/elements/gauge/PGauge.h"
#include "kalvero/screens/elements/label/PLabel.h"
#include "kalvero/screens/elements/navigation/PNavigation.h"
#include "kalvero/screens/elements/page/PageControl.h"
#include "tests/screens/ScreenFixture.h"

namespace kalvero::test {
namespace {

using NavigationTest = ScreenFixture;

TEST_F(NavigationTest, SpeedButtonBringsWindowAndPage)
{
    auto* target = new TOkno(area);
    target->setObjectName("Kotly");
    target->Obraz1Click();
    target->Obraz1Click();
    target->Page(1)->setObjectName("Pompy");
    auto* other = new TOkno(area);
    other->Obraz1Click();
    other->setObjectName("Start");
    struct Case {
        const char* hint;
        int page; // expected active page of Kotly
    } cases[] = {{"Kotly", 0}, {"Kotly.Pompy", 1}, {"Kotly.PageControl1.Pompy", 1}, {"Kotly.Brak", 0}};
    for (const Case& c : cases) {
        area.setActiveSubWindow(other->SubWindow());
        target->PageControl1()->setCurrentIndex(0);
        TPSpeedButton b;
        b.Hint = c.hint;
        b.BnClick();
        EXPECT_EQ(area.activeSubWindow(), target->SubWindow()) << c.hint;
        EXPECT_EQ(target->PageControl1()->currentIndex(), c.page) << c.hint;
    }
    area.setActiveSubWindow(other->SubWindow());
    TPSpeedButton none;
    none.Hint = "Nieznane.Pompy";
    none.BnClick();
    EXPECT_EQ(area.activeSubWindow(), other->SubWindow());
}

TEST_F(NavigationTest, SliderSetsAVariableOrAProperty)
{
    auto* w = new TOkno(area);
    w->Obraz1Click();
    w->Obraz1Click();
    auto* gauge = new TPGauge(w->Page(0));
    gauge->setObjectName("Miernik");
    auto* elsewhere = new TPGauge(w->Page(1));
    elsewhere->setObjectName("Daleko");

    auto* slider = new TPTrackBar(w->Page(0));
    slider->setRange(0, 100);
    slider->Hint = "$Dev.U1";
    slider->setValue(40);
    EXPECT_DOUBLE_EQ(u1->GetValue(nullptr), 40) << "the value in memory";
    EXPECT_TRUE(device->writes.empty()) << "no device write";

    slider->Hint = "Miernik.Progress";
    slider->setValue(55);
    EXPECT_FLOAT_EQ(gauge->Progress(), 55);
    slider->Hint = "Daleko.Progress";
    slider->setValue(60);
    EXPECT_FLOAT_EQ(elsewhere->Progress(), 0) << "only elements of the slider's page";
    slider->Hint = "Miernik.ProgressProgressProgress";
    slider->setValue(70);
    EXPECT_FLOAT_EQ(gauge->Progress(), 55) << "cut to 20 characters: no such property";
    w->Free();
}

TEST_F(NavigationTest, PaintTabSheetDrawsWindowedElementsLast)
{
    TPTabSheet page;
    page.resize(100, 100);
    auto* chart = new TPChart(&page);
    chart->setGeometry(0, 0, 50, 50);
    auto* label = new TPLabel(&page);
    label->setGeometry(0, 0, 80, 80);
    label->SetCaption("");
    label->SetColor(0x00FF00); // lime
    auto* hidden = new TPLabel(&page);
    hidden->setGeometry(90, 90, 10, 10);
    hidden->SetColor(0x0000FF);
    hidden->hide();

    QImage img(100, 100, QImage::Format_RGB32);
    img.fill(Qt::magenta);
    QPainter p(&img);
    PaintTabSheet(page, p);
    p.end();
    // The chart's margin (its axes' labels stay clear of it) where the label lies below it.
    EXPECT_EQ(QColor(img.pixel(46, 46)), QColor(Qt::white)) << "the chart is above the label";
    EXPECT_EQ(QColor(img.pixel(70, 70)), QColor(0, 255, 0));
    EXPECT_EQ(QColor(img.pixel(95, 95)), QColor(Qt::magenta)) << "hidden elements and the page are not painted";
}

TEST(TabSheet, TabImageFollowsShowAndHide)
{
    TPTabSheet page;
    EXPECT_EQ(page.ImageIndex(), 0);
    page.tabShow();
    EXPECT_EQ(page.ImageIndex(), 1);
    page.tabHide();
    EXPECT_EQ(page.ImageIndex(), 0);
}

} // namespace
} // namespace kalvero::test
