// The appearance category of the settings window: the theme tiles with the
// live preview, the dock style buttons, the fence slider and the dock
// position reset, each as the user drives it, and what Cancel takes back.

#include "settings_frame_stage.h"

#include "support/shots.h"
#include "support/slider_handle.h"
#include "ui/desktop/dock/shared/dock_capsule_frame.h"
#include "ui/dialogs/settings/settings_dock_preview.h"
#include "ui/dialogs/settings/settings_theme_card.h"
#include "ui/dialogs/settings/toggle_switch.h"
#include "ui/styles/dock_themes.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <functional>
#include <ostream>

namespace kestrune::test {
namespace KESTRUNE_TEST_FILE {

using ui::dialogs::DockSettingsDialog;

// The helpers are static and take the dialog, so the fixture holds no state of its own and each
// test opens its own dialog. A test that needs stored settings writes them with set() before
// open(), because the dirty state is judged against the values the dialog opened with.
class SettingsFrameAppearance : public SettingsFrameStage
{
protected:
    // Read from the footer text the user sees, not from an internal flag. Any other text counts as
    // not synced.
    static bool synced(const DockSettingsDialog &dialog)
    {
        return dialog.lbl_dirty_text->text() == QStringLiteral("All settings synced");
    }

    // Gives nullptr when no tile carries the key, so the caller has to check before using the
    // result.
    static ThemeCard *tile(const DockSettingsDialog &dialog, const QString &key)
    {
        for (ThemeCard *card : dialog._cards) {
            if (card->key() == key)
                return card;
        }
        return nullptr;
    }

    // The keys of the tiles shown as chosen: the flag, the check mark and
    // the selected sheet must agree.
    static QStringList marked_tiles(const DockSettingsDialog &dialog)
    {
        // The list is built from the sheet and keeps the order of the tiles. Comparing it with a
        // one-element list therefore also proves that no other tile is marked.
        QStringList marked;
        for (ThemeCard *card : dialog._cards) {
            // A shown tile's sheet also carries the smooth-corner rules after it.
            const bool looks_selected = card->styleSheet().startsWith(ThemeCard::selected_qss());
            // EXPECT rather than ASSERT, so one tile that disagrees is reported by key and the
            // remaining tiles are still checked.
            EXPECT_EQ(card->is_selected(), looks_selected) << card->key().toStdString();
            EXPECT_EQ(card->check_lbl()->text().isEmpty(), !looks_selected) << card->key().toStdString();
            if (looks_selected)
                marked << card->key();
        }
        return marked;
    }

    // An ASSERT can only return from a void function, and it leaves this helper alone: the calling
    // test carries on after a failure here.
    static void click_tile(const DockSettingsDialog &dialog, const QString &key)
    {
        ThemeCard *card = tile(dialog, key);
        ASSERT_NE(card, nullptr) << key.toStdString();
        // The press lands 10 px in from the left edge at half the tile's current height, so the
        // point follows the tile if its height changes.
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(10, card->height() / 2));
    }

