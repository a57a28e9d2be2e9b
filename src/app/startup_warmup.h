#pragma once

// Process-wide caches the first screen fills, filled on a worker while the
// GUI thread probes for another instance, opens the database and builds
// the windows: the font database (fontconfig's list of every installed
// font, read when the first text is measured, some 8 ms) and the
// image-format plugins (loaded when the first picture is read, some 5 ms).
// Both are shared by every thread behind Qt's own locks, so the GUI thread
// finds them ready, or at worst waits for the worker where it would have
// done the same work itself. Nothing the worker makes is kept.

#include <memory>

class QThread;

namespace kestrune::app {

class StartupWarmup
{
public:
    // Starts the worker; the Qt application and the font substitutions
    // must exist already.
    StartupWarmup();
    // Waits for the worker, which is long done by the time start-up ends.
    ~StartupWarmup();

    StartupWarmup(const StartupWarmup &) = delete;
    StartupWarmup &operator=(const StartupWarmup &) = delete;

    // Waits for the worker (tests).
    void wait();

private:
    std::unique_ptr<QThread> m_thread;
};

} // namespace kestrune::app
