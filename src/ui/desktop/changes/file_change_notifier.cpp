// The notifier's frame: its switches, the visibility test, the dispatch of
// sync events to the handler of their kind, the bell count and the closing
// of a settled change's toast.

#include "ui/desktop/changes/file_change_ui.h"

#include "base/blackbox.h"
#include "core/database.h"
#include "core/engine.h"
#include "base/entry_guard.h"
#include "core/target_event.h"

#include <QGuiApplication>
#include <QWidget>

#include <chrono>
#include <limits>

namespace kestrune::ui::desktop {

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

namespace {

// Only the exact text "true" turns a switch on; a key without a row takes
// its default.
bool switch_is_on(const std::shared_ptr<core::DatabaseManager> &db, const QString &key, const QString &fallback)
{
    const std::optional<QString> value = db ? db->get_setting(key, fallback) : std::optional<QString>(fallback);
    return value && *value == QLatin1String("true");
}

} // namespace

bool FileChangeNotifier::is_master_enabled() const
{
    return switch_is_on(m_db, QStringLiteral("notify_file_changes"), QStringLiteral("true"));
}

bool FileChangeNotifier::is_updates_enabled() const
{
    return is_master_enabled() && switch_is_on(m_db, QStringLiteral("notify_file_updates"), QStringLiteral("true"));
}

bool FileChangeNotifier::is_missing_enabled() const
{
    return is_master_enabled() && switch_is_on(m_db, QStringLiteral("notify_file_missing"), QStringLiteral("true"));
}

bool FileChangeNotifier::is_auto_remove_apps_enabled() const
{
    // Removal changes what is done, not what is shown, so the notice
    // master switch has no say.
    return switch_is_on(m_db, QStringLiteral("auto_remove_uninstalled_apps"), QStringLiteral("false"));
}

bool FileChangeNotifier::_is_kestrune_visible_to_user() const
{
    FileChangeHost *host = canvas();
    if (!host)
        return true;
    const Qt::ApplicationState state = m_app_state ? m_app_state() : QGuiApplication::applicationState();
    if (state != Qt::ApplicationActive)
        return false;
    // Before the dock exists only the canvas's own state counts.
    const bool dock_shows_desktop = host->dock_shows_virtual_desktop().value_or(true);
    const QWidget *widget = host->file_change_widget();
    return widget && widget->isVisible() && dock_shows_desktop && host->_virtual_desktop_active()
           && !host->_is_minimized_to_tray();
}

bool FileChangeNotifier::show_tray_warning(const QString &title, const QString &message)
{
    if (m_tray_sink) {
        m_tray_sink(title, message, QSystemTrayIcon::Warning, TRAY_MESSAGE_MS);
        return true;
    }
    if (!m_tray)
        return false;
    m_tray->showMessage(title, message, QSystemTrayIcon::Warning, TRAY_MESSAGE_MS);
    return true;
}

void FileChangeNotifier::handle_sync_event(const QString &kind, const QString &old_path, const QString &new_path,
                                           const QVariant &extra)
{
    ++m_handled_events;
    try {
        _dispatch_sync_event(kind, old_path, new_path, core::sync_payload_of(extra));
    } catch (const std::exception &error) {
        qCWarning(lcFileChanges).noquote() << "Handling the change event" << kind << "stopped on"
                                           << core::error_type_name(error) << "- what was stored stays";
    } catch (...) {
        qCWarning(lcFileChanges).noquote() << "Handling the change event" << kind
                                           << "stopped on an unknown error - what was stored stays";
    }
}

void FileChangeNotifier::_dispatch_sync_event(const QString &kind, const QString &old_path, const QString &new_path,
                                              const ChangePayload &payload)
{
    if (kind == QLatin1String(core::sync_kind::renamed) || kind == QLatin1String(core::sync_kind::moved))
        _handle_rename_or_move(kind, old_path, new_path, payload);
    else if (kind == QLatin1String(core::sync_kind::missing))
        _handle_missing(old_path, payload);
    else if (kind == QLatin1String(core::sync_kind::app_uninstalled))
        _handle_app_uninstalled(old_path, payload);
    else if (kind == QLatin1String(core::sync_kind::app_retargeted))
        _handle_app_retargeted(old_path, new_path, payload);
    else if (kind == QLatin1String(core::sync_kind::restored))
        _handle_restored(new_path.isEmpty() ? old_path : new_path, payload);
    else if (kind == QLatin1String(core::sync_kind::relink_offer))
        _handle_relink_offer(old_path, new_path, payload);
    else if (kind == QLatin1String(core::sync_kind::reconcile_summary))
        _handle_reconcile_summary(payload);
    // Any other kind is not ours: nothing stored, logged or recounted.
}

void FileChangeNotifier::emit_badge_count()
{
    if (!m_engine)
        return;
    // A failing count or listener leaves the bell with what it shows; the
    // failure is the database's (or the listener's) to report.
    try {
        const qint64 count = m_engine->get_unread_or_unresolved_count();
        Q_EMIT history_changed(int(std::min<qint64>(count, std::numeric_limits<int>::max())));
    } catch (...) {
    }
}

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
