// Where the dock stands: centred below the menu bar on the primary screen,
// or where the user dragged it, held inside the usable area; placed again
// when the screens change and when it is found inside the menu bar.

#include "ui/desktop/dock/dock.h"

#include "core/storage/database.h"
#include "base/entry_guard.h"
#include "ui/desktop/screens.h"
#include "ui/desktop/dock/shared/dock_geometry.h"
#include "ui/desktop/dock/shared/dock_log.h"

#include <QMetaMethod>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>
#include <tuple>

namespace kestrune::ui {

namespace {

constexpr int kMenuBarGuardMs = 1500;

// A screen's signal by name, whatever it carries: the slot ignores it.
QMetaMethod signal_named(const QObject *screen, QByteArrayView name)
{
    const QMetaObject *meta = screen->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Signal && method.name() == name)
            return method;
    }
    return {};
}

} // namespace

QRect KestruneDock::usable_area() const
{
    if (const QObject *screen = m_screens->primary())
        return m_screens->available_geometry(screen);
    return dock_geometry::FALLBACK_AREA;
}

std::pair<std::optional<int>, std::optional<int>> KestruneDock::saved_position() const
{
    try {
        const std::optional<QString> saved_x = m_db->get_setting(QStringLiteral("dock_pos_x"));
        const std::optional<QString> saved_y = m_db->get_setting(QStringLiteral("dock_pos_y"));
        // Text that is no whole number (a restored backup can hold one)
        // counts as no saved value for its axis, as a failed read does.
        return {dock_geometry::parse_saved_coordinate(saved_x), dock_geometry::parse_saved_coordinate(saved_y)};
    } catch (const std::exception &) {
        return {};
    }
}

void KestruneDock::reposition_in_parent(std::optional<int> target_width)
{
    if (m_repositioning)
        return;
    m_repositioning = true;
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
    // The settings are not read while the dock is locked in the centre.
    if (!m_is_lock_center_enabled)
        std::tie(in.saved_x, in.saved_y) = saved_position();
    const QRect geometry = dock_geometry::place(in);
    setFixedHeight(geometry.height());
    setGeometry(geometry);
    raise();
    _sync_win32_zorder();
}

void KestruneDock::_watch_screen_for_menu_bar(QObject *screen)
{
    _start_menu_bar_guard();
    if (m_screens->has_application() && !m_dock_primary_screen_watch) {
        m_dock_primary_screen_watch = true;
        connect(m_screens.get(), &desktop::CanvasScreens::primary_changed, this,
                core::guard_entry(lcDock(), "dock primary screen change",
                                  [this](QObject *primary) { _on_primary_screen_changed(primary); }));
    }
    QObject *target = screen ? screen : m_screens->primary();
    if (!target || _is_watching_screen(target))
        return;
    // Entries of screens that are gone are dropped: the pointer of a screen
    // plugged in again may be the same, and it has to be connected anew.
    std::erase_if(m_watched_dock_screens, [](const QPointer<QObject> &watched) { return watched.isNull(); });
    m_watched_dock_screens.emplace_back(target);
    const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("_on_usable_area_changed()"));
    for (const char *name : {"availableGeometryChanged", "geometryChanged"}) {
        const QMetaMethod signal = signal_named(target, name);
        if (signal.isValid())
            connect(target, signal, this, slot);
    }
}

bool KestruneDock::_is_watching_screen(const QObject *screen) const
{
    return screen && std::any_of(m_watched_dock_screens.begin(), m_watched_dock_screens.end(),
                                 [screen](const QPointer<QObject> &watched) { return watched.data() == screen; });
}

void KestruneDock::_start_menu_bar_guard()
{
    if (m_menu_bar_guard)
        return;
    // Never stopped: it ticks for the dock's whole life, hidden or not.
    m_menu_bar_guard = new QTimer(this);
    m_menu_bar_guard->setInterval(kMenuBarGuardMs);
    connect(m_menu_bar_guard, &QTimer::timeout, this,
            core::guard_entry(lcDock(), "dock menu bar guard", [this] { _check_dock_clear_of_menu_bar(); }));
    m_menu_bar_guard->start();
}

void KestruneDock::_check_dock_clear_of_menu_bar()
{
    if (m_is_collapsed || m_is_dragging || !isVisible())
        return;
    const QObject *screen = m_screens->primary();
    if (!screen)
        return;
    // Only a dock reaching into the menu bar is put back; one lower down or
    // to the side stays where it is.
    if (y() < m_screens->available_geometry(screen).y())
        reposition_in_parent();
}

void KestruneDock::_on_primary_screen_changed(QObject *screen)
{
    if (screen)
        _watch_screen_for_menu_bar(screen);
    _on_usable_area_changed();
}

void KestruneDock::_on_usable_area_changed()
{
    if (m_is_dragging)
        return;
    post_reposition();
}

void KestruneDock::post_reposition()
{
    // After the event being handled; each request places on its own.
    QTimer::singleShot(0, this, core::guard_entry(lcDock(), "dock deferred placement", [this] { reposition_in_parent(); }));
}

void KestruneDock::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int old_width = event->oldSize().width();
    if (m_is_lock_center_enabled && !m_repositioning && old_width > 0 && event->size().width() != old_width)
        post_reposition();
}

void KestruneDock::_invalidate_parent_area(std::optional<QRect> old_rect)
{
    if (QWidget *parent = parentWidget())
        parent->update(dock_geometry::repaint_rect(geometry(), old_rect));
    else
        update();
}

void KestruneDock::_reset_position_center()
{
    // Both keys in one write block, so no half-forgotten position is left;
    // a failed delete passes on and places nothing.
    m_db->delete_settings({QStringLiteral("dock_pos_x"), QStringLiteral("dock_pos_y")});
    reposition_in_parent();
}

} // namespace kestrune::ui
