#pragma once

// The Save-As watch: after the user opens a document, the folder it came
// from is watched for SAVE_AS_WATCH_SECONDS for a newly saved file, which
// is reported once through the callback on the watcher's own thread. Until
// a folder is watched the service runs no thread; the first watch starts
// one (inotify, one watch per folder, not recursive) that stop() joins.

#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

class QThread;

namespace kestrune::core {

class SaveAsInotifyLoop;

// How long one arming lasts, in seconds of the monotonic clock.
inline constexpr int SAVE_AS_WATCH_SECONDS = 1800;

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
    // The older form, for a receiver that has no use for the virtual folder.
    using TwoArgCallback = std::function<void(const QString &path, qint64 workspace_id)>;
    // Which of the two a monitor calls is fixed when it is built.
    using AnyCallback = std::variant<TwoArgCallback, Callback>;

    // Whether a callable is given the virtual folder id: anything that can
    // take it as a third argument (one whose third parameter has a default
    // value, or one taking any number of arguments, included) gets it.
    template <typename F>
    static constexpr bool _detect_three_arg_callback()
    {
        return std::is_invocable_v<F &, const QString &, qint64, std::optional<qint64>>;
    }

    using SteadyNow = std::function<std::chrono::steady_clock::time_point()>;

    // Keeps the callback, in the form _detect_three_arg_callback picks;
    // watches nothing and starts no thread. An empty std::function is
    // allowed: nothing is then called.
    template <typename F>
        requires(_detect_three_arg_callback<F>() || std::is_invocable_v<F &, const QString &, qint64>)
    explicit SaveAsMonitorService(F on_new_file)
        : SaveAsMonitorService(std::in_place, to_any_callback(std::move(on_new_file)))
    { }
    ~SaveAsMonitorService();
    SaveAsMonitorService(const SaveAsMonitorService &) = delete;
    SaveAsMonitorService &operator=(const SaveAsMonitorService &) = delete;

    const AnyCallback &on_new_file() const { return m_on_new_file; }
    // Whether the callback gets the virtual folder id as well.
    bool callback_accepts_vf_id() const { return std::holds_alternative<Callback>(m_on_new_file); }
    // Whether a watcher thread runs.
    bool watching() const;
    // With a watcher thread: stops it, waits for it up to STOP_WAIT_MS
    // (a failure to stop is logged, never thrown), drops it, ends every
    // watch and logs "SaveAsMonitorService stopped.". Without one it does
    // nothing, so a second call is harmless.
    void stop();
    // Whether stop() has been asked for at least once.
    bool stopped() const { return m_stopped; }

    static constexpr int STOP_WAIT_MS = 1000;

    // Takes over a running watcher thread, as the first watch does (tests).
    void _adopt_watcher(std::unique_ptr<QThread> watcher);
    // Watches `folder` (not its subfolders) for SAVE_AS_WATCH_SECONDS for a
    // file saved beside `original_filename`, to be offered for workspace
    // `workspace_id` or the virtual folder. The folder is trimmed and
    // resolved (symbolic links followed, against the working folder when
    // relative); its resolved path is the watch's key, and a later watch
    // of the same key replaces the earlier one, its window and its
    // reported names. Refused in silence (false): a blank text, a folder
    // on another machine, on a network file system or a removable disk,
    // and a path that is no existing folder. Any other failure is logged
    // as a warning (false). Never throws. (save_as_watches.cpp)
    bool watch_folder(const QString &folder, qint64 workspace_id, const QString &original_filename,
                      std::optional<qint64> virtual_folder_id = std::nullopt);
    // The current watches by key, in key order.
    QList<SaveAsWatch> watches() const;

    // Replaces the monotonic clock of the watch windows; set before the
    // first watch, called on the watcher thread (tests).
    void _set_clock(SteadyNow now) { m_now = std::move(now); }
    // Replaces the network-file-system and removable-disk test of the
    // folders (tests); by default is_on_network_or_removable_mount.
    void _set_drive_test(std::function<bool(const QString &)> test) { m_drive_test = std::move(test); }

private:
    SaveAsMonitorService(std::in_place_t, AnyCallback on_new_file);

    template <typename F>
    static AnyCallback to_any_callback(F on_new_file)
    {
        if constexpr (_detect_three_arg_callback<F>())
            return AnyCallback(std::in_place_type<Callback>, std::move(on_new_file));
        else
            return AnyCallback(std::in_place_type<TwoArgCallback>, std::move(on_new_file));
    }

    void start_watcher();
    bool refused_drive(const QString &path) const;

    AnyCallback m_on_new_file;
    bool m_stopped = false;
    SteadyNow m_now;
    std::function<bool(const QString &)> m_drive_test;
    // Made by the first watch; none until then and again after stop().
    // The thread shares the loop, so one let go of at stop never reads a
    // freed one.
    std::shared_ptr<SaveAsInotifyLoop> m_loop;
    std::unique_ptr<QThread> m_watcher;
};

// Calls whichever form `callback` has; an empty one is not called. Returns
// whether there was anything to call.
bool call_save_as_callback(const SaveAsMonitorService::AnyCallback &callback, const QString &path,
                           qint64 workspace_id, std::optional<qint64> virtual_folder_id);

// ---- temporary-file name rules (watcher_temp_names.cpp)

// Whether a file is a temporary, partial, lock, journal or system file by
// its name alone (the last component of a path or a bare name): target
// sync drops such creations. Case-insensitive; never throws. Not the
// Save-As watch's filter, which has its own list (save_as_names.h).
bool is_transient_or_temp_file(const QString &path_or_name);

} // namespace kestrune::core
