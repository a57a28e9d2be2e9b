#pragma once

// In-process stand-in for the Windows UI language query: answers whatever
// language identifier was set, or nothing.

#include "platform/native/win32/ui_language.h"

#include <mutex>

namespace kestrune::platform::native {

class StandInUiLanguageApi final : public UiLanguageApi
{
public:
    explicit StandInUiLanguageApi(std::optional<quint16> language_id = std::nullopt);

    void set_language_id(std::optional<quint16> language_id);
    std::optional<quint16> user_default_ui_language() override;

private:
    std::mutex m_mutex;
    std::optional<quint16> m_language_id;
};

} // namespace kestrune::platform::native
