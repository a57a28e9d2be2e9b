#pragma once

// The Store's list of pending updates of the program's own package. Only a
// packaged program under Windows has a Store to ask; this desktop has none.

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kestrune::platform::native {

// One update the Store holds for the package.
struct StorePendingUpdate
{
    QString version{}; // dotted text; empty when the Store gave none
    bool mandatory = false;
};

class StoreUpdatesApi
{
public:
    // Waits up to `ms` for the caller to give up; true when it did.
    using StopWait = std::function<bool(int ms)>;

    virtual ~StoreUpdatesApi() = default;
    // The pending updates, waiting at most `timeout_s` seconds and giving up
    // when `stop_wait` says so; nothing with `error` set when the Store
    // could not be asked.
    virtual std::optional<QList<StorePendingUpdate>> pending_updates(double timeout_s, const StopWait &stop_wait,
                                                                     QString *error) = 0;
};

// The implementation in use; the default one for this desktop has no Store
// and always fails. nullptr restores it.
std::shared_ptr<StoreUpdatesApi> store_updates_api();
void set_store_updates_api(std::shared_ptr<StoreUpdatesApi> api);

} // namespace kestrune::platform::native
