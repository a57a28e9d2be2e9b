// The backup a factory reset saves first, stopped by the user: Cancel, Esc
// or the window's close, from the reset window and from the settings
// window. The backup is held on its worker while the window is ended, so
// the test sees that the window never waits for it, that the event loop
// turns meanwhile, and that the stopped backup leaves no file and no
// reset behind.

#include "ui/dialogs/settings/settings_frame_stage.h"

#include "core/sharing/backup.h"
#include "core/sharing/factory_reset.h"
#include "support/event_wait.h"
#include "support/prompts/prompt_script.h"
#include "support/doubles/reset_doubles.h"
#include "ui/dialogs/sharing/factory_reset_dialog.h"
#include "ui/dialogs/sharing/pre_reset_backup.h"

#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>

namespace kestrune::test {
namespace KESTRUNE_TEST_FILE {

using ui::PromptAnswer;
using ui::PromptKind;
using ui::dialogs::DockSettingsDialog;
using ui::dialogs::FactoryResetDialog;
using ui::dialogs::PreResetBackup;

// Holds every backup on its worker until released; notes whether the hold
// ended and whether the backup had been told to stop by then.
class BackupHold
{
public:
    BackupHold()
    {
        PreResetBackup::set_gate([this](const std::function<bool()> &stopped) {
            std::unique_lock lock(m_lock);
            m_reached = true;
            // Bounded, so a window that wrongly waited for the backup shows
            // as a failure below instead of hanging the run.
            m_wake.wait_for(lock, std::chrono::seconds(30), [this] { return m_released; });
            m_stopped_when_released = stopped();
            m_ended = true;
        });
    }
    ~BackupHold()
    {
        release();
        EXPECT_TRUE(PreResetBackup::wait_for_workers(30000));
        PreResetBackup::set_gate({});
    }

    void release()
    {
        const std::lock_guard lock(m_lock);
        m_released = true;
        m_wake.notify_all();
    }
    bool reached()
    {
        const std::lock_guard lock(m_lock);
        return m_reached;
    }
    bool ended()
    {
        const std::lock_guard lock(m_lock);
        return m_ended;
    }
    bool stopped_when_released()
    {
        const std::lock_guard lock(m_lock);
        return m_stopped_when_released;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_reached = false;
    bool m_released = false;
    bool m_ended = false;
    bool m_stopped_when_released = false;
};

enum class Owner { ResetWindow, SettingsWindow };
enum class Way { CancelButton, EscapeKey, Close };

struct StopRow
{
    const char *name;
    Owner owner;
    Way way;
};

void PrintTo(const StopRow &row, std::ostream *os)
{
    *os << row.name;
}

class ResetBackupStop : public SettingsFrameStage, public ::testing::WithParamInterface<StopRow>
{
protected:
    void TearDown() override
    {
        core::cancel_factory_reset();
        SettingsFrameStage::TearDown();
    }

    static QStringList before_reset_backups()
    {
        return QDir(core::get_backups_dir(false)).entryList(QDir::Files | QDir::Hidden);
    }

    // The window with the reset confirmed and the backup asked for, its
    // reset started: the backup is then on its worker.
    QDialog *start_reset()
    {
        if (GetParam().owner == Owner::ResetWindow) {
            m_reset = std::make_unique<FactoryResetDialog>(m_db);
            m_reset->win = &m_login;
            m_reset->chk_confirm->setChecked(true);
            m_reset->show();
            m_script->expect(PromptKind::Warning, PromptAnswer::press(QMessageBox::Yes));
            m_reset->_on_reset();
            m_canvas->watched = m_reset.get();
            return m_reset.get();
        }
        m_settings = std::make_unique<DockSettingsDialog>(m_db, nullptr, m_dir + QStringLiteral("/backups"), &m_login);
        m_settings->chk_inline_reset_backup->setChecked(true);
        m_settings->chk_inline_reset_confirm->setChecked(true);
        m_settings->show();
        m_settings->btn_inline_factory_reset->click();
        m_canvas->watched = m_settings.get();
        return m_settings.get();
    }

