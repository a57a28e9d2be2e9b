#pragma once

// The canvas's global hot keys: Control+Shift with the digits, Left, Right,
// T and F5, registered once at the end of construction and given back on
// shut-down, and their dispatch to what each one does. What a key does is
// the canvas's; this part knows only which call each id goes to.

#include <functional>
#include <memory>
#include <set>

namespace kestrune::platform {
class MacHotkeys;
} // namespace kestrune::platform

namespace kestrune::ui::desktop {

class CanvasHotkeys
{
public:
    // The hot keys' ids as the dispatcher receives them.
    static constexpr int HOTKEY_DIGIT_FIRST = 0x301;
    static constexpr int HOTKEY_DIGIT_LAST = 0x309;
    static constexpr int HOTKEY_PREV = 0x310;
    static constexpr int HOTKEY_NEXT = 0x311;
    static constexpr int HOTKEY_ON_TOP = 0x320;
    static constexpr int HOTKEY_DOCK_TOGGLE = 0x325;
    static constexpr int HOTKEY_RESTART = 0x330;

    // What the keys do, in the canvas.
    struct Actions
    {
        std::function<void(int index)> switch_to_workspace_by_index;
        std::function<void()> previous_workspace;
        std::function<void()> next_workspace;
        std::function<void()> toggle_dock_always_on_top;
        std::function<void()> toggle_dock;
        std::function<void()> restart;
    };

    explicit CanvasHotkeys(Actions actions);
    ~CanvasHotkeys();
    CanvasHotkeys(const CanvasHotkeys &) = delete;
    CanvasHotkeys &operator=(const CanvasHotkeys &) = delete;

    void setup_win_d_hook();
    void cleanup_win_d_hook();
    // Forgets what an earlier registration left, then registers again.
    void register_afresh();
    void register_global_hotkeys();
    void unregister_global_hotkeys();
    void handle_global_hotkey(int hotkey_id);

    const std::set<int> &registered_global_hotkeys() const { return m_registered; }
    kestrune::platform::MacHotkeys *mac_hotkeys() const { return m_mac_hotkeys.get(); }
    void *win_d_hook() const { return m_win_d_hook; }
    void *win_d_hook_proc() const { return m_win_d_hook_proc; }

private:
    void register_mac_global_hotkeys();

    Actions m_actions;
    void *m_win_d_hook = nullptr;
    void *m_win_d_hook_proc = nullptr;
    std::set<int> m_registered;
    std::unique_ptr<kestrune::platform::MacHotkeys> m_mac_hotkeys;
};

} // namespace kestrune::ui::desktop
