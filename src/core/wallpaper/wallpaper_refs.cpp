#include "core/wallpaper/wallpaper_refs.h"

#include "core/wallpaper/assets.h"
#include "base/textnum.h"
#include "core/storage/wallpaper_catalog.h"
#include "core/net/wallpaper_guards.h"
#include "core/wallpaper/wallpaper_paths.h"
#include "core/wallpaper/wallpaper_tiers.h"
#include "base/profile.h"

#include <QJsonValue>
#include <QStringList>

#include <exception>
#include <optional>

namespace kestrune::core {

namespace {

using wallpaper_paths::PathState;

const QString kScheme = QString::fromLatin1(BUILTIN_WALLPAPER_SCHEME);
const QString kProgramPrefix = QStringLiteral("kestrune_");
const QString kWallpapersFolder = QStringLiteral("/wallpapers/");
const char *const kInstallMarkers[] = {"kestrune", "_internal", "windowsapps", "webhost_upload"};

bool hasScheme(const QString &raw)
{
    return textnum::lower(raw).startsWith(kScheme);
}

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

// The part of a Windows path that forms its root: a drive ("C:") or a share
// ("\\server\share"); what follows it are the components.
qsizetype windowsRootLength(const QString &path)
{
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter())
        return 2;
    if (path.size() < 3 || !isSeparator(path.at(0)) || !isSeparator(path.at(1)) || isSeparator(path.at(2)))
        return 0;
    qsizetype server = 2;
    while (server < path.size() && !isSeparator(path.at(server)))
        ++server;
    if (server >= path.size())
        return 0;
    if (server + 1 < path.size() && isSeparator(path.at(server + 1)))
        return 0; // an empty share name: no share root at all
    qsizetype share = server + 1;
    while (share < path.size() && !isSeparator(path.at(share)))
        ++share;
    return share;
}

// The path's components without empty and "." ones; nothing when one of them
// is "..". A text with a backslash is read as a Windows path (both slashes
// separate, a drive or share is the root), any other as a POSIX path.
std::optional<QStringList> pathComponents(const QString &raw)
{
    const bool windows = raw.contains(QLatin1Char('\\'));
    const QString rest = windows ? raw.mid(windowsRootLength(raw)) : raw;
    QStringList components;
    QString current;
    const auto flush = [&]() -> bool {
        if (current == QLatin1String(".."))
            return false;
        if (!current.isEmpty() && current != QLatin1String("."))
            components.append(current);
        current.clear();
        return true;
    };
    for (const QChar c : rest) {
        const bool separator = windows ? isSeparator(c) : c == QLatin1Char('/');
        if (!separator) {
            current.append(c);
        } else if (!flush()) {
            return std::nullopt;
        }
    }
    if (!flush())
        return std::nullopt;
    return components;
}

bool hasInstallMarker(const QString &norm)
{
    for (const char *marker : kInstallMarkers) {
        if (norm.contains(QLatin1String(marker)))
            return true;
    }
    return false;
}

// Paths into the wallpaper cache. On case-insensitive systems the letters'
// case does not tell paths apart; on Linux it does.
bool isInsideWallpaperCache(const QString &raw)
{
    QString cache;
    try {
        cache = get_user_wallpapers_cache_dir();
    } catch (const std::exception &) {
        return false; // a cache folder that cannot be made is simply no match
    }
    QString path = QString(raw).replace(QLatin1Char('\\'), QLatin1Char('/'));
    cache = without_trailing_slashes(cache.replace(QLatin1Char('\\'), QLatin1Char('/')));
    if (platform::paths_case_insensitive()) {
        path = textnum::lower(path);
        cache = textnum::lower(cache);
    }
    return path.startsWith(cache + QLatin1Char('/'));
}

// The shipped copy of the picture: a reference when the value does not exist
// here or is that very file.
bool matchesShippedPicture(const QString &raw, const QString &name)
{
    const QString shipped = get_builtin_wallpaper_path(name);
    if (shipped.isEmpty() || wallpaper_paths::local_path_state(shipped) != PathState::present)
        return false;
    const PathState state = wallpaper_paths::local_path_state(raw);
    if (state == PathState::missing)
        return true;
    return state == PathState::present && wallpaper_paths::same_existing_file(raw, shipped);
}

} // namespace

QString extract_builtin_wallpaper_name(const QString &value)
{
    const QString raw = textnum::strip(value);
    if (raw.isEmpty())
        return {};
    if (hasScheme(raw)) {
        const QString name = textnum::strip(QStringView(raw).mid(kScheme.size()));
        return _is_safe_wallpaper_filename(name) ? name : QString();
    }
    const std::optional<QStringList> components = pathComponents(raw);
    if (!components || components->isEmpty())
        return {};
    const QString &name = components->constLast();
    if (!textnum::lower(name).startsWith(kProgramPrefix) || !_is_safe_wallpaper_filename(name))
        return {};
    return name;
}

QString extract_builtin_wallpaper_name(const QJsonValue &value)
{
    return value.isString() ? extract_builtin_wallpaper_name(value.toString()) : QString();
}

bool is_kestrune_wallpaper_reference(const QString &value)
{
    const QString raw = textnum::strip(value);
    if (raw.isEmpty())
        return false;
    if (hasScheme(raw))
        return !extract_builtin_wallpaper_name(raw).isEmpty();
    const QString name = extract_builtin_wallpaper_name(raw);
    if (name.isEmpty())
        return false;
    // Install folders of any machine: decided from the text alone.
    const QString norm = textnum::lower(QString(raw).replace(QLatin1Char('\\'), QLatin1Char('/')));
    if (norm.contains(kWallpapersFolder) && hasInstallMarker(norm))
        return true;
    if (isInsideWallpaperCache(raw))
        return true;
    if (matchesShippedPicture(raw, name))
        return true;
    // A program picture name that does not exist here was written on another
    // machine or by an earlier install. When existence cannot be told, the
    // value is left as the user's own.
    return wallpaper_paths::local_path_state(raw) == PathState::missing;
}

bool is_kestrune_wallpaper_reference(const QJsonValue &value)
{
    return value.isString() && is_kestrune_wallpaper_reference(value.toString());
}

QString normalize_wallpaper_value(const QString &wallpaper_type, const QString &wallpaper_value)
{
    if (wallpaper_type.toUpper() != QLatin1String("IMAGE"))
        return wallpaper_value;
    const QString raw = textnum::strip(wallpaper_value);
    if (raw.isEmpty() || !is_kestrune_wallpaper_reference(raw))
        return wallpaper_value;
    const QString name = extract_builtin_wallpaper_name(raw);
    if (name.isEmpty())
        return wallpaper_value;
    return kScheme + name;
}

QJsonValue normalize_wallpaper_value(const QString &wallpaper_type, const QJsonValue &wallpaper_value)
{
    if (!wallpaper_value.isString())
        return wallpaper_value;
    return normalize_wallpaper_value(wallpaper_type, wallpaper_value.toString());
}

} // namespace kestrune::core
