/*
 * Lets the fence sources log guarded failures under one shared category.
 */
#pragma once

#include <QLoggingCategory>

namespace kestrune::ui::desktop {

Q_DECLARE_LOGGING_CATEGORY(lcFence)

} // namespace kestrune::ui::desktop
