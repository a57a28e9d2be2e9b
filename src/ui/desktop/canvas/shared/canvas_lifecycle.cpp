// Restarting the program and closing the canvas.
//
// A restart starts the new instance first and then takes this one down; the
// new instance waits for the single-instance channel to be free. Every close
// runs the desktop session's stop sequence (twice on a restart: once from
// close(), once from the close event).

#include "ui/desktop/canvas/shared/canvas_lifecycle.h"

#include "base/blackbox.h"
#include "base/entry_guard.h"
#include "base/plain_text.h"
#include "platform/macos.h"
#include "platform/native/process_spawn.h"
#include "base/profile.h"
#include "ui/desktop/canvas/shared/restart_watchdog.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>

#include <exception>

Q_DECLARE_LOGGING_CATEGORY(lcCanvas)

namespace kestrune::ui::desktop {

namespace {

constexpr QLatin1StringView kRestartArgument("--restart");

// The command line the program was started with, its name first. Qt takes
// the options it acts on (-platform, -style, ...) out of the arguments it
// reports, yet the new instance must be started with them too; the kernel
// keeps the whole line, so it is read from there where it can be.
QStringList started_command_line()
{
    QFile file(QStringLiteral("/proc/self/cmdline"));
    if (file.open(QIODevice::ReadOnly)) {
        QByteArray raw = file.readAll();
        // Every argument ends in a NUL; an empty argument in between is kept.
        if (raw.endsWith('\0'))
            raw.chop(1);
        QStringList arguments;
        for (const QByteArray &argument : raw.split('\0'))
            arguments << QString::fromLocal8Bit(argument);
        if (!raw.isEmpty())
            return arguments;
    }
    return QCoreApplication::arguments();
}

} // namespace

CanvasLifecycle::CanvasLifecycle(Hooks hooks)
    : m_hooks(std::move(hooks))
{
}

CanvasLifecycle::~CanvasLifecycle() = default;

void CanvasLifecycle::set_restart_hard_end(std::chrono::milliseconds delay, std::function<void()> hard_end)
{
    m_restart_delay = delay;
    m_restart_hard_end = std::move(hard_end);
}

bool CanvasLifecycle::restart_watchdog_armed() const
{
    return m_restart_watchdog && m_restart_watchdog->isRunning();
}

QStringList CanvasLifecycle::restart_command() const
{
    const platform::macos::RunningBuild build = platform::macos::running_build();
    // A macOS application bundle is started again through the system's
    // opener, which passes on only what follows "--args".
    if (build.packaged && platform::current_profile() == platform::PlatformProfile::mac) {
        const QString bundle = platform::MacIntegration::_bundle_path();
        if (!bundle.isEmpty())
            return {QStringLiteral("/usr/bin/open"), QStringLiteral("-n"), QStringLiteral("-a"), bundle,
                    QStringLiteral("--args"), QString(kRestartArgument)};
    }
    // Everywhere else, development runs included, the program's own
    // executable with the arguments it was given: "--restart" exactly once,
    // at the end, however often restarts followed each other.
    const QStringList current = m_restart_arguments ? *m_restart_arguments : started_command_line();
    QStringList command{build.executable};
    for (qsizetype i = 1; i < current.size(); ++i) {
        if (current.at(i) != kRestartArgument)
            command << current.at(i);
    }
    command << QString(kRestartArgument);
    return command;
}

std::optional<QString> CanvasLifecycle::start_new_instance()
{
    try {
        if (m_lifecycle_fault)
            m_lifecycle_fault("restart: command");
        const QStringList command = restart_command();
        if (command.isEmpty() || command.constFirst().isEmpty())
            return QStringLiteral("the running program's path is unknown");
        const platform::native::SpawnResult spawned =
            platform::native::process_spawn_api()->spawn(command.constFirst(), command.mid(1));
        if (!spawned.ok())
            return spawned.error.isEmpty() ? QStringLiteral("the new instance did not start") : spawned.error;
        return std::nullopt;
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

void CanvasLifecycle::report_restart_failure(const QString &error)
{
    m_restarting = false;
    qCCritical(lcCanvas).noquote() << "Failed to restart Kestrune:" << core::escape_line_breaks(error);
    m_hooks.show_toast(QStringLiteral("Restart Error"), QStringLiteral("Could not restart Kestrune automatically: ") + error);
}

void CanvasLifecycle::arm_restart_watchdog()
{
    if (m_lifecycle_fault)
        m_lifecycle_fault("restart: hard end");
    if (m_restart_watchdog)
        return;
    m_restart_watchdog = std::make_unique<RestartWatchdog>(
        m_restart_delay, m_restart_hard_end
                             ? m_restart_hard_end
                             : RestartWatchdog::HardEnd(&RestartWatchdog::end_process_now));
    m_restart_watchdog->arm();
}

void CanvasLifecycle::restart_application()
{
    if (m_restarting)
        return;
    m_restarting = true;
    core::bb_log(core::BB_EVENT, QStringLiteral("User requested application restart (Ctrl+Shift+F5)"));

    if (const std::optional<QString> error = start_new_instance()) {
        report_restart_failure(*error);
        return;
    }

    // The new instance is running and waits for this one to go. From here
    // on this process ends whatever fails: staying up with the canvas
    // closed and every service stopped would leave a window-less process
    // that the new instance gives up waiting for.
    core::guarded(lcCanvas(), "restart: close", [this] { m_hooks.close(); });
    // Counted from the end of the stop sequence, which may block for a
    // few seconds while it joins the watcher threads.
    core::guarded(lcCanvas(), "restart: hard end", [this] { arm_restart_watchdog(); });
    if (QCoreApplication::instance())
        QCoreApplication::quit();
}

void CanvasLifecycle::stop_background_services()
{
    m_hooks.stop();
}

} // namespace kestrune::ui::desktop
