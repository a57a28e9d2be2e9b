// Fuzzes the picture reader behind the background picker's cards and its
// monitor: any bytes as a picture file go through the reduced decode under
// the decode limit and are cut to the card's and the monitor's sizes, and
// through the limited read of thumbnails and cache files. Nothing may crash,
// overflow, leak or allocate past the limit, whatever the file holds.
//
// Seed pictures (one small file per raster format the program reads) are
// written into the folder named by KESTRUNE_FUZZ_SEED_DIR when it is empty.

#include "ui/thumbs/wallpaper_thumbs.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// The card's picture and the monitor's screen at a ratio of two.
constexpr int kCardWidth = 264;
constexpr int kCardHeight = 148;
constexpr int kMonitorWidth = 464;
constexpr int kMonitorHeight = 252;

QString &picture_path()
{
    static QString path;
    return path;
}

void write_seeds(const QString &folder)
{
    QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(folder))
        return;
    if (!dir.entryList(QDir::Files).isEmpty())
        return;
    QImage picture(48, 27, QImage::Format_ARGB32);
    picture.fill(QColor(30, 90, 160, 200));
    QPainter painter(&picture);
    painter.fillRect(8, 4, 20, 12, QColor(240, 180, 40));
    painter.end();
    for (const char *format : {"png", "jpg", "gif", "bmp", "webp", "ico"}) {
        QImageWriter writer(dir.filePath(QStringLiteral("seed.") + QLatin1String(format)), format);
        writer.write(picture);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The image plug-ins (JPEG, GIF, WebP, ICO) are found through the
    // application's library paths.
    static auto app = std::make_unique<QCoreApplication>(*argc, *argv);
    static QTemporaryDir work;
    picture_path() = work.filePath(QStringLiteral("picture"));
    if (const char *seeds = std::getenv("KESTRUNE_FUZZ_SEED_DIR"))
        write_seeds(QString::fromLocal8Bit(seeds));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The readers take a path: the input becomes the one picture file.
    QFile file(picture_path());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    file.close();

    const QImage master = kestrune::ui::decode_wallpaper_master(picture_path());
    if (!master.isNull()) {
        (void)kestrune::ui::cover_and_cut(master, kCardWidth, kCardHeight);
        (void)kestrune::ui::cover_and_cut(master, kMonitorWidth, kMonitorHeight);
    }
    (void)kestrune::ui::read_picture_limited(picture_path());
    return 0;
}
