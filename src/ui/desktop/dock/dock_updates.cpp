// The silent update check of the dock: started 8 s after construction and
// every 12 hours. The check runs on the update service's threads, never on
// a thread the dock owns, so a dock that closes or goes while a check hangs
// neither waits for it without end nor destroys a running thread; the
// result comes back as a queued call that is dropped when the dock has gone.

#include "ui/desktop/dock/dock.h"

#include "core/storage/database.h"
#include "core/update/update_checks.h"
#include "ui/desktop/dock/shared/dock_update_check.h"
#include "ui/modal_runner.h"
#include "ui/dialogs/update/update_dialogs.h"

#include <QPointer>
#include <QScopeGuard>

namespace kestrune::ui {

struct KestruneDock::UpdateCheckRun : SilentCheckRun
{
    using SilentCheckRun::SilentCheckRun;
};

void KestruneDock::_check_updates_silently()
{
    std::optional<QString> enabled;
    try {
        enabled = m_db->get_setting(QStringLiteral("auto_check_updates"), QStringLiteral("true"));
    } catch (const std::exception &) {
        return;
    }
    if (enabled != QStringLiteral("true"))
        return;
    // One check at a time: a tick that finds one running is dropped.
    if (m_update_check_worker && m_update_check_worker->running())
        return;
    core::register_update_types();
    auto run = std::make_shared<UpdateCheckRun>(this);
    QRunnable *worker = nullptr;
    if (core::is_store_managed_updates())
        worker = new _SilentStoreUpdateWorker(run);
    else
        worker = new _SilentUpdateWorker(run);
    if (SilentUpdateService::instance().start(worker, run))
        m_update_check_worker = std::move(run);
}

void KestruneDock::_on_silent_update_found(const QString &version)
{
    if (version.isEmpty() || m_available_update_version == version)
        return;
    m_available_update_version = version;
    refresh_dock();
}

void KestruneDock::_on_store_update_found(const QVariant &result)
{
    const std::optional<core::StoreUpdateCheckResult> found = dialogs::store_result_of(result);
    if (!found || !found->update_available)
        return;
    const QString version = found->latest_version.isEmpty() ? QStringLiteral("Store") : found->latest_version;
    const bool announced = m_available_store_update.isValid() && m_available_update_version == version;
    m_available_store_update = result;
    m_available_update_version = version;
    refresh_dock();
    if (!announced)
        Q_EMIT store_update_available(result);
}

bool KestruneDock::wait_for_update_check(int ms)
{
    return !m_update_check_worker || m_update_check_worker->wait_finished(ms);
}

void KestruneDock::release_update_check()
{
    if (m_update_check_worker)
        m_update_check_worker->release();
}

void KestruneDock::_open_update_dialog()
{
    QWidget *parent = window() ? window() : this;
    const QPointer<QDialog> dialog =
        dialogs::create_update_dialog(parent, dialogs::store_result_of(m_available_store_update));
    // Also when running it fails; a dialog that went with the dock is gone.
    const auto release = qScopeGuard([dialog] {
        if (dialog)
            dialog->deleteLater();
    });
    dialogs::run_modal(*dialog);
}

} // namespace kestrune::ui
