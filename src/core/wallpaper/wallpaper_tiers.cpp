/*
 * Decides which picture size the attached screens call for and locates the folders those pictures
 * live in. A setting that names a tier is taken directly; otherwise the screens are read, on the
 * GUI thread live and elsewhere from the last published snapshot, and one big screen settles the
 * answer. Doubt leads to "big". The folder functions keep no state and look at the file system on
 * each call.
 */
#include "core/wallpaper/wallpaper_tiers.h"

#include "base/config.h"
#include "base/runtime.h"
#include "core/wallpaper/screen_facts.h"
#include "base/textnum.h"
#include "core/wallpaper/wallpaper_log.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QThread>

#include <cmath>
#include <filesystem>

namespace kestrune::core {

namespace {

constexpr long long kBigPixelWidth = 2560;
constexpr long long kBigPixelHeight = 1440;
constexpr double kBigPixelRatio = 1.5;
constexpr double kBigDiagonalInches = 21.5;
constexpr double kMillimetresPerInch = 25.4;

const QString kSmall = QStringLiteral("small");
const QString kBig = QStringLiteral("big");

// False also when there is no application object or it is not a GUI one; such callers get the
// snapshot.
bool onGuiThreadOfGuiApplication()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

// The GUI thread reads its screens directly (and keeps the snapshot fresh
// for the other threads); every other thread takes the snapshot.
ScreenSnapshot screensForThisThread()
{
    if (!onGuiThreadOfGuiApplication())
        return current_screen_snapshot();
    ScreenFactsWatcher::install();
    ScreenSnapshot live = read_screens_now();
    publish_screen_snapshot(live);
    return live;
}

} // namespace

bool is_big_screen(const ScreenFacts &screen)
{
    // A ratio of 0 counts as 1, since multiplying by it would give every such screen zero pixels.
    const double ratio = screen.device_pixel_ratio == 0.0 ? 1.0 : screen.device_pixel_ratio;
    const long long pixelWidth = textnum::round_half_even_to_int(screen.width * ratio);
    const long long pixelHeight = textnum::round_half_even_to_int(screen.height * ratio);
    // A screen that does not know its size reports 0 x 0, a diagonal of 0.
    const double diagonal = std::hypot(screen.physical_width_mm, screen.physical_height_mm) / kMillimetresPerInch;
    // One criterion is enough. 1920 x 1200 at ratio 1.25 is 2400 x 1500 pixels and big by height;
    // 1920 x 1080 at ratio 1 on a panel of 477 x 268 mm is big by its diagonal of about 21.54
    // inches.
    return pixelWidth >= kBigPixelWidth || pixelHeight >= kBigPixelHeight || ratio >= kBigPixelRatio
           || diagonal >= kBigDiagonalInches;
}

QString detect_screen_tier()
{
    const ScreenSnapshot snapshot = screensForThisThread();
    // The error is tested before the list, so screens that came with a failed query are not
    // judged.
    if (snapshot.query_error) {
        qCDebug(lcWallpaperCatalog).noquote() << "Screen tier detection fallback: " + *snapshot.query_error;
        return kBig;
    }
    for (const ScreenFacts &screen : snapshot.screens) {
        if (is_big_screen(screen))
            return kBig;
    }
    return snapshot.screens.empty() ? kBig : kSmall;
}

QString resolve_effective_tier(const QString &tier_setting)
{
    // "auto" has no branch of its own: like a misspelt word or a setting of blanks only, it
    // matches neither tier and falls through to detection.
    const QString setting = textnum::strip(tier_setting.isEmpty() ? QStringLiteral("auto") : tier_setting).toLower();
    if (setting == kSmall || setting == kBig)
        return setting;
    return detect_screen_tier();
}

QString get_user_wallpapers_cache_dir()
{
    const QString folder = config::get_app_data_dir() + QStringLiteral("/wallpapers");
    std::filesystem::create_directories(std::filesystem::path(folder.toStdString()));
    return folder;
}

std::optional<QString> get_local_webhost_fallback_dir()
{
    // Returning here also keeps a packaged build from calling current_path(), which throws when
    // the working folder is gone.
    if (runtime::is_frozen())
        return std::nullopt;
    const QString working = QString::fromStdString(std::filesystem::current_path().string());
    return find_local_webhost_fallback_dir(false, working, runtime::get_source_root().value_or(QString()));
}

std::optional<QString> find_local_webhost_fallback_dir(bool packaged, const QString &workingFolder,
                                                       const QString &sourceRoot)
{
    if (packaged)
        return std::nullopt;
    const QString mirror = QStringLiteral("/webhost_upload/_kz_cdn/w");
    const QString plain = QStringLiteral("/webhost_upload/wallpapers");
    // Both places are searched for the first layout before either is searched for the second, so a
    // source root holding the first wins over a working folder holding only the second. A plain
    // file of that name is passed over.
    for (const QString &candidate : {workingFolder + mirror, sourceRoot + mirror, workingFolder + plain,
                                     sourceRoot + plain}) {
        if (QFileInfo(candidate).isDir())
            return candidate;
    }
    return std::nullopt;
}

} // namespace kestrune::core
