// Window levels, panels and activation: AppKit messages on macOS, EWMH
// hints on the Linux desktop, nothing under the windows profile.

#include "platform/mac/mac_window.h"

#include "platform/linux/x11_window_layer.h"
#include "base/profile.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QWindow>

namespace kestrune::platform::mac_window {

Q_DECLARE_LOGGING_CATEGORY(lcMacWindow)

namespace {

bool on_linux_desktop()
{
    return current_profile() == PlatformProfile::linux;
}

// The settings a window shares, desktop layer or panel. Sent in this order;
// a failure stops the sequence and leaves what was sent in effect.
void send_window_settings(ObjcHandle ns_window, int level, std::uint64_t behavior)
{
    _send(ns_window, "setLevel:", ObjcType::none, {ObjcValue::signed_long(level)});
    _send(ns_window, "setCollectionBehavior:", ObjcType::none, {ObjcValue::unsigned_long(behavior)});
    _send(ns_window, "setHidesOnDeactivate:", ObjcType::none, {ObjcValue::boolean(false)});
}

void send_no_animation(ObjcHandle ns_window)
{
    _send(ns_window, "setAnimationBehavior:", ObjcType::none,
          {ObjcValue::signed_long(NSWindowAnimationBehaviorNone)});
}

ObjcHandle shared_application()
{
    return _send(_cls("NSApplication"), "sharedApplication").as_handle();
}

// Raises the shown top-level windows and asks the focus for the one that
// has it already, else the first of them.
void raise_shown_windows()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    QWindow *to_activate = QGuiApplication::focusWindow();
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible())
            continue;
        window->raise();
        if (!to_activate)
            to_activate = window;
    }
    if (to_activate)
        to_activate->requestActivate();
}

} // namespace

bool configure_desktop_layer_window(QWindow *window)
{
    if (on_linux_desktop())
        return native::x11::set_desktop_layer(window);
    const ObjcHandle ns_window = ns_window_for_widget(window);
    if (!ns_window)
        return false;
    try {
        send_window_settings(ns_window, window_level_for_key(kCGDesktopIconWindowLevelKey) + 1,
                             DESKTOP_LAYER_COLLECTION_BEHAVIOR);
        _send(ns_window, "setCanHide:", ObjcType::none, {ObjcValue::boolean(false)});
        send_no_animation(ns_window);
        return true;
    } catch (const std::exception &error) {
        qCDebug(lcMacWindow, "configure_desktop_layer_window failed: %s", error.what());
        return false;
    }
}

bool configure_floating_panel(QWindow *window, bool always_on_top)
{
    if (on_linux_desktop())
        return native::x11::set_floating_panel(window, always_on_top);
    const ObjcHandle ns_window = ns_window_for_widget(window);
    if (!ns_window)
        return false;
    try {
        const int level = always_on_top ? window_level_for_key(kCGFloatingWindowLevelKey)
                                        : window_level_for_key(kCGDesktopIconWindowLevelKey) + 2;
        send_window_settings(ns_window, level, FLOATING_PANEL_COLLECTION_BEHAVIOR);
        _send(ns_window, "setHasShadow:", ObjcType::none, {ObjcValue::boolean(false)});
        send_no_animation(ns_window);
        return true;
    } catch (const std::exception &error) {
        qCDebug(lcMacWindow, "configure_floating_panel failed: %s", error.what());
        return false;
    }
}

bool set_activation_policy(bool accessory)
{
    if (!_load())
        return false;
    try {
        const std::int64_t policy = accessory ? NSApplicationActivationPolicyAccessory
                                              : NSApplicationActivationPolicyRegular;
        return _send(shared_application(), "setActivationPolicy:", ObjcType::boolean,
                     {ObjcValue::signed_long(policy)})
            .as_bool();
    } catch (const std::exception &error) {
        qCDebug(lcMacWindow, "set_activation_policy failed: %s", error.what());
        return false;
    }
}

void activate_app()
{
    if (on_linux_desktop()) {
        raise_shown_windows();
        return;
    }
    if (!_load())
        return;
    try {
        _send(shared_application(), "activateIgnoringOtherApps:", ObjcType::none, {ObjcValue::boolean(true)});
    } catch (const std::exception &) {
        // Bringing the program forward is a courtesy; nobody is told.
    }
}

} // namespace kestrune::platform::mac_window