    bool saving() const
    {
        return m_reset ? m_reset->backup_running() || !m_reset->chk_backup->isEnabled()
                       : !m_settings->chk_inline_reset_backup->isEnabled();
    }

    void end(QDialog *window)
    {
        switch (GetParam().way) {
        case Way::CancelButton:
            (m_reset ? m_reset->btn_cancel : m_settings->cancel_button())->click();
            break;
        case Way::EscapeKey:
            QTest::keyClick(window, Qt::Key_Escape);
            break;
        case Way::Close:
            window->close();
            break;
        }
    }

    ResetLoginLog m_login{true};
    PromptScript m_script;
    std::unique_ptr<RestartRecorder> m_canvas = std::make_unique<RestartRecorder>();
    std::unique_ptr<FactoryResetDialog> m_reset;
    std::unique_ptr<DockSettingsDialog> m_settings;
};

TEST_P(ResetBackupStop, EndingTheWindowStopsTheBackupAndLeavesNothing)
{
    BackupHold hold;
    QDialog *window = start_reset();
    QSignalSpy finished(window, &QDialog::finished);
    ASSERT_TRUE(run_events_until([&] { return hold.reached(); }, 20000)) << "the backup reached its worker";
    EXPECT_TRUE(saving());

    // The loop turns while the backup is held.
    int turns = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
    ticker.start(0);
    EXPECT_TRUE(run_events_until([&] { return turns >= 5; }));

    end(window);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(saving()) << "the window no longer says it saves";

    // Gone while its backup is still held: the window does not wait for it.
    m_reset.reset();
    m_settings.reset();
    EXPECT_FALSE(hold.ended());

    hold.release();
    ASSERT_TRUE(PreResetBackup::wait_for_workers(30000));
    EXPECT_TRUE(hold.stopped_when_released());
    EXPECT_TRUE(before_reset_backups().isEmpty()) << before_reset_backups().join(u',').toStdString();
    EXPECT_FALSE(reset_marker_written());
    EXPECT_EQ(m_canvas->restarts, 0);
    EXPECT_EQ(m_login.switches, QStringList()) << "start at login left as it was";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ResetBackupStop,
    ::testing::Values(StopRow{"reset_window_cancel", Owner::ResetWindow, Way::CancelButton},
                      StopRow{"reset_window_escape", Owner::ResetWindow, Way::EscapeKey},
                      StopRow{"reset_window_close", Owner::ResetWindow, Way::Close},
                      StopRow{"settings_window_cancel", Owner::SettingsWindow, Way::CancelButton},
                      StopRow{"settings_window_escape", Owner::SettingsWindow, Way::EscapeKey},
                      StopRow{"settings_window_close", Owner::SettingsWindow, Way::Close}),
    [](const auto &info) { return std::string(info.param.name); });

// A backup let through ends the usual way: the file is written and the
// reset goes on; the hold itself changes nothing.
class ResetBackupThrough : public ResetBackupStop
{
};

TEST_P(ResetBackupThrough, ABackupLetThroughStillResets)
{
    BackupHold hold;
    start_reset();
    ASSERT_TRUE(run_events_until([&] { return hold.reached(); }, 20000));
    hold.release();
    ASSERT_TRUE(run_events_until([&] { return m_canvas->restarts > 0; }, 20000));
    EXPECT_FALSE(hold.stopped_when_released());
    EXPECT_EQ(before_reset_backups().size(), 1);
    EXPECT_TRUE(reset_marker_written());
}

INSTANTIATE_TEST_SUITE_P(Owners, ResetBackupThrough,
                         ::testing::Values(StopRow{"reset_window", Owner::ResetWindow, Way::CancelButton},
                                           StopRow{"settings_window", Owner::SettingsWindow, Way::CancelButton}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune::test
