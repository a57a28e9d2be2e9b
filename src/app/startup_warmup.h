#pragma once

// Process-wide caches the first screen fills, filled on three workers while
// the GUI thread probes for another instance, opens the database and builds
// the windows: the font database (fontconfig's list of every installed
// font, read when the first text is measured, some 8 ms) and the
// image-format plugins (loaded when the first picture is read, some 5 ms)
// on one; the current schema the database's open compares with and the
// texts of the locale files on the second; the session bus connection and
// the MIME database on the third. Each is made once per process
// behind a lock (Qt's own, or a function's static), so the GUI thread finds
// it ready, or at worst waits for the worker where it would have done the
// same work itself.

#include <array>
#include <memory>

class QThread;

namespace kestrune::app {

class StartupWarmup
{
public:
    // Starts the workers; the Qt application and the font substitutions
    // must exist already.
    StartupWarmup();
    // Waits for the workers, long done by the time start-up ends.
    ~StartupWarmup();

    StartupWarmup(const StartupWarmup &) = delete;
    StartupWarmup &operator=(const StartupWarmup &) = delete;

    // Waits for the workers (tests).
    void wait();

private:
    std::array<std::unique_ptr<QThread>, 3> m_threads;
};

} // namespace kestrune::app
