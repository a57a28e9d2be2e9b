#pragma once

// Global hot keys on an X11 desktop: passive key grabs on the root window
// (one per Caps Lock / Num Lock combination, so the locks do not matter),
// and the key presses picked out of Qt's event stream. Only Qt's X11
// platform ("xcb") has a connection; elsewhere nothing can be grabbed.

#include "platform/linux/x11_connection.h"

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

struct xcb_connection_t;

namespace kestrune::platform::native::x11 {

class X11Hotkeys final : public QAbstractNativeEventFilter
{
public:
    // Status of a key symbol that no key of the keyboard produces.
    static constexpr int NO_KEY = -1;
    // The X error of a combination another client has grabbed already.
    static constexpr int BAD_ACCESS = 10;

    // `on_pressed` runs inside Qt's event dispatch with the id of a pressed
    // hot key; it should hand the work on rather than do it there.
    explicit X11Hotkeys(std::function<void(int id)> on_pressed);
    ~X11Hotkeys() override;
    X11Hotkeys(const X11Hotkeys &) = delete;
    X11Hotkeys &operator=(const X11Hotkeys &) = delete;

    static bool available();

    // Grabs the key producing `keysym` with exactly the X modifier bits
    // `modifiers`, replacing an earlier grab of `id`. 0 when grabbed, else
    // NO_KEY or the X error code (nothing of the combination stays grabbed).
    int grab(int id, std::uint32_t keysym, std::uint16_t modifiers);
    void ungrab(int id);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    struct Grab
    {
        std::uint8_t keycode = 0;
        std::uint16_t modifiers = 0;
    };

    void ungrab_variants(const Grab &grab);

    std::function<void(int)> m_on_pressed;
    xcb_connection_t *m_connection = nullptr;
    std::uint32_t m_root = 0;
    std::uint16_t m_lock_masks = 0;
    std::map<int, Grab> m_grabs;
    // Read on the first grab and kept for the next ones (the start grabs a
    // dozen at once) until the server reports a new mapping.
    std::optional<KeyboardMap> m_keyboard;
};

} // namespace kestrune::platform::native::x11
