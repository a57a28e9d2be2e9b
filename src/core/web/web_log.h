#pragma once

// The logger of the web-link and favicon module, shared by its files so
// that every line of the module can be switched on and off together. Lines
// begin with "[web_icons] ".

#include <QLoggingCategory>

namespace kestrune::core {
Q_DECLARE_LOGGING_CATEGORY(lcWebIcons)
}
