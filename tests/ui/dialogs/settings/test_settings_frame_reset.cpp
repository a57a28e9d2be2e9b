// The two reset cards of the settings window: the inline bar that puts the
// controls back to their standard values, and the factory reset drawer
// with its reset against the real reset marker in the test's own home, a
// recording start-at-login platform and a recording canvas.

#include "settings_frame_stage.h"

#include "core/sharing/backup.h"
#include "core/sharing/factory_reset.h"
#include "support/event_wait.h"
#include "support/prompts/prompt_script.h"
#include "support/doubles/reset_doubles.h"
#include "ui/dialogs/settings/toggle_switch.h"
#include "ui/restart_host.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>

#include <stdexcept>

namespace kestrune::test {
namespace KESTRUNE_TEST_FILE {

using ui::PromptAnswer;
using ui::PromptKind;
using ui::dialogs::DockSettingsDialog;
using ui::dialogs::ToggleSwitch;

// Start at login is on when the window opens.
class SwitchLog : public ResetLoginLog
{
public:
    // Starting from on makes a recorded "off" a real change, and lets the stopped resets check
    // that it is still on afterwards.
    SwitchLog() : ResetLoginLog(true) {}
};

// Fixture that opens the window on recording doubles. m_switches notes each change of start at
// login, m_canvas counts restarts, and the reset marker is the real one, so the cases can check
// the order of the steps as well as their outcome.
class SettingsResets : public SettingsFrameStage
{
protected:
    void TearDown() override
    {
        // A case may leave a written marker behind. It is withdrawn here, while the stage is still
        // up, so that the next case does not begin with a reset already requested.
        core::cancel_factory_reset();
        SettingsFrameStage::TearDown();
    }

    std::unique_ptr<DockSettingsDialog> window()
    {
        auto made = std::make_unique<DockSettingsDialog>(m_db, nullptr, m_dir + QStringLiteral("/backups"), &m_switches);
        // Lets the recorder read the window's result at the moment of the restart. The check is
        // needed because one case drops the canvas before it opens the window.
        if (m_canvas)
            m_canvas->watched = made.get();
        return made;
    }

    // Names of the backups a factory reset has written. A folder that does not exist gives an
    // empty list, so this also works when no backup was ever made.
    static QStringList before_reset_backups()
    {
        return QDir(core::get_backups_dir(false))
            .entryList({QStringLiteral("kestrune_backup_before_reset_*.json")}, QDir::Files);
    }

