// The designer offscreen: presses, drags and releases on a page with three labels, the handles,
// the rubber band, one level of undo, aligned gauges, and the popup's align, stacking and delete
// commands.
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QTabBar>
#include <QTest>
#include <QWindow>

#include "kalvero/screens/ComponentClipboard.h"
#include "kalvero/screens/Designer.h"
#include "kalvero/screens/DialogObiekt.h"
#include "kalvero/screens/TabSheetPaint.h"
#include "kalvero/screens/ElementClasses.h"
#include "kalvero/screens/Okno.h"
#include "kalvero/screens/elements/gauge/PGauge.h"
#include "kalvero/screens/elements/image/PImage.h"
#include "kalvero/screens/elements/label/PLabel.h"
#include "kalvero/screens/elements/page/PageControl.h"
#include "platform/binio/ByteStream.h"
#include "tests/screens/ScreenFixture.h"

namespace kalvero::test {
namespace {

// Each test starts with a shown 900x700 area holding a window with one page, three 50x20 labels at
// 10,10, 100,10 and 10,100, and edit mode on. Tests set prompts to supply dialog answers and to
// record questions and errors.
class DesignerTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        area.resize(900, 700);
        // The area must be shown, or isVisible stays false for every widget and grabs paint
        // nothing.
        area.show();
        okno = new TOkno(area);
        // Obraz1Click adds the page that Page(0) returns; a second call makes a second page.
        okno->Obraz1Click();
        page = okno->Page(0);
        a = Label(10, 10);
        b = Label(100, 10);
        c = Label(10, 100);
        // Edit mode is entered after the labels exist, and the rest of the tests rely on
        // DesignState being on.
        okno->FormShow(true);
        ASSERT_TRUE(okno->DesignState());
    }

    TPLabel* Label(int x, int y)
    {
        auto* l = new TPLabel(page);
        l->setGeometry(x, y, 50, 20);
        // A child created under an already shown parent stays hidden until shown.
        l->show();
        return l;
    }

    // A mouse event on w at a screen point, as the platform sends it.
    void Send(QWidget* w, QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons held,
              Qt::KeyboardModifiers mods = {})
    {
        // The local position is derived from the global one, so both coordinates of the event
        // agree.
        QMouseEvent e(type, QPointF(w->mapFromGlobal(global)), QPointF(global), button, held, mods);
        // sendEvent hands the event straight to w, with no hit-testing and no mouse grab, so w
        // gets every move even past its edges.
        QApplication::sendEvent(w, &e);
    }
    // Press at a point of w, moves by the given steps (the pressed widget receives them, as it
    // holds the mouse), release at the last point.
    void Drag(QWidget* w, QPoint from, std::vector<QPoint> by, Qt::KeyboardModifiers mods = {})
    {
        QPoint at = w->mapToGlobal(from);
        // The press and moves carry the held button in the buttons mask, and the release clears
        // it.
        Send(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, mods);
        for (QPoint step : by) {
            at += step;
            Send(w, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, mods);
        }
        Send(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, mods);
    }
    // The point 5,5 lies inside both a 50x20 label and a 12x12 handle.
    void Click(QWidget* w, Qt::KeyboardModifiers mods = {}) { Drag(w, {5, 5}, {}, mods); }
    // The same through the platform window, as the window system delivers a drag: the widget
    // pressed receives the moves only while it stays shown, unless a widget holds the mouse.
    void RealDrag(QWidget* w, QPoint from, std::vector<QPoint> by)
    {
        // Events go through the top-level QWindow here, so Qt picks the receiver by position and
        // by any mouse grab, which is what the handle drags through the window system rely on.
        QWindow* window = w->window()->windowHandle();
        QPoint at = w->mapTo(w->window(), from);
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        for (QPoint step : by) {
            at += step;
            QTest::mouseMove(window, at);
        }
        QTest::mouseRelease(window, Qt::LeftButton, {}, at);
    }

    // Selection is read from the kSelected bit of the widget's design info, not from the
    // designer's list.
    bool Selected(QWidget* w) const { return DesignInfo(*w) & kSelected; }
    TDesigner& D() const { return okno->Designer(); }
    // findChild searches recursively, so actions inside submenus are found by object name too.
    QAction* Action(const char* name) const { return okno->PopupMenu1()->findChild<QAction*>(name); }

    TOkno* okno = nullptr;
    TPTabSheet* page = nullptr;
    TPLabel* a = nullptr;
    TPLabel* b = nullptr;
    TPLabel* c = nullptr;
};

TEST_F(DesignerTest, ClicksSelectToggleAndKeep)
{
    Click(a);
    EXPECT_TRUE(Selected(a));
    EXPECT_EQ(D().Selection, QList<QWidget*>{a});
    EXPECT_TRUE(D().Panel(0)->isVisible());
    EXPECT_EQ(D().Panel(0)->parentWidget(), page);
    // Handles are 12x12 and sit outside the corners: the top-left one is at 10-12, 10-12, and the
    // bottom-right one at a's exclusive corner 60,30.
    EXPECT_EQ(D().Panel(0)->pos(), QPoint(-2, -2));
    EXPECT_EQ(D().Panel(2)->pos(), QPoint(60, 30));

    Click(b, Qt::ControlModifier);
    EXPECT_TRUE(Selected(a) && Selected(b));
    EXPECT_EQ(D().DesignAction, design::kNone) << "Ctrl+click starts no drag";
    Click(a, Qt::ControlModifier);
    EXPECT_FALSE(Selected(a)) << "Ctrl+click deselects only that element";
    EXPECT_TRUE(Selected(b));

    Click(a, Qt::ControlModifier);
    Click(b); // already selected: the selection stays
    EXPECT_TRUE(Selected(a) && Selected(b));
    Click(c); // not selected: it alone
    EXPECT_FALSE(Selected(a) || Selected(b));
    EXPECT_TRUE(Selected(c));

    // A press and release with no steps at 300,300 hits only the bare page.
    Drag(page, {300, 300}, {});
    EXPECT_FALSE(Selected(c)) << "a press on the bare page deselects";
    EXPECT_FALSE(D().Panel(0)->isVisible());
    // The bare-page press makes the page the popup's target and clears AnchorControl.
    EXPECT_EQ(D().PopupTarget, page);
    EXPECT_EQ(D().AnchorControl, nullptr);
}

