#pragma once

#include <QLoggingCategory>

namespace kestrune::ui {

Q_DECLARE_LOGGING_CATEGORY(lcDock)

} // namespace kestrune::ui
