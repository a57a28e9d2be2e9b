// Loader tasks of the installed-programs picker.

#include "ui/dialogs/add/installed_apps_loading.h"

#include "base/entry_guard.h"
#include "platform/windows.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThreadPool>

namespace kestrune::ui::dialogs {

namespace {

Q_LOGGING_CATEGORY(lcAppsLoading, "kestrune.ui.installed_apps")

QThreadPool &loader_pool()
{
    // Two listings per picker; a second picker opened while the first
    // one's listings still run queues behind them.
    static QThreadPool *const pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(4);
        made->setObjectName(QStringLiteral("Kestrune-AppsLoader"));
        return made;
    }();
    return *pool;
}

void join_loaders_at_quit()
{
    loader_pool().waitForDone();
}

void hook_quit_once(QCoreApplication *app)
{
    static const bool hooked = [app] {
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, &join_loaders_at_quit);
        qAddPostRoutine(&join_loaders_at_quit);
        return true;
    }();
    (void)hooked;
}

} // namespace

void start_apps_loader(std::shared_ptr<platform::WindowsIntegration> win, std::shared_ptr<AppsLoadState> state,
                       QPointer<QObject> receiver, AppsListing listing, AppsDelivery deliver)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    hook_quit_once(app);
    loader_pool().start([app, win = std::move(win), state = std::move(state), receiver = std::move(receiver),
                         listing = std::move(listing), deliver = std::move(deliver)]() mutable {
        QList<std::pair<QString, QString>> batch;
        if (!core::guarded(lcAppsLoading(), "listing installed programs", [&] { batch = listing(*win); }))
            batch.clear();
        // A picker closing meanwhile takes nothing; the batch is dropped
        // here already so no event is spent on it.
        const bool dropped = state->closing.load();
        if (dropped)
            batch.clear();
        // The platform object holds icons and an icon provider, which go
        // away on the GUI thread only: it travels back with the call. The
        // application is joined with this pool before it goes, so the
        // queued call has a living receiver; the picker is asked there.
        QMetaObject::invokeMethod(
            app,
            [win = std::move(win), state, receiver, dropped, deliver = std::move(deliver),
             batch = std::move(batch)]() mutable {
                if (dropped || !receiver || state->closing.load())
                    return;
                core::guarded(lcAppsLoading(), "delivering installed programs", [&] { deliver(batch); });
            },
            Qt::QueuedConnection);
    });
}

bool wait_for_apps_loaders(int timeout_ms)
{
    return loader_pool().waitForDone(timeout_ms);
}

} // namespace kestrune::ui::dialogs
