// On the Linux desktop the platform object draws the Trash, the network,
// the desktop and applications from the icon theme, which only a GUI
// application can read. A small theme in a temporary folder shows which
// picture each target gets.

#include "platform/macos.h"
#include "base/profile.h"
#include "support/test_env.h"
#include "support/test_pictures.h"
#include "support/worlds/xdg_applications.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QIcon>

#include <functional>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using platform::MacIntegration;
using platform::PlatformProfile;
using platform::ScopedProfile;

namespace {

// Checks which icon MacIntegration hands out under the Linux profile for the trash, the network,
// the desktop and application entries, by comparing the name of the QIcon. ThemeEnv writes a theme
// called kt with one picture for each name in this list and makes it the current theme, and each
// test builds it before asking for an icon. QIcon keeps its theme settings for the whole process,
// so ThemeEnv also puts the old ones back.
const char *const kThemeIcons[] = {"user-trash", "user-trash-full", "network-workgroup", "user-desktop", "kt-tool"};

// Members are initialised in the order of their declaration and before the constructor body, so
// the old search paths and theme name are read before the body changes them.
struct ThemeEnv
{
    ThemeEnv()
        : profile(PlatformProfile::linux)
        , icons(test::makeTempDir(QStringLiteral("icons")))
        , previous_paths(QIcon::themeSearchPaths())
        , previous_theme(QIcon::themeName())
    {
        // The folder name must equal the name given to setThemeName(), and the Directories entry
        // must match the folder the pictures are written to, or QIcon finds nothing.
        test::writeFile(icons + QStringLiteral("/kt/index.theme"),
                        "[Icon Theme]\nName=kt\nDirectories=48x48/places\n\n[48x48/places]\nSize=48\nType=Fixed\n");
        for (const char *name : kThemeIcons)
            test::writeFile(icons + QStringLiteral("/kt/48x48/places/") + QLatin1String(name) + QStringLiteral(".png"),
                            test::png_bytes(48, 48));
        // Replaces the search paths instead of adding to them, so a theme installed on the machine
        // cannot supply an icon.
        QIcon::setThemeSearchPaths({icons});
        QIcon::setThemeName(QStringLiteral("kt"));
    }
    ~ThemeEnv()
    {
        QIcon::setThemeName(previous_theme);
        QIcon::setThemeSearchPaths(previous_paths);
    }

    ScopedProfile profile;
    QString icons;
    QStringList previous_paths;
    QString previous_theme;
};

struct ThemeRow
{
    const char *name;
    // Runs inside the test body, after ThemeEnv is built, so the files are written when the row
    // runs and not when the table is made.
    std::function<QString()> arrange; // returns the target
    const char *expected;             // the theme icon's name
};

class LinuxThemeIcons : public ::testing::TestWithParam<ThemeRow>
{
};

TEST_P(LinuxThemeIcons, ComeFromTheIconTheme)
{
    const ThemeEnv env;
    MacIntegration object;
    const QIcon icon = object.get_icon_for_file(GetParam().arrange());
    EXPECT_FALSE(icon.isNull());
    EXPECT_EQ(icon.name(), QString::fromLatin1(GetParam().expected));
}

QString trash_target(bool full)
{
    // Both variants create the folder; a single file in it is all that tells the full trash from
    // the empty one.
    const QString files = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files");
    QDir().mkpath(files);
    if (full)
        test::writeFile(files + QStringLiteral("/old.txt"), "x");
    return QStringLiteral("mac:trash");
}

QString entry_with_icon(const char *icon)
{
    const QString path = test::makeTempDir(QStringLiteral("entries")) + QStringLiteral("/tool.desktop");
    // The entry text ends in an open "Icon=", which the icon name and the line break complete.
    test::writeFile(path, test::app_entry("Tool", "Icon=") + icon + "\n");
    return path;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LinuxThemeIcons,
    ::testing::Values(ThemeRow{"FullTrash", [] { return trash_target(true); }, "user-trash-full"},
                      ThemeRow{"EmptyTrash", [] { return trash_target(false); }, "user-trash"},
                      ThemeRow{"Network", [] { return QStringLiteral("mac:network"); }, "network-workgroup"},
                      ThemeRow{"ApplicationEntry", [] { return entry_with_icon("kt-tool"); }, "kt-tool"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LinuxThemeIconsDesktop, DesktopIconComesFromTheTheme)
{
    const ThemeEnv env;
    MacIntegration object;
    EXPECT_EQ(object.get_desktop_icon().name(), QStringLiteral("user-desktop"));
}

TEST(LinuxThemeIconsDesktop, EntryNamingNoThemeIconGetsTheFileIcon)
{
    const ThemeEnv env;
    MacIntegration object;
    const QIcon icon = object.get_icon_for_file(entry_with_icon("no-such-icon"));
    // A name that the theme lacks must not be handed on as if it had been found, nor may the
    // picture of another entry stand in for it.
    EXPECT_NE(icon.name(), QStringLiteral("no-such-icon"));
    EXPECT_NE(icon.name(), QStringLiteral("kt-tool"));
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
