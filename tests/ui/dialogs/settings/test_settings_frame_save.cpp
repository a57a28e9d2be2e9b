// The settings window as one edit: unsaved changes, reset to standard,
// Cancel, and Save & Apply with every write it makes, in order.

#include "settings_frame_stage.h"

#include "base/profile.h"
#include "core/text/i18n.h"
#include "support/prompts/prompt_script.h"
#include "support/qt_printers.h"
#include "ui/dialogs/settings/toggle_switch.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>

namespace kestrune::test {
namespace KESTRUNE_TEST_FILE {

using ui::dialogs::DockSettingsDialog;
using ui::dialogs::ToggleSwitch;

// Fixture for the window as a whole. Cases start log_writes just before the step they examine,
// then compare the logged "key=value" lines, the stored values and the signals sent.
class SettingsFrameSave : public SettingsFrameStage
{
protected:
    // Goes by the text the user sees, so the cases check the indicator itself and not a flag
    // behind it.
    static bool synced(const DockSettingsDialog &dialog)
    {
        return dialog.lbl_dirty_text->text() == QStringLiteral("All settings synced");
    }

    // What an untouched Save writes with the defaults, in order.
    QStringList default_writes() const
    {
        // The order is part of the expectation, and another case cuts this list to see where a
        // failed Save stopped. The language is read at run time because it depends on where the
        // tests run.
        return {QStringLiteral("startup_workspace_mode=last_used"),
                QStringLiteral("startup_workspace_id="),
                QStringLiteral("dock_theme=liquid_glass"),
                QStringLiteral("dock_density=standard"),
                QStringLiteral("fence_opacity=77"),
                QStringLiteral("dock_autohide=false"),
                QStringLiteral("dock_always_on_top=false"),
                QStringLiteral("dock_lock_center=true"),
                QStringLiteral("win_d_behavior=preserve_virtual"),
                QStringLiteral("enable_windows_native_menu=false"),
                QStringLiteral("notify_file_changes=true"),
                QStringLiteral("notify_file_updates=true"),
                QStringLiteral("notify_file_missing=true"),
                QStringLiteral("auto_remove_uninstalled_apps=false"),
                QStringLiteral("fetch_web_icons_online=true"),
                QStringLiteral("auto_check_updates=true"),
                QStringLiteral("app_language=") + core::get_i18n()->get_current_language(),
                QStringLiteral("dock_autostart=false")};
    }
};

TEST_F(SettingsFrameSave, AnUntouchedSaveWritesEveryKeyInOrderThenTellsTheDock)
{
    const auto dialog = open();
    // Started after opening, so only the writes made by Save are in the list.
    log_writes();
    QStringList seen_when_applied;
    // Copies the log at the moment the signal arrives. If the dock were told before the last
    // write, this copy would be shorter than the full list.
    QObject::connect(dialog.get(), &DockSettingsDialog::settings_applied, [&] { seen_when_applied = writes(); });
    QSignalSpy previews(dialog.get(), &DockSettingsDialog::theme_preview);

    dialog->save_button()->click();

    EXPECT_EQ(seen_when_applied, default_writes());
    EXPECT_EQ(writes(), default_writes());
    EXPECT_EQ(previews.count(), 0);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // Start at login was off and stays off, so the platform is not asked, although the stored copy
    // is still written.
    EXPECT_TRUE(m_login.requests.isEmpty());
    // The order was stored again as it stood.
    const QList<core::Workspace> listed = m_engine->list_workspaces();
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(*listed.at(0).id, m_work);
}

// A write that fails ends Save there: what came before is stored, nothing
// after it, the dock hears nothing, the window stays open, and the user
// is told which setting could not be stored.
TEST_F(SettingsFrameSave, AWriteFailingMidSaveStopsThereAndSaysWhich)
{
    const auto dialog = open();
    // One change lies before the refused key and the other after it. Auto-hide must therefore be
    // stored and the update setting must not.
    dialog->cb_autohide->setChecked(true);
    dialog->cb_auto_updates->setChecked(false);
    log_writes();
    refuse_writes_of(QStringLiteral("dock_lock_center"));
    PromptScript script;
    script->expect(ui::PromptKind::Critical);
    QSignalSpy applied(dialog.get(), &DockSettingsDialog::settings_applied);
    QSignalSpy finished(dialog.get(), &QDialog::finished);

    dialog->_on_save_applied();

    // The refused dock_lock_center is the eighth entry, so the first seven remain, ending with
    // dock_always_on_top. Among them only auto-hide differs from the defaults.
    const QStringList expected = default_writes().mid(0, 7).replaceInStrings(QStringLiteral("dock_autohide=false"),
                                                                              QStringLiteral("dock_autohide=true"));
    EXPECT_EQ(writes(), expected);
    // No value at all, rather than the old one: this key had never been stored.
    EXPECT_EQ(stored(QStringLiteral("auto_check_updates")), std::nullopt);
    EXPECT_EQ(applied.count(), 0);
    EXPECT_EQ(finished.count(), 0);
    ASSERT_EQ(script->asked().size(), 1);
    EXPECT_TRUE(script->asked().first().text.contains(QStringLiteral("dock_lock_center")))
        << script->asked().first().text.toStdString();
    // The choices are still there for another try.
    EXPECT_TRUE(dialog->cb_autohide->isChecked());
    EXPECT_FALSE(synced(*dialog));
}

TEST_F(SettingsFrameSave, ResetToStandardPreviewsAndCancelTakesItBackWritingNothing)
{
    set(QStringLiteral("dock_theme"), QStringLiteral("mica_dark"));
    set(QStringLiteral("dock_density"), QStringLiteral("icon_only"));
    set(QStringLiteral("fence_opacity"), QStringLiteral("40"));
    set(QStringLiteral("dock_autohide"), QStringLiteral("true"));
    set(QStringLiteral("notify_file_changes"), QStringLiteral("false"));
    const auto dialog = open();
    log_writes();
    QSignalSpy themes(dialog.get(), &DockSettingsDialog::theme_preview);
    QSignalSpy opacity(dialog.get(), &DockSettingsDialog::fence_opacity_preview);

    // The argument decides whether the user is asked first. With false the reset runs at once, so
    // no prompt has to be scripted.
    ASSERT_TRUE(dialog->_reset_settings_to_standard(false));

    // Each change previews the pair as it stands then. The theme goes first while the density is
    // still icon_only, and the density follows as a second preview.
    ASSERT_EQ(themes.count(), 2);
    EXPECT_EQ(themes.at(0), (QVariantList{QStringLiteral("liquid_glass"), QStringLiteral("icon_only")}));
    EXPECT_EQ(themes.at(1), (QVariantList{QStringLiteral("liquid_glass"), QStringLiteral("standard")}));
    ASSERT_EQ(opacity.count(), 1);
    EXPECT_EQ(opacity.at(0).at(0).toInt(), 77);
    EXPECT_FALSE(dialog->cb_autohide->isChecked());
    EXPECT_TRUE(dialog->cb_notify_changes->isChecked());
    // Turning the master switch back on also has to release the switches that depend on it.
    EXPECT_TRUE(dialog->cb_notify_updates->isEnabled());
    EXPECT_TRUE(dialog->_reset_dock_position_requested);
    // Once a position reset is pending, the button has nothing more to offer and is disabled.
    EXPECT_FALSE(dialog->btn_reset_dock_pos->isEnabled());
    EXPECT_FALSE(synced(*dialog));

    dialog->cancel_button()->click();

    // Cancel takes both back in a single preview, with the stored theme and density together.
    ASSERT_EQ(themes.count(), 3);
    EXPECT_EQ(themes.at(2), (QVariantList{QStringLiteral("mica_dark"), QStringLiteral("icon_only")}));
    // The second opacity preview returns from 77 to the stored 40.
    EXPECT_EQ(opacity.at(1).at(0).toInt(), 40);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    // All of this was preview only. Nothing reached the database at any point.
    EXPECT_TRUE(writes().isEmpty());
}

TEST_F(SettingsFrameSave, ResetAtTheStandardOpacityPreviewsNoOpacity)
{
    const auto dialog = open();
    QSignalSpy opacity(dialog.get(), &DockSettingsDialog::fence_opacity_preview);
    // The opacity is at its standard 77 from the start. Setting a slider to the value it already
    // has sends no signal, so no preview follows.
    dialog->_reset_settings_to_standard(false);
    EXPECT_EQ(opacity.count(), 0);
}

TEST_F(SettingsFrameSave, AResetDeclinedChangesNothing)
{
    set(QStringLiteral("dock_autohide"), QStringLiteral("true"));
    const auto dialog = open();
    PromptScript script;
    // This prompt appears because the reset is called with true below. A No has to return false
    // before any control is touched.
    script->expect(ui::PromptKind::Question, ui::PromptAnswer::press(QMessageBox::No));
    QSignalSpy themes(dialog.get(), &DockSettingsDialog::theme_preview);

    EXPECT_FALSE(dialog->_reset_settings_to_standard(true));

    EXPECT_TRUE(dialog->cb_autohide->isChecked());
    EXPECT_EQ(themes.count(), 0);
    EXPECT_TRUE(synced(*dialog));
    ASSERT_EQ(script->asked().size(), 1);
    EXPECT_EQ(script->asked().first().default_button, QMessageBox::No);
}

// The indicator compares the present state with the one at opening, so undoing a change by hand
// counts as no change.
TEST_F(SettingsFrameSave, ASwitchTurnedOnAndOffAgainIsSyncedAgain)
{
    const auto dialog = open();
    // Two of these start off and one, the web icons, starts on, so both directions are covered.
    for (ToggleSwitch *toggle : {dialog->cb_ontop, dialog->cb_fetch_web_icons, dialog->cb_auto_remove_apps}) {
        toggle->click();
        EXPECT_FALSE(synced(*dialog));
        EXPECT_TRUE(dialog->lbl_dirty_dot->styleSheet().contains(QStringLiteral("#F59E0B")));
        toggle->click();
        EXPECT_TRUE(synced(*dialog));
    }
}

// The dependent switches follow the master's enabled state but keep their
// own states, and Save writes those.
TEST_F(SettingsFrameSave, TrackingMasterOffKeepsTheDependentStates)
{
    const auto dialog = open();
    dialog->cb_notify_changes->click();
    EXPECT_FALSE(dialog->cb_notify_updates->isEnabled());
    EXPECT_FALSE(dialog->cb_notify_missing->isEnabled());
    // A disabled switch still shows its own choice, so the user gets it back when tracking is
    // turned on again.
    EXPECT_TRUE(dialog->cb_notify_updates->isChecked());
    dialog->cb_notify_changes->click();
    EXPECT_TRUE(dialog->cb_notify_missing->isEnabled());
    EXPECT_TRUE(synced(*dialog));
    // Turned off a third time so that Save runs while the dependent switches are disabled.
    dialog->cb_notify_changes->click();

    dialog->_on_save_applied();

    EXPECT_EQ(stored(QStringLiteral("notify_file_changes")), QStringLiteral("false"));
    // Stored as on although tracking is off. Writing false here would lose the choice for good.
    EXPECT_EQ(stored(QStringLiteral("notify_file_updates")), QStringLiteral("true"));
    EXPECT_EQ(stored(QStringLiteral("notify_file_missing")), QStringLiteral("true"));
}

// Opening has to apply the master's state by itself, since no click has happened yet to do it.
TEST_F(SettingsFrameSave, TheDependentSwitchesOpenDisabledWhenTheMasterIsOff)
{
    set(QStringLiteral("notify_file_changes"), QStringLiteral("false"));
    set(QStringLiteral("notify_file_missing"), QStringLiteral("false"));
    const auto dialog = open();
    EXPECT_FALSE(dialog->cb_notify_updates->isEnabled());
    // Nothing was stored for this one, so it shows its default of on even while disabled.
    EXPECT_TRUE(dialog->cb_notify_updates->isChecked());
    EXPECT_FALSE(dialog->cb_notify_missing->isChecked());
    dialog->cb_notify_changes->click();
    EXPECT_TRUE(dialog->cb_notify_updates->isEnabled());
    // Turning the master on enables the switch but leaves it off, as it was stored.
    EXPECT_FALSE(dialog->cb_notify_missing->isChecked());
}

TEST_F(SettingsFrameSave, TheLanguageIsChosenWithoutChangesAndOnlySavedOnSave)
{
    // The language in use depends on the environment, so the case reads it and does not assume
    // one.
    const QString current = core::get_i18n()->get_current_language();
    set(QStringLiteral("app_language"), current);
    const auto dialog = open();
    ASSERT_EQ(dialog->combo_lang->count(), 9);
    EXPECT_EQ(dialog->combo_lang->currentData().toString(), current);
    EXPECT_EQ(dialog->combo_lang->itemText(0), QStringLiteral("English (EN)"));
    EXPECT_TRUE(synced(*dialog));
    // Has to differ from the current language or there would be no change to see: German normally,
    // Swedish when German is already in use.
    const QString other = current == QLatin1String("de") ? QStringLiteral("sv") : QStringLiteral("de");
    dialog->combo_lang->setCurrentIndex(dialog->combo_lang->findData(other));
    EXPECT_EQ(dialog->current_lang, other);
    EXPECT_FALSE(synced(*dialog));
    // Choosing an entry must not switch the running program. Only Save may do that.
    EXPECT_EQ(core::get_i18n()->get_current_language(), current);
    dialog->combo_lang->setCurrentIndex(dialog->combo_lang->findData(current));
    EXPECT_TRUE(synced(*dialog));
    // Chosen once more so that a change is pending when the window is dismissed. Otherwise the
    // missing writes would prove nothing.
    dialog->combo_lang->setCurrentIndex(dialog->combo_lang->findData(other));
    log_writes();

    dialog->reject();

    EXPECT_TRUE(writes().isEmpty());
    EXPECT_EQ(stored(QStringLiteral("app_language")), current);
}

// A stored code outside the table shows English and is handed on as it
// stands; the translation manager refuses it and stores nothing.
TEST_F(SettingsFrameSave, AnUnsupportedStoredLanguageIsRefusedOnSave)
{
    const QString current = core::get_i18n()->get_current_language();
    set(QStringLiteral("app_language"), QStringLiteral("xx"));
    const auto dialog = open();
    EXPECT_EQ(dialog->combo_lang->currentIndex(), 0);
    // The box falls back to its first entry while the stored code is kept beside it, so showing
    // English does not count as an edit.
    EXPECT_EQ(dialog->current_lang, QStringLiteral("xx"));
    EXPECT_TRUE(synced(*dialog));
    log_writes();

    dialog->_on_save_applied();

    // The log is joined into one text, so the key is searched for in every entry at once.
    EXPECT_FALSE(writes().join(u',').contains(QStringLiteral("app_language")));
    EXPECT_EQ(core::get_i18n()->get_current_language(), current);
    // A refused language does not end Save, unlike a write that fails: the window still closes as
    // accepted.
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

struct LoginRow
{
    const char *name;
    // What the platform reports when the window opens, which sets the switch's first position.
    bool at_opening;
    bool at_save;  // what the platform reports when Save runs
    bool switch_on;
    // The platform gets the request but does not carry it out.
    bool refuses;
    // The requests the platform should receive, true for on and false for off. Empty means it is
    // not asked at all.
    QList<bool> requests;
    // The text expected in dock_autostart afterwards, which follows the platform's real state and
    // not the switch.
    const char *mirror;
    bool warned;
};

// googletest finds this by argument lookup, so it has to stay in the namespace of LoginRow. It
// puts the row's name into failure messages in place of a dump of its bytes.
void PrintTo(const LoginRow &row, std::ostream *os)
{
    *os << row.name;
}

class SettingsFrameLogin : public SettingsFrameSave, public ::testing::WithParamInterface<LoginRow>
{
};

TEST_P(SettingsFrameLogin, AsksThePlatformOnlyForAChangeAndMirrorsWhatItDid)
{
    const LoginRow &row = GetParam();
    m_login.enabled = row.at_opening;
    const auto dialog = open();
    dialog->cb_autostart->setChecked(row.switch_on);
    // Changed after opening, as if start at login had been altered outside the window in the
    // meantime. Save has to go by this value and not by the one it saw first.
    m_login.enabled = row.at_save;
    m_login.refuses = row.refuses;
    PromptScript script;
    // The warning is scripted only for the rows that expect it.
    if (row.warned)
        script->expect(ui::PromptKind::Warning);

    dialog->_on_save_applied();

    EXPECT_EQ(m_login.requests, row.requests);
    EXPECT_EQ(stored(QStringLiteral("dock_autostart")), QString::fromLatin1(row.mirror));
    // Even a refusal ends in an accepted window: the user is warned, and the other settings are
    // stored all the same.
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

// In "on_but_lost_since" the user changes nothing, yet Save asks for on because the platform now
// reports off. In "switch_on_refused" the request is made and fails, so "false" is stored and the
// user is warned.
INSTANTIATE_TEST_SUITE_P(
    Rows, SettingsFrameLogin,
    ::testing::Values(LoginRow{"off_left_off", false, false, false, false, {}, "false", false},
                      LoginRow{"on_left_on", true, true, true, false, {}, "true", false},
                      LoginRow{"on_but_lost_since", true, false, true, false, {true}, "true", false},
                      LoginRow{"switched_on", false, false, true, false, {true}, "true", false},
                      LoginRow{"switched_off", true, true, false, false, {false}, "false", false},
                      LoginRow{"switch_on_refused", false, false, true, true, {true}, "false", true},
                      LoginRow{"switch_off_refused", true, true, false, true, {false}, "true", true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SettingsFrameSave, ADockPositionResetIsDoneBySaveAndDroppedByCancel)
{
    // The cancelled round comes first. The values are stored anew in each round, so both start
    // from the same position.
    for (const bool save : {false, true}) {
        set(QStringLiteral("dock_pos_x"), QStringLiteral("10"));
        set(QStringLiteral("dock_pos_y"), QStringLiteral("20"));
        set(QStringLiteral("dock_lock_center"), QStringLiteral("false"));
        const auto dialog = open();
        ASSERT_TRUE(dialog->btn_reset_dock_pos->isEnabled());
        dialog->btn_reset_dock_pos->click();
        EXPECT_FALSE(dialog->btn_reset_dock_pos->isEnabled());
        EXPECT_FALSE(synced(*dialog));
        if (save)
            dialog->_on_save_applied();
        else
            dialog->reject();
        // After Save the keys are gone altogether, not merely set to some default. After Cancel
        // both are still there.
        EXPECT_EQ(stored(QStringLiteral("dock_pos_x")).has_value(), !save);
        EXPECT_EQ(stored(QStringLiteral("dock_pos_y")).has_value(), !save);
    }
}

TEST_F(SettingsFrameSave, ASpecificStartupWorkspaceIsSavedOnlyWithAChosenEntry)
{
    const auto dialog = open();
    dialog->rad_startup_specific->setChecked(true);
    EXPECT_TRUE(dialog->combo_startup_ws->isEnabled());
    // Picked by the workspace's id and not by its place in the list, which depends on the order.
    dialog->combo_startup_ws->setCurrentIndex(dialog->combo_startup_ws->findData(m_home));
    EXPECT_FALSE(synced(*dialog));
    dialog->_on_save_applied();
    EXPECT_EQ(stored(QStringLiteral("startup_workspace_mode")), QStringLiteral("specific"));
    EXPECT_EQ(stored(QStringLiteral("startup_workspace_id")), QString::number(m_home));

    const auto again = open();
    again->rad_startup_specific->setChecked(true);
    // Index -1 means that no entry is chosen. "Specific" without a workspace could not be followed
    // at startup, so Save falls back to last_used with an empty id.
    again->combo_startup_ws->setCurrentIndex(-1);
    again->_on_save_applied();
    EXPECT_EQ(stored(QStringLiteral("startup_workspace_mode")), QStringLiteral("last_used"));
    EXPECT_EQ(stored(QStringLiteral("startup_workspace_id")), QString());
}

// Cards of options this desktop does not offer are never shown, yet reset
// to standard and Save still carry their values.
TEST_F(SettingsFrameSave, HiddenCardsAreStillResetAndSaved)
{
    // Has to be in force before the window opens, because the cards are shown or hidden while it
    // is built. It lasts until the end of the case.
    const platform::ScopedProfile linux_desktop(platform::PlatformProfile::linux);
    set(QStringLiteral("win_d_behavior"), QStringLiteral("switch_to_native"));
    set(QStringLiteral("enable_windows_native_menu"), QStringLiteral("true"));
    const auto dialog = open();
    EXPECT_TRUE(dialog->cb_native_menu->isHidden());
    // The hidden switch still took its stored value, so Save does not overwrite the setting with a
    // default by accident.
    EXPECT_TRUE(dialog->cb_native_menu->isChecked());

    dialog->_reset_settings_to_standard(false);
    dialog->_on_save_applied();

    // Both hidden values went from stored, through the reset, to the standard ones on disk.
    EXPECT_EQ(stored(QStringLiteral("win_d_behavior")), QStringLiteral("preserve_virtual"));
    EXPECT_EQ(stored(QStringLiteral("enable_windows_native_menu")), QStringLiteral("false"));
}

TEST_F(SettingsFrameSave, AClickOnTheSelectedShowDesktopModeKeepsIt)
{
    set(QStringLiteral("win_d_behavior"), QStringLiteral("something_else"));
    const auto dialog = open();
    // A stored value that the window does not know is shown as the native mode.
    EXPECT_TRUE(dialog->btn_wind_native->isChecked());
    dialog->btn_wind_preserve->click();
    // The second click is the point of the case: a checkable button on its own would switch itself
    // off and leave no mode selected.
    dialog->btn_wind_preserve->click();
    EXPECT_TRUE(dialog->btn_wind_preserve->isChecked());
    EXPECT_FALSE(dialog->btn_wind_native->isChecked());
    EXPECT_EQ(dialog->current_win_d, QStringLiteral("preserve_virtual"));
}

// The fence card: the slider previews, the swatch's alpha follows within
// its limits, written with a dot also under a German locale.
TEST_F(SettingsFrameSave, TheFenceSliderPreviewsAndTheSwatchKeepsItsLimits)
{
    // Keeps the default locale of the moment. It applies to the whole process, so it has to be put
    // back at the end or later cases would format numbers the German way.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const auto dialog = open();
    QSignalSpy opacity(dialog.get(), &DockSettingsDialog::fence_opacity_preview);
    // Covers a low, a high and a middle value. Each alpha is the percentage divided by 100 with
    // two decimals, so 50 becomes 0.50.
    for (const auto &[value, alpha] :
         std::initializer_list<std::pair<int, const char *>>{{20, "0.20"}, {95, "0.95"}, {50, "0.50"}}) {
        dialog->slider_fence_opacity->setValue(value);
        EXPECT_EQ(opacity.last().at(0).toInt(), value);
        EXPECT_EQ(dialog->lbl_fence_opacity_val->text(), QStringLiteral("%1%").arg(value));
        // A German locale would write 0,50, and the extra comma would split the colour into five
        // parts and make the style invalid.
        EXPECT_TRUE(dialog->_fence_opacity_swatch->styleSheet().contains(
            QStringLiteral("rgba(30, 41, 59, ") + QLatin1String(alpha) + QLatin1Char(')')))
            << dialog->_fence_opacity_swatch->styleSheet().toStdString();
    }
    // Calls the styling directly with 5, below the lowest alpha the swatch takes. The result is
    // held at 0.20, so the swatch never fades out of sight.
    dialog->_update_fence_swatch_style(5);
    EXPECT_TRUE(dialog->_fence_opacity_swatch->styleSheet().contains(QStringLiteral("rgba(30, 41, 59, 0.20)")));
    QLocale::setDefault(before);
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune::test
