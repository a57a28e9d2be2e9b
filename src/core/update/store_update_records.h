#pragma once

// What the Store update path hands between its layers: the states a Store
// package update can end in, one pending update, and the outcome of a
// download-and-install session. The outcome of a check,
// StoreUpdateCheckResult, sits with the other check results in
// update_checks.h.

#include <QString>

#include <cstdint>
#include <optional>

namespace kestrune::core {

// Member for member the Windows Runtime StorePackageUpdateState, so a state
// read from the Store converts without a table.
enum class StorePackageUpdateState : int {
    PENDING = 0,
    DOWNLOADING = 1,
    DEPLOYING = 2,
    COMPLETED = 3,
    CANCELED = 4,
    OTHER_ERROR = 5,
    ERROR_LOW_BATTERY = 6,
    ERROR_WIFI_RECOMMENDED = 7,
    ERROR_WIFI_REQUIRED = 8,
};

// A state compares equal to its integer.
constexpr bool operator==(StorePackageUpdateState state, int value)
{
    return static_cast<int>(state) == value;
}

// The member of `value`; nothing outside 0 to 8.
std::optional<StorePackageUpdateState> store_update_state_from_int(int value);

// One update the Store holds for the package. Its values are fixed when it
// is made.
class StoreUpdatePackageInfo
{
public:
    StoreUpdatePackageInfo() = default;
    StoreUpdatePackageInfo(QString package_name, QString version, bool mandatory)
        : m_package_name(std::move(package_name))
        , m_version(std::move(version))
        , m_mandatory(mandatory)
    {
    }

    const QString &package_name() const { return m_package_name; }
    // "Major.Minor.Build.Revision"; empty when it was not read.
    const QString &version() const { return m_version; }
    bool mandatory() const { return m_mandatory; }

    bool operator==(const StoreUpdatePackageInfo &) const = default;

private:
    QString m_package_name{};
    QString m_version{};
    bool m_mandatory = false;
};

// How one download-and-install session ended.
struct StoreUpdateInstallResult
{
    StoreUpdateInstallResult(StorePackageUpdateState state_, bool succeeded_, bool canceled_ = false,
                             QString message_ = {}, std::int32_t hresult_ = 0)
        : state(state_)
        , succeeded(succeeded_)
        , canceled(canceled_)
        , message(std::move(message_))
        , hresult(hresult_)
    {
    }

    StorePackageUpdateState state;
    bool succeeded;     // installed, or nothing to install
    bool canceled = false;
    QString message{};  // what the user is told
    std::int32_t hresult = 0;

    bool operator==(const StoreUpdateInstallResult &) const = default;
};

// The program's product id in the Microsoft Store, and the address of its
// page in the Store app.
extern const QString STORE_PRODUCT_ID;
extern const QString STORE_PDP_URI;

// The user's message for the state a package update ended in; any value
// without a message of its own, in the enumeration or not, gets the
// general one.
QString format_store_update_state_message(int state);
QString format_store_update_state_message(StorePackageUpdateState state);

} // namespace kestrune::core
