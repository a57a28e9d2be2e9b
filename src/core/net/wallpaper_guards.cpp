#include "core/net/wallpaper_guards.h"

#include "base/runtime.h"
#include "base/textnum.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QJsonValue>
#include <QSet>
#include <QUrl>

#include <atomic>

#ifndef KESTRUNE_PROD_CDN_BASE_URL
#error "KESTRUNE_PROD_CDN_BASE_URL must be set by the build"
#endif

namespace kestrune::core {

namespace {

constexpr qsizetype kMaxNameCharacters = 200;

QString pathSegment(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

std::optional<QString> environmentValue(const char *name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name);
}

std::atomic<const ContentServerAddresses *> &addressOverride()
{
    static std::atomic<const ContentServerAddresses *> current{nullptr};
    return current;
}

const ContentServerAddresses &loadedAddresses()
{
    if (const ContentServerAddresses *override = addressOverride().load())
        return *override;
    // Read once: later changes of the environment have no effect, and a
    // packaged build does not even look at it.
    static const ContentServerAddresses addresses = [] {
        const bool packaged = runtime::is_frozen();
        if (packaged)
            return content_server_addresses(true, std::nullopt, std::nullopt);
        return content_server_addresses(false, environmentValue("KESTRUNE_CDN_BASE_URL"),
                                        environmentValue("KESTRUNE_WALLPAPER_URL"));
    }();
    return addresses;
}

bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 32)
            return true;
    }
    return false;
}

bool hasPictureSuffix(const QString &name)
{
    const qsizetype lastDot = name.lastIndexOf(QLatin1Char('.'));
    if (lastDot <= 0) // no dot, or only a leading one: no suffix at all
        return false;
    static const QSet<QString> suffixes{QStringLiteral(".jpg"), QStringLiteral(".jpeg"),
                                        QStringLiteral(".png"), QStringLiteral(".webp")};
    return suffixes.contains(name.mid(lastDot).toLower());
}

// Raster formats only: the SVG reader is installed for our own icons, but a
// vector document from outside is never taken as a picture.
bool isAcceptedRasterFormat(const QByteArray &format)
{
    static const QSet<QByteArray> formats{"png", "jpeg", "jpg", "gif", "bmp", "webp", "ico"};
    return formats.contains(format.toLower());
}

void limitImageAllocations()
{
    static const bool applied = [] {
        const int current = QImageReader::allocationLimit();
        // Never loosen a stricter limit that someone else chose.
        if (current == 0 || current > IMAGE_ALLOCATION_LIMIT_MIB)
            QImageReader::setAllocationLimit(IMAGE_ALLOCATION_LIMIT_MIB);
        return true;
    }();
    Q_UNUSED(applied);
}

bool declaredSizeAcceptable(const QSize &size)
{
    if (!size.isValid()) // not every format declares one; the allocation limit still holds
        return true;
    if (size.width() > IMAGE_MAX_SIDE_PIXELS || size.height() > IMAGE_MAX_SIDE_PIXELS)
        return false;
    const qint64 bytes = qint64(size.width()) * qint64(size.height()) * 4;
    return bytes <= qint64(IMAGE_ALLOCATION_LIMIT_MIB) * 1024 * 1024;
}

} // namespace

const QString &PROD_CDN_BASE_URL()
{
    static const QString url = QStringLiteral(KESTRUNE_PROD_CDN_BASE_URL);
    return url;
}

const QString &DEFAULT_CDN_BASE_URL()
{
    return loadedAddresses().cdn_base;
}

const QString &DEFAULT_WALLPAPER_BASE_URL()
{
    return loadedAddresses().wallpaper_base;
}

ScopedContentServerAddresses::ScopedContentServerAddresses(ContentServerAddresses addresses)
    : m_addresses(std::move(addresses))
    , m_previous(addressOverride().exchange(&m_addresses))
{
}

ScopedContentServerAddresses::~ScopedContentServerAddresses()
{
    addressOverride().store(m_previous);
}

ContentServerAddresses content_server_addresses(bool packaged,
                                                const std::optional<QString> &cdnBaseVariable,
                                                const std::optional<QString> &wallpaperBaseVariable)
{
    const QString production = PROD_CDN_BASE_URL();
    if (packaged)
        return {production, production + QStringLiteral("/w")};
    const QString cdn = cdnBaseVariable.value_or(production);
    const QString wallpapers = wallpaperBaseVariable
                                   ? *wallpaperBaseVariable
                                   : without_trailing_slashes(cdn) + QStringLiteral("/w");
    return {cdn, wallpapers};
}

QString without_trailing_slashes(QString text)
{
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

QString url_with_segment(const QString &base, const QString &segment)
{
    return without_trailing_slashes(base) + QLatin1Char('/') + pathSegment(segment);
}

QString wallpaper_catalog_url(const QString &wallpaperBase)
{
    return without_trailing_slashes(wallpaperBase) + QStringLiteral("/catalog.json");
}

QString wallpaper_thumbnail_url(const QString &wallpaperBase, const QString &fileName)
{
    return url_with_segment(url_with_segment(wallpaperBase, QStringLiteral("thumbs")), fileName);
}

QString wallpaper_tier_url(const QString &wallpaperBase, const QString &tier, const QString &fileName)
{
    return url_with_segment(url_with_segment(wallpaperBase, tier), fileName);
}

const QSet<QString> &RESERVED_WIN_NAMES()
{
    static const QSet<QString> names = [] {
        QSet<QString> set{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                          QStringLiteral("NUL")};
        for (int digit = 1; digit <= 9; ++digit) {
            set.insert(QStringLiteral("COM%1").arg(digit));
            set.insert(QStringLiteral("LPT%1").arg(digit));
        }
        return set;
    }();
    return names;
}

bool _is_safe_wallpaper_filename(const QString &fname)
{
    const QString name = textnum::strip(fname);
    if (name.isEmpty() || name != fname)
        return false;
    if (name.endsWith(QLatin1Char('.')))
        return false;
    if (textnum::code_point_count(name) > kMaxNameCharacters)
        return false;
    for (const auto *forbidden : {"/", "\\", ":", ".."}) {
        if (name.contains(QLatin1String(forbidden)))
            return false;
    }
    if (hasControlCharacter(name))
        return false;
    const QString stem = name.left(name.indexOf(QLatin1Char('.'))); // whole name when there is no dot
    if (RESERVED_WIN_NAMES().contains(stem.toUpper()))
        return false;
    return hasPictureSuffix(name);
}

bool _is_safe_wallpaper_filename(const QJsonValue &fname)
{
    return fname.isString() && _is_safe_wallpaper_filename(fname.toString());
}

bool _validate_image_bytes(const QByteArray &data, qint64 min_bytes)
{
    const qint64 size = data.size();
    if (size == 0 || size < min_bytes || size > MAX_IMAGE_BYTES)
        return false;

    limitImageAllocations();
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    const QByteArray format = QImageReader::imageFormat(&buffer);
    if (!isAcceptedRasterFormat(format))
        return false;
    QImageReader reader(&buffer, format);
    if (!declaredSizeAcceptable(reader.size()))
        return false;
    return !reader.read().isNull();
}

} // namespace kestrune::core
