#pragma once
// The end of a program that asks nothing more (an end signal): the loops of its modal boxes and
// dialogs are ended as if the user had pressed Esc, so whatever opened them goes on to its end.

namespace platform {

// Ends the loops of every modal box and dialog open (rejected, as by Esc), the top one first.
void closeModalWidgets();

} // namespace platform
