/*
 * Runs a headless X server for UI tests and inspects and drives it over XCB. XSession::Start
 * launches Xvfb, reads the display number it prints and, if asked, starts openbox under a private
 * home, waiting through an XProbe until the window manager both advertises itself and answers a
 * request. XProbe holds one connection and its screen's root window; each query wraps its reply in
 * Reply so it is freed on every return path. Input is faked through the XTEST extension, and each
 * faking method ends with Sync so the server has handled the input before the call returns.
 */
#include "tests/alarm_ui/XSession.h"

#include <poll.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace test_support {

namespace {

using Clock = std::chrono::steady_clock;

// Owns one XCB reply and frees it with std::free when it leaves scope; a failed request yields
// null, which tests false. Copying is deleted so each reply is freed exactly once.
template <class T>
struct Reply {
    T* p = nullptr;
    explicit Reply(T* r) : p(r) {}
    ~Reply() { std::free(p); }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// Clamped at 0 so poll never receives a negative timeout, which would mean wait forever; a
// deadline passed 30 ms ago gives 0.
int MsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

// Space-separated names of the needed programs that are not found, e.g. "Xvfb openbox" when both
// are absent, empty when both are present.
std::string XSession::MissingPrograms()
{
    std::string missing;
    for (const char* program : {"Xvfb", "openbox"})
        if (!peers::HaveProgram(program))
            missing += std::string(missing.empty() ? "" : " ") + program;
    return missing;
}

// error must be non-null; it is filled on every failure, which returns null. With windowManager
// off the session has only the server.
std::unique_ptr<XSession> XSession::Start(std::string* error, Options options)
{
    std::unique_ptr<XSession> s(new XSession());
    // The server takes the first free display and names it on the descriptor given.
    const std::string screen = std::to_string(options.width) + "x" + std::to_string(options.height) + "x24";
    // -displayfd 1 makes Xvfb pick a free display and write its number to stdout; -noreset keeps
    // the server from resetting when its last client leaves. The screen is 24-bit, e.g.
    // "1024x768x24".
    s->server_ = peers::Process::Start({"Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp",
                                        "-noreset"});
    std::string number;
    // The first output line beginning with a digit, within 10 s, is the display number: "3" gives
    // display ":3".
    if (!s->server_ ||
        !s->server_->WaitForLine([](const std::string& l) { return !l.empty() && std::isdigit(uint8_t(l[0])); },
                                 10000, &number)) {
        *error = "Xvfb did not start: " + (s->server_ ? s->server_->err() : std::string("no process"));
        return nullptr;
    }
    s->display_ = ":" + number;
    if (!options.windowManager)
        return s;
    // openbox with its default settings, whatever the user running the tests has configured.
    const std::string home = s->home_.path().string();
    // HOME and the XDG folders all point into the session's own home_, so no user configuration or
    // cache is read or written.
    s->wm_ = peers::Process::Start({"env", "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                                    "XDG_CACHE_HOME=" + home + "/cache", "XDG_DATA_HOME=" + home + "/data",
                                    "DISPLAY=" + s->display_, "openbox", "--sm-disable"});
    // The probe is a separate client; failing to connect counts as openbox not starting.
    XProbe probe(s->display_);
    if (!s->wm_ || !probe.Connected() || !probe.WaitForWindowManager(std::chrono::seconds(10))) {
        *error = "openbox did not start on " + s->display_ + ": " + (s->wm_ ? s->wm_->err() : std::string("no process"));
        return nullptr;
    }
    return s;
}

XSession::~XSession()
{
    // The window manager is stopped before the server it is connected to.
    wm_.reset();
    server_.reset();
}

XProbe::XProbe(const std::string& display)
{
    int screen = 0;
    xcb_connection_t* c = xcb_connect(display.c_str(), &screen);
    // On a failed connection conn_ is never set, so the destructor and later queries see no
    // connection.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    conn_ = c;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn_));
    // xcb_connect reports the screen named by the display string; the roots iterator is advanced
    // that many times to reach its root.
    for (int i = 0; i < screen; ++i)
        xcb_screen_next(&it);
    root_ = it.data->root;
}

XProbe::~XProbe()
{
    if (conn_)
        xcb_disconnect(conn_);
}

std::vector<xcb_window_t> XProbe::RootChildren()
{
    // The root's direct children in stacking order, bottom first; empty if the query fails.
    Reply<xcb_query_tree_reply_t> r(xcb_query_tree_reply(conn_, xcb_query_tree(conn_, root_), nullptr));
    if (!r)
        return {};
    const xcb_window_t* first = xcb_query_tree_children(r.p);
    return {first, first + xcb_query_tree_children_length(r.p)};
}

// Climbs parents until the one just below the root, so under a reparenting window manager the
// frame is measured rather than the client window.
bool XProbe::OuterRect(xcb_window_t window, int* x, int* y, int* width, int* height)
{
    xcb_window_t outer = window;
    for (;;) {
        Reply<xcb_query_tree_reply_t> r(xcb_query_tree_reply(conn_, xcb_query_tree(conn_, outer), nullptr));
        if (!r)
            return false;
        if (r->parent == root_ || r->parent == XCB_WINDOW_NONE)
            break;
        outer = r->parent;
    }
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, outer), nullptr));
    if (!g)
        return false;
    // A child of the root: its position is on the screen, the border around it.
    *x = g->x;
    *y = g->y;
    *width = g->width + 2 * g->border_width;
    *height = g->height + 2 * g->border_width;
    return true;
}

