#pragma once

// The backup manager window (and, for its callers, the presets chooser).

#include "ui/dialogs/workspace/workspace_presets_dialog.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace kestrune::core {
class DatabaseManager;
class OwnedWorker;
struct RestoreOptions;
struct SavedBackupInfo;
}

namespace kestrune::ui {
class WorkInProgress;
}

namespace kestrune::ui::dialogs {

// The full backups in the backups folder: back up now, the three newest
// with restore and delete (each asked inside its own row), or restore any
// backup file picked on disk. Every outcome is told in a banner inside the
// window, which stays open. Writing and restoring run on a worker; a
// restore that changed the database emits `backup_restored`. A restore runs
// on, and is announced, when the window closes before it ends (see
// BackupRestores).
class BackupManagerDialog : public QDialog
{
    Q_OBJECT

public:
    // Without `backups_dir` the standard backups folder, not created here.
    BackupManagerDialog(std::shared_ptr<core::DatabaseManager> db, QWidget *parent = nullptr,
                        const std::optional<QString> &backups_dir = std::nullopt);
    ~BackupManagerDialog() override;

    QString backups_dir() const { return m_backups_dir; }
    // Exactly what the list area shows: one to three rows, or the label
    // that says the folder holds none.
    const QList<QWidget *> &row_widgets() const { return m_row_widgets; }
    QLabel *status_banner() const { return m_status_banner; }
    QPushButton *btn_backup_now() const { return m_btn_backup_now; }
    QPushButton *btn_import_backup() const { return m_btn_import_backup; }
    // A backup or a restore is running on the worker; further actions
    // wait until it has been told.
    bool is_working() const { return m_working; }

    // An empty message hides the banner; otherwise it shows the message in
    // the success or the error look.
    void _set_status(const QString &message, bool error = false);
    void _reload_backups();
    void _on_create_backup();
    void _do_restore(const QString &backup_path, const QString &display_label);
    void _do_delete(const core::SavedBackupInfo &info);
    void _on_import_backup();
    // A new row without a parent, its confirmation strip closed.
    QFrame *_build_backup_row(const core::SavedBackupInfo &info, bool is_latest);

Q_SIGNALS:
    void backup_restored();
    // A backup or restore started from this window has been told.
    void action_finished();

private:
    void _clear_rows();
    void start_restore(const QString &backup_path, const QString &display_label, const core::RestoreOptions &options);
    void finish_restore(bool restored, const QString &display_label);
    void set_working(bool working);
    // A backup or a restore starts: the window is busy until it has been told.
    WorkInProgress *begin_work();

    std::shared_ptr<core::DatabaseManager> m_db;
    QString m_backups_dir;
    QList<QWidget *> m_row_widgets;
    QVBoxLayout *m_rows_container = nullptr;
    QLabel *m_status_banner = nullptr;
    QProgressBar *m_busy = nullptr;
    QPushButton *m_btn_backup_now = nullptr;
    QPushButton *m_btn_import_backup = nullptr;
    bool m_working = false;
    // Joins its worker when it goes, before the rest of the window.
    std::unique_ptr<core::OwnedWorker> m_worker;
};

} // namespace kestrune::ui::dialogs
