#include "core/wallpaper/wallpaper_catalog_fetch.h"

#include "core/wallpaper/assets.h"
#include "base/atomic_file.h"
#include "core/wallpaper/path_text.h"
#include "core/net/http_client.h"
#include "base/textnum.h"
#include "core/wallpaper/wallpaper_download.h"
#include "core/net/wallpaper_guards.h"
#include "core/wallpaper/wallpaper_log.h"
#include "core/wallpaper/wallpaper_tiers.h"

#include <nlohmann/json.hpp>

#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <stdexcept>

namespace kestrune::core {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

constexpr std::chrono::milliseconds kThumbnailTimeout{4000};

using path_text::to_path;
using path_text::to_qstring;

bool starts_with_bom(const QByteArray &bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF");
}

// The catalog document's items: its top level must be an object; a missing
// "wallpapers" member counts as an empty array. Throws when the text is not
// a catalog at all.
Json wallpapers_member(const QByteArray &text)
{
    // A byte-order mark is not part of the format; the parser would skip
    // it silently, so it is refused here.
    if (starts_with_bom(text))
        throw std::runtime_error("unexpected UTF-8 byte-order mark");
    // The parser checks that the text is valid UTF-8.
    const Json document = Json::parse(text.constData(), text.constData() + text.size());
    if (!document.is_object())
        throw std::runtime_error("the catalog is not a JSON object");
    const auto found = document.find("wallpapers");
    return found == document.end() ? Json::array() : *found;
}

std::vector<WallpaperCatalogItem> as_items(const Json &array)
{
    return std::vector<WallpaperCatalogItem>(array.begin(), array.end());
}

std::optional<std::vector<WallpaperCatalogItem>> fetch_live(const QString &url, const QString &cache_file,
                                                            std::chrono::milliseconds timeout)
{
    const auto log_failure = [&url](const QString &error) {
        qCDebug(lcWallpaperCatalog).noquote()
            << QStringLiteral("Could not fetch live wallpaper catalog from %1: %2").arg(loggable_url(url), error);
    };
    const HttpResponse response = content_server_get(url, timeout, MAX_CATALOG_BYTES);
    if (!response.ok) {
        // An oversized catalog is dropped without a word, like an empty one.
        if (!response.body_too_large)
            log_failure(response.error);
        return std::nullopt;
    }
    Json wallpapers;
    try {
        wallpapers = wallpapers_member(response.body);
    } catch (const std::exception &error) {
        log_failure(QString::fromUtf8(error.what()));
        return std::nullopt;
    }
    if (!wallpapers.is_array() || wallpapers.empty())
        return std::nullopt;
    QString write_error;
    // The cache keeps the exact text the server sent: the sync compares it
    // before and after a fetch to learn whether the catalog changed.
    if (!write_file_atomically(cache_file, response.body, &write_error)) {
        log_failure(write_error);
        return std::nullopt;
    }
    return as_items(wallpapers);
}

std::vector<WallpaperCatalogItem> read_cached(const QString &cache_file)
{
    QFile file(cache_file);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return {};
    try {
        const Json wallpapers = wallpapers_member(file.readAll());
        if (wallpapers.is_array())
            return as_items(wallpapers);
    } catch (const std::exception &) {
        // A broken cache file is as good as none.
    }
    return {};
}

std::optional<QString> shipped_thumbnail(const QString &name)
{
    const QString local = get_builtin_wallpaper_path(name);
    if (local.isEmpty())
        return std::nullopt;
    const QString beside = QFileInfo(local).path() + QLatin1Char('/') + QLatin1String(THUMBNAILS_FOLDER_NAME)
        + QLatin1Char('/') + name;
    if (QFileInfo::exists(beside))
        return beside;
    if (QFileInfo::exists(local))
        return local;
    return std::nullopt;
}

} // namespace

QString catalog_cache_file_path()
{
    return get_user_wallpapers_cache_dir() + QLatin1Char('/') + QLatin1String(CATALOG_CACHE_FILE_NAME);
}

QString thumbnails_folder_path()
{
    return get_user_wallpapers_cache_dir() + QLatin1Char('/') + QLatin1String(THUMBNAILS_FOLDER_NAME);
}

std::vector<WallpaperCatalogItem> fetch_online_catalog(const CatalogFetchOptions &options)
{
    const QString cache_file = catalog_cache_file_path();
    if (options.allow_network) {
        const QString url = wallpaper_catalog_url(options.base_url.value_or(DEFAULT_WALLPAPER_BASE_URL()));
        if (auto live = fetch_live(url, cache_file, options.timeout))
            return std::move(*live);
    }
    return read_cached(cache_file);
}

std::optional<QString> ensure_thumbnail_cached(const QString &filename, const ThumbnailOptions &options)
{
    if (!_is_safe_wallpaper_filename(filename))
        return std::nullopt;
    const QString name = textnum::strip(filename);
    const fs::path folder = to_path(thumbnails_folder_path());
    fs::create_directories(folder);
    const fs::path real_folder = fs::weakly_canonical(fs::absolute(folder));
    const fs::path target = fs::weakly_canonical(fs::absolute(folder / to_path(name)));
    // A link named like the picture must not lead out of the folder.
    if (target.parent_path() != real_folder)
        return std::nullopt;
    if (fs::is_regular_file(target) && fs::file_size(target) > static_cast<std::uintmax_t>(THUMBNAIL_MIN_BYTES))
        return to_qstring(target);

    if (options.allow_network) {
        const QString url = wallpaper_thumbnail_url(options.base_url.value_or(DEFAULT_WALLPAPER_BASE_URL()), name);
        const HttpResponse response = content_server_get(url, kThumbnailTimeout, MAX_IMAGE_BYTES);
        if (response.ok && _validate_image_bytes(response.body, THUMBNAIL_MIN_BYTES)
            && write_file_atomically(to_qstring(target), response.body))
            return to_qstring(target);
    }
    return shipped_thumbnail(name);
}

} // namespace kestrune::core
