// Where the picture grid's list comes from. Walking the picture folders and
// asking the system for the desktop's picture both take long enough to hold
// up the first paint, so neither runs on the GUI thread: the platform's
// shared list is used at once when it is known, else it comes from the
// list's worker, and the desktop's picture joins it from the picker's own
// worker. A fill started later, a closed dialog or a destroyed one drops
// whatever arrives for an older fill.

#include "ui/dialogs/wallpaper/wallpaper_selection_dialog.h"

#include "base/entry_guard.h"
#include "platform/windows.h"
#include "ui/dialogs/wallpaper/wallpaper_dialog_workers.h"
#include "ui/thumbs/wallpaper_list_request.h"

#include <QFutureWatcher>

#include <typeinfo>

namespace kestrune::ui::dialogs {

bool WallpaperSelectionDialog::lists_shared_pictures() const
{
    // An object of the platform's own class answers from the class's list,
    // which is the one the shared request hands out.
    return win && typeid(*win) == typeid(platform::platform_class());
}

void WallpaperSelectionDialog::_populate_wallpaper_grid()
{
    const quint64 generation = ++m_grid_generation;
    m_desktop_watcher.reset();
    if (!lists_shared_pictures()) {
        fill_wallpaper_grid(with_desktop_picture(win->discover_built_in_wallpapers(), win->get_current_windows_wallpaper()));
        return;
    }
    request_built_in_wallpapers(this, [this, generation](const QList<BuiltInWallpaper> &listed) {
        if (generation != m_grid_generation || is_closing())
            return;
        fill_wallpaper_grid(listed);
        add_desktop_picture_later(generation, listed);
    });
}

void WallpaperSelectionDialog::add_desktop_picture_later(quint64 generation,
                                                         const QList<std::pair<QString, QString>> &listed)
{
    using Entries = QList<std::pair<QString, QString>>;
    m_desktop_watcher = std::make_unique<QFutureWatcher<Entries>>();
    QFutureWatcher<Entries> *watcher = m_desktop_watcher.get();
    const qsizetype listed_count = listed.size();
    connect(watcher, &QFutureWatcherBase::finished, this,
            core::guard_entry(lcWallpaperDlg(), "wallpaper desktop picture", [this, watcher, generation, listed_count] {
                const QFuture<Entries> future = watcher->future();
                // The list only ever grows by the desktop's picture: the same
                // length means the grid already shows it.
                if (generation != m_grid_generation || is_closing() || future.resultCount() == 0
                    || future.result().size() == listed_count)
                    return;
                fill_wallpaper_grid(future.result());
            }));
    // The class object lives for the whole process and answers from any
    // thread; the dialog's own object may be gone before the worker ends.
    watcher->setFuture(run_on_wallpaper_workers<Entries>([listed] {
        return with_desktop_picture(listed, platform::platform_class().get_current_windows_wallpaper());
    }));
}

} // namespace kestrune::ui::dialogs
