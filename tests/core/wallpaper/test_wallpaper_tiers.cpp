/*
 * Checks how facts about the screens turn into a wallpaper tier and where the wallpaper folders
 * are found. The first table hands ScreenFacts straight to is_big_screen. The tier tests publish a
 * ScreenSnapshot first and then call detect_screen_tier or resolve_effective_tier, which take no
 * screens as arguments and answer from what was published last. That snapshot outlives a single
 * test, so each tier test publishes its own before it asks. The folder tests work on real
 * directories, in the data folder of a profile or in temporary folders.
 */
#include "core/wallpaper/screen_facts.h"
#include "core/wallpaper/wallpaper_tiers.h"
#include "base/profile.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune::core;
using kestrune::platform::PlatformProfile;
using kestrune::platform::ScopedProfile;
using kestrune::test::makeTempDir;
using kestrune::test::writeFile;

namespace {

// ---- one screen -------------------------------------------------------------

struct ScreenRow
{
    const char *name;
    ScreenFacts screen;
    bool big;
};

// Each row gives width, height and pixel ratio, then the physical width and height in millimetres.
// The last two yield the diagonal: 476 by 268 gives about 546.3 mm, which at 25.4 mm per inch is
// 21.51 inches. Rows ending in 0, 0 have no known size, so only pixels and ratio can decide them.
const ScreenRow kScreenRows[] = {
    {"full hd laptop, 15.5 inches", {1920, 1080, 1.0, 344, 194}, false},
    {"full hd desktop, 23.8 inches", {1920, 1080, 1.0, 527, 296}, true},
    {"diagonal just over 21.5 inches", {1920, 1080, 1.0, 476, 268}, true},
    {"retina laptop by its ratio", {1440, 900, 2.0, 286, 179}, true},
    {"ratio 1.5 alone", {1280, 720, 1.5, 0, 0}, true},
    {"wide by its width alone", {2560, 1080, 1.0, 0, 0}, true},
    {"tall by its height alone", {1920, 1440, 1.0, 0, 0}, true},
    {"just below every limit", {1700, 960, 1.49, 300, 200}, false},
    {"ratio zero counts as one", {1920, 1080, 0.0, 0, 0}, false},
    {"unknown physical size", {1920, 1080, 1.0, 0, 0}, false},
    {"width limit included", {2048, 700, 1.25, 0, 0}, true},
    // 2559.5 pixels round to 2560, not down to 2559.
    {"pixel width is rounded, not cut", {5119, 700, 0.5, 0, 0}, true},
    {"pixel width 2558.5 rounds to even", {5117, 700, 0.5, 0, 0}, false},
};

// The pixel limits apply after scaling by the ratio: a width of 2048 at 1.25 gives exactly 2560
// and is big, while 1700 by 960 at 1.49 gives 2533 by 1430.4 and stays under both 2560 and 1440.
TEST(IsBigScreen, Table)
{
    for (const ScreenRow &row : kScreenRows)
        EXPECT_EQ(is_big_screen(row.screen), row.big) << row.name;
}

// ---- all screens ------------------------------------------------------------

class DebugCapture
{
public:
    // Debug output of the category is switched on because the lines to be counted are debug
    // messages. The list is static, so it is emptied before the handler goes in; otherwise lines
    // of an earlier capture would be counted again.
    DebugCapture()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("kestrune.core.wallpaper_catalog.debug=true"));
        s_lines.clear();
        m_previous = qInstallMessageHandler(&DebugCapture::handle);
    }
    // Puts back the handler that was active before, so messages no longer land in the list once
    // the capture is gone.
    ~DebugCapture()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    static QStringList lines() { return s_lines; }

private:
    // Static because qInstallMessageHandler takes a plain function pointer without an object.
    // Messages of other categories are dropped here, not passed on to the previous handler.
    static void handle(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        if (QLatin1String(context.category) == QLatin1String("kestrune.core.wallpaper_catalog"))
            s_lines.append(message);
    }
    // Shared by all captures, since the static handler has no object to write to. Two captures
    // alive at once would clear and fill the same list.
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

const ScreenFacts kSmallScreen{1920, 1080, 1.0, 344, 194};
// Big on each count: 2560 wide, 1440 high and about 27 inches across.
const ScreenFacts kBigScreen{2560, 1440, 1.0, 597, 336};

