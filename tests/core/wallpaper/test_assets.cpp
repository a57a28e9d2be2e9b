/*
 * Checks where checkmarks, pictures and wallpapers are looked up, and in which order. Each test
 * with its own files makes a Layout of four temporary folders, puts files into it and asks an
 * AssetLocator set up as a packaged or a development build. The tables name files as "root:path",
 * which placePicture() and place() turn into real paths, and the wallpaper rows also set a
 * platform profile before the lookup. Expected paths are made canonical, because that is the form
 * the locator answers in. Two tests call the free functions instead and so depend on the folders
 * of the actual build.
 */
#include "core/wallpaper/assets.h"

#include "base/profile.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>

#include <optional>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune::core;
using kestrune::platform::PlatformProfile;
using kestrune::platform::ScopedProfile;
using kestrune::test::makeTempDir;
using kestrune::test::writeFile;

namespace {

// Temporary folders may themselves be reached through links, so both sides have to be resolved
// before they are compared. canonicalFilePath() is empty for a path that does not exist; an
// expected file that was never created would thus look like "no result".
QString real(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

// Every Layout makes its own four folders, so files placed for one test or table row cannot answer
// the lookup of another.
struct Layout
{
    QString bundle = makeTempDir(QStringLiteral("bundle"));
    QString source = makeTempDir(QStringLiteral("source"));
    QString generated = makeTempDir(QStringLiteral("generated"));
    QString theme = makeTempDir(QStringLiteral("theme"));

    // A packaged build is given the source and generated folders as well. That is what lets the
    // tables show that it ignores them.
    AssetFolders packaged() const { return {bundle, source, generated, theme}; }
    // The absent bundle folder is the only difference, and it is what marks a development build.
    AssetFolders development() const { return {std::nullopt, source, generated, theme}; }
};

TEST(Assets, CheckmarkOfAPackagedBuild)
{
    Layout layout;
    const QString file = layout.bundle + QStringLiteral("/kestrune/ui/assets/checkmark.svg");
    ASSERT_TRUE(writeFile(file, "<svg/>"));
    // A copy in the bundle's plain `assets` is not where the package keeps it.
    ASSERT_TRUE(writeFile(layout.bundle + QStringLiteral("/assets/checkmark.svg"), "<svg/>"));
    // With both copies present the one below kestrune/ui/assets has to win.
    const QString path = AssetLocator(layout.packaged()).checkmark_svg_path();
    EXPECT_EQ(path, real(file));
    EXPECT_FALSE(path.contains(QLatin1Char('\\')));
}

TEST(Assets, CheckmarkIsNeverEmptyEvenWhenMissing)
{
    Layout layout;
    // No file exists here, so real() is applied to the folder only and the rest is appended as
    // text; resolving the whole path would give an empty string.
    EXPECT_EQ(AssetLocator(layout.packaged()).checkmark_svg_path(),
              real(layout.bundle) + QStringLiteral("/src/kestrune/ui/assets/checkmark.svg"));
    EXPECT_EQ(AssetLocator(layout.development()).checkmark_svg_path(),
              real(layout.source) + QStringLiteral("/src/ui/assets/checkmark.svg"));
}

// Uses the folders of the running build, so it fails if the picture itself is missing there, not
// just if the lookup is wrong.
TEST(Assets, CheckmarkShipsWithTheSources)
{
    const QString path = get_checkmark_svg_path();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/checkmark.svg"))) << qPrintable(path);
    EXPECT_TRUE(QFileInfo::exists(path)) << qPrintable(path);
}

struct PictureRow
{
    const char *name;
    bool packaged;
    QStringList present;   // "bundle:..." or "source:..." relative paths
    QString request;
    QString expected;      // same notation, empty for no result
};

// The rows pin down the search order. For a packaged build it is kestrune/ui/assets, then assets,
// then src/kestrune/ui/assets; for a development build src/ui/assets, then assets. Rows about
// precedence also place the next candidate, so a changed order gives a different path. The
// separator row does create the requested file, so its empty result comes from the refusal and not
// from absence.
const PictureRow kPictureRows[] = {
    {"package folder first", true,
     {"bundle:kestrune/ui/assets/kestrune_k_monogram.png", "bundle:assets/kestrune_k_monogram.png"},
     "kestrune_k_monogram.png", "bundle:kestrune/ui/assets/kestrune_k_monogram.png"},
    {"bundle assets second", true,
     {"bundle:assets/kestrune_k_monogram.png", "bundle:src/kestrune/ui/assets/kestrune_k_monogram.png"},
     "kestrune_k_monogram.png", "bundle:assets/kestrune_k_monogram.png"},
    {"copied source tree last", true, {"bundle:src/kestrune/ui/assets/kestrune_brand_logo.png"},
     "kestrune_brand_logo.png", "bundle:src/kestrune/ui/assets/kestrune_brand_logo.png"},
    {"packaged build never reaches into the source tree", true, {"source:assets/kestrune_brand_logo.png"},
     "kestrune_brand_logo.png", ""},
    {"module folder before project folder", false,
     {"source:src/ui/assets/kestrune_brand_logo.png", "source:assets/kestrune_brand_logo.png"},
     "kestrune_brand_logo.png", "source:src/ui/assets/kestrune_brand_logo.png"},
    {"project folder when the module folder has none", false, {"source:assets/kestrune_brand_logo.png"},
     "kestrune_brand_logo.png", "source:assets/kestrune_brand_logo.png"},
    {"missing", false, {}, "kestrune_k_monogram.png", ""},
    {"separator refused", false, {"source:assets/sub/kestrune_k_monogram.png"}, "sub/kestrune_k_monogram.png", ""},
};

QString placePicture(const Layout &layout, const QString &spec)
{
    // For "source:assets/a.png" the colon is at 6, so the root is "source" and the path
    // "assets/a.png". Any prefix other than "bundle" is taken as the source folder, so a misspelt
    // one goes unnoticed.
    const qsizetype colon = spec.indexOf(QLatin1Char(':'));
    const QString root = spec.left(colon) == QLatin1String("bundle") ? layout.bundle : layout.source;
    return root + QLatin1Char('/') + spec.mid(colon + 1);
}

TEST(Assets, MonogramAndLogoTable)
{
    for (const PictureRow &row : kPictureRows) {
        Layout layout;
        for (const QString &file : row.present)
            ASSERT_TRUE(writeFile(placePicture(layout, file), "png")) << row.name;
        const AssetLocator locator(row.packaged ? layout.packaged() : layout.development());
        // An empty expectation must not go through placePicture(), which would turn it into the
        // source folder itself, an existing path.
        const QString expected = row.expected.isEmpty() ? QString() : real(placePicture(layout, row.expected));
        EXPECT_EQ(locator.asset_path(row.request), expected) << row.name;
    }
}

struct WallpaperRow
{
    const char *name;
    bool packaged;
    // Decides whether the theme folder takes part: the rows expect it under windows only.
    PlatformProfile profile;
    QStringList present;   // files relative to the layout, e.g. "source:assets/wallpapers/x.jpg"
    QString request;
    QString expected;      // same notation, empty for no result
};

QString place(const Layout &layout, const QString &spec)
{
    const qsizetype colon = spec.indexOf(QLatin1Char(':'));
    const QString where = spec.left(colon);
    const QString rest = spec.mid(colon + 1);
    // Whatever is not one of the three names checked here falls through to the theme folder, so a
    // typing error in a table row ends up there.
    const QString root = where == QLatin1String("bundle")     ? layout.bundle
                         : where == QLatin1String("source")   ? layout.source
                         : where == QLatin1String("generated") ? layout.generated
                                                                : layout.theme;
    return root + QLatin1Char('/') + rest;
}

// A development build asks src/ui/assets/wallpapers, then assets/wallpapers, then the generated
// folder; a packaged build asks its three bundle folders and neither the source nor the generated
// one. Under windows the theme folder is a further place for both. Most refusal rows place a file
// exactly where the request would lead if it were followed: "../secret.jpg" from assets/wallpapers
// reaches assets/secret.jpg, which exists. Keep that when adding rows, or a refusal cannot be told
// from a file that is simply missing.
const WallpaperRow kWallpaperRows[] = {
    {"development finds the source copy first", false, PlatformProfile::linux,
     {"source:assets/wallpapers/kestrune_a.jpg", "generated:kestrune_a.jpg"}, "kestrune_a.jpg",
     "source:assets/wallpapers/kestrune_a.jpg"},
    {"development falls back to the generated folder", false, PlatformProfile::mac,
     {"generated:kestrune_a.jpg"}, "kestrune_a.jpg", "generated:kestrune_a.jpg"},
    {"shipped thumbnail", false, PlatformProfile::linux, {"generated:thumbs/kestrune_a.jpg"},
     "thumbs/kestrune_a.jpg", "generated:thumbs/kestrune_a.jpg"},
    {"development asks the module folder first", false, PlatformProfile::linux,
     {"source:src/ui/assets/wallpapers/kestrune_a.jpg", "source:assets/wallpapers/kestrune_a.jpg"},
     "kestrune_a.jpg", "source:src/ui/assets/wallpapers/kestrune_a.jpg"},
    {"packaged build", true, PlatformProfile::linux,
     {"bundle:assets/wallpapers/kestrune_a.jpg", "source:assets/wallpapers/kestrune_a.jpg"}, "kestrune_a.jpg",
     "bundle:assets/wallpapers/kestrune_a.jpg"},
    {"packaged build asks its package folder first", true, PlatformProfile::linux,
     {"bundle:kestrune/ui/assets/wallpapers/kestrune_a.jpg", "bundle:assets/wallpapers/kestrune_a.jpg"},
     "kestrune_a.jpg", "bundle:kestrune/ui/assets/wallpapers/kestrune_a.jpg"},
    {"packaged build finds a copied source tree", true, PlatformProfile::linux,
     {"bundle:src/kestrune/ui/assets/wallpapers/thumbs/kestrune_a.jpg"}, "thumbs/kestrune_a.jpg",
     "bundle:src/kestrune/ui/assets/wallpapers/thumbs/kestrune_a.jpg"},
    {"packaged build asks the theme folder last under windows", true, PlatformProfile::windows,
     {"theme:img1.jpg"}, "img1.jpg", "theme:img1.jpg"},
    {"drive letter refused", false, PlatformProfile::windows, {"theme:img1.jpg"}, "C:img1.jpg", ""},
    {"packaged build ignores the source tree", true, PlatformProfile::linux,
     {"source:assets/wallpapers/kestrune_a.jpg", "generated:kestrune_a.jpg"}, "kestrune_a.jpg", ""},
    {"found nowhere", false, PlatformProfile::linux, {}, "kestrune_none.jpg", ""},
    {"theme folder under windows", false, PlatformProfile::windows, {"theme:img1.jpg"}, "img1.jpg",
     "theme:img1.jpg"},
    {"theme folder not asked elsewhere", false, PlatformProfile::mac, {"theme:img1.jpg"}, "img1.jpg", ""},
    {"parent folder refused", false, PlatformProfile::linux, {"source:assets/secret.jpg"},
     "../secret.jpg", ""},
    {"parent folder under thumbs refused", false, PlatformProfile::linux, {"source:assets/wallpapers/x.jpg"},
     "thumbs/../x.jpg", ""},
    {"absolute path refused", false, PlatformProfile::linux, {"source:assets/wallpapers/x.jpg"},
     "SOURCE/assets/wallpapers/x.jpg", ""},
    {"other sub-folder refused", false, PlatformProfile::linux, {"source:assets/wallpapers/big/x.jpg"},
     "big/x.jpg", ""},
    {"backslash refused", false, PlatformProfile::windows, {"source:assets/wallpapers/x.jpg"}, "thumbs\\..\\x.jpg",
     ""},
    {"empty name refused", false, PlatformProfile::linux, {}, "", ""},
    {"thumbs folder itself refused", false, PlatformProfile::linux, {"source:assets/wallpapers/thumbs/a.jpg"},
     "thumbs/", ""},
};

TEST(Assets, BuiltinWallpaperTable)
{
    for (const WallpaperRow &row : kWallpaperRows) {
        Layout layout;
        // Has to stay in scope until the lookup below has run, since the locator is not told the
        // platform through its arguments.
        ScopedProfile profile(row.profile);
        for (const QString &file : row.present)
            ASSERT_TRUE(writeFile(place(layout, file), "picture")) << row.name;
        QString request = row.request;
        // The temporary folder is known only at run time, so the table writes SOURCE for it. The
        // absolute path row thus asks for the full path of a file that does exist; other requests
        // do not contain the word and stay as they are.
        request.replace(QStringLiteral("SOURCE"), layout.source);
        const AssetLocator locator(row.packaged ? layout.packaged() : layout.development());
        const QString expected = row.expected.isEmpty() ? QString() : real(place(layout, row.expected));
        EXPECT_EQ(locator.builtin_wallpaper_path(request), expected) << row.name;
    }
}

TEST(Assets, LinkLeadingOutOfTheFolderIsRefused)
{
    Layout layout;
    // The target is in a temporary folder of its own, outside all four folders of the layout.
    const QString outside = makeTempDir(QStringLiteral("outside")) + QStringLiteral("/private.jpg");
    ASSERT_TRUE(writeFile(outside, "secret"));
    const QString folder = layout.source + QStringLiteral("/assets/wallpapers");
    // QFile::link() does not create missing folders, and no file is written here that would bring
    // the folder into being.
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("/kestrune_link.jpg")));
    // The requested name is a plain file name like any accepted one, so the refusal must come from
    // where the link leads.
    EXPECT_EQ(AssetLocator(layout.development()).builtin_wallpaper_path(QStringLiteral("kestrune_link.jpg")),
              QString());
}

TEST(Assets, LinkInsideTheFolderIsResolved)
{
    Layout layout;
    const QString folder = layout.source + QStringLiteral("/assets/wallpapers");
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/kestrune_real.jpg"), "picture"));
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("/kestrune_real.jpg"), folder + QStringLiteral("/kestrune_alias.jpg")));
    // The answer is the path of the real file, not of the alias, so callers get the resolved
    // target.
    EXPECT_EQ(AssetLocator(layout.development()).builtin_wallpaper_path(QStringLiteral("kestrune_alias.jpg")),
              real(folder + QStringLiteral("/kestrune_real.jpg")));
}

TEST(Assets, DefaultWallpaperName)
{
    // The default argument names the standard built-in picture; whether it
    // exists depends on the build, but the call must be accepted and its
    // answer must be that file or nothing.
    const QString path = get_builtin_wallpaper_path();
    EXPECT_TRUE(path.isEmpty() || path.endsWith(QStringLiteral("/kestrune_work_focus.jpg"))) << qPrintable(path);
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
