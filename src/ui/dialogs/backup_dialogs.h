#pragma once

// The backup manager window (and, for its callers, the presets chooser).

#include "ui/dialogs/workspace_presets_dialog.h"

#include <QDialog>
#include <QString>

#include <memory>
#include <optional>

class QListWidget;

namespace kestrune::core {
class BackupManager;
class DatabaseManager;
class ImportFileReader;
}

namespace kestrune::ui::dialogs {

// The saved backups of a folder: restore one, or back up now.
class BackupManagerDialog : public QDialog
{
    Q_OBJECT

public:
    // Without `backups_dir` the standard backups folder, not created here.
    BackupManagerDialog(std::shared_ptr<core::DatabaseManager> db, QWidget *parent = nullptr,
                        const std::optional<QString> &backups_dir = std::nullopt);
    ~BackupManagerDialog() override;

    QString backups_dir() const { return m_backups_dir; }
    QListWidget *list() const { return m_list; }
    // Asks, then reads the chosen backup on a worker and restores it;
    // emits backup_restored when done.
    void restore_selected();
    void back_up_now();
    void reload();

Q_SIGNALS:
    void backup_restored();

private:
    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<core::BackupManager> m_backup_mgr;
    // Joins its worker when it goes, before the manager.
    std::unique_ptr<core::ImportFileReader> m_import_reader;
    QString m_backups_dir;
    QListWidget *m_list = nullptr;
};

} // namespace kestrune::ui::dialogs
