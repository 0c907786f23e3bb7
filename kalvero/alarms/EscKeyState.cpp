#include "kalvero/alarms/EscKeyState.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

#include "platform/eventpass/EventPass.h"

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
    return held_;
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
    if (!delivering_) {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape && !key->isAutoRepeat())
                held_ = event->type() == QEvent::KeyPress;
        }
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            // The loop's own key: it answers Held(), and goes no further.
            if (!key->isAutoRepeat())
                held_ = event->type() == QEvent::KeyPress;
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
