// Paints the program's own wallpapers at build time.
//
//   kestrune_wallpapergen <list file> <output folder>
//
// For every line of the list it writes "<name>" (3840 x 2160) and
// "thumbs/<stem>.jpg" (640 x 360, the size the thumbnail code keeps for a
// wallpaper) into the output folder. The output depends only on the list and
// this program, so a rebuild gives the same bytes and the build system can
// trust its time stamps.

#include "scenes.h"
#include "wallpaper_list.h"

#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <QSize>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using kestrune::tools::WallpaperSpec;

const QSize kPictureSize(3840, 2160);
const QSize kThumbnailSize(640, 360);
constexpr int kJpegQuality = 90;
// The build runs other jobs beside this one; a few threads are plenty.
constexpr unsigned kMaxThreads = 4;

void report(const QString &message)
{
    std::fprintf(stderr, "kestrune_wallpapergen: %s\n", qPrintable(message));
}

// Written under a temporary name and renamed into place, so a build that is
// interrupted never leaves a half-written picture that looks up to date.
bool write_jpeg(const QImage &image, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        report(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
        return false;
    }
    QImageWriter writer(&file, "jpeg");
    writer.setQuality(kJpegQuality);
    writer.setOptimizedWrite(true);
    if (!writer.write(image)) {
        report(QStringLiteral("cannot encode %1: %2").arg(path, writer.errorString()));
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        report(QStringLiteral("cannot save %1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

bool generate(const WallpaperSpec &spec, const QDir &outDir)
{
    const QImage picture = kestrune::tools::render_wallpaper(spec, kPictureSize);
    const QImage thumbnail = picture.scaled(kThumbnailSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QString thumbName = kestrune::tools::picture_stem(spec.fileName) + QStringLiteral(".jpg");
    return write_jpeg(picture, outDir.filePath(spec.fileName))
        && write_jpeg(thumbnail, outDir.filePath(QStringLiteral("thumbs/") + thumbName));
}

// Paints the pictures on a few worker threads, all joined before returning.
bool generate_all(const std::vector<WallpaperSpec> &entries, const QDir &outDir)
{
    std::atomic<std::size_t> nextIndex{0};
    std::atomic<bool> failed{false};
    const auto work = [&]() {
        for (std::size_t i = nextIndex++; i < entries.size(); i = nextIndex++) {
            if (!generate(entries[i], outDir))
                failed = true;
        }
    };
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    const auto count = static_cast<unsigned>(std::min<std::size_t>({hardware, kMaxThreads, entries.size()}));
    std::vector<std::thread> workers;
    for (unsigned i = 1; i < count; ++i)
        workers.emplace_back(work);
    work();
    for (auto &worker : workers)
        worker.join();
    return !failed;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: kestrune_wallpapergen <list file> <output folder>\n");
        return 2;
    }
    const QString listPath = QString::fromLocal8Bit(argv[1]);
    const QString outPath = QString::fromLocal8Bit(argv[2]);

    const auto list = kestrune::tools::read_wallpaper_list(listPath);
    if (!list.error.isEmpty()) {
        report(QStringLiteral("%1: %2").arg(listPath, list.error));
        return 2;
    }
    const QDir outDir(outPath);
    if (!outDir.mkpath(QStringLiteral("thumbs"))) {
        report(QStringLiteral("cannot create %1").arg(outDir.filePath(QStringLiteral("thumbs"))));
        return 1;
    }
    return generate_all(list.entries, outDir) ? 0 : 1;
}
