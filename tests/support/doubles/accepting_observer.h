#pragma once

// A file-system observer that takes every watch and reports nothing, for
// tests and benchmarks that need target sync's index, not its events. The
// alive flag may be shared so the caller can see the service stop it.

#include "platform/fswatch.h"

#include <atomic>
#include <memory>

namespace kestrune::test {

class AcceptingObserver final : public platform::fswatch::FsObserver
{
public:
    explicit AcceptingObserver(std::shared_ptr<std::atomic_bool> alive = std::make_shared<std::atomic_bool>(false))
        : m_alive(std::move(alive))
    {
    }
    void start() override { *m_alive = true; }
    bool is_alive() const override { return *m_alive; }
    bool stop(int) override
    {
        *m_alive = false;
        return true;
    }
    platform::fswatch::WatchHandle schedule(std::shared_ptr<platform::fswatch::FsEventHandler>,
                                            const QString &) override
    {
        return ++m_last;
    }
    void unschedule(platform::fswatch::WatchHandle) override {}

private:
    std::shared_ptr<std::atomic_bool> m_alive;
    platform::fswatch::WatchHandle m_last = 0;
};

} // namespace kestrune::test
