#include "platform/native/win32/ui_language.h"

#include "platform/native/api_slot.h"

namespace kestrune::platform::native {

namespace {

class LinuxUiLanguageApi final : public UiLanguageApi
{
public:
    std::optional<quint16> user_default_ui_language() override { return std::nullopt; }
};

ApiSlot<UiLanguageApi> &ui_language_slot()
{
    static ApiSlot<UiLanguageApi> instance(
        []() -> std::shared_ptr<UiLanguageApi> { return std::make_shared<LinuxUiLanguageApi>(); });
    return instance;
}

} // namespace

std::shared_ptr<UiLanguageApi> ui_language_api()
{
    return ui_language_slot().get();
}

void set_ui_language_api(std::shared_ptr<UiLanguageApi> api)
{
    ui_language_slot().set(std::move(api));
}

} // namespace kestrune::platform::native
