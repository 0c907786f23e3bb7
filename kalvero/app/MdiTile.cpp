#include "kalvero/app/MdiTile.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QStyleOptionTitleBar>

#include <algorithm>

namespace kalvero {

namespace {

// The children an arrangement moves: hidden (closed) and minimised ones stay where they are.
QList<QMdiSubWindow*> Arranged(QMdiArea& area, QMdiArea::WindowOrder order)
{
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : area.subWindowList(order))
        if (w->isVisible() && !w->isMinimized())
            windows.append(w);
    return windows;
}

} // namespace

void TileHorizontally(QMdiArea& area)
{
    const QList<QMdiSubWindow*> windows = Arranged(area, QMdiArea::CreationOrder);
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

void CascadeWindows(QMdiArea& area)
{
    const QList<QMdiSubWindow*> windows = Arranged(area, QMdiArea::StackingOrder);
    if (windows.isEmpty())
        return;
    const QRect space = area.viewport()->rect();
    // One step is a title bar and the frame, so that every title shows above the window in
    // front of it.
    QMdiSubWindow* first = windows.front();
    QStyleOptionTitleBar option;
    option.initFrom(first);
    const int title = first->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, first);
    const int frame = first->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, first);
    const int step = std::max(8, title + frame);
    const int n = static_cast<int>(windows.size());
    // As many offsets as leave each window at least half the area.
    const int fit = 1 + std::min(space.width(), space.height()) / 2 / step;
    const int k = std::clamp(n, 1, fit);
    const QSize size(space.width() - (k - 1) * step, space.height() - (k - 1) * step);
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* w = windows[i];
        if (w->isMaximized())
            w->showNormal();
        const int offset = (i % k) * step;
        w->setGeometry(QRect(space.topLeft() + QPoint(offset, offset), size));
    }
}

} // namespace kalvero
