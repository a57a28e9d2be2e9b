#pragma once

// Restarting the program and stopping the canvas's services: the new
// instance's command line, the hard end that follows a restart that stalls
// on its way out, and the flag that tells a closed canvas from a live one.

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kestrune::ui::desktop {

class RestartWatchdog;

class CanvasLifecycle
{
public:
    struct Hooks
    {
        // The desktop session's stop sequence.
        std::function<void()> stop;
        // Closes the canvas window (which stops first).
        std::function<void()> close;
        std::function<void(const QString &title, const QString &message)> show_toast;
    };

    explicit CanvasLifecycle(Hooks hooks);
    ~CanvasLifecycle();
    CanvasLifecycle(const CanvasLifecycle &) = delete;
    CanvasLifecycle &operator=(const CanvasLifecycle &) = delete;

    void restart_application();
    void stop_background_services();

    bool restarting() const { return m_restarting; }
    bool services_stopped() const { return m_services_stopped; }
    void mark_services_stopped() { m_services_stopped = true; }
    // True while a restart's hard end counts down.
    bool restart_watchdog_armed() const;

    // Replaces the 2.5 s delay and the process end of a restart (tests).
    void set_restart_hard_end(std::chrono::milliseconds delay, std::function<void()> hard_end);
    // The command line a restart reads instead of the process's own, the
    // program name first (tests); nothing goes back to the real one.
    void set_restart_arguments(std::optional<QStringList> arguments) { m_restart_arguments = std::move(arguments); }
    // Runs at the start of each named step of a restart and of the stop
    // sequence, and may throw there (tests).
    void set_lifecycle_fault(std::function<void(const char *step)> fault) { m_lifecycle_fault = std::move(fault); }
    const std::function<void(const char *step)> &lifecycle_fault() const { return m_lifecycle_fault; }

private:
    QStringList restart_command() const;
    // The error text when the new instance could not be started.
    std::optional<QString> start_new_instance();
    void report_restart_failure(const QString &error);
    void arm_restart_watchdog();

    Hooks m_hooks;
    bool m_restarting = false;
    bool m_services_stopped = false;
    std::chrono::milliseconds m_restart_delay{2500}; // then quitting has stalled
    std::optional<QStringList> m_restart_arguments;
    std::function<void(const char *step)> m_lifecycle_fault;
    std::function<void()> m_restart_hard_end;
    // Owned so that destroying the canvas on a normal quit cancels it.
    std::unique_ptr<RestartWatchdog> m_restart_watchdog;
};

} // namespace kestrune::ui::desktop
