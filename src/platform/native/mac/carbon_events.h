#pragma once

// The six Carbon event-manager functions behind global hot keys on macOS,
// with Carbon's own names and argument lists. This desktop has no Carbon:
// the default implementation fails to load, and the stand-in
// (carbon_events_standin.h) plays the event manager in tests.

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace kestrune::platform::native {

// Both records are two unsigned 32-bit fields, as Carbon lays them out.
struct EventHotKeyID
{
    std::uint32_t signature = 0;
    std::uint32_t id = 0;
};
static_assert(sizeof(EventHotKeyID) == 8);

struct EventTypeSpec
{
    std::uint32_t eventClass = 0;
    std::uint32_t eventKind = 0;
};
static_assert(sizeof(EventTypeSpec) == 8);

// The handler's status: 0 when it took the event.
using EventHandlerProc = std::int32_t (*)(void *call_ref, void *event, void *user_data);

class CarbonEvents
{
public:
    virtual ~CarbonEvents() = default;

    // Opens the Carbon framework and binds the six functions. Nothing on
    // success, else why it failed.
    virtual std::optional<QString> load() = 0;

    virtual void *GetApplicationEventTarget() = 0;
    virtual std::int32_t InstallEventHandler(void *target, EventHandlerProc handler, unsigned long count,
                                             const EventTypeSpec *list, void *user_data, void **out_ref) = 0;
    virtual std::int32_t RemoveEventHandler(void *handler_ref) = 0;
    virtual std::int32_t RegisterEventHotKey(std::uint32_t key_code, std::uint32_t modifiers, EventHotKeyID id,
                                             void *target, std::uint32_t options, void **out_ref) = 0;
    virtual std::int32_t UnregisterEventHotKey(void *hotkey_ref) = 0;
    virtual std::int32_t GetEventParameter(void *event, std::uint32_t name, std::uint32_t desired_type,
                                           std::uint32_t *actual_type, unsigned long buffer_size,
                                           unsigned long *actual_size, void *data) = 0;

    // Qt's windowing platform ("cocoa" under its macOS plugin).
    virtual QString platform_name() = 0;
};

// The event manager in use; nullptr restores the default for this desktop.
std::shared_ptr<CarbonEvents> carbon_events();
void set_carbon_events(std::shared_ptr<CarbonEvents> events);

} // namespace kestrune::platform::native
