#include "platform/native/process_launcher.h"

#include "platform/native/session_bus.h"
#include "platform/native/api_slot.h"

#include <QProcess>

namespace kestrune::platform::native {

namespace {

class QtProcessLauncher final : public ProcessLauncherApi
{
public:
    bool start_detached(const QString &program, const QStringList &arguments, QString *error) override
    {
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        process.setProcessEnvironment(opened_program_environment());
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        if (process.startDetached())
            return true;
        *error = process.errorString();
        return false;
    }
};

ApiSlot<ProcessLauncherApi> &process_launcher_slot()
{
    static ApiSlot<ProcessLauncherApi> instance(
        []() -> std::shared_ptr<ProcessLauncherApi> { return std::make_shared<QtProcessLauncher>(); });
    return instance;
}

} // namespace

std::shared_ptr<ProcessLauncherApi> process_launcher_api()
{
    return process_launcher_slot().get();
}

void set_process_launcher_api(std::shared_ptr<ProcessLauncherApi> api)
{
    process_launcher_slot().set(std::move(api));
}

} // namespace kestrune::platform::native
