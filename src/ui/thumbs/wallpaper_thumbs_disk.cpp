// The file side of the wallpaper thumbnails: the per-user cache folder and
// its file names, the shipped thumbnails, the reduced decode of a wallpaper
// file and the atomic JPEG save. Everything here works on QImage only and
// may run on any thread.

#include "ui/thumbs/wallpaper_thumbs.h"

#include "core/wallpaper/assets.h"
#include "base/atomic_file.h"
#include "base/config.h"
#include "base/textnum.h"
#include "platform/windows.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace kestrune::ui {

namespace {

constexpr qint64 kBytesPerPixel = 4;

// Refuses a picture whose full decode would pass the limit before any pixel
// is read: not every image handler can scale while decoding, and those that
// cannot would otherwise allocate the whole picture first.
bool declaresTooManyPixels(const QSize &size)
{
    const qint64 bytes = qint64(size.width()) * qint64(size.height()) * kBytesPerPixel;
    return bytes > qint64(WP_DECODE_LIMIT_MB) * 1024 * 1024;
}

void limitReader(QImageReader &reader)
{
    reader.setAllocationLimit(WP_DECODE_LIMIT_MB);
}

// A picture file whose reads fail once the decode is no longer wanted, so a
// decoder in the middle of a large photograph gives up at its next read
// instead of holding the shut-down up.
class StoppableFile : public QFile
{
public:
    StoppableFile(const QString &path, const DecodeStop &stop)
        : QFile(path)
        , m_stop(stop)
    {
    }

    bool stopped() const { return m_stopped; }

protected:
    qint64 readData(char *data, qint64 maxlen) override
    {
        if (m_stop && m_stop()) {
            m_stopped = true;
            return -1;
        }
        return QFile::readData(data, maxlen);
    }

private:
    const DecodeStop &m_stop;
    bool m_stopped = false;
};

// Covering 640 x 360 with a picture of extreme proportions (a panorama)
// would make an image of many times the budget before the cut: such a
// picture is first cut to the part the master shows, with a pixel to spare
// on each side for the smoothing.
QImage cutToTheFrameFirst(const QImage &image)
{
    const double scale = std::max(double(WP_MASTER_WIDTH) / image.width(), double(WP_MASTER_HEIGHT) / image.height());
    if (double(image.width()) * scale * double(image.height()) * scale <= double(WP_DECODE_PIXEL_BUDGET))
        return image;
    const int w = std::min(image.width(), int(std::ceil(WP_MASTER_WIDTH / scale)) + 2);
    const int h = std::min(image.height(), int(std::ceil(WP_MASTER_HEIGHT / scale)) + 2);
    return image.copy((image.width() - w) / 2, (image.height() - h) / 2, w, h);
}

QString fileStem(const QString &file_path)
{
    return platform::path_stem(QFileInfo(file_path).fileName());
}

} // namespace

QString wallpaper_path_key(const QString &file_path)
{
    QString key = textnum::strip(file_path);
    key.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return textnum::lower(key);
}

namespace {

// The folder is worked out once per run; the lock makes the answer safe to
// share between the GUI thread and the pre-warm.
struct ThumbFolder
{
    std::mutex lock;
    QString path;
};

ThumbFolder &thumbFolder()
{
    static ThumbFolder folder;
    return folder;
}

} // namespace

QString _get_user_thumb_cache_dir()
{
    ThumbFolder &folder = thumbFolder();
    const std::lock_guard guard(folder.lock);
    if (folder.path.isEmpty()) {
        const QString path = config::get_app_data_dir() + QStringLiteral("/thumbs");
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(path.toStdString()), ignored);
        folder.path = path;
    }
    return folder.path;
}

void _forget_user_thumb_cache_dir()
{
    ThumbFolder &folder = thumbFolder();
    const std::lock_guard guard(folder.lock);
    folder.path.clear();
}

