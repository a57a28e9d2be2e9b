#include "platform/native/mac/carbon_events_standin.h"

#include <cstring>

namespace kestrune::platform::native {

namespace {

// The application event target: any stable address serves.
int application_target;

} // namespace

std::vector<EventTypeSpec> StandInCarbonEvents::handler_event_types() const
{
    return m_handlers.empty() ? std::vector<EventTypeSpec>{} : m_handlers.begin()->second.types;
}

void *StandInCarbonEvents::handler_user_data() const
{
    return m_handlers.empty() ? nullptr : m_handlers.begin()->second.user_data;
}

QList<StandInCarbonEvents::HotKey> StandInCarbonEvents::registered() const
{
    // References grow with every registration, so map order is registration order.
    QList<HotKey> keys;
    for (const auto &[ref, key] : m_hotkeys)
        keys.append(key);
    return keys;
}

std::optional<std::int32_t> StandInCarbonEvents::press(EventHotKeyID id)
{
    Event event{true, id};
    return deliver(event);
}

std::optional<std::int32_t> StandInCarbonEvents::press_unreadable()
{
    Event event{false, {}};
    return deliver(event);
}

std::optional<std::int32_t> StandInCarbonEvents::deliver(Event &event)
{
    if (m_handlers.empty())
        return std::nullopt;
    const Handler handler = m_handlers.begin()->second;
    return handler.proc(nullptr, &event, handler.user_data);
}

std::optional<QString> StandInCarbonEvents::load()
{
    ++m_load_count;
    return m_load_error;
}

void *StandInCarbonEvents::GetApplicationEventTarget()
{
    return &application_target;
}

std::int32_t StandInCarbonEvents::InstallEventHandler(void *, EventHandlerProc handler, unsigned long count,
                                                      const EventTypeSpec *list, void *user_data, void **out_ref)
{
    ++m_install_count;
    if (m_install_status != 0)
        return m_install_status;
    void *ref = next_ref();
    m_handlers.insert({ref, Handler{handler, user_data, std::vector<EventTypeSpec>(list, list + count)}});
    *out_ref = ref;
    return 0;
}

std::int32_t StandInCarbonEvents::RemoveEventHandler(void *handler_ref)
{
    ++m_remove_count;
    return m_handlers.erase(handler_ref) ? 0 : -50;
}

std::int32_t StandInCarbonEvents::RegisterEventHotKey(std::uint32_t key_code, std::uint32_t modifiers,
                                                      EventHotKeyID id, void *target, std::uint32_t options,
                                                      void **out_ref)
{
    if (const auto refused = m_refused.find(key_code); refused != m_refused.end())
        return refused->second;
    void *ref = next_ref();
    m_hotkeys.insert({ref, HotKey{key_code, modifiers, id, target, options}});
    *out_ref = ref;
    return 0;
}

std::int32_t StandInCarbonEvents::UnregisterEventHotKey(void *hotkey_ref)
{
    ++m_unregister_count;
    return m_hotkeys.erase(hotkey_ref) ? 0 : -50;
}

std::int32_t StandInCarbonEvents::GetEventParameter(void *event, std::uint32_t name, std::uint32_t desired_type,
                                                    std::uint32_t *actual_type, unsigned long buffer_size,
                                                    unsigned long *actual_size, void *data)
{
    m_parameter_requests.append({name, desired_type, buffer_size});
    const auto *pressed = static_cast<const Event *>(event);
    if (!pressed->readable || buffer_size < sizeof(EventHotKeyID))
        return PARAMETER_NOT_FOUND;
    std::memcpy(data, &pressed->id, sizeof(EventHotKeyID));
    if (actual_type)
        *actual_type = desired_type;
    if (actual_size)
        *actual_size = sizeof(EventHotKeyID);
    return 0;
}

} // namespace kestrune::platform::native
