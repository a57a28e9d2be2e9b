#include "core/update/store_update_query.h"

#include "core/update/store_update_context.h"
#include "platform/native/store/winrt_runtime_calls.h"

#include <QThread>

#include <algorithm>
#include <chrono>

namespace kestrune::core::store {

namespace winrt = platform::native::winrt;
using platform::native::_PackageVersion;
using platform::native::HString;
using platform::native::NativeError;
using platform::native::hresult_failed;

namespace {

constexpr double kMinimumWaitS = 2.0;
constexpr double kStatusPollS = 0.05;

StoreUpdateCheckResult failed_check(const QString &error)
{
    StoreUpdateCheckResult result;
    result.error = error;
    return result;
}

QString hex8(HResult hr)
{
    return winrt::hresult_hex8(hr);
}

QString version_text(const _PackageVersion &version)
{
    if (version.Major == 0 && version.Minor == 0 && version.Build == 0 && version.Revision == 0)
        return QString();
    return QStringLiteral("%1.%2.%3.%4").arg(version.Major).arg(version.Minor).arg(version.Build).arg(version.Revision);
}

// The values of one list entry, read as far as they can be.
StoreUpdatePackageInfo read_entry(CombaseApi &combase, void *entry)
{
    QString name;
    QString version;
    bool mandatory = false;
    winrt::ComHolder package;
    winrt::ComHolder id;
    try {
        std::uint8_t flag = 0;
        if (!hresult_failed(winrt::call_slot<HResult>(entry, 7, &flag)))
            mandatory = flag != 0;
        if (!hresult_failed(winrt::call_slot<HResult>(entry, 6, package.out())) && package.get() &&
            !hresult_failed(winrt::call_slot<HResult>(package.get(), 6, id.out())) && id.get()) {
            HString hname = nullptr;
            if (!hresult_failed(winrt::call_slot<HResult>(id.get(), 6, &hname)))
                name = winrt::_hstring_to_str(combase, hname);
            _PackageVersion read{};
            if (!hresult_failed(winrt::call_slot<HResult>(id.get(), 7, &read)))
                version = version_text(read);
        }
    } catch (const std::exception &error) {
        qCDebug(lcStoreUpdates).noquote()
            << QStringLiteral("StorePackageUpdate metadata read partial error: ") + QString::fromUtf8(error.what());
    }
    id.reset();
    package.reset();
    return StoreUpdatePackageInfo(name, version, mandatory);
}

StoreUpdateCheckResult summarise_updates(QList<StoreUpdatePackageInfo> packages)
{
    StoreUpdateCheckResult result;
    result.package_count = static_cast<int>(packages.size());
    result.update_available = result.package_count > 0;
    for (const StoreUpdatePackageInfo &package : packages) {
        result.mandatory = result.mandatory || package.mandatory();
        if (result.latest_version.isEmpty())
            result.latest_version = package.version();
    }
    result.packages = std::move(packages);
    return result;
}

// What one check holds, given back in this order on every way out.
struct QueryHold
{
    winrt::Combase combase;
    bool must_uninitialize = false;
    void *context = nullptr;
    void *operation = nullptr;
    void *updates = nullptr;

    ~QueryHold()
    {
        winrt::_release(updates);
        winrt::_release(operation);
        winrt::_release(context);
        if (combase && must_uninitialize)
            _ro_uninitialize(*combase);
    }
};

StoreUpdateCheckResult run_check(double timeout, StoreClock &clock)
{
    QueryHold hold;
    try {
        hold.combase = winrt::_get_combase();
        const RoInitialized init = _ro_initialize(*hold.combase, true);
        hold.must_uninitialize = init.must_uninitialize;
        if (!init.initialized)
            return failed_check(QStringLiteral("Failed to initialize Windows Runtime."));
        hold.context = _create_store_context(*hold.combase);

        HResult hr = winrt::call_slot<HResult>(hold.context, 23, &hold.operation);
        if (hresult_failed(hr) || !hold.operation)
            return failed_check(QStringLiteral("Microsoft Store update check failed (0x%1).").arg(hex8(hr)));

        // 2.0 first: a NaN time-out loses the comparison and waits 2 s.
        const double deadline = clock.now() + std::max(kMinimumWaitS, timeout);
        for (;;) {
            const auto [status, error_code] = _async_get_status_and_error(hold.operation);
            if (status == _AsyncStatus::COMPLETED)
                break;
            if (status == _AsyncStatus::CANCELED)
                return failed_check(QStringLiteral("Store update check was canceled."));
            if (status == _AsyncStatus::ERROR)
                return failed_check(QStringLiteral("Microsoft Store update check returned 0x%1.").arg(hex8(error_code)));
            if (clock.now() >= deadline) {
                _async_cancel(hold.operation);
                return failed_check(QStringLiteral("Microsoft Store update check timed out."));
            }
            if (!clock.sleep(kStatusPollS)) {
                // The owner is going: stop the Store's work with it.
                _async_cancel(hold.operation);
                return failed_check(QStringLiteral("Store update check was canceled."));
            }
        }

        hr = winrt::call_slot<HResult>(hold.operation, 8, &hold.updates);
        if (hresult_failed(hr) || !hold.updates)
            return failed_check(QStringLiteral("Could not read Store update list (0x%1).").arg(hex8(hr)));
        return summarise_updates(_extract_updates_metadata(*hold.combase, hold.updates));
    } catch (const std::exception &error) {
        const QString text = QString::fromUtf8(error.what());
        qCDebug(lcStoreUpdates).noquote() << QStringLiteral("StoreContext package update check error: ") + text;
        return failed_check(text);
    }
}

} // namespace

StoreClock::~StoreClock() = default;

double SteadyStoreClock::now()
{
    using seconds = std::chrono::duration<double>;
    return std::chrono::duration_cast<seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool SteadyStoreClock::sleep(double seconds)
{
    const int ms = static_cast<int>(seconds * 1000.0);
    if (m_stop)
        return !m_stop->wait_for(ms);
    QThread::msleep(static_cast<unsigned long>(ms));
    return true;
}

QList<StoreUpdatePackageInfo> _extract_updates_metadata(CombaseApi &combase, void *vec_ptr)
{
    std::uint32_t count = 0;
    const HResult hr = winrt::call_slot<HResult>(vec_ptr, 7, &count);
    if (hresult_failed(hr))
        throw NativeError("IVectorView::get_Size failed: 0x" + hex8(hr).toStdString());
    QList<StoreUpdatePackageInfo> packages;
    packages.reserve(static_cast<qsizetype>(count));
    for (std::uint32_t index = 0; index < count; ++index) {
        winrt::ComHolder entry;
        const HResult got = winrt::call_slot<HResult>(vec_ptr, 6, index, entry.out());
        if (hresult_failed(got) || !entry.get())
            continue;
        packages.append(read_entry(combase, entry.get()));
    }
    return packages;
}

StoreUpdateCheckResult check_store_package_updates(double timeout)
{
    SteadyStoreClock clock;
    return check_store_package_updates(timeout, clock);
}

StoreUpdateCheckResult check_store_package_updates(double timeout, StoreClock &clock)
{
    if (!is_store_managed_updates())
        return failed_check(QStringLiteral("Updates are only queried from the Microsoft Store in the MSIX Store version."));
    return run_check(timeout, clock);
}

} // namespace kestrune::core::store
