#pragma once

// FactoryResetDialog: where the user asks to start over. It says what a
// reset clears and what it leaves alone, offers a full backup first and
// starts the reset only once the confirmation is ticked. The reset itself
// leaves a request for the next start and restarts the program through the
// canvas; nothing is deleted while the program runs.
//
// The window is built in factory_reset_dialog.cpp, the reset and the
// backup manager link in factory_reset_flow.cpp.

#include <QDialog>
#include <QLoggingCategory>
#include <QPointer>
#include <QString>

#include <memory>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kestrune::core {
class DatabaseManager;
}

namespace kestrune::platform {
class WindowsIntegration;
}

namespace kestrune::ui {
class RestartHost;
class WorkInProgress;
}

namespace kestrune::ui::dialogs {

Q_DECLARE_LOGGING_CATEGORY(lcFactoryResetDlg)

class PreResetBackup;
struct PreResetBackupResult;

// The first top-level widget that can restart the program and holds an
// engine (the canvas, shown or not); nothing when there is none.
RestartHost *_find_canvas();

// `body` with its "{backup_line}" replaced by `backup_line`. Filled after
// translation, so that a translated text holding braces of its own still
// gets its line.
QString fill_backup_line(QString body, const QString &backup_line);

class FactoryResetDialog : public QDialog
{
    Q_OBJECT

public:
    explicit FactoryResetDialog(std::shared_ptr<core::DatabaseManager> db, QWidget *parent = nullptr);
    ~FactoryResetDialog() override;

    const std::shared_ptr<core::DatabaseManager> db;
    // Start at login is switched off on this platform object; the
    // process-wide one unless a test puts a stand-in here.
    platform::WindowsIntegration *win = nullptr;

    QCheckBox *chk_backup = nullptr;
    QPushButton *btn_open_folder = nullptr;
    QCheckBox *chk_confirm = nullptr;
    QLabel *_confirm_lbl = nullptr;
    QFrame *confirm_card = nullptr;
    QPushButton *btn_open_backups = nullptr;
    QPushButton *btn_cancel = nullptr;
    QPushButton *btn_reset = nullptr;

    // Opens the backup manager over the dialog; every restore made there
    // is passed on through backup_restored at once.
    void _open_backups_manager();
    // Asks a last time, saves the backup when asked for (on a worker, the
    // flow goes on when it is written), switches start at login off,
    // leaves the reset request and restarts the program through the canvas.
    void _on_reset();
    // Whether the backup of a reset is being written now.
    bool backup_running() const;

Q_SIGNALS:
    void backup_restored();

private:
    void build_header(QVBoxLayout *column);
    void build_impact_card(QVBoxLayout *column);
    void build_options_card(QVBoxLayout *column);
    void build_confirm_card(QVBoxLayout *column);
    void build_footer(QVBoxLayout *column);
    void _open_backups_folder();
    void show_backup_progress(bool running);
    void _on_backup_finished(const PreResetBackupResult &result);
    void _request_and_restart();
    void undo_autostart_off(bool was_on);

    std::unique_ptr<PreResetBackup> m_backup;
    // The backup before a reset while it is written.
    QPointer<WorkInProgress> m_backup_work;
    // The dialog finished while its backup was written: the reset stops.
    bool m_abandoned = false;
    QString m_reset_text;
};

} // namespace kestrune::ui::dialogs
