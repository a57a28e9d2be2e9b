#pragma once

// Where the program's own windows sit among the system's: the canvas just
// above the desktop icons on every workspace, the dock floating above the
// canvas (or above everything), and how the application presents itself.
//
// On macOS this is AppKit, reached through the Objective-C runtime (the
// `_load` / `_send` layer below). Under the linux profile the same calls
// speak EWMH to the X11 window manager; under the windows profile they do
// nothing. Every function reports "nothing done" by its result and never
// throws, except `_send`, which leaves a failed send to its caller.
//
// Callers pass top-level windows (a widget's `windowHandle()` after its
// `winId()`); asking for the native window creates it if need be.

#include "platform/native/mac/objc_runtime.h"

#include <cstdint>
#include <initializer_list>
#include <optional>

class QWindow;

namespace kestrune::platform::mac_window {

using native::ObjcHandle;
using native::ObjcType;
using native::ObjcValue;

inline constexpr std::uint64_t NSWindowCollectionBehaviorCanJoinAllSpaces = 0x1;
inline constexpr std::uint64_t NSWindowCollectionBehaviorStationary = 0x10;
inline constexpr std::uint64_t NSWindowCollectionBehaviorIgnoresCycle = 0x40;
inline constexpr std::uint64_t NSWindowCollectionBehaviorFullScreenAuxiliary = 0x100;
inline constexpr std::int64_t NSWindowAnimationBehaviorNone = 2;
inline constexpr std::int32_t kCGFloatingWindowLevelKey = 5;
inline constexpr std::int32_t kCGDesktopIconWindowLevelKey = 18;
inline constexpr std::int64_t NSApplicationActivationPolicyRegular = 0;
inline constexpr std::int64_t NSApplicationActivationPolicyAccessory = 1;

// 81: on every Space, fixed in place, out of window cycling.
inline constexpr std::uint64_t DESKTOP_LAYER_COLLECTION_BEHAVIOR = NSWindowCollectionBehaviorCanJoinAllSpaces
                                                                   | NSWindowCollectionBehaviorStationary
                                                                   | NSWindowCollectionBehaviorIgnoresCycle;
// 337: as above, and allowed beside a full-screen window.
inline constexpr std::uint64_t FLOATING_PANEL_COLLECTION_BEHAVIOR = DESKTOP_LAYER_COLLECTION_BEHAVIOR
                                                                    | NSWindowCollectionBehaviorFullScreenAuxiliary;

// True when the program follows macOS itself (the mac profile); the
// Objective-C layer is used only then.
bool is_mac();

// ---- the Objective-C layer ---------------------------------------------

// Loads the runtime, AppKit and CoreGraphics once; a failure is logged as a
// warning and tried again at the next call.
bool _load();
// Sends `selector` to `obj` with `args` (each carrying its declared type)
// and answers the result in `result`'s type; a result of type none when
// `obj` is nil, the runtime is not loaded, the method returns nothing or
// a pointer result is nil. Throws native::ObjcError when the send fails.
ObjcValue _send(ObjcHandle obj, const char *selector, ObjcType result = ObjcType::pointer,
                std::initializer_list<ObjcValue> args = {});
// The class of that name; 0 when the runtime does not know it.
ObjcHandle _cls(const char *name);
// The system's window level for a CoreGraphics key; 0 without the runtime.
int window_level_for_key(int key);
// The NSWindow behind the window; 0 without one (not macOS, not Qt's
// "cocoa" platform, no native view, or the view is in no window yet).
ObjcHandle ns_window_for_widget(QWindow *window);

// ---- window levels, panels and activation --------------------------------

// Pins the window one level above the desktop icons, on every workspace.
bool configure_desktop_layer_window(QWindow *window);
// Floats the window at the floating level, or just above the desktop layer
// when `always_on_top` is false.
bool configure_floating_panel(QWindow *window, bool always_on_top = true);
// Accessory (no Dock icon) or regular application; true when the system
// took the policy. The Linux desktop has no such policy: false.
bool set_activation_policy(bool accessory);
// Brings the application to the front. On the Linux desktop the shown
// top-level windows are raised and one of them asks for the focus, which
// a window manager with focus-stealing prevention may refuse.
void activate_app();

} // namespace kestrune::platform::mac_window

// ---- the login-item service (mac_window_login.cpp) ------------------------
// The main application's login item, kept by the system's ServiceManagement
// framework. Reached only from a packaged build in a bundle; where the
// service cannot be asked every function answers "nothing" or false.
namespace kestrune::platform::mac_window {

// The service's status values; only Enabled counts as on, and any value at
// all means the service answers.
inline constexpr long SMAppServiceStatusNotRegistered = 0;
inline constexpr long SMAppServiceStatusEnabled = 1;
inline constexpr long SMAppServiceStatusRequiresApproval = 2;
inline constexpr long SMAppServiceStatusNotFound = 3;

// The service object of the running application, or nothing. Loads the
// framework at the first need; a failed load is not retried.
std::optional<std::uintptr_t> _main_app_service();
// The service's status, or nothing when it cannot be asked.
std::optional<long> login_item_status();
// Registers (true) or unregisters (false) the main application as a login
// item; the service's answer, false when it cannot be asked.
bool set_login_item(bool enabled);

} // namespace kestrune::platform::mac_window
