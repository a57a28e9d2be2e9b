/*
 * Registers key combinations with the X server and turns matching key presses from Qt's native
 * event stream into calls of the stored handler. grab() translates a keysym into a keycode,
 * requests one passive grab per lock-key state and records the combination in m_grabs, which
 * nativeEventFilter() searches on a key press. Both strip the lock bits with the same
 * m_lock_masks, so stored and reported modifiers compare equal. Without a connection the
 * constructor installs no filter and grab() answers NO_KEY.
 */
#include "platform/linux/x11_hotkeys.h"

#include "base/entry_guard.h"
#include "platform/linux/x11_connection.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

Q_LOGGING_CATEGORY(lcX11Hotkeys, "kestrune.platform.x11_hotkeys")

namespace kestrune::platform::native::x11 {

namespace {

constexpr std::uint32_t XK_Num_Lock = 0xff7f;
// Shift, Lock, Control and Mod1..Mod5; the bits above are mouse buttons.
constexpr std::uint16_t KEYBOARD_MODIFIERS = 0xff;

// Builds every subset of the bits in `lock_masks`, the empty one first; each set bit doubles the
// list. For 0x12 it grows from {0} to {0, 0x02} and then to {0, 0x02, 0x10, 0x12}.
std::vector<std::uint16_t> lock_variants(std::uint16_t lock_masks)
{
    std::vector<std::uint16_t> variants{0};
    // The test for 0 ends the loop once the shift drops the top bit; a mask of 0x8000 or more
    // would otherwise keep it running on 0.
    for (std::uint16_t bit = 1; bit != 0 && bit <= lock_masks; bit = static_cast<std::uint16_t>(bit << 1)) {
        if (!(lock_masks & bit))
            continue;
        // The size is taken before appending, or the loop would chase its own new entries.
        const std::size_t count = variants.size();
        for (std::size_t index = 0; index < count; ++index)
            variants.push_back(static_cast<std::uint16_t>(variants[index] | bit));
    }
    return variants;
}

} // namespace

X11Hotkeys::X11Hotkeys(std::function<void(int id)> on_pressed)
    : m_on_pressed(std::move(on_pressed))
    , m_connection(qt_x11_connection())
{
    if (!m_connection)
        return;
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    m_lock_masks = static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | modifier_mask_for_keysym(m_connection, XK_Num_Lock));
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11Hotkeys::~X11Hotkeys()
{
    // The connection belongs to the application object: once that is gone
    // the connection is closed, and the server has dropped the grabs with it.
    if (!m_connection || !QCoreApplication::instance())
        return;
    for (const auto &[id, grab] : m_grabs)
        ungrab_variants(grab);
    xcb_flush(m_connection);
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool X11Hotkeys::available()
{
    return qt_x11_connection() != nullptr;
}

int X11Hotkeys::grab(int id, std::uint32_t keysym, std::uint16_t modifiers)
{
    // Runs before anything can fail, so after an error the id holds no grab at all, not its
    // earlier one.
    ungrab(id);
    if (!m_connection)
        return NO_KEY;
    if (!m_keyboard)
        m_keyboard.emplace(m_connection);
    const std::optional<std::uint8_t> keycode = m_keyboard->keycode_for(keysym);
    if (!keycode)
        return NO_KEY;
    // With lock masks of 0x12, modifiers of 0x16 are stored as 0x04; the variants add the lock
    // bits back.
    const Grab grab{*keycode, static_cast<std::uint16_t>(modifiers & KEYBOARD_MODIFIERS & ~m_lock_masks)};
    std::vector<xcb_void_cookie_t> cookies;
    // All requests are queued before the first check, which spares a wait for the server per
    // variant.
    for (const std::uint16_t variant : lock_variants(m_lock_masks)) {
        cookies.push_back(xcb_grab_key_checked(m_connection, 1, m_root, grab.modifiers | variant, grab.keycode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    int status = 0;
    for (const xcb_void_cookie_t cookie : cookies) {
        // The loop goes on after a failure so that each error is collected and freed; the first
        // code is the one returned.
        if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie)) {
            if (status == 0)
                status = error->error_code;
            std::free(error);
        }
    }
    if (status != 0) {
        // Keep none of the variants: a half-grabbed combination would fire
        // only with some lock keys on.
        ungrab_variants(grab);
        xcb_flush(m_connection);
        return status;
    }
    m_grabs.insert_or_assign(id, grab);
    return 0;
}

void X11Hotkeys::ungrab(int id)
{
    const auto found = m_grabs.find(id);
    if (found == m_grabs.end())
        return;
    ungrab_variants(found->second);
    m_grabs.erase(found);
    xcb_flush(m_connection);
}

void X11Hotkeys::ungrab_variants(const Grab &grab)
{
    // Releases only this client's grabs; another client's grab of the same
    // combination stays.
    for (const std::uint16_t variant : lock_variants(m_lock_masks))
        xcb_ungrab_key(m_connection, grab.keycode, m_root, grab.modifiers | variant);
}

bool X11Hotkeys::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The mask removes the top bit, which marks events sent by another client. This check precedes
    // the one for empty grabs, so a stale keyboard map is dropped even while nothing is grabbed.
    if ((event->response_type & 0x7f) == XCB_MAPPING_NOTIFY)
        m_keyboard.reset();
    if (m_grabs.empty())
        return false;
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
        return false;
    const auto *press = reinterpret_cast<const xcb_key_press_event_t *>(event);
    const auto state = static_cast<std::uint16_t>(press->state & KEYBOARD_MODIFIERS & ~m_lock_masks);
    for (const auto &[id, grab] : m_grabs) {
        if (grab.keycode == press->detail && grab.modifiers == state) {
            // Every X event passes this filter; a failing handler must not
            // stop the others.
            core::guarded(lcX11Hotkeys(), "hot key press", [this, id = id] { m_on_pressed(id); });
            return true;
        }
    }
    return false;
}

} // namespace kestrune::platform::native::x11
