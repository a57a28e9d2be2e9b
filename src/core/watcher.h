#pragma once

// The Save-As watch: after the user opens a document, the folder it came
// from is watched for a newly saved file, which is reported through the
// callback on the watcher's own thread. Until a folder is watched the
// service runs no thread; watching arrives with the Save-As feature.

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QThread;

namespace kestrune::core {

class SaveAsMonitorService
{
public:
    // The resolved absolute path of the new file, the watch's workspace id
    // and its virtual folder id (none when the watch has none). Called on
    // the watcher's thread: it must only hand the report over.
    using Callback = std::function<void(const QString &path, qint64 workspace_id,
                                        std::optional<qint64> virtual_folder_id)>;

    // Keeps the callback; watches nothing and starts no thread.
    explicit SaveAsMonitorService(Callback on_new_file);
    ~SaveAsMonitorService();
    SaveAsMonitorService(const SaveAsMonitorService &) = delete;
    SaveAsMonitorService &operator=(const SaveAsMonitorService &) = delete;

    const Callback &on_new_file() const { return m_on_new_file; }
    bool watching() const { return false; }
    // With a watcher thread: stops it, waits for it up to STOP_WAIT_MS
    // (a failure to stop is logged, never thrown), drops it, ends every
    // watch and logs "SaveAsMonitorService stopped.". Without one it does
    // nothing, so a second call is harmless.
    void stop();
    // Whether stop() has been asked for at least once.
    bool stopped() const { return m_stopped; }

    static constexpr int STOP_WAIT_MS = 1000;

    // Takes over a running watcher thread, as the first watch will (tests).
    void _adopt_watcher(std::unique_ptr<QThread> watcher);

private:
    Callback m_on_new_file;
    bool m_stopped = false;
    // Made by the first watch; none until then.
    std::unique_ptr<QThread> m_watcher;
};

} // namespace kestrune::core
