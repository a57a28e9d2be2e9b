// The look of the program on a Linux session without a desktop
// environment: the icon theme it settles on, file icons by type, and
// dialogs in the theme's colours centred on the canvas's screen.

#include "platform/linux/linux_icon_theme.h"
#include "platform/native/command_runner.h"
#include "base/profile.h"
#include "ui/common.h"
#include "ui/icons/icons_file_types.h"
#include "ui/linux_dialogs.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QScreen>

#include <chrono>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using platform::PlatformProfile;
using platform::ScopedProfile;

namespace {

// Qt's icon theme is process-wide: each case puts back what it found.
class IconThemeScope : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_theme = QIcon::themeName();
        m_paths = QIcon::themeSearchPaths();
    }
    void TearDown() override
    {
        // The paths go back before the name, so the old name is set while its own directories are
        // the ones searched.
        QIcon::setThemeSearchPaths(m_paths);
        QIcon::setThemeName(m_theme);
        // The runner and XDG_DATA_DIRS are set inside a loop that a failed assertion can leave
        // early. Clearing them here works on that way out too.
        platform::native::set_command_runner_api(nullptr);
        qunsetenv("XDG_DATA_DIRS");
    }

    // A theme of fixed 16 px pictures under `root`, one per icon name.
    static void install_theme(const QString &root, const QString &theme, const QStringList &icons)
    {
        // An ASSERT that fails in here ends only this helper, not the case that called it; the
        // case goes on with an incomplete theme and a recorded failure.
        const QString dir = root + QLatin1Char('/') + theme;
        // The index declares a single directory, so its name must match the folder made below or
        // the pictures are not found. With an empty icon list the theme still exists by name,
        // which is all the theme choice needs.
        ASSERT_TRUE(test::writeFile(dir + QStringLiteral("/index.theme"),
                                    "[Icon Theme]\nName=Test\nDirectories=16x16/mimetypes\n\n"
                                    "[16x16/mimetypes]\nSize=16\nContext=MimeTypes\nType=Fixed\n"));
        // QImage::save creates no folders, so this one has to exist before the first picture is
        // written.
        ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/16x16/mimetypes")));
        QImage picture(16, 16, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        for (const QString &icon : icons)
            ASSERT_TRUE(picture.save(dir + QStringLiteral("/16x16/mimetypes/") + icon + QStringLiteral(".png")));
    }

private:
    QString m_theme;
    QStringList m_paths;
};

using FileTypeIcons = IconThemeScope;
using ThemeChoice = IconThemeScope;

// Makes a one-byte file and returns its path. The byte is no picture or sound, so an icon by type
// can only come from the file's name. EXPECT is used because ASSERT cannot stand in a function
// that returns a value.
QString touch(const QString &dir, const char *name)
{
    const QString path = dir + QLatin1Char('/') + QLatin1String(name);
    EXPECT_TRUE(test::writeFile(path, "x"));
    return path;
}

} // namespace

// A type's own icon first, its family's generic one next, the style's page
// only when the theme has neither.
TEST_F(FileTypeIcons, FilesShowTheirTypeIconUnderLinux)
{
    const QString icons = test::makeTempDir(QStringLiteral("icons"));
    // Each entry settles one row below: PNG has its own icon, MP3 and PDF only a generic one, and
    // plain text has none. The folder icon is there although the folder row still expects the
    // style's answer.
    install_theme(icons, QStringLiteral("TypesTest"),
                  {QStringLiteral("image-png"), QStringLiteral("audio-x-generic"), QStringLiteral("x-office-document"),
                   QStringLiteral("inode-directory")});
    QIcon::setThemeSearchPaths({icons});
    QIcon::setThemeName(QStringLiteral("TypesTest"));
    const QString files = test::makeTempDir(QStringLiteral("files"));
    // One provider serves every row, so an icon it found under the linux profile must not turn up
    // in the windows and mac rows that follow.
    const ui::FileTypeIconProvider provider;
    const QFileIconProvider style;

    const struct
    {
        PlatformProfile profile;
        QString path;
        QString icon;  // empty: the style's own answer
    } rows[] = {
        {PlatformProfile::linux, touch(files, "photo.png"), QStringLiteral("image-png")},
        {PlatformProfile::linux, touch(files, "PHOTO.PNG"), QStringLiteral("image-png")},
        {PlatformProfile::linux, touch(files, "song.mp3"), QStringLiteral("audio-x-generic")},
        {PlatformProfile::linux, touch(files, "paper.pdf"), QStringLiteral("x-office-document")},
        {PlatformProfile::linux, touch(files, "notes.txt"), QString()},
        {PlatformProfile::linux, files, QString()},
        {PlatformProfile::windows, touch(files, "shot.png"), QString()},
        {PlatformProfile::mac, touch(files, "tune.mp3"), QString()},
    };
    for (const auto &row : rows) {
        const ScopedProfile profile(row.profile);
        const QIcon icon = provider.icon(QFileInfo(row.path));
        // A null icon has an empty name, and so may the style's icon. Comparing names alone could
        // then pass with nothing to show.
        EXPECT_FALSE(icon.isNull()) << row.path.toStdString();
        const QString expected = row.icon.isEmpty() ? style.icon(QFileInfo(row.path)).name() : row.icon;
        EXPECT_EQ(icon.name(), expected) << row.path.toStdString();
    }
}

