// The dock's side of the settings window: it previews the window's theme and
// density choices live, passes the fence-opacity slider on to the canvas,
// and re-reads and applies its own settings once the window saved them.

#include "ui/desktop/dock/dock.h"

#include "core/storage/database.h"
#include "base/entry_guard.h"
#include "ui/desktop/dock/shared/dock_capsule_frame.h"
#include "ui/desktop/dock/shared/dock_log.h"
#include "ui/desktop/fence/fence.h"
#include "ui/dialogs/settings/dock_settings_dialog.h"
#include "ui/modal_runner.h"
#include "ui/widgets/smooth_corners.h"
#include "ui/styles/palette.h"

#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

namespace kestrune::ui {

namespace {

const QString kTrue = QStringLiteral("true");
const QString kIconOnly = QStringLiteral("icon_only");

} // namespace

void KestruneDock::_open_dock_settings()
{
    QWidget *parent = window() ? window() : this;
    const QPointer<dialogs::DockSettingsDialog> dialog = new dialogs::DockSettingsDialog(m_db, parent);
    // Also when the run fails; a dialog that went with the dock is gone.
    const auto release = qScopeGuard([dialog] {
        if (dialog)
            dialog->deleteLater();
    });
    connect(dialog, &dialogs::DockSettingsDialog::theme_preview, this,
            core::guard_entry(lcDock(), "dock theme preview", [this](const QString &theme, const QString &density) {
                _preview_dock_theme(theme, density);
            }));
    // The canvas gets the percent as it is, at once.
    connect(dialog, &dialogs::DockSettingsDialog::fence_opacity_preview, this, &KestruneDock::fence_opacity_changed);
    connect(dialog, &dialogs::DockSettingsDialog::settings_applied, this,
            core::guard_entry(lcDock(), "dock settings applied", [this] { _on_settings_applied(); }));
    connect(dialog, &dialogs::DockSettingsDialog::backup_restored, this,
            core::guard_entry(lcDock(), "dock settings restore", [this] { _on_backup_restored(); }));
    const DockNestedLoop nested(this);
    dialogs::run_modal(*dialog);
}

void KestruneDock::_hold_sheet_for_settings_window()
{
    if (m_sheet_held_for)
        return;
    const auto windows = findChildren<dialogs::DockSettingsDialog *>(Qt::FindDirectChildrenOnly);
    if (windows.isEmpty())
        return;
    // The window carries the dock's tooltip and message-box rules itself, so
    // recolouring the dock's copy while it is open would only restyle all of
    // its widgets a second time; the dock's own widgets take the theme as
    // usual, and its sheet follows once the window is gone.
    m_sheet_held_for = windows.first();
    hold_own_sheet(this);
    // Queued: the window has left the dock's children only once its
    // destruction is over.
    connect(m_sheet_held_for, &QObject::destroyed, this,
            core::guard_entry(lcDock(), "dock sheet after settings",
                              [this] {
                                  if (!m_sheet_held_for)
                                      release_own_sheet(this);
                              }),
            Qt::QueuedConnection);
}

void KestruneDock::_preview_dock_theme(const QString &theme_key, const QString &density_mode)
{
    _hold_sheet_for_settings_window();
    switch_dock_theme(theme_key);
    const bool icon_only = density_mode == kIconOnly;
    if (icon_only == m_is_icon_only)
        return;
    m_is_icon_only = icon_only;
    refresh_dock();
}

void KestruneDock::_on_settings_applied()
{
    m_is_auto_hide_enabled = m_db->get_setting(QStringLiteral("dock_autohide"), QStringLiteral("false")) == kTrue;
    _sync_autohide_event_filter();
    if (m_is_auto_hide_enabled) {
        // The dock collapses by its own rules, not at once.
        m_edge_timer->start();
    } else {
        m_edge_timer->stop();
        expand_dock();
    }
    apply_saved_always_on_top();

    m_dock_theme = m_db->get_setting(QStringLiteral("dock_theme"), QStringLiteral("liquid_glass")).value_or(QString());
    m_dock_density = m_db->get_setting(QStringLiteral("dock_density"), QStringLiteral("standard")).value_or(QString());
    m_is_icon_only = m_dock_density == kIconOnly;
    m_is_lock_center_enabled = m_db->get_setting(QStringLiteral("dock_lock_center"), kTrue) == kTrue;
    _sync_drag_handle_lock_state();

    m_capsule->set_theme(m_dock_theme);
    if (styles::set_active_theme(m_dock_theme))
        retheme_all();
    refresh_dock();

    const std::optional<QString> opacity =
        m_db->get_setting(QStringLiteral("fence_opacity"), QString::number(desktop::DEFAULT_FENCE_OPACITY));
    Q_EMIT fence_opacity_changed(desktop::clamp_fence_opacity(opacity.value_or(QString())));
    Q_EMIT workspaces_changed();
}

void KestruneDock::apply_saved_always_on_top()
{
    const bool on_top = m_db->get_setting(QStringLiteral("dock_always_on_top"), QStringLiteral("false")) == kTrue;
    if (on_top == m_is_always_on_top)
        return;
    m_is_always_on_top = on_top;
    // Holds back the restore retries of the hide a flag change causes, and
    // shows the dock again unless it is in the tray.
    apply_stay_on_top_flag();
    _sync_win32_zorder();
}

} // namespace kestrune::ui
