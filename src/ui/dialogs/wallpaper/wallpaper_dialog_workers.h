#pragma once

// The worker threads of the background picker: the fetch of a picture in
// the chosen screen quality and the few asks of the system (its accent, its
// desktop picture). Preview pictures are decoded by the thumbnail queue, so
// a fetch never waits behind them. The workers belong to one service that is
// joined when the application goes away, so nothing runs detached. A task's result travels back as a QFuture; its
// watcher lives on the receiving widget, so a result for a widget that is
// gone reaches nothing.

#include <QFuture>
#include <QLoggingCategory>
#include <QPromise>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class QThreadPool;

namespace kestrune::ui::dialogs {

Q_DECLARE_LOGGING_CATEGORY(lcWallpaperDlg)

class WallpaperDialogWorkers
{
public:
    static WallpaperDialogWorkers &instance();

    // Runs `task` on a worker; false when the service has shut down (the
    // task is then dropped).
    bool start(std::function<void()> task);
    // Waits until no task runs or is queued; false when `timeout` passed
    // first. Negative: as long as it takes.
    bool wait_until_idle(std::chrono::milliseconds timeout = std::chrono::milliseconds(-1));
    // Refuses new tasks and joins the running ones.
    void shutdown();

    ~WallpaperDialogWorkers();

private:
    WallpaperDialogWorkers();

    std::unique_ptr<QThreadPool> m_pool;
    std::atomic<bool> m_stopping{false};
};

// Runs `body` on the picker's workers and gives its result as a future. A
// body that throws, or a task refused at shut-down, finishes the future with
// no result.
template <typename T>
QFuture<T> run_on_wallpaper_workers(std::function<T()> body)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    const bool started = WallpaperDialogWorkers::instance().start([promise, body = std::move(body)] {
        try {
            promise->addResult(body());
        } catch (...) {
            // The future then carries no result; the receiver treats that
            // as "nothing obtained".
        }
        promise->finish();
    });
    if (!started)
        promise->finish();
    return future;
}

} // namespace kestrune::ui::dialogs
