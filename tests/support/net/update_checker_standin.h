#pragma once

// A stand-in for the update checks: it answers what the test set (a
// version, nothing, an error), or holds every check until the test lets it
// go. A held check gives up when its owner raises the stop, unless told to
// ignore it, as a check stuck in a network call would.

#include "core/update/update_checks.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace kestrune::test {

class StandInUpdateChecker final : public core::UpdateChecker
{
public:
    // What the dock reads of a found update, for tests that set no more.
    struct Found
    {
        bool update_available = false;
        QString latest_version{};
    };
    void answer(Found found)
    {
        core::UpdateInfo info;
        info.update_available = found.update_available;
        info.latest_version = found.latest_version;
        answer(std::move(info));
    }
    void answer(core::UpdateInfo info)
    {
        const std::lock_guard lock(m_mutex);
        m_info = std::move(info);
        m_failure.reset();
    }
    void answer_store(core::StoreUpdateCheckResult result)
    {
        const std::lock_guard lock(m_mutex);
        m_store = std::move(result);
    }
    void fail(const char *reason)
    {
        const std::lock_guard lock(m_mutex);
        m_failure = reason;
    }
    void hold(bool ignore_stop = false)
    {
        const std::lock_guard lock(m_mutex);
        m_held = true;
        m_ignore_stop = ignore_stop;
    }
    void release()
    {
        const std::lock_guard lock(m_mutex);
        m_held = false;
        m_changed.notify_all();
    }

    bool wait_started(int count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_started >= count; });
    }
    int started() const
    {
        const std::lock_guard lock(m_mutex);
        return m_started;
    }
    int store_checks() const
    {
        const std::lock_guard lock(m_mutex);
        return m_store_checks;
    }
    // Checks that ended because their stop was raised.
    int stopped() const
    {
        const std::lock_guard lock(m_mutex);
        return m_stopped;
    }

    core::UpdateInfo check_for_updates(int, const core::CheckStop &stop) override
    {
        std::unique_lock lock(m_mutex);
        ++m_started;
        m_changed.notify_all();
        wait_while_held(lock, stop);
        if (m_failure)
            throw core::UpdateCheckError(m_failure->c_str());
        return m_info;
    }

    core::StoreUpdateCheckResult check_store_package_updates(double, const core::CheckStop &stop) override
    {
        std::unique_lock lock(m_mutex);
        ++m_started;
        ++m_store_checks;
        m_changed.notify_all();
        wait_while_held(lock, stop);
        return m_store;
    }

private:
    void wait_while_held(std::unique_lock<std::mutex> &lock, const core::CheckStop &stop)
    {
        while (m_held) {
            if (!m_ignore_stop && stop.requested()) {
                ++m_stopped;
                throw core::UpdateCheckError("stopped");
            }
            m_changed.wait_for(lock, std::chrono::milliseconds(5));
        }
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    core::UpdateInfo m_info;
    core::StoreUpdateCheckResult m_store;
    std::optional<std::string> m_failure;
    bool m_held = false;
    bool m_ignore_stop = false;
    int m_started = 0;
    int m_store_checks = 0;
    int m_stopped = 0;
};

} // namespace kestrune::test
