#pragma once

// The engine's one logging category, shared by the files that make up
// VirtualEngine.

#include <QLoggingCategory>

namespace kestrune::core {

Q_DECLARE_LOGGING_CATEGORY(lcEngine)

} // namespace kestrune::core
