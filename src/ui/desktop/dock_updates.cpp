// The silent update check of the dock: started 8 s after construction and
// every 12 hours. The check runs as a pool task, never as a thread object the
// dock owns, so a dock that closes or goes while a check hangs neither waits
// for it without end nor destroys a running thread; the result comes back
// as a queued call that is dropped when the dock has gone.

#include "ui/desktop/dock.h"

#include "core/database.h"
#include "core/entry_guard.h"
#include "ui/desktop/dock_log.h"
#include "ui/desktop/dock_update_check.h"

#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kestrune::ui {

namespace {

std::mutex &check_mutex()
{
    static std::mutex mutex;
    return mutex;
}

SilentUpdateCheck &installed_check()
{
    static SilentUpdateCheck check;
    return check;
}

} // namespace

void set_silent_update_check(SilentUpdateCheck check)
{
    const std::lock_guard lock(check_mutex());
    installed_check() = std::move(check);
}

SilentUpdateCheck silent_update_check()
{
    const std::lock_guard lock(check_mutex());
    return installed_check();
}

// Shared by the dock and the pool task; whichever goes last frees it.
struct KestruneDock::UpdateCheckRun
{
    std::mutex mutex;
    std::condition_variable finished_changed;
    bool finished = false;
    // Cleared by the dock as it goes; a result posted before that is
    // dropped with the dock's pending events.
    KestruneDock *receiver = nullptr;

    bool running()
    {
        const std::lock_guard lock(mutex);
        return !finished;
    }

    void deliver(const SilentUpdateFinding &found)
    {
        const std::lock_guard lock(mutex);
        finished = true;
        if (KestruneDock *dock = receiver) {
            QMetaObject::invokeMethod(
                dock,
                core::guard_entry(lcDock(), "silent update result",
                                  [dock, found] {
                                      if (found.store_result)
                                          dock->_on_store_update_found(*found.store_result);
                                      else if (found.version)
                                          dock->_on_silent_update_found(*found.version);
                                  }),
                Qt::QueuedConnection);
        }
        finished_changed.notify_all();
    }
};

void KestruneDock::_check_updates_silently()
{
    std::optional<QString> enabled;
    try {
        enabled = m_db->get_setting(QStringLiteral("auto_check_updates"), QStringLiteral("true"));
    } catch (const std::exception &) {
        return;
    }
    if (enabled != QStringLiteral("true"))
        return;
    if (m_update_check_worker && m_update_check_worker->running())
        return;
    SilentUpdateCheck check = silent_update_check();
    if (!check)
        return;
    auto run = std::make_shared<UpdateCheckRun>();
    run->receiver = this;
    m_update_check_worker = run;
    QThreadPool::globalInstance()->start([run, check = std::move(check)] {
        SilentUpdateFinding found;
        try {
            found = check();
        } catch (...) {
            // A failed check says nothing; the next tick tries again.
            found = {};
        }
        run->deliver(found);
    });
}

void KestruneDock::_on_silent_update_found(const QString &version)
{
    if (version.isEmpty() || m_available_update_version == version)
        return;
    m_available_update_version = version;
    refresh_dock();
}

void KestruneDock::_on_store_update_found(const QVariant &result)
{
    const QVariantMap fields = result.toMap();
    if (!fields.value(QStringLiteral("update_available")).toBool())
        return;
    QString version = fields.value(QStringLiteral("latest_version")).toString();
    if (version.isEmpty())
        version = QStringLiteral("Store");
    const bool announced = m_available_store_update.isValid() && m_available_update_version == version;
    m_available_store_update = result;
    m_available_update_version = version;
    refresh_dock();
    if (!announced)
        Q_EMIT store_update_available(result);
}

bool KestruneDock::wait_for_update_check(int ms)
{
    if (!m_update_check_worker)
        return true;
    UpdateCheckRun &run = *m_update_check_worker;
    std::unique_lock lock(run.mutex);
    return run.finished_changed.wait_for(lock, std::chrono::milliseconds(ms), [&run] { return run.finished; });
}

void KestruneDock::release_update_check()
{
    if (!m_update_check_worker)
        return;
    const std::lock_guard lock(m_update_check_worker->mutex);
    m_update_check_worker->receiver = nullptr;
}

} // namespace kestrune::ui

namespace kestrune::ui {

void KestruneDock::_open_update_dialog()
{
}

} // namespace kestrune::ui
