// The backup button's menu and the sharing, presets and backup windows.
//
// Each window is modal and may outlive the dock's own turn: the dock can go
// while one is open (the dialogs are its children and go with it), so
// every step after a window or a box checks the dock is still there.
//
// Writing, reading and restoring run on workers while a WorkInProgress shows
// it; that ends, its progress box gone, before the box that tells the outcome.

#include "ui/desktop/dock/dock.h"

#include "core/sharing/backup.h"
#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "base/entry_guard.h"
#include "base/netpath.h"
#include "core/sharing/import_reader.h"
#include "core/storage/owned_worker.h"
#include "core/sharing/work_watch.h"
#include "core/text/i18n.h"
#include "base/profile.h"
#include "ui/common.h"
#include "ui/desktop/dock/shared/dock_log.h"
#include "ui/dialogs/sharing/backup_dialogs.h"
#include "ui/dialogs/sharing/backup_restores.h"
#include "ui/dialogs/sharing/import_review_rows.h"
#include "ui/modal_runner.h"
#include "ui/dialogs/sharing/sharing_dialogs.h"
#include "ui/prompts.h"
#include "ui/widgets/smooth_menu.h"
#include "ui/work_in_progress.h"

#include <QAction>
#include <QDir>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>

#include <memory>

namespace kestrune::ui {

namespace {

constexpr auto kBackupMenuStyle = "QMenu { background-color: #1E1E28; color: #F3F4F6; border: 1px solid #374151;"
                                  " border-radius: 8px; padding: 6px; }"
                                  " QMenu::item { padding: 6px 18px; }"
                                  " QMenu::item:selected { background-color: #2563EB; }";
// The menu's left edge is asked for this far left of the dock's right edge.
constexpr int kBackupMenuRightInset = 80;
const QString kWorkspaceSuffix = QStringLiteral(".kestrune");

QString documents_folder()
{
    return QDir::homePath() + QStringLiteral("/Documents");
}

// The last component of a path as the user's system spells paths.
QString file_name_of(const QString &path)
{
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    const qsizetype cut = platform::is_windows_profile() ? path.lastIndexOf(separators) : path.lastIndexOf(QLatin1Char('/'));
    return path.mid(cut + 1);
}

// Why a file was turned away, after the message's own text; nothing for a
// file that simply holds no workspaces of ours.
QString refusal_suffix(const core::ImportRead &read)
{
    return read.refusal.isEmpty() ? QString() : QStringLiteral("\n\n") + read.refusal;
}

// Runs the dialog through the modal runner and hands back its result; the
// dialog is deleted unless it already went with its parent.
template<class Dialog, class Read>
int run_and_delete(Dialog *created, Read &&read)
{
    const QPointer<Dialog> dialog(created);
    const auto release = qScopeGuard([dialog] { delete dialog.data(); });
    const int result = dialogs::run_modal(*dialog);
    if (!dialog)
        return int(QDialog::Rejected);
    read(*dialog);
    return result;
}

// A writer throws what went wrong; the user is told it failed. Runs on the
// worker: the answer is whether the file was written.
template<class Write>
std::any export_reported(const QLoggingCategory &category, Write &&write)
{
    try {
        return bool(write());
    } catch (const std::exception &error) {
        qCWarning(category).noquote() << "Export failed:" << error.what();
        return false;
    }
}

bool answered_true(const std::any &result)
{
    const auto *answer = std::any_cast<bool>(&result);
    return answer && *answer;
}

} // namespace

core::OwnedWorker &KestruneDock::backup_worker()
{
    // A child made on first use: it joins its job when the dock goes.
    if (!m_apply_worker)
        m_apply_worker = new core::OwnedWorker(this);
    return *m_apply_worker;
}

void KestruneDock::_listen_for_unheard_restores()
{
    // A restore whose window closed before it ended is told here, so the
    // bar and the canvas show what the database now holds.
    connect(&dialogs::BackupRestores::instance(), &dialogs::BackupRestores::restored_unheard, this,
            core::guard_entry(lcDock(), "restore of a closed window", [this](const core::DatabaseManager *db) {
                if (db == m_db.get())
                    _on_backup_restored();
            }));
}

QMenu *KestruneDock::_build_backup_menu()
{
    auto owned = std::make_unique<SmoothMenu>(this);
    SmoothMenu *menu = owned.get();
    menu->setStyleSheet(QString::fromLatin1(kBackupMenuStyle));
    const auto add = [this, menu](const QString &text, const char *where, auto &&action) {
        connect(menu->addAction(text), &QAction::triggered, this, core::guard_entry(lcDock(), where, action));
    };
    add(QString::fromUtf8("\u2728 Choose Predefined Workspaces..."), "backup menu presets",
        [this] { _open_workspace_presets_dialog(); });
    menu->addSeparator();
    // The action's checked flag is not a preselection.
    add(QString::fromUtf8("\U0001F4E4 Share / Export Workspaces (.kestrune)..."), "backup menu export",
        [this] { _export_workspaces_kestrune(); });
    add(QString::fromUtf8("\U0001F4E5 Import Workspaces (.kestrune)..."), "backup menu import",
        [this] { _import_workspaces_kestrune(); });
    menu->addSeparator();
    add(escape_mnemonic(core::t(QStringLiteral("backup.menu_item"), QStringLiteral("Backup & Restore..."))),
        "backup menu manager", [this] { _open_backup_manager(); });
    return owned.release();
}

void KestruneDock::_open_backup_menu()
{
    QMenu *menu = _build_backup_menu();
    _exec_menu_below_dock(menu, mapToGlobal(QPoint(width() - kBackupMenuRightInset, 0)).x());
}

bool KestruneDock::_open_workspace_presets_dialog()
{
    const QPointer<KestruneDock> self(this);
    const int result = run_and_delete(new dialogs::WorkspacePresetsDialog(m_db, window()), [](auto &) {});
    if (!self || result != QDialog::Accepted)
        return false;
    m_active_workspace = m_engine->get_active_workspace();
    try {
        // Only the x: a saved height on the screen stays in force.
        m_db->delete_settings({QStringLiteral("dock_pos_x")});
    } catch (const std::exception &) {
        // Rolled back and logged; the dock keeps its old place.
    }
    refresh_dock();
    Q_EMIT workspaces_changed();
    if (m_active_workspace.id)
        Q_EMIT workspace_switched(*m_active_workspace.id);
    return true;
}

void KestruneDock::_export_workspaces_kestrune(std::optional<QList<qint64>> preselected_ids)
{
    const QPointer<KestruneDock> self(this);
    QList<qint64> ids;
    QString suggested;
    const int result = run_and_delete(
        new dialogs::ExportWorkspacesDialog(m_engine->list_workspaces(), preselected_ids, window()),
        [&](dialogs::ExportWorkspacesDialog &dialog) {
            ids = dialog.get_selected_workspace_ids();
            suggested = dialog.suggested_filename();
        });
    if (!self || result != QDialog::Accepted || ids.isEmpty())
        return;
    QString path = prompts().save_file(this, QStringLiteral("Export Kestrune Workspaces (.kestrune)"),
                                       documents_folder() + QLatin1Char('/') + suggested,
                                       QStringLiteral("Kestrune Workspace (*.kestrune)"));
    if (!self || path.isEmpty())
        return;
    if (!path.endsWith(kWorkspaceSuffix, Qt::CaseInsensitive))
        path += kWorkspaceSuffix;
    // Every item of every chosen workspace is read and written: on the
    // worker, with its own connection.
    auto *work = new WorkInProgress(this, QStringLiteral("Exporting workspaces..."));
    backup_worker().run(
        this,
        [db = m_db, path, ids]() -> std::any {
            return export_reported(lcDock(), [&] { return core::BackupManager(db).export_workspaces_kestrune(path, ids); });
        },
        work->finishing([this, path, count = ids.size()](const std::any &written) {
            if (answered_true(written))
                prompts().information(this, QStringLiteral("Workspaces Exported"),
                                      plain_prompt_text(QStringLiteral("Exported ") + QString::number(count)
                                                        + QStringLiteral(" workspace(s) to:\n") + path));
            else
                prompts().critical(this, QStringLiteral("Export Failed"),
                                   QStringLiteral("Failed to export workspace file."));
        }));
}

void KestruneDock::_import_workspaces_kestrune()
{
    const QPointer<KestruneDock> self(this);
    const QString path = prompts().open_file(
        this, QStringLiteral("Select Kestrune Workspace File"), documents_folder(),
        QStringLiteral("Kestrune Workspace (*.kestrune);;JSON Backup (*.json);;All Files (*.*)"));
    if (!self || path.isEmpty())
        return;
    // Picked in the dialog or not, a file on another machine is never read:
    // an unreachable server would hold the reader.
    if (core::is_network_path(path)) {
        prompts().critical(this, QStringLiteral("Import Failed"),
                           plain_prompt_text(QStringLiteral("Could not read any valid workspaces from:\n") + path
                                             + QStringLiteral("\n\nFiles on another computer are not imported.")));
        if (self)
            Q_EMIT import_file_handled(false);
        return;
    }
    open_import_workspace_dialog(path);
}

void KestruneDock::open_import_workspace_dialog(const QString &file_path)
{
    // Read, analysed and laid out for the review on the reader's worker,
    // with a connection of its own. A large file takes a while: the bar
    // says how far it got and Cancel stops the worker.
    auto watch = std::make_shared<core::WorkWatch>();
    auto *work = new WorkInProgress(this, QStringLiteral("Reading workspace file..."));
    work->allow_cancel([this, watch] {
        watch->stop();
        Q_EMIT import_file_handled(false);
    });
    m_import_reader->read(
        file_path, this,
        work->finishing([this](const QString &path, const core::ImportRead &read) { _review_import(path, read); }),
        [db = m_db, watch](const QString &path, core::ImportRead &read) {
            dialogs::prepare_import_review(db, path, read, watch.get());
        },
        watch, [work = QPointer<WorkInProgress>(work)](int percent) {
            if (work)
                work->set_percent(percent);
        });
}

void KestruneDock::_review_import(const QString &file_path, const core::ImportRead &read)
{
    const QPointer<KestruneDock> self(this);
    if (!read.document && !read.prepared.has_value())
        core::log_import_read_failure(read, file_path, core::ImportFileKind::Workspace);
    // Shared with the window and then with the apply: never copied.
    const std::shared_ptr<dialogs::ImportReview> review = dialogs::prepared_import_review(read);
    if (!review || review->diffs().isEmpty()) {
        prompts().critical(this, QStringLiteral("Import Failed"),
                           plain_prompt_text(QStringLiteral("Could not read any valid workspaces from:\n") + file_path
                                             + refusal_suffix(read)));
        if (self)
            Q_EMIT import_file_handled(false);
        return;
    }
    // The boxes stay in the review: the worker reads the selections from
    // it, a map of every workspace of the file.
    const int result = run_and_delete(new dialogs::ImportWorkspaceDialog(review, file_name_of(file_path), window()),
                                      [](dialogs::ImportWorkspaceDialog &) {});
    if (!self)
        return;
    if (result != QDialog::Accepted) {
        Q_EMIT import_file_handled(false);
        return;
    }
    // Written in one transaction on the worker, with its own connection;
    // the bar moves meanwhile and the outcome comes back here.
    auto *work = new WorkInProgress(this, QStringLiteral("Importing workspaces..."));
    backup_worker().run(
        this,
        [db = m_db, review]() -> std::any {
            return core::BackupManager(db).apply_kestrune_import(review->diffs(), review->selections());
        },
        work->finishing([this](const std::any &applied) { _finish_import(answered_true(applied)); }));
}

void KestruneDock::_finish_import(bool applied)
{
    const QPointer<KestruneDock> self(this);
    if (!applied) {
        prompts().critical(this, QStringLiteral("Import Failed"),
                           QStringLiteral("An error occurred while importing workspaces."));
        if (self)
            Q_EMIT import_file_handled(false);
        return;
    }
    m_active_workspace = m_engine->get_active_workspace();
    refresh_dock();
    Q_EMIT workspaces_changed();
    Q_EMIT backup_restored();
    Q_EMIT import_file_handled(true);
}

void KestruneDock::_open_backup_manager()
{
    const QPointer<dialogs::BackupManagerDialog> dialog = new dialogs::BackupManagerDialog(m_db, window());
    connect(dialog, &dialogs::BackupManagerDialog::backup_restored, this,
            core::guard_entry(lcDock(), "backup manager restore", [this] { _on_backup_restored(); }));
    // Also when running it fails; a dialog that went with the dock is gone.
    const auto release = qScopeGuard([dialog] {
        if (dialog)
            dialog->deleteLater();
    });
    dialogs::run_modal(*dialog);
}

void KestruneDock::_on_backup_restored()
{
    refresh_dock();
    Q_EMIT workspaces_changed();
    Q_EMIT backup_restored();
}

void KestruneDock::_export_backup()
{
    const QPointer<KestruneDock> self(this);
    // Used as chosen: no suffix is added.
    const QString path = prompts().save_file(this, QStringLiteral("Export Kestrune Backup"),
                                             core::get_backups_dir() + QStringLiteral("/kestrune_backup.json"),
                                             QStringLiteral("JSON Backup (*.json)"));
    if (!self || path.isEmpty())
        return;
    // The whole database is read and written out: on the worker.
    auto *work = new WorkInProgress(this, QStringLiteral("Saving backup..."));
    backup_worker().run(
        this,
        [db = m_db, path]() -> std::any {
            return export_reported(lcDock(), [&] { return core::BackupManager(db).export_backup_json(path); });
        },
        work->finishing([this, path](const std::any &written) {
            if (answered_true(written))
                prompts().information(this, QStringLiteral("Backup Successful"),
                                      plain_prompt_text(QStringLiteral("Backup exported to:\n") + path));
            else
                prompts().critical(this, QStringLiteral("Backup Failed"),
                                   QStringLiteral("Failed to export backup file."));
        }));
}

void KestruneDock::_import_backup()
{
    const QPointer<KestruneDock> self(this);
    const QString path = prompts().open_file(this, QStringLiteral("Select Kestrune Backup File"),
                                             core::get_backups_dir(), QStringLiteral("JSON Backup (*.json)"));
    if (!self || path.isEmpty())
        return;
    const auto answer = prompts().question(
        this, QStringLiteral("Confirm Restore"),
        QStringLiteral("Restoring will import the saved workspaces, desktop item positions, and wallpapers.\n"
                       "Your physical files and installed apps on disk will NOT be touched.\n\nProceed?"),
        QMessageBox::Yes | QMessageBox::No);
    if (!self || answer != QMessageBox::Yes)
        return;
    // Read and restored on the reader's worker; the outcome comes back here.
    auto *work = new WorkInProgress(this, QStringLiteral("Restoring backup..."));
    m_import_reader->read(
        path, this,
        work->finishing([this](const QString &read_path, const core::ImportRead &read) {
            const QPointer<KestruneDock> self(this);
            const bool restored = _restore_backup(read_path, read);
            if (self)
                Q_EMIT import_file_handled(restored);
        }),
        [db = m_db](const QString &read_path, core::ImportRead &read) {
            // A file picked from anywhere is someone else's until shown otherwise.
            read.prepared = core::BackupManager(db).import_backup_document(*read.document, read_path,
                                                                           {.from_outside = true});
            read.document.reset();
        });
}

bool KestruneDock::_restore_backup(const QString &path, const core::ImportRead &read)
{
    const QPointer<KestruneDock> self(this);
    if (!read.document && !read.prepared.has_value())
        core::log_import_read_failure(read, path, core::ImportFileKind::Backup);
    const bool restored = read.prepared.has_value()
                              ? std::any_cast<bool>(read.prepared)
                              : read.document && m_backup_mgr->import_backup_document(*read.document, path,
                                                                                      {.from_outside = true});
    if (!restored) {
        // Our own sentences only: no markup to guard against.
        prompts().critical(this, QStringLiteral("Restore Failed"),
                           QStringLiteral("Could not restore backup from this file.") + refusal_suffix(read));
        return false;
    }
    prompts().information(this, QStringLiteral("Restore Successful"),
                          QStringLiteral("Workspaces and desktop layouts restored!"));
    if (!self)
        return true;
    refresh_dock();
    Q_EMIT workspaces_changed();
    Q_EMIT backup_restored();
    return true;
}

} // namespace kestrune::ui