TEST_F(DesignerTest, MoveThenOneUndo)
{
    Click(a);
    Click(b, Qt::ControlModifier);
    EXPECT_FALSE(D().CanUndo()) << "a click without a move leaves nothing to undo";
    // The steps sum to 25,7, and both selected labels move by it. The handle then sits at b's
    // exclusive corner 175,37.
    Drag(b, {5, 5}, {{10, 3}, {15, 4}});
    EXPECT_EQ(a->geometry(), QRect(35, 17, 50, 20));
    EXPECT_EQ(b->geometry(), QRect(125, 17, 50, 20));
    EXPECT_EQ(c->geometry(), QRect(10, 100, 50, 20)) << "unselected stays";
    EXPECT_EQ(D().Panel(2)->pos(), QPoint(175, 37));
    ASSERT_TRUE(D().CanUndo());
    // Emitting aboutToShow directly runs the popup's enable update without opening the menu.
    okno->PopupMenu1()->aboutToShow();
    EXPECT_TRUE(Action("UndoMove1")->isEnabled());
    Action("UndoMove1")->trigger();
    EXPECT_EQ(a->geometry(), QRect(10, 10, 50, 20));
    EXPECT_EQ(b->geometry(), QRect(100, 10, 50, 20));
    EXPECT_FALSE(D().CanUndo()) << "one level only";
    okno->PopupMenu1()->aboutToShow();
    EXPECT_FALSE(Action("UndoMove1")->isEnabled());
}

TEST_F(DesignerTest, AnchoredElementStaysInAMovedSelection)
{
    // Tag 1 is what makes b the anchored element here.
    b->setProperty("Tag", 1);
    // Zaznaczwszystkie1 selects all three, so the drag of a moves a and c by 20,20 while b keeps
    // 100,10.
    Action("Zaznaczwszystkie1")->trigger();
    Drag(a, {5, 5}, {{20, 20}});
    EXPECT_EQ(a->geometry(), QRect(30, 30, 50, 20));
    EXPECT_EQ(c->geometry(), QRect(30, 120, 50, 20));
    EXPECT_EQ(b->geometry(), QRect(100, 10, 50, 20));
}

// "Skaluj.." scales the elements: the handles keep their size and go round the scaled selection,
// the marks layer still covers the page, and hidden handles stay hidden.
TEST_F(DesignerTest, ScaleTakesTheHandlesAlong)
{
    // A band over all three.
    Drag(page, {0, 0}, {{1, 1}, {199, 149}}, Qt::ShiftModifier);
    // The band from the page origin, stepped to 200,150, intersects all three labels.
    ASSERT_TRUE(Selected(a) && Selected(b) && Selected(c));
    ASSERT_TRUE(D().Panel(0)->isVisible());
    // Each answer scales the result of the one before. 200 doubles 10,10,50,20 to 20,20,100,40, 50
    // halves it back, 0 leaves it alone, and 150 gives 15,15,75,30. The QRect bounds are
    // inclusive, hence 299,239.
    const struct {
        const char* answer;
        QRect a;
        QRect bounds; // of the three, what the handles must frame
    } cases[] = {
        {"200", QRect(20, 20, 100, 40), QRect(QPoint(20, 20), QPoint(299, 239))},
        {"50", QRect(10, 10, 50, 20), QRect(QPoint(10, 10), QPoint(149, 119))},
        {"0", QRect(10, 10, 50, 20), QRect(QPoint(10, 10), QPoint(149, 119))},
        {"150", QRect(15, 15, 75, 30), QRect(QPoint(15, 15), QPoint(224, 179))},
    };
    for (const auto& k : cases) {
        prompts.answers = {QString(k.answer)};
        Action("Skaluj1")->trigger();
        EXPECT_EQ(a->geometry(), k.a) << k.answer;
        EXPECT_EQ(a->geometry().united(b->geometry()).united(c->geometry()), k.bounds) << k.answer;
        const QRect r = k.bounds;
        // right() and bottom() of a QRect are inclusive, so +1 gives the exclusive corner where
        // the right-hand handles start.
        const QPoint corners[] = {r.topLeft() - QPoint(12, 12), QPoint(r.right() + 1, r.top() - 12),
                                  r.bottomRight() + QPoint(1, 1), QPoint(r.left() - 12, r.bottom() + 1)};
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(D().Panel(i)->isVisible()) << k.answer << " Panel" << i + 1;
            EXPECT_EQ(D().Panel(i)->geometry(), QRect(corners[i], QSize(12, 12))) << k.answer << " Panel" << i + 1;
        }
        ASSERT_TRUE(D().Overlay());
        // After every scale the overlay that draws the marks must still span the whole page.
        EXPECT_EQ(D().Overlay()->geometry(), page->rect()) << k.answer;
    }
    // Selected with Ctrl, the handles are hidden; scaling does not show them.
    Click(a);
    Click(b, Qt::ControlModifier);
    ASSERT_FALSE(D().Panel(0)->isVisible());
    prompts.answers = {QString("200")};
    Action("Skaluj1")->trigger();
    EXPECT_EQ(a->geometry(), QRect(30, 30, 150, 60));
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(D().Panel(i)->isVisible()) << "Panel" << i + 1;
}

