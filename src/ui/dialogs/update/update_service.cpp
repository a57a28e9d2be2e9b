#include "ui/dialogs/update/update_service.h"

#include "core/update/update_config.h"
#include "core/update/update_download.h"

#include <QCoreApplication>
#include <QPromise>
#include <QThreadPool>

#include <algorithm>
#include <stdexcept>

namespace kestrune::ui::dialogs {

namespace {

// Thrown from the progress callback to end a download nobody waits for.
struct DownloadAbandoned
{
};

QString message_of(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Unknown error.");
    }
}

} // namespace

std::optional<int> download_percent(qint64 downloaded, qint64 total)
{
    if (total <= 0)
        return std::nullopt;
    // 128-bit: a 6 GB package times 100 still fits in 64 bits, but a
    // hostile total near the 64-bit limit would not.
    const auto percent = static_cast<__int128>(std::max<qint64>(downloaded, 0)) * 100 / total;
    return int(std::min<__int128>(percent, 100));
}

UpdateSteps UpdateSteps::program()
{
    UpdateSteps steps;
    steps.check = [](const QString &manifest_url, const core::CheckStop &stop) {
        if (manifest_url == core::DEFAULT_UPDATE_MANIFEST_URL())
            return core::check_for_updates(8, stop);
        core::UpdateCheckOptions options;
        options.manifest_url = manifest_url;
        options.stop = &stop.flag();
        return core::check_for_updates(options, core::built_in_updater_config());
    };
    steps.download = [](const core::UpdateInfo &info, const std::function<void(qint64, qint64)> &progress,
                        const core::CheckStop &stop) {
        return core::download_update_package(info, progress, core::PACKAGE_DOWNLOAD_TIMEOUT_S,
                                             core::built_in_updater_config(), &stop.flag());
    };
    steps.apply = [](const core::UpdateInfo &info, const QString &package_path) {
        return core::apply_update_and_restart(info, package_path);
    };
    steps.store_check = [](double timeout_s, const core::CheckStop &stop) {
        return core::check_store_package_updates(timeout_s, stop);
    };
    return steps;
}

UpdateService &UpdateService::instance()
{
    static UpdateService service;
    static const bool joined_at_quit = [] {
        if (QCoreApplication *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, [] { service.shutdown(); });
        return true;
    }();
    (void)joined_at_quit;
    return service;
}

UpdateService::UpdateService(UpdateSteps steps)
    : m_steps(std::move(steps))
    , m_pool(std::make_unique<QThreadPool>())
    , m_stop(std::make_shared<core::CheckStop>())
{
    // A check, a download and an installation may all be under way at once
    // (one window closed while the next one checks).
    m_pool->setMaxThreadCount(4);
}

UpdateService::~UpdateService()
{
    // A worker that outlasted the shut-down's wait is joined here: its
    // thread is never left running on its own.
    shutdown();
    m_pool->waitForDone();
}

void UpdateService::set_steps(UpdateSteps steps)
{
    const std::lock_guard lock(m_mutex);
    m_steps = std::move(steps);
}

UpdateSteps UpdateService::steps() const
{
    const std::lock_guard lock(m_mutex);
    return m_steps;
}

template<class T, class Body>
QFuture<T> UpdateService::run(Body body)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    if (m_stopping.load()) {
        promise->finish();
        return future;
    }
    m_pool->start([promise, body = std::move(body)]() mutable {
        try {
            body(*promise);
        } catch (...) {
            // Bodies turn their own failures into results; anything left
            // ends the future with no result, read as "nothing obtained".
        }
        promise->finish();
    });
    return future;
}

QFuture<CheckOutcome> UpdateService::check(const QString &manifest_url)
{
    return run<CheckOutcome>([check = steps().check, manifest_url, stop = m_stop](QPromise<CheckOutcome> &promise) {
        CheckOutcome outcome;
        try {
            outcome.info = check(manifest_url, *stop);
        } catch (...) {
            outcome.error = message_of(std::current_exception());
        }
        promise.addResult(std::move(outcome));
    });
}

QFuture<DownloadEvent> UpdateService::download(const core::UpdateInfo &info)
{
    return run<DownloadEvent>([download = steps().download, info, stop = m_stop](QPromise<DownloadEvent> &promise) {
        DownloadEvent end;
        end.done = true;
        // Only a report that changes what the bar shows goes to the window:
        // a package comes in thousands of pieces, and a queued report for
        // each would keep the GUI thread from its loop.
        std::optional<std::optional<int>> shown;
        const auto progress = [&promise, &stop, &shown](qint64 received, qint64 total) {
            if (promise.isCanceled())
                throw DownloadAbandoned{};
            // Said as the transfer says it when the stop finds it waiting.
            if (stop->requested())
                throw std::runtime_error("The download was stopped.");
            const std::optional<int> percent = download_percent(received, total);
            if (shown == percent)
                return;
            shown = percent;
            promise.addResult(DownloadEvent{received, total});
        };
        try {
            end.package_path = download(info, progress, *stop);
        } catch (const DownloadAbandoned &) {
            return;
        } catch (...) {
            end.error = message_of(std::current_exception());
        }
        if (!promise.isCanceled())
            promise.addResult(std::move(end));
    });
}

QFuture<ApplyOutcome> UpdateService::apply(const core::UpdateInfo &info, const QString &package_path)
{
    return run<ApplyOutcome>([apply = steps().apply, info, package_path, stop = m_stop](QPromise<ApplyOutcome> &promise) {
        // Nothing installs for a window that went away or a program that
        // is quitting.
        if (promise.isCanceled() || stop->requested())
            return;
        ApplyOutcome outcome;
        try {
            outcome.result = apply(info, package_path);
        } catch (...) {
            outcome.threw = true;
            outcome.result = {false, message_of(std::current_exception())};
        }
        promise.addResult(std::move(outcome));
    });
}

QFuture<core::StoreUpdateCheckResult> UpdateService::store_check(double timeout_s)
{
    return run<core::StoreUpdateCheckResult>(
        [store_check = steps().store_check, timeout_s, stop = m_stop](QPromise<core::StoreUpdateCheckResult> &promise) {
            core::StoreUpdateCheckResult result;
            try {
                result = store_check(timeout_s, *stop);
            } catch (...) {
                result = core::StoreUpdateCheckResult{.error = message_of(std::current_exception())};
            }
            if (!promise.isCanceled())
                promise.addResult(std::move(result));
        });
}

bool UpdateService::wait_until_idle(std::chrono::milliseconds timeout)
{
    return m_pool->waitForDone(timeout.count() < 0 ? -1 : int(timeout.count()));
}

bool UpdateService::shutdown()
{
    m_stopping.store(true);
    if (!m_stop->requested())
        m_stop->request();
    // Bounded: this runs on the GUI thread as the program quits. A check or
    // a download ends soon after the stop; only an installation, which is
    // not stopped once begun, may take longer.
    return m_pool->waitForDone(int(SHUTDOWN_WAIT.count()));
}

} // namespace kestrune::ui::dialogs
