#pragma once

// What a factory reset asks of the window that can restart the program:
// the restart itself, and the engine that shows it is the program's main
// window (the dock holds an engine too but cannot restart anything). The
// canvas implements it; the reset dialogs find it among the top-level
// widgets without seeing the canvas's own header.

namespace kestrune::core {
class VirtualEngine;
}

namespace kestrune::ui {

class RestartHost
{
public:
    virtual ~RestartHost() = default;

    // Starts a new instance of the program and ends this one.
    virtual void restart_application() = 0;
    virtual kestrune::core::VirtualEngine *engine() const = 0;
};

} // namespace kestrune::ui