TEST_F(DesignerTest, ResizeByHandleRefusesBelowTenPixels)
{
    Click(a);
    QWidget* br = D().Panel(2);
    // Panel(2) is the bottom-right handle. The step -45,30 would make the width 5, below 10, so
    // only the height grows to 50.
    Drag(br, {6, 6}, {{-45, 30}});
    EXPECT_EQ(a->geometry(), QRect(10, 10, 50, 50)) << "width kept, height follows";
    // A fresh lookup of the handle: from 50x50, the step 10,-5 gives 60x45.
    Drag(D().Panel(2), {6, 6}, {{10, -5}});
    EXPECT_EQ(a->geometry(), QRect(10, 10, 60, 45));
}

// A drag of the bottom-right handle resizes every selected element, on the grid when it is on;
// nothing of the drag stays drawn, and undo takes the resize back.
TEST_F(DesignerTest, HandleDragThroughTheWindowSystemResizesTheSelection)
{
    // The steps sum to moved, 27,17. On the grid only the direction is checked, together with
    // alignment of the new corner in window coordinates.
    struct Case {
        const char* what;
        std::vector<TPLabel*> selected;
        bool grid;
    } const cases[] = {
        {"one element", {a}, false},
        {"one element on the grid", {a}, true},
        {"two elements", {a, b}, false},
    };
    const std::vector<QPoint> steps{{4, 2}, {9, 6}, {8, 5}, {6, 4}};
    const QPoint moved(27, 17);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        D().SnapToGrid = k.grid;
        // Panel1Click(nullptr) clears the selection before each case, and the Ctrl clicks after it
        // then leave the handles hidden.
        D().Panel1Click(nullptr);
        for (TPLabel* w : k.selected)
            Click(w, Qt::ControlModifier);
        Click(k.selected[0]); // a selected element pressed: the selection stays, with its handles
        std::vector<QRect> before;
        for (TPLabel* w : k.selected)
            before.push_back(w->geometry());
        // The bounds are taken before the drag so the left and top can be shown not to move.
        const design::DRect old = TDesigner::SelectionBounds(D().Selection);
        QWidget* handle = D().Panel(2);
        ASSERT_TRUE(handle->isVisible());
        RealDrag(handle, {6, 6}, steps);

        EXPECT_EQ(D().DesignAction, design::kNone) << "no frame is left drawn";
        // No widget may still hold the mouse after the release.
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        const design::DRect now = TDesigner::SelectionBounds(D().Selection);
        EXPECT_EQ(now.left, old.left);
        EXPECT_EQ(now.top, old.top);
        if (k.grid) {
            // The grid is measured in the window, so the page's offset is added before the test
            // against 8.
            const QPoint off = page->mapTo(okno, QPoint(0, 0));
            EXPECT_EQ((now.right + off.x()) % 8, 0) << now.right;
            EXPECT_EQ((now.bottom + off.y()) % 8, 0) << now.bottom;
            EXPECT_GT(now.right, old.right);
            EXPECT_GT(now.bottom, old.bottom);
        } else {
            EXPECT_EQ(now.right, old.right + moved.x());
            EXPECT_EQ(now.bottom, old.bottom + moved.y());
        }
        if (k.selected.size() == 1)
            EXPECT_EQ(a->size(), QSize(now.Width(), now.Height()));
        else
            EXPECT_GT(b->width(), before[1].width()) << "the other selected element grows with it";
        // The bottom-right handle sits at the selection's exclusive corner.
        EXPECT_EQ(D().Panel(2)->pos(), QPoint(now.right, now.bottom)) << "the handles at the new corner";

        // One undo restores every selected element's geometry from before the handle drag.
        Action("UndoMove1")->trigger();
        for (size_t i = 0; i < k.selected.size(); ++i)
            EXPECT_EQ(k.selected[i]->geometry(), before[i]) << "undo puts it back";
    }
}

