#pragma once
// Bringing one of the program's windows forward, in one place: the main window's commands and
// its "Okno" menu, and the screens' navigation buttons, show a window the same way.
class QWidget;

namespace kalvero {

// An MDI child: its frame is shown and made the area's active window. Any other window is
// shown, raised and activated. Nothing for no window.
void BringWindowToFront(QWidget* window);

// A window that opens by itself (an alarm): shown and raised, the keyboard left with the window
// the user is typing in. The window carries Qt::WA_ShowWithoutActivating from its construction
// (it is read when the native window is made). Qt closes the program's open menus and lists
// whenever a window is shown: while one is open the window waits for it to close, at most about
// 3 s; then it closes the menu at a moment free of clicks and keys in it, and is shown.
void ShowWithoutFocus(QWidget* window);
// A window waiting to be shown by ShowWithoutFocus no longer is (it was closed meanwhile).
void CancelShowWithoutFocus(QWidget* window);

// A window that stays on top of every other (the alarm pop-up, Qt::WindowStaysOnTopHint) stays
// above the program's windows also where no window manager keeps it there: without one, the X
// server puts each window mapped or raised last on top. While it is shown it is raised again
// after any other window of the program is shown or raised.
void KeepAboveTheProgramsWindows(QWidget* window);

// As the "Okno" menu shows a window: a minimised one is restored to its normal size first,
// so the user sees it, then brought forward.
void RestoreWindowToFront(QWidget* window);

} // namespace kalvero
