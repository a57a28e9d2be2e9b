#pragma once

// Runs a system tool with its arguments as a list, never through a shell,
// waits for it up to a time-out and hands back what it printed. The
// platform object asks the system's settings this way (the accent colour,
// the desktop picture); tests put a recording stand-in in its place. The
// tool cannot start a session bus where none is announced
// (tool_process_environment, session_bus.h).

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace kestrune::platform::native {

struct CommandResult
{
    // False when the tool could not be started (missing, not executable,
    // not an absolute path) or did not finish in time; the output is then
    // whatever arrived before. The exit code is -1 after a crash.
    bool finished = false;
    int exit_code = -1;
    QByteArray standard_output;
    QByteArray standard_error;
};

class CommandRunnerApi
{
public:
    virtual ~CommandRunnerApi() = default;
    // `program` must be an absolute path: a bare name would let the search
    // path choose what runs. A tool that outlives `timeout` is killed.
    virtual CommandResult run(const QString &program, const QStringList &arguments,
                              std::chrono::milliseconds timeout) = 0;
};

// What a tool answered: its output as UTF-8 with the white space around it
// stripped; nothing when it failed or crashed (whatever it printed) or
// printed nothing.
std::optional<QString> answer_text(const CommandResult &result);

// The implementation in use (QProcess); nullptr restores it.
std::shared_ptr<CommandRunnerApi> command_runner_api();
void set_command_runner_api(std::shared_ptr<CommandRunnerApi> api);

// Stand-in for tests: records each run and answers from a script keyed by
// the program's path; an unscripted program counts as missing.
class StandInCommandRunner final : public CommandRunnerApi
{
public:
    struct Run
    {
        QString program;
        QStringList arguments;
        std::chrono::milliseconds timeout{0};
        bool operator==(const Run &) const = default;
    };

    void script(const QString &program, CommandResult result)
    {
        const std::lock_guard lock(m_mutex);
        m_script.insert(program, std::move(result));
    }
    QList<Run> runs() const
    {
        const std::lock_guard lock(m_mutex);
        return m_runs;
    }
    CommandResult run(const QString &program, const QStringList &arguments, std::chrono::milliseconds timeout) override
    {
        const std::lock_guard lock(m_mutex);
        m_runs.append({program, arguments, timeout});
        return m_script.value(program);
    }

private:
    mutable std::mutex m_mutex;
    QHash<QString, CommandResult> m_script;
    QList<Run> m_runs;
};

} // namespace kestrune::platform::native
