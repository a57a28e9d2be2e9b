// The backup button's menu and the sharing, presets and backup windows.

#include "ui/desktop/dock.h"

namespace kestrune::ui {

void KestruneDock::_open_backup_menu()
{
}

bool KestruneDock::_open_workspace_presets_dialog()
{
    return false;
}

void KestruneDock::_export_workspaces_kestrune(std::optional<QList<qint64>>)
{
}

void KestruneDock::_import_workspaces_kestrune()
{
}

bool KestruneDock::open_import_workspace_dialog(const QString &)
{
    return false;
}

void KestruneDock::_open_backup_manager()
{
}

void KestruneDock::_on_backup_restored()
{
}

} // namespace kestrune::ui
