#pragma once

// The user-interface language Windows reports for the user, as a language
// identifier (LANGID: primary language in the low ten bits, sub-language
// above them). Consulted only under the windows profile.

#include <QtGlobal>

#include <memory>
#include <optional>

namespace kestrune::platform::native {

class UiLanguageApi
{
public:
    virtual ~UiLanguageApi() = default;
    // The user's default UI language, or nothing when it cannot be told.
    virtual std::optional<quint16> user_default_ui_language() = 0;
};

inline int primary_language_id(quint16 language_id) { return language_id & 0x3FF; }

// The implementation in use; the default one for this desktop has no such
// setting and answers nothing. nullptr restores it.
std::shared_ptr<UiLanguageApi> ui_language_api();
void set_ui_language_api(std::shared_ptr<UiLanguageApi> api);

} // namespace kestrune::platform::native