// A type's icon is searched once per theme: going to a theme without the
// type's own icon gives its family's, and coming back gives the type's own.
TEST_F(FileTypeIcons, ATypesIconFollowsTheTheme)
{
    const QString icons = test::makeTempDir(QStringLiteral("icons"));
    // Each theme holds just one of the two names, so the name that comes back tells which theme
    // answered.
    install_theme(icons, QStringLiteral("OwnIcons"), {QStringLiteral("image-png")});
    install_theme(icons, QStringLiteral("FamilyIcons"), {QStringLiteral("image-x-generic")});
    QIcon::setThemeSearchPaths({icons});
    const QString photo = touch(test::makeTempDir(QStringLiteral("files")), "photo.png");
    const ScopedProfile linux_profile(PlatformProfile::linux);
    const ui::FileTypeIconProvider provider;
    // The second row asks again under an unchanged theme. The third moves to a theme without
    // image-png and must get image-x-generic. The fourth fails if that family answer was kept for
    // the type regardless of theme.
    const struct
    {
        const char *theme;
        const char *icon;
    } rows[] = {{"OwnIcons", "image-png"}, {"OwnIcons", "image-png"}, {"FamilyIcons", "image-x-generic"},
                {"OwnIcons", "image-png"}};
    for (const auto &row : rows) {
        // Nothing tells the provider of the change; it has to notice the new theme name by itself
        // at the next request.
        QIcon::setThemeName(QLatin1String(row.theme));
        EXPECT_EQ(provider.icon(QFileInfo(photo)).name(), QLatin1String(row.icon)) << row.theme;
    }
}

