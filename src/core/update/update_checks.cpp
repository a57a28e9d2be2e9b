/*
 * Routes both update checks through one replaceable checker and supplies the default one. The free
 * functions fetch the current checker under a mutex and run it after the lock is released, so a
 * slow check does not hold up a replacement. Failures of the manifest check reach the caller as
 * exceptions, those of the Store check as a result with its error set.
 */
#include "core/update/update_checks.h"

#include "core/update/store_update_query.h"
#include "core/update/update_config.h"
#include "platform/native/win32/package_identity.h"
#include "base/profile.h"

#include <QVariantMap>

#include <chrono>

namespace kestrune::core {

namespace {

class DefaultUpdateChecker final : public UpdateChecker
{
public:
    UpdateInfo check_for_updates(int timeout_s, const CheckStop &stop) override
    {
        // The qualifier is needed: a plain call would find this member instead of the free
        // function that takes options. The flag is passed by address, so `stop` must outlive the
        // call.
        return core::check_for_updates(UpdateCheckOptions{.timeout_s = timeout_s, .stop = &stop.flag()},
                                       built_in_updater_config());
    }

    StoreUpdateCheckResult check_store_package_updates(double timeout_s, const CheckStop &stop) override
    {
        store::SteadyStoreClock clock(&stop);
        return store::check_store_package_updates(timeout_s, clock);
    }
};

std::mutex &checker_mutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<UpdateChecker> &installed_checker()
{
    static std::shared_ptr<UpdateChecker> checker;
    return checker;
}

QVariantMap store_result_fields(const StoreUpdateCheckResult &result)
{
    // The package count and list are left out of the map.
    return {{QStringLiteral("update_available"), result.update_available},
            {QStringLiteral("mandatory"), result.mandatory},
            {QStringLiteral("latest_version"), result.latest_version},
            {QStringLiteral("error"), result.error}};
}

} // namespace

void CheckStop::request()
{
    // Raised under the lock, so a waiter cannot miss it between its look
    // and its wait.
    const std::lock_guard lock(m_mutex);
    m_requested.store(true);
    m_raised.notify_all();
}

bool CheckStop::wait_for(int ms) const
{
    std::unique_lock lock(m_mutex);
    // The condition is tested before the first wait, so a stop already raised returns true at
    // once, and a spurious wake-up goes back to waiting.
    return m_raised.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_requested.load(); });
}

UpdateChecker::~UpdateChecker() = default;

std::shared_ptr<UpdateChecker> update_checker()
{
    const std::lock_guard lock(checker_mutex());
    // Created under the lock, so two first callers share one checker; a null pointer installed
    // later leads here again.
    if (!installed_checker())
        installed_checker() = std::make_shared<DefaultUpdateChecker>();
    return installed_checker();
}

void set_update_checker(std::shared_ptr<UpdateChecker> checker)
{
    const std::lock_guard lock(checker_mutex());
    // The old checker may be destroyed here with the lock held, so its destructor must not call
    // these functions.
    installed_checker() = std::move(checker);
}

bool is_store_managed_updates()
{
    return platform::is_windows_profile() && platform::native::package_identity_api()->is_packaged();
}

UpdateInfo check_for_updates(int timeout_s, const CheckStop &stop)
{
    // The temporary pointer keeps the checker alive until the check returns, even if another is
    // installed meanwhile.
    return update_checker()->check_for_updates(timeout_s, stop);
}

StoreUpdateCheckResult check_store_package_updates(double timeout_s, const CheckStop &stop)
{
    try {
        return update_checker()->check_store_package_updates(timeout_s, stop);
    } catch (const std::exception &error) {
        return {.error = QString::fromUtf8(error.what())};
    } catch (...) {
        return {.error = QStringLiteral("The Store check failed.")};
    }
}

void register_update_types()
{
    // Qt refuses a second converter for the same pair of types, so the static makes repeated calls
    // harmless.
    static const bool registered = [] {
        qRegisterMetaType<StoreUpdateCheckResult>();
        QMetaType::registerConverter<StoreUpdateCheckResult, QVariantMap>(store_result_fields);
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace kestrune::core

namespace {

// Registered before anyone can hold a result in a QVariant; the object is
// linked whenever a check function is.
[[maybe_unused]] const bool registered_at_start = (kestrune::core::register_update_types(), true);

} // namespace
