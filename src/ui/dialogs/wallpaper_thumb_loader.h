#pragma once

// Wallpaper previews for the workspace editor without decoding on the GUI
// thread. A preview already in the shared caches is answered at once; any
// other is made by the loader's own worker (a reduced, size-capped decode)
// and handed back by a queued call, so a 12 000 px photograph or a slow disk
// never stalls typing or the arrow keys. Only regular files are read: a
// named pipe or a device would block its reader for ever.

#include <QObject>
#include <QPixmap>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>

namespace kestrune::ui::dialogs {

class WallpaperThumbLoader : public QObject
{
    Q_OBJECT

public:
    using Done = std::function<void(const QPixmap &)>;

    explicit WallpaperThumbLoader(QObject *parent = nullptr);
    // Stops the queued work and waits for the picture being made, if any.
    ~WallpaperThumbLoader() override;

    // The preview when the caches hold it; a null pixmap otherwise.
    static QPixmap cached(const QString &file_path, int width, int height);

    // Calls `done` on the GUI thread with the preview of `file_path` at
    // width x height logical pixels (null when the file is no readable
    // picture), unless `context` is gone by then. Answers at once from a
    // warm cache.
    void request(const QString &file_path, int width, int height, QObject *context, Done done);

    // Forgets the requests the worker has not started; their `done` is
    // never called. For a caller that only wants its latest picture.
    void drop_queued();

    // Requests that went to the worker, for tests and benchmarks.
    int worker_requests() const { return m_worker_requests; }
    // Waits until the worker is idle; tests and benchmarks only.
    bool wait_idle(int timeout_ms);

private:
    struct Shared
    {
        std::atomic_bool stop{false};
    };

    QThreadPool m_pool;
    std::shared_ptr<Shared> m_shared;
    int m_worker_requests = 0;
};

// Whether a path names a regular file (links followed) on this machine.
bool is_regular_local_file(const QString &path);

} // namespace kestrune::ui::dialogs