// Created once per probe and kept; override-redirect so no window manager moves or refocuses it.
// Focus reverts to PointerRoot if the window goes away.
xcb_window_t XProbe::FocusOwnWindow()
{
    if (!own_) {
        own_ = xcb_generate_id(conn_);
        // Left alone by a window manager: the test says where the focus goes.
        const uint32_t values[] = {1};
        xcb_create_window(conn_, XCB_COPY_FROM_PARENT, own_, root_, 0, 0, 40, 40, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(conn_, own_);
    }
    // Viewable before it can take the focus.
    WaitViewable(own_, std::chrono::seconds(5));
    xcb_set_input_focus(conn_, XCB_INPUT_FOCUS_POINTER_ROOT, own_, XCB_CURRENT_TIME);
    Sync();
    return own_;
}

bool XProbe::GrabKeyboard()
{
    // An active grab on the root with asynchronous pointer and keyboard; true only when the server
    // reports success.
    Reply<xcb_grab_keyboard_reply_t> r(xcb_grab_keyboard_reply(
        conn_,
        xcb_grab_keyboard(conn_, 0, root_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr));
    return r && r->status == XCB_GRAB_STATUS_SUCCESS;
}

void XProbe::UngrabKeyboard()
{
    xcb_ungrab_keyboard(conn_, XCB_CURRENT_TIME);
    Sync();
}

xcb_atom_t XProbe::Atom(const char* name)
{
    Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, uint16_t(std::strlen(name)), name), nullptr));
    // only_if_exists is 0, so a missing atom is created; a failed reply gives XCB_ATOM_NONE.
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

void XProbe::Sync()
{
    // A round trip: the reply arrives only after the server has processed every earlier request on
    // this connection, so those requests have taken effect when this returns.
    std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
}

bool XProbe::WaitForWindowManager(std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    // The window manager sets this root property to one window id; the value length is in bytes,
    // so 4 means one id is present. Checked every 5 ms.
    const xcb_atom_t check = Atom("_NET_SUPPORTING_WM_CHECK");
    for (;;) {
        Reply<xcb_get_property_reply_t> r(
            xcb_get_property_reply(conn_, xcb_get_property(conn_, 0, root_, check, XCB_ATOM_WINDOW, 0, 1), nullptr));
        if (r && xcb_get_property_value_length(r.p) == 4)
            break;
        if (Clock::now() >= deadline)
            return false;
        ::poll(nullptr, 0, 5);
    }
    // Managing the windows it found at start, it has not yet answered requests.
    return RoundTripWindowManager(std::chrono::milliseconds(MsLeft(deadline)));
}

bool XProbe::RoundTripWindowManager(std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    const xcb_atom_t extents = Atom("_NET_FRAME_EXTENTS");
    // A window of its own for each round trip: a late answer to an earlier one is not taken.
    const xcb_window_t asker = xcb_generate_id(conn_);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(conn_, XCB_COPY_FROM_PARENT, asker, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    xcb_client_message_event_t ask{};
    ask.response_type = XCB_CLIENT_MESSAGE;
    ask.format = 32;
    ask.window = asker;
    ask.type = Atom("_NET_REQUEST_FRAME_EXTENTS");
    bool answered = false;
    // The request is resent every 200 ms until answered, the connection fails or the deadline
    // passes.
    while (!answered && !xcb_connection_has_error(conn_) && Clock::now() < deadline) {
        // Asked again now and then: a window manager still starting drops what it is sent.
        xcb_send_event(conn_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&ask));
        xcb_flush(conn_);
        const auto again = std::min(deadline, Clock::now() + std::chrono::milliseconds(200));
        while (!answered && Clock::now() < again) {
            pollfd fd{xcb_get_file_descriptor(conn_), POLLIN, 0};
            ::poll(&fd, 1, MsLeft(again));
            while (xcb_generic_event_t* e = xcb_poll_for_event(conn_)) {
                // Masking with 0x7f drops the sent-event flag, so events delivered through
                // SendEvent are recognised too.
                if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                    auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
                    // The answer is the window manager writing _NET_FRAME_EXTENTS onto asker;
                    // other events are read and discarded.
                    answered |= p->window == asker && p->atom == extents && p->state == XCB_PROPERTY_NEW_VALUE;
                }
                std::free(e);
            }
        }
    }
    xcb_destroy_window(conn_, asker);
    xcb_flush(conn_);
    return answered;
}

