// The canvas's own part of its construction: its window, the rubber band,
// the first picture's decode, the in-window shortcuts and the toast. The
// services around it, the dock and the wiring between them are made by
// the desktop session, which runs this step among its own.

#include "ui/desktop/canvas/canvas.h"

#include "core/backup.h"
#include "core/database.h"
#include "core/engine.h"
#include "base/entry_guard.h"
#include "core/watcher.h"
#include "platform/mac_hotkeys.h"
#include "platform/windows.h"
#include "ui/desktop/canvas/canvas_toast.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/fence/fence.h"
#include "ui/desktop/canvas/restart_watchdog.h"
#include "ui/desktop/session/desktop_session.h"

#include <QKeySequence>
#include <QPointer>
#include <QRubberBand>
#include <QShortcut>
#include <QThread>
#include <QTimer>

Q_LOGGING_CATEGORY(lcCanvas, "kestrune.ui.desktop.canvas")

using namespace kestrune;

void KestruneCanvas::_set_after_dock_hook(std::function<void(KestruneCanvas &)> hook)
{
    ui::desktop::DesktopSession::set_after_dock_hook(std::move(hook));
}

KestruneCanvas::KestruneCanvas(std::shared_ptr<DatabaseManager> db_manager, QWidget *parent)
    : QWidget(parent)
{
    // Nothing here is guarded: an error ends construction and goes to the
    // creator, and what was made goes with the members (the dock included).
    ui::desktop::DesktopSession::assemble(*this, std::move(db_manager));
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

    _configure_window();
    // Sized now: the picture decodes on a worker while the rest is made.
    m_painter.start_first_decode();

    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            core::guard_entry(lcCanvas(), "canvas context menu",
                              [this](const QPoint &pos) { _show_canvas_context_menu(pos); }));

    m_virtual_desktop_active = true;
    m_is_minimized_to_tray = false;

    make_shortcuts();

    m_toast = new ui::desktop::KestruneToast(this);
    m_toast->hide();
}

KestruneCanvas::~KestruneCanvas()
{
    // Whatever closing did not stop is stopped now, threads first, so no
    // worker outlives the state it reports to.
    m_painter.wallpaper().stop_threads();
    if (!m_services_stopped)
        _stop_background_services();
    clear_icon_widgets();
    m_retired.delete_all();
    // The dock goes before the services it may still reach through us.
    m_dock.reset();
}

void KestruneCanvas::make_shortcuts()
{
    m_shortcut_esc = make_shortcut(QKeySequence(QStringLiteral("Esc")), false, [this] { _on_esc_pressed(); }, "Esc");
    m_shortcut_delete =
        make_shortcut(QKeySequence(Qt::Key_Delete), true, [this] { delete_selected_icons(); }, "Delete");
    m_shortcut_backspace =
        make_shortcut(QKeySequence(Qt::Key_Backspace), true, [this] { delete_selected_icons(); }, "Backspace");
    m_shortcut_f2 = make_shortcut(QKeySequence(Qt::Key_F2), true, [this] { _rename_selected_icon(); }, "F2");
    m_shortcut_select_all =
        make_shortcut(QKeySequence(QStringLiteral("Ctrl+A")), true, [this] { select_all_icons(); }, "Ctrl+A");
    m_shortcut_undo =
        make_shortcut(QKeySequence(QKeySequence::Undo), true, [this] { undo_last_workspace_action(); }, "Undo");

    // The two shortcuts of one digit sit next to each other: Ctrl+Shift
    // first, then Ctrl.
    for (int digit = 1; digit <= 9; ++digit) {
        const int index = digit - 1;
        for (const char *prefix : {"Ctrl+Shift+", "Ctrl+"}) {
            m_workspace_shortcuts << make_shortcut(
                QKeySequence(QLatin1String(prefix) + QString::number(digit)), false,
                [this, index] { _switch_to_workspace_by_index(index); }, "workspace digit");
        }
    }
    m_workspace_shortcuts << make_shortcut(QKeySequence(QStringLiteral("Ctrl+Shift+Left")), false,
                                           [this] { _cycle_workspace_prev(); }, "previous workspace");
    m_workspace_shortcuts << make_shortcut(QKeySequence(QStringLiteral("Ctrl+Shift+Right")), false,
                                           [this] { _cycle_workspace_next(); }, "next workspace");
    m_shortcut_on_top = make_shortcut(QKeySequence(QStringLiteral("Ctrl+Shift+T")), false,
                                      [this] { toggle_dock_always_on_top(); }, "dock on top");
    m_workspace_shortcuts << m_shortcut_on_top;
    m_shortcut_restart = make_shortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F5")), false,
                                       [this] { restart_application(); }, "restart");
    m_workspace_shortcuts << m_shortcut_restart;
}

QShortcut *KestruneCanvas::make_shortcut(const QKeySequence &key, bool widget_with_children,
                                         std::function<void()> handler, const char *where)
{
    auto *shortcut = new QShortcut(key, this);
    if (widget_with_children)
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, core::guard_entry(lcCanvas(), where, std::move(handler)));
    return shortcut;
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

void KestruneCanvas::_set_restart_hard_end(std::chrono::milliseconds delay, std::function<void()> hard_end)
{
    m_restart_delay = delay;
    m_restart_hard_end = std::move(hard_end);
}

bool KestruneCanvas::restart_watchdog_armed() const
{
    return m_restart_watchdog && m_restart_watchdog->isRunning();
}
