// The main application's login item through the system's login-item
// service. Every message goes through the native seam, which on this
// desktop reports the messaging runtime as missing.

#include "platform/mac/mac_window.h"

#include "platform/native/mac/login_items.h"

#include <QLoggingCategory>

#include <memory>
#include <mutex>

namespace kestrune::platform::mac_window {

Q_DECLARE_LOGGING_CATEGORY(lcMacWindow)

namespace {

// Whether the framework loaded, decided at the first need for the
// implementation in use and kept for it.
struct FrameworkState
{
    std::mutex mutex;
    // Weak, so a stand-in that is gone (and any later one at its address)
    // is never taken for the one the state was decided for.
    std::weak_ptr<native::LoginItemsApi> decided_for;
    bool loaded = false;
};

FrameworkState &framework_state()
{
    static FrameworkState state;
    return state;
}

bool framework_loaded(const std::shared_ptr<native::LoginItemsApi> &api)
{
    FrameworkState &state = framework_state();
    const std::lock_guard lock(state.mutex);
    if (state.decided_for.lock() != api) {
        state.decided_for = api;
        state.loaded = api->load_service_framework();
    }
    return state.loaded;
}

} // namespace

std::optional<std::uintptr_t> _main_app_service()
{
    const auto api = native::login_items_api();
    if (!api->runtime_available() || !framework_loaded(api))
        return std::nullopt;
    const std::optional<std::uintptr_t> service = api->main_app_service();
    if (!service || *service == 0)
        return std::nullopt;
    return service;
}

std::optional<long> login_item_status()
{
    const std::optional<std::uintptr_t> service = _main_app_service();
    if (!service)
        return std::nullopt;
    return native::login_items_api()->status(*service);
}

bool set_login_item(bool enabled)
{
    const std::optional<std::uintptr_t> service = _main_app_service();
    if (!service)
        return false;
    const QString selector = enabled ? QStringLiteral("registerAndReturnError:") : QStringLiteral("unregisterAndReturnError:");
    const native::LoginItemReply reply = native::login_items_api()->send_registration(*service, selector);
    if (reply.send_error) {
        qCDebug(lcMacWindow).noquote() << QStringLiteral("SMAppService %1 failed: %2").arg(selector, *reply.send_error);
        return false;
    }
    if (!reply.accepted && reply.has_error_object) {
        qCInfo(lcMacWindow).noquote()
            << QStringLiteral("SMAppService %1 error: %2").arg(selector, reply.error_description.value_or(QString()));
    }
    return reply.accepted;
}

} // namespace kestrune::platform::mac_window
