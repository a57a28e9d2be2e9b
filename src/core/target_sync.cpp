#include "core/target_sync.h"

#include <algorithm>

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

void TargetSyncService::stop()
{
    m_stopped = true;
}

} // namespace kestrune::core
