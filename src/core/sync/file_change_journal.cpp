// The journal's frame: its clock, the switch of automatic removal, the
// telling of a stored change and the count of the bell.

#include "core/sync/file_change_journal.h"

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/storage/owned_worker.h"

#include <chrono>
#include <limits>

namespace kestrune::core {

Q_LOGGING_CATEGORY(lcFileChangeJournal, "kestrune.core.file_changes")

namespace {

double steady_clock_seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

FileChangeJournal::FileChangeJournal(VirtualEngine *engine, std::shared_ptr<DatabaseManager> db, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_db(std::move(db))
    , m_clock(steady_clock_seconds)
    , m_worker(new OwnedWorker(this))
{
}

FileChangeJournal::~FileChangeJournal()
{
    // The worker, a child, waits for its job when it goes; the job ends
    // at its next look at the flag, before it has written anything.
    m_stop->store(true);
}

void FileChangeJournal::set_clock(Clock clock)
{
    m_clock = clock ? std::move(clock) : Clock(steady_clock_seconds);
}

bool FileChangeJournal::is_auto_remove_apps_enabled() const
{
    // Only the exact text "true" turns it on; no row means off.
    const std::optional<QString> value =
        m_db ? m_db->get_setting(QStringLiteral("auto_remove_uninstalled_apps"), QStringLiteral("false"))
             : std::optional<QString>(QStringLiteral("false"));
    return value && *value == QLatin1String("true");
}

void FileChangeJournal::_tell(const FileChangeNotice &notice)
{
    Q_EMIT recorded(notice);
    recount();
}

void FileChangeJournal::recount()
{
    if (!m_engine)
        return;
    // A failing count or listener leaves the bell with what it shows; the
    // failure is the database's (or the listener's) to report.
    try {
        const qint64 count = m_engine->get_unread_or_unresolved_count();
        Q_EMIT unread_changed(int(std::min<qint64>(count, std::numeric_limits<int>::max())));
    } catch (...) {
    }
}

} // namespace kestrune::core
