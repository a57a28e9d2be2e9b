#pragma once

// The Save-As watch: after the user opens a document, the folder it came
// from is watched for a newly saved file, which is reported through the
// callback on the watcher's own thread. Until a folder is watched the
// service runs no thread; watching arrives with the Save-As feature.

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QThread;

namespace kestrune::core {

// One watched folder and what a new file saved there is offered for.
struct SaveAsWatch
{
    QString folder;
    qint64 workspace_id = 0;
    QString original_filename;
    std::optional<qint64> virtual_folder_id;

    bool operator==(const SaveAsWatch &) const = default;
};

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
    // Watches `folder` (not its subfolders) for a file saved beside
    // `original_filename`, to be offered for workspace `workspace_id` or
    // the virtual folder. A later watch of the same folder replaces the
    // earlier one. A folder on another machine is not watched (false).
    // (save_as_watches.cpp)
    bool watch_folder(const QString &folder, qint64 workspace_id, const QString &original_filename,
                      std::optional<qint64> virtual_folder_id = std::nullopt);
    QList<SaveAsWatch> watches() const;

private:
    Callback m_on_new_file;
    bool m_stopped = false;
    // Made by the first watch; none until then.
    std::unique_ptr<QThread> m_watcher;

    mutable std::mutex m_watches_mutex;
    QList<SaveAsWatch> m_watches;
};

} // namespace kestrune::core
