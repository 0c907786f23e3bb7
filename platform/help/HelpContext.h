#pragma once
// F1: the help context of the focused widget, or of the nearest widget above it (across
// windows) that has one; 0, the contents, when none has.
#include <functional>

class QObject;
class QWidget;

namespace platform::help {

void SetHelpContext(QWidget* widget, int context);
// The context F1 asks for at `widget`.
int HelpContextAt(const QWidget* widget);
// Installs F1 for the whole application: `show` receives the context. The filter returned
// belongs to `app` (the QApplication); deleting it removes F1.
QObject* InstallF1(QObject* app, std::function<void(int context)> show);

} // namespace platform::help
