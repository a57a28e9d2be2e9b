#include "platform/native/win32/ui_language_standin.h"

namespace kestrune::platform::native {

StandInUiLanguageApi::StandInUiLanguageApi(std::optional<quint16> language_id)
    : m_language_id(language_id)
{
}

void StandInUiLanguageApi::set_language_id(std::optional<quint16> language_id)
{
    const std::lock_guard lock(m_mutex);
    m_language_id = language_id;
}

std::optional<quint16> StandInUiLanguageApi::user_default_ui_language()
{
    const std::lock_guard lock(m_mutex);
    return m_language_id;
}

} // namespace kestrune::platform::native
