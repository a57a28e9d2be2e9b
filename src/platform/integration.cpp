#include "platform/integration.h"

#include "core/netpath.h"
#include "platform/mac_integration.h"
#include "platform/native/package_identity.h"
#include "platform/native/registry.h"
#include "platform/profile.h"

#include <QAbstractFileIconProvider>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <exception>

Q_LOGGING_CATEGORY(lcPlatformIntegration, "kestrune.platform.integration")

namespace kestrune::platform {

using native::RegistryHive;
using native::RegistryStatus;

namespace {

// The enabled mark of Windows's own start-up management: 0x02 and eleven
// zero bytes.
QByteArray startup_approved_enabled_mark()
{
    QByteArray mark(12, '\0');
    mark[0] = 0x02;
    return mark;
}

bool marked_disabled(const QByteArray &mark)
{
    return !mark.isEmpty() && (static_cast<unsigned char>(mark.at(0)) & 0x01) != 0;
}

// Deletes `key` with everything below it, children first. Registry errors
// end the walk for that key quietly. A child that cannot be deleted stays
// in place; the walk steps past it instead of asking for it again and
// again. True when the key is gone.
bool delete_key_recursive(native::RegistryApi &registry, RegistryHive hive, const QString &key, int depth = 0)
{
    // Far deeper than any key the program writes; bounds a stand-in gone
    // wrong as much as a real registry.
    if (depth > 64)
        return false;
    int index = 0;
    QString child;
    while (!registry.subkey_at(hive, key, index, &child)) {
        if (!delete_key_recursive(registry, hive, key + QLatin1Char('\\') + child, depth + 1))
            ++index;
    }
    return !registry.delete_key(hive, key);
}

// The final component of a Windows path: either separator counts, and
// trailing separators are ignored.
QString last_component(const QString &path)
{
    qsizetype end = path.size();
    while (end > 0 && (path.at(end - 1) == QLatin1Char('\\') || path.at(end - 1) == QLatin1Char('/')))
        --end;
    qsizetype start = end;
    while (start > 0 && path.at(start - 1) != QLatin1Char('\\') && path.at(start - 1) != QLatin1Char('/'))
        --start;
    return path.mid(start, end - start);
}

} // namespace

QString path_stem(const QString &file_name)
{
    const qsizetype dot = file_name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == file_name.size() - 1)
        return file_name;
    return file_name.left(dot);
}

WindowsIntegration::WindowsIntegration() = default;
WindowsIntegration::~WindowsIntegration() = default;

bool WindowsIntegration::is_msix_packaged()
{
    if (!is_windows_profile())
        return false;
    return native::package_identity_api()->is_packaged();
}

QString WindowsIntegration::get_autostart_command() const
{
    return QLatin1Char('"') + QString(running_executable_path()).replace(QLatin1Char('/'), QLatin1Char('\\'))
        + QLatin1Char('"');
}

bool WindowsIntegration::is_autostart_enabled()
{
    if (is_msix_packaged()) {
        const std::optional<bool> state = native::package_identity_api()->is_startup_task_enabled();
        return state.value_or(false);
    }
    auto registry = native::registry_api();
    QByteArray mark;
    if (!registry->read_binary(RegistryHive::current_user, QLatin1String(REG_STARTUP_APPROVED_KEY),
                               QLatin1String(REG_APP_NAME), &mark)
        && marked_disabled(mark))
        return false;
    for (const RegistryHive hive : {RegistryHive::current_user, RegistryHive::local_machine}) {
        QString command;
        if (!registry->read_string(hive, QLatin1String(REG_RUN_KEY), QLatin1String(REG_APP_NAME), &command)
            && !command.isEmpty())
            return true;
    }
    return false;
}

bool WindowsIntegration::refresh_autostart_path()
{
    if (is_msix_packaged())
        return false;
    auto registry = native::registry_api();
    QString stored;
    if (registry->read_string(RegistryHive::current_user, QLatin1String(REG_RUN_KEY), QLatin1String(REG_APP_NAME), &stored))
        return false;
    const QString command = get_autostart_command();
    if (stored == command)
        return true;
    if (registry->write_string(RegistryHive::current_user, QLatin1String(REG_RUN_KEY), QLatin1String(REG_APP_NAME), command))
        return false;
    qCInfo(lcPlatformIntegration).noquote() << "Updated autostart path:" << command;
    return true;
}