QString wallpaper_cache_file_name(const QString &file_path)
{
    const QString key = wallpaper_path_key(file_path);
    const QFileInfo info(file_path);
    QString content = key;
    if (info.exists()) {
        content += QLatin1Char(':') + QString::number(info.size()) + QLatin1Char(':')
                   + QString::number(info.lastModified().toSecsSinceEpoch());
    }
    const QByteArray digest = QCryptographicHash::hash(content.toUtf8(), QCryptographicHash::Sha1).toHex();
    return fileStem(file_path) + QLatin1Char('_') + QString::fromLatin1(digest.left(WP_HASH_LENGTH))
           + QStringLiteral(".jpg");
}

QString shipped_wallpaper_thumbnail(const QString &file_path)
{
    const QFileInfo info(file_path);
    const QString stem = fileStem(file_path);
    const QString beside = info.path() + QStringLiteral("/thumbs/") + stem + QStringLiteral(".jpg");
    if (QFileInfo::exists(beside))
        return beside;
    const QString builtIn = core::get_builtin_wallpaper_path(QStringLiteral("thumbs/") + stem + QStringLiteral(".jpg"));
    if (!builtIn.isEmpty() && QFileInfo::exists(builtIn))
        return builtIn;
    return {};
}

QSize wallpaper_decode_size(const QSize &source)
{
    const int w = source.width();
    const int h = source.height();
    const double scale = std::max(double(WP_MASTER_WIDTH) / w, double(WP_MASTER_HEIGHT) / h);
    const int decode_w = std::min(w, std::max(WP_MASTER_WIDTH, static_cast<int>(w * scale * WP_DECODE_FACTOR)));
    const int decode_h = std::min(h, std::max(WP_MASTER_HEIGHT, static_cast<int>(h * scale * WP_DECODE_FACTOR)));
    return {decode_w, decode_h};
}

QSize wallpaper_budget_decode_size(const QSize &source)
{
    const QSize wanted = wallpaper_decode_size(source);
    const double pixels = double(wanted.width()) * double(wanted.height());
    if (pixels <= double(WP_DECODE_PIXEL_BUDGET))
        return wanted;
    const double shrink = std::sqrt(double(WP_DECODE_PIXEL_BUDGET) / pixels);
    return {std::max(1, int(wanted.width() * shrink)), std::max(1, int(wanted.height() * shrink))};
}

QImage decode_wallpaper_master(const QString &file_path, const DecodeStop &stop)
{
    StoppableFile file(file_path, stop);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&file);
    limitReader(reader);
    const QSize size = reader.size();
    if (size.isValid() && size.width() > 0 && size.height() > 0) {
        if (qint64(size.width()) * size.height() > WP_DECLARED_PIXEL_LIMIT)
            return {};
        // JPEG and PNG decode straight to the reduced size, whatever the
        // photograph's; a reader that cannot decodes the whole picture
        // first, which the limit must allow.
        if (!reader.supportsOption(QImageIOHandler::ScaledSize) && declaresTooManyPixels(size))
            return {};
        reader.setScaledSize(wallpaper_budget_decode_size(size));
    }
    const QImage image = reader.read();
    // Stopped part-way, a decoder may still hand back what it had: a
    // picture with a grey end is never kept or written.
    if (image.isNull() || file.stopped())
        return {};
    return cover_and_cut(cutToTheFrameFirst(image), WP_MASTER_WIDTH, WP_MASTER_HEIGHT);
}

QImage read_picture_limited(const QString &file_path)
{
    QImageReader reader(file_path);
    limitReader(reader);
    const QSize size = reader.size();
    if (size.isValid() && declaresTooManyPixels(size))
        return {};
    return reader.read();
}

int wallpaper_device_pixels(int logical, double ratio)
{
    return static_cast<int>(std::max<long long>(1, textnum::round_half_even_to_int(logical * ratio)));
}

bool _save_thumb_atomic(const QImage &img, const QString &dest)
{
    // Encoded in memory first, so the shared writer puts the bytes in a
    // private temporary file beside `dest` and renames it into place: two
    // writers of one thumbnail never share a temporary file, and a reader
    // finds either the old file, no file or a complete one.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&buffer, "JPG");
    writer.setQuality(WP_JPEG_QUALITY);
    if (!writer.write(img))
        return false;
    buffer.close();
    return core::write_file_atomically(dest, bytes);
}

} // namespace kestrune::ui
