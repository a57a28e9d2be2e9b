// The favicon cache on disk and the switch for fetching favicons online.

#include "base/config.h"
#include "base/textnum.h"
#include "core/net/wallpaper_guards.h"
#include "core/web/web_guards.h"
#include "core/web/web_icons.h"
#include "core/web/web_log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <atomic>
#include <filesystem>

namespace kestrune::core {

namespace {

// Nothing larger is ever written (the download cap), so a larger file is
// not ours to trust.
constexpr qint64 kMaxFaviconFileBytes = 2097152;

constexpr qsizetype kMaxSafeNameLength = 120;
constexpr qsizetype kShortenedPrefixLength = 80;

std::atomic<bool> g_fetchEnabled{true};

bool isSafeNameChar(char32_t c)
{
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9') || c == U'_' ||
           c == U'-' || c == U'.';
}

// UTF-8 of the text with every unpaired surrogate written as "?".
QByteArray utf8WithLoneSurrogatesReplaced(const QString &text)
{
    QString cleaned;
    cleaned.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            cleaned.append(c);
            cleaned.append(text[++i]);
        } else if (c.isSurrogate()) {
            cleaned.append(u'?');
        } else {
            cleaned.append(c);
        }
    }
    return cleaned.toUtf8();
}

QString safeFileStem(const QString &domain)
{
    QString safe;
    for (qsizetype i = 0; i < domain.size(); ++i) {
        const QChar c = domain[i];
        // A surrogate pair is one character and becomes one "_".
        if (c.isHighSurrogate() && i + 1 < domain.size() && domain[i + 1].isLowSurrogate())
            ++i;
        safe.append(isSafeNameChar(c.unicode()) ? c : QChar(u'_'));
    }
    if (safe.size() <= kMaxSafeNameLength)
        return safe;
    const QByteArray digest =
        QCryptographicHash::hash(utf8WithLoneSurrogatesReplaced(domain), QCryptographicHash::Sha1).toHex();
    return safe.left(kShortenedPrefixLength) + u'_' + QString::fromLatin1(digest.left(16));
}

// The text the file is named from: an ASCII domain as it is, any other
// in its IDNA ASCII form, so that two domains that differ only in letters
// outside ASCII get files of their own. A domain IDNA cannot encode is
// named as written.
QString fileNameSource(const QString &domain)
{
    for (const QChar c : domain) {
        if (c.unicode() > 0x7F)
            return idna_to_ascii(domain).value_or(domain);
    }
    return domain;
}

QByteArray readSmallFile(const QString &path, bool *tooLarge)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.read(kMaxFaviconFileBytes + 1);
    *tooLarge = bytes.size() > kMaxFaviconFileBytes;
    return bytes;
}

} // namespace

QString favicon_domain(const QString &url_or_domain)
{
    if (url_or_domain.contains(u'.'))
        return extract_domain(url_or_domain);
    return textnum::strip(textnum::lower(url_or_domain));
}

QString get_favicons_dir()
{
    const QString dir = QDir(config::get_app_data_dir()).filePath(QStringLiteral("favicons_v2"));
    std::filesystem::create_directories(std::filesystem::path(dir.toStdString()));
    return dir;
}

QString _favicon_cache_path(const QString &domain)
{
    return QDir(get_favicons_dir()).filePath(safeFileStem(fileNameSource(domain)) + QStringLiteral(".png"));
}

std::optional<QString> get_cached_favicon_path(const QString &url_or_domain)
{
    const QString domain = favicon_domain(url_or_domain);
    if (domain.isEmpty())
        return std::nullopt;
    const QString path = _favicon_cache_path(domain);
    const QFileInfo info(path);
    // A smaller file is the left-over of a failed download.
    if (info.isFile() && info.size() > MIN_FAVICON_BYTES)
        return path;
    return std::nullopt;
}

QImage load_cached_favicon(const QString &path)
{
    bool tooLarge = false;
    const QByteArray bytes = readSmallFile(path, &tooLarge);
    if (!tooLarge && _validate_image_bytes(bytes, MIN_FAVICON_BYTES + 1)) {
        QImage image;
        if (image.loadFromData(bytes))
            return image;
    }
    if (QFileInfo::exists(path)) {
        qCDebug(lcWebIcons) << "[web_icons] Removing unreadable cached favicon" << QFileInfo(path).fileName();
        QFile::remove(path);
    }
    return {};
}

void set_favicon_fetching_enabled(bool enabled)
{
    g_fetchEnabled.store(enabled);
}

bool is_favicon_fetching_enabled()
{
    return g_fetchEnabled.load();
}

} // namespace kestrune::core
