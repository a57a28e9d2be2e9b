// The canvas's toast front, the tray, the file-change popover, the target
// watcher and the relink workflows.

#include "ui/desktop/canvas.h"

#include "core/entry_guard.h"
#include "core/target_sync.h"
#include "ui/desktop/canvas_toast.h"
#include "ui/desktop/dock.h"
#include "ui/desktop/file_change_ui.h"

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

bool KestruneCanvas::locate_and_relink_path(const QString &, const ui::desktop::RelinkOptions &)
{
    // Arrives with the relink workflow.
    return false;
}

void KestruneCanvas::handle_uninstalled_app_click(const DesktopItem &)
{
    // Arrives with the uninstalled-program workflow.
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
