// The file manager's cascading "Send to Kestrune Workspace" menu: one entry
// per workspace below three shell keys (folders, folder backgrounds, all
// files), each starting the program with --send-to-workspace.

#include "platform/windows.h"

#include "base/models.h"
#include "platform/native/win32/registry.h"
#include "platform/windows/windows_log.h"
#include "platform/windows/windows_registry_walk.h"

#include <QFileInfo>

#include <exception>
#include <stdexcept>

namespace kestrune::platform {

using native::RegistryHive;
using native::RegistryStatus;
using windows_detail::quoted;
using windows_detail::shell_path;

namespace {

constexpr auto kMenuTitle = "Send to Kestrune Workspace";

// A registry write that fails stops the synchronisation.
class MenuWriteError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

void write_or_throw(native::RegistryApi &registry, const QString &key, const QString &name, const QString &value)
{
    if (const RegistryStatus status = registry.write_string(RegistryHive::current_user, key, name, value))
        throw MenuWriteError(status->message.toStdString());
}

// Removes the entries an earlier synchronisation left below `shell_key`,
// one level deep; every failure is ignored (at the first synchronisation
// the key does not exist yet).
void clear_menu_entries(native::RegistryApi &registry, const QString &shell_key)
{
    if (registry.open_key(RegistryHive::current_user, shell_key))
        return;
    QStringList names;
    QString name;
    for (int index = 0; !registry.subkey_at(RegistryHive::current_user, shell_key, index, &name); ++index)
        names.append(name);
    for (const QString &child : names) {
        const QString item = shell_key + QLatin1Char('\\') + child;
        registry.delete_key(RegistryHive::current_user, item + QStringLiteral("\\command"));
        registry.delete_key(RegistryHive::current_user, item);
    }
}

struct MenuProgram
{
    // The quoted program, which is both the command's start and the icon.
    QString quoted_path;
    bool has_icon = false;
};

// One root key with its entries: the root's own values, the old entries
// cleared, then one entry per workspace that has an id.
void write_menu_root(native::RegistryApi &registry, const QString &root, const QList<core::Workspace> &workspaces,
                     const MenuProgram &program)
{
    const QString param = root.contains(QLatin1String("Background")) ? QStringLiteral("%V") : QStringLiteral("%1");
    write_or_throw(registry, root, QStringLiteral("MUIVerb"), QLatin1String(kMenuTitle));
    write_or_throw(registry, root, QStringLiteral("SubCommands"), QString());
    if (program.has_icon)
        write_or_throw(registry, root, QStringLiteral("Icon"), program.quoted_path);
    const QString shell_key = root + QStringLiteral("\\Shell");
    clear_menu_entries(registry, shell_key);
    for (const core::Workspace &workspace : workspaces) {
        if (!workspace.id)
            continue;
        const QString id = QString::number(*workspace.id);
        const QString item = shell_key + QStringLiteral("\\ws_") + id;
        write_or_throw(registry, item, QStringLiteral("MUIVerb"), send_to_menu_label(workspace.name));
        if (program.has_icon)
            write_or_throw(registry, item, QStringLiteral("Icon"), program.quoted_path);
        write_or_throw(registry, item + QStringLiteral("\\command"), QString(),
                       program.quoted_path + QStringLiteral(" --send-to-workspace ") + id + QLatin1Char(' ') + quoted(param));
    }
}

} // namespace

QString send_to_menu_label(const QString &workspace_name)
{
    QString label;
    label.reserve(workspace_name.size());
    for (const QChar ch : workspace_name) {
        const char16_t code = ch.unicode();
        // C0, DEL and C1 controls: a line break or an escape has no place in
        // a menu entry.
        if (code < 0x20 || (code >= 0x7F && code <= 0x9F))
            continue;
        label.append(ch);
    }
    // The shell reads a leading "@" as a reference to a string resource of
    // a module, which may name a network path.
    qsizetype at = 0;
    while (at < label.size() && label.at(at) == QLatin1Char('@'))
        ++at;
    label.remove(0, at);
    return label.isEmpty() ? QStringLiteral("Workspace") : label;
}

bool WindowsIntegration::sync_explorer_context_menu(const QList<core::Workspace> &workspaces, bool enabled)
{
    if (!is_windows() || is_msix_packaged())
        return false;
    if (!enabled || workspaces.isEmpty()) {
        remove_explorer_context_menu();
        return true;
    }
    try {
        auto registry = native::registry_api();
        // The program runs as its own built executable: the command and the
        // menu's icon both name it.
        const QString program = running_executable_path();
        const MenuProgram menu_program{quoted(shell_path(program)), QFileInfo::exists(program)};
        for (const char *root : CONTEXT_MENU_ROOTS)
            write_menu_root(*registry, QLatin1String(root), workspaces, menu_program);
        qCInfo(lcPlatformWindows).noquote()
            << QStringLiteral("Explorer cascading context menu synced with %1 workspaces.").arg(workspaces.size());
        return true;
    } catch (const std::exception &e) {
        qCCritical(lcPlatformWindows).noquote() << "Failed to sync explorer context menu:" << e.what();
        return false;
    }
}

bool WindowsIntegration::remove_explorer_context_menu()
{
    if (!is_windows())
        return false;
    QStringList keys;
    for (const char *root : CONTEXT_MENU_ROOTS)
        keys.append(QLatin1String(root));
    return windows_detail::remove_registration(keys, "Failed to remove explorer context menu:");
}

} // namespace kestrune::platform
