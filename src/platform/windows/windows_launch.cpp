// Launching item targets: the fixed target forms in their fixed order, the
// file manager's argument whitelist, the system tools, and files and
// folders. Every refusal and failure is a false result with at most one log
// line; nothing is thrown to the caller.

#include "platform/windows.h"

#include "base/netpath.h"
#include "base/plain_text.h"
#include "base/textnum.h"
#include "platform/native/process_launcher.h"
#include "platform/native/shell/shell_execute.h"
#include "platform/windows/windows_command_line.h"
#include "platform/windows/windows_log.h"
#include "platform/windows/windows_resolve.h"

#include <QFileInfo>

#include <array>
#include <exception>

namespace kestrune::platform {

using windows::log_value;

namespace {

constexpr std::array<QLatin1String, 3> SHELL_FORMS = {
    QLatin1String("ms-settings:"), QLatin1String("shell:"), QLatin1String("::{")};
constexpr std::array<QLatin1String, 3> WEB_FORMS = {
    QLatin1String("http://"), QLatin1String("https://"), QLatin1String("mailto:")};
constexpr QLatin1String EXPLORER_PREFIX("explorer.exe");
constexpr QLatin1String SELECT_SWITCH("/select,");
constexpr QLatin1String SHELL_ARGUMENT("shell:");
constexpr std::array<QLatin1String, 5> SYSTEM_TOOLS = {
    QLatin1String("control.exe"), QLatin1String("calc.exe"), QLatin1String("notepad.exe"),
    QLatin1String("taskmgr.exe"), QLatin1String("cmd.exe")};

// ShellExecuteW reports success by an instance value above 32.
constexpr std::intptr_t SHELL_EXECUTE_FAILURE_LIMIT = 32;

template <std::size_t N>
bool begins_with_any(const QString &text, const std::array<QLatin1String, N> &prefixes)
{
    for (const QLatin1String &prefix : prefixes) {
        if (text.startsWith(prefix, Qt::CaseSensitive))
            return true;
    }
    return false;
}

void warn(const QString &message)
{
    qCWarning(lcPlatformWindows).noquote() << message;
}

// The shell's default action, as a double click in the file manager.
// Empty on success, else the error.
QString shell_default_action(const QString &file)
{
    const std::intptr_t instance = native::shell_execute_api()->shell_execute(file, native::kSW_SHOWNORMAL);
    if (instance > SHELL_EXECUTE_FAILURE_LIMIT)
        return QString();
    return QStringLiteral("ShellExecuteW failed with code %1").arg(instance);
}

// The select target of a "/select," token: after the switch, trimmed, then
// without double quotes at either end.
QString select_target(const QString &token)
{
    QString target = textnum::strip(QStringView(token).mid(SELECT_SWITCH.size()));
    while (target.startsWith(QLatin1Char('"')))
        target.remove(0, 1);
    while (target.endsWith(QLatin1Char('"')))
        target.chop(1);
    return target;
}

bool launch_explorer_command(const QString &target)
{
    const QString arguments_text = textnum::strip(QStringView(target).mid(EXPLORER_PREFIX.size()));
    QStringList command = {windows::join_windows_path(windows::system_root(), QStringLiteral("explorer.exe"))};
    if (!arguments_text.isEmpty()) {
        const std::optional<QStringList> tokens = windows::split_command_arguments(arguments_text);
        if (!tokens) {
            warn(QStringLiteral("Error launching explorer command %1: No closing quotation").arg(core::loggable_url(target)));
            return false;
        }
        for (const QString &token : *tokens) {
            const QString lowered = token.toLower();
            if (lowered.startsWith(SELECT_SWITCH)) {
                if (core::is_network_path(select_target(token))) {
                    warn(QStringLiteral("Blocked UNC /select target in explorer.exe: %1").arg(core::loggable_url(target)));
                    return false;
                }
            } else if (!lowered.startsWith(SHELL_ARGUMENT)) {
                warn(QStringLiteral("Blocked unsafe explorer.exe arguments: %1").arg(core::loggable_url(target)));
                return false;
            }
        }
        command += *tokens;
    }
    QString error;
    if (!native::shell_execute_api()->create_process(windows::join_command_line(command), &error)) {
        warn(QStringLiteral("Error launching explorer command %1: %2").arg(core::loggable_url(target), log_value(error)));
        return false;
    }
    return true;
}

bool launch_system_tool(const QString &target, const QString &tool)
{
    const QString exe = windows::join_windows_path(
        windows::join_windows_path(windows::system_root(), QStringLiteral("System32")), tool);
    QString error;
    if (!native::shell_execute_api()->create_process(windows::join_command_line({exe}), &error)) {
        warn(QStringLiteral("Error launching system tool %1: %2").arg(core::loggable_url(target), log_value(error)));
        return false;
    }
    return true;
}

} // namespace

bool WindowsIntegration::open_file(const QString &path)
{
    const QString target = textnum::strip(path);
    if (target.isEmpty() || target.contains(QChar(u'\0')))
        return false;
    // Before every other form: a target on another machine never reaches the
    // shell, a browser or a process.
    if (core::is_network_path(target)) {
        warn(QStringLiteral("Blocked launching UNC/network path: %1").arg(core::loggable_url(target)));
        return false;
    }

    if (begins_with_any(target, SHELL_FORMS)) {
        const QString error = shell_default_action(target);
        if (error.isEmpty())
            return true;
        warn(QStringLiteral("Error launching shell URI %1: %2").arg(core::loggable_url(target), error));
        return false;
    }

    if (begins_with_any(target, WEB_FORMS)) {
        // The launcher's own answer counts: a web link that opened nowhere
        // is reported as not opened.
        QString error;
        const bool handed_on = is_windows()
            ? native::shell_execute_api()->open_in_browser(target, &error)
            : native::process_launcher_api()->start_detached(QLatin1String(windows::XDG_OPEN), {target}, &error);
        if (handed_on)
            return true;
        warn(QStringLiteral("Error launching web URI %1: %2").arg(core::loggable_url(target), log_value(error)));
        return false;
    }

    const QString lowered = target.toLower();
    if (lowered.startsWith(EXPLORER_PREFIX))
        return launch_explorer_command(target);
    for (const QLatin1String &tool : SYSTEM_TOOLS) {
        if (lowered == tool)
            return launch_system_tool(target, tool);
    }

    QString resolved;
    try {
        resolved = windows::resolve_local_path(target);
        if (!QFileInfo::exists(resolved)) {
            qCCritical(lcPlatformWindows).noquote()
                << QStringLiteral("Cannot open non-existent file: %1").arg(core::loggable_url(target));
            return false;
        }
    } catch (const std::exception &error) {
        warn(QStringLiteral("Invalid path in open_file %1: %2")
                 .arg(windows::quoted_literal(core::strip_url_secrets(target)), log_value(QString::fromUtf8(error.what()))));
        return false;
    }

    QString error;
    if (is_windows()) {
        error = shell_default_action(resolved);
    } else if (!native::process_launcher_api()->start_detached(QLatin1String(windows::XDG_OPEN), {resolved}, &error)) {
        if (error.isEmpty())
            error = QStringLiteral("xdg-open could not be started");
    }
    if (error.isEmpty())
        return true;
    qCCritical(lcPlatformWindows).noquote()
        << QStringLiteral("Failed to open file natively %1: %2").arg(core::loggable_url(resolved), log_value(error));
    return false;
}

} // namespace kestrune::platform