// One big screen is enough for the big tier, and so is having no usable answer. The failed query
// still lists a small screen, which shows that the error text outweighs the screens beside it.
TEST(DetectScreenTier, Table)
{
    const struct
    {
        const char *name;
        ScreenSnapshot snapshot;
        QString tier;
        int debugLines;
    } rows[] = {
        {"one small screen", {{kSmallScreen}, std::nullopt}, QStringLiteral("small"), 0},
        {"all small", {{kSmallScreen, kSmallScreen}, std::nullopt}, QStringLiteral("small"), 0},
        {"small then big", {{kSmallScreen, kBigScreen}, std::nullopt}, QStringLiteral("big"), 0},
        {"no screen", {{}, std::nullopt}, QStringLiteral("big"), 0},
        {"failed query", {{kSmallScreen}, QStringLiteral("no display")}, QStringLiteral("big"), 1},
    };
    for (const auto &row : rows) {
        // Built anew for each row, so every count starts at zero.
        DebugCapture capture;
        publish_screen_snapshot(row.snapshot);
        EXPECT_EQ(detect_screen_tier(), row.tier) << row.name;
        EXPECT_EQ(DebugCapture::lines().size(), row.debugLines) << row.name;
        if (row.debugLines) {
            // Stops the test before constFirst, which must not be called on an empty list.
            ASSERT_FALSE(DebugCapture::lines().isEmpty()) << row.name;
            EXPECT_EQ(DebugCapture::lines().constFirst(), QStringLiteral("Screen tier detection fallback: no display"));
        }
    }
}

TEST(DetectScreenTier, SnapshotIsReadFromOtherThreads)
{
    publish_screen_snapshot({{kSmallScreen}, std::nullopt});
    QString seen;
    std::thread worker([&seen] { seen = detect_screen_tier(); });
    // The join must come before seen is read, or both threads would touch it at once.
    worker.join();
    EXPECT_EQ(seen, QStringLiteral("small"));
}

// The setting is trimmed and lower-cased before it is compared, so "  BIG \t" becomes "big".
// Whatever is neither small nor big falls back to the detected tier, which is small for the
// snapshot published here.
TEST(ResolveEffectiveTier, Table)
{
    const struct
    {
        const char *name;
        QString setting;
        QString withSmallScreens;
    } rows[] = {
        {"upper case with blanks", QStringLiteral("  BIG \t"), QStringLiteral("big")},
        {"capital first letter", QStringLiteral("Small"), QStringLiteral("small")},
        {"auto", QStringLiteral("auto"), QStringLiteral("small")},
        {"empty", QString(""), QStringLiteral("small")},
        {"absent", QString(), QStringLiteral("small")},
        {"other word", QStringLiteral("medium"), QStringLiteral("small")},
    };
    publish_screen_snapshot({{kSmallScreen}, std::nullopt});
    for (const auto &row : rows)
        EXPECT_EQ(resolve_effective_tier(row.setting), row.withSmallScreens) << row.name;
    // A big screen now tells a chosen tier from a detected one: "small" holds against the screen,
    // while "auto" and the call without an argument follow it.
    publish_screen_snapshot({{kBigScreen}, std::nullopt});
    EXPECT_EQ(resolve_effective_tier(QStringLiteral("auto")), QStringLiteral("big"));
    EXPECT_EQ(resolve_effective_tier(QStringLiteral("small")), QStringLiteral("small"));
    EXPECT_EQ(resolve_effective_tier(), QStringLiteral("big"));
}

// ---- folders ----------------------------------------------------------------

