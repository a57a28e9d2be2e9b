/*
 * Supplies an observer without a delivery thread: starting it or scheduling a watch throws
 * std::system_error with ENOSYS, and its handlers are never called.
 */
#include "platform/fswatch.h"

#include <cerrno>
#include <system_error>

namespace kestrune::platform::fswatch {

namespace {

// Placeholder until the inotify reader lands: refuses to start.
class UnavailableObserver final : public FsObserver
{
public:
    void start() override { throw std::system_error(ENOSYS, std::generic_category(), "inotify observer"); }
    bool is_alive() const override { return false; }
    // There is no thread to wait for, so the timeout is ignored and the answer is true at once.
    bool stop(int) override { return true; }
    WatchHandle schedule(std::shared_ptr<FsEventHandler>, const QString &) override
    {
        throw std::system_error(ENOSYS, std::generic_category(), "inotify_add_watch");
    }
    void unschedule(WatchHandle) override {}
};

} // namespace

std::unique_ptr<FsObserver> make_inotify_observer()
{
    return std::make_unique<UnavailableObserver>();
}

} // namespace kestrune::platform::fswatch
