#pragma once

// The two ways the program learns of a newer version: the signed update
// manifest of a direct installation, and the Store for a Store-managed
// build. Both checks block the calling thread and so run on a worker; both
// watch a stop signal their owner raises at shut-down, so a check that
// hangs on the network never holds up quitting.
//
// The checks sit behind one interface: the program installs its own, a
// test a stand-in that answers a version, nothing, an error, or hangs.

#include "core/update/store_update_records.h"
#include "core/update/update_info.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace kestrune::core {

struct UpdaterConfig;

// What the Store check found; `latest_version` may be empty (the Store gave
// no number), `error` is empty when the check worked.
struct StoreUpdateCheckResult
{
    bool update_available = false;
    bool mandatory = false;
    QString latest_version{};
    QString error{};
    int package_count = 0;
    QList<StoreUpdatePackageInfo> packages{}; // in the Store's order

    bool operator==(const StoreUpdateCheckResult &) const = default;
};

// A check that failed; the message says why.
class UpdateCheckError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Raised once by the owner of a check or a download; work that waits on
// the network hands the flag to its transfer, which ends soon after it
// is raised.
class CheckStop
{
public:
    void request();
    bool requested() const { return m_requested.load(); }
    // Waits up to `ms` for the stop; true when it was raised.
    bool wait_for(int ms) const;
    // The flag itself, for a transfer (HttpRequest::stop).
    const std::atomic<bool> &flag() const { return m_requested; }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_raised;
    std::atomic<bool> m_requested{false};
};

// Where the checks go. Each may block; each throws UpdateCheckError (or
// anything else) on failure, and should return soon after `stop` is raised.
class UpdateChecker
{
public:
    virtual ~UpdateChecker();
    // The manifest at the configured address, for the running version
    // and platform, within `timeout_s` seconds.
    virtual UpdateInfo check_for_updates(int timeout_s, const CheckStop &stop) = 0;
    // The Store's pending updates of the program's package.
    virtual StoreUpdateCheckResult check_store_package_updates(double timeout_s, const CheckStop &stop) = 0;
};

// The direct check of one manifest: fetched over HTTPS (at most
// MAX_MANIFEST_BYTES of it), read as strict UTF-8 JSON, proven genuine by
// its signature and resolved for the platform. The record it returns is
// marked as coming from a verified manifest. Blocks for up to the time-out
// and so runs on a worker; throws with a message meant for the user.
struct UpdateCheckOptions
{
    // Absent: the configuration's manifest address.
    std::optional<QString> manifest_url{};
    std::optional<QString> current_version{};
    std::optional<QString> platform_key{};
    int timeout_s = 8;
    // Set: raising it ends the fetch, and the check fails.
    const std::atomic<bool> *stop = nullptr;
};
UpdateInfo check_for_updates(const UpdateCheckOptions &options, const UpdaterConfig &config);

// The checker in use. The default checks the build's manifest address with
// the build's key; its Store check asks the platform's Store.
// nullptr restores the default.
std::shared_ptr<UpdateChecker> update_checker();
void set_update_checker(std::shared_ptr<UpdateChecker> checker);

// Whether the running build takes its updates from the Store: only a
// packaged program under the windows profile does; never on macOS or Linux.
bool is_store_managed_updates();

// The check functions as the rest of the program calls them, through the
// checker in use. check_store_package_updates never throws: a failure
// comes back with `error` set.
UpdateInfo check_for_updates(int timeout_s, const CheckStop &stop);
StoreUpdateCheckResult check_store_package_updates(double timeout_s, const CheckStop &stop);

} // namespace kestrune::core

Q_DECLARE_METATYPE(kestrune::core::StoreUpdateCheckResult)

namespace kestrune::core {

// Registers the Store result with Qt's type system (queued signals, and a
// QVariant holding one reads as a map of its fields). Safe to call often.
void register_update_types();

} // namespace kestrune::core
