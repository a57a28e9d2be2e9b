#include "ui/desktop/dock.h"

#include "core/database.h"

namespace kestrune::ui {

KestruneDock::KestruneDock(std::shared_ptr<core::DatabaseManager> db_manager, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_db_manager(std::move(db_manager))
{
    setObjectName(QStringLiteral("KestruneDock"));
}

KestruneDock::~KestruneDock() = default;

::KestruneCanvas *KestruneDock::canvas() const { return m_canvas; }
void KestruneDock::set_canvas(::KestruneCanvas *canvas) { m_canvas = canvas; }
void KestruneDock::set_virtual_desktop_visibility(bool visible) { m_virtual_visible = visible; }
bool KestruneDock::is_virtual_desktop_visible() const { return m_virtual_visible; }
void KestruneDock::set_changes_badge_count(int count) { m_badge_count = std::max(0, count); }
int KestruneDock::changes_badge_count() const { return m_badge_count; }
void KestruneDock::select_workspace_by_id(qint64 workspace_id) { Q_EMIT workspace_switched(workspace_id); }
void KestruneDock::refresh_dock() {}
bool KestruneDock::toggle_always_on_top()
{
    m_always_on_top = !m_always_on_top;
    return m_always_on_top;
}
bool KestruneDock::always_on_top() const { return m_always_on_top; }
void KestruneDock::_toggle_dock_hotkey() { setVisible(!isVisible()); }
void KestruneDock::set_minimized_to_tray(bool in_tray) { m_in_tray = in_tray; }
bool KestruneDock::_is_minimized_to_tray() const { return m_in_tray; }
void KestruneDock::_on_wind_hotkey_detected() {}
void KestruneDock::switch_to_native_desktop()
{
    if (m_virtual_visible)
        Q_EMIT toggle_virtual_desktop();
}

} // namespace kestrune::ui
