// The silent check's workers and the service that owns their threads.

#include "ui/desktop/dock/shared/dock_update_check.h"

#include "base/entry_guard.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/dock/shared/dock_log.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <chrono>

namespace kestrune::ui {

namespace {

// The manifest check's and the Store check's limits, in seconds.
constexpr int kManifestTimeoutS = 8;
constexpr double kStoreTimeoutS = 12.0;
// The longest the shut-down waits for running checks.
constexpr std::chrono::milliseconds kShutdownWait{2000};

void shut_down_silent_checks()
{
    SilentUpdateService::instance().shutdown();
}

} // namespace

SilentCheckRun::SilentCheckRun(KestruneDock *receiver)
    : m_receiver(receiver)
{
}

SilentCheckRun::~SilentCheckRun() = default;

bool SilentCheckRun::running() const
{
    const std::lock_guard lock(m_mutex);
    return !m_finished;
}

bool SilentCheckRun::wait_finished(int ms)
{
    std::unique_lock lock(m_mutex);
    return m_finished_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_finished; });
}

void SilentCheckRun::release()
{
    {
        const std::lock_guard lock(m_mutex);
        m_receiver = nullptr;
    }
    m_stop.request();
}

void SilentCheckRun::finish(std::function<void(KestruneDock &)> report)
{
    const std::lock_guard lock(m_mutex);
    m_finished = true;
    // Posted under the lock, so the dock cannot start going in between; a
    // call posted before it went is dropped with its pending events.
    if (KestruneDock *dock = m_receiver; dock && report) {
        QMetaObject::invokeMethod(
            dock,
            core::guard_entry(lcDock(), "silent update result", [dock, report = std::move(report)] { report(*dock); }),
            Qt::QueuedConnection);
    }
    m_finished_changed.notify_all();
}

void _SilentUpdateWorker::run()
{
    QString version;
    try {
        const core::UpdateInfo info = core::check_for_updates(kManifestTimeoutS, m_run->stop());
        if (info.update_available)
            version = info.latest_version;
    } catch (...) {
        // A failed check says nothing; the next tick tries again.
    }
    if (version.isEmpty()) {
        m_run->finish({});
        return;
    }
    m_run->finish([version](KestruneDock &dock) { dock._on_silent_update_found(version); });
}

void _SilentStoreUpdateWorker::run()
{
    const core::StoreUpdateCheckResult result = core::check_store_package_updates(kStoreTimeoutS, m_run->stop());
    if (!result.update_available) {
        m_run->finish({});
        return;
    }
    m_run->finish([result](KestruneDock &dock) { dock._on_store_update_found(QVariant::fromValue(result)); });
}

SilentUpdateService &SilentUpdateService::instance()
{
    static SilentUpdateService service;
    return service;
}

SilentUpdateService::SilentUpdateService()
    : m_pool(std::make_unique<QThreadPool>())
{
    // Joined while the application object still exists: a late result is
    // posted through it.
    qAddPostRoutine(shut_down_silent_checks);
}

SilentUpdateService::~SilentUpdateService()
{
    // A check that outlasted the shut-down's wait is joined here.
    shutdown();
    m_pool->waitForDone();
}

bool SilentUpdateService::start(QRunnable *worker, const std::shared_ptr<SilentCheckRun> &run)
{
    if (m_stopping) {
        delete worker;
        return false;
    }
    {
        const std::lock_guard lock(m_mutex);
        std::erase_if(m_runs, [](const std::weak_ptr<SilentCheckRun> &kept) { return kept.expired(); });
        m_runs.push_back(run);
    }
    worker->setAutoDelete(true);
    m_pool->start(worker);
    return true;
}

bool SilentUpdateService::wait_until_idle(int ms)
{
    return m_pool->waitForDone(ms);
}

bool SilentUpdateService::shutdown()
{
    m_stopping = true;
    {
        const std::lock_guard lock(m_mutex);
        for (const std::weak_ptr<SilentCheckRun> &kept : m_runs)
            if (const std::shared_ptr<SilentCheckRun> run = kept.lock())
                run->request_stop();
        m_runs.clear();
    }
    m_pool->clear();
    // Bounded: this runs on the GUI thread as the application goes, and a
    // stopped check ends its transfer at once.
    return m_pool->waitForDone(int(kShutdownWait.count()));
}

void SilentUpdateService::_restart_after_shutdown()
{
    m_pool->waitForDone();
    m_stopping = false;
}

} // namespace kestrune::ui