bool XProbe::Viewable(xcb_window_t window)
{
    Reply<xcb_get_window_attributes_reply_t> r(
        xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, window), nullptr));
    return r && r->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool XProbe::WaitViewable(xcb_window_t window, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // Checked at least once, so a zero timeout still reports a window that is already
        // viewable. Polls every 2 ms.
        if (Viewable(window))
            return true;
        if (Clock::now() >= deadline)
            return false;
        ::poll(nullptr, 0, 2);
    }
}

xcb_window_t XProbe::InputFocus()
{
    Reply<xcb_get_input_focus_reply_t> r(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
    return r ? r->focus : xcb_window_t(XCB_WINDOW_NONE);
}

// The window manager's managed windows in stacking order, bottom first, up to 4096 entries; the
// byte length divided by 4 gives the count.
std::vector<xcb_window_t> XProbe::Stacking()
{
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        conn_, xcb_get_property(conn_, 0, root_, Atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, 0, 4096),
        nullptr));
    if (!r)
        return {};
    auto* first = static_cast<xcb_window_t*>(xcb_get_property_value(r.p));
    return {first, first + xcb_get_property_value_length(r.p) / 4};
}

// The centre of the window itself, not its frame, translated to root coordinates; false if either
// query fails.
bool XProbe::CentreOf(xcb_window_t window, int* x, int* y)
{
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, window), nullptr));
    if (!g)
        return false;
    Reply<xcb_translate_coordinates_reply_t> t(xcb_translate_coordinates_reply(
        conn_, xcb_translate_coordinates(conn_, window, root_, int16_t(g->width / 2), int16_t(g->height / 2)),
        nullptr));
    if (!t)
        return false;
    *x = t->dst_x;
    *y = t->dst_y;
    return true;
}

// Searches only the first keysym column of each keycode; returns 0 when nothing matches or the
// mapping query fails. count covers every keycode, e.g. min 8 and max 255 give 248.
xcb_keycode_t XProbe::KeycodeOf(uint32_t keysym)
{
    const xcb_setup_t* setup = xcb_get_setup(conn_);
    const uint8_t count = uint8_t(setup->max_keycode - setup->min_keycode + 1);
    Reply<xcb_get_keyboard_mapping_reply_t> r(xcb_get_keyboard_mapping_reply(
        conn_, xcb_get_keyboard_mapping(conn_, setup->min_keycode, count), nullptr));
    if (!r)
        return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r.p);
    for (int k = 0; k < count; ++k)
        if (syms[k * r->keysyms_per_keycode] == keysym)
            return xcb_keycode_t(setup->min_keycode + k);
    return 0;
}

// A complete press and release of one key, resolved afresh from the current keyboard mapping.
void XProbe::Key(uint32_t keysym)
{
    const xcb_keycode_t code = KeycodeOf(keysym);
    xcb_test_fake_input(conn_, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, root_, 0, 0, 0);
    xcb_test_fake_input(conn_, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, root_, 0, 0, 0);
    Sync();
}

void XProbe::ShiftKey(uint32_t keysym)
{
    KeyDown(0xffe1); // Shift_L
    Key(keysym);
    KeyUp(0xffe1);
}

void XProbe::KeyDown(uint32_t keysym)
{
    xcb_test_fake_input(conn_, XCB_KEY_PRESS, KeycodeOf(keysym), XCB_CURRENT_TIME, root_, 0, 0, 0);
    Sync();
}

void XProbe::KeyUp(uint32_t keysym)
{
    xcb_test_fake_input(conn_, XCB_KEY_RELEASE, KeycodeOf(keysym), XCB_CURRENT_TIME, root_, 0, 0, 0);
    Sync();
}

// Each byte is sent as a keysym through Key, one press and release per character.
void XProbe::Type(const std::string& text)
{
    for (char c : text)
        Key(uint8_t(c)); // a lowercase letter is its own keysym
}

void XProbe::Click(int x, int y)
{
    // The pointer moves to absolute root coordinates, then button 1 is pressed and released there.
    xcb_test_fake_input(conn_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, int16_t(x), int16_t(y), 0);
    xcb_test_fake_input(conn_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, root_, 0, 0, 0);
    xcb_test_fake_input(conn_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, root_, 0, 0, 0);
    Sync();
}

} // namespace test_support
