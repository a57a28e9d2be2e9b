// Start at login on Windows: the current user's Run value with its
// StartupApproved mark, or, for an installed package, the package's
// start-up task, switched through PowerShell and read from a class cache
// that a background query refreshes at most every 15 s.

#include "platform/windows.h"

#include "base/entry_guard.h"
#include "base/textnum.h"
#include "platform/native/command_runner.h"
#include "platform/native/win32/registry.h"
#include "platform/native/shell/shell_execute.h"
#include "platform/windows/windows_class_state.h"
#include "platform/windows/windows_log.h"
#include "platform/windows/windows_registry_walk.h"

#include <QRegularExpression>
#include <QThreadPool>

#include <chrono>
#include <exception>

namespace kestrune::platform {

using native::RegistryHive;
using native::RegistryStatus;
using windows_detail::ClassState;
using windows_detail::class_state;

namespace {

constexpr double kStartupCacheSeconds = 15.0;
constexpr std::chrono::milliseconds kStartupQueryTimeout{6000};
constexpr std::chrono::milliseconds kStartupSwitchTimeout{8000};

// Loads the Windows Runtime interop, finds the generic one-parameter AsTask
// once and waits for the package's start-up task.
constexpr auto kStartupTaskScriptHead = R"ps(Add-Type -AssemblyName System.Runtime.WindowsRuntime
$asTaskGeneric = ([System.WindowsRuntimeSystemExtensions].GetMethods() | Where-Object { $_.Name -eq 'AsTask' -and $_.GetParameters().Count -eq 1 -and $_.IsGenericMethod })[0]
$operation = [Windows.ApplicationModel.StartupTask,Windows.ApplicationModel,ContentType=WindowsRuntime]::GetAsync('KestruneStartupTask')
$startupTask = $asTaskGeneric.MakeGenericMethod([Windows.ApplicationModel.StartupTask]).Invoke($null, @($operation)).GetAwaiter().GetResult()
)ps";
constexpr auto kStartupTaskQueryTail = R"ps(Write-Output $startupTask.State
)ps";
constexpr auto kStartupTaskEnableTail = R"ps($asTaskState = $asTaskGeneric.MakeGenericMethod([Windows.ApplicationModel.StartupTaskState])
$state = $asTaskState.Invoke($null, @($startupTask.RequestEnableAsync())).GetAwaiter().GetResult()
Write-Output $state
)ps";
constexpr auto kStartupTaskDisableTail = R"ps($asTaskState = $asTaskGeneric.MakeGenericMethod([Windows.ApplicationModel.StartupTaskState])
$startupTask.Disable()
Write-Output 'Disabled'
)ps";

// The system's own PowerShell, by its absolute path: a bare name would let
// the program's folder or the working folder choose what runs.
QString powershell_program()
{
    static const QRegularExpression drive_root(QStringLiteral("^[A-Za-z]:\\\\[^\"%]*$"));
    QString root = qEnvironmentVariable("SystemRoot");
    if (!drive_root.match(root).hasMatch())
        root = QStringLiteral("C:\\Windows");
    while (root.endsWith(QLatin1Char('\\')))
        root.chop(1);
    return root + QStringLiteral("\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");
}

native::CommandResult run_powershell(const QString &script, std::chrono::milliseconds timeout)
{
    return native::command_runner_api()->run(
        powershell_program(),
        {QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"), QStringLiteral("-WindowStyle"),
         QStringLiteral("Hidden"), QStringLiteral("-Command"), script},
        timeout);
}

QString powershell_failure(std::chrono::milliseconds timeout)
{
    return QStringLiteral("PowerShell could not be started or did not finish within %1 s").arg(timeout.count() / 1000);
}

bool state_reads_as_on(const QString &name)
{
    return name == QLatin1String("Enabled") || name == QLatin1String("EnabledByPolicy");
}

bool state_reads_as_off(const QString &name)
{
    return name == QLatin1String("Disabled") || name == QLatin1String("DisabledByUser");
}

