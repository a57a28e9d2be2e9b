#pragma once

// The inotify side of the Save-As watch: one inotify descriptor carrying a
// watch per folder, read by the service's watcher thread, and the check of
// each new name against the watch it arrived on. The service (watcher.h)
// owns it through a shared pointer that its thread shares, so a thread
// that has to be let go of at shut-down never reads a freed loop.

#include "core/sync/watcher.h"

#include <QHash>
#include <QLoggingCategory>
#include <QSet>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

struct inotify_event;

Q_DECLARE_LOGGING_CATEGORY(lcSaveAsMonitor)

namespace kestrune::core {

// One arming of one folder. Built on the GUI thread; afterwards only the
// watcher thread changes its two sets.
struct SaveAsEventHandler
{
    QString folder; // the folder's resolved path, the watch's key
    qint64 workspace_id = 0;
    QString original_filename;
    QString original_lower;
    std::optional<qint64> virtual_folder_id;
    std::chrono::steady_clock::time_point expires_at;
    // The watched folder's identity when it was armed: a folder moved away
    // from its path is no longer the armed folder.
    quint64 device = 0;
    quint64 inode = 0;
    // Resolved paths already reported under this arming.
    QSet<QString> reported;
    // Names created under this arming, looked at again when their writer
    // closes them (only while under kMaxCreatedNames).
    QSet<QString> created;
};

class SaveAsInotifyLoop
{
public:
    using SteadyNow = SaveAsMonitorService::SteadyNow;

    // Opens the inotify descriptor and the wake-up descriptor; throws
    // std::system_error when either cannot be had (out of instances).
    SaveAsInotifyLoop(SaveAsMonitorService::AnyCallback callback, SteadyNow now);
    ~SaveAsInotifyLoop();
    SaveAsInotifyLoop(const SaveAsInotifyLoop &) = delete;
    SaveAsInotifyLoop &operator=(const SaveAsInotifyLoop &) = delete;

    // Watches handler->folder for new entries (not its subfolders), in
    // place of an earlier handler of the same folder. Throws
    // std::system_error when the kernel refuses the watch.
    void watch(std::shared_ptr<SaveAsEventHandler> handler);
    QList<SaveAsWatch> watches() const;
    std::chrono::steady_clock::time_point now() const { return m_now(); }

    // Runs on the watcher thread until wake() is called.
    void run();
    // Makes run() return soon and drops every later report. Any thread.
    void wake();

private:
    void read_events();
    void handle(const inotify_event &event);
    void drop_watch_locked(int wd);
    bool moved_away_locked(const SaveAsEventHandler &handler) const;
    void check_and_notify(SaveAsEventHandler &handler, const QString &name, bool on_close);

    const SaveAsMonitorService::AnyCallback m_callback;
    const SteadyNow m_now;
    int m_inotify_fd = -1;
    int m_wake_fd = -1;
    std::atomic_bool m_stopping{false};

    // The watches by descriptor, and each folder's descriptor. The kernel
    // gives one folder the same descriptor again on a second watch.
    mutable std::mutex m_mutex;
    QHash<int, std::shared_ptr<SaveAsEventHandler>> m_by_wd;
    QHash<QString, int> m_wd_by_folder;
};

} // namespace kestrune::core
