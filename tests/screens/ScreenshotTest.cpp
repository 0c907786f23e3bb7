// A screen window with gauges and labels on values that move between refreshes, saved as a
// picture for people to look at (build tree's screenshots/).
#include <filesystem>
#include <tuple>

#include <QApplication>

#include <QImage>
#include <QMdiSubWindow>
#include <QTableWidget>

#include "kalvero/screens/Designer.h"
#include "kalvero/screens/DialogObiekt.h"
#include "kalvero/screens/FormInspector.h"
#include "kalvero/screens/Okno.h"
#include "kalvero/screens/elements/gauge/PGauge.h"
#include "kalvero/screens/elements/label/PLabel.h"
#include "kalvero/screens/elements/page/PageControl.h"
#include "tests/screens/ScreenFixture.h"

namespace kalvero::test {
namespace {

using ScreenshotTest = ScreenFixture;

// Three refreshes with moving values. The shown colours, caption and bar fill are checked, then
// the window is saved as a picture.
TEST_F(ScreenshotTest, DemoWindowWithMovingValues)
{
    area.resize(760, 420);
    // The area is shown so that grab renders at real size.
    area.show();
    auto* w = new TOkno(area);
    w->setWindowTitle(QString::fromUtf8("Zakład demonstracyjny"));
    w->Obraz1Click();
    w->Obraz1Click();
    w->SubWindow()->setGeometry(0, 0, 740, 400);
    QWidget* page = w->Page(0);

    auto* dial = new TPGauge(page);
    dial->setGeometry(20, 20, 220, 130);
    dial->Hint = "$Dev.U1";
    dial->SetKind(gkNeedle);
    dial->SetRange(0, 400, 0);
    dial->SetForeColor(0x800000);
    dial->SetBackColor(0xFFFFE0);

    auto* bar = new TPGauge(page);
    bar->setGeometry(260, 20, 220, 40);
    bar->Hint = "$Exp.Moc";
    bar->SetKind(gkHorizontalBar);
    bar->SetBorderStyle(rsDown);
    bar->SetRange(0, 50, 0);
    bar->SetForeColor(0x008000);

    auto* pie = new TPGauge(page);
    pie->setGeometry(500, 20, 110, 110);
    pie->Hint = "$Exp.Moc";
    pie->SetKind(gkPie);
    pie->SetRange(0, 50, 0);
    pie->SetForeColor(0x0000FF);

    auto* level = new TPGauge(page);
    level->setGeometry(630, 20, 40, 200);
    level->Hint = "$Exp.Moc";
    level->SetKind(gkVerticalBar);
    level->SetRange(0, 50, 0);
    level->SetForeColor(0xFF0000);
    level->SetGradient(true);

    // Both limits are 25, so a value above them shows HiHiColor and one below shows NormalColor.
    auto* value = new TPLabel(page);
    value->setGeometry(260, 80, 220, 30);
    value->Hint = "$Exp.Moc";
    value->ChangeColor = true;
    value->HiHiLimit = 25;
    value->HiLoLimit = 25;
    value->HiHiColor = 0x0000FF;
    value->NormalColor = 0x00FF00;

    auto* state = new TPCLabel(page);
    state->setGeometry(20, 170, 220, 24);
    state->Hint = "$Exp.Stan";
    state->Lines = {"zatrzymany", "praca", "awaria", "serwis"};
    state->SetColor(0xC0C0C0);

    w->FormShow(false);
    // Three refreshes with the values moving in between.
    for (double v : {10.0, 20.0, 30.0}) {
        moc->Update(v);
        u1->Update(v * 8);
        stan->Update(v / 10);
        w->Timer1Timer();
    }
    EXPECT_EQ(value->Color(), 0x0000FF) << "30 is above the upper limit";
    EXPECT_EQ(state->Caption(), "serwis");
    // 30 of 0..50 is 60 % of the bar.
    EXPECT_FLOAT_EQ(bar->Progress(), 30);

    const QImage shot = w->SubWindow()->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // 60 % of the bar's inner width is green, the rest is not.
    const QImage barImage = bar->grab().toImage();
    // The inner width leaves out a two-pixel border on each side. With width 220, inner is 216 and
    // 216*60/100 is 129, so columns 129 and 133 fall either side of the fill's edge.
    const int inner = bar->width() - 4;
    EXPECT_EQ(barImage.pixel(2 + inner * 60 / 100 - 2, 20), QColor(0, 128, 0).rgb());
    EXPECT_NE(barImage.pixel(2 + inner * 60 / 100 + 2, 20), QColor(0, 128, 0).rgb());

    // The pictures go to the build tree's screenshots directory, which is made if it is missing.
    const std::filesystem::path dir = std::filesystem::path(KALVERO_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(shot.save(QString::fromStdString((dir / "screen-window.png").string())));
}

TEST_F(ScreenshotTest, DesignerSelectionElementDialogAndInspector)
{
    area.resize(560, 360);
    area.show();
    auto* w = new TOkno(area);
    w->Obraz1Click();
    w->SubWindow()->setGeometry(0, 0, 540, 340);
    QWidget* page = w->Page(0);
    std::vector<TPLabel*> labels;
    for (const auto& [x, y, path] : {std::tuple{20, 20, "$Exp.Moc"}, {160, 60, "$Exp.Stan"}, {60, 150, "$Dev.U1"}}) {
        auto* l = new TPLabel(page);
        l->setGeometry(x, y, 100, 24);
        l->Hint = QString::fromLatin1(path);
        // The labels are added after the window was built, so each is shown explicitly to appear
        // in the grab.
        l->show();
        labels.push_back(l);
    }
    // The designer works only in edit mode.
    w->FormShow(true);
    TDesigner& d = w->Designer();
    // The click selects the first label and SelectControl adds the second. The handles and overlay
    // are painted and events processed before the grab.
    d.Panel1Click(labels[0]);
    d.SelectControl(d.Selection, labels[1]);
    d.UpdateHandles();
    d.Repaint();
    QApplication::processEvents();

    const QImage shot = w->SubWindow()->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // Maps a point inside a child into sub-window coordinates, so pixels can be read from the
    // sub-window's grab.
    auto at = [&](QWidget* child, QPoint p) { return shot.pixelColor(child->mapTo(w->SubWindow(), p)); };
    // Selection marks are drawn in the overlay palette's disabled text colour.
    const QColor mark = d.Overlay()->palette().color(QPalette::Disabled, QPalette::Text);
    EXPECT_EQ(at(labels[1], QPoint(1, 1)), mark) << "corner mark of a selected element";
    EXPECT_NE(at(labels[2], QPoint(1, 1)), mark) << "no mark on an unselected one";
    EXPECT_EQ(at(d.Panel(2), QPoint(6, 6)), QColor(Qt::black)) << "handle at the selection's corner";
    const std::filesystem::path dir = std::filesystem::path(KALVERO_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(shot.save(QString::fromStdString((dir / "designer-selection.png").string())));

    TDialogObiekt dlg;
    dlg.Element = labels[0];
    dlg.show();
    QApplication::processEvents();
    // For a label element, the dialog must open on page index 2.
    EXPECT_EQ(dlg.PageIndex(), 2);
    const QImage dialogShot = dlg.grab().toImage();
    ASSERT_FALSE(dialogShot.isNull());
    EXPECT_TRUE(dialogShot.save(QString::fromStdString((dir / "element-dialog.png").string())));

    TFormInspector inspector;
    inspector.Inspect(labels[0]);
    inspector.show();
    QApplication::processEvents();
    // More than ten rows means the inspector listed the label's properties.
    ASSERT_GT(inspector.ValueListEditor1()->rowCount(), 10);
    const QImage inspectorShot = inspector.grab().toImage();
    EXPECT_TRUE(inspectorShot.save(QString::fromStdString((dir / "inspector.png").string())));
}

} // namespace
} // namespace kalvero::test
