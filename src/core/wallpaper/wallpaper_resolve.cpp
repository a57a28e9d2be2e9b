/*
 * Turns a stored wallpaper value into the path of a picture to open, or the empty text. A value
 * with the built-in scheme goes straight to the look-up by name. Any other is tried as a path
 * first, and only a missing one that counts as a program picture falls back on that look-up, which
 * goes through the cached tiers before the shipped copy.
 */
#include "core/wallpaper/wallpaper_resolve.h"

#include "core/wallpaper/assets.h"
#include "base/textnum.h"
#include "core/storage/wallpaper_catalog.h"
#include "core/wallpaper/wallpaper_paths.h"
#include "core/wallpaper/wallpaper_refs.h"
#include "core/wallpaper/wallpaper_tiers.h"

#include <QJsonValue>
#include <QStringList>

namespace kestrune::core {

namespace {

using wallpaper_paths::PathState;

// A cached picture of this size or less is a failed or cut-off download.
constexpr qint64 kMinCachedPictureBytes = 1024;

const QString kBuiltinScheme = QString::fromLatin1(BUILTIN_WALLPAPER_SCHEME);

// The effective tier comes first and is not repeated: "small" gives small, big. A picture cached
// in another tier is thus preferred to the shipped one.
QStringList tiersToTry(const QString &effective)
{
    QStringList tiers{effective};
    for (const QString &tier : {QStringLiteral("big"), QStringLiteral("small")}) {
        if (!tiers.contains(tier))
            tiers.append(tier);
    }
    return tiers;
}

QString resolveProgramReference(const QString &raw, const QString &tier)
{
    const QString name = extract_builtin_wallpaper_name(raw);
    if (name.isEmpty())
        return {};
    const QString root = get_user_wallpapers_cache_dir();
    for (const QString &candidateTier : tiersToTry(resolve_effective_tier(tier))) {
        const auto cached = wallpaper_paths::usable_file_inside(root + QLatin1Char('/') + candidateTier, name,
                                                                kMinCachedPictureBytes);
        if (cached)
            return *cached;
    }
    // The look-up hands out real paths of files that exist.
    return get_builtin_wallpaper_path(name);
}

} // namespace

QString resolve_wallpaper_file(const QString &wallpaper_value, const QString &tier)
{
    const QString raw = textnum::strip(wallpaper_value);
    if (raw.isEmpty())
        return {};
    if (textnum::lower(raw).startsWith(kBuiltinScheme))
        return resolveProgramReference(raw, tier);
    switch (wallpaper_paths::local_path_state(raw)) {
    case PathState::present:
        return raw;
    // Existence could not be told, so the user's own path is not swapped for a program picture.
    case PathState::unknown:
        return {};
    case PathState::missing:
        break;
    }
    // Network locations also arrive here, as they count as missing without being touched.
    if (!is_kestrune_wallpaper_reference(raw))
        return {};
    const QString name = extract_builtin_wallpaper_name(raw);
    return name.isEmpty() ? QString() : resolveProgramReference(kBuiltinScheme + name, tier);
}

QString resolve_wallpaper_file(const QJsonValue &wallpaper_value, const QString &tier)
{
    return wallpaper_value.isString() ? resolve_wallpaper_file(wallpaper_value.toString(), tier) : QString();
}

} // namespace kestrune::core
