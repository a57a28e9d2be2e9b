#pragma once

// The rules by which every caller judges an item's target string: what kind
// of target it is, whether it lies on this machine's file system, whether it
// has gone missing and whether its disappearance means a program was
// uninstalled. They are pure text rules chosen per call from the platform
// profile, plus at most one existence test; nothing is cached, nothing is
// logged and nothing throws.

#include <QLatin1String>

#include <array>
#include <optional>

class QString;

namespace kestrune::platform::paths {

inline constexpr std::array<QLatin1String, 6> WINDOWS_APP_SUFFIXES{
    QLatin1String(".exe"), QLatin1String(".bat"), QLatin1String(".cmd"),
    QLatin1String(".lnk"), QLatin1String(".msi"), QLatin1String(".url")};

inline constexpr std::array<QLatin1String, 6> MAC_APP_SUFFIXES{
    QLatin1String(".app"), QLatin1String(".command"), QLatin1String(".tool"),
    QLatin1String(".workflow"), QLatin1String(".webloc"), QLatin1String(".terminal")};

// Both platforms' program suffixes, sorted.
inline constexpr std::array<QLatin1String, 12> ALL_PROGRAM_SUFFIXES{
    QLatin1String(".app"), QLatin1String(".bat"), QLatin1String(".cmd"),
    QLatin1String(".command"), QLatin1String(".exe"), QLatin1String(".lnk"),
    QLatin1String(".msi"), QLatin1String(".terminal"), QLatin1String(".tool"),
    QLatin1String(".url"), QLatin1String(".webloc"), QLatin1String(".workflow")};

// Prefixes (compared with the lower-cased, trimmed target) of targets that
// are never file-system paths.
inline constexpr std::array<QLatin1String, 13> NON_FS_PREFIXES{
    QLatin1String("http://"), QLatin1String("https://"), QLatin1String("www."),
    QLatin1String("virtual://"), QLatin1String("workspace://"), QLatin1String("shell:"),
    QLatin1String("ms-settings:"), QLatin1String("::{"), QLatin1String("mac:"),
    QLatin1String("explorer.exe"), QLatin1String("control"), QLatin1String("calc"),
    QLatin1String("mailto:")};

// The running platform's own program suffixes: MAC_APP_SUFFIXES under mac
// and linux, WINDOWS_APP_SUFFIXES under windows. A function rather than a
// constant so that it follows the profile of the moment.
const std::array<QLatin1String, 6> &APP_SUFFIXES();

// Whether the final component's suffix names a program of either platform.
bool is_program_path(const QString &path);

// "APP", "FOLDER" or "FILE" for a path being added. Program suffixes of the
// platform win over the folder test, so an application bundle is an app.
QString classify_path(const QString &path);

// A location inside a Windows recycle bin or a macOS trash folder, written
// with either separator and in any case.
bool is_recycle_bin_path(const QString &path_str);

// The application user model id of a Store application target
// ("shell:AppsFolder\<id>", optionally after "explorer.exe " and in quotes),
// with its letter case kept.
std::optional<QString> extract_store_app_aumid(const QString &target_path);
bool is_store_app_target(const QString &target_path);

// A shell location, settings page, class id, macOS special target, bare
// system tool, Store application, or an explorer command whose arguments are
// only shell locations and selections of local paths.
bool is_virtual_shell_target(const QString &target_path);

// Inside a program installation folder (Program Files, WindowsApps, the
// per-user Programs folder under LOCALAPPDATA, or the macOS application
// folders). LOCALAPPDATA is read on every call.
bool is_program_folder_path(const QString &path_str);

// Whether this target's disappearance means a program was uninstalled
// rather than a file moved or deleted. Does not test existence.
bool is_uninstalled_program_target(const QString &item_type, const QString &target_path);

// An absolute path on this machine's file system; never touches the disk.
bool is_local_fs_target(const QString &item_type, const QString &target_path);

// A local file-system target with nothing at it. Only absence counts: a
// target that cannot be examined (access denied, ...) is not missing.
bool is_local_target_missing(const QString &item_type, const QString &target_path);

// The general missing test: a Store application known to be uninstalled, or
// a local target with nothing at it.
bool is_target_missing(const QString &item_type, const QString &target_path);

// is_local_fs_target and is_local_target_missing by their general rules
// alone: the two above answer a plain absolute POSIX path (ASCII, under the
// macOS and Linux profiles) without them, and tests hold each pair against
// each other.
bool _is_local_fs_target_by_rules(const QString &item_type, const QString &target_path);
bool _is_local_target_missing_by_rules(const QString &item_type, const QString &target_path);

} // namespace kestrune::platform::paths
