// The ".kestrune" file type for the current user: the shell shows shared
// workspace files with the program's file icon and opens them with it.

#include "platform/windows.h"

#include "platform/native/win32/registry.h"
#include "platform/native/shell/shell_notify.h"
#include "platform/windows/windows_log.h"
#include "platform/windows/windows_registry_walk.h"

#include <QDir>
#include <QFileInfo>

#include <exception>
#include <stdexcept>

namespace kestrune::platform {

using native::RegistryHive;

namespace {

constexpr auto kProgId = "Kestrune.Workspace";
constexpr auto kTypeName = "Kestrune Shared Workspace";

class AssociationWriteError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

void write_default_or_throw(native::RegistryApi &registry, const QString &key, const QString &value)
{
    if (const native::RegistryStatus status = registry.write_string(RegistryHive::current_user, key, QString(), value))
        throw AssociationWriteError(status->message.toStdString());
}

// Whether the extension key still names our file type; another program's
// registration of the same extension is not ours to remove.
bool extension_is_ours(native::RegistryApi &registry)
{
    QString prog_id;
    return !registry.read_string(RegistryHive::current_user, QLatin1String(REG_EXTENSION_KEY), QString(), &prog_id)
        && prog_id == QLatin1String(kProgId);
}

} // namespace

QString workspace_file_icon_path(const QString &executable)
{
    const QDir folder = QFileInfo(executable).absoluteDir();
    for (const char *candidate : {"assets/kestrune_file.ico", "_internal/assets/kestrune_file.ico",
                                  "assets/kestrune_icon.ico"}) {
        const QString path = folder.filePath(QLatin1String(candidate));
        if (QFileInfo::exists(path))
            return path;
    }
    // The executable carries the program's icon itself.
    return executable;
}

bool WindowsIntegration::register_kestrune_file_association()
{
    if (!is_windows())
        return false;
    // A package declares its file types in its manifest.
    if (is_msix_packaged())
        return true;
    try {
        auto registry = native::registry_api();
        const QString program = running_executable_path();
        const QString open_command = windows_detail::quoted(windows_detail::shell_path(program))
            + QStringLiteral(" \"%1\"");
        const QString icon = workspace_file_icon_path(program);
        const QString prog_key = QLatin1String(REG_PROGID_KEY);
        write_default_or_throw(*registry, QLatin1String(REG_EXTENSION_KEY), QLatin1String(kProgId));
        write_default_or_throw(*registry, prog_key, QLatin1String(kTypeName));
        if (QFileInfo::exists(icon))
            write_default_or_throw(*registry, prog_key + QStringLiteral("\\DefaultIcon"),
                                   windows_detail::quoted(windows_detail::shell_path(icon)) + QStringLiteral(",0"));
        write_default_or_throw(*registry, prog_key + QStringLiteral("\\shell\\open\\command"), open_command);
    } catch (const std::exception &e) {
        qCCritical(lcPlatformWindows).noquote() << "Failed to register .kestrune file association:" << e.what();
        return false;
    }
    // The shell caches file types; a failed notice only delays the new icon.
    native::shell_notify_api()->change_notify(native::kSHCNE_ASSOCCHANGED, native::kSHCNF_IDLIST);
    return true;
}

bool WindowsIntegration::remove_kestrune_file_association()
{
    if (!is_windows())
        return false;
    if (is_msix_packaged())
        return true;
    QStringList keys;
    if (extension_is_ours(*native::registry_api()))
        keys.append(QLatin1String(REG_EXTENSION_KEY));
    keys.append(QLatin1String(REG_PROGID_KEY));
    return windows_detail::remove_registration(keys, "Failed to remove .kestrune file association:");
}

} // namespace kestrune::platform
