// The user's personal folders as the Windows shell knows them, and the
// catalog of system places and tools the system-icons picker offers.

#include "platform/windows.h"

#include "platform/native/shell/known_folders.h"

#include <QDir>
#include <QUuid>

namespace kestrune::platform {

namespace {

struct KnownFolderRow
{
    const char *key;
    const char *fallback_name;
    QUuid id;
};

// FOLDERID_Documents, _Pictures, _Music, _Videos and _Downloads.
const KnownFolderRow *known_folder_row(const QString &normalised_key)
{
    static const KnownFolderRow rows[] = {
        {"documents", "Documents", QUuid(0xFDD39AD0, 0x238F, 0x46AF, 0xAD, 0xB4, 0x6C, 0x85, 0x48, 0x03, 0x69, 0xC7)},
        {"pictures", "Pictures", QUuid(0x33E28130, 0x4E1E, 0x4676, 0x83, 0x5A, 0x98, 0x39, 0x5C, 0x3B, 0xC3, 0xBB)},
        {"music", "Music", QUuid(0x4BD8D571, 0x6D19, 0x48D3, 0xBE, 0x97, 0x42, 0x22, 0x20, 0x08, 0x0E, 0x43)},
        {"videos", "Videos", QUuid(0x18989B1D, 0x99B5, 0x455B, 0x84, 0x1C, 0xAB, 0x7C, 0x74, 0xE4, 0xDD, 0xFC)},
        {"downloads", "Downloads", QUuid(0x374DE290, 0x123F, 0x4565, 0x91, 0x64, 0x39, 0xC4, 0x92, 0x5E, 0x46, 0x7B)},
    };
    for (const KnownFolderRow &row : rows) {
        if (normalised_key == QLatin1String(row.key))
            return &row;
    }
    return nullptr;
}

QString home_joined(const QString &name)
{
    // The empty name is the home folder itself, not "home/".
    return name.isEmpty() ? QDir::homePath() : QDir(QDir::homePath()).filePath(name);
}

} // namespace

QString WindowsIntegration::get_known_folder_path(const QString &folder_key) const
{
    const KnownFolderRow *row = known_folder_row(folder_key.trimmed().toLower());
    // An unknown key names a folder of the home folder as the caller spelled it.
    if (!row)
        return home_joined(folder_key);
    if (is_windows()) {
        const std::optional<QString> path = native::known_folders_api()->folder_path(row->id);
        if (path && !path->isEmpty())
            return *path;
    }
    return home_joined(QLatin1String(row->fallback_name));
}

QList<SystemIconDescriptor> WindowsIntegration::get_windows_system_icons() const
{
    const auto entry = [](const char *id, const char *name, const QString &target, const char *icon_type,
                          const char *category) {
        return SystemIconDescriptor{QString::fromLatin1(id), QString::fromLatin1(name), target,
                                    QString::fromLatin1(icon_type), QString::fromLatin1(category)};
    };
    const auto text = [](const char *value) { return QString::fromLatin1(value); };
    return {
        entry("this_pc", "This PC", text("explorer.exe shell:MyComputerFolder"), "Computer", "System"),
        entry("control_panel", "Control Panel", text("control.exe"), "Folder", "System"),
        entry("network", "Network", text("explorer.exe shell:NetworkPlacesFolder"), "Network", "System"),
        entry("recycle_bin", "Recycle Bin", text(RECYCLE_BIN_TARGET), "Trash", "System"),
        entry("user_files", "User Files", QDir::homePath(), "Folder", "Personal"),
        entry("documents", "Documents", get_known_folder_path(text("documents")), "Folder", "Personal"),
        entry("pictures", "Pictures", get_known_folder_path(text("pictures")), "Folder", "Personal"),
        entry("music", "Music", get_known_folder_path(text("music")), "Folder", "Personal"),
        entry("videos", "Videos", get_known_folder_path(text("videos")), "Folder", "Personal"),
        entry("downloads", "Downloads", get_known_folder_path(text("downloads")), "Folder", "Personal"),
        entry("settings", "Windows Settings", text("ms-settings:"), "Settings", "System"),
        entry("task_mgr", "Task Manager", text("C:\\Windows\\System32\\Taskmgr.exe"), "App", "Admin"),
        entry("cmd", "Command Prompt", text("C:\\Windows\\System32\\cmd.exe"), "App", "Admin"),
        entry("powershell", "Windows PowerShell",
              text("C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe"), "App", "Admin"),
        entry("calc", "Calculator", text("calc.exe"), "App", "Tools"),
    };
}

} // namespace kestrune::platform
