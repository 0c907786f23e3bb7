#pragma once
// The window menu's arrangements of the MDI children ("Ok&no").
class QMdiArea;

namespace kalvero {

// "Sąsiadująco": the MDI children one above the other, each as wide as the area.
void TileHorizontally(QMdiArea& area);

// "&Kaskada": the children from the back to the front, each one title bar lower and further
// right than the one behind it, all of one size: as large as the area allows after the
// offsets, never smaller than half the area. When more windows are open than offsets fit into
// that, the cascade starts again at the top left. The stacking order stays as it was.
void CascadeWindows(QMdiArea& area);

} // namespace kalvero
