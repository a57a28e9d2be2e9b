// The Backup & Restore card of the troubleshooting category: a header row
// with the summary of the saved backups, and a drawer with a notice line,
// the three newest backups and an import link. Writing, reading and
// merging a backup scale with the user's data and run on a worker (a
// restore on one that outlives the window, so that it is announced even when
// the window has closed); only their outcomes come back here.

#include "ui/dialogs/settings/dock_settings_dialog.h"

#include "base/entry_guard.h"
#include "core/sharing/backup.h"
#include "core/sharing/backup_folder.h"
#include "core/sharing/backup_json.h"
#include "core/text/i18n.h"
#include "core/storage/owned_worker.h"
#include "ui/common.h"
#include "ui/dialogs/sharing/backup_restores.h"
#include "ui/dialogs/sharing/kept_colours.h"
#include "ui/dialogs/settings/settings_backup_looks.h"
#include "ui/icons/icons.h"
#include "ui/prompts.h"
#include "ui/widgets/smooth_corners.h"
#include "ui/work_in_progress.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrune::ui::dialogs {

namespace {

QString bk_card_text(const char *key, const char *default_text)
{
    return core::t(QString::fromLatin1(key), QString::fromUtf8(default_text));
}

QString with_placeholder(QString text, QLatin1StringView placeholder, const QString &value)
{
    return text.replace(placeholder, value);
}

QPixmap bk_icon(const char *key, const char *colour)
{
    return render_svg_icon(QString::fromLatin1(key), QString::fromLatin1(colour), 16).pixmap(16, 16);
}

} // namespace

void DockSettingsDialog::_build_troubleshooting_backup_card()
{
    m_bk_worker = new core::OwnedWorker(this);
    QFrame *card = _make_card(QStringLiteral("troubleshooting"), QStringLiteral("backup restore import snapshots json"),
                              false);
    auto *outer = new QVBoxLayout(card);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    bk_header_row = new QFrame(card);
    bk_header_row->setObjectName(QStringLiteral("stRow"));
    bk_header_row->setCursor(Qt::PointingHandCursor);
    bk_header_row->installEventFilter(this);
    auto *header = new QHBoxLayout(bk_header_row);
    header->setContentsMargins(14, 11, 14, 11);
    header->setSpacing(12);
    auto *icon = new QLabel(bk_header_row);
    icon->setObjectName(QStringLiteral("stIcon"));
    icon->setFixedSize(18, 18);
    icon->setPixmap(render_svg_icon(QStringLiteral("cloud_sync"), QStringLiteral("#60A5FA"), 16).pixmap(16, 16));
    header->addWidget(icon, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto *title = new QLabel(bk_card_text("backup.title", "Backup & Restore"), bk_header_row);
    title->setObjectName(QStringLiteral("stCardTitle"));
    texts->addWidget(title);
    lbl_bk_summary = new QLabel(bk_header_row);
    lbl_bk_summary->setObjectName(QStringLiteral("stCardDesc"));
    lbl_bk_summary->setTextFormat(Qt::PlainText);
    texts->addWidget(lbl_bk_summary);
    header->addLayout(texts, 1);
    btn_inline_backup_now = new QPushButton(escape_mnemonic(bk_card_text("backup.btn_backup_short", "Back up")),
                                            bk_header_row);
    btn_inline_backup_now->setObjectName(QStringLiteral("stBtnSec"));
    btn_inline_backup_now->setFixedHeight(28);
    btn_inline_backup_now->setCursor(Qt::PointingHandCursor);
    connect(btn_inline_backup_now, &QPushButton::clicked, this,
            core::guard_entry(lcSettingsDlg(), "settings back up", [this] { _on_inline_create_backup(); }));
    header->addWidget(btn_inline_backup_now, 0, Qt::AlignVCenter);
    lbl_bk_chev = new QLabel(bk_header_row);
    lbl_bk_chev->setObjectName(QStringLiteral("stIcon"));
    lbl_bk_chev->setFixedSize(16, 16);
    lbl_bk_chev->setPixmap(bk_icon("chevron_down", "#94A3B8"));
    header->addWidget(lbl_bk_chev, 0, Qt::AlignVCenter);
    outer->addWidget(bk_header_row);

    bk_drawer = new QFrame(card);
    bk_drawer->setObjectName(QStringLiteral("bkDrawer"));
    bk_drawer->hide();
    auto *drawer = new QVBoxLayout(bk_drawer);
    drawer->setContentsMargins(0, 0, 0, 0);
    drawer->setSpacing(0);
    lbl_bk_notice = new QLabel(bk_drawer);
    lbl_bk_notice->setWordWrap(true);
    lbl_bk_notice->setTextFormat(Qt::PlainText);
    lbl_bk_notice->hide();
    drawer->addWidget(lbl_bk_notice);
    _bk_rows_container = new QWidget(bk_drawer);
    _bk_rows_container->setObjectName(QStringLiteral("stRow"));
    _bk_rows_layout = new QVBoxLayout(_bk_rows_container);
    _bk_rows_layout->setContentsMargins(0, 0, 0, 0);
    _bk_rows_layout->setSpacing(0);
    drawer->addWidget(_bk_rows_container);
    auto *foot = new QFrame(bk_drawer);
    foot->setObjectName(QStringLiteral("stDrawerFoot"));
    auto *foot_lay = new QHBoxLayout(foot);
    foot_lay->setContentsMargins(14, 7, 14, 8);
    foot_lay->setSpacing(8);
    btn_inline_import_backup = new QPushButton(escape_mnemonic(bk_card_text("backup.import_backup", "Import backup")), foot);
    btn_inline_import_backup->setObjectName(QStringLiteral("stLinkBtn"));
    btn_inline_import_backup->setIcon(render_svg_icon(QStringLiteral("folder"), QStringLiteral("#60A5FA"), 14));
    btn_inline_import_backup->setIconSize(QSize(14, 14));
    btn_inline_import_backup->setFlat(true);
    btn_inline_import_backup->setCursor(Qt::PointingHandCursor);
    connect(btn_inline_import_backup, &QPushButton::clicked, this,
            core::guard_entry(lcSettingsDlg(), "settings import backup", [this] { _on_inline_import_backup(); }));
    foot_lay->addWidget(btn_inline_import_backup);
    foot_lay->addStretch();
    drawer->addWidget(foot);
    outer->addWidget(bk_drawer);
}

bool DockSettingsDialog::eventFilter(QObject *watched, QEvent *event)
{
    const bool header = watched == bk_header_row || watched == reset_header_row;
    if (!header || event->type() != QEvent::MouseButtonPress)
        return QDialog::eventFilter(watched, event);
    if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        core::guarded(lcSettingsDlg(), "settings drawer", [&] {
            if (watched == bk_header_row)
                _toggle_bk_drawer();
            else
                _toggle_reset_drawer();
        });
    }
    return true;
}

