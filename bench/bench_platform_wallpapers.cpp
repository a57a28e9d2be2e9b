// The built-in wallpaper list of the macOS class: a first build over 1 000
// catalogue pictures and 3 000 system pictures in 200 folders, and the
// cached answer every later picture grid gets. Also the wallpaper store
// search over a large store and over one whose shared sub-trees would
// explode a search bounded by depth alone.

#include "core/wallpaper/assets.h"
#include "base/plist_reader.h"
#include "core/wallpaper/wallpaper_catalog_fetch.h"
#include "platform/macos.h"
#include "base/profile.h"
#include "support/binary_plists.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

using namespace kestrune;

bool write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

struct PictureWorld
{
    PictureWorld()
    {
        const QByteArray bytes(1024, 'p');
        QByteArray catalogue = "{\"wallpapers\": [";
        for (int i = 0; i < 1000; ++i) {
            const QString name = QStringLiteral("cat_%1.jpg").arg(i);
            catalogue += (i ? "," : "") + QStringLiteral("{\"filename\": \"%1\", \"title\": \"Picture %2\"}").arg(name).arg(i).toUtf8();
            write(core::thumbnails_folder_path() + "/" + name, bytes);
        }
        write(core::catalog_cache_file_path(), catalogue + "]}");
        for (int i = 0; i < 3000; ++i)
            write(system.path() + QStringLiteral("/Folder %1/Picture %2.heic").arg(i % 200).arg(i), bytes);
    }
    QTemporaryDir system;
    QTemporaryDir assets;
};

void BM_MacWallpaperListFirstBuild(benchmark::State &state)
{
    platform::ScopedProfile profile(platform::PlatformProfile::mac);
    PictureWorld world;
    core::ScopedAssetFolders folders(core::AssetFolders{std::nullopt, world.assets.path(), QString(), QString()});
    platform::macos::set_system_picture_folders(QStringList{world.system.path()});
    platform::MacIntegration object;
    qsizetype entries = 0;
    for (auto _ : state) {
        object.clear_wallpaper_cache();
        entries = object.discover_built_in_wallpapers().size();
    }
    state.counters["entries"] = double(entries);
    platform::macos::set_system_picture_folders(std::nullopt);
}
BENCHMARK(BM_MacWallpaperListFirstBuild)->Unit(benchmark::kMillisecond);

void BM_MacWallpaperListCached(benchmark::State &state)
{
    platform::ScopedProfile profile(platform::PlatformProfile::mac);
    PictureWorld world;
    core::ScopedAssetFolders folders(core::AssetFolders{std::nullopt, world.assets.path(), QString(), QString()});
    platform::macos::set_system_picture_folders(QStringList{world.system.path()});
    platform::MacIntegration object;
    object.clear_wallpaper_cache();
    object.discover_built_in_wallpapers();
    for (auto _ : state)
        benchmark::DoNotOptimize(object.discover_built_in_wallpapers());
    platform::macos::set_system_picture_folders(std::nullopt);
}
BENCHMARK(BM_MacWallpaperListCached)->Unit(benchmark::kMicrosecond);

// 20 000 wallpaper records of four levels each, none naming a picture that
// exists: the whole store is searched.
void BM_StoreSearchLargeStore(benchmark::State &state)
{
    QByteArray xml = "<plist version=\"1.0\"><dict><key>Displays</key><array>";
    for (int i = 0; i < 20000; ++i)
        xml += "<dict><key>Desktop</key><dict><key>Content</key><array><string>file:///gone/" + QByteArray::number(i)
            + ".heic</string><integer>1</integer></array></dict></dict>";
    xml += "</array></dict></plist>";
    const core::PlistValue::Ptr root = core::parse_plist(xml);
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::macos::find_store_picture(*root));
}
BENCHMARK(BM_StoreSearchLargeStore)->Unit(benchmark::kMillisecond);

// 28 levels, each naming the level below twice: 2^28 paths through 29
// objects.
void BM_StoreSearchSharedSubTrees(benchmark::State &state)
{
    const QByteArray out = test::binary_shared_levels(28);
    const core::PlistValue::Ptr root = core::parse_plist(out);
    if (!root) {
        state.SkipWithError("the store did not parse");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::macos::find_store_picture(*root));
}
BENCHMARK(BM_StoreSearchSharedSubTrees)->Unit(benchmark::kMillisecond);

} // namespace