void store_startup_state(const QString &name, std::optional<double> stamp)
{
    ClassState &state = class_state();
    const std::lock_guard lock(state.mutex);
    state.msix_startup = name;
    if (stamp)
        state.msix_startup_ts = *stamp;
}

// The package's start-up task as far as it is known, starting a background
// query when the cache is empty or old. Never waits for PowerShell.
std::optional<bool> cached_startup_task_state()
{
    const double now = WindowsIntegration::monotonic_seconds();
    std::optional<QString> name;
    double stamp = 0.0;
    {
        ClassState &state = class_state();
        const std::lock_guard lock(state.mutex);
        name = state.msix_startup;
        stamp = state.msix_startup_ts;
    }
    if (!name || now - stamp > kStartupCacheSeconds)
        WindowsIntegration::_refresh_msix_startup_cache_async();
    if (!name)
        return std::nullopt;
    return state_reads_as_on(*name);
}

// The enabled mark of Windows's own start-up management: 0x02 and eleven
// zero bytes.
QByteArray startup_approved_enabled_mark()
{
    QByteArray mark(12, '\0');
    mark[0] = 0x02;
    return mark;
}

bool marked_disabled(const QByteArray &mark)
{
    return !mark.isEmpty() && (static_cast<unsigned char>(mark.at(0)) & 0x01) != 0;
}

} // namespace

QString WindowsIntegration::get_autostart_command() const
{
    return windows_detail::quoted(windows_detail::shell_path(running_executable_path()));
}

std::optional<QString> WindowsIntegration::_msix_query_startup_task_state()
{
    if (!is_msix_packaged())
        return std::nullopt;
    const native::CommandResult result =
        run_powershell(QLatin1String(kStartupTaskScriptHead) + QLatin1String(kStartupTaskQueryTail), kStartupQueryTimeout);
    if (!result.finished) {
        qCDebug(lcPlatformWindows).noquote() << "WinRT StartupTask query failed:" << powershell_failure(kStartupQueryTimeout);
        return std::nullopt;
    }
    return native::answer_text(result);
}

bool WindowsIntegration::_msix_set_startup_task(bool enabled)
{
    if (!is_msix_packaged())
        return false;
    const QString script = QLatin1String(kStartupTaskScriptHead)
        + QLatin1String(enabled ? kStartupTaskEnableTail : kStartupTaskDisableTail);
    const native::CommandResult result = run_powershell(script, kStartupSwitchTimeout);
    if (!result.finished) {
        qCDebug(lcPlatformWindows).noquote() << "WinRT StartupTask toggle failed:" << powershell_failure(kStartupSwitchTimeout);
        return false;
    }
    if (result.exit_code != 0)
        return false;
    const QString name = textnum::strip(QString::fromUtf8(result.standard_output));
    if (enabled && name == QLatin1String("DisabledByUser")) {
        // Only the user can lift the block, on the Settings page.
        store_startup_state(name, std::nullopt);
        core::guarded(lcPlatformWindows(), "start-up apps page", [] {
            native::shell_execute_api()->shell_execute(QStringLiteral("ms-settings:startupapps"), native::kSW_SHOWNORMAL);
        });
        return false;
    }
    if (!name.isEmpty())
        store_startup_state(name, monotonic_seconds());
    return enabled ? state_reads_as_on(name) : state_reads_as_off(name);
}

void WindowsIntegration::_refresh_msix_startup_cache_async()
{
    if (!is_msix_packaged())
        return;
    {
        ClassState &state = class_state();
        const std::lock_guard lock(state.mutex);
        if (state.msix_startup_inflight)
            return;
        state.msix_startup_inflight = true;
    }
    class_state().tasks.start([] {
        std::optional<QString> answer;
        // The in-flight mark is cleared below whatever the query did.
        core::guarded(lcPlatformWindows(), "start-up task state query",
                      [&answer] { answer = _msix_query_startup_task_state(); });
        const double now = monotonic_seconds();
        ClassState &state = class_state();
        const std::lock_guard lock(state.mutex);
        // A failed query keeps what was known and is repeated once the
        // stamp is old again.
        if (answer)
            state.msix_startup = answer;
        state.msix_startup_ts = now;
        state.msix_startup_inflight = false;
    });
}

