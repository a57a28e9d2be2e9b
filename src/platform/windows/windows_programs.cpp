// The programs the Start Menu shows, the web browsers Windows has
// registered, and the one list the application picker offers with the
// Store applications merged in; the class caches behind them; the look-up
// of the Start Menu shortcut a program was found through.

#include "platform/windows.h"

#include "base/netpath.h"
#include "base/textnum.h"
#include "platform/native/win32/registry.h"
#include "platform/path_rules.h"
#include "base/profile.h"
#include "platform/windows/windows_log.h"
#include "platform/windows/windows_program_lists.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

namespace kestrune::platform {

using native::RegistryHive;
using windows::log_value;
using windows::detail::normalised_program_target;
using windows::detail::sort_by_lower_name;

namespace windows::detail {

namespace {

struct ClassCaches
{
    std::mutex mutex;
    ProgramLists windows_class;
    ProgramLists other_class;
};

ClassCaches &class_caches()
{
    static ClassCaches caches;
    return caches;
}

ProgramLists &lists_of(ClassCaches &caches, bool windows_class)
{
    return windows_class ? caches.windows_class : caches.other_class;
}

} // namespace

ProgramLists read_program_lists(bool windows_class)
{
    ClassCaches &caches = class_caches();
    const std::lock_guard lock(caches.mutex);
    return lists_of(caches, windows_class);
}

void publish_start_menu(bool windows_class, StartMenuScan scan)
{
    auto published = std::make_shared<const StartMenuScan>(std::move(scan));
    ClassCaches &caches = class_caches();
    const std::lock_guard lock(caches.mutex);
    lists_of(caches, windows_class).start_menu = std::move(published);
}

void publish_store(bool windows_class, StoreList list)
{
    auto published = std::make_shared<const StoreList>(std::move(list));
    ClassCaches &caches = class_caches();
    const std::lock_guard lock(caches.mutex);
    lists_of(caches, windows_class).store = std::move(published);
}

void reset_program_lists()
{
    ClassCaches &caches = class_caches();
    const std::lock_guard lock(caches.mutex);
    caches.windows_class = {};
    caches.other_class = {};
}

void sort_by_lower_name(QList<ApplicationEntry> &apps)
{
    // Each name is lowered once rather than in every comparison: the merged
    // list is sorted on every call, cached or not.
    std::vector<std::pair<QString, qsizetype>> keys;
    keys.reserve(apps.size());
    for (qsizetype i = 0; i < apps.size(); ++i)
        keys.emplace_back(apps.at(i).first.toLower(), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto &a, const auto &b) { return textnum::code_point_less(a.first, b.first); });
    QList<ApplicationEntry> sorted;
    sorted.reserve(apps.size());
    for (const auto &key : keys)
        sorted.append(std::move(apps[key.second]));
    apps = std::move(sorted);
}

QString normalised_program_target(const QString &target)
{
    const PlatformProfile profile = is_windows_profile() ? PlatformProfile::windows : PlatformProfile::mac;
    return path_rules::apply_case_rule(path_rules::normalise(target, profile), profile);
}

} // namespace windows::detail

