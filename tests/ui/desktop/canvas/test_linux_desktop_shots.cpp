// The desktop of a Linux session without a desktop environment: twenty
// files of ten types, each with its type's icon from the installed icon
// theme, and a desktop entry showing its own icon and name. Drawn under
// two themes; with KESTRUNE_SHOT_DIR set the pictures are saved there.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "platform/icon_sources.h"
#include "platform/linux/linux_icon_theme.h"
#include "platform/macos.h"
#include "base/profile.h"
#include "support/shots.h"
#include "support/test_env.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/icons/icons_file_types.h"
#include "ui/styles/palette.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QSet>

#include <memory>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;

namespace {

// Two files of each type; the types have icons of their own in Adwaita.
constexpr const char *kTypes[] = {"txt", "png", "mp3", "mp4", "zip", "ods", "odp", "html", "sh", "ttf"};

constexpr char kLauncher[] = "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Notes Editor\n"
                             "Name[de]=Notizen\n"
                             "Icon=accessories-text-editor\n"
                             "Exec=true\n";

class LinuxDesktopShots : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_theme = QIcon::themeName();
        m_paths = QIcon::themeSearchPaths();
        // The launcher's untranslated name is the one the case expects.
        m_lc_all = qgetenv("LC_ALL");
        qputenv("LC_ALL", "C");
        // A session whose platform theme names no icon theme.
        QIcon::setThemeName(QString());
        platform::linux_desktop::adopt_desktop_icon_theme();
        platform::set_file_icon_provider_factory([] { return std::make_unique<ui::FileTypeIconProvider>(); });
    }
    void TearDown() override
    {
        platform::set_file_icon_provider_factory({});
        QIcon::setThemeSearchPaths(m_paths);
        QIcon::setThemeName(m_theme);
        ui::styles::set_active_theme(std::nullopt);
        if (m_lc_all.isEmpty())
            qunsetenv("LC_ALL");
        else
            qputenv("LC_ALL", m_lc_all);
    }

    const platform::ScopedProfile m_linux{platform::PlatformProfile::linux};

private:
    QString m_theme;
    QStringList m_paths;
    QByteArray m_lc_all;
};

} // namespace

TEST_F(LinuxDesktopShots, FilesShowTheirTypesAndTheLauncherItsOwnIconAndName)
{
    if (QIcon::themeName() != QLatin1String("Adwaita"))
        GTEST_SKIP() << "the Adwaita icon theme is not installed";
    const QString dir = test::makeTempDir(QStringLiteral("linux_desktop"));
    QStringList paths;
    for (const char *type : kTypes) {
        for (const char *stem : {"first", "second"}) {
            const QString path = dir + QStringLiteral("/%1 %2.%3").arg(QLatin1String(stem), QLatin1String(type),
                                                                      QLatin1String(type));
            ASSERT_TRUE(test::writeFile(path, "x"));
            paths << path;
        }
    }
    const QString launcher = dir + QStringLiteral("/notes.desktop");
    ASSERT_TRUE(test::writeFile(launcher, kLauncher));
    paths << launcher;

    // Ten types give ten different icons, and none is the style's page.
    platform::MacIntegration platform_object;
    QSet<QString> names;
    for (qsizetype i = 0; i < paths.size() - 1; i += 2)
        names.insert(platform_object.get_icon_for_file(paths[i]).name());
    EXPECT_EQ(names.size(), 10) << QStringList(names.begin(), names.end()).join(u',').toStdString();
    EXPECT_EQ(platform_object.get_icon_for_file(launcher).name(), QStringLiteral("accessories-text-editor"));

    for (const QLatin1StringView theme : {ui::styles::LIQUID_GLASS, ui::styles::MICA_DARK}) {
        SCOPED_TRACE(theme.data());
        ui::styles::set_active_theme(QString(theme));
        const auto db = std::make_shared<core::DatabaseManager>(test::makeTempDir(QStringLiteral("db"))
                                                                + QStringLiteral("/kestrune.db"));
        const std::unique_ptr<KestruneCanvas> canvas_owner = kestrune::ui::desktop::DesktopSession::build_canvas(db);
        KestruneCanvas &canvas = *canvas_owner;
        const qint64 workspace = *canvas.active_workspace().id;
        for (const core::DesktopItem &item : canvas.engine()->get_desktop_items(workspace))
            canvas.engine()->delete_desktop_item(*item.id);
        const QList<core::DesktopItem> added = canvas.add_external_items_to_workspace(workspace, paths);
        ASSERT_EQ(added.size(), paths.size());
        EXPECT_EQ(added.last().name, QStringLiteral("Notes Editor"));
        EXPECT_EQ(added.last().item_type, QStringLiteral("APP")) << "a launcher is a program";
        canvas.load_workspace_icons();
        canvas.resize(1100, 680);
        QApplication::processEvents();
        test::save_shot(canvas.grab().toImage(), QStringLiteral("linux_desktop_%1").arg(theme));
    }
}

} // namespace KESTRUNE_TEST_FILE
