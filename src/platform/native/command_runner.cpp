/*
 * Runs a tool as a child process, blocking the calling thread until it ends or its time is up. A
 * lazily filled, mutex-guarded slot hands out the runner. What a run returns can go through
 * answer_text, which reduces it to text or nothing.
 */
#include "platform/native/command_runner.h"

#include "base/textnum.h"
#include "platform/native/session_bus.h"
#include "platform/native/api_slot.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>

namespace kestrune::platform::native {

namespace {

class QtCommandRunner final : public CommandRunnerApi
{
public:
    CommandResult run(const QString &program, const QStringList &arguments, std::chrono::milliseconds timeout) override
    {
        CommandResult result;
        if (!QDir::isAbsolutePath(program))
            return result;
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        process.setProcessEnvironment(tool_process_environment());
        // A tool that reads its input meets end of file at once instead of waiting for the
        // deadline.
        process.setStandardInputFile(QProcess::nullDevice());
        // One deadline covers both waits: with 2000 ms, a start taking 300 ms leaves 1700 ms to
        // finish.
        const QDeadlineTimer deadline(timeout);
        process.start();
        if (!process.waitForStarted(static_cast<int>(deadline.remainingTime())))
            return result;
        if (!process.waitForFinished(static_cast<int>(deadline.remainingTime()))) {
            process.kill();
            // Gives the killed child time to end, so a call can outlast its timeout by up to a
            // second.
            process.waitForFinished(1000);
            result.standard_output = process.readAllStandardOutput();
            result.standard_error = process.readAllStandardError();
            return result;
        }
        result.finished = true;
        // The exit code means nothing after a crash; -1 makes answer_text reject it.
        result.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.standard_output = process.readAllStandardOutput();
        result.standard_error = process.readAllStandardError();
        return result;
    }
};

ApiSlot<CommandRunnerApi> &command_runner_slot()
{
    static ApiSlot<CommandRunnerApi> instance(
        []() -> std::shared_ptr<CommandRunnerApi> { return std::make_shared<QtCommandRunner>(); });
    return instance;
}

} // namespace

std::optional<QString> answer_text(const CommandResult &result)
{
    if (!result.finished || result.exit_code != 0)
        return std::nullopt;
    const QString text = textnum::strip(QString::fromUtf8(result.standard_output));
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::shared_ptr<CommandRunnerApi> command_runner_api()
{
    return command_runner_slot().get();
}

void set_command_runner_api(std::shared_ptr<CommandRunnerApi> api)
{
    // Callers still holding the previous pointer keep using that runner.
    command_runner_slot().set(std::move(api));
}

} // namespace kestrune::platform::native
