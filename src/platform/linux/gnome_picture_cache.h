#pragma once

// The Linux desktop picture as the GUI thread may know it: asking gsettings
// starts a process and may wait for seconds, so it is asked on a worker of
// this cache and the answer kept until the settings may have changed. The
// settings database's folder is watched (dconf rewrites its file on every
// change) and the answer is asked again now and then, for desktops that
// keep their settings elsewhere.
//
// Threads: the cache lives on the GUI thread. One worker thread of its own
// asks; the answer comes back by a queued signal. The destructor waits for
// a running ask, so no thread outlives the cache.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QFileSystemWatcher;
class QThreadPool;
class QTimer;

namespace kestrune::platform::gnome {

class DesktopPictureCache : public QObject
{
    Q_OBJECT

public:
    using Ask = std::function<std::optional<QString>()>;

    static constexpr int kReaskMs = 120000;

    // The process-wide cache, made on first use on the GUI thread; nullptr
    // without an application object.
    static DesktopPictureCache *instance();

    // `ask` runs on the worker and names the picture's path
    // (gnome::desktop_picture_setting unless a test gives its own); `settings_folder` is watched when it exists (empty: the
    // user's dconf folder); `reask_ms` below 1 never asks by the clock.
    explicit DesktopPictureCache(Ask ask = {}, QString settings_folder = {}, int reask_ms = kReaskMs,
                                 QObject *parent = nullptr);
    ~DesktopPictureCache() override;

    // The last answer, at once, when a file is there. Before the first
    // answer nothing, and the first call starts the ask.
    std::optional<QString> picture();
    // Asks again on the worker. One ask runs at a time; requests while it
    // runs make one more ask after it.
    void refresh();
    // Answers received so far.
    int answers() const { return m_answers; }

Q_SIGNALS:
    // The answer differs from the one before.
    void picture_changed();
    // Any answer arrived (tests wait on it).
    void answered();

    // Private: emitted by the worker, connected queued.
    void _sig_answer(const QString &path, bool found);

private:
    void _start_ask();
    void _on_answer(const QString &path, bool found);
    void _watch_settings();

    Ask m_ask;
    QString m_settings_folder;
    std::unique_ptr<QThreadPool> m_pool;
    QFileSystemWatcher *m_watcher = nullptr;
    QTimer *m_reask = nullptr;
    std::optional<QString> m_picture;
    bool m_asked = false;
    bool m_running = false;
    bool m_again = false;
    int m_answers = 0;
};

} // namespace kestrune::platform::gnome
