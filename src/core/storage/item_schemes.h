#pragma once

// Targets that name no file: a virtual folder ("virtual://<id>") and a
// shortcut to a workspace ("workspace://<id>").

#include <QLatin1StringView>

namespace kestrune::core {

inline constexpr QLatin1StringView VIRTUAL_PREFIX("virtual://");
inline constexpr QLatin1StringView WORKSPACE_PREFIX("workspace://");

} // namespace kestrune::core
