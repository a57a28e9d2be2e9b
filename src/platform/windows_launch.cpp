// Launching item targets.

#include "platform/windows.h"

namespace kestrune::platform {

bool WindowsIntegration::open_file(const QString &)
{
    return false;
}

} // namespace kestrune::platform
