#include "core/watcher.h"

#include "core/entry_guard.h"

#include <QLoggingCategory>
#include <QThread>

#include <utility>

Q_LOGGING_CATEGORY(lcSaveAsMonitor, "kestrune.core.save_as")

namespace kestrune::core {

SaveAsMonitorService::SaveAsMonitorService(Callback on_new_file)
    : m_on_new_file(std::move(on_new_file))
{
}

SaveAsMonitorService::~SaveAsMonitorService()
{
    stop();
}

void SaveAsMonitorService::_adopt_watcher(std::unique_ptr<QThread> watcher)
{
    m_watcher = std::move(watcher);
}

void SaveAsMonitorService::stop()
{
    m_stopped = true;
    if (!m_watcher)
        return;
    // Stopping is part of shut-down: a watcher that will not stop is
    // logged and left to the process end instead of failing the caller.
    guarded(lcSaveAsMonitor(), "Save-As watcher stop", [this] {
        m_watcher->requestInterruption();
        m_watcher->quit();
        if (!m_watcher->wait(STOP_WAIT_MS))
            qCWarning(lcSaveAsMonitor) << "Save-As watcher did not stop within" << STOP_WAIT_MS << "ms";
    });
    // A running QThread may not be destroyed; one that did not stop is
    // let go of instead (the process is ending).
    if (m_watcher->isRunning())
        (void)m_watcher.release();
    m_watcher.reset();
    {
        std::lock_guard lock(m_watches_mutex);
        m_watches.clear();
    }
    qCInfo(lcSaveAsMonitor) << "SaveAsMonitorService stopped.";
}

} // namespace kestrune::core
