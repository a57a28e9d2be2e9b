// The notifier's frame: its switches, the visibility test, the dispatch of
// sync events to the handler of their kind, the bell count and the closing
// of a settled change's toast.

#include "ui/desktop/file_change_ui.h"

#include "core/blackbox.h"
#include "core/database.h"
#include "core/engine.h"
#include "core/target_event.h"

#include <QGuiApplication>
#include <QWidget>

#include <chrono>
#include <limits>

namespace kestrune::ui::desktop {

// Links the engine, the canvas and the history popover. Unread or unresolved counts are fetched
// from the engine and sent out through history_changed, which the popover listens to for its live
// refresh. Toasts are closed through the canvas host, which is reached by way of a guard on its
// widget. Exceptions from the count query and from the host's toast call stop here.
double steady_seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

FileChangeNotifier::FileChangeNotifier(std::shared_ptr<core::DatabaseManager> db, core::VirtualEngine *engine,
                                       FileChangeHost *canvas, QObject *parent)
    : QObject(parent)
    , m_db(std::move(db))
    , m_engine(engine)
    , m_canvas(canvas)
    , m_canvas_guard(canvas ? canvas->file_change_widget() : nullptr)
    , m_clock(steady_seconds)
{
}

// The raw host pointer is handed out only while the guard on its widget still holds. Callers must
// take null to mean that there is no canvas, as dismiss_event_toast does.
FileChangeHost *FileChangeNotifier::canvas() const
{
    return m_canvas_guard ? m_canvas : nullptr;
}

void FileChangeNotifier::set_tray_icon(QSystemTrayIcon *tray)
{
    m_tray = tray;
}

QSystemTrayIcon *FileChangeNotifier::tray_icon() const
{
    return m_tray;
}

// An empty function puts the steady clock back, so now() has something to call.
void FileChangeNotifier::_set_clock(MonotonicSeconds clock)
{
    m_clock = clock ? std::move(clock) : MonotonicSeconds(steady_seconds);
}

void FileChangeNotifier::_set_app_state(std::function<Qt::ApplicationState()> state)
{
    m_app_state = std::move(state);
}

void FileChangeNotifier::_set_tray_sink(TraySink sink)
{
    m_tray_sink = std::move(sink);
}

double FileChangeNotifier::now() const
{
    return m_clock();
}

bool FileChangeNotifier::is_master_enabled() const
{
    return false; // TODO(notifier)
}

bool FileChangeNotifier::is_updates_enabled() const
{
    return false; // TODO(notifier)
}

bool FileChangeNotifier::is_missing_enabled() const
{
    return false; // TODO(notifier)
}

bool FileChangeNotifier::is_auto_remove_apps_enabled() const
{
    return false; // TODO(notifier)
}

bool FileChangeNotifier::_is_kestrune_visible_to_user() const
{
    return false; // TODO(notifier)
}

bool FileChangeNotifier::show_tray_warning(const QString &, const QString &)
{
    return false; // TODO(notifier)
}

void FileChangeNotifier::handle_sync_event(const QString &, const QString &, const QString &, const QVariant &)
{
    ++m_handled_events;
    // TODO(notifier): dispatch by kind.
    emit_badge_count();
}

void FileChangeNotifier::emit_badge_count()
{
    qint64 count = 0;
    try {
        // Without an engine no signal goes out at all, which is different from sending a count of
        // zero.
        if (!m_engine)
            return;
        count = m_engine->get_unread_or_unresolved_count();
    } catch (...) {
        // The bell keeps what it shows; the failure is the database's to report.
        return;
    }
    // The signal carries an int, so a larger count is capped instead of wrapping: 3000000000 goes
    // out as 2147483647.
    Q_EMIT history_changed(int(std::min<qint64>(count, std::numeric_limits<int>::max())));
}

// True means that the host reported a closed toast. A missing canvas or a throwing host gives
// false, and the log entry is written either way.
bool FileChangeNotifier::dismiss_event_toast(qint64 event_id, const QString &target_path, const QString &via)
{
    bool closed = false;
    if (FileChangeHost *host = canvas()) {
        try {
            closed = host->dismiss_toast_for_event(event_id, target_path);
        } catch (...) {
            closed = false;
        }
    }
    core::bb_log(core::BB_EVENT, QStringLiteral("file_change_resolve"),
                 {{"id", event_id}, {"via", via}, {"toast_closed", closed}});
    return closed;
}

} // namespace kestrune::ui::desktop
