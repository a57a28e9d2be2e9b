#include "ui/dialogs/wallpaper/wallpaper_dialog_workers.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace kestrune::ui::dialogs {

Q_LOGGING_CATEGORY(lcWallpaperDlg, "kestrune.ui.dialogs.wallpaper_dlg")

namespace {

// A fetch blocks on the network and a decode on a big file; two of them
// side by side are plenty for one dialog.
constexpr int kMaxWallpaperDialogWorkers = 2;

// Decoding a page of card pictures takes the cores for a while just as the
// dialog paints for the first time; on a machine with few cores the paint
// then waits for the decoders. The workers run below the GUI thread so the
// window comes first and the pictures fill in behind it. The lowest level:
// at 10 the decoders still took one turn in ten from the paint. Nice values
// weigh threads against the others of their session group, so this holds
// the workers back behind the program's own GUI thread, not behind the rest
// of the desktop.
constexpr int kWorkerNiceness = 19;

void run_below_the_gui_thread()
{
#if defined(Q_OS_LINUX)
    // Linux gives threads of the normal policy one level only; a thread's
    // own nice value is what the scheduler weighs. Raising it once is enough:
    // the pool's threads run nothing but the picker's tasks.
    thread_local bool lowered = false;
    if (!lowered) {
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kWorkerNiceness);
        lowered = true;
    }
#endif
}

void shut_down_wallpaper_dialog_workers()
{
    WallpaperDialogWorkers::instance().shutdown();
}

} // namespace

WallpaperDialogWorkers &WallpaperDialogWorkers::instance()
{
    static WallpaperDialogWorkers service;
    return service;
}

WallpaperDialogWorkers::WallpaperDialogWorkers()
    : m_pool(std::make_unique<QThreadPool>())
{
    m_pool->setMaxThreadCount(kMaxWallpaperDialogWorkers);
    // Where the system honours thread priorities of the normal policy.
    m_pool->setThreadPriority(QThread::LowPriority);
    // Joined while the application object still exists: a fetch logs, and
    // its future reports to watchers on the GUI thread.
    qAddPostRoutine(shut_down_wallpaper_dialog_workers);
}

WallpaperDialogWorkers::~WallpaperDialogWorkers()
{
    shutdown();
}

bool WallpaperDialogWorkers::start(std::function<void()> task)
{
    if (m_stopping)
        return false;
    m_pool->start([task = std::move(task)] {
        run_below_the_gui_thread();
        task();
    });
    return true;
}

bool WallpaperDialogWorkers::wait_until_idle(std::chrono::milliseconds timeout)
{
    return m_pool->waitForDone(static_cast<int>(timeout.count()));
}

void WallpaperDialogWorkers::shutdown()
{
    m_stopping = true;
    m_pool->waitForDone();
}

} // namespace kestrune::ui::dialogs
