// The notifier's frame: its journal, its switches, the visibility test, the
// bell count and the closing of a settled change's toast.

#include "ui/desktop/changes/file_change_ui.h"

#include "base/blackbox.h"
#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/sync/file_change_journal.h"

#include <QGuiApplication>
#include <QWidget>

#include <chrono>

namespace kestrune::ui::desktop {

// Stands between the file change journal and the desktop. Sync events go into the journal, and its
// signals come back here: a recorded notice is shown, removed items make the canvas reload its
// icons, and a new unread count goes out again as history_changed. Burst figures and the handled
// count are read from the journal, so they have one owner. The switches are read from the database
// at each question, and whatever touches the desktop first asks canvas() whether the host is still
// there.
double steady_seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Burst figures below come from the journal, so the window length published by this class has to
// be the one the journal works with. Changing only one of the two stops the build.
static_assert(FileChangeNotifier::BURST_WINDOW_SEC == core::FileChangeJournal::BURST_WINDOW_SEC);

FileChangeNotifier::FileChangeNotifier(std::shared_ptr<core::DatabaseManager> db, core::VirtualEngine *engine,
                                       FileChangeHost *canvas, QObject *parent)
    : FileChangeNotifier(new core::FileChangeJournal(engine, db, nullptr), db, canvas, parent)
{
    // Its own journal goes with it.
    m_journal->setParent(this);
}

// Takes a journal made elsewhere and leaves its ownership alone; only the other constructor adopts
// the one it creates. The journal must not be null, since its engine is read in the initializer
// list.
FileChangeNotifier::FileChangeNotifier(core::FileChangeJournal *journal, std::shared_ptr<core::DatabaseManager> db,
                                       FileChangeHost *canvas, QObject *parent)
    : QObject(parent)
    , m_journal(journal)
    , m_db(std::move(db))
    , m_engine(journal->engine())
    , m_canvas(canvas)
    , m_canvas_guard(canvas ? canvas->file_change_widget() : nullptr)
{
    _listen_to_journal();
}

void FileChangeNotifier::_listen_to_journal()
{
    // Direct calls: a failing notice ends the event's handling where the
    // journal took it, as a failing step of its own would.
    connect(m_journal, &core::FileChangeJournal::recorded, this,
            [this](const core::FileChangeNotice &notice) { _show_notice(notice); });
    connect(m_journal, &core::FileChangeJournal::items_removed, this, [this] {
        // Items can be removed after the canvas has gone; there are no icons to reload then.
        if (FileChangeHost *host = canvas())
            host->load_workspace_icons();
    });
    connect(m_journal, &core::FileChangeJournal::unread_changed, this,
            [this](int count) { Q_EMIT history_changed(count); });
}

int FileChangeNotifier::handled_events() const
{
    return m_journal->handled_events();
}

double FileChangeNotifier::_burst_window_until() const
{
    return m_journal->burst_window_until();
}

int FileChangeNotifier::_burst_count() const
{
    return m_journal->burst_count();
}

qint64 FileChangeNotifier::_burst_last_event_id() const
{
    return m_journal->burst_last_event_id();
}

// The raw host pointer is handed out only while the guard on its widget still holds. A host that
// had no widget at construction therefore reads as null too, and callers must test the result.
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

// The clock belongs to the journal, which keeps the burst window; nothing is stored here.
void FileChangeNotifier::_set_clock(MonotonicSeconds clock)
{
    m_journal->set_clock(std::move(clock));
}

void FileChangeNotifier::_set_app_state(std::function<Qt::ApplicationState()> state)
{
    m_app_state = std::move(state);
}

void FileChangeNotifier::_set_tray_sink(TraySink sink)
{
    m_tray_sink = std::move(sink);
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
    // The master switch wins: with it off the second key is not even read. Without a database both
    // fall back to "true", so the answer is yes.
    return is_master_enabled() && switch_is_on(m_db, QStringLiteral("notify_file_updates"), QStringLiteral("true"));
}

bool FileChangeNotifier::is_missing_enabled() const
{
    return is_master_enabled() && switch_is_on(m_db, QStringLiteral("notify_file_missing"), QStringLiteral("true"));
}

bool FileChangeNotifier::is_auto_remove_apps_enabled() const
{
    // Removal changes what is done, not what is shown: the journal's to
    // read, and the notice master switch has no say.
    return m_journal->is_auto_remove_apps_enabled();
}

bool FileChangeNotifier::_is_kestrune_visible_to_user() const
{
    FileChangeHost *host = canvas();
    // With no canvas there is no window state to judge by, and the answer is yes.
    if (!host)
        return true;
    const Qt::ApplicationState state = m_app_state ? m_app_state() : QGuiApplication::applicationState();
    if (state != Qt::ApplicationActive)
        return false;
    // Before the dock exists only the canvas's own state counts.
    const bool dock_shows_desktop = host->dock_shows_virtual_desktop().value_or(true);
    const QWidget *widget = host->file_change_widget();
    // Each condition can hide the desktop alone: a visible canvas still counts as unseen while the
    // dock shows something else, the virtual desktop is inactive or the window sits in the tray.
    return widget && widget->isVisible() && dock_shows_desktop && host->_virtual_desktop_active()
           && !host->_is_minimized_to_tray();
}

bool FileChangeNotifier::show_tray_warning(const QString &title, const QString &message)
{
    // A sink, when set, takes the message in place of the tray icon. True means the message was
    // handed over, not that the user saw it; false means there was neither sink nor icon.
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
    m_journal->take(lcFileChanges, kind, old_path, new_path, extra);
}

void FileChangeNotifier::emit_badge_count()
{
    m_journal->recount();
}

bool FileChangeNotifier::dismiss_event_toast(qint64 event_id, const QString &target_path, const QString &via)
{
    bool closed = false;
    if (FileChangeHost *host = canvas()) {
        // A toast that fails to close must not keep the resolution from being logged, so any
        // exception counts as "not closed". The log entry is written without a canvas as well.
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