// Aligned gauges take a drag as their Align allows: an alTop one keeps its place and full width
// and takes only a new height, which undo takes back; an alClient one, like an anchored
// element, stays whatever the selection does.
TEST_F(DesignerTest, AlignedGaugesTakeOnlyWhatTheirAlignLeaves)
{
    // Setting Align through the stored property makes the layout apply at once, as the asserts
    // below show.
    auto gauge = [this](const char* align) {
        auto* g = new TPGauge(page);
        g->setGeometry(200, 200, 100, 40);
        g->show();
        EXPECT_TRUE(SetStoredProperty(*g, "Align", screens::StreamValue::Ident(align)));
        return g;
    };
    TPGauge* top = gauge("alTop");
    TPGauge* fill = gauge("alClient");
    const int w = page->width(), h = page->height();
    // alTop takes the page's full width at 0,0 and keeps its height 40, and alClient fills the
    // rest below it.
    ASSERT_EQ(top->geometry(), QRect(0, 0, w, 40));
    ASSERT_EQ(fill->geometry(), QRect(0, 40, w, h - 40));

    Click(top);
    Drag(top, {5, 5}, {{20, 30}});
    EXPECT_EQ(top->geometry(), QRect(0, 0, w, 40)) << "an alTop gauge is not moved";
    EXPECT_EQ(D().Panel(2)->pos(), QPoint(w, 40)) << "the handles stay round it";
    // The step -30,25 leaves the width at the page's and gives the height 40+25 = 65, and the
    // alClient gauge shrinks to match.
    Drag(D().Panel(2), {6, 6}, {{-30, 25}});
    EXPECT_EQ(top->geometry(), QRect(0, 0, w, 65)) << "its height follows, its width stays the page's";
    EXPECT_EQ(fill->geometry(), QRect(0, 65, w, h - 65));
    EXPECT_EQ(D().Panel(2)->pos(), QPoint(w, 65));
    // Undo also returns the alClient gauge, which was only moved by the layout.
    Action("UndoMove1")->trigger();
    EXPECT_EQ(top->geometry(), QRect(0, 0, w, 40));
    EXPECT_EQ(fill->geometry(), QRect(0, 40, w, h - 40));

    Click(fill);
    Click(c, Qt::ControlModifier);
    Drag(c, {5, 5}, {{20, 20}});
    EXPECT_EQ(c->geometry(), QRect(30, 120, 50, 20)) << "the other selected element moves";
    EXPECT_EQ(fill->geometry(), QRect(0, 40, w, h - 40)) << "an alClient gauge is neither moved";
    // fill is left selected so that its own handle is dragged.
    D().Panel1Click(fill);
    Drag(D().Panel(2), {6, 6}, {{-50, -60}});
    EXPECT_EQ(fill->geometry(), QRect(0, 40, w, h - 40)) << "nor sized";
}

TEST_F(DesignerTest, GridSnapsTheFrameInWindowCoordinates)
{
    // Dosiatki1 turns SnapToGrid on.
    Action("Dosiatki1")->trigger();
    ASSERT_TRUE(D().SnapToGrid);
    Click(a);
    Drag(a, {5, 5}, {{13, 21}});
    // The page's offset in okno turns page coordinates into the window coordinates the grid is
    // measured in, for both corners.
    const QPoint off = page->mapTo(okno, QPoint(0, 0));
    const QPoint topLeft = a->pos() + off;
    EXPECT_EQ(topLeft.x() % 8, 0) << topLeft.x();
    EXPECT_EQ(topLeft.y() % 8, 0) << topLeft.y();
    const QPoint bottomRight = a->geometry().bottomRight() + QPoint(1, 1) + off;
    EXPECT_EQ(bottomRight.x() % 8, 0) << bottomRight.x();
    EXPECT_EQ(bottomRight.y() % 8, 0) << bottomRight.y();
}

TEST_F(DesignerTest, RubberBand)
{
    // Dragged right and down over a and b.
    Drag(page, {0, 0}, {{1, 1}, {119, 14}}, Qt::ShiftModifier);
    // The band 0,0 to 120,15 reaches a at 10..60 and b from 100, but not c at y 100. a ends as
    // AnchorControl.
    EXPECT_TRUE(Selected(a) && Selected(b));
    EXPECT_FALSE(Selected(c));
    EXPECT_EQ(D().AnchorControl, a);
    EXPECT_TRUE(D().Panel(0)->isVisible());
    // Dragged leftwards: empty, nothing ends selected.
    Drag(page, {200, 150}, {{1, 1}, {-195, -140}}, Qt::ShiftModifier);
    // Dragged to the left and upwards, the band is empty, so no element is selected, matching the
    // Intersects case.
    EXPECT_FALSE(Selected(a) || Selected(b) || Selected(c));
    EXPECT_TRUE(D().Selection.isEmpty());
}

TEST_F(DesignerTest, AlignStackAndSize)
{
    b->setGeometry(20, 40, 30, 20);
    c->setGeometry(100, 70, 10, 35);
    // With b at left 20 and c at 100, Rownowpoziomie1 spreads the lefts 10, 20, 100 to 10, 55,
    // 100.
    Action("Zaznaczwszystkie1")->trigger();
    Action("Rownowpoziomie1")->trigger();
    EXPECT_EQ(a->x(), 10);
    EXPECT_EQ(b->x(), 55);
    EXPECT_EQ(c->x(), 100);
    // Donajwyzszego1 gives every element the height of the tallest, c's 35. Dolewej1 then moves
    // all lefts to the smallest, 10.
    Action("Donajwyzszego1")->trigger();
    EXPECT_EQ(a->height(), 35);
    EXPECT_EQ(b->height(), 35);
    Action("Dolewej1")->trigger();
    EXPECT_EQ(QList<int>({a->x(), b->x(), c->x()}), QList<int>({10, 10, 10}));

    // "Na dół" with a and c selected puts them behind b, in their own order.
    Drag(page, {300, 300}, {});
    Click(a);
    Click(c, Qt::ControlModifier);
    Action("Dol")->trigger();
    // PageControls lists the page's elements in stacking order, and after Dol the two selected
    // elements come first in it.
    const QList<QWidget*> order = D().PageControls(page);
    EXPECT_EQ(order, (QList<QWidget*>{a, c, b}));
    Action("Gora")->trigger();
    EXPECT_EQ(D().PageControls(page), (QList<QWidget*>{b, a, c}));
}

