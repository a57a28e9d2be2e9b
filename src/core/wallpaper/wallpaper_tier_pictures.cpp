/*
 * Finds or produces a local file for a picture value by trying sources in turn, each only when the
 * one before gave nothing: the user's own file, the tier cache, a download, a development copy,
 * the shipped picture. Whatever a source yields is written atomically to one destination in the
 * tier folder, so the next call ends at the cache test. Failures inside a source are empty results
 * that lead on to the next. The announced sizes are read separately; the catalog sync compares
 * them with cached files and deletes mismatches, which makes the next request here fetch again.
 */
#include "core/wallpaper/wallpaper_tier_pictures.h"

#include "core/wallpaper/assets.h"
#include "base/atomic_file.h"
#include "core/wallpaper/path_text.h"
#include "core/net/http_client.h"
#include "base/textnum.h"
#include "core/storage/wallpaper_catalog.h"
#include "core/wallpaper/wallpaper_download.h"
#include "core/net/wallpaper_guards.h"
#include "core/wallpaper/wallpaper_log.h"
#include "core/wallpaper/wallpaper_paths.h"
#include "core/wallpaper/wallpaper_tiers.h"

#include <nlohmann/json.hpp>

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <filesystem>
#include <limits>

namespace kestrune::core {
namespace {

namespace fs = std::filesystem;
using wallpaper_paths::PathState;

constexpr std::chrono::milliseconds kTierDownloadTimeout{8000};
const QString kProgramPicturePrefix = QStringLiteral("kestrune_");

using path_text::to_path;
using path_text::to_qstring;

// Absolute, with symbolic links resolved as far as they exist.
QString resolved(const QString &path)
{
    // absolute() comes first because weakly_canonical() may leave a path relative when its first
    // component does not exist.
    return to_qstring(fs::weakly_canonical(fs::absolute(to_path(path))));
}

bool exists_locally(const QString &path)
{
    return wallpaper_paths::local_path_state(path) == PathState::present;
}

// The file type is tested first because file_size() throws for a missing path. The limit itself is
// excluded: 1024 bytes is refused, 1025 accepted.
bool usable_size(const fs::path &file)
{
    return fs::is_regular_file(file) && fs::file_size(file) > static_cast<std::uintmax_t>(TIER_PICTURE_MIN_BYTES);
}

// The value read as a path of this system: its components without empty
// and "." parts, so "a//b/./c/" names "c".
struct LocalValue {
    QString path;
    QStringList components;
    QString name() const { return components.isEmpty() ? QString() : components.last(); }
};

// `path` keeps the text as written, while `components` drops the leading slash and so cannot tell
// "/a/b" from "a/b". A ".." stays in the list for the caller to refuse.
LocalValue local_value_of(const QString &value)
{
    QString local = textnum::strip(value);
    const QString scheme = QString::fromLatin1(BUILTIN_WALLPAPER_SCHEME);
    if (local.startsWith(scheme, Qt::CaseInsensitive))
        local = textnum::strip(QStringView(local).mid(scheme.size()));
    LocalValue parsed{local, {}};
    for (const QString &part : local.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part != QLatin1String("."))
            parsed.components.append(part);
    }
    return parsed;
}

// The limit holds for the whole process, so the static initializer applies it once, even when
// several threads arrive together. Qt reads 0 as "no limit", hence the separate test; a stricter
// limit already in force is kept.
void limit_image_allocations()
{
    static const bool applied = [] {
        const int current = QImageReader::allocationLimit();
        if (current == 0 || current > IMAGE_ALLOCATION_LIMIT_MIB)
            QImageReader::setAllocationLimit(IMAGE_ALLOCATION_LIMIT_MIB);
        return true;
    }();
    Q_UNUSED(applied);
}

// A JPEG that covers the small tier's size, written under `destination`.
bool prepare_small_picture(const QString &source, const QString &destination)
{
    limit_image_allocations();
    QImageReader reader(source);
    // The size comes from the image header, so an oversized picture is refused before its pixels
    // are decoded. When the header gives no size, the allocation limit still bounds read().
    const QSize declared = reader.size();
    if (declared.isValid() && (declared.width() > IMAGE_MAX_SIDE_PIXELS || declared.height() > IMAGE_MAX_SIDE_PIXELS))
        return false;
    const QImage image = reader.read();
    if (image.isNull())
        return false;
    // The picture is scaled until both sides reach the target and is not cropped: 4000 x 3000
    // becomes 1920 x 1440. A smaller source is enlarged.
    const QImage scaled = image.scaled(SMALL_TIER_WIDTH, SMALL_TIER_HEIGHT, Qt::KeepAspectRatioByExpanding,
                                       Qt::SmoothTransformation);
    // Encoding goes to memory first, so a failed encoding leaves nothing at the destination that
    // could later pass for a cached picture.
    QByteArray encoded;
    QBuffer buffer(&encoded);
    if (!buffer.open(QIODevice::WriteOnly) || !scaled.save(&buffer, "JPG", SMALL_TIER_JPEG_QUALITY))
        return false;
    return write_file_atomically(destination, encoded);
}

std::optional<QString> download(const QString &base_url, const QString &tier, const QString &name,
                                const QString &destination)
{
    const QString url = wallpaper_tier_url(base_url, tier, name);
    const auto log_fallback = [&url](const QString &error) {
        qCDebug(lcWallpaperCatalog).noquote()
            << QStringLiteral("Server download fallback for %1: %2").arg(loggable_url(url), error);
    };
    const HttpResponse response = content_server_get(url, kTierDownloadTimeout, MAX_IMAGE_BYTES);
    if (!response.ok) {
        // An oversized reply is refused like any other bad picture: quietly.
        if (!response.body_too_large)
            log_fallback(response.error);
        return std::nullopt;
    }
    // The content must be checked before the write, since later calls judge a cached file by its
    // size alone.
    if (!_validate_image_bytes(response.body, TIER_PICTURE_MIN_BYTES))
        return std::nullopt;
    QString error;
    if (!write_file_atomically(destination, response.body, &error)) {
        log_fallback(error);
        return std::nullopt;
    }
    return destination;
}

std::optional<QString> copy_from_development_folder(const QString &tier, const QString &name,
                                                    const QString &destination)
{
    const std::optional<QString> folder = get_local_webhost_fallback_dir();
    if (!folder)
        return std::nullopt;
    const QString source = *folder + QLatin1Char('/') + tier + QLatin1Char('/') + name;
    // The source has to pass the same size test as a cached file; otherwise its copy would be
    // rejected again on the next call.
    if (!usable_size(to_path(source)))
        return std::nullopt;
    // A copy that fails still leaves a usable picture: the source itself.
    return copy_file_atomically(source, destination) ? resolved(destination) : resolved(source);
}

std::optional<QString> from_shipped_picture(const QString &tier, const QString &name, const QString &destination)
{
    const QString shipped = get_builtin_wallpaper_path(name);
    if (shipped.isEmpty() || !QFileInfo::exists(shipped))
        return std::nullopt;
    // The small tier is always scaled down to a new JPEG, and a failure there yields nothing, not
    // the full-size picture. The big tier takes the shipped file as it is and can fall back to the
    // original when copying fails.
    if (tier == QLatin1String("small")) {
        if (prepare_small_picture(shipped, destination))
            return resolved(destination);
        return std::nullopt;
    }
    return copy_file_atomically(shipped, destination) ? resolved(destination) : resolved(shipped);
}

QString ensure_for_tier(const QString &value, const QString &tier, const std::optional<QString> &base_url)
{
    const QString effective = resolve_effective_tier(tier);
    if (textnum::is_blank(value))
        return {};
    const LocalValue local = local_value_of(value);
    // A scheme with nothing behind it names no picture (read as a path it
    // would be the working folder).
    if (local.components.isEmpty() || local.components.contains(QStringLiteral("..")))
        return {};
    const QString name = local.name();
    // A name with the program's prefix skips this shortcut even when the path exists, so that the
    // picture is served in the size of the wanted tier. Other names that do not exist here go on
    // as possible catalog pictures.
    if (!name.startsWith(kProgramPicturePrefix, Qt::CaseInsensitive) && exists_locally(local.path))
        return resolved(local.path);
    if (!_is_safe_wallpaper_filename(name))
        return {};

    const fs::path tier_folder = to_path(get_user_wallpapers_cache_dir()) / to_path(effective);
    fs::create_directories(tier_folder);
    // Both paths are compared with links resolved. A destination that is itself a link to a file
    // elsewhere gets a different parent and is refused, so nothing is read or written through it.
    const fs::path real_folder = fs::weakly_canonical(fs::absolute(tier_folder));
    const fs::path destination_path = fs::weakly_canonical(fs::absolute(tier_folder / to_path(name)));
    if (destination_path.parent_path() != real_folder)
        return {};
    const QString destination = to_qstring(destination_path);
    // A hit needs no network. Whether the file still matches the catalog is not asked here.
    if (usable_size(destination_path))
        return destination;

    if (auto fetched = download(base_url.value_or(DEFAULT_WALLPAPER_BASE_URL()), effective, name, destination))
        return *fetched;
    if (auto copied = copy_from_development_folder(effective, name, destination))
        return *copied;
    if (auto prepared = from_shipped_picture(effective, name, destination))
        return *prepared;
    // Reached when every source failed: a file with a program picture name, passed over above, is
    // now used where it lies.
    if (exists_locally(local.path))
        return resolved(local.path);
    return value;
}

// Callers must have checked that the value is an integer. Unsigned values are handled apart
// because they may exceed qint64: 2^63 is capped at 2^63 - 1, where a plain cast would turn
// negative.
std::optional<qint64> positive_integer(const nlohmann::ordered_json &value)
{
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number == 0)
            return std::nullopt;
        return static_cast<qint64>(std::min<std::uint64_t>(number, std::numeric_limits<qint64>::max()));
    }
    const auto number = value.get<std::int64_t>();
    return number > 0 ? std::optional<qint64>(number) : std::nullopt;
}

} // namespace

QString ensure_wallpaper_for_tier(const QString &filename_or_path, const QString &tier,
                                  const std::optional<QString> &base_url)
{
    // Both callers treat a failure as "no picture"; it must not escape into
    // their worker threads.
    try {
        return ensure_for_tier(filename_or_path, tier, base_url);
    } catch (const std::exception &) {
        return {};
    }
}

std::optional<qint64> _catalog_expected_bytes(const nlohmann::ordered_json &item, const QString &tier)
{
    if (!item.is_object())
        return std::nullopt;
    const std::string key = tier.toStdString();
    // With {"small": {"bytes": 0}, "small_bytes": 5000} the result is empty, because the nested 0
    // ends the search. Were the nested value the text "0", the flat 5000 would be used.
    if (const auto nested = item.find(key); nested != item.end() && nested->is_object()) {
        if (const auto bytes = nested->find("bytes"); bytes != nested->end() && bytes->is_number_integer())
            return positive_integer(*bytes);
    }
    if (const auto flat = item.find(key + "_bytes"); flat != item.end() && flat->is_number_integer())
        return positive_integer(*flat);
    return std::nullopt;
}

} // namespace kestrune::core
