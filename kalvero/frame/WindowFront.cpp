#include "kalvero/frame/WindowFront.h"

#include <QApplication>
#include <QElapsedTimer>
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

// How long a window opening by itself waits for an open menu or list. Qt closes them whenever a
// window of the program (not a tool window) is shown, so the window waits while the user may be
// choosing in it, then closes it at a quiet moment: no mouse button held and no input to it just
// before, so that a click on an item acts (on its release) before the menu goes. The window is
// shown within the limit whatever the menu's state.
constexpr qint64 kMenuGraceMs = 1000;
constexpr qint64 kMenuQuietMs = 300;
constexpr qint64 kMenuLimitMs = 3000;
constexpr int kMenuTickMs = 50;

bool IsInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

void CloseMenus()
{
    // Each close takes one level (a submenu, then its menu); a popup that refuses must not hang.
    for (int level = 0; level < 32; ++level) {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup)
            return;
        popup->close();
    }
}

// Shows its window once no menu or list of the program is open, closing one left open as above;
// goes with it.
class TShowAfterMenus final : public QObject {
public:
    explicit TShowAfterMenus(QWidget* window) : QObject(window), window_(window)
    {
        setObjectName(kWaitingShow);
        waited_.start();
        qApp->installEventFilter(this);
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, timer] {
            if (QApplication::activePopupWidget()) {
                const qint64 waited = waited_.elapsed();
                const bool busy = QGuiApplication::mouseButtons() != Qt::NoButton ||
                                  (lastInput_ >= 0 && waited - lastInput_ < kMenuQuietMs);
                if (waited < kMenuGraceMs || (busy && waited < kMenuLimitMs))
                    return;
                CloseMenus();
            }
            timer->stop();
            // Waits no more from now on, whenever the deferred delete comes.
            setObjectName(QString());
            qApp->removeEventFilter(this);
            deleteLater();
            ShowAndRaise(window_);
        });
        timer->start(kMenuTickMs);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (IsInput(event->type()) && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window()->windowType() == Qt::Popup)
            lastInput_ = waited_.elapsed();
        return false;
    }

private:
    QWidget* window_;
    QElapsedTimer waited_;
    qint64 lastInput_ = -1; // ms into the wait of the last input to a menu or list, -1: none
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
