// The category labels of the settings sidebar at the window's own sizes
// (a 228 px sidebar, 14 px margins, 10 px padding, a 15 px icon): every
// label, that of the current category too, is drawn whole within its room,
// never clipped mid letter.

#include "settings_frame_stage.h"

#include "ui/dialogs/settings/settings_nav_button.h"

#include <QFontMetrics>
#include <QPushButton>
#include <QTest>

namespace kestrune::test {
namespace KESTRUNE_TEST_FILE {

using ui::dialogs::SettingsNavButton;

// Checks under both themes that the sidebar labels are drawn whole, whichever category is current.
// The test clicks the categories in turn and measures all the buttons after each click, so n
// categories give n x n rows. What a button reports as its drawn text, font and room is compared
// with the full label, and the measured numbers are kept in a report.
class SettingsSidebar : public SettingsFrameStage, public ::testing::WithParamInterface<const char *>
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
};

TEST_P(SettingsSidebar, EveryLabelFitsItsRoomInEitherLook)
{
    const auto dialog = open();
    dialog->show();
    dialog->resize(980, 680);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    QStringList report;
    for (const ui::dialogs::SettingsCategory &current : dialog->_categories) {
        dialog->_nav_buttons.value(current.id)->click();
        for (const ui::dialogs::SettingsCategory &category : dialog->_categories) {
            // The lookup gives null for an unknown id and the cast passes null on, so the assert
            // below catches a missing button as well as one of another type.
            auto *button = qobject_cast<SettingsNavButton *>(dialog->_nav_buttons.value(category.id));
            ASSERT_NE(button, nullptr);
            const bool active = category.id == current.id;
            // 228 less a 14 px margin on both sides leaves 200.
            EXPECT_EQ(button->width(), 200) << "the sidebar's width less its margins";
            // The two leading spaces are part of the drawn text, so their width counts against the
            // room.
            const QString whole = QStringLiteral("  ") + category.label;
            const QString shown = button->shown_text();
            const QFontMetrics drawn(button->shown_font());
            const int room = button->label_room();
            // 200 - 22 - 15 - 4 leaves 159 px for the text.
            EXPECT_EQ(room, 200 - 2 * (1 + 10) - 15 - 4) << "border, padding, icon and its spacing";
            // Built before the checks so that their failure messages can quote it.
            report << QStringLiteral("%1%2: %3 px of %4 in the look's face, drawn '%5' at weight %6 in %7 px")
                          .arg(active ? QStringLiteral("* ") : QString(), category.label)
                          .arg(button->fontMetrics().horizontalAdvance(whole))
                          .arg(room)
                          .arg(shown)
                          .arg(button->shown_font().weight())
                          .arg(drawn.horizontalAdvance(shown));
            EXPECT_LE(drawn.horizontalAdvance(shown), room) << report.last().toStdString();
            // A shortened label would pass the width check too, so the text itself must match.
            EXPECT_EQ(shown, whole) << report.last().toStdString();
            EXPECT_EQ(button->shown_font().pixelSize(), button->font().pixelSize()) << "never a smaller size";
            if (!active)
                EXPECT_EQ(button->shown_font(), button->font()) << report.last().toStdString();
        }
    }
    // Goes into the test's result record, so the widths can be read from a passing run as well.
    RecordProperty("labels", report.join(u'|').toStdString());
}

INSTANTIATE_TEST_SUITE_P(Themes, SettingsSidebar, ::testing::Values("liquid_glass", "mica_dark"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune::test
