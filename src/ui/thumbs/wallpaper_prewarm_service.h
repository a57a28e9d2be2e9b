#pragma once

// Owns the thread of the wallpaper thumbnail pre-warm. It is the only thing
// that starts, stops and deletes that thread, so the thread never outlives
// the program's shut-down and a running QThread is never destroyed (which
// would abort the process). GUI thread only.

#include <functional>
#include <memory>

class QThread;

namespace kestrune::ui {

class WallpaperPrewarmService
{
public:
    // The work, given a question that answers true once it should stop.
    using Pass = std::function<void(const std::function<bool()> &stop_requested)>;

    // Long enough for the item in progress (one reduced decode) to finish.
    static constexpr int kDefaultStopWaitMs = 5000;

    explicit WallpaperPrewarmService(int stop_wait_ms = kDefaultStopWaitMs);
    // Stops and joins the thread.
    ~WallpaperPrewarmService();
    WallpaperPrewarmService(const WallpaperPrewarmService &) = delete;
    WallpaperPrewarmService &operator=(const WallpaperPrewarmService &) = delete;

    // Runs the pass on the low-priority thread "Kestrune-ThumbPrewarm".
    // Only the first call of the service's life starts anything; false for
    // every later one.
    bool start(Pass pass);
    // Asks the pass to stop and joins the thread. A pass that is still busy
    // after the stop wait is logged and waited for all the same: the thread
    // is deleted only once it has ended. Idempotent.
    void stop();
    // Waits for the pass to end; true when it has (or none was started).
    bool wait(int timeout_ms);
    bool started() const { return m_started; }
    bool running() const;

private:
    const int m_stop_wait_ms;
    bool m_started = false;
    std::unique_ptr<QThread> m_thread;
};

} // namespace kestrune::ui
