// Wallpaper thumbnails of a 3840 x 2160 picture: the master thumbnail cold
// (reduced decode and cache-file write), from the cache file of an earlier
// run and from memory; a preview cut from a master in memory and a repeated
// preview; and the pre-warm pass over 40 pictures with and without cache
// files. The pictures are noise, the worst case for the JPEG decoder.

#include "ui/thumbs/wallpaper_thumbs.h"

#include "support/test_pictures.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>

#include <unistd.h>

using namespace kestrune::ui;

namespace {

constexpr int kPrewarmPictures = 40;

const QTemporaryDir &pictureFolder()
{
    static QTemporaryDir folder;
    return folder;
}

// One 3840 x 2160 JPEG; more names for it are hard links, so 40 wallpapers
// cost the disk one picture.
QString uhdPicture(int index = 0)
{
    static const QString first = [] {
        const QString path = pictureFolder().path() + QStringLiteral("/uhd_0.jpg");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(kestrune::test::jpeg_bytes(3840, 2160));
        return path;
    }();
    if (index == 0)
        return first;
    const QString path = pictureFolder().path() + QStringLiteral("/uhd_%1.jpg").arg(index);
    if (!QFile::exists(path))
        ::link(QFile::encodeName(first).constData(), QFile::encodeName(path).constData());
    return path;
}

void removeCacheFiles()
{
    QDir folder(_get_user_thumb_cache_dir());
    for (const QString &name : folder.entryList(QDir::Files))
        folder.remove(name);
}

void BM_MasterCold(benchmark::State &state)
{
    const QString path = uhdPicture();
    for (auto _ : state) {
        state.PauseTiming();
        _clear_wallpaper_thumb_memory_caches();
        removeCacheFiles();
        state.ResumeTiming();
        benchmark::DoNotOptimize(get_wallpaper_master_pixmap(path));
    }
}
BENCHMARK(BM_MasterCold)->Unit(benchmark::kMillisecond);

void BM_MasterFromCacheFile(benchmark::State &state)
{
    const QString path = uhdPicture();
    get_wallpaper_master_pixmap(path);
    for (auto _ : state) {
        state.PauseTiming();
        _clear_wallpaper_thumb_memory_caches();
        state.ResumeTiming();
        benchmark::DoNotOptimize(get_wallpaper_master_pixmap(path));
    }
}
BENCHMARK(BM_MasterFromCacheFile)->Unit(benchmark::kMillisecond);

void BM_MasterWarm(benchmark::State &state)
{
    const QString path = uhdPicture();
    get_wallpaper_master_pixmap(path);
    for (auto _ : state)
        benchmark::DoNotOptimize(get_wallpaper_master_pixmap(path));
}
BENCHMARK(BM_MasterWarm);

// Every run starts with the master in memory and no preview of any size:
// the previews of one repetition must not turn the next into cache hits.
void BM_PreviewFromMaster(benchmark::State &state)
{
    const QString path = uhdPicture();
    for (auto _ : state) {
        state.PauseTiming();
        _clear_wallpaper_thumb_memory_caches();
        get_wallpaper_master_pixmap(path);
        state.ResumeTiming();
        benchmark::DoNotOptimize(get_wallpaper_preview_pixmap(path, 132, 74, 2.0));
    }
}
BENCHMARK(BM_PreviewFromMaster)->Unit(benchmark::kMicrosecond);

void BM_PreviewWarm(benchmark::State &state)
{
    const QString path = uhdPicture();
    get_wallpaper_preview_pixmap(path, 132, 74, 2.0);
    for (auto _ : state)
        benchmark::DoNotOptimize(get_wallpaper_preview_pixmap(path, 132, 74, 2.0));
}
BENCHMARK(BM_PreviewWarm);

void usePrewarmPictures()
{
    QList<BuiltInWallpaper> items;
    for (int i = 0; i < kPrewarmPictures; ++i)
        items.append({QStringLiteral("Picture %1").arg(i), uhdPicture(i)});
    _set_built_in_wallpaper_source([items] { return items; });
}

void BM_Prewarm40Cold(benchmark::State &state)
{
    usePrewarmPictures();
    for (auto _ : state) {
        state.PauseTiming();
        _clear_wallpaper_thumb_memory_caches();
        removeCacheFiles();
        state.ResumeTiming();
        _prewarm_pass(2.0, {});
    }
    state.counters["images"] = double(scaled_wallpaper_image_cache().size());
}
BENCHMARK(BM_Prewarm40Cold)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Prewarm40FromCacheFiles(benchmark::State &state)
{
    usePrewarmPictures();
    _prewarm_pass(2.0, {});
    for (auto _ : state) {
        state.PauseTiming();
        _clear_wallpaper_thumb_memory_caches();
        state.ResumeTiming();
        _prewarm_pass(2.0, {});
    }
    state.counters["images"] = double(scaled_wallpaper_image_cache().size());
}
BENCHMARK(BM_Prewarm40FromCacheFiles)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