std::optional<bool> WindowsIntegration::known_autostart_state()
{
    if (is_windows() && is_msix_packaged())
        return cached_startup_task_state();
    return is_autostart_enabled();
}

bool WindowsIntegration::is_autostart_enabled()
{
    if (!is_windows())
        return false;
    // Not known yet reads as off: switching on is what the user asks for,
    // never what a first guess does.
    if (is_msix_packaged())
        return cached_startup_task_state().value_or(false);
    auto registry = native::registry_api();
    QByteArray mark;
    if (!registry->read_binary(RegistryHive::current_user, QLatin1String(REG_STARTUP_APPROVED_KEY),
                               QLatin1String(REG_APP_NAME), &mark)
        && marked_disabled(mark))
        return false;
    for (const RegistryHive hive : {RegistryHive::current_user, RegistryHive::local_machine}) {
        QString command;
        if (!registry->read_string(hive, QLatin1String(REG_RUN_KEY), QLatin1String(REG_APP_NAME), &command)
            && !command.isEmpty())
            return true;
    }
    return false;
}

void WindowsIntegration::set_autostart_async(bool enabled)
{
    if (!is_windows() || !is_msix_packaged()) {
        // Registry writes take no noticeable time.
        set_autostart(enabled);
        return;
    }
    // Reads report the requested state at once; the switch's own answer
    // replaces it when PowerShell is done.
    store_startup_state(enabled ? QStringLiteral("Enabled") : QStringLiteral("Disabled"), monotonic_seconds());
    // The destructor waits for the pool, so `this` outlives the task.
    m_tasks->start(core::guard_entry(lcPlatformWindows(), "start-up task switch",
                                     [enabled] { _msix_set_startup_task(enabled); }));
}

bool WindowsIntegration::refresh_autostart_path()
{
    if (!is_windows() || is_msix_packaged())
        return false;
    auto registry = native::registry_api();
    QString stored;
    if (registry->read_string(RegistryHive::current_user, QLatin1String(REG_RUN_KEY), QLatin1String(REG_APP_NAME), &stored))
        return false;
    const QString command = get_autostart_command();
    if (stored == command)
        return true;
    if (registry->write_string(RegistryHive::current_user, QLatin1String(REG_RUN_KEY), QLatin1String(REG_APP_NAME), command))
        return false;
    qCInfo(lcPlatformWindows).noquote() << "Updated autostart path:" << command;
    return true;
}

bool WindowsIntegration::set_autostart(bool enabled)
{
    if (!is_windows())
        return false;
    if (is_msix_packaged())
        return _msix_set_startup_task(enabled);
    auto registry = native::registry_api();
    const QString run_key = QLatin1String(REG_RUN_KEY);
    const QString name = QLatin1String(REG_APP_NAME);
    const auto failed = [](const native::RegistryError &error) {
        qCCritical(lcPlatformWindows).noquote() << "Failed to update autostart setting in registry:" << error.message;
        return false;
    };
    if (enabled) {
        const QString command = get_autostart_command();
        if (RegistryStatus status = registry->write_string(RegistryHive::current_user, run_key, name, command))
            return failed(*status);
        // Replaces a "disabled" mark the user set in Windows; its failure
        // does not undo the registration.
        registry->write_binary(RegistryHive::current_user, QLatin1String(REG_STARTUP_APPROVED_KEY), name,
                               startup_approved_enabled_mark());
        qCInfo(lcPlatformWindows).noquote() << "Registered autostart:" << command;
        return true;
    }
    const RegistryStatus status = registry->delete_value(RegistryHive::current_user, run_key, name);
    if (status && status->code != native::REG_ERROR_FILE_NOT_FOUND)
        return failed(*status);
    if (!status)
        qCInfo(lcPlatformWindows).noquote() << "Unregistered autostart entry:" << name;
    registry->delete_value(RegistryHive::current_user, QLatin1String(REG_STARTUP_APPROVED_KEY), name);
    return true;
}

} // namespace kestrune::platform
