#include "kalvero/views/MdiChildFrame.h"

#include <utility>

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QWindowStateChangeEvent>

namespace kalvero {

TMdiChildFrame::TMdiChildFrame(QWidget* window)
{
    setWidget(window);
    // Never closed, so never deleted on a close either.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Ctrl+F4 closes an MDI child, as the users know it; on X11 Qt binds only Ctrl+W to the
    // frame's close. The menu names the first.
    const QKeySequence ctrlF4(Qt::CTRL | Qt::Key_F4);
    for (QAction* a : systemMenu() ? systemMenu()->actions() : QList<QAction*>())
        if (a->shortcuts() == QKeySequence::keyBindings(QKeySequence::Close) && !a->shortcuts().contains(ctrlF4))
            a->setShortcuts(QList<QKeySequence>{ctrlF4} + a->shortcuts());
}

void TMdiChildFrame::closeEvent(QCloseEvent* event)
{
    // Not passed on: the frame would close the window inside it and keep itself.
    event->ignore();
    showMinimized();
}

void TMdiChildFrame::changeEvent(QEvent* event)
{
    ++stateChanges_;
    QMdiSubWindow::changeEvent(event);
    --stateChanges_;
    if (event->type() != QEvent::WindowStateChange)
        return;
    // Qt forgets that a minimised frame was maximised; the table, maximised when the
    // configuration opens, would come back at the small size it was made with.
    if (isMinimized()) {
        if (static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMaximized)
            maximiseOnRestore_ = true;
        return;
    }
    // Only once the outermost change is done: the restore sets the frame's old geometry last,
    // after the nested ones.
    if (stateChanges_ == 0 && std::exchange(maximiseOnRestore_, false) && !isMaximized())
        showMaximized();
}

} // namespace kalvero
