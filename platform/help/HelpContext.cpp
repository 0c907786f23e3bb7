/*
 * Attaches help context numbers to widgets as a dynamic property and looks them up by walking up
 * the parent chain. An unmodified F1 press, caught by an application-wide event filter, passes the
 * context of the receiving widget to a callback.
 */
#include "platform/help/HelpContext.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVariant>
#include <QWidget>

namespace platform::help {

namespace {

constexpr const char* kProperty = "helpContext";

class F1Filter : public QObject {
public:
    F1Filter(QObject* parent, std::function<void(int)> show) : QObject(parent), show_(std::move(show)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Other events and non-widget receivers pass through untouched.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
            return false;
        // Taken at its first delivery (the focus widget), so its parents never see it.
        if (key->isAutoRepeat())
            return false;
        show_(HelpContextAt(static_cast<QWidget*>(watched)));
        return true;
    }

private:
    std::function<void(int)> show_;
};

} // namespace

void SetHelpContext(QWidget* widget, int context)
{
    if (widget)
        widget->setProperty(kProperty, context);
}

int HelpContextAt(const QWidget* widget)
{
    // The first widget that has the property wins, even when its value is 0.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property(kProperty);
        if (v.isValid())
            return v.toInt();
    }
    return 0;
}

QObject* InstallF1(QObject* app, std::function<void(int)> show)
{
    auto* filter = new F1Filter(app, std::move(show));
    app->installEventFilter(filter);
    return filter;
}

} // namespace platform::help
