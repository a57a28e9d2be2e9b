// Showing an item selected in the file manager.

#include "platform/windows.h"

namespace kestrune::platform {

bool WindowsIntegration::reveal_in_explorer(const QString &)
{
    return false;
}

} // namespace kestrune::platform
