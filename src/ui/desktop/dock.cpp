#include "ui/desktop/dock.h"

#include "core/database.h"
#include "core/engine.h"
#include "core/entry_guard.h"
#include "platform/native/x11_window_layer.h"
#include "ui/desktop/canvas.h"
#include "ui/desktop/canvas_screens.h"
#include "ui/liquid_glass.h"
#include "ui/desktop/dock_log.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

#include <algorithm>

namespace kestrune::ui {

Q_LOGGING_CATEGORY(lcDock, "kestrune.ui.desktop.dock")

namespace {

const QString kAlwaysOnTopKey = QStringLiteral("dock_always_on_top");
const QString kWinDBehaviorKey = QStringLiteral("win_d_behavior");

} // namespace

KestruneDock::KestruneDock(std::shared_ptr<core::DatabaseManager> db_manager, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_db_manager(std::move(db_manager))
    , m_engine(std::make_unique<core::VirtualEngine>(m_db_manager))
{
    setObjectName(QStringLiteral("KestruneDock"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    // The dock comes and goes with the desktop; it never takes the focus
    // away from the window the user works in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_always_on_top = m_db_manager->get_setting(kAlwaysOnTopKey) == QStringLiteral("true");
    load_auto_hide_setting();
    if (const auto id = m_engine->get_active_workspace().id)
        m_current_workspace_id = *id;
    build_bar();
    refresh_dock();
}

KestruneDock::~KestruneDock() = default;

::KestruneCanvas *KestruneDock::canvas() const
{
    return m_canvas;
}

void KestruneDock::set_canvas(::KestruneCanvas *canvas)
{
    m_canvas = canvas;
}

void KestruneDock::set_virtual_desktop_visibility(bool visible)
{
    const bool changed = visible != m_virtual_visible;
    m_virtual_visible = visible;
    apply_toggle_state();
    // At start the dock is shown before the canvas and finds nothing behind
    // it; the canvas coming into view is the moment to look again.
    const bool missing_backdrop = visible && !m_backdrop && glass_theme();
    if (changed || missing_backdrop)
        refresh_backdrop(); // also restyles the buttons for the new glass
    else
        apply_looks();
}

bool KestruneDock::is_virtual_desktop_visible() const
{
    return m_virtual_visible;
}

void KestruneDock::set_changes_badge_count(int count)
{
    m_badge_count = std::max(0, count);
    apply_bell_state();
    fit_and_place();
}

int KestruneDock::changes_badge_count() const
{
    return m_badge_count;
}

void KestruneDock::select_workspace_by_id(qint64 workspace_id)
{
    if (!m_engine->get_workspace(workspace_id))
        return;
    m_engine->set_active_workspace(workspace_id);
    if (const auto id = m_engine->get_active_workspace().id)
        m_current_workspace_id = *id;
    set_virtual_desktop_visibility(true);
    Q_EMIT workspace_switched(workspace_id);
}

bool KestruneDock::toggle_always_on_top()
{
    m_always_on_top = !m_always_on_top;
    // A setting that cannot be written must not keep the window where it was.
    core::guarded(lcDock(), "KestruneDock::toggle_always_on_top", [this] {
        m_db_manager->set_setting(kAlwaysOnTopKey, m_always_on_top ? QStringLiteral("true") : QStringLiteral("false"));
    });
    apply_window_level();
    return m_always_on_top;
}

bool KestruneDock::always_on_top() const
{
    return m_always_on_top;
}

void KestruneDock::_toggle_dock_hotkey()
{
    if (isVisible()) {
        hide_on_purpose();
        return;
    }
    show();
    raise();
}

void KestruneDock::set_minimized_to_tray(bool in_tray)
{
    m_in_tray = in_tray;
}

bool KestruneDock::_is_minimized_to_tray() const
{
    return m_in_tray;
}

void KestruneDock::_on_wind_hotkey_detected()
{
    core::guarded(lcDock(), "KestruneDock::_on_wind_hotkey_detected", [this] {
        // The canvas applies the setting itself, knowing whether it is in
        // front or in the tray.
        if (m_canvas) {
            m_canvas->_on_wind_hotkey_detected();
            return;
        }
        if (m_db_manager->get_setting(kWinDBehaviorKey, QStringLiteral("preserve_virtual"))
            == QStringLiteral("switch_to_native"))
            switch_to_native_desktop();
    });
}

void KestruneDock::switch_to_native_desktop()
{
    // The canvas hides itself and reports the new state back to the dock.
    if (m_canvas) {
        m_canvas->switch_to_native_desktop();
        return;
    }
    if (!m_virtual_visible)
        return;
    set_virtual_desktop_visibility(false);
    Q_EMIT toggle_virtual_desktop();
}

int KestruneDock::expanded_height()
{
    return BAR_HEIGHT + (glass_theme() ? SHADOW_SPACE : 0);
}

void KestruneDock::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    core::guarded(lcDock(), "KestruneDock::showEvent", [this] {
        // A dock that is not on top stays in the normal layer, above the
        // canvas once that sits in the desktop layer; a "not on top" panel
        // hint now would put it below a canvas that is still a normal window.
        if (m_always_on_top)
            apply_window_level();
        refresh_backdrop();
    });
}

void KestruneDock::apply_window_level()
{
    // Stacking goes through the window manager's hints: changing window
    // flags on a shown window would unmap it.
    if (QWindow *window = windowHandle(); window && isVisible())
        platform::native::x11::set_floating_panel(window, m_always_on_top);
}

void KestruneDock::fit_and_place()
{
    // The canvas's screen source, so the dock and the canvas agree on it.
    const std::shared_ptr<desktop::CanvasScreens> screens = desktop::canvas_screens();
    const QObject *screen = screens->primary();
    const QRect area = screen ? screens->available_geometry(screen) : QRect(0, 0, 1920, 1080);
    if (QLayout *row = m_capsule->layout())
        row->activate();
    const int wanted = m_capsule->sizeHint().width();
    const int width = std::max(1, std::min(wanted, area.width() - 20));
    setFixedSize(width, expanded_height());
    m_capsule->setFixedSize(width, BAR_HEIGHT);
    const int x = area.left() + std::max(10, (area.width() - width) / 2);
    const int y = area.top() + MENU_BAR_GAP;
    move(x, y);
}

} // namespace kestrune::ui
