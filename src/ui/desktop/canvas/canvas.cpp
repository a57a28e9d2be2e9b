// The canvas's own part of its construction: its window, the rubber band,
// the first picture's decode, the in-window shortcuts and the toast. The
// services around it, the dock and the wiring between them are made by
// the desktop session, which runs this step among its own.

#include "ui/desktop/canvas/canvas.h"

#include "core/sharing/backup.h"
#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "base/entry_guard.h"
#include "core/sync/watcher.h"
#include "platform/windows.h"
#include "ui/desktop/canvas/shared/canvas_hotkeys.h"
#include "ui/desktop/canvas/shared/canvas_lifecycle.h"
#include "ui/desktop/canvas/shared/canvas_relays.h"
#include "ui/desktop/canvas/shared/canvas_toast.h"
#include "ui/desktop/canvas/shared/desktop_states.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/fence/fence.h"

#include <QPointer>
#include <QRubberBand>
#include <QThread>
#include <QTimer>

Q_LOGGING_CATEGORY(lcCanvas, "kestrune.ui.desktop.canvas")

using namespace kestrune;
using ui::desktop::CanvasShortcuts;

KestruneCanvas::KestruneCanvas(QWidget *parent)
    : QWidget(parent)
{
}

void KestruneCanvas::set_up_window()
{
    m_active_workspace = m_engine->get_active_workspace();

    m_painter.forget_picture(true);

    connect(this, &KestruneCanvas::_wallpaper_resolved, this,
            core::guard_entry(lcCanvas(), "wallpaper resolved",
                              [this](qint64 ws_id, const QString &fname, const QString &path) {
                                  m_painter.wallpaper().on_resolved(ws_id, fname, path);
                              }));

    m_window_fit->configure_window();
    // Sized now: the picture decodes on a worker while the rest is made.
    m_painter.start_first_decode();

    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            core::guard_entry(lcCanvas(), "canvas context menu",
                              [this](const QPoint &pos) { m_context_menu._show_canvas_context_menu(pos); }));

    m_states->reset();
    // A source's new picture (a site's favicon) reaches every icon showing it.
    m_icon_pixmap_cache.set_replaced_listener(
        [this](const ui::desktop::IconPictureKey &key, const QPixmap &pixmap) { show_replaced_picture(key, pixmap); });

    m_shortcuts.make(*this, {.escape = [this] { m_states->on_esc_pressed(); },
                             .remove = [this] { m_removal.delete_selected_icons(); },
                             .rename =
                                 [this] {
                                     // Several selected items rename nothing, with widgets or not.
                                     if (m_icons.selected_count() > 1)
                                         return;
                                     QList<DraggableDesktopIcon *> selected;
                                     if (DraggableDesktopIcon *icon = single_selected_icon())
                                         selected << icon;
                                     CanvasShortcuts::rename_selected_icon(selected, m_icon_widgets);
                                 },
                             .select_all = [this] { m_icon_layer.select_all(); },
                             .undo = [this] { m_undo.undo_last_workspace_action(); },
                             .workspace_at = [this](int index) { m_navigator._switch_to_workspace_by_index(index); },
                             .previous_workspace = [this] { m_navigator._cycle_workspace_prev(); },
                             .next_workspace = [this] { m_navigator._cycle_workspace_next(); },
                             .dock_on_top = [this] { m_states->toggle_dock_always_on_top(); },
                             .restart = [this] { restart_application(); }});

    m_toasts.make(*this);
}

KestruneCanvas::~KestruneCanvas()
{
    // Whatever closing did not stop is stopped now, threads first, so no
    // worker outlives the state it reports to.
    m_painter.wallpaper().stop_threads();
    // An assembly that failed before the lifecycle was made started nothing.
    if (m_lifecycle && !m_lifecycle->services_stopped())
        m_lifecycle->stop_background_services();
    m_reload.clear_icon_widgets();
    m_retired.delete_all();
    // The dock goes before the services it may still reach through us.
    m_dock.reset();
}

void KestruneCanvas::schedule_single_shot(const QString &name, int delay_ms, std::function<void()> handler)
{
    m_scheduled_single_shots[name] = delay_ms;
    QTimer::singleShot(delay_ms, this, core::guard_entry(lcCanvas(), "deferred start-up work", std::move(handler)));
}

void KestruneCanvas::run_later(const char *what, int delay_ms, std::function<void()> call)
{
    if (!m_deferred_runner) {
        QTimer::singleShot(delay_ms, this, core::guard_entry(lcCanvas(), what, std::move(call)));
        return;
    }
    m_deferred_runner(what, delay_ms, [self = QPointer<KestruneCanvas>(this), what, call = std::move(call)] {
        if (self)
            core::guarded(lcCanvas(), what, call);
    });
}

const core::Workspace *KestruneCanvas::glass_active_workspace() const
{
    return m_active_workspace.id ? &m_active_workspace : nullptr;
}
