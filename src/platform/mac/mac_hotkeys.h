#pragma once

// System-wide key combinations (global hot keys). On macOS they go through
// the Carbon event manager: one event handler on the application event
// target, hot keys marked with the program's signature. Under the linux
// profile the same calls grab keys on the X11 root window. Either way the
// owner's callback runs from the Qt event loop after the system's dispatch
// has returned, never inside it.

#include "platform/native/mac/carbon_events.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrune::platform {

namespace native::x11 {
class X11Hotkeys;
}

namespace mac_hotkeys {

// Modifier masks, combined with bitwise OR.
inline constexpr int CMD = 0x100;
inline constexpr int SHIFT = 0x200;
inline constexpr int OPTION = 0x800;
inline constexpr int CONTROL = 0x1000;

// Virtual key codes of physical keys: digit -> key code (not ascending).
inline constexpr std::array<std::pair<int, int>, 9> KEY_DIGITS{
    {{1, 18}, {2, 19}, {3, 20}, {4, 21}, {5, 23}, {6, 22}, {7, 26}, {8, 28}, {9, 25}}};
inline constexpr int KEY_T = 17;
inline constexpr int KEY_D = 2;
inline constexpr int KEY_F5 = 96;
inline constexpr int KEY_LEFT = 123;
inline constexpr int KEY_RIGHT = 124;

// A four-character code as Carbon packs it: the ASCII bytes big-endian, the
// first character most significant. A character outside ASCII is an error.
constexpr std::uint32_t _fourcc(std::string_view code)
{
    std::uint32_t value = 0;
    for (const char c : code) {
        if (static_cast<unsigned char>(c) > 0x7f)
            throw std::invalid_argument("four-character code outside ASCII");
        value = (value << 8) | static_cast<unsigned char>(c);
    }
    return value;
}

inline constexpr std::uint32_t kEventClassKeyboard = _fourcc("keyb");
inline constexpr std::uint32_t kEventHotKeyPressed = 5;
inline constexpr std::uint32_t kEventParamDirectObject = _fourcc("----");
inline constexpr std::uint32_t typeEventHotKeyID = _fourcc("hkid");
inline constexpr std::uint32_t SIGNATURE = _fourcc("KzHk");
// Carbon's "event not handled": leaves the event to the system's other handlers.
inline constexpr std::int32_t eventNotHandledErr = -9874;

// The loaded event manager, or null when it cannot be loaded (warned about
// at every failed attempt; a success is kept for the life of the process).
std::shared_ptr<native::CarbonEvents> _load_carbon();

// The X11 key symbol of a virtual key code from the tables above; 0 for
// another code.
std::uint32_t x11_keysym_for_key_code(int key_code);
// The X11 modifier bits of a modifier mask: Command is Super (Mod4),
// Option is Alt (Mod1).
std::uint16_t x11_modifiers_for(int modifiers);

} // namespace mac_hotkeys

class MacHotkeys
{
public:
    using Callback = std::function<void(int hotkey_id)>;

    // Makes no system call.
    explicit MacHotkeys(Callback callback);
    // Removes whatever is still registered: the system must never keep the
    // address of a handler whose object is gone.
    ~MacHotkeys();
    MacHotkeys(const MacHotkeys &) = delete;
    MacHotkeys &operator=(const MacHotkeys &) = delete;

    // macOS: Qt runs on "cocoa" and Carbon loads. Linux desktop: Qt runs on
    // X11. Otherwise false, and nothing reaches the system.
    static bool available();

    // True when the system took the combination; an earlier registration of
    // the same id is dropped first, also when the new one is refused.
    // (`register` is a C++ keyword.)
    bool register_hotkey(int hotkey_id, int key_code, int modifiers);
    void unregister(int hotkey_id);
    // Removes every hot key and the event handler.
    void unregister_all();
    // A copy of the registered ids.
    std::set<int> registered_ids() const;

    bool _ensure_handler();
    // The Carbon event handler: 0 for an event of ours (whose callback is
    // posted, not run), eventNotHandledErr for any other.
    std::int32_t _on_event(void *call_ref, void *event, void *user_data);

private:
    struct Shared
    {
        Callback callback;
    };

    // Carbon calls this with the object as its user data: a plain function
    // pointer cannot carry the object otherwise.
    static std::int32_t proc(void *call_ref, void *event, void *user_data);
    void post_callback(int hotkey_id);
    // The system's reference of a registered combination; nothing when refused.
    std::optional<void *> register_with_carbon(int hotkey_id, int key_code, int modifiers);
    std::optional<void *> register_with_x11(int hotkey_id, int key_code, int modifiers);

    // Shared with posted calls, which find the callback gone when the
    // object was destroyed before they ran.
    std::shared_ptr<Shared> m_shared;
    // Hot-key id -> the system's reference, in order of registration (the
    // X11 grabs keep no reference).
    std::vector<std::pair<int, void *>> m_refs;
    void *m_handler_ref = nullptr;
    std::unique_ptr<native::x11::X11Hotkeys> m_x11;
};

} // namespace kestrune::platform
