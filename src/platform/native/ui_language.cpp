#include "platform/native/ui_language.h"

#include <mutex>

namespace kestrune::platform::native {

namespace {

class LinuxUiLanguageApi final : public UiLanguageApi
{
public:
    std::optional<quint16> user_default_ui_language() override { return std::nullopt; }
};

struct Slot
{
    std::mutex mutex;
    std::shared_ptr<UiLanguageApi> api;
};

Slot &slot()
{
    static Slot instance;
    return instance;
}

} // namespace

std::shared_ptr<UiLanguageApi> ui_language_api()
{
    Slot &s = slot();
    const std::lock_guard lock(s.mutex);
    if (!s.api)
        s.api = std::make_shared<LinuxUiLanguageApi>();
    return s.api;
}

void set_ui_language_api(std::shared_ptr<UiLanguageApi> api)
{
    Slot &s = slot();
    const std::lock_guard lock(s.mutex);
    s.api = std::move(api);
}

} // namespace kestrune::platform::native
