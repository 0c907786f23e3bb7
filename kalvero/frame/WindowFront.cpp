#include "kalvero/frame/WindowFront.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QWidget>

namespace kalvero {

namespace {

// The MDI frame a window lives in; null for a window of its own.
QMdiSubWindow* FrameOf(QWidget& window) { return qobject_cast<QMdiSubWindow*>(window.parentWidget()); }

constexpr char kWaitingShow[] = "kalvero_show_after_menus";

void ShowAndRaise(QWidget* window)
{
    window->show();
    // Shown without activation, a window manager may stack it beneath the focused window.
    window->raise();
}

// Shows its window once no menu or list of the program is open; goes with it.
class TShowAfterMenus final : public QObject {
public:
    explicit TShowAfterMenus(QWidget* window) : QObject(window), window_(window)
    {
        setObjectName(kWaitingShow);
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, timer] {
            if (QApplication::activePopupWidget())
                return;
            timer->stop();
            // Waits no more from now on, whenever the deferred delete comes.
            setObjectName(QString());
            deleteLater();
            ShowAndRaise(window_);
        });
        timer->start(50);
    }

private:
    QWidget* window_;
};

QObject* Waiting(QWidget* window) { return window->findChild<QObject*>(kWaitingShow, Qt::FindDirectChildrenOnly); }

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

void ShowWithoutFocus(QWidget* window)
{
    if (!window || Waiting(window))
        return;
    if (!window->isVisible() && QApplication::activePopupWidget())
        new TShowAfterMenus(window);
    else
        ShowAndRaise(window);
}

void CancelShowWithoutFocus(QWidget* window)
{
    if (window)
        delete Waiting(window);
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