    // A missing miniature gives a null string, so a comparison with a theme key fails as an
    // expectation instead of dereferencing a null pointer.
    static QString capsule_theme(const DockSettingsDialog &dialog)
    {
        const ui::DockCapsuleFrame *capsule = dialog.preview_bar->capsule();
        return capsule ? capsule->theme_key() : QString();
    }
};

// Nothing is stored beforehand, so every value checked here is a default. The dock position reset
// is disabled because the centre lock starts on.
TEST_F(SettingsFrameAppearance, OpensWithTheDefaultsShownAndAFirstMiniature)
{
    const auto dialog = open();
    EXPECT_EQ(marked_tiles(*dialog), QStringList{QStringLiteral("liquid_glass")});
    EXPECT_EQ(dialog->lbl_active_theme_desc->text(),
              QStringLiteral("Liquid Glass \u00B7 Clear glass, light-catching edges (Default)"));
    EXPECT_TRUE(dialog->btn_density_std->isChecked());
    EXPECT_FALSE(dialog->btn_density_icon->isChecked());
    EXPECT_FALSE(dialog->cb_autohide->isChecked());
    EXPECT_FALSE(dialog->cb_ontop->isChecked());
    EXPECT_TRUE(dialog->cb_lock_center->isChecked());
    EXPECT_FALSE(dialog->btn_reset_dock_pos->isEnabled());
    EXPECT_EQ(dialog->slider_fence_opacity->value(), 77);
    EXPECT_EQ(dialog->lbl_fence_opacity_val->text(), QStringLiteral("77%"));
    // Fatal because capsule_theme() goes through this pointer on the next line.
    ASSERT_NE(dialog->preview_bar, nullptr);
    EXPECT_EQ(capsule_theme(*dialog), QStringLiteral("liquid_glass"));
    EXPECT_TRUE(synced(*dialog));
}

// Three to a row in the grid's own order, the last cell of row 1 empty.
TEST_F(SettingsFrameAppearance, TheTilesStandInTheGridOrder)
{
    const auto dialog = open();
    // The loop below indexes the tiles by the length of the order table, so a different count has
    // to stop the test here.
    ASSERT_EQ(dialog->_cards.size(), qsizetype(ui::styles::THEME_GRID_ORDER.size()));
    // The grid is found by position, as the third item of the section's layout. An item inserted
    // above it shifts the index; the cast then gives null if that item is not a grid.
    auto *grid = qobject_cast<QGridLayout *>(dialog->_cards.first()->parentWidget()->layout()->itemAt(2)->layout());
    ASSERT_NE(grid, nullptr);
    for (int i = 0; i < int(ui::styles::THEME_GRID_ORDER.size()); ++i) {
        const QString key = ui::styles::THEME_GRID_ORDER[i];
        EXPECT_EQ(dialog->_cards[i]->key(), key);
        // Index 3 falls in row 1, column 0, and index 4 in row 1, column 1.
        QLayoutItem *cell = grid->itemAtPosition(i / 3, i % 3);
        ASSERT_NE(cell, nullptr) << key.toStdString();
        EXPECT_EQ(cell->widget(), dialog->_cards[i]);
    }
    // A sixth theme, index 5, would land in this cell, so the check holds only while the order has
    // at most five entries.
    EXPECT_EQ(grid->itemAtPosition(1, 2), nullptr);
    // The loop compares the tiles with the table they are expected to follow, so a reordered table
    // would pass it. These two fixed keys pin the table itself.
    EXPECT_EQ(dialog->_cards[0]->key(), QStringLiteral("liquid_glass"));
    EXPECT_EQ(dialog->_cards[3]->key(), QStringLiteral("mica_dark"));
}

// One click on one tile. The name becomes part of the test's name, so it must be unique and made
// of letters, digits and underscores. The line is compared by its beginning only, and dirty is
// meant relative to the theme the dialog opened with.
struct TileClickRow
{
    const char *name;
    const char *stored_theme; // nullptr: nothing stored
    const char *clicked;
    const char *line_starts;
    bool dirty;
};

class SettingsFrameTileClick : public SettingsFrameAppearance, public ::testing::WithParamInterface<TileClickRow>
{};

// A click previews, marks exactly the clicked tile, follows with the line,
// rebuilds the miniature and says whether anything differs from the opening.
TEST_P(SettingsFrameTileClick, MarksPreviewsAndRebuilds)
{
    const TileClickRow row = GetParam();
    // With nullptr the key is left out of the store altogether, which is what makes the dialog
    // open with its default theme.
    if (row.stored_theme)
        set(QStringLiteral("dock_theme"), QString::fromLatin1(row.stored_theme));
    const auto dialog = open();
    // The spies are attached after opening, so only what the click causes is counted.
    QSignalSpy previews(dialog.get(), &DockSettingsDialog::theme_preview);
    QSignalSpy opacity(dialog.get(), &DockSettingsDialog::fence_opacity_preview);
    // A QPointer turns null when its object is destroyed, which lets the end of the old miniature
    // be observed further down.
    const QPointer<ui::DockCapsuleFrame> before = dialog->preview_bar->capsule();
    const QString clicked = QString::fromLatin1(row.clicked);

    click_tile(*dialog, clicked);

    EXPECT_EQ(dialog->current_theme, clicked);
    // One preview is expected even when the clicked tile was already the chosen one. The check is
    // fatal because the next line reads the first entry.
    ASSERT_EQ(previews.count(), 1);
    // A preview carries theme and density together. No row stores a density, so the second value
    // is the default.
    EXPECT_EQ(previews.at(0), (QVariantList{clicked, QStringLiteral("standard")}));
    EXPECT_EQ(opacity.count(), 0);
    EXPECT_EQ(marked_tiles(*dialog), QStringList{clicked});
    EXPECT_TRUE(dialog->lbl_active_theme_desc->text().startsWith(QString::fromUtf8(row.line_starts)))
        << dialog->lbl_active_theme_desc->text().toStdString();
    // The old miniature is still alive at this point, so its address cannot have been reused and a
    // different pointer really means a new object.
    EXPECT_NE(dialog->preview_bar->capsule(), before.data());
    // The old miniature is off the stage at once and gone with the loop.
    ASSERT_FALSE(before.isNull());
    EXPECT_TRUE(before->isHidden());
    QTRY_VERIFY(before.isNull());
    EXPECT_EQ(capsule_theme(*dialog), clicked);
    EXPECT_EQ(dialog->lbl_dirty_text->text(),
              row.dirty ? QStringLiteral("Unsaved changes") : QStringLiteral("All settings synced"));
    EXPECT_EQ(dialog->lbl_dirty_dot->styleSheet().contains(QStringLiteral("#F59E0B")), row.dirty);
    // A click only previews: the store still holds what was there before, or nothing at all if
    // nothing was set.
    EXPECT_EQ(stored(QStringLiteral("dock_theme")),
              row.stored_theme ? std::optional<QString>(QString::fromLatin1(row.stored_theme)) : std::nullopt);
}

// Dirty depends on the opening theme, not on the default: with oled_black stored, clicking
// oled_black stays synced. After the unknown key sepia the opening value matches no tile, so
// choosing frosted_smoke is a change.
INSTANTIATE_TEST_SUITE_P(
    Rows, SettingsFrameTileClick,
    ::testing::Values(TileClickRow{"another_theme", nullptr, "mica_dark", "Mica", true},
                      TileClickRow{"the_chosen_one_again", nullptr, "liquid_glass", "Liquid Glass", false},
                      TileClickRow{"stored_theme_again", "oled_black", "oled_black", "OLED", false},
                      TileClickRow{"after_an_unknown_stored_theme", "sepia", "frosted_smoke", "Frosted", true}),
    [](const auto &info) { return std::string(info.param.name); });

// A key without a tile is neither replaced by the default on opening nor lost on saving: Save
// without any other change writes sepia again.
TEST_F(SettingsFrameAppearance, AnUnknownStoredThemeMarksNoTileAndIsSavedBack)
{
    set(QStringLiteral("dock_theme"), QStringLiteral("sepia"));
    const auto dialog = open();
    EXPECT_TRUE(marked_tiles(*dialog).isEmpty());
    // The miniature gets the stored key as it is.
    EXPECT_EQ(capsule_theme(*dialog), QStringLiteral("sepia"));
    dialog->save_button()->click();
    EXPECT_EQ(stored(QStringLiteral("dock_theme")), QStringLiteral("sepia"));
}

// The dirty state comes from comparing with the opening values, so returning to the first theme
// clears it. Both clicks still send a preview, the one that goes back included.
TEST_F(SettingsFrameAppearance, AnotherThemeAndBackIsSyncedAgain)
{
    const auto dialog = open();
    QSignalSpy previews(dialog.get(), &DockSettingsDialog::theme_preview);
    click_tile(*dialog, QStringLiteral("ultra_glass"));
    EXPECT_FALSE(synced(*dialog));
    click_tile(*dialog, QStringLiteral("liquid_glass"));
    EXPECT_TRUE(synced(*dialog));
    EXPECT_EQ(previews.count(), 2);
    EXPECT_EQ(marked_tiles(*dialog), QStringList{QStringLiteral("liquid_glass")});
}

// A series of clicks and the state it must end in. Without clicks, density_after is simply the
// stored value, which the dialog keeps even when it knows no such density.
struct DensityRow
{
    const char *name;
    const char *stored; // nullptr: the default
    QList<const char *> clicks; // "std" or "icon"
    const char *density_after;
    bool icon_checked;
    bool dirty;
};

class SettingsFrameDensity : public SettingsFrameAppearance, public ::testing::WithParamInterface<DensityRow>
{};

// The two buttons act as one two-way switch whatever was stored: exactly
// one checked with the active sheet, every click previews and rebuilds.
TEST_P(SettingsFrameDensity, ExactlyOneButtonIsChosen)
{
    const DensityRow row = GetParam();
    if (row.stored)
        set(QStringLiteral("dock_density"), QString::fromLatin1(row.stored));
    const auto dialog = open();
    QSignalSpy previews(dialog.get(), &DockSettingsDialog::theme_preview);
    // Counts the clicks after which the preview bar holds a different miniature.
    int rebuilt = 0;
    for (const char *which : row.clicks) {
        // Taken again in every round, since each click is expected to replace the miniature the
        // previous one left.
        const QPointer<ui::DockCapsuleFrame> before = dialog->preview_bar->capsule();
        // Anything other than "std" presses the icon-only button.
        QPushButton *button = qstrcmp(which, "std") == 0 ? dialog->btn_density_std : dialog->btn_density_icon;
        QTest::mouseClick(button, Qt::LeftButton);
        rebuilt += dialog->preview_bar->capsule() != before.data() ? 1 : 0;
    }
    EXPECT_EQ(dialog->current_density, QString::fromLatin1(row.density_after));
    EXPECT_EQ(dialog->btn_density_icon->isChecked(), row.icon_checked);
    EXPECT_EQ(dialog->btn_density_std->isChecked(), !row.icon_checked);
    const QPushButton *active = row.icon_checked ? dialog->btn_density_icon : dialog->btn_density_std;
    const QPushButton *inactive = row.icon_checked ? dialog->btn_density_std : dialog->btn_density_icon;
    EXPECT_TRUE(active->styleSheet().contains(QStringLiteral("#2563EB"))) << active->styleSheet().toStdString();
    EXPECT_TRUE(inactive->styleSheet().contains(QStringLiteral("transparent")));
    // Pressing the button that is already chosen counts as well: icon, icon gives two previews and
    // two rebuilds, and the second press does not uncheck the button.
    EXPECT_EQ(previews.count(), row.clicks.size());
    EXPECT_EQ(rebuilt, row.clicks.size());
    // The row without clicks leaves the spy empty, and last() must not be called on an empty list.
    // Index 1 of a preview is the density.
    if (!row.clicks.isEmpty()) {
        EXPECT_EQ(previews.last().at(1).toString(), QString::fromLatin1(row.density_after));
    }
    EXPECT_EQ(!synced(*dialog), row.dirty);
}

// The stored value "compact" shows as icon-only but stays "compact" and synced. Pressing the
// icon-only button then looks the same on screen, yet changes the value to "icon_only" and so
// makes the dialog dirty.
INSTANTIATE_TEST_SUITE_P(
    Rows, SettingsFrameDensity,
    ::testing::Values(DensityRow{"icon_only_twice", nullptr, {"icon", "icon"}, "icon_only", true, true},
                      DensityRow{"standard_again", nullptr, {"std"}, "standard", false, false},
                      DensityRow{"there_and_back", nullptr, {"icon", "std"}, "standard", false, false},
                      DensityRow{"unknown_stored_shows_icon_only", "compact", {}, "compact", true, false},
                      DensityRow{"unknown_stored_then_icon_only", "compact", {"icon"}, "icon_only", true, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SettingsFrameAppearance, IconOnlyRebuildsTheMiniatureInThatDensity)
{
    const auto dialog = open();
    QTest::mouseClick(dialog->btn_density_icon, Qt::LeftButton);
    ASSERT_NE(dialog->preview_bar->capsule(), nullptr);
    // The replaced miniature remains a child of the preview bar until its deferred deletion runs,
    // so this count has to be taken before anything turns the event loop.
    EXPECT_EQ(dialog->preview_bar->findChildren<ui::DockCapsuleFrame *>().size(), 2)
        << "the old miniature waits for the event loop";
    QTRY_COMPARE(dialog->preview_bar->findChildren<ui::DockCapsuleFrame *>().size(), 1);
}

// The slider ends at the fence limits whichever way it is driven; the
// label and the swatch follow, and each step is previewed.
TEST_F(SettingsFrameAppearance, TheSliderStopsAtTheFenceLimits)
{
    const auto dialog = open();
    QSignalSpy opacity(dialog.get(), &DockSettingsDialog::fence_opacity_preview);
    QSlider *slider = dialog->slider_fence_opacity;
    EXPECT_EQ(slider->minimum(), 20);
    EXPECT_EQ(slider->maximum(), 95);

    // The steps share one slider, so their order matters: each starts where the one before ended.
    // From 77 the values run 95, 95, 20, 20, 95, 20, 30, which makes five changes. The setValue()
    // calls with 250 and 5 are clamped to the range, and PageUp moves by ten.
    const struct
    {
        std::function<void()> drive;
        int percent;
        const char *alpha;
    } steps[] = {
        {[&] { QTest::keyClick(slider, Qt::Key_End); }, 95, "0.95"},
        {[&] { QTest::keyClick(slider, Qt::Key_Right); }, 95, "0.95"},
        {[&] { QTest::keyClick(slider, Qt::Key_Home); }, 20, "0.20"},
        {[&] { QTest::keyClick(slider, Qt::Key_Left); }, 20, "0.20"},
        {[&] { slider->setValue(250); }, 95, "0.95"},
        {[&] { slider->setValue(5); }, 20, "0.20"},
        {[&] { QTest::keyClick(slider, Qt::Key_PageUp); }, 30, "0.30"},
    };
    for (const auto &step : steps) {
        step.drive();
        EXPECT_EQ(dialog->current_fence_opacity, step.percent);
        EXPECT_EQ(dialog->lbl_fence_opacity_val->text(), QStringLiteral("%1%").arg(step.percent));
        // The swatch takes the opacity as a fraction with two decimals, so 30 percent must appear
        // as 0.30.
        EXPECT_TRUE(dialog->_fence_opacity_swatch->styleSheet().contains(
            QStringLiteral("rgba(30, 41, 59, %1)").arg(QLatin1String(step.alpha))))
            << dialog->_fence_opacity_swatch->styleSheet().toStdString();
        // Guards last() below, which needs at least one recorded preview.
        ASSERT_FALSE(opacity.isEmpty());
        EXPECT_EQ(opacity.last().at(0).toInt(), dialog->current_fence_opacity);
    }
    // A step against a limit changes no value, so it previews nothing.
    EXPECT_EQ(opacity.count(), 5);
    // The last step leaves the slider at 30, away from the opening 77.
    EXPECT_FALSE(synced(*dialog));
}

// The slider's fill runs from its minimum to the handle in the direction
// the window is laid out in, also after a switch of language while it is
// open: right to left, 77 % fills from the right end, not a quarter from
// the left.
struct FillRow
{
    const char *name;
    // The direction in force while the dialog is built and first shown; the other one is applied
    // to the open window. When both are equal, nothing is switched.
    Qt::LayoutDirection opened;
    Qt::LayoutDirection shown;
};

// GoogleTest finds this overload through the row's namespace. Without it a failing row would be
// printed as raw bytes, pointer values included.
void PrintTo(const FillRow &row, std::ostream *out)
{
    *out << row.name;
}

class SettingsFrameSliderFill : public SettingsFrameStage, public ::testing::WithParamInterface<FillRow>
{
};

TEST_P(SettingsFrameSliderFill, FillsFromTheMinimumsEnd)
{
    // The layout direction belongs to the application, not to the dialog, so it is set before
    // open() for the widgets to be created under it.
    QGuiApplication::setLayoutDirection(GetParam().opened);
    const auto dialog = open();
    dialog->show();
    // Lets the window settle in its first direction, so that the next call is a real switch on a
    // visible dialog.
    QCoreApplication::processEvents();
    QGuiApplication::setLayoutDirection(GetParam().shown);
    QCoreApplication::processEvents();
    QSlider *slider = dialog->slider_fence_opacity;
    // On the range 20 to 95, 77 fills (77 - 20) / 75, about 76 percent of the way. The handle
    // stands well off the middle, and a fill from the wrong end would be noticed.
    ASSERT_EQ(slider->value(), 77);
    const bool from_right = GetParam().shown == Qt::RightToLeft;
    // Confirms that the slider itself took over the direction before its painted sides are judged.
    ASSERT_EQ(slider->isRightToLeft(), from_right);
    const FillSides sides = fill_sides(slider, QColor(QStringLiteral("#3B82F6")), QColor(QStringLiteral("#F8FAFC")));
    EXPECT_GT(from_right ? sides.right : sides.left, 0) << "the minimum's side is filled";
    EXPECT_EQ(from_right ? sides.left : sides.right, 0) << "the maximum's side is not";
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

// Two rows keep their direction and two change it while open. In switched_back the window starts
// right to left, and the fill must still end up on the left.
INSTANTIATE_TEST_SUITE_P(
    Directions, SettingsFrameSliderFill,
    ::testing::Values(FillRow{"left_to_right", Qt::LeftToRight, Qt::LeftToRight},
                      FillRow{"right_to_left", Qt::RightToLeft, Qt::RightToLeft},
                      FillRow{"switched_to_right_to_left", Qt::LeftToRight, Qt::RightToLeft},
                      FillRow{"switched_back", Qt::RightToLeft, Qt::LeftToRight}),
    [](const ::testing::TestParamInfo<FillRow> &info) { return std::string(info.param.name); });

// At the default the reset sets the value the slider already has, so no preview follows. After a
// move to 40 there are two previews, 40 and then 77, and the dialog is synced because 77 was also
// the opening value. Nothing reaches the store without Save.
TEST_F(SettingsFrameAppearance, TheFenceResetPreviewsOnlyAChange)
{
    const auto dialog = open();
    QSignalSpy opacity(dialog.get(), &DockSettingsDialog::fence_opacity_preview);
    dialog->btn_fence_opacity_reset->click();
    EXPECT_EQ(opacity.count(), 0);
    EXPECT_TRUE(synced(*dialog));

    dialog->slider_fence_opacity->setValue(40);
    EXPECT_FALSE(synced(*dialog));
    dialog->btn_fence_opacity_reset->click();
    ASSERT_EQ(opacity.count(), 2);
    EXPECT_EQ(opacity.at(1).at(0).toInt(), 77);
    EXPECT_EQ(dialog->lbl_fence_opacity_val->text(), QStringLiteral("77%"));
    EXPECT_TRUE(synced(*dialog));
    EXPECT_EQ(stored(QStringLiteral("fence_opacity")), std::nullopt);
}

// The button is enabled only while the lock is off and no reset has been requested. A press
// latches the request: turning the lock on and off again no longer brings the button back.
TEST_F(SettingsFrameAppearance, ThePositionResetFollowsTheLockUntilRequested)
{
    const auto dialog = open();
    EXPECT_FALSE(dialog->btn_reset_dock_pos->isEnabled());
    dialog->cb_lock_center->setChecked(false);
    EXPECT_TRUE(dialog->btn_reset_dock_pos->isEnabled());
    EXPECT_FALSE(synced(*dialog));
    dialog->cb_lock_center->setChecked(true);
    EXPECT_FALSE(dialog->btn_reset_dock_pos->isEnabled());
    EXPECT_TRUE(synced(*dialog));

    dialog->cb_lock_center->setChecked(false);
    QTest::mouseClick(dialog->btn_reset_dock_pos, Qt::LeftButton);
    EXPECT_TRUE(dialog->_reset_dock_position_requested);
    EXPECT_FALSE(dialog->btn_reset_dock_pos->isEnabled());
    dialog->cb_lock_center->setChecked(true);
    dialog->cb_lock_center->setChecked(false);
    EXPECT_FALSE(dialog->btn_reset_dock_pos->isEnabled());
    // Back at the opening lock state, the request alone is a change.
    dialog->cb_lock_center->setChecked(true);
    EXPECT_FALSE(synced(*dialog));
}

// Each switch is tried alone and put back before the next, so a switch that failed to return to
// synced would show up by itself.
TEST_F(SettingsFrameAppearance, ASwitchOnAndOffAgainIsSyncedAndPreviewsNothing)
{
    const auto dialog = open();
    QSignalSpy previews(dialog.get(), &DockSettingsDialog::theme_preview);
    QSignalSpy opacity(dialog.get(), &DockSettingsDialog::fence_opacity_preview);
    for (ui::dialogs::ToggleSwitch *toggle : {dialog->cb_autohide, dialog->cb_ontop}) {
        toggle->setChecked(true);
        EXPECT_FALSE(synced(*dialog));
        toggle->setChecked(false);
        EXPECT_TRUE(synced(*dialog));
    }
    // Counts cannot be negative, so a sum of zero means neither signal was sent.
    EXPECT_EQ(previews.count() + opacity.count(), 0);
}

// Whatever was previewed, Cancel sends the opening look back and stores
// nothing.
TEST_F(SettingsFrameAppearance, CancelReEmitsTheOpeningValues)
{
    set(QStringLiteral("dock_theme"), QStringLiteral("frosted_smoke"));
    set(QStringLiteral("dock_density"), QStringLiteral("icon_only"));
    set(QStringLiteral("fence_opacity"), QStringLiteral("44"));
    // The stored values all differ from the defaults, for example 44 against 77, so a Cancel that
    // sent back the defaults would be caught.
    const auto dialog = open();
    QSignalSpy previews(dialog.get(), &DockSettingsDialog::theme_preview);
    QSignalSpy opacity(dialog.get(), &DockSettingsDialog::fence_opacity_preview);
    click_tile(*dialog, QStringLiteral("mica_dark"));
    QTest::mouseClick(dialog->btn_density_std, Qt::LeftButton);
    dialog->slider_fence_opacity->setValue(90);
    dialog->cb_lock_center->setChecked(false);
    QTest::mouseClick(dialog->btn_reset_dock_pos, Qt::LeftButton);
    // One preview from the tile and one from the density button. The slider reports through the
    // other signal, and the lock and the position reset send no theme preview.
    ASSERT_EQ(previews.count(), 2);

    dialog->cancel_button()->click();

    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    // Cancel adds a single preview that carries the opening theme and density together, not one
    // for each.
    ASSERT_EQ(previews.count(), 3);
    EXPECT_EQ(previews.last(), (QVariantList{QStringLiteral("frosted_smoke"), QStringLiteral("icon_only")}));
    // The first entry is the slider's move to 90, the second the return to 44.
    ASSERT_EQ(opacity.count(), 2);
    EXPECT_EQ(opacity.last().at(0).toInt(), 44);
    EXPECT_EQ(stored(QStringLiteral("dock_theme")), QStringLiteral("frosted_smoke"));
    EXPECT_EQ(stored(QStringLiteral("dock_density")), QStringLiteral("icon_only"));
    EXPECT_EQ(stored(QStringLiteral("fence_opacity")), QStringLiteral("44"));
    // The lock was turned off in the dialog but never stored, so its key must still be absent.
    EXPECT_EQ(stored(QStringLiteral("dock_lock_center")), std::nullopt);
}

// Counterpart to Cancel: the same kinds of changes reach the store once Save is pressed. The
// opacity is stored as text.
TEST_F(SettingsFrameAppearance, SaveWritesThePreviewedValues)
{
    const auto dialog = open();
    click_tile(*dialog, QStringLiteral("oled_black"));
    QTest::mouseClick(dialog->btn_density_icon, Qt::LeftButton);
    dialog->slider_fence_opacity->setValue(33);
    dialog->save_button()->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(stored(QStringLiteral("dock_theme")), QStringLiteral("oled_black"));
    EXPECT_EQ(stored(QStringLiteral("dock_density")), QStringLiteral("icon_only"));
    EXPECT_EQ(stored(QStringLiteral("fence_opacity")), QStringLiteral("33"));
}

// ---- pictures ------------------------------------------------------------------------

class SettingsAppearanceShots : public SettingsFrameStage, public ::testing::WithParamInterface<const char *>
{
protected:
    // The base is set up first and the window theme applied on top, before the test opens a
    // dialog. This theme styles the window and is separate from the stored dock theme, so the
    // chosen tile at opening is the default in both runs.
    void SetUp() override
    {
        SettingsFrameStage::SetUp();
        ui::styles::set_active_theme(QString::fromLatin1(GetParam()));
    }
    // Undone in reverse order. The active theme is set through a free function rather than on the
    // dialog, so it is put back for the tests that follow.
    void TearDown() override
    {
        ui::styles::set_active_theme(QStringLiteral("liquid_glass"));
        SettingsFrameStage::TearDown();
    }

    // Handling one event can post others, such as layout and repaint requests, so a single turn
    // may leave work pending before a picture is taken.
    static void settle()
    {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }

    // For "opening" under mica_dark this gives settings_appearance_opening_mica_dark, so the runs
    // do not overwrite each other's pictures.
    QString shot_name(const QString &what) const
    {
        return QStringLiteral("settings_appearance_%1_%2").arg(what, QString::fromLatin1(GetParam()));
    }
};

// The category as it opens, and mid-preview: another tile, Icon-Only, a
// lower fence opacity and the position reset requested. The sizes and the
// marked colours hold under both window themes.
TEST_P(SettingsAppearanceShots, OpeningAndMidPreview)
{
    const auto dialog = open();
    dialog->show();
    dialog->resize(980, 680);
    // The sizes below are only settled once the window is shown and its layouts have run, and a
    // window that never appears ends the test here.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    settle();
    save_shot(dialog->grab().toImage(), shot_name(QStringLiteral("opening")));

    for (ThemeCard *card : dialog->_cards)
        EXPECT_EQ(card->height(), ThemeCard::HEIGHT);
    EXPECT_EQ(dialog->preview_bar->height(), ui::dialogs::DockLivePreviewWidget::HEIGHT);
    EXPECT_EQ(dialog->_fence_opacity_swatch->size(), QSize(24, 24));
    EXPECT_EQ(dialog->slider_fence_opacity->width(), 130);
    EXPECT_EQ(dialog->lbl_fence_opacity_val->width(), 36);
    EXPECT_EQ(dialog->btn_density_std->height(), 26);
    EXPECT_EQ(dialog->btn_reset_dock_pos->height(), 26);
    EXPECT_EQ(dialog->btn_fence_opacity_reset->height(), 24);
    // Three equal columns.
    EXPECT_EQ(dialog->_cards[0]->width(), dialog->_cards[1]->width());
    EXPECT_EQ(dialog->_cards[1]->width(), dialog->_cards[2]->width());

    // Searched here because the tile() helper belongs to the other fixture, which this one does
    // not derive from.
    ThemeCard *mica = nullptr;
    for (ThemeCard *card : dialog->_cards)
        mica = card->key() == QStringLiteral("mica_dark") ? card : mica;
    ASSERT_NE(mica, nullptr);
    QTest::mouseClick(mica, Qt::LeftButton, {}, QPoint(10, 18));
    QTest::mouseClick(dialog->btn_density_icon, Qt::LeftButton);
    dialog->slider_fence_opacity->setValue(40);
    // Has to come before the press on the position reset, which is disabled while the lock is on.
    dialog->cb_lock_center->setChecked(false);
    // Jumps to the end of the switch's animation, so the picture shows its final position and does
    // not depend on timing.
    dialog->cb_lock_center->_animation()->setCurrentTime(dialog->cb_lock_center->_animation()->duration());
    QTest::mouseClick(dialog->btn_reset_dock_pos, Qt::LeftButton);
    // The tile and the density button each replaced the miniature, so wait until only the current
    // one is left before grabbing.
    QTRY_COMPARE(dialog->preview_bar->findChildren<ui::DockCapsuleFrame *>().size(), 1);
    settle();
    const QImage image = dialog->grab().toImage();
    // An image's size is in device pixels, so it equals the window's 980 by 680 only at a device
    // pixel ratio of 1.
    EXPECT_EQ(image.size(), QSize(980, 680));
    save_shot(image, shot_name(QStringLiteral("mid_preview")));
    EXPECT_TRUE(mica->styleSheet().startsWith(ThemeCard::selected_qss())) << mica->styleSheet().toStdString();
    // The first tile is liquid_glass, the choice at opening, so it must have given up its mark to
    // the clicked one.
    EXPECT_TRUE(dialog->_cards[0]->styleSheet().startsWith(ThemeCard::unselected_qss()));
    EXPECT_EQ(dialog->lbl_dirty_text->text(), QStringLiteral("Unsaved changes"));
}

// The theme key doubles as the test's name suffix, so a key added here may contain only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Themes, SettingsAppearanceShots, ::testing::Values("liquid_glass", "mica_dark"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune::test
