// The platform object itself: its class state, construction, the binding
// of the profile's class, known folders, start at login and the
// registrations with the file manager.

#include "platform/windows.h"

#include "base/entry_guard.h"
#include "base/models.h"
#include "platform/icon_sources.h"
#include "platform/macos.h"
#include "platform/native/package_identity.h"
#include "platform/native/registry.h"
#include "base/profile.h"
#include "platform/wallpaper_list_cache.h"
#include "platform/windows_log.h"
#include "platform/windows_program_lists.h"

#include <QAbstractFileIconProvider>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThreadPool>

#include <exception>
#include <mutex>


namespace kestrune::platform {

using native::RegistryHive;
using native::RegistryStatus;

namespace {

// Everything the class shares between its objects but the program lists
// (windows_program_lists.h). Worker threads write while the GUI thread
// reads, so every access holds the mutex.
struct ClassState
{
    std::mutex mutex;
    bool lnk_resolve_warned = false;
    std::optional<QString> msix_startup;
    double msix_startup_ts = 0.0;
    bool msix_startup_inflight = false;
    std::function<double()> clock;
    // Runs the class operations' tasks. Declared last, so it is destroyed
    // (and waits for its tasks) while the state they write still exists.
    QThreadPool tasks;

    ClassState() { tasks.setMaxThreadCount(1); }
};

ClassState &class_state()
{
    static ClassState state;
    return state;
}

template <class T>
T read_state(T ClassState::*member)
{
    ClassState &state = class_state();
    const std::lock_guard lock(state.mutex);
    return state.*member;
}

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

// Deletes the keys with everything below them; true when none is left.
bool delete_keys(const QStringList &keys)
{
    auto registry = native::registry_api();
    bool all_gone = true;
    for (const QString &key : keys) {
        QString ignored;
        delete_key_recursive(*registry, RegistryHive::current_user, key);
        // A key that is still there (access refused) means the registration
        // still holds; a key that never existed is no failure.
        const RegistryStatus left = registry->subkey_at(RegistryHive::current_user, key, 0, &ignored);
        if (!left || left->code != native::REG_ERROR_FILE_NOT_FOUND)
            all_gone = false;
    }
    return all_gone;
}

} // namespace

// ---- class state ---------------------------------------------------------

std::optional<QString> WindowsIntegration::_msix_startup_cache()
{
    return read_state(&ClassState::msix_startup);
}

double WindowsIntegration::_msix_startup_cache_ts()
{
    return read_state(&ClassState::msix_startup_ts);
}

bool WindowsIntegration::_msix_startup_inflight()
{
    return read_state(&ClassState::msix_startup_inflight);
}

bool WindowsIntegration::_lnk_resolve_warned()
{
    return read_state(&ClassState::lnk_resolve_warned);
}

void WindowsIntegration::set_lnk_resolve_warned()
{
    ClassState &state = class_state();
    const std::lock_guard lock(state.mutex);
    state.lnk_resolve_warned = true;
}

double WindowsIntegration::monotonic_seconds()
{
    std::function<double()> clock = read_state(&ClassState::clock);
    if (clock)
        return clock();
    static QElapsedTimer timer = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    // Offset so that a cache stamped 0.0 at start counts as old.
    return 1.0e6 + timer.nsecsElapsed() / 1.0e9;
}

void WindowsIntegration::set_monotonic_clock(std::function<double()> clock)
{
    ClassState &state = class_state();
    const std::lock_guard lock(state.mutex);
    state.clock = std::move(clock);
}

void WindowsIntegration::reset_class_state()
{
    ClassState &state = class_state();
    const std::lock_guard lock(state.mutex);
    state.lnk_resolve_warned = false;
    windows_wallpaper_list_cache().clear();
    mac_wallpaper_list_cache().clear();
    state.msix_startup.reset();
    state.msix_startup_ts = 0.0;
    state.msix_startup_inflight = false;
    state.clock = {};
    windows::detail::reset_program_lists();
}

// ---- packaged builds -----------------------------------------------------

bool WindowsIntegration::is_msix_packaged()
{
    if (!is_windows_profile())
        return false;
    return native::package_identity_api()->is_packaged();
}

QString WindowsIntegration::_get_msix_pfn()
{
    if (!is_msix_packaged())
        return QString();
    return native::package_identity_api()->package_family_name();
}

// ---- construction and binding ----------------------------------------------

WindowsIntegration::WindowsIntegration()
    : m_icon_provider(make_file_icon_provider())
    , m_tasks(std::make_unique<QThreadPool>())
{
    // One thread: two quick switches of start at login land in order.
    m_tasks->setMaxThreadCount(1);
}

WindowsIntegration::~WindowsIntegration()
{
    // A queued switch still happens; it is never cut off or left running.
    m_tasks->waitForDone();
}

bool WindowsIntegration::_wait_for_tasks(int timeout_ms)
{
    return m_tasks->waitForDone(timeout_ms);
}

bool WindowsIntegration::_wait_for_class_tasks(int timeout_ms)
{
    return class_state().tasks.waitForDone(timeout_ms);
}

std::unique_ptr<WindowsIntegration> create_platform_integration()
{
    if (is_windows_profile())
        return std::make_unique<WindowsIntegration>();
    return std::make_unique<MacIntegration>();
}

WindowsIntegration &platform_class()
{
    // Kept for the whole process: class operations may be asked from any
    // thread until the very end, so the objects are never destroyed.
    static WindowsIntegration *const windows_class = new WindowsIntegration;
    static WindowsIntegration *const mac_class = new MacIntegration;
    return is_windows_profile() ? *windows_class : *mac_class;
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

// ---- places ------------------------------------------------------------------

QString WindowsIntegration::get_known_folder_path(const QString &folder_key) const
{
    static const QHash<QString, QStandardPaths::StandardLocation> locations = {
        {QStringLiteral("documents"), QStandardPaths::DocumentsLocation},
        {QStringLiteral("pictures"), QStandardPaths::PicturesLocation},
        {QStringLiteral("music"), QStandardPaths::MusicLocation},
        {QStringLiteral("videos"), QStandardPaths::MoviesLocation},
        {QStringLiteral("downloads"), QStandardPaths::DownloadLocation},
    };
    const auto it = locations.constFind(folder_key);
    if (it == locations.constEnd())
        return QDir::homePath();
    return QStandardPaths::writableLocation(*it);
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

// ---- start at login ----------------------------------------------------------

QString WindowsIntegration::get_autostart_command() const
{
    return QLatin1Char('"') + QString(running_executable_path()).replace(QLatin1Char('/'), QLatin1Char('\\'))
        + QLatin1Char('"');
}

std::optional<QString> WindowsIntegration::_msix_query_startup_task_state()
{
    if (!is_msix_packaged())
        return std::nullopt;
    const std::optional<bool> state = native::package_identity_api()->is_startup_task_enabled();
    if (!state)
        return std::nullopt;
    return *state ? QStringLiteral("enabled") : QStringLiteral("disabled");
}

bool WindowsIntegration::_msix_set_startup_task(bool enabled)
{
    if (!is_msix_packaged())
        return false;
    QString error;
    if (native::package_identity_api()->set_startup_task_enabled(enabled, &error))
        return true;
    qCDebug(lcPlatformWindows).noquote() << "WinRT StartupTask toggle failed:" << error;
    return false;
}

void WindowsIntegration::_refresh_msix_startup_cache_async()
{
    if (!is_msix_packaged())
        return;
    {
        ClassState &state = class_state();
        const std::lock_guard lock(state.mutex);
        if (state.msix_startup_inflight)
            return;
        state.msix_startup_inflight = true;
    }
    class_state().tasks.start([] {
        std::optional<QString> answer;
        // A failed query caches "unknown" like an unanswered one, so the
        // in-flight mark is always cleared below.
        core::guarded(lcPlatformWindows(), "start-up task state query",
                      [&answer] { answer = _msix_query_startup_task_state(); });
        const double now = monotonic_seconds();
        ClassState &state = class_state();
        const std::lock_guard lock(state.mutex);
        state.msix_startup = answer;
        state.msix_startup_ts = now;
        state.msix_startup_inflight = false;
    });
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

void WindowsIntegration::set_autostart_async(bool enabled)
{
    // The destructor waits for the pool, so `this` outlives the task.
    m_tasks->start(core::guard_entry(lcPlatformWindows(), "autostart switch",
                                     [this, enabled] { set_autostart(enabled); }));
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
    qCInfo(lcPlatformWindows).noquote() << "Updated autostart path:" << command;
    return true;
}

bool WindowsIntegration::set_autostart(bool enabled)
{
    if (is_msix_packaged())
        return _msix_set_startup_task(enabled);
    auto registry = native::registry_api();
    const QString run_key = QLatin1String(REG_RUN_KEY);
    const QString name = QLatin1String(REG_APP_NAME);
    const auto failed = [](const native::RegistryError &error) {
        qCCritical(lcPlatformWindows).noquote() << "Failed to update autostart setting in registry:" << error.message;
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
        qCInfo(lcPlatformWindows).noquote() << "Registered autostart:" << command;
        return true;
    }
    const RegistryStatus status = registry->delete_value(RegistryHive::current_user, run_key, name);
    if (status && status->code != native::REG_ERROR_FILE_NOT_FOUND)
        return failed(*status);
    if (!status)
        qCInfo(lcPlatformWindows).noquote() << "Unregistered autostart entry:" << name;
    registry->delete_value(RegistryHive::current_user, QLatin1String(REG_STARTUP_APPROVED_KEY), name);
    return true;
}

// ---- registrations with the file manager ---------------------------------------

bool WindowsIntegration::sync_explorer_context_menu(const QList<core::Workspace> &, bool)
{
    // This build does not write the send-to-workspace menu; nothing is done.
    return false;
}

bool WindowsIntegration::remove_explorer_context_menu()
{
    try {
        QStringList keys;
        for (const char *root : CONTEXT_MENU_ROOTS)
            keys.append(QLatin1String(root));
        const bool all_gone = delete_keys(keys);
        if (!all_gone)
            qCCritical(lcPlatformWindows) << "Failed to remove explorer context menu: a menu key could not be deleted";
        return all_gone;
    } catch (const std::exception &e) {
        qCCritical(lcPlatformWindows) << "Failed to remove explorer context menu:" << e.what();
        return false;
    }
}

bool WindowsIntegration::register_kestrune_file_association()
{
    // This build does not register the workspace file type; nothing is done.
    return false;
}

bool WindowsIntegration::remove_kestrune_file_association()
{
    if (is_msix_packaged())
        return true;
    try {
        const bool all_gone = delete_keys({QLatin1String(REG_EXTENSION_KEY), QLatin1String(REG_PROGID_KEY)});
        if (!all_gone)
            qCCritical(lcPlatformWindows) << "Failed to remove .kestrune file association: a key could not be deleted";
        return all_gone;
    } catch (const std::exception &e) {
        qCCritical(lcPlatformWindows) << "Failed to remove .kestrune file association:" << e.what();
        return false;
    }
}

// ---- small helpers ---------------------------------------------------------------

QString path_stem(const QString &file_name)
{
    const qsizetype dot = file_name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == file_name.size() - 1)
        return file_name;
    return file_name.left(dot);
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
