#pragma once

// Stand-ins for what a factory reset talks to besides the database: start
// at login, which notes for every switch whether the reset request was
// already written, and the program's main window, which restarts.

#include "core/sharing/factory_reset.h"
#include "platform/windows.h"
#include "ui/restart_host.h"

#include <QDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <stdexcept>

namespace kestrune::test {

inline bool reset_marker_written()
{
    return QFileInfo(core::reset_marker_path()).isFile();
}

class ResetLoginLog : public platform::WindowsIntegration
{
public:
    explicit ResetLoginLog(bool on_at_start) : enabled(on_at_start) {}

    bool enabled;
    bool throws = false;
    QStringList switches;

    bool is_autostart_enabled() override { return enabled; }
    void set_autostart_async(bool on) override { set_autostart(on); }
    bool set_autostart(bool on) override
    {
        switches << QStringLiteral("%1 %2").arg(on ? QStringLiteral("on") : QStringLiteral("off"),
                                                reset_marker_written() ? QStringLiteral("after request")
                                                                       : QStringLiteral("before request"));
        if (throws)
            throw std::runtime_error("login items are not available");
        enabled = on;
        return true;
    }
};

// The program's main window as the reset sees it: a top-level widget that
// restarts and holds an engine; it notes the watched dialog's result at
// the moment of the restart.
class RestartRecorder final : public QWidget, public ui::RestartHost
{
public:
    QPointer<QDialog> watched;
    int restarts = 0;
    int result_at_restart = -1;

    void restart_application() override
    {
        ++restarts;
        result_at_restart = watched ? watched->result() : -1;
    }
    core::VirtualEngine *engine() const override { return nullptr; }
};

} // namespace kestrune::test
