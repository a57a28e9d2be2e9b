// The shell's own context menu of a file or folder.

#include "platform/windows.h"

#include <QPoint>

namespace kestrune::platform {

bool WindowsIntegration::show_native_context_menu(const QString &, const QPoint &, std::intptr_t, const RenameHandler &)
{
    return false;
}

} // namespace kestrune::platform
