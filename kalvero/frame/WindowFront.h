#pragma once
// Bringing one of the program's windows forward, in one place: the main window's commands and
// its "Okno" menu, and the screens' navigation buttons, show a window the same way.
class QWidget;

namespace kalvero {

// An MDI child: its frame is shown and made the area's active window. Any other window is
// shown, raised and activated. Nothing for no window.
void BringWindowToFront(QWidget* window);

// As the "Okno" menu shows a window: a minimised one is restored to its normal size first,
// so the user sees it, then brought forward.
void RestoreWindowToFront(QWidget* window);

} // namespace kalvero
