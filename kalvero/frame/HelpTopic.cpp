/*
 * Keeps one process-wide help handler. ShowHelpTopic calls it with a topic number, and whether it
 * is set decides if help buttons and actions are enabled.
 */
#include "kalvero/frame/HelpTopic.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>

#include "kalvero/frame/ShellParts.h"
#include "platform/help/HelpContext.h"

namespace kalvero {

namespace {

// A function-local static, so the handler exists before any caller at start-up needs it.
std::function<void(int)>& Handler()
{
    static std::function<void(int)> handler;
    return handler;
}

// The control's own tooltip stays while there is help.
template <class Control>
void Enable(Control* c)
{
    const QString why = QString::fromUtf8(kNotAvailableYet);
    c->setEnabled(HelpAvailable());
    if (!HelpAvailable())
        c->setToolTip(why);
    else if (c->toolTip() == why)
        c->setToolTip(QString());
}

} // namespace

void SetHelpHandler(std::function<void(int)> handler)
{
    static bool f1 = false;
    // F1 is installed once, on the first non-empty handler given while an application exists.
    // Clearing the handler later leaves F1 installed, and ShowHelpTopic then does nothing.
    if (handler && !f1 && QCoreApplication::instance()) {
        platform::help::InstallF1(QCoreApplication::instance(), ShowHelpTopic);
        f1 = true;
    }
    Handler() = std::move(handler);
}

bool HelpAvailable() { return Handler() != nullptr; }

void ShowHelpTopic(int topic)
{
    if (Handler())
        Handler()(topic);
}

void SetWindowHelp(QWidget* window, int topic) { platform::help::SetHelpContext(window, topic); }

void EnableHelp(QAbstractButton* button) { Enable(button); }

void EnableHelp(QAction* action) { Enable(action); }

} // namespace kalvero