void DockSettingsDialog::_toggle_bk_drawer(std::optional<bool> expand)
{
    const bool open = expand.value_or(bk_drawer->isHidden());
    if (open && !_bk_rows_built)
        _refresh_inline_backups(false);
    bk_drawer->setVisible(open);
    lbl_bk_chev->setPixmap(open ? bk_icon("chevron_up", "#E2E8F0") : bk_icon("chevron_down", "#94A3B8"));
    if (!open)
        return;
    if (factory_reset_drawer && !factory_reset_drawer->isHidden())
        _toggle_reset_drawer(false);
    if (isVisible())
        smooth_corners(this, true);
}

void DockSettingsDialog::_set_bk_notice(const QString &message, bool error)
{
    if (message.isEmpty()) {
        lbl_bk_notice->hide();
        return;
    }
    lbl_bk_notice->setStyleSheet(
        kept_colours(error ? settings_backup_looks::kNoticeError : settings_backup_looks::kNoticeSuccess));
    lbl_bk_notice->setText(message);
    lbl_bk_notice->show();
}

void DockSettingsDialog::_refresh_inline_backups(bool summary_only)
{
    // Listing reads only the folder's entries, never a file's content.
    const QList<core::SavedBackupInfo> backups = core::list_saved_backups(std::nullopt, _get_backups_dir(false));
    lbl_bk_summary->setText(
        backups.isEmpty()
            ? bk_card_text("backup.empty_short", "No backups saved yet")
            : with_placeholder(with_placeholder(bk_card_text("backup.summary_fmt", "{count} snapshots · Latest {latest}"),
                                                QLatin1StringView("{count}"), QString::number(backups.size())),
                               QLatin1StringView("{latest}"), backups.first().display_time));
    if (summary_only) {
        _bk_rows_built = false;
        return;
    }
    // The click that asked for this refresh may come from one of these
    // rows: they go at the next turn of the event loop, never now.
    for (QWidget *row : std::as_const(_bk_row_widgets)) {
        _bk_rows_layout->removeWidget(row);
        row->hide();
        row->setParent(nullptr);
        row->deleteLater();
    }
    _bk_row_widgets.clear();
    _bk_rows_built = true;
    if (backups.isEmpty()) {
        auto *empty = new QLabel(bk_card_text("backup.empty", "No backups saved in Kestrune Backups yet."),
                                 _bk_rows_container);
        empty->setStyleSheet(kept_colours(settings_backup_looks::kEmpty));
        _bk_rows_layout->addWidget(empty);
        _bk_row_widgets.append(empty);
        return;
    }
    for (qsizetype index = 0; index < std::min<qsizetype>(3, backups.size()); ++index) {
        QFrame *row = _build_inline_backup_row(backups.at(index), index == 0, index > 0);
        _bk_rows_layout->addWidget(row);
        _bk_row_widgets.append(row);
    }
}

