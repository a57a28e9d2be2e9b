// Cost of the wallpaper questions the canvas asks while it paints (recognise
// and resolve a stored value) and of the picture guard every download passes.

#include "core/wallpaper/screen_facts.h"
#include "core/net/wallpaper_guards.h"
#include "core/wallpaper/wallpaper_refs.h"
#include "core/wallpaper/wallpaper_resolve.h"
#include "core/wallpaper/wallpaper_tiers.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QStringList>

namespace {

using kestrune::core::publish_screen_snapshot;

// Creates the parent folder first, since QFile does not make missing directories. An existing file
// is truncated, so repeated setups leave the same content.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// The values a set of workspaces stores: references, paths of program
// pictures written elsewhere, the user's own pictures, missing ones.
QStringList storedValues()
{
    // Published before any value is resolved, so that the resolver works from this fixed screen
    // and not from whatever the machine has.
    publish_screen_snapshot({{{1920, 1080, 1.0, 344, 194}}, std::nullopt});
    const QString cache = kestrune::core::get_user_wallpapers_cache_dir();
    const QString pictures = QDir::homePath() + QStringLiteral("/Pictures");
    // Writes kestrune_0.jpg to kestrune_19.jpg, the range that i % 20 below can produce, so the
    // references of the first two cases name files that exist.
    for (int i = 0; i < 20; ++i)
        writeBytes(cache + QStringLiteral("/small/kestrune_%1.jpg").arg(i), QByteArray(4096, 'p'));
    writeBytes(pictures + QStringLiteral("/holiday.jpg"), QByteArray(4096, 'p'));
    QStringList values;
    for (int i = 0; i < 100; ++i) {
        // Gives 20 values of each of the five kinds, interleaved. As i % 5 fixes the case, i % 20
        // takes only four values in each: case 0 names pictures 0, 5, 10 and 15, case 1 names 1,
        // 6, 11 and 16. Case 2 repeats one path 20 times, while the last two cases give a
        // different missing name each time.
        switch (i % 5) {
        case 0: values << QStringLiteral("builtin://kestrune_%1.jpg").arg(i % 20); break;
        case 1: values << QStringLiteral("C:\\Program Files\\Kestrune\\wallpapers\\kestrune_%1.jpg").arg(i % 20); break;
        case 2: values << pictures + QStringLiteral("/holiday.jpg"); break;
        case 3: values << pictures + QStringLiteral("/missing_%1.jpg").arg(i); break;
        default: values << QStringLiteral("builtin://kestrune_absent_%1.jpg").arg(i); break;
        }
    }
    return values;
}

void BM_IsKestruneWallpaperReference(benchmark::State &state)
{
    const QStringList values = storedValues();
    for (auto _ : state) {
        for (const QString &value : values)
            benchmark::DoNotOptimize(kestrune::core::is_kestrune_wallpaper_reference(value));
    }
    // Counts values, not passes over the list: each iteration adds 100 items, so the reported rate
    // is per stored value.
    state.SetItemsProcessed(state.iterations() * values.size());
}
BENCHMARK(BM_IsKestruneWallpaperReference);

// Uses the same list as BM_IsKestruneWallpaperReference, so the two rates can be compared value
// for value.
void BM_ResolveWallpaperFile(benchmark::State &state)
{
    const QStringList values = storedValues();
    for (auto _ : state) {
        for (const QString &value : values)
            benchmark::DoNotOptimize(kestrune::core::resolve_wallpaper_file(value));
    }
    state.SetItemsProcessed(state.iterations() * values.size());
}
BENCHMARK(BM_ResolveWallpaperFile);

// Draws the same picture for the same size on every run, so timings stay comparable. The gradient
// gives smooth areas and the rectangles hard edges for the JPEG to encode.
QByteArray photo(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, Qt::darkBlue);
    gradient.setColorAt(1, Qt::darkYellow);
    painter.fillRect(image.rect(), gradient);
    // The multiplications scatter the rectangles without a random source: at 1920 by 1280, i = 1
    // lands at x = 7919 % 1920 = 239 and y = 104729 % 1280 = 1049. The colour product is unsigned,
    // so it wraps instead of overflowing.
    for (int i = 0; i < 400; ++i)
        painter.fillRect((i * 7919) % width, (i * 104729) % height, 80, 60, QColor::fromRgb(i * 2654435761u));
    // Ends the painting before the image is encoded, so that no painter is still active on it when
    // save reads it.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 96);
    return bytes;
}

void BM_ValidateImageBytes(benchmark::State &state)
{
    // Multiplies before dividing, which keeps the 3:2 shape exact: 1920 gives 1280 and 6000 gives
    // 4000.
    const QByteArray bytes = photo(int(state.range(0)), int(state.range(0)) * 2 / 3);
    for (auto _ : state)
        benchmark::DoNotOptimize(kestrune::core::_validate_image_bytes(bytes, 1024));
    // The rate is in encoded JPEG bytes, not decoded pixels, so it also depends on how well the
    // picture compresses; encoded_kib shows the size behind it.
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.counters["encoded_kib"] = double(bytes.size()) / 1024.0;
}
BENCHMARK(BM_ValidateImageBytes)->Arg(1920)->Arg(6000)->Unit(benchmark::kMillisecond);

// A declared bomb is refused from its header alone.
void BM_ValidateRefusesHugeDeclaredSize(benchmark::State &state)
{
    // Only the width is extreme: one row of 20000 pixels at 4 bytes each is 80000 bytes, so the
    // strip is cheap to make here.
    QImage strip(20000, 1, QImage::Format_RGB32);
    strip.fill(Qt::black);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    strip.save(&buffer, "PNG");
    for (auto _ : state)
        benchmark::DoNotOptimize(kestrune::core::_validate_image_bytes(bytes));
}
BENCHMARK(BM_ValidateRefusesHugeDeclaredSize);

void BM_IsSafeWallpaperFilename(benchmark::State &state)
{
    // Mixes a plain name, a Windows device name, which stays reserved even with an extension, a
    // path that climbs out of its folder, and a long name with spaces. The reported rate is an
    // average over these four.
    const QStringList names{QStringLiteral("kestrune_work.jpg"), QStringLiteral("COM1.png"),
                            QStringLiteral("../x.jpg"), QStringLiteral("a very long picture name of a catalog.webp")};
    for (auto _ : state) {
        for (const QString &name : names)
            benchmark::DoNotOptimize(kestrune::core::_is_safe_wallpaper_filename(name));
    }
    state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_IsSafeWallpaperFilename);

} // namespace
