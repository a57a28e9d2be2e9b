#pragma once

// A Store-managed build over the Windows Runtime stand-in: the windows
// profile, a packaged identity and the scripted combase, all put back when
// the world goes. Also a clock that only moves when the code under test
// pauses, so a time-out is reached without waiting for it.

#include "base/profile.h"
#include "core/update/store_update_query.h"
#include "platform/native/win32/package_identity.h"
#include "platform/native/store/winrt_runtime_standin.h"
#include "support/qt_printers.h"

#include <QStringList>

#include <memory>

namespace kestrune::test {

struct StoreUpdateWorld
{
    StoreUpdateWorld()
        : profile(platform::PlatformProfile::windows)
        , winrt(std::make_shared<platform::native::StandInWinRt>())
    {
        platform::native::set_package_identity_api(std::make_shared<platform::native::StandInPackageIdentity>(true));
        platform::native::set_combase_api(winrt);
    }
    ~StoreUpdateWorld()
    {
        platform::native::set_combase_api(nullptr);
        platform::native::set_package_identity_api(nullptr);
    }
    StoreUpdateWorld(const StoreUpdateWorld &) = delete;
    StoreUpdateWorld &operator=(const StoreUpdateWorld &) = delete;

    platform::native::StandInWinRtScript &script() { return winrt->script(); }
    QStringList calls() const { return winrt->log()->calls(); }
    // The calls whose text starts with `prefix`, in order.
    QStringList calls_starting(const QString &prefix) const
    {
        QStringList found;
        for (const QString &call : calls()) {
            if (call.startsWith(prefix))
                found.append(call);
        }
        return found;
    }
    // Releases of what the code held itself: not the factory, the window
    // interface or a status read's IAsyncInfo, which each step gives back
    // on its own.
    QStringList held_releases() const
    {
        QStringList found;
        for (const QString &call : calls_starting(QStringLiteral("Release("))) {
            if (call != QStringLiteral("Release(Factory)") && call != QStringLiteral("Release(WithWindow)") &&
                !call.startsWith(QStringLiteral("Release(AsyncInfo")))
                found.append(call);
        }
        return found;
    }
    // Everything handed out has been given back exactly once.
    bool all_given_back() const
    {
        return winrt->live_objects() == 0 && winrt->over_releases() == 0 && winrt->live_strings() == 0 &&
               winrt->double_deletes() == 0;
    }

    platform::ScopedProfile profile;
    std::shared_ptr<platform::native::StandInWinRt> winrt;
};

// Time that passes only in the check's own pauses.
class SteppedStoreClock final : public core::store::StoreClock
{
public:
    double now() override
    {
        ++m_readings;
        return m_now;
    }
    bool sleep(double seconds) override
    {
        ++m_sleeps;
        m_now += seconds;
        return !m_stop_after || m_sleeps < *m_stop_after;
    }
    // The pause numbered `sleeps` (from 1) reports a stop.
    void stop_at_sleep(int sleeps) { m_stop_after = sleeps; }
    double elapsed() const { return m_now - kStart; }
    int sleeps() const { return m_sleeps; }

private:
    static constexpr double kStart = 1000.0;
    double m_now = kStart;
    int m_readings = 0;
    int m_sleeps = 0;
    std::optional<int> m_stop_after;
};

// A version in the Store's four-part form.
inline platform::native::_PackageVersion package_version(std::uint16_t major, std::uint16_t minor,
                                                         std::uint16_t build, std::uint16_t revision)
{
    return {major, minor, build, revision};
}

} // namespace kestrune::test
