#include "kalvero/views/MdiChildFrame.h"

#include <QCloseEvent>

namespace kalvero {

TMdiChildFrame::TMdiChildFrame(QWidget* window)
{
    setWidget(window);
    // Never closed, so never deleted on a close either.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

void TMdiChildFrame::closeEvent(QCloseEvent* event)
{
    // Not passed on: the frame would close the window inside it and keep itself.
    event->ignore();
    showMinimized();
}

} // namespace kalvero
