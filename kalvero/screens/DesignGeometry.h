#pragma once
// Geometry of the screen designer without widgets: grid snapping, the drag frame of a move or
// resize, mapping a selection onto a new bounding rectangle, and the align and size modes.
// Rectangles keep right and bottom one past the last pixel, as element bounds do.
#include <vector>

namespace kalvero::design {

struct DRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    // Zero or negative width or height.
    bool Empty() const { return right <= left || bottom <= top; }
    bool operator==(const DRect&) const = default;
};

// The grid step of "Do siatki".
inline constexpr int kGrid = 8;
// The smallest width and height a drag frame may take.
inline constexpr int kMinSize = 10;

// v truncated toward zero to a multiple of the grid (so -13 gives -8, not -16).
int Snap(int v);

// Union of the rectangles; an empty list gives the all-zero rectangle.
DRect Bounds(const std::vector<DRect>& rects);

// A non-empty common part; a band dragged leftwards or upwards meets nothing.
bool Intersects(const DRect& a, const DRect& b);

// One control of a selection being scaled.
struct ScaleItem {
    DRect bounds;
    bool anchored = false; // anchored elements stay where they are
};

// Maps every non-anchored item from the selection's bounding rectangle onto target. A pure
// move shifts each item by exactly the move. A bounding rectangle of zero width (height) is
// not stretched in that direction, only shifted.
void ScaleSelection(std::vector<ScaleItem>& items, const DRect& target);

// What a press on the designer started: 1-4 the handles top-left, top-right, bottom-right,
// bottom-left; 5 a move; 6 a rubber band; 0 nothing.
enum DesignAction { kNone = 0, kTopLeft = 1, kTopRight = 2, kBottomRight = 3, kBottomLeft = 4, kMove = 5, kBand = 6 };

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct DragState {
    DRect frame;     // the drag frame
    Point lastMouse; // the last mouse position taken
};

// One mouse move of a move or resize: mouse is clamped into page, snapped when snap is set,
// the action's edges follow it, and a frame narrower or lower than kMinSize keeps its last
// allowed extent in that direction. Returns false when the move changes nothing.
bool DragMove(DragState& s, int action, Point mouse, const DRect& page, bool snap);

// Top-left corners of the four handles of size w x h around r, in handle order (top-left,
// top-right, bottom-right, bottom-left).
std::vector<Point> HandlePositions(const DRect& r, int w, int h);

// One control of an align command; id is the caller's, since some modes reorder the list.
struct AlignItem {
    DRect bounds;
    int id = 0;
};

// The align, size and stacking modes of the popup menu, by the tags of its items.
enum AlignMode {
    kAlignNone = 0,
    kAlignLeft = 1,           // "Do lewej"
    kAlignRight = 2,          // "Do prawej"
    kAlignCentreColumn = 3,   // "Wyśrodkuj w pionie": centred on one vertical line
    kAlignTop = 4,            // "Do góry"
    kAlignBottom = 5,         // "Do dołu"
    kAlignCentreRow = 6,      // "Wyśrodkuj w poziomie": centred on one horizontal line
    kSpaceHorizontally = 7,   // "Równo w poziomie"
    kSpaceVertically = 8,     // "Równo w pionie"
    kSizeNarrowest = 9,       // "Do najwęższego"
    kSizeWidest = 10,         // "Do najszerszego"
    kSizeLowest = 11,         // "Do najniższego"
    kSizeHighest = 12,        // "Do najwyższego"
    kBringToFront = 13,       // "Na górę"
    kSendToBack = 14,         // "Na dół"
    kSizeSameWidth = 15,      // "Równa szerokość"
    kSizeSameHeight = 16,     // "Równa wysokość"
};

// The align and size modes move or size the items against ref (or their union when ref is
// null); the spacing and the narrowest to highest modes sort the list by their key first. Other
// modes (stacking included) change nothing.
void AlignRects(int mode, std::vector<AlignItem>& items, const DRect* ref);

} // namespace kalvero::design
