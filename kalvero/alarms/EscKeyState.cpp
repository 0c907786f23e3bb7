#include "kalvero/alarms/EscKeyState.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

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
        delivering_ = true;
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
        delivering_ = false;
    }
    return held_;
}

bool TEscKeyState::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && !key->isAutoRepeat())
            held_ = event->type() == QEvent::KeyPress;
        return delivering_;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ShortcutOverride:
    // Timers would run the main window's tick inside the loop, which changes the very list
    // being walked; a skipped tick comes again with the next interval.
    case QEvent::Timer:
        return delivering_;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kalvero
