// Speed buttons, sliders and the painting of a page: which window and page a button brings
// forward, what a slider sets, and the order in which PaintTabSheet draws.
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QTest>

#include "kalvero/screens/Okno.h"
#include "kalvero/screens/TabSheetPaint.h"
#include "kalvero/screens/elements/chart/PChart.h"
#include "kalvero/screens/elements/gauge/PGauge.h"
#include "kalvero/screens/elements/label/PLabel.h"
#include "kalvero/screens/elements/navigation/PNavigation.h"
#include "kalvero/screens/elements/page/PageControl.h"
#include "kalvero/views/Tabele.h"
#include "tests/screens/ScreenFixture.h"

namespace kalvero::test {
namespace {

using NavigationTest = ScreenFixture;

TEST_F(NavigationTest, SpeedButtonBringsWindowAndPage)
{
    auto* target = new TOkno(area);
    target->setObjectName("Kotly");
    // After two Obraz1Click calls Kotly has a page 1, which can be named Pompy.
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
        // Each case starts with Start active and Kotly on page 0, so both checks can pass only
        // through the button.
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
    // No window is named Nieznane, so the click changes nothing.
    none.Hint = "Nieznane.Pompy";
    none.BnClick();
    EXPECT_EQ(area.activeSubWindow(), other->SubWindow());
}

// A button shows its target as the "Okno" menu does: a minimised window comes back to its
// normal size and is the active one, so the user sees it; the table window, an MDI child that
// is no screen window, comes forward too.
TEST_F(NavigationTest, SpeedButtonRestoresAMinimisedWindowAndBringsTheTableForward)
{
    QMainWindow main;
    auto* mdi = new QMdiArea(&main);
    main.setCentralWidget(mdi);
    main.resize(1000, 700);
    auto* target = new TOkno(*mdi);
    target->setObjectName("Kotly");
    target->Obraz1Click();
    target->Obraz1Click();
    target->Page(1)->setObjectName("Pompy");
    TTabele::Services services;
    services.system = &system;
    auto* table = new TTabele(std::move(services));
    // Stopped so that the table does not refresh while qWaitFor processes events.
    table->Timer1().stop();
    // The table frame is added straight to the MDI area, not as a TOkno, and the "Tabele" cases
    // aim at it.
    QMdiSubWindow* tableFrame = mdi->addSubWindow(table);
    tableFrame->show();
    auto* other = new TOkno(*mdi);
    other->setObjectName("Start");
    other->Obraz1Click();
    main.show();
    // The activation and visibility checks below are made on a shown, active main window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));

    struct Case {
        const char* hint;
        QMdiSubWindow* frame; // the window the button aims at
        bool minimised;       // before the click
        int page;             // the page of Kotly shown afterwards; -1: not Kotly
    } const cases[] = {
        {"Kotly", target->SubWindow(), true, 0},
        {"Kotly.Pompy", target->SubWindow(), true, 1},
        {"Kotly", target->SubWindow(), false, 0},
        {"Tabele", tableFrame, false, -1},
        {"Tabele", tableFrame, true, -1},
    };
    for (const Case& c : cases) {
        // Each case resets Kotly to page 0 and activates Start, then minimises the target frame
        // when the case asks for it.
        target->PageControl1()->setCurrentIndex(0);
        mdi->setActiveSubWindow(other->SubWindow());
        if (c.minimised)
            c.frame->showMinimized();
        ASSERT_EQ(c.frame->isMinimized(), c.minimised) << c.hint;
        // Parented to a page of Start, as a button placed on a screen would be.
        TPSpeedButton button(other->Page(0));
        button.Hint = c.hint;
        button.BnClick();
        // Waited for, since activation can arrive through the event loop.
        EXPECT_TRUE(QTest::qWaitFor([&] { return mdi->activeSubWindow() == c.frame; })) << c.hint;
        EXPECT_FALSE(c.frame->isMinimized()) << c.hint << (c.minimised ? " (was minimised)" : "");
        EXPECT_TRUE(c.frame->isVisible()) << c.hint;
        // The last frame in StackingOrder is the topmost one.
        EXPECT_EQ(mdi->subWindowList(QMdiArea::StackingOrder).last(), c.frame) << c.hint << ": on top of the others";
        if (c.page >= 0) {
            EXPECT_EQ(target->PageControl1()->currentIndex(), c.page) << c.hint;
        }
    }
    for (QMdiSubWindow* w : mdi->subWindowList())
        delete w;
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
    // A hint starting with $ names a variable: 40 is stored in memory and nothing goes to the
    // device.
    slider->Hint = "$Dev.U1";
    slider->setValue(40);
    EXPECT_DOUBLE_EQ(u1->GetValue(nullptr), 40) << "the value in memory";
    EXPECT_TRUE(device->writes.empty()) << "no device write";

    // Otherwise the hint reads Element.Property, looked up only among the elements of the slider's
    // page.
    slider->Hint = "Miernik.Progress";
    slider->setValue(55);
    EXPECT_FLOAT_EQ(gauge->Progress(), 55);
    slider->Hint = "Daleko.Progress";
    slider->setValue(60);
    EXPECT_FLOAT_EQ(elsewhere->Progress(), 0) << "only elements of the slider's page";
    // Cut to 20 characters this becomes "Miernik.ProgressProg", a property the gauge lacks, so
    // Progress keeps 55.
    slider->Hint = "Miernik.ProgressProgressProgress";
    slider->setValue(70);
    EXPECT_FLOAT_EQ(gauge->Progress(), 55) << "cut to 20 characters: no such property";
    w->Free();
}

TEST_F(NavigationTest, PaintTabSheetDrawsWindowedElementsLast)
{
    TPTabSheet page;
    page.resize(100, 100);
    // The chart is created before the label and overlaps it, yet it is drawn above the label.
    auto* chart = new TPChart(&page);
    chart->setGeometry(0, 0, 50, 50);
    auto* label = new TPLabel(&page);
    label->setGeometry(0, 0, 80, 80);
    // An empty caption leaves no text over the lime at (70, 70).
    label->SetCaption("");
    label->SetColor(0x00FF00); // lime
    auto* hidden = new TPLabel(&page);
    hidden->setGeometry(90, 90, 10, 10);
    hidden->SetColor(0x0000FF);
    hidden->hide();

    QImage img(100, 100, QImage::Format_RGB32);
    // Magenta marks the pixels that no element painted.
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
    // The image index is 0 for a hidden tab and 1 after tabShow.
    EXPECT_EQ(page.ImageIndex(), 0);
    page.tabShow();
    EXPECT_EQ(page.ImageIndex(), 1);
    page.tabHide();
    EXPECT_EQ(page.ImageIndex(), 0);
}

} // namespace
} // namespace kalvero::test
