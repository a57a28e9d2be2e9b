// A theme tile clicked in the settings window over its dock, wired as the
// dock wires the window it opens, with the tooltip sheet on the whole
// application as at start-up: pictures of the window and the dock once the
// click has settled, under each theme (written only when KESTRUNE_SHOT_DIR
// is set), and what the click leaves behind for every open window.

#include "dock_stage.h"

#include "support/event_wait.h"
#include "support/shots.h"
#include "ui/common.h"
#include "ui/dialogs/dock_settings_dialog.h"
#include "ui/dialogs/settings_theme_card.h"
#include "ui/smooth_corners.h"

#include <QPointer>
#include <QTest>

#include <memory>
#include <string>

namespace kestrune::test {
namespace KESTRUNE_TEST_FILE {

using ui::dialogs::DockSettingsDialog;

class SettingsThemeClickShots : public DockStage, public ::testing::WithParamInterface<const char *>
{
protected:
    void SetUp() override
    {
        DockStage::SetUp();
        qApp->setStyleSheet(ui::FLUENT_TOOLTIP_STYLESHEET);
    }
    void TearDown() override
    {
        delete m_window.data();
        DockStage::TearDown();
    }

    // The window as the dock opens it, on screen above the shown dock.
    DockSettingsDialog &open()
    {
        ui::KestruneDock &d = dock();
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        m_window = new DockSettingsDialog(m_db, &d);
        QObject::connect(m_window, &DockSettingsDialog::theme_preview, &d,
                         [&d](const QString &theme, const QString &density) { d._preview_dock_theme(theme, density); });
        m_window->show();
        m_window->resize(980, 680);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window));
        return *m_window;
    }

    ThemeCard *tile(const QString &key) const
    {
        for (ThemeCard *card : std::as_const(m_window->_cards)) {
            if (card->key() == key)
                return card;
        }
        return nullptr;
    }

    // Until the glass has stopped fading and nothing is left to lay out.
    void settle()
    {
        EXPECT_TRUE(run_events_until([this] {
            QTimer *timer = dock()._backdrop_refresh_timer();
            return (!timer || !timer->isActive())
                   && dock()._glass_anim()->state() != QAbstractAnimation::Running;
        }));
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }

    QPointer<DockSettingsDialog> m_window;
};

// The click picks a theme other than the one on show, so every case
// changes the theme: the other tile first, then the case's own.
TEST_P(SettingsThemeClickShots, WindowAndDockAfterTheClick)
{
    const QString theme = QString::fromLatin1(GetParam());
    DockSettingsDialog &window = open();
    const QString other = theme == u"mica_dark" ? QStringLiteral("liquid_glass") : QStringLiteral("mica_dark");
    QTest::mouseClick(tile(other), Qt::LeftButton);
    settle();
    QTest::mouseClick(tile(theme), Qt::LeftButton);
    settle();

    EXPECT_EQ(ui::styles::active_theme(), theme);
    EXPECT_TRUE(tile(theme)->is_selected());
    EXPECT_EQ(qApp->styleSheet(), ui::styles::theme_qss(ui::FLUENT_TOOLTIP_STYLESHEET));
    EXPECT_EQ(window.styleSheet(), ui::styles::theme_qss(ui::own_sheet(&window)));
    save_shot(window.grab().toImage(), QStringLiteral("settings_theme_click_%1").arg(theme));
    save_shot(dock().grab().toImage(), QStringLiteral("dock_theme_click_%1").arg(theme));
}

INSTANTIATE_TEST_SUITE_P(Themes, SettingsThemeClickShots, ::testing::Values("liquid_glass", "mica_dark"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune::test
