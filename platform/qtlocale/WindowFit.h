#pragma once
// Windows open wide enough for what they show in Polish, which runs longer than the English
// that Qt's own dialogs were sized for.
class QApplication;

namespace platform {

// From now on every top-level window of the application opens at least as wide as its caption
// needs in a window manager's title bar (message boxes and Qt's own dialogs included), and Qt's
// file dialogs open with their columns and places wide enough for their titles.
void installWindowFit(QApplication& app);

} // namespace platform
