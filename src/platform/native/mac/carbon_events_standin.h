#pragma once

// In-process stand-in for the Carbon event manager: keeps installed event
// handlers and registered hot keys, refuses what it is told to refuse, and
// delivers a hot-key press to the installed handler as the system would.

#include "platform/native/mac/carbon_events.h"

#include <QList>

#include <map>
#include <vector>

namespace kestrune::platform::native {

class StandInCarbonEvents final : public CarbonEvents
{
public:
    struct HotKey
    {
        std::uint32_t key_code = 0;
        std::uint32_t modifiers = 0;
        EventHotKeyID id;
        void *target = nullptr;
        std::uint32_t options = 0;
    };
    struct ParameterRequest
    {
        std::uint32_t name = 0;
        std::uint32_t desired_type = 0;
        unsigned long buffer_size = 0;
    };

    static constexpr std::int32_t PARAMETER_NOT_FOUND = -9870;

    void set_load_error(std::optional<QString> error) { m_load_error = std::move(error); }
    void set_platform_name(const QString &name) { m_platform_name = name; }
    void set_install_status(std::int32_t status) { m_install_status = status; }
    // RegisterEventHotKey answers `status` for this key code.
    void refuse_key(std::uint32_t key_code, std::int32_t status) { m_refused.insert_or_assign(key_code, status); }

    int load_count() const { return m_load_count; }
    int install_count() const { return m_install_count; }
    int remove_count() const { return m_remove_count; }
    int unregister_count() const { return m_unregister_count; }
    bool handler_installed() const { return !m_handlers.empty(); }
    // The event list and user data of the installed handler.
    std::vector<EventTypeSpec> handler_event_types() const;
    void *handler_user_data() const;
    // Hot keys the system holds now, in order of registration.
    QList<HotKey> registered() const;
    const QList<ParameterRequest> &parameter_requests() const { return m_parameter_requests; }

    // Runs the installed handler for a press of the hot key with this
    // identifier; nothing when no handler is installed.
    std::optional<std::int32_t> press(EventHotKeyID id);
    // The same with an event whose parameter cannot be read.
    std::optional<std::int32_t> press_unreadable();

    std::optional<QString> load() override;
    void *GetApplicationEventTarget() override;
    std::int32_t InstallEventHandler(void *target, EventHandlerProc handler, unsigned long count,
                                     const EventTypeSpec *list, void *user_data, void **out_ref) override;
    std::int32_t RemoveEventHandler(void *handler_ref) override;
    std::int32_t RegisterEventHotKey(std::uint32_t key_code, std::uint32_t modifiers, EventHotKeyID id, void *target,
                                     std::uint32_t options, void **out_ref) override;
    std::int32_t UnregisterEventHotKey(void *hotkey_ref) override;
    std::int32_t GetEventParameter(void *event, std::uint32_t name, std::uint32_t desired_type,
                                   std::uint32_t *actual_type, unsigned long buffer_size, unsigned long *actual_size,
                                   void *data) override;
    QString platform_name() override { return m_platform_name; }

private:
    struct Handler
    {
        EventHandlerProc proc = nullptr;
        void *user_data = nullptr;
        std::vector<EventTypeSpec> types;
    };
    struct Event
    {
        bool readable = true;
        EventHotKeyID id;
    };

    std::optional<std::int32_t> deliver(Event &event);
    void *next_ref() { return reinterpret_cast<void *>(++m_last_ref); }

    std::optional<QString> m_load_error;
    QString m_platform_name = QStringLiteral("cocoa");
    std::int32_t m_install_status = 0;
    std::map<std::uint32_t, std::int32_t> m_refused;
    int m_load_count = 0;
    int m_install_count = 0;
    int m_remove_count = 0;
    int m_unregister_count = 0;
    std::uintptr_t m_last_ref = 0x100;
    std::map<void *, Handler> m_handlers;
    std::map<void *, HotKey> m_hotkeys;
    QList<ParameterRequest> m_parameter_requests;
};

} // namespace kestrune::platform::native
