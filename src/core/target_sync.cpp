#include "core/target_sync.h"

#include "core/entry_guard.h"

#include <QLoggingCategory>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>

Q_LOGGING_CATEGORY(lcTargetSync, "kestrune.core.target_sync")

namespace kestrune::core {

TargetSyncService::TargetSyncService(VirtualEngine *engine, int reload_debounce_ms, double delete_pair_window_sec,
                                     QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_reload_debounce_ms(std::max(20, reload_debounce_ms))
    , m_delete_pair_window_sec(std::max(0.05, delete_pair_window_sec))
{
}

TargetSyncService::~TargetSyncService()
{
    stop();
}

void TargetSyncService::sync_watched_paths()
{
    // A sync after stop would start watching again behind a closed canvas.
    if (m_stopped)
        return;
    if (m_fault)
        m_fault("sync");
    ++m_sync_count;
}

void TargetSyncService::start_startup_reconcile()
{
    if (m_stopped)
        return;
    if (m_fault)
        m_fault("reconcile");
    m_reconcile_started = true;
}

void TargetSyncService::_adopt_watcher(std::unique_ptr<QThread> watcher)
{
    m_watcher = std::move(watcher);
}

void TargetSyncService::stop()
{
    {
        const QMutexLocker lock(&m_lock);
        m_stopped = true;
    }
    if (m_watcher) {
        // Part of shut-down: a watcher that will not stop is logged and left
        // to the process end instead of failing the caller.
        guarded(lcTargetSync(), "target watcher stop", [this] {
            m_watcher->requestInterruption();
            m_watcher->quit();
            if (!m_watcher->wait(STOP_WAIT_MS))
                qCWarning(lcTargetSync) << "Target watcher did not stop within" << STOP_WAIT_MS << "ms";
        });
        // A running QThread may not be destroyed; one that did not stop is
        // let go of instead (the process is ending).
        if (m_watcher->isRunning())
            (void)m_watcher.release();
        m_watcher.reset();
    }
}

} // namespace kestrune::core
