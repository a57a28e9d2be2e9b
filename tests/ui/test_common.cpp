/*
 * Checks the application icon in three ways: which file a folder search picks, what the painted
 * replacement looks like, and that the loaded icon is kept. The parameterised suite fills a bundle
 * and a project folder from its row and passes them in that order, so folder order decides first
 * and file type second. The two plain tests call the real functions directly.
 */
#include "ui/common.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <ostream>

namespace KESTRUNE_TEST_FILE {

using kestrune::ui::_find_app_icon_file;

namespace {

struct IconRow
{
    const char *name;
    QStringList bundleFiles;
    QStringList projectFiles;
    QString expected; // "bundle/<file>", "project/<file>" or empty
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in its
// messages instead of the raw bytes.
void PrintTo(const IconRow &row, std::ostream *os)
{
    *os << row.name;
}

class AppIconLookup : public ::testing::TestWithParam<IconRow>
{
};

TEST_P(AppIconLookup, PrefersTheBundleThenIcoOverPng)
{
    const QString root = kestrune::test::makeTempDir(QStringLiteral("icons"));
    const QString bundle = root + QStringLiteral("/bundle/assets");
    const QString project = root + QStringLiteral("/project/assets");
    QDir().mkpath(bundle);
    QDir().mkpath(project);
    for (const QString &name : GetParam().bundleFiles)
        kestrune::test::writeFile(bundle + QLatin1Char('/') + name, "icon");
    for (const QString &name : GetParam().projectFiles)
        kestrune::test::writeFile(project + QLatin1Char('/') + name, "icon");

    // The files hold the text "icon" and no image data, so a match depends on the file name and
    // not on decoding.
    const auto found = _find_app_icon_file({bundle, project});
    if (GetParam().expected.isEmpty()) {
        EXPECT_FALSE(found.has_value());
    } else {
        ASSERT_TRUE(found.has_value());
        // The part before the first slash selects the folder and the rest is the file:
        // "bundle/kestrune_icon.ico" becomes root + "/bundle/assets/kestrune_icon.ico".
        EXPECT_EQ(*found, root + QLatin1Char('/') + GetParam().expected.section(QLatin1Char('/'), 0, 0)
                              + QStringLiteral("/assets/") + GetParam().expected.section(QLatin1Char('/'), 1));
    }
}

const QString kIco = QStringLiteral("kestrune_icon.ico");
const QString kPng = QStringLiteral("kestrune_icon.png");

INSTANTIATE_TEST_SUITE_P(
    Rows, AppIconLookup,
    ::testing::Values(IconRow{"ico_over_png", {kIco, kPng}, {}, QStringLiteral("bundle/kestrune_icon.ico")},
                      IconRow{"bundle_png_over_project_ico", {kPng}, {kIco}, QStringLiteral("bundle/kestrune_icon.png")},
                      IconRow{"project_only", {}, {kPng}, QStringLiteral("project/kestrune_icon.png")},
                      IconRow{"none", {}, {}, QString()}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AppIcon, FallbackTileIsA64PixelMonogram)
{
    const QImage tile = kestrune::ui::_paint_fallback_app_icon().toImage();
    ASSERT_EQ(tile.size(), QSize(64, 64));
    EXPECT_EQ(tile.pixelColor(0, 0).alpha(), 0);                      // outside the rounded tile
    EXPECT_EQ(tile.pixelColor(20, 40), QColor(QStringLiteral("#38BDF8"))); // inside the letter's stem
}

TEST(AppIcon, ShippedIconIsFoundAndKept)
{
    const QIcon first = kestrune::ui::get_app_icon();
    EXPECT_FALSE(first.isNull());
    EXPECT_TRUE(kestrune::ui::_find_app_icon_file(kestrune::ui::_app_icon_folders()).has_value());
    // Equal cache keys mean the second call returned the same icon data, not an icon loaded anew.
    EXPECT_EQ(kestrune::ui::get_app_icon().cacheKey(), first.cacheKey());
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
