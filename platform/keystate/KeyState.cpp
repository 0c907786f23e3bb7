#include "platform/keystate/KeyState.h"

#include <QGuiApplication>

#include <chrono>
#include <cstdlib>
#include <vector>

#if __has_include(<QtGui/qguiapplication_platform.h>)
#include <QtGui/qguiapplication_platform.h>
#endif
#include <xcb/xcb.h>

namespace platform {

namespace {

#if defined(QT_FEATURE_xcb) && QT_CONFIG(xcb)
constexpr xcb_keysym_t kEscapeKeysym = 0xff1b;

// The keycodes that give Escape, looked up again now and then: the keyboard's map may change
// while the program runs (another layout, Caps Lock made an Escape), and asking for it at every
// check would cost a large reply per row of a long loop.
class EscapeKeycodes {
public:
    const std::vector<xcb_keycode_t>& Of(xcb_connection_t* conn)
    {
        const auto now = std::chrono::steady_clock::now();
        if (conn != conn_ || now - read_ > std::chrono::seconds(2)) {
            conn_ = conn;
            read_ = now;
            codes_ = Read(conn);
        }
        return codes_;
    }

private:
    static std::vector<xcb_keycode_t> Read(xcb_connection_t* conn)
    {
        std::vector<xcb_keycode_t> codes;
        const xcb_setup_t* setup = xcb_get_setup(conn);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* r = xcb_get_keyboard_mapping_reply(
            conn, xcb_get_keyboard_mapping(conn, setup->min_keycode, uint8_t(count)), nullptr);
        if (!r)
            return codes;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r);
        const int per = r->keysyms_per_keycode;
        for (int k = 0; k < count; ++k)
            for (int s = 0; s < per; ++s)
                if (syms[k * per + s] == kEscapeKeysym) {
                    codes.push_back(xcb_keycode_t(setup->min_keycode + k));
                    break;
                }
        std::free(r);
        return codes;
    }

    xcb_connection_t* conn_ = nullptr;
    std::chrono::steady_clock::time_point read_;
    std::vector<xcb_keycode_t> codes_;
};
#endif

} // namespace

std::optional<bool> escapeKeyDown()
{
#if defined(QT_FEATURE_xcb) && QT_CONFIG(xcb)
    auto* app = qGuiApp;
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* conn = x11 ? x11->connection() : nullptr;
    if (!conn || xcb_connection_has_error(conn))
        return std::nullopt;
    static EscapeKeycodes escape;
    const std::vector<xcb_keycode_t>& codes = escape.Of(conn);
    if (codes.empty())
        return std::nullopt;
    // The server's keymap: one bit per keycode, set while the key is down, whichever client has
    // the keyboard's focus or grab.
    xcb_query_keymap_reply_t* keys = xcb_query_keymap_reply(conn, xcb_query_keymap(conn), nullptr);
    if (!keys)
        return std::nullopt;
    bool down = false;
    for (const xcb_keycode_t code : codes)
        down = down || (keys->keys[code / 8] & (1u << (code % 8)));
    std::free(keys);
    return down;
#else
    return std::nullopt;
#endif
}

} // namespace platform
