#pragma once
// Windows open wide enough for what they show in Polish, which runs longer than the English
// that Qt's own dialogs were sized for, and wholly on the screen they open on.
#include <QRect>

class QApplication;

namespace platform {

// From now on every top-level window of the application opens at least as wide as its caption
// needs in a window manager's title bar (message boxes and Qt's own dialogs included), Qt's
// file dialogs open with their columns and places wide enough for their titles, and every
// window opens with its frame wholly within its screen's free area, wherever the program or the
// window manager put it: moved up and left, and made smaller only where it cannot fit. Once
// open, a window stays where the user moves it.
void installWindowFit(QApplication& app);

// Where a window's `frame` stands wholly in `area`: moved by as little as it takes, its size
// cut to the area's only where it is larger.
QRect FrameOnScreen(const QRect& frame, const QRect& area);

} // namespace platform
