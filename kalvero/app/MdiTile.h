#pragma once
// "Sąsiadująco": the MDI children one above the other, each as wide as the area.
class QMdiArea;

namespace kalvero {

void TileHorizontally(QMdiArea& area);

} // namespace kalvero
