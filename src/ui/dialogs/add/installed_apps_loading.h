#pragma once

// The slow program listings of the installed-programs picker (the Start
// Menu scan, the Store enumeration) run as tasks of one pool the program
// owns and joins when it quits. A task keeps the picker's platform object
// alive until its listing returns, since the picker may be gone by then,
// and hands its batch back on the GUI thread only while the picker still
// exists and is not closing: a late batch reaches nothing.

#include <QList>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

class QObject;

namespace kestrune::platform {
class WindowsIntegration;
}

namespace kestrune::ui::dialogs {

// What a picker shares with its loader tasks.
struct AppsLoadState
{
    // Set on the GUI thread by the picker's close; read by the tasks.
    std::atomic_bool closing{false};
};

using AppsListing = std::function<QList<std::pair<QString, QString>>(platform::WindowsIntegration &win)>;
using AppsDelivery = std::function<void(const QList<std::pair<QString, QString>> &batch)>;

// Runs `listing` on the loader pool; an error it raises gives an empty
// batch, which is still delivered. `deliver` runs on the GUI thread unless
// `receiver` has gone or `state` is closing by then.
void start_apps_loader(std::shared_ptr<platform::WindowsIntegration> win, std::shared_ptr<AppsLoadState> state,
                       QPointer<QObject> receiver, AppsListing listing, AppsDelivery deliver);

// Waits for every loader task; true when none is left (tests, and quit).
bool wait_for_apps_loaders(int timeout_ms = -1);

} // namespace kestrune::ui::dialogs
