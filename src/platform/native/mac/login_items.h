#pragma once

// The system's login-item service (macOS ServiceManagement, class
// SMAppService), reduced to the messages the program sends it: load the
// framework, ask for the main application's service object, ask its
// status, register or unregister it. This desktop has no such service: the
// default implementation reports the messaging runtime as missing. Tests
// put a scripted stand-in in its place that records every message.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace kestrune::platform::native {

// What a register or unregister message gave back.
struct LoginItemReply
{
    // Set when sending the message itself failed (nothing was answered).
    std::optional<QString> send_error{};
    // The service's yes or no.
    bool accepted = false;
    // Whether the service handed back an error object, and that object's
    // description (absent when it gave none).
    bool has_error_object = false;
    std::optional<QString> error_description{};
};

class LoginItemsApi
{
public:
    virtual ~LoginItemsApi() = default;
    // Whether the Objective-C messaging runtime can be used at all.
    virtual bool runtime_available() = 0;
    // Loads the ServiceManagement framework; true when the SMAppService
    // class exists afterwards. Asked once per process.
    virtual bool load_service_framework() = 0;
    // The main application's service object (0 for a null answer); nothing
    // when sending failed.
    virtual std::optional<std::uintptr_t> main_app_service() = 0;
    // The service's status value; nothing when sending failed.
    virtual std::optional<long> status(std::uintptr_t service) = 0;
    // `selector` is "registerAndReturnError:" or "unregisterAndReturnError:".
    virtual LoginItemReply send_registration(std::uintptr_t service, const QString &selector) = 0;
};

// The implementation in use; nullptr restores the default. Whether the
// framework loaded is decided once per implementation, so each stand-in
// starts afresh.
std::shared_ptr<LoginItemsApi> login_items_api();
void set_login_items_api(std::shared_ptr<LoginItemsApi> api);

// Stand-in for tests: a service whose answers the test sets, recording the
// messages it receives in order.
class StandInLoginItems final : public LoginItemsApi
{
public:
    struct Script
    {
        bool runtime = true;
        bool framework = true;
        std::optional<std::uintptr_t> service = 0x5e;
        // Nothing: the status query fails.
        std::optional<long> status = 0;
        LoginItemReply register_reply{std::nullopt, true};
        LoginItemReply unregister_reply{std::nullopt, true};
        // A successful registration changes the status to Enabled (1), an
        // unregistration to NotRegistered (0).
        bool registration_changes_status = true;
    };

    StandInLoginItems() = default;
    explicit StandInLoginItems(Script script) : m_script(std::move(script)) {}

    void set_script(Script script)
    {
        const std::lock_guard lock(m_mutex);
        m_script = std::move(script);
    }
    QStringList messages() const
    {
        const std::lock_guard lock(m_mutex);
        return m_messages;
    }

    bool runtime_available() override
    {
        const std::lock_guard lock(m_mutex);
        return m_script.runtime;
    }
    bool load_service_framework() override
    {
        const std::lock_guard lock(m_mutex);
        m_messages << QStringLiteral("load ServiceManagement");
        return m_script.framework;
    }
    std::optional<std::uintptr_t> main_app_service() override
    {
        const std::lock_guard lock(m_mutex);
        m_messages << QStringLiteral("mainAppService");
        return m_script.service;
    }
    std::optional<long> status(std::uintptr_t) override
    {
        const std::lock_guard lock(m_mutex);
        m_messages << QStringLiteral("status");
        return m_script.status;
    }
    LoginItemReply send_registration(std::uintptr_t, const QString &selector) override
    {
        const std::lock_guard lock(m_mutex);
        m_messages << selector;
        const bool registering = selector == QLatin1String("registerAndReturnError:");
        const LoginItemReply reply = registering ? m_script.register_reply : m_script.unregister_reply;
        if (!reply.send_error && reply.accepted && m_script.registration_changes_status)
            m_script.status = registering ? 1 : 0;
        return reply;
    }

private:
    mutable std::mutex m_mutex;
    Script m_script;
    QStringList m_messages;
};

} // namespace kestrune::platform::native
