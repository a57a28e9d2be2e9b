#pragma once

// The one logging category of the macOS platform module, shared by its
// sources.

#include <QLoggingCategory>

namespace kestrune::platform::macos {
Q_DECLARE_LOGGING_CATEGORY(lcMacos)

// How much of a missing target its log line echoes.
inline constexpr qsizetype LOGGED_TARGET_LENGTH = 300;
}
