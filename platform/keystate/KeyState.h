#pragma once
// Whether a key is down at this moment on the keyboard itself, not as the program's own key
// events tell it: a press seen by the program whose release went to another program (or to no
// window) is not down, and a key pressed while another program has the keyboard is.
// GUI thread only.
#include <optional>

namespace platform {

// Whether Escape is held down now. Nothing when the platform tells no key state (offscreen,
// Wayland, no connection to the display): the caller then goes by the key events it saw.
std::optional<bool> escapeKeyDown();

} // namespace platform
