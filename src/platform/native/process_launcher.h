#pragma once

// Starts a program with its arguments as a list, never through a shell, and
// does not wait for it. The other-system branches of launching and reveal
// start their tools through it; tests put a recording stand-in in its place.

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace kestrune::platform::native {

class ProcessLauncherApi
{
public:
    virtual ~ProcessLauncherApi() = default;
    // `program` is an absolute path. False with `error` set when it could
    // not be started.
    virtual bool start_detached(const QString &program, const QStringList &arguments, QString *error) = 0;
};

// The implementation in use (QProcess::startDetached); nullptr restores it.
std::shared_ptr<ProcessLauncherApi> process_launcher_api();
void set_process_launcher_api(std::shared_ptr<ProcessLauncherApi> api);

// Stand-in for tests: records each start and answers a scripted result.
class StandInProcessLauncher final : public ProcessLauncherApi
{
public:
    struct Start
    {
        QString program;
        QStringList arguments;
        bool operator==(const Start &) const = default;
    };

    void set_failure(std::optional<QString> error)
    {
        const std::lock_guard lock(m_mutex);
        m_failure = std::move(error);
    }
    QList<Start> starts() const
    {
        const std::lock_guard lock(m_mutex);
        return m_starts;
    }
    bool start_detached(const QString &program, const QStringList &arguments, QString *error) override
    {
        const std::lock_guard lock(m_mutex);
        m_starts.append({program, arguments});
        if (m_failure) {
            *error = *m_failure;
            return false;
        }
        return true;
    }

private:
    mutable std::mutex m_mutex;
    std::optional<QString> m_failure;
    QList<Start> m_starts;
};

} // namespace kestrune::platform::native