TEST_F(DesignerTest, PageOrderAndDelete)
{
    // A second page appears. The bare-page press clears the anchor, so Gora acts on the current
    // page rather than on an element.
    okno->Obraz1Click();
    Drag(page, {300, 300}, {}); // no anchor
    okno->PageControl1()->setCurrentIndex(0);
    // Gora moves the current page one tab to the right, and on the last tab it changes nothing.
    Action("Gora")->trigger();
    EXPECT_EQ(okno->Page(1), page) << "the page moved one tab to the right";
    Action("Gora")->trigger();
    EXPECT_EQ(okno->Page(1), page) << "already last";

    // Nothing selected on two pages: the question, then the page goes on OK.
    prompts.confirmAnswer = false;
    // With nothing selected, Usun1 asks before deleting the page; the false answer keeps both
    // pages.
    Action("Usun1")->trigger();
    EXPECT_EQ(okno->PageCount(), 2);
    ASSERT_EQ(prompts.confirms.size(), 1u);
    EXPECT_EQ(prompts.confirms[0].text, QString::fromUtf8("Usunąć Obraz?"));
    prompts.confirmAnswer = true;
    Action("Usun1")->trigger();
    EXPECT_EQ(okno->PageCount(), 1);
    EXPECT_NE(okno->Page(0), nullptr);
    // The third Usun1 neither deletes nor asks: two questions are recorded for three triggers.
    Action("Usun1")->trigger();
    EXPECT_EQ(okno->PageCount(), 1) << "the last page stays";
    EXPECT_EQ(prompts.confirms.size(), 2u);
}

TEST_F(DesignerTest, DeleteSelectedElementsWithoutAQuestion)
{
    Click(a);
    Click(c, Qt::ControlModifier);
    // QPointer turns null when its widget is deleted, so it shows which labels are gone without
    // touching freed memory.
    QPointer<QWidget> pa = a, pb = b, pc = c;
    Action("Usun1")->trigger();
    EXPECT_TRUE(pa.isNull() && pc.isNull());
    EXPECT_FALSE(pb.isNull());
    EXPECT_TRUE(prompts.confirms.empty());
}

// A chart with one series inside, as a screen file stores it.
screens::StreamComponent ChartWithSeries()
{
    // The chart has a position, a size, a text property and one child series, so a copy can be
    // checked for offsets, text and children.
    screens::StreamComponent chart;
    chart.className = "TPChart";
    chart.name = "Wykres1";
    chart.properties = {{"Left", screens::StreamValue::Int(200)}, {"Top", screens::StreamValue::Int(50)},
                        {"Width", screens::StreamValue::Int(120)}, {"Height", screens::StreamValue::Int(80)},
                        {"param", screens::StreamValue::Str("$Stary.Moc")}};
    screens::StreamComponent series;
    series.className = "TLineSeries";
    series.name = "Series1";
    chart.children.push_back(series);
    return chart;
}

TEST_F(DesignerTest, CopyPasteKeepsSeriesOffsetsAndDropsNames)
{
    // The chart is marked and selected by setting its design info directly, alongside a, which is
    // selected by a click.
    QWidget* chart = CreateComponent(ChartWithSeries(), page);
    a->setObjectName(QStringLiteral("Etykieta1"));
    Click(a);
    SetDesignInfo(*chart, kMarksPainted | kSelected);
    Action("Kopiuj1")->trigger();
    ASSERT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(kComponentMimeType));

    // Both rounds count from the same list: each paste appends one label and one chart.
    const QList<QWidget*> before = D().PageControls(page);
    for (int round = 0; round < 2; ++round) {
        Action("Wklej1")->trigger();
        const QList<QWidget*> now = D().PageControls(page);
        ASSERT_EQ(now.size(), before.size() + 2 * (round + 1));
        // The pasted elements come last, in copy order, so the label is second from the end and
        // the chart last.
        QWidget* label = now[now.size() - 2];
        const screens::StreamComponent copy = StoreComponent(*now.back(), false);
        EXPECT_EQ(ClassNameOf(*label), "TPLabel");
        // Both rounds expect 20,20, so each paste is offset by 10 from the copied place, not from
        // the previous paste.
        EXPECT_EQ(label->geometry(), QRect(20, 20, 50, 20)) << "every paste lands 10 pixels off the copied place";
        EXPECT_TRUE(label->objectName().isEmpty());
        EXPECT_TRUE(copy.name.empty());
        EXPECT_EQ(copy.className, "TPChart");
        EXPECT_EQ(copy.Find("Left")->Integer(), 210);
        EXPECT_EQ(copy.Find("Top")->Integer(), 60);
        EXPECT_EQ(copy.TextOf("param"), "$Stary.Moc");
        ASSERT_EQ(copy.children.size(), 1u);
        EXPECT_EQ(copy.children[0].className, "TLineSeries");
        EXPECT_TRUE(Selected(label) && Selected(now.back()));
    }
    EXPECT_FALSE(Selected(a)) << "the originals are deselected";
    EXPECT_FALSE(D().Panel(0)->isVisible()) << "pasted elements are marked, without handles";
    EXPECT_EQ(D().AnchorControl, nullptr);

    // A clipboard without a component stream, or with a damaged one, pastes nothing.
    const qsizetype count = D().PageControls(page).size();
    // Plain text on the clipboard pastes nothing and reports no error; only the damaged stream
    // below adds one.
    QGuiApplication::clipboard()->setText(QStringLiteral("TPF0"));
    Action("Wklej1")->trigger();
    auto* junk = new QMimeData;
    junk->setData(kComponentMimeType, QByteArray("TPF0\x0bTWinControl", 16));
    QGuiApplication::clipboard()->setMimeData(junk);
    Action("Wklej1")->trigger();
    EXPECT_EQ(D().PageControls(page).size(), count);
    EXPECT_EQ(prompts.errors.size(), 1u) << "a damaged stream is reported";
}

