#pragma once

// What the Windows class shares between its objects but the program lists
// (windows_program_lists.h): read and written by the sources that split the
// class's operations between them.

#include <QString>
#include <QThreadPool>

#include <functional>
#include <mutex>
#include <optional>

namespace kestrune::platform::windows_detail {

// Worker threads write while the GUI thread reads, so every access holds
// the mutex.
struct ClassState
{
    std::mutex mutex;
    bool lnk_resolve_warned = false;
    std::optional<QString> msix_startup;
    double msix_startup_ts = 0.0;
    bool msix_startup_inflight = false;
    std::function<double()> clock;
    // Runs the class operations' tasks. Declared last, so it is destroyed
    // (and waits for its tasks) while the state they write still exists.
    QThreadPool tasks;

    ClassState() { tasks.setMaxThreadCount(1); }
};

ClassState &class_state();

} // namespace kestrune::platform::windows_detail
