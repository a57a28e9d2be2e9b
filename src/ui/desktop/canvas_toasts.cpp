// The canvas's toast front, the tray, the file-change popover, the target
// watcher and the relink workflows.

#include "ui/desktop/canvas.h"

#include "core/database.h"
#include "core/engine.h"
#include "core/entry_guard.h"
#include "core/i18n.h"
#include "core/netpath.h"
#include "core/target_sync.h"
#include "core/textnum.h"
#include "ui/desktop/canvas_toast.h"
#include "ui/desktop/dock.h"
#include "ui/desktop/file_change_ui.h"
#include "ui/import_trust.h"
#include "ui/prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QSystemTrayIcon>

using namespace kestrune;

namespace {

constexpr int kToastBottomGap = 120;

} // namespace

void KestruneCanvas::show_toast(const QString &title, const QString &message,
                                const ui::desktop::ShowToastOptions &options)
{
    QList<ToastAction> actions;
    if (options.actions) {
        actions = *options.actions;
    } else if (options.on_action) {
        actions << ToastAction{options.action_text, options.on_action};
    }
    // Dismissing a toast by its file-change event arrives with the
    // file-change notices (event_id, event_path).
    m_toast->show_message(title, message, actions, options.timeout_ms, options.severity);
    m_toast->adjustSize();
    m_toast->move((width() - m_toast->width()) / 2, height() - m_toast->height() - kToastBottomGap);
    m_toast->raise();
}

QString KestruneCanvas::toast_text() const
{
    if (m_toast->isHidden())
        return QString();
    const QString message = m_toast->message_text();
    return message.isEmpty() ? m_toast->title_text() : m_toast->title_text() + QLatin1Char('\n') + message;
}

bool KestruneCanvas::dismiss_toast_for_event(qint64, const QString &)
{
    // Toasts carry no file-change event yet.
    return false;
}

QSystemTrayIcon *KestruneCanvas::tray_icon() const
{
    return m_tray;
}

void KestruneCanvas::set_tray_icon(QSystemTrayIcon *tray)
{
    // The file-change notifier shows its tray messages through this icon
    // once it has notices.
    m_tray = tray;
}

void KestruneCanvas::on_tray_notification_clicked()
{
    switch_to_virtual_desktop();
    show();
    raise();
    activateWindow();
    open_file_changes_popover();
}

void KestruneCanvas::open_file_changes_popover()
{
    if (!m_history_popover)
        m_history_popover = new ui::desktop::FileChangeHistoryPopover(this);
    QPoint anchor = mapToGlobal(QPoint(width() / 2, 0));
    if (m_dock && m_dock->isVisible())
        anchor = m_dock->mapToGlobal(QPoint(m_dock->width() / 2, m_dock->height()));
    _history_popover()->show_at(anchor);
}

void KestruneCanvas::_start_target_watcher()
{
    m_watcher_started = true;
    _sync_target_watcher();
    try {
        m_target_sync->start_startup_reconcile();
    } catch (const std::exception &error) {
        qCWarning(lcCanvas).noquote() << "Startup reconcile skipped:" << error.what();
    }
}

void KestruneCanvas::_sync_target_watcher()
{
    try {
        m_target_sync->sync_watched_paths();
    } catch (const std::exception &error) {
        qCDebug(lcCanvas).noquote() << "Could not sync target watcher:" << error.what();
    }
}

void KestruneCanvas::switch_and_flash_item(const QString &, const QString &, const QString &)
{
    // Arrives with the file-change notices.
}

int KestruneCanvas::relink_missing_to_candidate(const QString &, const QString &)
{
    // Arrives with the relink workflow.
    return 0;
}

