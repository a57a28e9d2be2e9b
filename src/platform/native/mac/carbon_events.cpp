#include "platform/native/mac/carbon_events.h"

#include "platform/native/api_slot.h"

#include <QGuiApplication>

namespace kestrune::platform::native {

namespace {

// Carbon exists only on macOS; here loading fails and nothing is called.
class LinuxCarbonEvents final : public CarbonEvents
{
public:
    std::optional<QString> load() override { return QStringLiteral("no Carbon framework on this system"); }
    void *GetApplicationEventTarget() override { return nullptr; }
    std::int32_t InstallEventHandler(void *, EventHandlerProc, unsigned long, const EventTypeSpec *, void *,
                                     void **) override
    {
        return NOT_AVAILABLE;
    }
    std::int32_t RemoveEventHandler(void *) override { return NOT_AVAILABLE; }
    std::int32_t RegisterEventHotKey(std::uint32_t, std::uint32_t, EventHotKeyID, void *, std::uint32_t,
                                     void **) override
    {
        return NOT_AVAILABLE;
    }
    std::int32_t UnregisterEventHotKey(void *) override { return NOT_AVAILABLE; }
    std::int32_t GetEventParameter(void *, std::uint32_t, std::uint32_t, std::uint32_t *, unsigned long,
                                   unsigned long *, void *) override
    {
        return NOT_AVAILABLE;
    }
    QString platform_name() override { return QGuiApplication::platformName(); }

private:
    static constexpr std::int32_t NOT_AVAILABLE = -1;
};

ApiSlot<CarbonEvents> &carbon_events_slot()
{
    static ApiSlot<CarbonEvents> instance(
        []() -> std::shared_ptr<CarbonEvents> { return std::make_shared<LinuxCarbonEvents>(); });
    return instance;
}

} // namespace

std::shared_ptr<CarbonEvents> carbon_events()
{
    return carbon_events_slot().get();
}

void set_carbon_events(std::shared_ptr<CarbonEvents> events)
{
    carbon_events_slot().set(std::move(events));
}

} // namespace kestrune::platform::native