TEST(WallpapersCacheDir, LivesInTheDataFolderOfEachProfile)
{
    const struct
    {
        PlatformProfile profile;
        QString expected;
    } rows[] = {
        {PlatformProfile::linux, qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Kestrune/wallpapers")},
        {PlatformProfile::mac, QDir::homePath() + QStringLiteral("/Library/Application Support/Kestrune/wallpapers")},
    };
    for (const auto &row : rows) {
        ScopedProfile profile(row.profile);
        EXPECT_EQ(get_user_wallpapers_cache_dir(), row.expected);
        // Asking for the path also creates the folder.
        EXPECT_TRUE(QFileInfo(row.expected).isDir());
    }
}

// The getter may not rely on having made the folder once: it has to look again on each call.
TEST(WallpapersCacheDir, CreatedAgainAfterDeletion)
{
    const QString cache = get_user_wallpapers_cache_dir();
    ASSERT_TRUE(QDir(cache).removeRecursively());
    EXPECT_EQ(get_user_wallpapers_cache_dir(), cache);
    EXPECT_TRUE(QFileInfo(cache).isDir());
}

// A directory cannot be made where a plain file has the name, and the caller learns this through
// an exception instead of getting an unusable path.
TEST(WallpapersCacheDir, FileInTheWayIsAnError)
{
    ScopedProfile profile(PlatformProfile::linux);
    ASSERT_TRUE(writeFile(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Kestrune/wallpapers"), "x"));
    EXPECT_THROW(get_user_wallpapers_cache_dir(), std::filesystem::filesystem_error);
}

struct FallbackRow
{
    const char *name;
    bool packaged;
    QStringList folders; // "cwd:..." or "src:..."
    QStringList files;
    QString expected;    // same notation, empty for none
};

// The first four rows fix the search order: mirror in the working folder, mirror in the source
// tree, plain folder in the working folder, plain folder in the source tree. Each row leaves out
// the winner of the row before, so the next candidate has to come up.
const FallbackRow kFallbackRows[] = {
    {"mirror in the working folder wins", false,
     {"cwd:webhost_upload/_kz_cdn/w", "cwd:webhost_upload/wallpapers", "src:webhost_upload/_kz_cdn/w"}, {},
     "cwd:webhost_upload/_kz_cdn/w"},
    {"source mirror before plain folders", false,
     {"src:webhost_upload/_kz_cdn/w", "cwd:webhost_upload/wallpapers"}, {}, "src:webhost_upload/_kz_cdn/w"},
    {"plain folder of the working folder", false, {"cwd:webhost_upload/wallpapers", "src:webhost_upload/wallpapers"},
     {}, "cwd:webhost_upload/wallpapers"},
    {"plain folder of the source tree", false, {"src:webhost_upload/wallpapers"}, {},
     "src:webhost_upload/wallpapers"},
    {"a file named like a candidate is passed over", false, {"src:webhost_upload/wallpapers"},
     {"cwd:webhost_upload/_kz_cdn/w"}, "src:webhost_upload/wallpapers"},
    {"nothing", false, {}, {}, ""},
    {"packaged build never looks", true, {"cwd:webhost_upload/_kz_cdn/w"}, {}, ""},
};

TEST(LocalWebhostFallbackDir, Table)
{
    for (const FallbackRow &row : kFallbackRows) {
        const QString cwd = makeTempDir(QStringLiteral("cwd"));
        const QString src = makeTempDir(QStringLiteral("src"));
        // Both prefixes are four characters long, so mid(4) leaves the relative path:
        // "src:webhost_upload/wallpapers" becomes the src folder plus
        // "/webhost_upload/wallpapers".
        const auto place = [&](const QString &spec) {
            return (spec.startsWith(QLatin1String("cwd:")) ? cwd : src) + QLatin1Char('/') + spec.mid(4);
        };
        for (const QString &folder : row.folders)
            ASSERT_TRUE(QDir().mkpath(place(folder)));
        for (const QString &file : row.files)
            ASSERT_TRUE(writeFile(place(file), "x"));
        const std::optional<QString> found = find_local_webhost_fallback_dir(row.packaged, cwd, src);
        // An empty expectation needs its own branch, because place would turn it into the src
        // folder itself.
        if (row.expected.isEmpty())
            EXPECT_FALSE(found.has_value()) << row.name;
        else
            EXPECT_EQ(found.value_or(QString()), place(row.expected)) << row.name;
    }
}

TEST(LocalWebhostFallbackDir, DevelopmentRunLooksInTheWorkingFolder)
{
    const QString cwd = makeTempDir(QStringLiteral("cwd"));
    ASSERT_TRUE(QDir().mkpath(cwd + QStringLiteral("/webhost_upload/_kz_cdn/w")));
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(cwd));
    const std::optional<QString> found = get_local_webhost_fallback_dir();
    // The current folder belongs to the whole process. It is put back before the next ASSERT,
    // which would leave the test at once on failure.
    QDir::setCurrent(previous);
    ASSERT_TRUE(found.has_value());
    // Canonical paths are compared because the system may report the current folder under another
    // spelling, for instance when the temporary folder is reached through a symbolic link.
    EXPECT_EQ(QFileInfo(*found).canonicalFilePath(),
              QFileInfo(cwd + QStringLiteral("/webhost_upload/_kz_cdn/w")).canonicalFilePath());
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