// Each row sets up a whole session (installed themes, settings file, dconf database, scripted
// gsettings), lets the program adopt a theme once, then checks the result and whether gsettings
// was run.
TEST_F(ThemeChoice, TheConfiguredThemeWinsThenTheUsualOnes)
{
    using Runner = platform::native::StandInCommandRunner;
    const QString gsettings = QStringLiteral("/usr/bin/gsettings");
    // XDG_CONFIG_HOME must be set for this test: were it empty, the path would start at the root
    // of the file system.
    const QString settings_ini = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/gtk-3.0/settings.ini");
    // gsettings reads this database; without one it could only answer its
    // default, and is not asked.
    const QString dconf_db = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/dconf/user");
    const struct
    {
        const char *name;
        PlatformProfile profile;
        // An empty name or hicolor counts as no choice and is replaced under linux; a name such as
        // Session is kept.
        QString theme_before;
        // Without a value no answer is scripted, yet the attempt still counts as a run. The
        // answers carry quotes and a line end, which must be stripped before 'Mine' matches the
        // folder Mine.
        std::optional<QByteArray> gsettings_answer;
        QByteArray settings;
        QString theme_after;
        bool asks_gsettings;
        bool dconf = true;
    } rows[] = {
        {"gsettings names an installed theme", PlatformProfile::linux, QString(), QByteArray("'Mine'\n"),
         "[Settings]\ngtk-icon-theme-name=Gtk\n", QStringLiteral("Mine"), true},
        {"gsettings names a missing one", PlatformProfile::linux, QString(), QByteArray("'Gone'\n"),
         "[Settings]\ngtk-icon-theme-name=Gtk\n", QStringLiteral("Gtk"), true},
        {"gsettings absent", PlatformProfile::linux, QStringLiteral("hicolor"), std::nullopt,
         "[Settings]\ngtk-icon-theme-name=Gtk\n", QStringLiteral("Gtk"), true},
        {"nothing configured", PlatformProfile::linux, QString(), std::nullopt, "", QStringLiteral("Adwaita"), true},
        {"the session named one", PlatformProfile::linux, QStringLiteral("Session"), QByteArray("'Mine'\n"), "",
         QStringLiteral("Session"), false},
        {"another profile", PlatformProfile::windows, QString(), QByteArray("'Mine'\n"), "", QString(), false},
        {"no dconf database", PlatformProfile::linux, QString(), QByteArray("'Mine'\n"),
         "[Settings]\ngtk-icon-theme-name=Gtk\n", QStringLiteral("Gtk"), false, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const ScopedProfile profile(row.profile);
        // Five themes are installed for every row. 'Gone' is not among them, so that row falls
        // through to Gtk from settings.ini; with nothing configured Adwaita is taken, though
        // breeze and hicolor are there too.
        const QString share = test::makeTempDir(QStringLiteral("share"));
        for (const char *theme : {"Mine", "Gtk", "Adwaita", "breeze", "hicolor"})
            install_theme(share + QStringLiteral("/icons"), QString::fromLatin1(theme), {});
        qputenv("XDG_DATA_DIRS", share.toUtf8());
        // Drops the paths a former row adopted, so that its themes cannot answer for this one.
        QIcon::setThemeSearchPaths({});
        QIcon::setThemeName(row.theme_before);
        // Written in every row, even when empty: otherwise the Gtk of the row before would still
        // be configured in the row that has nothing.
        ASSERT_TRUE(test::writeFile(settings_ini, row.settings));
        // Earlier rows leave the database behind, so the row without one has to delete it.
        if (row.dconf)
            ASSERT_TRUE(test::writeFile(dconf_db, "GVariant"));
        else
            QFile::remove(dconf_db);
        // A new runner for each row keeps the count of runs below to this row alone.
        const auto runner = std::make_shared<Runner>();
        if (row.gsettings_answer)
            runner->script(gsettings, platform::native::CommandResult{true, 0, *row.gsettings_answer, {}});
        platform::native::set_command_runner_api(runner);

        // The returned name and Qt's own must agree, also where nothing is adopted and the theme
        // stays as it was.
        EXPECT_EQ(platform::linux_desktop::adopt_desktop_icon_theme(), row.theme_after);
        EXPECT_EQ(QIcon::themeName(), row.theme_after);
        const QList<Runner::Run> runs = runner->runs();
        EXPECT_EQ(runs.size(), row.asks_gsettings ? 1 : 0);
        // The size check above does not stop the test, so an empty list must be kept away from
        // runs[0].
        if (!runs.isEmpty()) {
            EXPECT_EQ(runs[0].program, gsettings);
            EXPECT_EQ(runs[0].arguments, (QStringList{QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                                                      QStringLiteral("icon-theme")}));
            // Asked on the way to the first window: it may not hold it up.
            EXPECT_LE(runs[0].timeout, std::chrono::milliseconds(300));
        }
        if (row.asks_gsettings) {
            EXPECT_TRUE(QIcon::themeSearchPaths().contains(share + QStringLiteral("/icons")));
        }
    }
}

TEST(LinuxDialogs, CentredPlaceStaysInsideTheArea)
{
    // The area does not start at zero, so a place worked out without its origin fails. For 400 by
    // 200, x is 100 + (1000 - 400) / 2 = 400 and y is 50 + (800 - 200) / 2 = 350.
    const QRect area(100, 50, 1000, 800);
    // The 1200 by 900 box would start at 0, 0; it is held at the area's corner and keeps its size,
    // running over the right and bottom edges. The odd size leaves 599 px both ways, halved to
    // 299.
    const struct
    {
        QSize size;
        QRect placed;
    } rows[] = {
        {{400, 200}, QRect(400, 350, 400, 200)},
        {{1000, 800}, area},
        {{1200, 900}, QRect(100, 50, 1200, 900)},
        {{401, 201}, QRect(399, 349, 401, 201)},
    };
    for (const auto &row : rows)
        EXPECT_EQ(ui::_centred_on(row.size, area), row.placed) << row.size.width();
}

TEST(LinuxDialogs, PaletteIsTheThemesDarkAndOpaque)
{
    for (const QString &theme : {QStringLiteral("liquid_glass"), QStringLiteral("mica_dark"),
                                 QStringLiteral("oled_black"), QStringLiteral("ultra_glass")}) {
        const QPalette palette = ui::dialog_palette(theme);
        for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button}) {
            // A see-through colour here would let whatever lies behind the dialog into its
            // background.
            EXPECT_EQ(palette.color(role).alpha(), 255) << theme.toStdString() << role;
            // Lightness runs from 0 to 255. Backgrounds below 80 and window text above 200 leave
            // at least 122 steps between them.
            EXPECT_LT(palette.color(role).lightness(), 80) << theme.toStdString() << role;
        }
        EXPECT_GT(palette.color(QPalette::WindowText).lightness(), 200) << theme.toStdString();
        // Disabled text must be darker than live text, or the two could not be told apart on these
        // backgrounds.
        EXPECT_GT(palette.color(QPalette::Text).lightness(), palette.color(QPalette::Disabled, QPalette::Text).lightness())
            << theme.toStdString();
    }
}

