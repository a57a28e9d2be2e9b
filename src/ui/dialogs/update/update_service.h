#pragma once

// The worker threads of the update windows: the manifest check, the package
// download, the installation and the Store check each run on a worker of this one service,
// never on a thread a window owns. A task's result travels back as a
// QFuture whose watcher lives on the window, so a result for a window that
// is gone reaches nothing; the window cancels its futures when it goes, and
// a cancelled download stops at its next piece while a cancelled
// installation never begins. At shut-down the service raises the stop
// of every check and download, whose transfers then end within a fifth of
// a second, and waits for its workers a bounded time; a worker that is
// still running then (an installation under way) stays owned by the
// service, which joins it when it is destroyed.

#include "core/update/update_apply.h"
#include "core/update/update_checks.h"
#include "core/update/update_info.h"

#include <QFuture>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QThreadPool;

namespace kestrune::ui::dialogs {

// The three slow steps, as the program runs them; tests put stand-ins in.
// Each may block and throw; the service turns a throw into its result.
struct UpdateSteps
{
    std::function<core::UpdateInfo(const QString &manifest_url, const core::CheckStop &stop)> check;
    std::function<QString(const core::UpdateInfo &info, const std::function<void(qint64, qint64)> &progress,
                          const core::CheckStop &stop)>
        download;
    std::function<core::ApplyResult(const core::UpdateInfo &info, const QString &package_path)> apply;
    // The Store's answer for the program's package; never throws by
    // contract, but a throw is still turned into an error result.
    std::function<core::StoreUpdateCheckResult(double timeout_s, const core::CheckStop &stop)> store_check;

    // The updater core's check (through the checker in use for the
    // configured address), download and installation.
    static UpdateSteps program();
};

struct CheckOutcome
{
    std::optional<core::UpdateInfo> info{};
    QString error{};
};

// One report of a download: progress, or (done) its end with the package
// path or the error.
struct DownloadEvent
{
    qint64 received = 0;
    qint64 total = 0;
    bool done = false;
    QString package_path{};
    QString error{};
};

struct ApplyOutcome
{
    core::ApplyResult result{};
    // The step threw instead of answering; `result.message` holds why.
    bool threw = false;
};

// The percentage a download shows: bytes so far of the total, truncated,
// at most 100; nothing when the total is unknown (the bar then runs busy).
std::optional<int> download_percent(qint64 downloaded, qint64 total);

class UpdateService
{
public:
    // The program's service, shut down when the application quits.
    static UpdateService &instance();

    explicit UpdateService(UpdateSteps steps = UpdateSteps::program());
    ~UpdateService();

    UpdateService(const UpdateService &) = delete;
    UpdateService &operator=(const UpdateService &) = delete;

    void set_steps(UpdateSteps steps);

    // Each starts its step on a worker. After shut-down nothing starts and
    // the future finishes with no result.
    QFuture<CheckOutcome> check(const QString &manifest_url);
    QFuture<DownloadEvent> download(const core::UpdateInfo &info);
    QFuture<ApplyOutcome> apply(const core::UpdateInfo &info, const QString &package_path);
    QFuture<core::StoreUpdateCheckResult> store_check(double timeout_s);

    // The longest shutdown() waits for the workers.
    static constexpr std::chrono::milliseconds SHUTDOWN_WAIT{2000};

    // False when `timeout` passed first; negative waits as long as it takes.
    bool wait_until_idle(std::chrono::milliseconds timeout = std::chrono::milliseconds(-1));
    // Refuses new work, stops the checks and the downloads and waits for
    // the workers up to SHUTDOWN_WAIT; true when they have all ended.
    bool shutdown();

private:
    template<class T, class Body>
    QFuture<T> run(Body body);
    UpdateSteps steps() const;

    mutable std::mutex m_mutex;
    UpdateSteps m_steps;
    std::unique_ptr<QThreadPool> m_pool;
    std::atomic<bool> m_stopping{false};
    std::shared_ptr<core::CheckStop> m_stop;
};

} // namespace kestrune::ui::dialogs
