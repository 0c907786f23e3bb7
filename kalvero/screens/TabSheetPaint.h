#pragma once
// Drawing a page of a screen window on any painter (the web view and screenshots use it).
class QPainter;

namespace kalvero {

class TPTabSheet;

// The page's visible elements: first those without a window of their own (labels, gauges,
// pictures, buttons) in z-order, then the windowed ones (grids, charts, sliders), each at its
// place and clipped to it. The page's background is left to the caller.
void PaintTabSheet(const TPTabSheet& page, QPainter& painter);

} // namespace kalvero
