#include "kalvero/frame/WindowFront.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

namespace kalvero {

namespace {

// The MDI frame a window lives in; null for a window of its own.
QMdiSubWindow* FrameOf(QWidget& window) { return qobject_cast<QMdiSubWindow*>(window.parentWidget()); }

} // namespace

void BringWindowToFront(QWidget* window)
{
    if (!window)
        return;
    if (QMdiSubWindow* frame = FrameOf(*window)) {
        frame->show();
        if (QMdiArea* area = frame->mdiArea())
            area->setActiveSubWindow(frame);
        return;
    }
    window->show();
    window->raise();
    window->activateWindow();
}

void RestoreWindowToFront(QWidget* window)
{
    if (!window)
        return;
    QWidget* shown = FrameOf(*window) ? static_cast<QWidget*>(FrameOf(*window)) : window;
    if (shown->isMinimized())
        shown->showNormal();
    BringWindowToFront(window);
}

} // namespace kalvero
