#include "ui/thumbs/wallpaper_list_request.h"

#include "base/entry_guard.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QThreadPool>

#include <utility>

namespace kestrune::ui {

namespace {

Q_LOGGING_CATEGORY(lcWallpaperList, "kestrune.ui.wallpaper_list")

struct ListWaiter
{
    QPointer<QObject> context;
    BuiltInWallpapersDone done;
};

// GUI thread only, but for the pool, which joins its worker before the
// application and the platform's caches go away.
struct ListScanState
{
    ListScanState()
    {
        pool.setMaxThreadCount(1);
        pool.setObjectName(QStringLiteral("Kestrune-WallpaperList"));
    }

    QThreadPool pool;
    bool scanning = false;
    QList<ListWaiter> waiters;
};

ListScanState &listScanState()
{
    static ListScanState state;
    return state;
}

void waitForListScanAtExit()
{
    listScanState().pool.waitForDone();
}

void deliverList(const QList<BuiltInWallpaper> &list)
{
    ListScanState &state = listScanState();
    state.scanning = false;
    const QList<ListWaiter> waiters = std::exchange(state.waiters, {});
    for (const ListWaiter &waiter : waiters) {
        if (!waiter.context)
            continue;
        core::guarded(lcWallpaperList(), "built-in wallpaper list ready", [&] { waiter.done(list); });
    }
}

void startListScan()
{
    QCoreApplication *app = QCoreApplication::instance();
    ListScanState &state = listScanState();
    static const bool hooked = [app] {
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, &waitForListScanAtExit);
        qAddPostRoutine(&waitForListScanAtExit);
        return true;
    }();
    (void)hooked;
    state.scanning = true;
    state.pool.start([app] {
        QList<BuiltInWallpaper> list;
        core::guarded(lcWallpaperList(), "scanning the built-in wallpapers", [&] { list = built_in_wallpapers(); });
        // The application outlives the worker (it is joined at quit), so
        // the queued call has a living receiver.
        QMetaObject::invokeMethod(
            app, [list = std::move(list)] { deliverList(list); }, Qt::QueuedConnection);
    });
}

} // namespace

void request_built_in_wallpapers(QObject *context, BuiltInWallpapersDone done)
{
    if (std::optional<QList<BuiltInWallpaper>> known = known_built_in_wallpapers()) {
        done(*known);
        return;
    }
    // Without an event loop to answer on, the list is made here.
    if (!QCoreApplication::instance()) {
        done(built_in_wallpapers());
        return;
    }
    ListScanState &state = listScanState();
    state.waiters.append({QPointer<QObject>(context), std::move(done)});
    if (!state.scanning)
        startListScan();
}

bool _wait_for_built_in_wallpaper_scan(int timeout_ms)
{
    return listScanState().pool.waitForDone(timeout_ms);
}

} // namespace kestrune::ui
