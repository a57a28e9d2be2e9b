// The tray link and the file-change history popover under the dock's bell,
// and the hand-over of tracked targets to target sync.

#include "ui/desktop/canvas.h"

#include "core/target_sync.h"
#include "ui/desktop/dock.h"
#include "ui/desktop/file_change_ui.h"

#include <QSystemTrayIcon>

using namespace kestrune;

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

ui::desktop::FileChangeHistoryPopover *KestruneCanvas::_history_popover() const
{
    return static_cast<ui::desktop::FileChangeHistoryPopover *>(m_history_popover.data());
}
