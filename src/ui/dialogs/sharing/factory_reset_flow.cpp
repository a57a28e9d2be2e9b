// The two actions of the factory reset window: the backup manager link and
// the reset itself, with the look-up of the window that restarts the
// program.

#include "ui/dialogs/sharing/factory_reset_dialog.h"

#include "base/entry_guard.h"
#include "core/sharing/factory_reset.h"
#include "core/text/i18n.h"
#include "platform/windows.h"
#include "ui/common.h"
#include "ui/dialogs/sharing/backup_dialogs.h"
#include "ui/modal_runner.h"
#include "ui/dialogs/sharing/pre_reset_backup.h"
#include "ui/prompts.h"
#include "ui/restart_host.h"
#include "ui/work_in_progress.h"

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>

#include <exception>

namespace kestrune::ui::dialogs {

namespace {

QString reset_title()
{
    return core::t(QStringLiteral("reset.title"), QStringLiteral("Reset Kestrune to Default"));
}

QString final_warning_text(bool with_backup)
{
    const QString backup_line =
        with_backup ? core::t(QStringLiteral("reset.final_backup_yes"),
                              QStringLiteral("• A backup will be saved first to Documents › Kestrune Backups."))
                    : core::t(QStringLiteral("reset.final_backup_no"),
                              QStringLiteral("• WARNING: No backup will be saved before wiping your setup."));
    const QString body = core::t(
        QStringLiteral("reset.final_confirm_body"),
        QStringLiteral("Are you absolutely sure you want to reset Kestrune to default and restart now?\n\n{backup_line}"));
    return fill_backup_line(body, backup_line);
}

QString error_text(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

QString fill_backup_line(QString body, const QString &backup_line)
{
    return body.replace(QStringLiteral("{backup_line}"), backup_line);
}

RestartHost *_find_canvas()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return nullptr;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *widget : windows) {
        if (auto *host = dynamic_cast<RestartHost *>(widget))
            return host;
    }
    return nullptr;
}

void FactoryResetDialog::_open_backups_manager()
{
    const QPointer<BackupManagerDialog> manager = new BackupManagerDialog(db, this);
    // Also when its loop fails; a manager that went with the dialog is gone.
    const auto release = qScopeGuard([manager] { delete manager.data(); });
    connect(manager, &BackupManagerDialog::backup_restored, this, &FactoryResetDialog::backup_restored);
    run_modal(*manager);
}

void FactoryResetDialog::_on_reset()
{
    if (!chk_confirm->isChecked() || backup_running())
        return;
    // The box's state at the click decides both the warning and the backup.
    const bool with_backup = chk_backup->isChecked();
    const QPointer<FactoryResetDialog> self(this);
    const auto answer = prompts().warning(this, core::t(QStringLiteral("reset.final_confirm_title"),
                                                        QStringLiteral("Final Warning — Reset Kestrune?")),
                                          final_warning_text(with_backup), QMessageBox::Yes | QMessageBox::No,
                                          QMessageBox::No);
    if (!self || answer != QMessageBox::Yes)
        return;
    if (!with_backup) {
        _request_and_restart();
        return;
    }
    m_abandoned = false;
    if (m_backup->start(db))
        m_backup_work = new WorkInProgress(this, QString(), [this](bool running) { show_backup_progress(running); });
}

void FactoryResetDialog::show_backup_progress(bool running)
{
    btn_reset->setText(running ? escape_mnemonic(core::t(QStringLiteral("reset.saving_backup"),
                                                         QStringLiteral("Saving backup...")))
                               : m_reset_text);
    btn_reset->setEnabled(!running && chk_confirm->isChecked());
    chk_confirm->setEnabled(!running);
    chk_backup->setEnabled(!running);
}

void FactoryResetDialog::_on_backup_finished(const PreResetBackupResult &result)
{
    // Ended before the question that may follow, so the window is not
    // left saying it is saving while that box is open.
    if (m_backup_work)
        m_backup_work->end();
    if (m_abandoned) {
        // The dialog ended while the file was written: no reset is asked
        // for; the backup stays where it is.
        return;
    }
    if (go_on_after_pre_reset_backup(this, reset_title(), result, lcFactoryResetDlg()))
        _request_and_restart();
}

void FactoryResetDialog::_request_and_restart()
{
    // Remembered so that a reset that does not happen leaves start at
    // login as it found it.
    bool was_on = false;
    try {
        was_on = win->is_autostart_enabled();
    } catch (const std::exception &) {
        // Unknown: nothing is switched back on afterwards.
    }
    try {
        win->set_autostart(false);
    } catch (const std::exception &error) {
        qCDebug(lcFactoryResetDlg).noquote()
            << QStringLiteral("Could not remove the start-at-login entry: ") + error_text(error);
    }
    try {
        core::request_factory_reset();
    } catch (const std::exception &error) {
        undo_autostart_off(was_on);
        prompts().critical(this, reset_title(), plain_prompt_text(error_text(error)), QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    RestartHost *canvas = _find_canvas();
    if (!canvas) {
        try {
            core::cancel_factory_reset();
        } catch (const std::exception &error) {
            // The request stays and the next start carries it out; the box
            // below must not claim otherwise.
            qCWarning(lcFactoryResetDlg).noquote()
                << QStringLiteral("Could not withdraw the factory reset request: ") + error_text(error);
            prompts().critical(this, reset_title(), plain_prompt_text(error_text(error)), QMessageBox::Ok,
                               QMessageBox::Ok);
            return;
        }
        undo_autostart_off(was_on);
        prompts().critical(this, reset_title(),
                           core::t(QStringLiteral("reset.restart_failed"),
                                   QStringLiteral("Kestrune could not restart. Nothing was reset.")),
                           QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    accept();
    canvas->restart_application();
}

void FactoryResetDialog::undo_autostart_off(bool was_on)
{
    if (!was_on)
        return;
    try {
        win->set_autostart(true);
    } catch (const std::exception &error) {
        qCDebug(lcFactoryResetDlg).noquote()
            << QStringLiteral("Could not restore the start-at-login entry: ") + error_text(error);
    }
}

} // namespace kestrune::ui::dialogs