void DockSettingsDialog::set_bk_busy(bool busy)
{
    _bk_busy = busy;
    btn_inline_backup_now->setEnabled(!busy);
    btn_inline_import_backup->setEnabled(!busy);
}

WorkInProgress *DockSettingsDialog::begin_bk_work()
{
    return new WorkInProgress(this, QString(), [this](bool busy) { set_bk_busy(busy); });
}

void DockSettingsDialog::_on_inline_create_backup()
{
    if (_bk_busy)
        return;
    WorkInProgress *work = begin_bk_work();
    const QString folder = _get_backups_dir(false);
    // The whole database is read and written out: on the worker, with that
    // thread's own connection. A folder that cannot be made fails there
    // like a file that cannot be written.
    m_bk_worker->run(
        this,
        [db = db, folder]() -> std::any {
            if (!QDir().mkpath(folder))
                return std::optional<QString>();
            return core::create_auto_backup(db, QStringLiteral("kestrune_backup"), folder);
        },
        work->finishing([this](const std::any &result) {
            const auto *path = std::any_cast<std::optional<QString>>(&result);
            _toggle_bk_drawer(true);
            _refresh_inline_backups();
            if (path && *path)
                _set_bk_notice(with_placeholder(bk_card_text("backup.saved_msg", "Saved backup ({name})."),
                                                QLatin1StringView("{name}"), QFileInfo(**path).fileName()));
            else
                _set_bk_notice(bk_card_text("backup.save_failed", "Failed to save backup."), true);
            Q_EMIT bk_action_finished();
        }));
}

void DockSettingsDialog::_do_inline_restore(const QString &backup_path, const QString &display_label)
{
    start_inline_restore(backup_path, display_label, {});
}

void DockSettingsDialog::start_inline_restore(const QString &backup_path, const QString &display_label,
                                              const core::RestoreOptions &options)
{
    if (_bk_busy)
        return;
    WorkInProgress *work = begin_bk_work();
    BackupRestores::instance().restore(
        db, backup_path, options, this,
        work->finishing([this, display_label](bool restored) { finish_inline_restore(restored, display_label); }));
}

void DockSettingsDialog::finish_inline_restore(bool restored, const QString &display_label)
{
    if (restored) {
        const QPointer<DockSettingsDialog> self(this);
        Q_EMIT backup_restored();
        if (!self)
            return;
        _refresh_inline_backups();
        _set_bk_notice(with_placeholder(bk_card_text("backup.restored_msg", "Restored backup ({time})."),
                                        QLatin1StringView("{time}"), display_label));
    } else {
        _set_bk_notice(bk_card_text("backup.restore_failed_body", "Could not restore backup from this file."), true);
    }
    Q_EMIT bk_action_finished();
}

void DockSettingsDialog::_do_inline_delete(const core::SavedBackupInfo &info)
{
    if (_bk_busy)
        return;
    // Only an entry of this window's own folder is ever removed.
    if (const std::optional<QString> refused = core::delete_saved_backup(info.path, _get_backups_dir(false))) {
        _set_bk_notice(*refused, true);
        return;
    }
    _refresh_inline_backups();
    _set_bk_notice(with_placeholder(bk_card_text("backup.deleted_msg", "Deleted backup ({time})."),
                                    QLatin1StringView("{time}"), info.display_time));
}

void DockSettingsDialog::_on_inline_import_backup()
{
    if (_bk_busy)
        return;
    const QString folder = _get_backups_dir(false);
    if (!QDir().mkpath(folder)) {
        qCWarning(lcSettingsDlg).noquote() << QStringLiteral("Could not create the backups folder: ") + folder;
        return;
    }
    const QPointer<DockSettingsDialog> self(this);
    const QString path = prompts().open_file(this, bk_card_text("backup.browse_dialog_title", "Select Kestrune Backup File"),
                                             folder, QStringLiteral("JSON Backup (*.json)"));
    if (!self || path.isEmpty())
        return;
    // A file from anywhere is someone else's until shown otherwise.
    start_inline_restore(path, QFileInfo(path).fileName(), {.from_outside = true});
}

} // namespace kestrune::ui::dialogs