TEST_F(DesignerTest, ReplaceInBindingsPerClass)
{
    auto* gauge = new TPGauge(page);
    auto* msg = new TPCLabel(page);
    QWidget* chart = CreateComponent(ChartWithSeries(), page);
    auto kept = [&](const char* cls, std::vector<screens::StreamProperty> props) {
        screens::StreamComponent c;
        c.className = cls;
        c.properties = std::move(props);
        return CreateComponent(c, page);
    };
    // The grid's param holds two lines, and the replacement must reach both.
    QWidget* grid = kept("TPStringGrid", {{"param", screens::StreamValue::Str("a=$Stary.X\r\nb=$Stary.Y")}});
    QWidget* box = kept("TPImgBox", {{"in", screens::StreamValue::Str("$Stary.In")},
                                     {"out", screens::StreamValue::Str("$Inny.Out")}});
    QWidget* button = kept("TPImgButton", {{"in", screens::StreamValue::Str("$Stary.In")}});
    a->Hint = "$Stary.U1";
    b->Hint = "$Stary.U2";
    gauge->Hint = "$Stary.P";
    msg->Hint = "$Stary.S";
    for (QWidget* w : QList<QWidget*>{a, gauge, msg, chart, grid, box, button})
        SetDesignInfo(*w, kMarksPainted | kSelected);

    // An empty text to find is tried first.
    ReplaceInBindings(*page, "", "$Nowy.");
    EXPECT_EQ(a->Hint, "$Stary.U1") << "an empty text to find changes nothing";
    // Only the seven selected widgets are changed; b has a binding but is not selected.
    ReplaceInBindings(*page, "$Stary.", "$Nowy.");

    struct Case {
        QWidget* w;
        const char* property;
        std::string expected;
    } cases[] = {
        {a, "Hint", "$Nowy.U1"},          {a, "Caption", "$Nowy.U1"},
        {b, "Hint", "$Stary.U2"},         // unselected
        {gauge, "Hint", "$Nowy.P"},       {gauge, "Text", "$Nowy.P"},
        {msg, "Hint", "$Nowy.S"},         {msg, "Caption", "$Nowy.S"},
        {chart, "param", "$Nowy.Moc"},    {grid, "param", "a=$Nowy.X\r\nb=$Nowy.Y"},
        {box, "in", "$Nowy.In"},          {box, "out", "$Inny.Out"},
        {button, "in", "$Stary.In"},      // picture buttons are left alone
    };
    for (const Case& c : cases)
        EXPECT_EQ(StoreComponent(*c.w, false).TextOf(c.property), c.expected)
            << StoredClassName(*c.w) << "." << c.property;
}

