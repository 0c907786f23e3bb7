// The designer's geometry without widgets: grid snapping, drag frames with the minimum size,
// mapping a selection onto a new rectangle, and the align and size modes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kalvero/screens/DesignGeometry.h"

namespace kalvero::design {
namespace {

// Snap goes to the multiple of 8 nearer zero on both signs. So 13 gives 8 and -13 gives -8, not
// -16, while exact multiples such as -16 stay as they are.
TEST(DesignGeometry, SnapTruncatesTowardZero)
{
    struct Case {
        int in, out;
    };
    // The cases sit on both sides of each step: 7 and 8, -7 and -8, -16 and -17.
    for (const Case& c : {Case{0, 0}, {7, 0}, {8, 8}, {13, 8}, {-7, 0}, {-8, -8}, {-13, -8}, {-16, -16}, {-17, -16}})
        EXPECT_EQ(Snap(c.in), c.out) << c.in;
}

// ScaleSelection maps the union of all item bounds onto the target, in place. Each case runs on a
// copy and is compared rectangle by rectangle, and an empty selection is checked last.
TEST(DesignGeometry, ScaleSelectionTable)
{
    struct Case {
        std::string name;
        // The second value of a ScaleItem, true in the anchored case, keeps that item's bounds out
        // of the mapping.
        std::vector<ScaleItem> in;
        DRect target;
        std::vector<DRect> out;
    };
    // In "anchored element stays", the union {0,0,30,10} still counts the anchored item, so the
    // target of the same size is a pure move by 100,100 for the first item only. In the zero-width
    // case the width stays 0 and only shifts by 5, while the height 30 becomes 60: top 20 doubles
    // to 40 and bottom 30 to 60.
    const std::vector<Case> cases = {
        {"pure move shifts exactly",
         {{{0, 0, 10, 10}}, {{20, 0, 30, 10}}},
         {5, 7, 35, 17},
         {{5, 7, 15, 17}, {25, 7, 35, 17}}},
        {"doubling",
         {{{0, 0, 10, 10}}, {{10, 10, 20, 20}}},
         {0, 0, 40, 40},
         {{0, 0, 20, 20}, {20, 20, 40, 40}}},
        // 1/3 scale: 10/3 = 3.33 and 20/3 = 6.67 both truncate, 30/3 lands on 10 thanks to the nudge.
        {"third, truncated",
         {{{0, 0, 10, 10}}, {{20, 20, 30, 30}}},
         {0, 0, 10, 10},
         {{0, 0, 3, 3}, {6, 6, 10, 10}}},
        // Negative results are nudged away from zero before truncation: -9.95 gives -10.
        {"halving into negative coordinates",
         {{{0, 0, 10, 10}}, {{20, 0, 30, 10}}},
         {-15, 0, 0, 10},
         {{-15, 0, -10, 10}, {-5, 0, 0, 10}}},
        {"anchored element stays",
         {{{0, 0, 10, 10}}, {{20, 0, 30, 10}, true}},
         {100, 100, 130, 110},
         {{100, 100, 110, 110}, {20, 0, 30, 10}}},
        {"zero-width selection is shifted, stretched only vertically",
         {{{5, 0, 5, 10}}, {{5, 20, 5, 30}}},
         {10, 0, 10, 60},
         {{10, 0, 10, 20}, {10, 40, 10, 60}}},
        {"same rectangle changes nothing",
         {{{1, 2, 3, 4}}},
         {1, 2, 3, 4},
         {{1, 2, 3, 4}}},
    };
    for (const Case& c : cases) {
        // The copy is needed because the case is const and ScaleSelection changes its argument.
        std::vector<ScaleItem> items = c.in;
        ScaleSelection(items, c.target);
        // ASSERT_EQ returns from the whole test, so a size mismatch ends all later cases too,
        // before items[i] could index past c.out.
        ASSERT_EQ(items.size(), c.out.size()) << c.name;
        for (size_t i = 0; i < items.size(); ++i) {
            const DRect& b = items[i].bounds;
            const DRect& e = c.out[i];
            // The message prints the actual edges, so a failing case shows what came out.
            EXPECT_EQ(b, e) << c.name << " #" << i << ": " << b.left << "," << b.top << "," << b.right << ","
                            << b.bottom;
        }
    }
    // With no items there is no union, and the call must leave the vector empty.
    std::vector<ScaleItem> none;
    ScaleSelection(none, {0, 0, 10, 10});
    EXPECT_TRUE(none.empty());
}

// DragMove moves or resizes a frame by how far the mouse has come from lastMouse, clamped into
// page. It returns whether anything changed and stores the mouse it acted on.
TEST(DesignGeometry, DragMoveTable)
{
    const DRect page{0, 0, 200, 200};
    struct Case {
        std::string name;
        int action;
        bool snap;
        DragState start;
        Point mouse;
        bool changed;
        DragState end;
    };
    // On the grid, the moved top-left 21,13 truncates to 16,8 and lastMouse becomes the snapped
    // 104,96. The next move to 110,101 gives 22,13, which snaps back to 16,8, so it returns false.
    // Mouse x 400 is clamped to 200, a move of 10. A refused axis keeps both its edge and its old
    // mouse coordinate: dragging to 15,70 would make the width 5, so right stays 50 and lastMouse
    // x stays 50. A width or height of exactly 10 passes.
    const std::vector<Case> cases = {
        {"move follows the mouse", kMove, false, {{10, 10, 50, 50}, {100, 100}}, {105, 103}, true,
         {{15, 13, 55, 53}, {105, 103}}},
        {"move on the grid", kMove, true, {{10, 10, 50, 50}, {96, 96}}, {107, 99}, true,
         {{16, 8, 56, 48}, {104, 96}}},
        {"grid step not reached", kMove, true, {{16, 8, 56, 48}, {104, 96}}, {110, 101}, false,
         {{16, 8, 56, 48}, {104, 96}}},
        {"same mouse position", kMove, false, {{10, 10, 50, 50}, {100, 100}}, {100, 100}, false,
         {{10, 10, 50, 50}, {100, 100}}},
        {"mouse clamped into the page", kMove, false, {{10, 10, 50, 50}, {190, 100}}, {400, 100}, true,
         {{20, 10, 60, 50}, {200, 100}}},
        {"bottom-right handle moves two edges", kBottomRight, false, {{10, 10, 50, 50}, {50, 50}}, {60, 70}, true,
         {{10, 10, 60, 70}, {60, 70}}},
        {"top-left handle moves two edges", kTopLeft, false, {{10, 10, 50, 50}, {10, 10}}, {5, 4}, true,
         {{5, 4, 50, 50}, {5, 4}}},
        {"narrower than 10 refused, height still follows", kBottomRight, false, {{10, 10, 50, 50}, {50, 50}},
         {15, 70}, true, {{10, 10, 50, 70}, {50, 70}}},
        {"exactly 10 allowed", kTopRight, false, {{10, 10, 50, 50}, {50, 10}}, {20, 40}, true,
         {{10, 40, 20, 50}, {20, 40}}},
        {"lower than 10 refused", kBottomLeft, false, {{10, 10, 50, 50}, {10, 50}}, {0, 12}, true,
         {{0, 10, 50, 50}, {0, 50}}},
        {"no drag action", kNone, false, {{10, 10, 50, 50}, {0, 0}}, {5, 5}, false, {{10, 10, 50, 50}, {0, 0}}},
    };
    for (const Case& c : cases) {
        DragState s = c.start;
        // The return value and both parts of the state are checked separately, so a change
        // reported without one made, or the reverse, is caught.
        EXPECT_EQ(DragMove(s, c.action, c.mouse, page, c.snap), c.changed) << c.name;
        EXPECT_EQ(s.frame, c.end.frame) << c.name << ": " << s.frame.left << "," << s.frame.top << ","
                                        << s.frame.right << "," << s.frame.bottom;
        EXPECT_EQ(s.lastMouse, c.end.lastMouse) << c.name;
    }
}

TEST(DesignGeometry, BandIntersection)
{
    const DRect element{50, 50, 80, 80};
    EXPECT_TRUE(Intersects({40, 40, 60, 60}, element));
    // The right edge is exclusive: a band starting at x 80 does not reach an element whose right
    // is 80.
    EXPECT_FALSE(Intersects({80, 40, 100, 100}, element)) << "touching edges share no pixel";
    // A band whose right lies left of its left, or whose bottom lies above its top, covers
    // nothing.
    EXPECT_FALSE(Intersects({100, 40, 0, 100}, element)) << "a band dragged leftwards is empty";
    EXPECT_FALSE(Intersects({40, 100, 100, 0}, element)) << "a band dragged upwards is empty";
}

TEST(DesignGeometry, HandlesSitOutsideTheCorners)
{
    // The result runs clockwise from the top-left. The top-left handle sits 12 left of and above
    // the corner at -2,8, and the bottom-right one starts at the exclusive corner 50,60.
    const std::vector<Point> p = HandlePositions({10, 20, 50, 60}, 12, 12);
    EXPECT_EQ(p, (std::vector<Point>{{-2, 8}, {50, 8}, {50, 60}, {-2, 60}}));
}

// AlignRects works on the list in place and may reorder it, so each expected entry carries the id
// of the rectangle that should end there. Evenly spreading the lefts 10, 20, 100 orders the list
// by left, giving ids 1, 2, 0, and puts the middle one at (10+100)/2 = 55. The size modes leave
// the list in ascending order of the measured size, with equal sizes in their old order. The
// union's width is 110-10 = 100 and its height 60-0 = 60.
TEST(DesignGeometry, AlignModesTable)
{
    struct Case {
        std::string name;
        int mode;
        std::vector<DRect> in;
        // A null ref makes the selection's own extent the reference, so "left" moves every left to
        // the smallest, 10.
        const DRect* ref;
        std::vector<std::pair<int, DRect>> out; // id and bounds, in the list's order afterwards
    };
    // wide gives the centre and middle cases odd gaps. (101-50)/2 = 25.5 truncates to 25 and
    // (40-11)/2 = 14.5 to 14.
    static const DRect wide{0, 0, 101, 40};
    const std::vector<DRect> three{{100, 0, 110, 30}, {10, 5, 40, 15}, {20, 50, 25, 60}};
    const std::vector<Case> cases = {
        {"left", 1, three, nullptr, {{0, {10, 0, 20, 30}}, {1, {10, 5, 40, 15}}, {2, {10, 50, 15, 60}}}},
        {"right", 2, three, nullptr, {{0, {100, 0, 110, 30}}, {1, {80, 5, 110, 15}}, {2, {105, 50, 110, 60}}}},
        {"centre across a 101 wide reference", 3, {{7, 3, 57, 13}}, &wide, {{0, {25, 3, 75, 13}}}},
        {"top", 4, three, nullptr, {{0, {100, 0, 110, 30}}, {1, {10, 0, 40, 10}}, {2, {20, 0, 25, 10}}}},
        {"bottom", 5, three, nullptr, {{0, {100, 30, 110, 60}}, {1, {10, 50, 40, 60}}, {2, {20, 50, 25, 60}}}},
        {"middle", 6, {{0, 0, 10, 11}}, &wide, {{0, {0, 14, 10, 25}}}},
        {"evenly spread lefts 10, 20, 100", 7, three, nullptr,
         {{1, {10, 5, 40, 15}}, {2, {55, 50, 60, 60}}, {0, {100, 0, 110, 30}}}},
        {"evenly spread, single element", 7, {{20, 5, 30, 15}}, nullptr, {{0, {20, 5, 30, 15}}}},
        {"evenly spread tops", 8, three, nullptr,
         {{0, {100, 0, 110, 30}}, {1, {10, 25, 40, 35}}, {2, {20, 50, 25, 60}}}},
        {"narrowest", 9, three, nullptr, {{2, {20, 50, 25, 60}}, {0, {100, 0, 105, 30}}, {1, {10, 5, 15, 15}}}},
        {"widest", 10, three, nullptr, {{2, {20, 50, 50, 60}}, {0, {100, 0, 130, 30}}, {1, {10, 5, 40, 15}}}},
        {"lowest", 11, three, nullptr, {{1, {10, 5, 40, 15}}, {2, {20, 50, 25, 60}}, {0, {100, 0, 110, 10}}}},
        {"tallest", 12, three, nullptr, {{1, {10, 5, 40, 35}}, {2, {20, 50, 25, 80}}, {0, {100, 0, 110, 30}}}},
        {"width of the union", 15, three, nullptr, {{0, {100, 0, 200, 30}}, {1, {10, 5, 110, 15}}, {2, {20, 50, 120, 60}}}},
        {"height of the union", 16, three, nullptr, {{0, {100, 0, 110, 60}}, {1, {10, 5, 40, 65}}, {2, {20, 50, 25, 110}}}},
        {"mode 0 changes nothing", 0, three, nullptr, {{0, three[0]}, {1, three[1]}, {2, three[2]}}},
        {"mode 17 changes nothing", 17, three, nullptr, {{0, three[0]}, {1, three[1]}, {2, three[2]}}},
    };
    for (const Case& c : cases) {
        std::vector<AlignItem> items;
        // The id is the original index, so the order after the call can be checked.
        for (size_t i = 0; i < c.in.size(); ++i)
            items.push_back({c.in[i], int(i)});
        AlignRects(c.mode, items, c.ref);
        ASSERT_EQ(items.size(), c.out.size()) << c.name;
        for (size_t i = 0; i < items.size(); ++i) {
            const DRect& b = items[i].bounds;
            EXPECT_EQ(items[i].id, c.out[i].first) << c.name << " #" << i;
            EXPECT_EQ(b, c.out[i].second) << c.name << " #" << i << ": " << b.left << "," << b.top << ","
                                          << b.right << "," << b.bottom;
        }
    }
}

} // namespace
} // namespace kalvero::design
