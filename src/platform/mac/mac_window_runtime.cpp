// The Objective-C side of the window layer: loading the runtime on first
// use, typed sends, class look-up, window levels and the way from a Qt
// window to its NSWindow.

#include "platform/mac/mac_window.h"

#include "base/profile.h"

#include <QLoggingCategory>

namespace kestrune::platform::mac_window {

Q_LOGGING_CATEGORY(lcMacWindow, "kestrune.platform.mac_window")

namespace {

// The runtime that loaded successfully, if any. Held weakly and compared
// with the runtime in use, so a runtime put in place later (tests) starts
// out not loaded. Only the GUI thread calls in here.
std::weak_ptr<native::ObjcRuntime> &loaded_runtime()
{
    static std::weak_ptr<native::ObjcRuntime> runtime;
    return runtime;
}

} // namespace

bool is_mac()
{
    return current_profile() == PlatformProfile::mac;
}

bool _load()
{
    if (!is_mac())
        return false;
    const std::shared_ptr<native::ObjcRuntime> runtime = native::objc_runtime();
    if (loaded_runtime().lock() == runtime)
        return true;
    std::optional<QString> error;
    try {
        error = runtime->open_libraries();
    } catch (const std::exception &failure) {
        error = QString::fromUtf8(failure.what());
    }
    if (error) {
        // Not remembered: the next call tries (and warns) again.
        qCWarning(lcMacWindow, "Objective-C runtime unavailable: %s", qUtf8Printable(*error));
        loaded_runtime().reset();
        return false;
    }
    loaded_runtime() = runtime;
    return true;
}

ObjcValue _send(ObjcHandle obj, const char *selector, ObjcType result, std::initializer_list<ObjcValue> args)
{
    if (!obj || !_load())
        return {};
    native::ObjcRuntime &runtime = *native::objc_runtime();
    const ObjcHandle sel = runtime.register_selector(QByteArray(selector));
    const ObjcValue answer = runtime.msg_send(obj, sel, result, std::vector<ObjcValue>(args));
    if (result == ObjcType::none || (result == ObjcType::pointer && answer.as_handle() == 0))
        return {};
    return ObjcValue{result, answer.bits};
}

ObjcHandle _cls(const char *name)
{
    if (!_load())
        return 0;
    return native::objc_runtime()->get_class(QByteArray(name));
}

int window_level_for_key(int key)
{
    if (!_load())
        return 0;
    return native::objc_runtime()->window_level_for_key(key);
}

ObjcHandle ns_window_for_widget(QWindow *window)
{
    if (!is_mac() || !window)
        return 0;
    // Every failure on this way means "no window": the configure calls ask
    // here before their own guard, and must not see an exception.
    try {
        native::ObjcRuntime &runtime = *native::objc_runtime();
        if (runtime.platform_name() != QLatin1String("cocoa"))
            return 0;
        const ObjcHandle view = runtime.view_handle(window);
        if (!view || !_load())
            return 0;
        const ObjcHandle ns_view_class = _cls("NSView");
        if (!ns_view_class)
            return 0;
        if (!_send(view, "isKindOfClass:", ObjcType::boolean, {ObjcValue::pointer(ns_view_class)}).as_bool())
            return 0;
        return _send(view, "window").as_handle();
    } catch (const std::exception &) {
        return 0;
    }
}

} // namespace kestrune::platform::mac_window