TEST_F(DesignerTest, PopupEnablesOnlyWhatCanActAndShowsItsKeys)
{
    QMenu* align = okno->PopupMenu1()->findChild<QMenu*>("Wyrownanie1");
    QMenu* size = okno->PopupMenu1()->findChild<QMenu*>("Rozmiar1");
    struct Case {
        std::vector<QWidget*> selected;
        bool copy, alignAndSize;
    } cases[] = {{{}, false, false}, {{a}, true, false}, {{a, b}, true, true}, {{a, b, c}, true, true}};
    for (const Case& k : cases) {
        D().Panel1Click(nullptr);
        for (QWidget* w : k.selected)
            Click(w, Qt::ControlModifier);
        okno->PopupMenu1()->aboutToShow();
        EXPECT_EQ(Action("Kopiuj1")->isEnabled(), k.copy) << k.selected.size();
        EXPECT_EQ(align->isEnabled(), k.alignAndSize) << k.selected.size();
        EXPECT_EQ(size->isEnabled(), k.alignAndSize) << k.selected.size();
        // A disabled item says why.
        EXPECT_EQ(Action("Kopiuj1")->toolTip().startsWith("Nie zaznaczono"), !k.copy);
        EXPECT_EQ(align->menuAction()->toolTip().startsWith("Zaznacz co najmniej"), !k.alignAndSize);
    }
    EXPECT_EQ(Action("Usun1")->shortcut(), QKeySequence(Qt::Key_Delete));
    EXPECT_EQ(Action("UndoMove1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(Action("Przycisk1")->statusTip(), QString::fromUtf8("Element sterujący"));

    // The keys still act once, through the window.
    D().Panel1Click(a);
    // The Delete key sent to the window removes the selected a, leaving two of the three labels.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(okno, &del);
    EXPECT_EQ(D().PageControls(page).size(), 2);
}

TEST_F(DesignerTest, DodajListsEachClassItemInItsPlace)
{
    // The submenu must hold the eleven items in this order, one of them disabled and hidden.
    QMenu* dodaj = okno->PopupMenu1()->findChild<QMenu*>("DodajPole1");
    ASSERT_NE(dodaj, nullptr);
    okno->PopupMenu1()->aboutToShow();
    struct Item {
        const char* name;
        const char* text;
        const char* statusTip;
        bool enabled, visible;
    } const items[] = {
        {"Pole1", "&Pole", "", true, true},
        {"Grafik1", "&Grafikę", "", true, true},
        {"Tekst1", "&Tekst", "", true, true},
        {"TekstMsg1", "TekstMsg", "", true, true},
        {"Przycisk1", "Pr&zycisk Img", "Element sterujący", true, true},
        {"Obraz1", "&Obraz", "", true, true},
        {"rend1", "Trend", "", true, true},
        {"StringGrid1", "Tabela", "", true, true},
        {"Suwak1", "Suwak", "", true, true},
        {"Pasek1", "Pasek", "", false, false}, // a class files may hold and nothing shows
        {"ButtonGadget1", "Przycisk", "", true, true},
    };
    const QList<QAction*> shown = dodaj->actions();
    ASSERT_EQ(shown.size(), qsizetype(std::size(items)));
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const Item& k = items[i];
        EXPECT_EQ(shown[i]->objectName(), k.name) << i;
        EXPECT_EQ(shown[i]->text(), QString::fromUtf8(k.text)) << k.name;
        EXPECT_EQ(shown[i]->statusTip(), QString::fromUtf8(k.statusTip)) << k.name;
        EXPECT_EQ(shown[i]->isEnabled(), k.enabled) << k.name;
        EXPECT_EQ(shown[i]->isVisible(), k.visible) << k.name;
    }
    EXPECT_EQ(Action("Przycisk1")->toolTip(), QString::fromUtf8("Element sterujący"));
    // The hidden Pasek1 says in its tooltip why it cannot be added.
    EXPECT_TRUE(Action("Pasek1")->toolTip().contains(QString::fromUtf8("nie jest jeszcze dostępna")));
}

TEST_F(DesignerTest, DodajAddsAnElementOfItsClassSelectedAlone)
{
    const std::pair<const char*, const char*> items[] = {
        {"Pole1", "TPGauge"},       {"Grafik1", "TPImage"},         {"Tekst1", "TPLabel"},
        {"TekstMsg1", "TPCLabel"},  {"Przycisk1", "TPImgBox"},      {"rend1", "TPChart"},
        {"StringGrid1", "TPStringGrid"}, {"Suwak1", "TPTrackBar"}, {"ButtonGadget1", "TPSpeedButton"}};
    // Each added element becomes AnchorControl and is selected alone, as a direct child of the
    // page.
    for (const auto& [item, cls] : items) {
        const qsizetype before = D().PageControls(page).size();
        Action(item)->trigger();
        QWidget* added = D().AnchorControl;
        ASSERT_NE(added, nullptr) << item;
        EXPECT_EQ(StoredClassName(*added), cls) << item;
        EXPECT_EQ(added->parentWidget(), page) << item;
        EXPECT_TRUE(added->isVisible()) << item;
        EXPECT_TRUE(Selected(added)) << item;
        EXPECT_EQ(D().PageControls(page).size(), before + 1) << item;
    }
    // The button comes captioned and wide enough for its caption.
    QWidget* button = D().AnchorControl;
    EXPECT_EQ(StoreComponent(*button, false).TextOf("Caption"), "Przycisk");
    EXPECT_EQ(button->width(), 80);
}

TEST_F(DesignerTest, TabStripRightClickEditsTheWindow)
{
    Click(a);
    QTabBar* tabs = okno->PageControl1()->tabBar();
    const QPoint at = tabs->tabRect(0).center();
    // A right press on a tab opens the popup, which is hidden again before checking that a is
    // deselected and the window is targeted.
    Send(tabs, QEvent::MouseButtonPress, tabs->mapToGlobal(at), Qt::RightButton, Qt::RightButton);
    okno->PopupMenu1()->hide();
    EXPECT_FALSE(Selected(a)) << "the right click deselects";
    EXPECT_EQ(D().AnchorControl, nullptr);
    EXPECT_EQ(D().PopupTarget, okno);

    struct Case {
        QString name;
        bool accepted;
    } cases[] = {{"1zla", false}, {QString::fromUtf8("Hala_główna"), false}, {"Hala", true}};
    for (const Case& k : cases) {
        int mode = -1;
        // runDialog gets the dialog Edycja1 shows and returns its result. It fills the caption and
        // tries the case's name, and the names 1zla and Hala_główna are refused with an error.
        prompts.runDialog = [&](QDialog& shown) {
            auto& dlg = static_cast<TDialogObiekt&>(shown);
            dlg.FormShow();
            mode = dlg.DialogMode;
            dlg.findChild<QLineEdit*>("Edit2")->setText(QString::fromUtf8("Hala główna"));
            dlg.findChild<QComboBox*>("ComboBox5")->setEditText(k.name);
            dlg.OKBtnClick();
            return dlg.result();
        };
        const size_t errors = prompts.errors.size();
        Action("Edycja1")->trigger();
        EXPECT_EQ(mode, 10);
        EXPECT_EQ(prompts.errors.size(), errors + (k.accepted ? 0 : 1)) << k.name.toStdString();
        // A refused name leaves the window's object name at Okno.
        EXPECT_EQ(okno->objectName(), k.accepted ? k.name : QString("Okno")) << k.name.toStdString();
    }

    // Name and caption come back from the saved window.
    platform::ByteWriter out;
    okno->SaveToStream(out);
    auto* again = new TOkno(area);
    // The window is read back from the bytes just written.
    platform::ByteReader in(out.data().data(), out.size());
    okno->setObjectName("Stare"); // the name is free for the window read back
    again->LoadFromStream(in);
    EXPECT_EQ(again->objectName(), "Hala");
    EXPECT_EQ(again->windowTitle(), QString::fromUtf8("Hala główna"));
}

// A right click on the tab strip, on a tab or on the empty part past the last one, targets the
// window; one on the page targets the page.
TEST_F(DesignerTest, RightClickOnTheTabStripOpensTheWindowsPopup)
{
    QTabWidget* pages = okno->PageControl1();
    QTabBar* tabs = pages->tabBar();
    QMenu* popup = okno->PopupMenu1();
    struct Case {
        const char* where;
        QWidget* on;
        QPoint at;
        QWidget* target;
    } const cases[] = {
        {"a tab", tabs, tabs->tabRect(0).center(), okno},
        {"past the last tab", pages, QPoint(tabs->geometry().right() + 40, tabs->geometry().center().y()), okno},
        {"the page", page, QPoint(300, 200), page},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.where);
        // childAt must be null so the click lands on that widget and not on a child of it.
        ASSERT_EQ(k.on->childAt(k.at), nullptr) << "the point lies on that widget itself";
        Click(a);
        // The target is cleared so that each case shows which target its own click set.
        D().PopupTarget = nullptr;
        QWindow* window = okno->window()->windowHandle();
        const QPoint at = k.on->mapTo(okno->window(), k.at);
        QTest::mousePress(window, Qt::RightButton, {}, at);
        if (!popup->isVisible()) // the page's popup opens on release
            QTest::mouseRelease(window, Qt::RightButton, {}, at);
        EXPECT_TRUE(popup->isVisible());
        EXPECT_EQ(D().PopupTarget, k.target);
        popup->hide();
        // The strip's popup opens on the press, so the release is sent after the popup is hidden.
        if (k.target == okno) {
            EXPECT_FALSE(Selected(a)) << "the strip's right click deselects";
            QTest::mouseRelease(window, Qt::RightButton, {}, at);
        }
    }
}

