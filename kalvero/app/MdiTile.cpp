#include "kalvero/app/MdiTile.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>

namespace kalvero {

void TileHorizontally(QMdiArea& area)
{
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : area.subWindowList(QMdiArea::CreationOrder))
        if (w->isVisible() && !w->isMinimized())
            windows.append(w);
    if (windows.isEmpty())
        return;
    const QRect space = area.viewport()->rect();
    const int n = static_cast<int>(windows.size());
    const int height = std::max(1, space.height() / n);
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* w = windows[i];
        if (w->isMaximized())
            w->showNormal();
        // The last strip takes what the division left over.
        const int top = space.top() + i * height;
        const int h = i == n - 1 ? space.bottom() + 1 - top : height;
        w->setGeometry(space.left(), top, space.width(), h);
    }
}

} // namespace kalvero