    // The window keeps this object's address, so it has to outlive the window. Windows are locals
    // of the test body and are gone before the fixture's members.
    SwitchLog m_switches;
    PromptScript m_script;
    // Held by pointer so that a case can destroy it and run without a canvas to restart.
    std::unique_ptr<RestartRecorder> m_canvas = std::make_unique<RestartRecorder>();
};

// ---- reset to standard ------------------------------------------------------------

TEST_F(SettingsResets, TheResetBarOpensClosesAndCancelsWithoutTouchingAControl)
{
    auto d = window();
    // An unsaved change is made first, so the case can show that opening and closing the bar
    // neither loses nor adds to it.
    d->cb_autohide->setChecked(true);
    d->_update_dirty_indicator();
    const ui::dialogs::SettingsSnapshot before = d->_current_snapshot();
    const QString indicator = d->lbl_dirty_text->text();
    d->btn_reset_settings_card->click();
    EXPECT_FALSE(d->std_reset_confirm_bar->isHidden());
    // The same button opens and closes the bar, while Cancel is the second way to close it.
    d->btn_reset_settings_card->click();
    EXPECT_TRUE(d->std_reset_confirm_bar->isHidden());
    d->btn_reset_settings_card->click();
    d->btn_std_cancel->click();
    EXPECT_TRUE(d->std_reset_confirm_bar->isHidden());
    EXPECT_EQ(d->_current_snapshot(), before);
    EXPECT_EQ(d->lbl_dirty_text->text(), indicator);
}

// Confirm moves exactly the switches that were away from their standard
// value: a switch already there is not toggled, so it starts no work.
TEST_F(SettingsResets, ConfirmTogglesOnlyTheSwitchesThatChangeAndStoresNothing)
{
    set(QStringLiteral("dock_autohide"), QStringLiteral("true"));
    set(QStringLiteral("notify_file_missing"), QStringLiteral("false"));
    set(QStringLiteral("dock_lock_center"), QStringLiteral("false"));
    // Started after the values above are stored, so the log can be expected to stay empty.
    log_writes();
    auto d = window();
    struct Watched
    {
        const char *name;
        ToggleSwitch *control;
        bool expected_toggle;
    };
    // The flag says whether the control starts away from its standard value. Auto-hide is stored
    // on, the centre lock and missing-file notice are stored off, and start at login is on at the
    // platform, so those four move and the rest stay.
    const std::vector<Watched> watched{
        {"auto-hide", d->cb_autohide, true},          {"on top", d->cb_ontop, false},
        {"lock centre", d->cb_lock_center, true},     {"native menu", d->cb_native_menu, false},
        {"web icons", d->cb_fetch_web_icons, false},  {"changes", d->cb_notify_changes, false},
        {"updates", d->cb_notify_updates, false},     {"missing", d->cb_notify_missing, true},
        {"remove apps", d->cb_auto_remove_apps, false}, {"auto updates", d->cb_auto_updates, false},
        {"login", d->cb_autostart, true},
    };
    // Held by pointer because a QSignalSpy can be neither copied nor moved into the vector. They
    // are made after the window is filled, so loading the values is not counted.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const Watched &w : watched)
        spies.push_back(std::make_unique<QSignalSpy>(w.control, &ToggleSwitch::toggled));

    d->btn_reset_settings_card->click();
    d->btn_std_confirm->click();

    EXPECT_TRUE(d->std_reset_confirm_bar->isHidden());
    // The count has to be exactly 1 for a moved switch. A count of 3 would end in the right state
    // but do the work behind it three times.
    for (size_t index = 0; index < watched.size(); ++index)
        EXPECT_EQ(spies[index]->count(), watched[index].expected_toggle ? 1 : 0) << watched[index].name;
    // The dock position is only marked for reset here. Confirm changes controls and leaves storing
    // to Save, which is why no write and no login switch follows.
    EXPECT_TRUE(d->_reset_dock_position_requested);
    EXPECT_EQ(d->lbl_dirty_text->text(), QStringLiteral("Unsaved changes"));
    EXPECT_TRUE(writes().isEmpty());
    EXPECT_TRUE(m_switches.switches.isEmpty());
}

// ---- factory reset ------------------------------------------------------------------

TEST_F(SettingsResets, TheResetButtonFollowsTheConfirmationBox)
{
    auto d = window();
    // The backup is on by default, so cases that want the short path have to switch it off
    // themselves.
    EXPECT_TRUE(d->chk_inline_reset_backup->isChecked());
    EXPECT_FALSE(d->btn_inline_factory_reset->isEnabled());
    d->chk_inline_reset_confirm->setChecked(true);
    EXPECT_TRUE(d->btn_inline_factory_reset->isEnabled());
    d->chk_inline_reset_confirm->setChecked(false);
    EXPECT_FALSE(d->btn_inline_factory_reset->isEnabled());
    // Without the tick the handler itself does nothing either.
    d->_on_inline_factory_reset();
    EXPECT_FALSE(reset_marker_written());
    EXPECT_TRUE(m_switches.switches.isEmpty());
}

TEST_F(SettingsResets, AResetWithoutBackupRequestsThenSwitchesLoginOffThenRestarts)
{
    auto d = window();
    QSignalSpy finished(d.get(), &QDialog::finished);
    // Without a backup there is no worker involved. The whole reset runs inside the click, so the
    // checks below need no waiting.
    d->chk_inline_reset_backup->setChecked(false);
    d->chk_inline_reset_confirm->setChecked(true);
    d->btn_inline_factory_reset->click();

    EXPECT_TRUE(reset_marker_written());
    // The recorder's text holds the order: login was switched off once, and the reset had already
    // been requested by then.
    EXPECT_EQ(m_switches.switches, QStringList{QStringLiteral("off after request")});
    EXPECT_EQ(m_canvas->restarts, 1);
    // The window had already closed as accepted when the restart was asked for.
    EXPECT_EQ(m_canvas->result_at_restart, int(QDialog::Accepted));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(before_reset_backups().isEmpty());
    EXPECT_TRUE(m_script->asked().isEmpty());
}

TEST_F(SettingsResets, ALoginSwitchThatFailsDoesNotStopTheReset)
{
    // The switch throws from inside the reset. The marker and the restart must still follow, so
    // the exception may not leave the handler.
    m_switches.throws = true;
    auto d = window();
    d->chk_inline_reset_backup->setChecked(false);
    d->chk_inline_reset_confirm->setChecked(true);
    d->btn_inline_factory_reset->click();
    EXPECT_TRUE(reset_marker_written());
    EXPECT_EQ(m_canvas->restarts, 1);
}

// A reset that cannot go through must leave start at login as it was, so
// that the box's "Nothing was reset." holds.
struct StopCase
{
    const char *name;
    // True removes the canvas, so no restart is possible. False keeps it and blocks the marker
    // instead.
    bool no_canvas;
};

class SettingsResetStop : public SettingsResets, public ::testing::WithParamInterface<StopCase>
{
};

// Stops the reset at two different points and expects the same result for the user: a message, the
// window still open and start at login untouched.
TEST_P(SettingsResetStop, AStoppedResetLeavesStartAtLoginAndNoMarker)
{
    if (GetParam().no_canvas)
        m_canvas.reset();
    else
        ASSERT_TRUE(QDir().mkpath(core::reset_marker_path() + QStringLiteral("/in-the-way")));
    auto d = window();
    QSignalSpy finished(d.get(), &QDialog::finished);
    d->chk_inline_reset_backup->setChecked(false);
    d->chk_inline_reset_confirm->setChecked(true);
    m_script->expect(PromptKind::Critical);
    d->btn_inline_factory_reset->click();

    ASSERT_EQ(m_script->asked().size(), 1);
    EXPECT_EQ(m_script->asked().first().title, QStringLiteral("Reset Kestrune to Default"));
    if (GetParam().no_canvas) {
        EXPECT_EQ(m_script->asked().first().text, QStringLiteral("Kestrune could not restart. Nothing was reset."));
        // No marker may be left behind, or the next start would carry out a reset the user was
        // told did not happen.
        EXPECT_FALSE(QFileInfo::exists(core::reset_marker_path()));
    } else {
        EXPECT_TRUE(QFileInfo(core::reset_marker_path()).isDir());
        EXPECT_EQ(m_canvas->restarts, 0);
        // Clears the blocking folder away, so that it does not stand in the way of later markers.
        QDir(core::reset_marker_path()).removeRecursively();
    }
    // An empty log is stricter than checking the state alone: it also rules out switching off and
    // then on again.
    EXPECT_TRUE(m_switches.switches.isEmpty());
    EXPECT_TRUE(m_switches.enabled);
    EXPECT_EQ(finished.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Stops, SettingsResetStop,
                         ::testing::Values(StopCase{"no_canvas", true}, StopCase{"marker_not_written", false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SettingsResets, TheBackupIsWrittenOnTheWorkerBeforeTheReset)
{
    auto d = window();
    d->chk_inline_reset_confirm->setChecked(true);
    // The backup box is left ticked, so this click only starts the backup, and the reset waits for
    // its outcome.
    d->btn_inline_factory_reset->click();
    // Busy while the file is written: nothing can start it twice.
    EXPECT_FALSE(d->btn_inline_factory_reset->isEnabled());
    EXPECT_FALSE(d->chk_inline_reset_confirm->isEnabled());
    // The order is what protects the user's data: no reset is requested until the backup has been
    // written.
    EXPECT_FALSE(reset_marker_written());
    // Waits for the restart because it is the last step. Once it has happened, the backup and the
    // login switch can be checked too.
    ASSERT_TRUE(run_events_until([&] { return m_canvas->restarts > 0; }, 20000));
    EXPECT_EQ(before_reset_backups().size(), 1);
    EXPECT_EQ(m_switches.switches, QStringList{QStringLiteral("off after request")});
}

struct BackupFailureCase
{
    const char *name;
    QMessageBox::StandardButton answer;
};

class SettingsResetBackupFailure : public SettingsResets, public ::testing::WithParamInterface<BackupFailureCase>
{
};

// Only Yes leads to the marker, one restart and the login switch. No must leave all three undone
// and hand the controls back.
TEST_P(SettingsResetBackupFailure, AFailedBackupAsksAndOnlyYesGoesOn)
{
    const QString folder = core::get_backups_dir(false);
    // Creates only the parent, because the folder's own path is about to be taken by a plain file
    // that makes the backup fail.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).path()));
    ASSERT_TRUE(writeFile(folder, QByteArrayLiteral("not a folder")));
    auto d = window();
    d->chk_inline_reset_confirm->setChecked(true);
    m_script->expect(PromptKind::Warning, PromptAnswer::press(GetParam().answer));
    d->btn_inline_factory_reset->click();
    ASSERT_TRUE(run_events_until([&] { return !m_script->asked().isEmpty(); }, 20000));
    EXPECT_EQ(m_script->asked().first().text,
              QStringLiteral("The backup could not be saved. Reset anyway, without a backup?"));
    // No is the default, so pressing Enter without reading does not erase anything.
    EXPECT_EQ(m_script->asked().first().default_button, QMessageBox::No);
    const bool goes_on = GetParam().answer == QMessageBox::Yes;
    EXPECT_EQ(reset_marker_written(), goes_on);
    EXPECT_EQ(m_canvas->restarts, goes_on ? 1 : 0);
    EXPECT_EQ(m_switches.switches.isEmpty(), !goes_on);
    if (!goes_on) {
        // The button was disabled while the backup ran. After No it has to be usable again for
        // another try.
        EXPECT_TRUE(d->btn_inline_factory_reset->isEnabled());
    }
    // Frees the path so that a later backup can create its folder there.
    QFile::remove(folder);
}

INSTANTIATE_TEST_SUITE_P(Answers, SettingsResetBackupFailure,
                         ::testing::Values(BackupFailureCase{"yes", QMessageBox::Yes},
                                           BackupFailureCase{"no", QMessageBox::No}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune::test
