#pragma once
// The component names of screen windows, pages and elements: navigation buttons and the web
// view find windows and pages by them, so they must stay names and stay unique.
#include <optional>

#include <QString>

class QObject;
class QWidget;

namespace kalvero {

// True when a screen window other than self is named name.
bool ScreenWindowNameTaken(const QString& name, const QWidget* self);

// Why a screen window, page or element may not take this name (not a component name: a letter
// or "_", then letters, digits and "_"; or one that another window or sibling has), or nothing
// when it may.
std::optional<QString> RefusedComponentName(const QObject& component, const QString& name);

} // namespace kalvero
