// The tray menu, a real window written in Windows wording, read back after
// it popped up with the wording filter installed: Linux wording under the
// linux profile, Mac wording under the mac profile.

#include "app/kestrune_app.h"
#include "core/storage/database.h"
#include "base/profile.h"
#include "support/test_env.h"
#include "ui/mac_terminology.h"
#include "ui/widgets/smooth_menu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QStringList>

#include <memory>

using kestrune::app::KestruneApp;
using kestrune::core::DatabaseManager;
using kestrune::platform::PlatformProfile;
using kestrune::platform::ScopedProfile;

namespace {

class TrayWordingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kestrune::ui::install_mac_terminology(qobject_cast<QApplication *>(QCoreApplication::instance()));
        const QString path = kestrune::test::makeTempDir(QStringLiteral("tray")) + QStringLiteral("/kestrune.db");
        m_db = std::make_shared<DatabaseManager>(path);
        m_db->set_setting(QStringLiteral("app_language"), QStringLiteral("en"));
    }

    // The menu's entry texts once it has popped up under the profile.
    QStringList shownEntries(PlatformProfile shownUnder)
    {
        const ScopedProfile profile(shownUnder);
        KestruneApp::Options options;
        options.packaged = false;
        options.tray_available = [] { return true; };
        KestruneApp app(m_db, options);
        kestrune::ui::SmoothMenu *menu = app.tray_menu();
        if (!menu)
            return {};
        menu->popup(QPoint(10, 10));
        QStringList texts;
        for (const QAction *action : menu->actions()) {
            if (!action->isSeparator())
                texts << action->text();
        }
        menu->hide();
        return texts;
    }

    std::shared_ptr<DatabaseManager> m_db;
};

TEST_F(TrayWordingTest, LinuxShowsTheKeysTheGrabsTakeAndNoMacWord)
{
    const QStringList texts = shownEntries(PlatformProfile::linux);
    ASSERT_EQ(texts.size(), 7);
    EXPECT_EQ(texts[2], QStringLiteral("\U0001F4CC Toggle Dock Always On Top (Ctrl+Shift+T)"));
    EXPECT_EQ(texts[3], QStringLiteral("\U0001F504 Restart Kestrune (Ctrl+Shift+F5)"));
    for (const QString &text : texts) {
        for (const char *word : {"Finder", "macOS", "Cmd", "Option", "fn+", "Control+"})
            EXPECT_FALSE(text.contains(QLatin1String(word))) << text.toStdString();
    }
}

// A tray host that shows the menu through its own menu service never shows
// the window itself: the entries are in Linux wording before any popup,
// with no window glyph standing for the Windows desktop.
TEST_F(TrayWordingTest, LinuxWordsTheMenuBeforeItIsShown)
{
    const ScopedProfile profile(PlatformProfile::linux);
    KestruneApp::Options options;
    options.packaged = false;
    options.tray_available = [] { return true; };
    KestruneApp app(m_db, options);
    kestrune::ui::SmoothMenu *menu = app.tray_menu();
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << action->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("\u21A9\uFE0F Switch to Native Desktop (Esc)"))) << texts.join(u'|').toStdString();
    for (const QString &text : texts)
        EXPECT_FALSE(text.contains(QStringLiteral("\U0001FA9F"))) << text.toStdString();
}

TEST_F(TrayWordingTest, MacStillShowsMacKeys)
{
    ASSERT_EQ(shownEntries(PlatformProfile::linux).size(), 7);
    const QStringList texts = shownEntries(PlatformProfile::mac);
    ASSERT_EQ(texts.size(), 7);
    EXPECT_EQ(texts[2], QStringLiteral("\U0001F4CC Toggle Dock Always On Top (Control+Shift+T)"));
    EXPECT_EQ(texts[3], QStringLiteral("\U0001F504 Restart Kestrune (fn+Control+Shift+F5)"));
}

} // namespace
