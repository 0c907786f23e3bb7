#include "kalvero/frame/WindowFront.h"

#include <QApplication>
#include <QEvent>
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

constexpr char kKeptAbove[] = "kalvero_kept_above";

// Raises its window after another top-level window is shown or raised. Raised from the event
// loop: a window's show event comes before it is mapped, and the raise must follow the map.
class TKeepAbove final : public QObject {
public:
    explicit TKeepAbove(QWidget* window) : QObject(window), window_(window)
    {
        setObjectName(kKeptAbove);
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((event->type() == QEvent::Show || event->type() == QEvent::ZOrderChange) && watched != window_ &&
            watched->isWidgetType() && !queued_) {
            const auto* other = static_cast<QWidget*>(watched);
            // Menus, lists and tool tips are above it only while they are open.
            if (other->isWindow() && !(other->windowType() == Qt::Popup || other->windowType() == Qt::ToolTip) &&
                window_->isVisible()) {
                queued_ = true;
                QTimer::singleShot(0, this, [this] {
                    queued_ = false;
                    if (window_->isVisible())
                        window_->raise();
                });
            }
        }
        return false;
    }

private:
    QWidget* window_;
    bool queued_ = false;
};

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

void KeepAboveTheProgramsWindows(QWidget* window)
{
    if (window && !window->findChild<QObject*>(kKeptAbove, Qt::FindDirectChildrenOnly))
        new TKeepAbove(window);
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
