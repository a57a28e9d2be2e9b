// The factory reset started from the settings window: the backup first
// (on a worker, when asked for), then the reset request, the restart
// through the canvas and only then start at login switched off. A reset
// that cannot go through leaves everything as it found it, so "Nothing was
// reset." is true whenever it is said.

#include "ui/dialogs/settings/dock_settings_dialog.h"

#include "base/entry_guard.h"
#include "core/sharing/factory_reset.h"
#include "core/text/i18n.h"
#include "platform/windows.h"
#include "ui/common.h"
#include "ui/dialogs/sharing/factory_reset_dialog.h"
#include "ui/dialogs/sharing/pre_reset_backup.h"
#include "ui/prompts.h"
#include "ui/restart_host.h"
#include "ui/work_in_progress.h"

#include <QCheckBox>
#include <QPushButton>

#include <exception>

namespace kestrune::ui::dialogs {

namespace {

QString inline_reset_title()
{
    return core::t(QStringLiteral("reset.title"), QStringLiteral("Reset Kestrune to Default"));
}

} // namespace

void DockSettingsDialog::_on_inline_factory_reset()
{
    if (!chk_inline_reset_confirm->isChecked())
        return;
    if (m_pre_reset_backup && m_pre_reset_backup->running())
        return;
    if (!chk_inline_reset_backup->isChecked()) {
        request_reset_and_restart();
        return;
    }
    if (!m_pre_reset_backup) {
        m_pre_reset_backup = new PreResetBackup(this);
        connect(m_pre_reset_backup, &PreResetBackup::finished, this,
                core::guard_entry(lcSettingsDlg(), "settings pre-reset backup",
                                  [this](const PreResetBackupResult &result) { on_pre_reset_backup_finished(result); }));
        // Closing the window while the file is written calls the reset off
        // and stops the backup, which leaves no file.
        connect(this, &QDialog::finished, this, [this] {
            m_reset_abandoned = true;
            core::guarded(lcSettingsDlg(), "stopping the pre-reset backup", [this] { m_pre_reset_backup->stop(); });
        });
    }
    m_reset_abandoned = false;
    if (!m_pre_reset_backup->start(db))
        return;
    m_reset_backup_work =
        new WorkInProgress(this, QString(), [this](bool running) { show_reset_backup_running(running); });
}

void DockSettingsDialog::show_reset_backup_running(bool running)
{
    btn_inline_factory_reset->setText(
        running ? escape_mnemonic(core::t(QStringLiteral("reset.saving_backup"), QStringLiteral("Saving backup...")))
                : escape_mnemonic(core::t(QStringLiteral("reset.confirm_btn"), QStringLiteral("Reset & Restart"))));
    chk_inline_reset_backup->setEnabled(!running);
    chk_inline_reset_confirm->setEnabled(!running);
    btn_inline_factory_reset->setEnabled(!running && chk_inline_reset_confirm->isChecked());
}

void DockSettingsDialog::on_pre_reset_backup_finished(const PreResetBackupResult &result)
{
    // Ended before the question that may follow.
    if (m_reset_backup_work)
        m_reset_backup_work->end();
    if (m_reset_abandoned)
        return;
    if (go_on_after_pre_reset_backup(this, inline_reset_title(), result, lcSettingsDlg()))
        request_reset_and_restart();
}

void DockSettingsDialog::request_reset_and_restart()
{
    try {
        core::request_factory_reset();
    } catch (const std::exception &error) {
        prompts().critical(this, inline_reset_title(), plain_prompt_text(QString::fromUtf8(error.what())),
                           QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    RestartHost *canvas = _find_canvas();
    if (!canvas) {
        try {
            core::cancel_factory_reset();
        } catch (const std::exception &error) {
            // The request stays and the next start carries it out: the box
            // must not say that nothing was reset.
            qCWarning(lcSettingsDlg).noquote()
                << QStringLiteral("Could not withdraw the factory reset request: ") + QString::fromUtf8(error.what());
            prompts().critical(this, inline_reset_title(), plain_prompt_text(QString::fromUtf8(error.what())),
                               QMessageBox::Ok, QMessageBox::Ok);
            return;
        }
        prompts().critical(this, inline_reset_title(),
                           core::t(QStringLiteral("reset.restart_failed"),
                                   QStringLiteral("Kestrune could not restart. Nothing was reset.")),
                           QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    // Only now is the reset certain to happen at the next start.
    try {
        win->set_autostart(false);
    } catch (const std::exception &error) {
        qCDebug(lcSettingsDlg).noquote()
            << QStringLiteral("Could not remove the start-at-login entry: ") + QString::fromUtf8(error.what());
    }
    accept();
    canvas->restart_application();
}

} // namespace kestrune::ui::dialogs
