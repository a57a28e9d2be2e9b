#include "core/sync/watcher.h"

#include "base/entry_guard.h"
#include "core/sync/save_as_inotify.h"

#include <QLoggingCategory>
#include <QThread>

#include <utility>

Q_LOGGING_CATEGORY(lcSaveAsMonitor, "kestrune.core.watcher")

namespace kestrune::core {

namespace {

// Reads the loop's events until the loop is woken. Holds the loop itself,
// so a thread let go of at stop keeps what it reads alive.
class SaveAsWatcherThread : public QThread
{
public:
    explicit SaveAsWatcherThread(std::shared_ptr<SaveAsInotifyLoop> loop)
        : m_loop(std::move(loop))
    {
        setObjectName(QStringLiteral("Kestrune-SaveAsWatcher"));
    }

protected:
    void run() override
    {
        guarded(lcSaveAsMonitor(), "Save-As watcher", [this] { m_loop->run(); });
    }

private:
    std::shared_ptr<SaveAsInotifyLoop> m_loop;
};

} // namespace

SaveAsMonitorService::SaveAsMonitorService(std::in_place_t, AnyCallback on_new_file)
    : m_on_new_file(std::move(on_new_file))
{ }

bool call_save_as_callback(const SaveAsMonitorService::AnyCallback &callback, const QString &path,
                           qint64 workspace_id, std::optional<qint64> virtual_folder_id)
{
    if (const auto *three = std::get_if<SaveAsMonitorService::Callback>(&callback)) {
        if (!*three)
            return false;
        (*three)(path, workspace_id, virtual_folder_id);
        return true;
    }
    const auto &two = std::get<SaveAsMonitorService::TwoArgCallback>(callback);
    if (!two)
        return false;
    two(path, workspace_id);
    return true;
}

SaveAsMonitorService::~SaveAsMonitorService()
{
    stop();
}

bool SaveAsMonitorService::watching() const
{
    return m_watcher && m_watcher->isRunning();
}

void SaveAsMonitorService::_adopt_watcher(std::unique_ptr<QThread> watcher)
{
    m_watcher = std::move(watcher);
}

void SaveAsMonitorService::start_watcher()
{
    // A thread that ended by itself (or one adopted without a loop) is
    // replaced, with a fresh descriptor: the old watches went with it.
    if (m_watcher) {
        if (m_loop)
            m_loop->wake();
        m_watcher->requestInterruption();
        m_watcher->quit();
        if (!m_watcher->wait(STOP_WAIT_MS))
            (void)m_watcher.release();
        m_watcher.reset();
    }
    m_loop.reset();
    auto loop = std::make_shared<SaveAsInotifyLoop>(m_on_new_file, m_now);
    auto thread = std::make_unique<SaveAsWatcherThread>(loop);
    thread->start();
    m_loop = std::move(loop);
    m_watcher = std::move(thread);
}

void SaveAsMonitorService::stop()
{
    m_stopped = true;
    if (!m_watcher)
        return;
    // Stopping is part of shut-down: a watcher that will not stop is
    // logged and left to the process end instead of failing the caller.
    guarded(lcSaveAsMonitor(), "Save-As watcher stop", [this] {
        if (m_loop)
            m_loop->wake();
        m_watcher->requestInterruption();
        m_watcher->quit();
        if (!m_watcher->wait(STOP_WAIT_MS))
            qCWarning(lcSaveAsMonitor) << "Save-As watcher did not stop within" << STOP_WAIT_MS << "ms";
    });
    // A running QThread may not be destroyed; one that did not stop is
    // let go of instead (the process is ending). It holds its own share of
    // the loop, which the wake-up above has already silenced.
    if (m_watcher->isRunning())
        (void)m_watcher.release();
    m_watcher.reset();
    m_loop.reset();
    qCInfo(lcSaveAsMonitor) << "SaveAsMonitorService stopped.";
}

} // namespace kestrune::core
