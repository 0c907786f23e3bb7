/*
 * Checks designer component names: a name must match the identifier pattern and must not be used
 * by another screen window, for windows, or by a sibling under the same parent, for pages and
 * elements.
 */
#include "kalvero/screens/ComponentNames.h"

#include <QApplication>
#include <QRegularExpression>
#include <QWidget>

#include "kalvero/screens/DesignedWindow.h"

namespace kalvero {

namespace {

// Screen windows are the widgets a designer works on.
bool IsScreenWindow(const QObject& o) { return dynamic_cast<const TDesignedWindow*>(&o) != nullptr; }

} // namespace

bool ScreenWindowNameTaken(const QString& name, const QWidget* self)
{
    // Every widget of the application is scanned, so a screen window anywhere counts; the
    // comparison is case-sensitive.
    for (QWidget* w : QApplication::allWidgets())
        if (w != self && IsScreenWindow(*w) && w->objectName() == name)
            return true;
    return false;
}

std::optional<QString> RefusedComponentName(const QObject& component, const QString& name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!identifier.match(name).hasMatch())
        return QStringLiteral("\"%1\" nie jest poprawną nazwą komponentu").arg(name);
    bool taken = false;
    // A component that is no window and has no parent never finds its name taken.
    if (IsScreenWindow(component))
        taken = ScreenWindowNameTaken(name, static_cast<const QWidget*>(&component));
    else if (const QObject* parent = component.parent())
        for (const QObject* sibling : parent->children())
            taken = taken || (sibling != &component && sibling->objectName() == name);
    if (taken)
        return QStringLiteral("Komponent o nazwie %1 już istnieje").arg(name);
    return std::nullopt;
}

} // namespace kalvero
