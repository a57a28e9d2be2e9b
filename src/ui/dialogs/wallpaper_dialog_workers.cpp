#include "ui/dialogs/wallpaper_dialog_workers.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace kestrune::ui::dialogs {

Q_LOGGING_CATEGORY(lcWallpaperDlg, "kestrune.ui.dialogs.wallpaper_dlg")

namespace {

// A fetch blocks on the network and a decode on a big file; two of them
// side by side are plenty for one dialog.
constexpr int kMaxWallpaperDialogWorkers = 2;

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
    m_pool->start(std::move(task));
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