// A picture element that paints nothing shows its bounds while the page is edited, so that it
// can be found; a run-mode page and the web picture show nothing of it.
TEST_F(DesignerTest, ElementsThatPaintNothingAreOutlinedWhileEditing)
{
    // Each tested element is 60x40 at y 150, at its own x.
    auto place = [&](QWidget* w, int x) {
        w->setGeometry(x, 150, 60, 40);
        w->show();
        return w;
    };
    auto* drawn = new TPImage(page);
    QImage red(60, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    // drawn has a red picture, so it paints itself and must not be outlined.
    drawn->SetPicture(PictureFromImage(red));
    auto* strip = new TPImgBox(page);
    // An empty strip leaves the box with nothing to paint.
    strip->SetBmpAll(TPicture{});
    struct Case {
        const char* what;
        QWidget* element;
        bool outlined;
    } const cases[] = {
        {"a picture without a picture", place(new TPImage(page), 200), true},
        {"a picture button not refreshed yet", place(new TPImgButton(page), 280), true},
        {"a picture box without a strip", place(strip, 360), true},
        {"a picture", place(drawn, 440), false},
    };
    // Outline pixels along the element's top edge.
    auto outline = [](const QImage& img, const QWidget* w) {
        // The images are page-sized, so the element's own x and y in the page index them.
        int n = 0;
        for (int x = w->x(); x < w->x() + w->width(); ++x)
            n += QColor(img.pixel(x, w->y())) == QColor(Qt::darkGray);
        return n;
    };
    auto web = [&] {
        QImage img(page->size(), QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        PaintTabSheet(*page, p);
        return img;
    };
    // Edit mode is entered again before grabbing, then left for the run-mode grab.
    okno->FormShow(true);
    const QImage editing = page->grab().toImage();
    const QImage editingWeb = web();
    okno->FormShow(false);
    const QImage running = page->grab().toImage();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(outline(editing, k.element) > 0, k.outlined);
        EXPECT_EQ(outline(running, k.element), 0);
        EXPECT_EQ(outline(editingWeb, k.element), 0);
    }
}

// Out of edit mode nothing of the designer shows, and a page painted for the web never shows
// it, in either mode.
TEST_F(DesignerTest, MarksAndHandlesStayOutOfRunModeAndWebPictures)
{
    // A second page gives a label that is not on the page being painted.
    okno->Obraz1Click();
    auto* other = new TPLabel(okno->Page(1));
    auto web = [&] {
        QImage img(page->size(), QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        PaintTabSheet(*page, p);
        return img;
    };
    auto grab = [&] { return page->grab().toImage(); };
    okno->FormShow(false);
    // The plain references are taken before anything is selected: one in run mode, one for the web
    // picture in edit mode.
    const QImage plainRun = grab();
    okno->FormShow(true);
    const QImage plainWeb = web();
    SetDesignInfo(*other, kMarksPainted | kSelected); // pasted on a page not shown

    ASSERT_TRUE(okno->DesignState());
    Click(b);
    Click(a, Qt::ControlModifier);
    // After the Ctrl click the handles are hidden. Pressing the already selected a keeps both
    // selected and shows them.
    Click(a); // a selected element pressed again: the selection stays, the handles show
    ASSERT_TRUE(Selected(a) && Selected(b));
    ASSERT_TRUE(D().Panel(0)->isVisible());
    // A handle sits left of and above the selection's top-left corner.
    const QPoint handle(a->x() - 6, a->y() - 6);
    // A 12x12 handle spans a.x-12 to a.x, so 6 pixels out lies inside it.
    EXPECT_EQ(QColor(grab().pixel(handle)), QColor(Qt::black)) << "the handles show while editing";
    EXPECT_EQ(web(), plainWeb) << "no marks or handles in the web picture of an edit-mode page";

    // Leaving edit mode must bring the page back to the plain run picture and clear the mark and
    // selection bits on all three labels, including the one on the other page.
    okno->FormShow(false);
    EXPECT_EQ(grab(), plainRun);
    EXPECT_EQ(web(), plainWeb);
    for (QWidget* w : {static_cast<QWidget*>(a), static_cast<QWidget*>(b), static_cast<QWidget*>(other)})
        EXPECT_EQ(DesignInfo(*w) & (kMarksPainted | kSelected), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(D().Panel(i)->isVisible());
}

} // namespace
} // namespace kalvero::test
