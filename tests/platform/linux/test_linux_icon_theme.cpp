// Choosing the icon theme of a Linux session that names none: the user's
// configured theme as GTK and gsettings record it, then the usual installed
// themes.

#include "platform/linux/linux_icon_theme.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using namespace kestrune::platform::linux_desktop;

// The parser takes the file's bytes and gives back an optional name, so "no theme set" stays
// distinct from a name. Nullopt stands for a missing key, a key outside the settings group, a
// commented line and an empty value alike.
TEST(LinuxIconTheme, GtkSettingsNameTheThemeOfTheSettingsGroupOnly)
{
    // In the spaces row the blanks around key and value go and so do the enclosing quotes, but the
    // blank inside the quotes stays, giving Papirus Dark. The prefix row guards the comparison of
    // the whole key: gtk-icon-theme-name-x must not be read as gtk-icon-theme-name.
    const struct
    {
        const char *name;
        const char *ini;
        std::optional<QString> theme;
    } rows[] = {
        {"plain", "[Settings]\ngtk-icon-theme-name=Papirus\n", QStringLiteral("Papirus")},
        {"spaces and quotes", "[Settings]\n  gtk-icon-theme-name = \"Papirus Dark\"  \n",
         QStringLiteral("Papirus Dark")},
        {"among other keys", "[Settings]\ngtk-theme-name=Adwaita-dark\ngtk-icon-theme-name=breeze\n",
         QStringLiteral("breeze")},
        {"first value counts", "[Settings]\ngtk-icon-theme-name=one\ngtk-icon-theme-name=two\n",
         QStringLiteral("one")},
        {"other group", "[Other]\ngtk-icon-theme-name=Papirus\n", std::nullopt},
        {"before any group", "gtk-icon-theme-name=Papirus\n", std::nullopt},
        {"commented", "[Settings]\n# gtk-icon-theme-name=Papirus\n; gtk-icon-theme-name=x\n", std::nullopt},
        {"empty value", "[Settings]\ngtk-icon-theme-name=\n", std::nullopt},
        {"key as prefix", "[Settings]\ngtk-icon-theme-name-x=Papirus\n", std::nullopt},
        {"empty file", "", std::nullopt},
    };
    for (const auto &row : rows)
        EXPECT_EQ(gtk_settings_icon_theme(QByteArray(row.ini)), row.theme) << row.name;
}

// The quotes are what makes an answer count. Bare Adwaita and the unclosed 'Adwaita give nullopt,
// and '' is well formed but holds no name, so it gives nullopt too.
TEST(LinuxIconTheme, GsettingsAnswerIsAQuotedString)
{
    // The second row carries the line end that command output has; it must be trimmed before the
    // closing quote is looked for.
    const struct
    {
        const char *answer;
        std::optional<QString> theme;
    } rows[] = {
        {"'Adwaita'", QStringLiteral("Adwaita")},
        {"  'Papirus-Dark'\n", QStringLiteral("Papirus-Dark")},
        {"''", std::nullopt},
        {"Adwaita", std::nullopt},
        {"'Adwaita", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &row : rows)
        EXPECT_EQ(gsettings_icon_theme(QString::fromUtf8(row.answer)), row.theme) << row.answer;
}

TEST(LinuxIconTheme, OnlyNoThemeOrHicolorLeavesTheChoiceOpen)
{
    // A null string and hicolor, the fallback theme of the icon theme standard, are treated the
    // same: neither says what the user wants.
    EXPECT_TRUE(icon_theme_needs_choosing(QString()));
    EXPECT_TRUE(icon_theme_needs_choosing(QStringLiteral("hicolor")));
    EXPECT_FALSE(icon_theme_needs_choosing(QStringLiteral("breeze")));
    EXPECT_FALSE(icon_theme_needs_choosing(QStringLiteral("Hicolor-extra")));
}

// The first installed candidate wins, wherever among the folders it sits.
TEST(LinuxIconTheme, ChoosesTheFirstInstalledCandidate)
{
    // Two folders let the order of candidates and the order of folders disagree: hicolor goes into
    // the first, breeze and Papirus into the second.
    const QString first = test::makeTempDir(QStringLiteral("icons1"));
    const QString second = test::makeTempDir(QStringLiteral("icons2"));
    // An ASSERT inside the lambda leaves only the lambda, so after a failed write the test is
    // marked failed but still runs on.
    const auto install = [](const QString &root, const char *theme) {
        ASSERT_TRUE(test::writeFile(root + QLatin1Char('/') + QLatin1String(theme) + QStringLiteral("/index.theme"),
                                    "[Icon Theme]\nName=x\n"));
    };
    install(first, "hicolor");
    install(second, "breeze");
    install(second, "Papirus");
    // A folder of the name without index.theme is no theme.
    ASSERT_TRUE(QDir().mkpath(first + QStringLiteral("/Adwaita/48x48")));
    const QStringList paths = {QStringLiteral(":/icons"), first, second};

    // With Missing configured, the search passes over Missing and over Adwaita, which has no
    // index, and ends at breeze in the second folder, although hicolor sits in the first. A search
    // folder by folder would have answered hicolor. A name containing a path is not followed, and
    // without folders the answer is an empty string.
    const struct
    {
        const char *name;
        QStringList configured;
        QStringList paths;
        QString chosen;
    } rows[] = {
        {"configured and installed", {QStringLiteral("Papirus")}, paths, QStringLiteral("Papirus")},
        {"second configured", {QStringLiteral("Missing"), QStringLiteral("Papirus")}, paths,
         QStringLiteral("Papirus")},
        {"configured missing, Adwaita without index, breeze", {QStringLiteral("Missing")}, paths,
         QStringLiteral("breeze")},
        {"nothing configured", {}, paths, QStringLiteral("breeze")},
        {"only hicolor", {}, {first}, QStringLiteral("hicolor")},
        {"a name that is a path", {QStringLiteral("../icons2/Papirus")}, {first}, QStringLiteral("hicolor")},
        {"no folders", {QStringLiteral("Papirus")}, {}, QString()},
    };
    for (const auto &row : rows)
        EXPECT_EQ(choose_icon_theme(row.configured, row.paths), row.chosen) << row.name;
}

TEST(LinuxIconTheme, SearchPathsGainTheXdgIconFoldersOnce)
{
    // One usable folder, a relative one, one that is already listed apart from its trailing slash,
    // and an empty part after the last colon.
    qputenv("XDG_DATA_DIRS", "/opt/share:relative/share:/usr/share/:");
    const QString data_home = qEnvironmentVariable("XDG_DATA_HOME");
    const QStringList paths = icon_search_paths({QStringLiteral("/usr/share/icons"), QStringLiteral(":/icons")});
    // Cleared before the expectations, so that later tests in the same process do not see these
    // folders.
    qunsetenv("XDG_DATA_DIRS");

    // The given paths keep their place at the front, then come the user's two folders, then the
    // data folders. Of the four parts of the variable only /opt/share adds something: /usr/share/
    // turns into /usr/share/icons, which is there already.
    EXPECT_EQ(paths, (QStringList{QStringLiteral("/usr/share/icons"), QStringLiteral(":/icons"),
                                  data_home + QStringLiteral("/icons"), QDir::homePath() + QStringLiteral("/.icons"),
                                  QStringLiteral("/opt/share/icons")}));
}

} // namespace KESTRUNE_TEST_FILE
