/*
 * Pure rectangle arithmetic for the designer. Snap and Bounds are the building blocks:
 * ScaleSelection maps item bounds from their union onto a target, DragMove moves the edges of a
 * drag frame after one mouse step, and AlignRects lines up, spaces or sizes items against a
 * reference or their union. Callers keep their own state (DragState, item lists) and get it back
 * changed.
 */
#include "kalvero/screens/DesignGeometry.h"

#include <algorithm>
#include <cmath>

namespace kalvero::design {

int Snap(int v)
{
    // Integer division truncates toward zero. Example: 23 gives 16 and -13 gives -8.
    return v / kGrid * kGrid;
}

DRect Bounds(const std::vector<DRect>& rects)
{
    // Stays all-zero when the list is empty.
    DRect u;
    bool first = true;
    for (const DRect& r : rects) {
        if (first) {
            u = r;
            first = false;
            continue;
        }
        u.left = std::min(u.left, r.left);
        u.top = std::min(u.top, r.top);
        u.right = std::max(u.right, r.right);
        u.bottom = std::max(u.bottom, r.bottom);
    }
    return u;
}

bool Intersects(const DRect& a, const DRect& b)
{
    // The comparisons are strict, so rectangles that only touch (a.right == b.left) do not meet.
    if (a.Empty() || b.Empty())
        return false;
    return std::max(a.left, b.left) < std::min(a.right, b.right)
           && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

namespace {

// Truncation toward zero after nudging away from zero, so that 2.9999 lands on 3.
int Nudge(double v)
{
    // Example: 2.96 becomes 3, while 2.94 becomes 2.
    return static_cast<int>(std::trunc(v >= 0 ? v + 0.05 : v - 0.05));
}

} // namespace

void ScaleSelection(std::vector<ScaleItem>& items, const DRect& n)
{
    std::vector<DRect> rects;
    rects.reserve(items.size());
    for (const ScaleItem& it : items)
        rects.push_back(it.bounds);
    const DRect o = Bounds(rects);
    // Nothing changes when the target is the current union.
    if (items.empty() || o == n)
        return;
    const int dx = n.left - o.left;
    const int dy = n.top - o.top;
    // A flat selection has nothing to stretch in that direction: it is only shifted.
    const double sx = o.Width() != 0 ? double(n.Width()) / o.Width() : 1.0;
    const double sy = o.Height() != 0 ? double(n.Height()) / o.Height() : 1.0;
    for (ScaleItem& it : items) {
        if (it.anchored)
            continue;
        // Each item is first shifted by the move, then stretched about the target's top-left
        // corner. Example: union {0,0,100,50}, target {10,10,210,60}: dx = dy = 10, sx = 2, sy =
        // 1; item {50,0,100,50} shifts to {60,10,110,60} and maps to left (60-10)*2+10 = 110,
        // right (110-10)*2+10 = 210, top 10, bottom 60.
        const DRect b{it.bounds.left + dx, it.bounds.top + dy, it.bounds.right + dx, it.bounds.bottom + dy};
        it.bounds.left = Nudge((b.left - n.left) * sx + n.left);
        // Top, right and bottom get an extra 0.05 before Nudge; left does not.
        it.bounds.top = Nudge((b.top - n.top) * sy + n.top + 0.05);
        it.bounds.right = Nudge((b.right - n.left) * sx + n.left + 0.05);
        it.bounds.bottom = Nudge((b.bottom - n.top) * sy + n.top + 0.05);
    }
}

bool DragMove(DragState& s, int action, Point p, const DRect& page, bool snap)
{
    // Only the handle and move actions drag a frame; a band, no action or an unchanged mouse
    // position leave it alone.
    if (action < kTopLeft || action > kMove || p == s.lastMouse)
        return false;
    // The max keeps clamp's lower bound from passing the upper one when the page rectangle is
    // inverted.
    int g = std::clamp(p.x, page.left, std::max(page.left, page.right));
    int h = std::clamp(p.y, page.top, std::max(page.top, page.bottom));
    if (snap) {
        g = Snap(g);
        h = Snap(h);
        // With snap on, a mouse step inside one grid cell changes nothing.
        if (Point{g, h} == s.lastMouse)
            return false;
    }
    const int ox = g - s.lastMouse.x;
    const int oy = h - s.lastMouse.y;
    // With snap on, each moved edge lands on the grid itself, not just the mouse.
    auto shift = [snap](int edge, int offset) { return snap ? Snap(edge + offset) : edge + offset; };
    DRect r = s.frame;
    const bool left = action == kMove || action == kTopLeft || action == kBottomLeft;
    const bool right = action == kMove || action == kTopRight || action == kBottomRight;
    const bool top = action == kMove || action == kTopLeft || action == kTopRight;
    const bool bottom = action == kMove || action == kBottomRight || action == kBottomLeft;
    if (left)
        r.left = shift(r.left, ox);
    if (right)
        r.right = shift(r.right, ox);
    if (top)
        r.top = shift(r.top, oy);
    if (bottom)
        r.bottom = shift(r.bottom, oy);
    // The horizontal edges fall back to the frame before this step, and the mouse x stays the last
    // accepted one, so the next offset is measured from there. Example: frame {0,0,20,20} with
    // kTopLeft and the mouse going from x 0 to 15 gives left 15, right 20 < 25, so left goes back
    // to 0.
    if (r.right < r.left + kMinSize) {
        r.left = s.frame.left;
        r.right = s.frame.right;
        g = s.lastMouse.x;
    }
    if (r.bottom < r.top + kMinSize) {
        r.top = s.frame.top;
        r.bottom = s.frame.bottom;
        h = s.lastMouse.y;
    }
    s.frame = r;
    s.lastMouse = {g, h};
    return true;
}

std::vector<Point> HandlePositions(const DRect& r, int w, int h)
{
    // Handles sit outside the corners: the top-left handle ends where r begins, the bottom-right
    // handle starts at r's right and bottom.
    return {{r.left - w, r.top - h}, {r.right, r.top - h}, {r.right, r.bottom}, {r.left - w, r.bottom}};
}

namespace {

template <typename Key>
void SortBy(std::vector<AlignItem>& items, Key key)
{
    // Stable, so items with equal keys keep their list order.
    std::stable_sort(items.begin(), items.end(),
                     [&](const AlignItem& a, const AlignItem& b) { return key(a.bounds) < key(b.bounds); });
}

void MoveTo(DRect& b, int left, int top)
{
    // Keeps the size, changing only the position.
    b = {left, top, left + b.Width(), top + b.Height()};
}

// Spreads the key evenly between the first and the last of the sorted list.
template <typename Get, typename Set>
void Spread(std::vector<AlignItem>& items, Get get, Set set)
{
    SortBy(items, get);
    const double first = get(items.front().bounds);
    // With one item the step is 0. Example: lefts 0, 10 and 40 give step 20, so the items go to 0,
    // 20 and 40.
    const double step = items.size() > 1 ? (get(items.back().bounds) - first) / double(items.size() - 1) : 0.0;
    for (size_t i = 0; i < items.size(); ++i)
        set(items[i].bounds, static_cast<int>(std::trunc(first + double(i) * step)));
}

} // namespace

void AlignRects(int mode, std::vector<AlignItem>& items, const DRect* ref)
{
    if (items.empty())
        return;
    std::vector<DRect> rects;
    for (const AlignItem& it : items)
        rects.push_back(it.bounds);
    // A null ref takes the union of the items.
    const DRect r = ref ? *ref : Bounds(rects);
    auto width = [](const DRect& b) { return b.Width(); };
    auto height = [](const DRect& b) { return b.Height(); };
    auto setWidth = [](DRect& b, int w) { b.right = b.left + w; };
    auto setHeight = [](DRect& b, int h) { b.bottom = b.top + h; };
    switch (mode) {
    case kSpaceHorizontally:
        Spread(items, [](const DRect& b) { return b.left; }, [](DRect& b, int v) { MoveTo(b, v, b.top); });
        return;
    case kSpaceVertically:
        Spread(items, [](const DRect& b) { return b.top; }, [](DRect& b, int v) { MoveTo(b, b.left, v); });
        return;
    case kSizeNarrowest:
    case kSizeWidest:
        SortBy(items, width);
        for (AlignItem& it : items)
            setWidth(it.bounds, width(mode == kSizeNarrowest ? items.front().bounds : items.back().bounds));
        return;
    case kSizeLowest:
    case kSizeHighest:
        SortBy(items, height);
        for (AlignItem& it : items)
            setHeight(it.bounds, height(mode == kSizeLowest ? items.front().bounds : items.back().bounds));
        return;
    default:
        break;
    }
    for (AlignItem& it : items) {
        DRect& b = it.bounds;
        switch (mode) {
        case kAlignLeft: MoveTo(b, r.left, b.top); break;
        case kAlignRight: MoveTo(b, r.left + r.Width() - b.Width(), b.top); break;
        // Integer division truncates, so an odd difference leaves the item one pixel left of true
        // centre.
        case kAlignCentreColumn: MoveTo(b, r.left + (r.Width() - b.Width()) / 2, b.top); break;
        case kAlignTop: MoveTo(b, b.left, r.top); break;
        case kAlignBottom: MoveTo(b, b.left, r.top + r.Height() - b.Height()); break;
        case kAlignCentreRow: MoveTo(b, b.left, r.top + (r.Height() - b.Height()) / 2); break;
        case kSizeSameWidth: setWidth(b, r.Width()); break;
        case kSizeSameHeight: setHeight(b, r.Height()); break;
        // Modes without a case here (stacking, none) return on the first item and change nothing.
        default: return;
        }
    }
}

} // namespace kalvero::design
