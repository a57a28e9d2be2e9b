#pragma once

// Small X11 helpers shared by the window layer and the hot keys: Qt's own
// connection to the X server and a few synchronous queries on it.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

struct xcb_connection_t;

namespace kestrune::platform::native::x11 {

// Qt's connection when the application runs on Qt's X11 platform, else null
// (no GUI application, or another platform such as "offscreen").
xcb_connection_t *qt_x11_connection();

// The atoms of the names, in order (0 for a name that could not be interned).
std::vector<std::uint32_t> intern_atoms(xcb_connection_t *connection, std::initializer_list<const char *> names);

// The root window of the window's screen; nothing when the window is gone.
std::optional<std::uint32_t> root_of(xcb_connection_t *connection, std::uint32_t window);

bool has_property(xcb_connection_t *connection, std::uint32_t window, std::uint32_t property);

// A property of 32-bit items (atoms, windows, cardinals) as a list; empty
// when it is missing or has another format.
std::vector<std::uint32_t> atom_list_property(xcb_connection_t *connection, std::uint32_t window,
                                              std::uint32_t property);

// The first key code that produces the key symbol; nothing when no key does.
std::optional<std::uint8_t> keycode_for_keysym(xcb_connection_t *connection, std::uint32_t keysym);

// The keyboard's key symbols as the server maps them, read in one request:
// many look-ups cost one round trip rather than one each. Stale once the
// server reports a changed mapping (a MappingNotify event).
class KeyboardMap
{
public:
    explicit KeyboardMap(xcb_connection_t *connection);

    std::optional<std::uint8_t> keycode_for(std::uint32_t keysym) const;

private:
    std::uint8_t m_first = 0;
    int m_per_keycode = 0;
    std::vector<std::uint32_t> m_keysyms;
};

// The modifier bit a key symbol is bound to (Num_Lock is usually Mod2);
// 0 when it is bound to none.
std::uint16_t modifier_mask_for_keysym(xcb_connection_t *connection, std::uint32_t keysym);

} // namespace kestrune::platform::native::x11