// A dialog opened from the dock would sit over the dock's strip; under
// linux it opens in the middle of the screen instead, unless it chose its
// own place.
TEST(LinuxDialogs, ShownDialogsTakeTheThemeAndTheScreensMiddle)
{
    ui::ensure_messagebox_polish_installed();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The strip is declared before the dialogs that have it as parent, so they are destroyed
    // first; a parent that went first would delete them although they live on the stack.
    QWidget strip;
    // The strip lies along the top edge, so a dialog centred on it ends up well away from the
    // screen's middle and the two placements can be told apart.
    strip.setGeometry(area.x() + 40, area.y(), 600, 60);
    strip.show();

    const struct
    {
        const char *name;
        PlatformProfile profile;
        QString sheet;
        bool moved_first;
        // Whether the dialog takes the theme's window colour. One with a sheet of its own keeps
        // its colours but is still centred.
        bool dark;
        bool centred_on_screen;
    } rows[] = {
        {"plain dialog", PlatformProfile::linux, QString(), false, true, true},
        {"dialog with a sheet", PlatformProfile::linux, QStringLiteral("QDialog { color: #FFFFFF; }"), false, false,
         true},
        {"dialog that placed itself", PlatformProfile::linux, QString(), true, true, false},
        {"windows profile", PlatformProfile::windows, QString(), false, false, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const ScopedProfile profile(row.profile);
        QDialog dialog(&strip);
        dialog.setStyleSheet(row.sheet);
        dialog.resize(320, 200);
        // Moved before it is shown, as a dialog that picks its own place would do. On an 800 by
        // 600 area its centre is then some 420 px from the middle, far over the limit of 100
        // below.
        if (row.moved_first)
            dialog.move(area.topLeft() + QPoint(7, 9));
        dialog.show();
        const QColor window = dialog.palette().color(QPalette::Window);
        // Checked both ways: a dialog that should be left alone fails if it has the theme's
        // colour.
        EXPECT_EQ(window == ui::dialog_palette().color(QPalette::Window), row.dark);
        const QPoint centre = dialog.frameGeometry().center();
        if (row.centred_on_screen) {
            // Two pixels allow for halves lost in whole-number centres, one in each direction.
            EXPECT_LE((centre - area.center()).manhattanLength(), 2);
        } else {
            EXPECT_GT((centre - area.center()).manhattanLength(), 100);
        }
        if (row.moved_first) {
            // Being off centre is not enough here; the dialog must be exactly where it put itself.
            EXPECT_EQ(dialog.pos(), area.topLeft() + QPoint(7, 9));
        }
        dialog.hide();
    }
}

// The box's final size comes a turn after it is shown; it is centred for
// that size, not the first one.
TEST(LinuxDialogs, MessageBoxIsCentredAtItsFinalSize)
{
    const ScopedProfile profile(PlatformProfile::linux);
    ui::ensure_messagebox_polish_installed();
    QWidget strip;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    strip.setGeometry(area.x(), area.y(), 500, 50);
    strip.show();
    // The box comes after the strip for the same reason of ownership: it must be gone before its
    // parent is.
    QMessageBox box(QMessageBox::Information, QStringLiteral("Import"),
                    QStringLiteral("This line is long enough to be wider than three hundred pixels in any font "
                                   "the test machine might pick for a message box label."),
                    QMessageBox::Ok, &strip);
    box.show();
    // The size may be measured only once this property is set. Waiting for events lets the later
    // turn run without spinning in between.
    while (!box.property("_msgbox_finalized").toBool())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_LE((box.frameGeometry().center() - area.center()).manhattanLength(), 2);
}

} // namespace KESTRUNE_TEST_FILE
