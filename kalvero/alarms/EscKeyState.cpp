#include "kalvero/alarms/EscKeyState.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

#include "platform/eventpass/EventPass.h"
#include "platform/keystate/KeyState.h"

namespace kalvero {

TEscKeyState::TEscKeyState(QObject* parent) : QObject(parent)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

TEscKeyState::~TEscKeyState()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool TEscKeyState::Held()
{
    if (!delivering_) {
        const platform::EventPass pass;
        delivering_ = true;
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
        delivering_ = false;
        // Before the pass ends, so the input comes ahead of a box that waited for the end.
        PostHeld();
    }
    return HeldNow();
}

bool TEscKeyState::HeldNow() const
{
    if (const std::optional<bool> down = platform::escapeKeyDown())
        return *down;
    // A window gone takes its press along (it may have been deleted before its hide came).
    if (held_ && pressedInWindow_ && !pressedWindow_ && !pressedWidget_)
        return false;
    return held_;
}

void TEscKeyState::Forget()
{
    held_ = false;
    pressedWindow_ = nullptr;
    pressedWidget_ = nullptr;
    pressedInWindow_ = false;
}

void TEscKeyState::Follow(QObject* watched, const QEvent& event)
{
    switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto& key = static_cast<const QKeyEvent&>(event);
        if (key.key() != Qt::Key_Escape)
            return;
        if (event.type() == QEvent::KeyPress) {
            // A press comes to the window and then to its widget. A repeated press says the key
            // is still down, wherever it lands now.
            held_ = true;
            if (auto* window = qobject_cast<QWindow*>(watched)) {
                pressedWindow_ = window;
            } else if (watched->isWidgetType()) {
                pressedWidget_ = static_cast<QWidget*>(watched)->window();
                if (QWindow* handle = static_cast<QWidget*>(pressedWidget_.data())->windowHandle())
                    pressedWindow_ = handle;
            }
            pressedInWindow_ = pressedWindow_ || pressedWidget_;
        } else if (!key.isAutoRepeat()) {
            Forget();
        }
        return;
    }
    // The release of a press goes to the window that has the keyboard then: once the program
    // has lost it, or the window that took the press lost it or is gone (Esc closed it), the
    // release may land on another program or on no window, and the program would take Esc as
    // held until the next release.
    case QEvent::ApplicationStateChange:
        if (static_cast<const QApplicationStateChangeEvent&>(event).applicationState() != Qt::ApplicationActive)
            Forget();
        return;
    case QEvent::ApplicationDeactivate:
        Forget();
        return;
    case QEvent::FocusOut: // a window's, not a widget's within it
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
    case QEvent::Close:
        if (held_ && ((watched == pressedWindow_ && event.type() != QEvent::WindowDeactivate) ||
                      (watched == pressedWidget_ && event.type() != QEvent::FocusOut)))
            Forget();
        return;
    default:
        return;
    }
}

void TEscKeyState::Hold(QObject* receiver, const QEvent& event)
{
    input_.push_back({receiver, std::unique_ptr<QEvent>(event.clone())});
}

void TEscKeyState::PostHeld()
{
    for (HeldEvent& h : std::exchange(input_, {}))
        if (h.receiver)
            QCoreApplication::postEvent(h.receiver.data(), h.event.release());
}

bool TEscKeyState::eventFilter(QObject* watched, QEvent* event)
{
    Follow(watched, *event);
    if (!delivering_)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            // The loop's own key: it answers Held(), and goes no further.
            return true;
        }
        Hold(watched, *event);
        return true;
    }
    case QEvent::ShortcutOverride:
        // Esc is never taken as a shortcut during the pass: it must come as the key press.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    // A key matched to a shortcut reaches its action as this event, not as a key press.
    case QEvent::Shortcut:
        Hold(watched, *event);
        return true;
    // Timers would run the main window's tick inside the loop, which changes the very list
    // being walked; a skipped tick comes again with the next interval.
    case QEvent::Timer:
        return true;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kalvero