bool WindowsIntegration::set_autostart(bool enabled)
{
    if (is_msix_packaged()) {
        QString error;
        if (native::package_identity_api()->set_startup_task_enabled(enabled, &error))
            return true;
        qCDebug(lcPlatformIntegration).noquote() << "WinRT StartupTask toggle failed:" << error;
        return false;
    }
    auto registry = native::registry_api();
    const QString run_key = QLatin1String(REG_RUN_KEY);
    const QString name = QLatin1String(REG_APP_NAME);
    const auto failed = [](const native::RegistryError &error) {
        qCCritical(lcPlatformIntegration).noquote() << "Failed to update autostart setting in registry:" << error.message;
        return false;
    };
    if (enabled) {
        const QString command = get_autostart_command();
        if (RegistryStatus status = registry->write_string(RegistryHive::current_user, run_key, name, command))
            return failed(*status);
        // Replaces a "disabled" mark the user set in Windows; its failure
        // does not undo the registration.
        registry->write_binary(RegistryHive::current_user, QLatin1String(REG_STARTUP_APPROVED_KEY), name,
                               startup_approved_enabled_mark());
        qCInfo(lcPlatformIntegration).noquote() << "Registered autostart:" << command;
        return true;
    }
    const RegistryStatus status = registry->delete_value(RegistryHive::current_user, run_key, name);
    if (status && status->code != native::REG_ERROR_FILE_NOT_FOUND)
        return failed(*status);
    if (!status)
        qCInfo(lcPlatformIntegration).noquote() << "Unregistered autostart entry:" << name;
    registry->delete_value(RegistryHive::current_user, QLatin1String(REG_STARTUP_APPROVED_KEY), name);
    return true;
}

bool WindowsIntegration::remove_explorer_context_menu()
{
    try {
        auto registry = native::registry_api();
        bool all_gone = true;
        for (const char *root : CONTEXT_MENU_ROOTS) {
            const QString key = QLatin1String(root);
            QString ignored;
            delete_key_recursive(*registry, RegistryHive::current_user, key);
            // A key that is still there (access refused) means the menu is
            // still shown; a key that never existed is no failure.
            const RegistryStatus left = registry->subkey_at(RegistryHive::current_user, key, 0, &ignored);
            if (!left || left->code != native::REG_ERROR_FILE_NOT_FOUND)
                all_gone = false;
        }
        if (!all_gone)
            qCCritical(lcPlatformIntegration) << "Failed to remove explorer context menu: a menu key could not be deleted";
        return all_gone;
    } catch (const std::exception &e) {
        qCCritical(lcPlatformIntegration) << "Failed to remove explorer context menu:" << e.what();
        return false;
    }
}

bool WindowsIntegration::remove_kestrune_file_association()
{
    if (is_msix_packaged())
        return true;
    try {
        auto registry = native::registry_api();
        bool all_gone = true;
        for (const char *key_text : {REG_EXTENSION_KEY, REG_PROGID_KEY}) {
            const QString key = QLatin1String(key_text);
            QString ignored;
            delete_key_recursive(*registry, RegistryHive::current_user, key);
            const RegistryStatus left = registry->subkey_at(RegistryHive::current_user, key, 0, &ignored);
            if (!left || left->code != native::REG_ERROR_FILE_NOT_FOUND)
                all_gone = false;
        }
        if (!all_gone)
            qCCritical(lcPlatformIntegration) << "Failed to remove .kestrune file association: a key could not be deleted";
        return all_gone;
    } catch (const std::exception &e) {
        qCCritical(lcPlatformIntegration) << "Failed to remove .kestrune file association:" << e.what();
        return false;
    }
}

ShortcutTarget WindowsIntegration::resolve_shortcut(const QString &lnk_path)
{
    const QFileInfo info(lnk_path);
    const QString name = path_stem(last_component(lnk_path));
    if (lnk_path.endsWith(QLatin1String(".lnk"), Qt::CaseInsensitive) && !core::is_network_path(lnk_path)) {
        const QString link_target = info.symLinkTarget();
        if (!link_target.isEmpty() && QFileInfo::exists(link_target))
            return {link_target, name};
    }
    return {lnk_path, name};
}

QIcon WindowsIntegration::cached_icon(const QString &key, const std::function<QIcon()> &make)
{
    const auto it = m_icon_cache.constFind(key);
    if (it != m_icon_cache.constEnd())
        return *it;
    QIcon icon = make();
    m_icon_cache.insert(key, icon);
    return icon;
}

QIcon WindowsIntegration::get_icon_for_file(const QString &path)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()) || core::is_network_path(path))
        return QIcon();
    return cached_icon(path, [&path] { return QAbstractFileIconProvider().icon(QFileInfo(path)); });
}

QIcon WindowsIntegration::_extract_no_overlay_shell_icon(const QString &)
{
    return QIcon();
}

QList<ApplicationEntry> WindowsIntegration::get_start_menu_applications(bool)
{
    return {};
}

std::unique_ptr<WindowsIntegration> create_platform_integration()
{
    if (is_windows_profile())
        return std::make_unique<WindowsIntegration>();
    return std::make_unique<MacIntegration>();
}

QString running_executable_path()
{
    if (QCoreApplication::instance()) {
        const QString path = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
        if (!path.isEmpty())
            return path;
    }
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

} // namespace kestrune::platform