bool KestruneCanvas::locate_and_relink_path(const QString &old_path, const ui::desktop::RelinkOptions &options)
{
    const QString old_target = textnum::strip(old_path);
    if (old_target.isEmpty())
        return false;
    QString name = options.item_name;
    if (name.isEmpty())
        name = m_engine->get_item_locations(old_target).primary_name;
    // The picker opens at the nearest folder of the old path that is still
    // there: the target usually moved only a little way.
    // A share is not looked at: an unreachable server would stall here.
    QString start = QDir::homePath();
    if (!core::is_network_path(old_target)) {
        QString folder = QFileInfo(old_target).absolutePath();
        while (!QFileInfo(folder).isDir() && QFileInfo(folder).absolutePath() != folder)
            folder = QFileInfo(folder).absolutePath();
        if (QFileInfo(folder).isDir())
            start = folder;
    }
    const QString caption = core::t(QStringLiteral("sync.locate_title"), QStringLiteral("Locate {name}"),
                                    {{QStringLiteral("name"), name}});
    const bool pick_folder = options.is_folder_hint.value_or(false) && !options.is_app_hint;
    const QString chosen = pick_folder ? ui::prompts().existing_folder(this, caption, start)
                                       : ui::prompts().open_file(this, caption, start);
    const QString new_target = textnum::strip(chosen);
    // A location on another machine is never relinked to: every later
    // launch, watch and fingerprint of it would reach out to that machine.
    if (new_target.isEmpty() || core::is_network_path(new_target))
        return false;

    m_target_sync->mark_self_change(new_target);
    const core::RetargetResult result = m_engine->retarget_path_detailed(old_target, new_target);
    if (result.changed == 0 && options.fallback_item_id)
        m_engine->update_desktop_item(*options.fallback_item_id, std::nullopt, new_target);
    // An imported target the user has not agreed to run stays unagreed
    // under its new path.
    ui::move_untrusted_marks(*m_db, old_target, new_target);
    load_workspace_icons(true);
    return true;
}

void KestruneCanvas::handle_uninstalled_app_click(const DesktopItem &item)
{
    const QString target = textnum::strip(item.target_path);
    const bool auto_remove = m_db->get_setting(QStringLiteral("auto_remove_uninstalled_apps"), QStringLiteral("false"))
                             == QStringLiteral("true");
    if (m_file_notifier && auto_remove) {
        const QVariantMap payload{{QStringLiteral("locations"), m_engine->get_item_locations(target).to_variant_map()}};
        m_file_notifier->handle_sync_event(QStringLiteral("app_uninstalled"), target, QString(), payload);
        return;
    }

    enum Choice { Remove, Locate, Keep };
    const QList<ui::PromptChoice> choices{
        {core::t(QStringLiteral("sync.btn_remove_icon"), QStringLiteral("Remove icon")), QMessageBox::DestructiveRole},
        {core::t(QStringLiteral("sync.btn_locate"), QStringLiteral("Locate\u2026")), QMessageBox::ActionRole},
        {core::t(QStringLiteral("sync.btn_keep"), QStringLiteral("Keep")), QMessageBox::RejectRole},
    };
    const ui::ChoiceAnswer answer = ui::prompts().choice(
        this, QMessageBox::Warning,
        core::t(QStringLiteral("sync.app_uninstalled_title"), QStringLiteral("Program May Be Uninstalled")),
        core::t(QStringLiteral("sync.app_uninstalled_msg"),
                QStringLiteral("{name} can't be found \u2014 it may have been uninstalled."),
                {{QStringLiteral("name"), item.name}}),
        choices);
    if (!answer.choice)
        return;
    switch (*answer.choice) {
    case Remove:
        m_engine->resolve_file_change_events_for_path(target);
        if (item.id)
            _on_item_deleted(*item.id);
        break;
    case Locate:
        locate_and_relink_path(target, {.is_folder_hint = std::nullopt,
                                        .is_app_hint = true,
                                        .expected_dna = item.dna,
                                        .item_name = item.name,
                                        .fallback_item_id = item.id});
        break;
    case Keep:
        m_engine->silence_missing_item(target);
        if (m_file_notifier)
            m_file_notifier->emit_badge_count();
        break;
    default:
        break;
    }
}

bool KestruneCanvas::_maybe_offer_dna_relink(const QString &)
{
    // Arrives with the relink workflow.
    return false;
}

void KestruneCanvas::_cleanup_missing_items_in_workspace()
{
    // Arrives with the relink workflow.
}

ui::desktop::FileChangeHistoryPopover *KestruneCanvas::_history_popover() const
{
    return static_cast<ui::desktop::FileChangeHistoryPopover *>(m_history_popover.data());
}
