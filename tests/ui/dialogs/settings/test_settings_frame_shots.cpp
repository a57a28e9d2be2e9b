// Pictures of the settings window for people to look at (written only when
// KESTRUNE_SHOT_DIR is set), with the sizes and marked colours they must
// keep checked on the same grabs.

#include "settings_frame_stage.h"

#include "support/shots.h"
#include "ui/dialogs/settings/toggle_switch.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTest>

namespace kestrune::test {
namespace KESTRUNE_TEST_FILE {

// Runs once per theme name: it opens the settings window at a fixed size, clicks through the
// categories, types a search and flips a switch, grabbing the window after each of these. Sizes
// and the footer text are asserted along the way, so the test still checks something when no
// picture is written. The theme is set for the whole process, so it is applied after the base
// set-up and put back before the base tear-down.
class SettingsFrameShots : public SettingsFrameStage, public ::testing::WithParamInterface<const char *>
{
protected:
    void SetUp() override
    {
        SettingsFrameStage::SetUp();
        ui::styles::set_active_theme(QString::fromLatin1(GetParam()));
    }
    void TearDown() override
    {
        ui::styles::set_active_theme(QStringLiteral("liquid_glass"));
        SettingsFrameStage::TearDown();
    }

    // The label fit runs after the layout and asks for one more layout.
    static void settle()
    {
        // One turn can handle the layout, the next the fit and the last the layout after it; a
        // grab after fewer could show labels not yet fitted.
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }

    QString shot_name(const QString &what) const
    {
        // For tracking under mica_dark this gives settings_tracking_mica_dark; without the theme
        // both runs would share one name.
        return QStringLiteral("settings_%1_%2").arg(what, QString::fromLatin1(GetParam()));
    }
};

TEST_P(SettingsFrameShots, EveryCategoryTheSearchAndBothFooterStates)
{
    const auto dialog = open();
    dialog->show();
    dialog->resize(980, 680);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    QTest::qWait(1);
    // Fatal, because the image sizes checked below rest on the window really having this size.
    ASSERT_EQ(dialog->size(), QSize(980, 680));
    const auto *sidebar = dialog->findChild<QFrame *>(QStringLiteral("settingsSidebar"));
    EXPECT_EQ(sidebar->width(), 228);
    EXPECT_EQ(dialog->cb_autohide->size(), QSize(40, 22));

    for (const ui::dialogs::SettingsCategory &category : dialog->_categories) {
        dialog->_nav_buttons.value(category.id)->click();
        settle();
        const QImage image = dialog->grab().toImage();
        // A grabbed image counts device pixels, so this holds at a device pixel ratio of 1; at 2
        // it would be 1960 x 1360.
        EXPECT_EQ(image.size(), QSize(980, 680));
        save_shot(image, shot_name(category.id));
    }

    dialog->search_input->setText(QStringLiteral("dock"));
    settle();
    save_shot(dialog->grab().toImage(), shot_name(QStringLiteral("search")));
    dialog->search_input->clear();

    dialog->_nav_buttons.value(QStringLiteral("tracking"))->click();
    dialog->cb_notify_changes->setChecked(false);
    // Moves the slide to the end of its 140 ms, so the picture does not depend on the time passed
    // since the change.
    dialog->cb_notify_changes->_animation()->setCurrentTime(140);
    EXPECT_EQ(dialog->lbl_dirty_text->text(), QStringLiteral("Unsaved changes"));
    settle();
    save_shot(dialog->grab().toImage(), shot_name(QStringLiteral("amber_switches_disabled")));
}

INSTANTIATE_TEST_SUITE_P(Themes, SettingsFrameShots, ::testing::Values("liquid_glass", "mica_dark"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune::test