namespace {

// A name holding any of these is a helper of an installed program, not the
// program itself.
constexpr QLatin1String START_MENU_SKIP_WORDS[] = {
    QLatin1String("uninstall"), QLatin1String("help"), QLatin1String("readme"), QLatin1String("website"),
    QLatin1String("documentation"),
};

struct BrowserRoot
{
    RegistryHive hive;
    const char *path;
};

constexpr BrowserRoot BROWSER_ROOTS[] = {
    {RegistryHive::local_machine, "SOFTWARE\\Clients\\StartMenuInternet"},
    {RegistryHive::local_machine, "SOFTWARE\\WOW6432Node\\Clients\\StartMenuInternet"},
    {RegistryHive::current_user, "SOFTWARE\\Clients\\StartMenuInternet"},
};

bool contains_any(const QString &text, const auto &words)
{
    return std::any_of(std::begin(words), std::end(words), [&text](const QLatin1String &word) {
        return text.contains(word);
    });
}

// Qt takes "/" as the separator on every system, so a path written the
// Windows way is handed to the file system in that form.
QString host_form(QString path)
{
    return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString environment_folder(const char *variable, const QString &fallback)
{
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() ? fallback : value;
}

// The all-users Start Menu, then the current user's. A root that is not an
// absolute path on this system is left out, so the scan never looks into
// the working folder.
QStringList start_menu_roots()
{
    const QString program_data = environment_folder("ProgramData", QStringLiteral("C:\\ProgramData"));
    const QString app_data = environment_folder("APPDATA", QDir::homePath() + QStringLiteral("/AppData/Roaming"));
    QStringList roots;
    for (const QString &base : {program_data, app_data}) {
        const QString root = QDir::cleanPath(host_form(base) + QStringLiteral("/Microsoft/Windows/Start Menu"));
        if (!QDir::isAbsolutePath(root))
            continue;
        // Listed through its resolved form, so a shortcut's listed path and
        // its own resolved path agree unless the shortcut itself is a link.
        const QString canonical = QFileInfo(root).canonicalFilePath();
        roots.append(canonical.isEmpty() ? root : canonical);
    }
    return roots;
}

void append_shortcuts(QStringList &found, const QString &folder, QDirIterator::IteratorFlags flags)
{
    if (!QFileInfo(folder).isDir())
        return;
    QDirIterator it(folder, {QStringLiteral("*.lnk")}, QDir::Files | QDir::Hidden, flags);
    while (it.hasNext())
        found.append(it.next());
}

// Everything below the root's Programs folder first, then the root's own
// top level; each in the order the folder listing gives.
QStringList shortcuts_of(const QString &root)
{
    QStringList found;
    append_shortcuts(found, root + QStringLiteral("/Programs"), QDirIterator::Subdirectories);
    append_shortcuts(found, root, QDirIterator::NoIteratorFlags);
    return found;
}

QString own_resolved_path(const QString &lnk_path)
{
    const QFileInfo info(lnk_path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// An existing regular file on this machine; a path on another machine is
// never asked about, so listing browsers contacts no other machine.
bool is_local_regular_file(const QString &path)
{
    if (core::is_network_path(path))
        return false;
    return QFileInfo(host_form(path)).isFile();
}

// The default value of `key` as text, trimmed; empty when it is missing or
// not text.
std::optional<QString> default_value(native::RegistryApi &registry, RegistryHive hive, const QString &key)
{
    QString value;
    if (registry.read_string(hive, key, QString(), &value))
        return std::nullopt;
    return value;
}

// One registered browser, or nothing when it is to be left out.
std::optional<ApplicationEntry> browser_of(native::RegistryApi &registry, RegistryHive hive, const QString &root,
                                           const QString &name, const QSet<QString> &seen_names_low,
                                           const QSet<QString> &seen_targets_norm)
{
    const QString lowered_key = name.toLower();
    if (lowered_key == QLatin1String("iexplore.exe") || lowered_key == QLatin1String("internet explorer"))
        return std::nullopt;
    const QString key = root + QLatin1Char('\\') + name;
    if (registry.open_key(hive, key))
        return std::nullopt;
    QString display = textnum::strip(default_value(registry, hive, key).value_or(QString()));
    if (display.isEmpty())
        display = name.section(QLatin1Char('.'), 0, 0);
    if (display.isEmpty() || display.toLower().contains(QLatin1String("internet explorer")))
        return std::nullopt;

    const QString command_key = key + QStringLiteral("\\shell\\open\\command");
    if (registry.open_key(hive, command_key))
        return std::nullopt;
    const std::optional<QString> command = default_value(registry, hive, command_key);
    if (!command)
        return std::nullopt;
    const QString exe = windows::_extract_exe_from_shell_command(*command);
    if (exe.isEmpty() || !exe.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        return std::nullopt;
    if (path_rules::final_component(exe, PlatformProfile::windows).toLower() == QLatin1String("iexplore.exe"))
        return std::nullopt;
    if (!is_local_regular_file(exe))
        return std::nullopt;
    if (seen_names_low.contains(display.toLower()) || seen_targets_norm.contains(normalised_program_target(exe)))
        return std::nullopt;
    return ApplicationEntry{display, exe};
}

} // namespace

// ---- class caches ------------------------------------------------------------

namespace {

template <class List>
std::optional<QList<ApplicationEntry>> apps_of(const std::shared_ptr<const List> &list)
{
    if (!list)
        return std::nullopt;
    return list->apps;
}

template <class List>
double stamp_of(const std::shared_ptr<const List> &list)
{
    return list ? list->ts : 0.0;
}

} // namespace

std::optional<QList<ApplicationEntry>> WindowsIntegration::_start_menu_apps_cache()
{
    return apps_of(windows::detail::read_program_lists(true).start_menu);
}

double WindowsIntegration::_start_menu_apps_cache_ts()
{
    return stamp_of(windows::detail::read_program_lists(true).start_menu);
}

QHash<QString, QString> WindowsIntegration::_start_menu_lnk_map_cache()
{
    const auto scan = windows::detail::read_program_lists(true).start_menu;
    return scan ? scan->lnk_map : QHash<QString, QString>{};
}

std::optional<QList<ApplicationEntry>> WindowsIntegration::_store_apps_cache()
{
    return apps_of(windows::detail::read_program_lists(true).store);
}

double WindowsIntegration::_store_apps_cache_ts()
{
    return stamp_of(windows::detail::read_program_lists(true).store);
}

std::optional<QList<ApplicationEntry>> WindowsIntegration::class_start_menu_apps_cache() const
{
    return apps_of(windows::detail::read_program_lists(is_windows()).start_menu);
}

std::optional<QList<ApplicationEntry>> WindowsIntegration::class_store_apps_cache() const
{
    return apps_of(windows::detail::read_program_lists(is_windows()).store);
}

// ---- registered browsers ---------------------------------------------------------

QList<ApplicationEntry> WindowsIntegration::_discover_registered_browsers(QSet<QString> &seen_names_low,
                                                                         QSet<QString> &seen_targets_norm)
{
    const std::shared_ptr<native::RegistryApi> registry = native::registry_api();
    QList<ApplicationEntry> browsers;
    for (const BrowserRoot &root : BROWSER_ROOTS) {
        const QString root_path = QLatin1String(root.path);
        // An error from the registry or the file system gives up the rest of
        // this root only; what it gave so far stays.
        try {
            if (registry->open_key(root.hive, root_path))
                continue;
            QString name;
            for (int index = 0; !registry->subkey_at(root.hive, root_path, index, &name); ++index) {
                const std::optional<ApplicationEntry> browser =
                    browser_of(*registry, root.hive, root_path, name, seen_names_low, seen_targets_norm);
                if (!browser)
                    continue;
                seen_names_low.insert(browser->first.toLower());
                seen_targets_norm.insert(normalised_program_target(browser->second));
                browsers.append(*browser);
            }
        } catch (const std::exception &) {
            continue;
        }
    }
    return browsers;
}

// ---- Start Menu --------------------------------------------------------------------

QList<ApplicationEntry> WindowsIntegration::get_start_menu_applications(bool use_cache)
{
    const bool windows_class = is_windows();
    if (use_cache) {
        const auto cached = windows::detail::read_program_lists(windows_class).start_menu;
        if (cached && monotonic_seconds() - cached->ts < _start_menu_apps_cache_ttl)
            return cached->apps;
    }
    windows::detail::StartMenuScan scan;
    scan.apps = scan_start_menu_applications(&scan.lnk_map);
    // Stamped at the end: the 300 s count from when the list was ready,
    // however long the scan took.
    scan.ts = monotonic_seconds();
    QList<ApplicationEntry> result = scan.apps;
    windows::detail::publish_start_menu(windows_class, std::move(scan));
    return result;
}

QList<ApplicationEntry> WindowsIntegration::scan_start_menu_applications(QHash<QString, QString> *lnk_map)
{
    QList<ApplicationEntry> result;
    QSet<QString> seen_names_low;
    QSet<QString> seen_targets_norm;
    // Other systems have no Start Menu; their roots are not even looked for.
    const QStringList roots = is_windows() ? start_menu_roots() : QStringList{};
    const PlatformProfile profile = current_profile();

    for (const QString &root : roots) {
        for (const QString &lnk_path : shortcuts_of(root)) {
            const QString name = path_stem(QFileInfo(lnk_path).fileName());
            const QString lowered = name.toLower();
            if (contains_any(lowered, START_MENU_SKIP_WORDS) || seen_names_low.contains(lowered))
                continue;

            // One shortcut that cannot be read is left out on its own; the
            // rest of the Start Menu is still listed. Its name stays free for
            // a readable shortcut of the same name.
            QString target;
            QString own_path;
            try {
                QFile file(lnk_path);
                if (!file.open(QIODevice::ReadOnly)) {
                    qCWarning(lcPlatformWindows).noquote() << QStringLiteral("Skipped unreadable shortcut '%1': %2")
                                                                  .arg(log_value(lnk_path), log_value(file.errorString()));
                    continue;
                }
                file.close();
                target = resolve_shortcut(lnk_path).first;
                own_path = own_resolved_path(lnk_path);
            } catch (const std::exception &error) {
                qCWarning(lcPlatformWindows).noquote() << QStringLiteral("Skipped unreadable shortcut '%1': %2")
                                                              .arg(log_value(lnk_path), log_value(QString::fromUtf8(error.what())));
                continue;
            }
            seen_names_low.insert(lowered);

            const QString entry_target = target.isEmpty() ? own_path : target;
            const QString key = normalised_program_target(entry_target);
            seen_targets_norm.insert(key);
            if (!target.isEmpty()
                && path_rules::apply_case_rule(target, profile) != path_rules::apply_case_rule(own_path, profile))
                lnk_map->insert(key, own_path);
            result.append({name, entry_target});
        }
    }

    if (is_windows())
        result += _discover_registered_browsers(seen_names_low, seen_targets_norm);
    return result;
}

// ---- the merged list and the shortcut look-up ------------------------------------

QList<ApplicationEntry> WindowsIntegration::get_installed_applications(const InstalledApplicationsOptions &options)
{
    QList<ApplicationEntry> result = get_start_menu_applications(true);
    const auto scan = windows::detail::read_program_lists(is_windows()).start_menu;
    if (scan && !scan->lnk_map.isEmpty()) {
        const std::lock_guard lock(m_app_target_to_lnk_mutex);
        m_app_target_to_lnk.insert(scan->lnk_map);
    }

    QSet<QString> taken;
    for (const ApplicationEntry &entry : std::as_const(result))
        taken.insert(entry.first.toLower());

    if (options.include_store_apps && is_windows()) {
        // With cached_store_only the Store is never walked here: a list of
        // any age is merged, and none while nothing was cached.
        const QList<ApplicationEntry> store = options.cached_store_only
            ? class_store_apps_cache().value_or(QList<ApplicationEntry>{})
            : get_store_applications(true);
        for (const ApplicationEntry &entry : store) {
            const QString key = entry.first.toLower();
            if (taken.contains(key))
                continue;
            taken.insert(key);
            result.append(entry);
        }
    }
    sort_by_lower_name(result);
    return result;
}

std::optional<QString> WindowsIntegration::find_start_menu_lnk(const QString &target_path) const
{
    const QString text = textnum::strip(target_path);
    if (text.isEmpty())
        return std::nullopt;
    const QString key = normalised_program_target(text);
    const std::lock_guard lock(m_app_target_to_lnk_mutex);
    const auto it = m_app_target_to_lnk.constFind(key);
    if (it == m_app_target_to_lnk.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace kestrune::platform
