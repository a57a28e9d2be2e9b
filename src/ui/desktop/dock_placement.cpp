// Where the dock stands: centred below the menu bar on the primary screen,
// or where the user dragged it, held inside the usable area; placed again
// when the screens change and when it is found inside the menu bar.

#include "ui/desktop/dock.h"

#include "core/database.h"
#include "core/entry_guard.h"
#include "ui/desktop/canvas_screens.h"
#include "ui/desktop/dock_geometry.h"
#include "ui/desktop/dock_log.h"

#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>

namespace kestrune::ui {

QRect KestruneDock::usable_area() const
{
    if (const QObject *screen = m_screens->primary())
        return m_screens->available_geometry(screen);
    // With no primary screen the placement still gets an area to work with, so callers need not
    // handle an empty result.
    return dock_geometry::FALLBACK_AREA;
}

void KestruneDock::reposition_in_parent(std::optional<int> target_width)
{
    // Setting the height and geometry below can deliver resize events at once. A call that comes
    // back in here meanwhile returns without effect, and its target_width is dropped, not queued.
    if (m_repositioning)
        return;
    m_repositioning = true;
    // Clears the flag on every way out. Were it left set after an exception, each later call would
    // return at the check above and the dock would stay where it is.
    struct Done
    {
        bool &flag;
        ~Done() { flag = false; }
    } done{m_repositioning};

    _watch_screen_for_menu_bar();
    dock_geometry::PlacementInput in;
    in.area = usable_area();
    in.width = dock_geometry::choose_width(target_width, maximumWidth(), width());
    in.expanded_height = _expanded_height();
    in.gap = _menu_bar_gap();
    in.collapsed = m_is_collapsed;
    in.lock_center = m_is_lock_center_enabled;
    // While the dock is locked to the centre, the stored position is not even read.
    if (!m_is_lock_center_enabled) {
        try {
            in.saved_x = dock_geometry::parse_saved_coordinate(m_db->get_setting(QStringLiteral("dock_pos_x")));
            in.saved_y = dock_geometry::parse_saved_coordinate(m_db->get_setting(QStringLiteral("dock_pos_y")));
        } catch (const std::exception &) {
            // The read of y can fail after x was already filled in. Clearing both keeps a lone
            // coordinate from a failed read out of the placement.
            in.saved_x.reset();
            in.saved_y.reset();
        }
    }
    const QRect geometry = dock_geometry::place(in);
    // The height comes first because Qt holds setGeometry within the widget's minimum and maximum
    // size. With the height still fixed at 60, a geometry 80 high would be cut back to 60.
    setFixedHeight(geometry.height());
    setGeometry(geometry);
    raise();
    _sync_win32_zorder();
}

void KestruneDock::_watch_screen_for_menu_bar(QObject *screen)
{
    Q_UNUSED(screen);
}

void KestruneDock::_start_menu_bar_guard()
{
}

void KestruneDock::_check_dock_clear_of_menu_bar()
{
}

void KestruneDock::_on_primary_screen_changed(QObject *screen)
{
    Q_UNUSED(screen);
}

void KestruneDock::_on_usable_area_changed()
{
}

bool KestruneDock::_is_watching_screen(const QObject *screen) const
{
    Q_UNUSED(screen);
    return false;
}

void KestruneDock::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
}

void KestruneDock::_invalidate_parent_area(std::optional<QRect> old_rect)
{
    Q_UNUSED(old_rect);
    update();
}

void KestruneDock::_reset_position_center()
{
}

} // namespace kestrune::ui
