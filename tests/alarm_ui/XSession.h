#pragma once
// A real X session for the tests that depend on a window manager's focus, stacking and
// placement: Xvfb on a free display with openbox (which focuses every new window unless told
// not to), or with no window manager at all, and a connection of the test's own that types and
// clicks through XTEST, plays another program (a window of its own, a grab of the keyboard) and
// asks the server what it did. No sleeps: the window manager is waited for with a request it
// must answer in turn.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/peers/Peers.h"

namespace test_support {

class XSession {
public:
    // The programs a session needs that are not on PATH, space-separated; empty when none is.
    static std::string MissingPrograms();
    struct Options {
        int width = 1024, height = 768;
        bool windowManager = true; // openbox; without it the server alone stacks and places
    };
    // Starts the server and the window manager; null with *error when either fails.
    static std::unique_ptr<XSession> Start(std::string* error, Options options);
    static std::unique_ptr<XSession> Start(std::string* error) { return Start(error, Options()); }
    ~XSession();

    const std::string& Display() const { return display_; }

private:
    XSession() = default;
    peers::TempDir home_;
    std::unique_ptr<peers::Process> server_, wm_;
    std::string display_;
};

// The test's own connection to the session's server.
class XProbe {
public:
    explicit XProbe(const std::string& display);
    ~XProbe();
    XProbe(const XProbe&) = delete;
    XProbe& operator=(const XProbe&) = delete;

    bool Connected() const { return conn_ != nullptr; }
    // True once a window manager runs and has answered a request.
    bool WaitForWindowManager(std::chrono::milliseconds timeout);
    // Asks the window manager for frame extents and waits for its answer: everything it was
    // asked before (mapping a window, and the focus it gave it) is done by then.
    bool RoundTripWindowManager(std::chrono::milliseconds timeout);
    // Whether `window` is mapped and its ancestors are too, now; WaitViewable waits for it
    // (without turning the program's event loop).
    bool Viewable(xcb_window_t window);
    bool WaitViewable(xcb_window_t window, std::chrono::milliseconds timeout);

    // The window that has the keyboard focus now.
    xcb_window_t InputFocus();
    // The managed top-level windows, bottom first (_NET_CLIENT_LIST_STACKING).
    std::vector<xcb_window_t> Stacking();
    // The children of the root window as the server stacks them, bottom first: without a
    // window manager, the programs' top-level windows themselves.
    std::vector<xcb_window_t> RootChildren();
    // The middle of `window` on the screen.
    bool CentreOf(xcb_window_t window, int* x, int* y);
    // What `window` takes of the screen with the frame a window manager put around it (its
    // ancestor that is a child of the root), in root coordinates; false when it is not there.
    bool OuterRect(xcb_window_t window, int* x, int* y, int* width, int* height);

    // Presses and releases the key of each character (plain lowercase letters), then waits
    // until the server has taken them.
    void Type(const std::string& text);
    void Key(uint32_t keysym);
    // The key with Shift held.
    void ShiftKey(uint32_t keysym);
    // Only the press, or only the release, of a key.
    void KeyDown(uint32_t keysym);
    void KeyUp(uint32_t keysym);
    void Click(int x, int y);

    // Another program's window: mapped, and given the keyboard's focus.
    xcb_window_t FocusOwnWindow();
    // Another program takes the whole keyboard, and lets it go.
    bool GrabKeyboard();
    void UngrabKeyboard();

private:
    xcb_atom_t Atom(const char* name);
    xcb_keycode_t KeycodeOf(uint32_t keysym);
    void Sync();

    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_window_t own_ = 0;
};

} // namespace test_support
