/*
 * Holds the macOS log category and the context-menu members, which ignore their arguments and
 * change nothing.
 */
#include "platform/macos.h"
#include "platform/macos_log.h"

namespace kestrune::platform {

namespace macos {
Q_LOGGING_CATEGORY(lcMacos, "kestrune.platform.macos")
}

MacIntegration::MacIntegration() = default;
MacIntegration::~MacIntegration() = default;

bool MacIntegration::show_native_context_menu(const QString &, const QPoint &, std::intptr_t, const RenameHandler &)
{
    return false;
}

bool MacIntegration::sync_explorer_context_menu(const QList<core::Workspace> &, bool)
{
    return false;
}

bool MacIntegration::remove_explorer_context_menu()
{
    // Counts as done: the sync above adds no entries, so none are left to remove.
    return true;
}

} // namespace kestrune::platform
