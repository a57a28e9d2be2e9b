#pragma once

// The program's start-up, in order: command line, Qt application, single
// instance, pending factory reset, database, flight log, application object
// and windows, the first deferred action, the file-open handler, and the
// event loop. Each step is a function of its own so tests can drive it; the
// outside world a step talks to (the single-instance probe, the clock, the
// platform) comes in through StartupServices; message boxes go through the
// process-wide Prompts service, which tests swap for a scripted one.

#include "app/kestrune_app.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QApplication;
class QObject;

namespace kestrune::core {
class DatabaseManager;
}

namespace kestrune::app {

class MacFileOpenFilter;

inline constexpr auto APP_VERSION = KESTRUNE_VERSION;

inline constexpr auto SHOW_DOCK_ICON_ENV = "KESTRUNE_SHOW_DOCK_ICON";
inline constexpr auto RESTART_ARGUMENT = "--restart";
inline constexpr std::chrono::milliseconds RESTART_WAIT{15000};
inline constexpr std::chrono::milliseconds RESTART_PAUSE{250};
inline constexpr int IMPORT_DELAY_MS = 150;
inline constexpr int PRESETS_DELAY_MS = 250;
inline constexpr auto PRESETS_CONFIGURED_SETTING = "workspace_presets_configured";

// Exit status of a start that could not open its database, or that failed
// in a later step: a launcher or script must be able to tell that the
// program did not come up.
inline constexpr int DATABASE_FAILURE_STATUS = 1;
inline constexpr int STARTUP_FAILURE_STATUS = 1;

struct StartupServices
{
    using Clock = std::chrono::steady_clock;

    // The single-instance probe; with `activate` a running instance is told
    // to come forward.
    std::function<bool(bool activate)> probe;
    // A blocking pause and the monotonic clock of the restart wait.
    std::function<void(std::chrono::milliseconds)> sleep;
    std::function<Clock::time_point()> now;
    // Asks the system to run the program without a Dock icon (accessory)
    // or with one; true when the system accepted.
    std::function<bool(bool accessory)> set_activation_policy;
    // Carries out a pending factory reset; true when one was pending.
    std::function<bool()> apply_pending_factory_reset;
    // How the application object is built (tray, channel name, ...).
    KestruneApp::Options app_options;

    // Everything real: the per-user channel, the system clock.
    StartupServices();
};

// What start-up asks of the dock once the windows are up. Without a dock
// `available` answers false and the other two are never called by start-up.
struct DockActions
{
    std::function<bool()> available;
    std::function<void(const QString &path)> open_import;
    std::function<void()> open_presets;
};

// The dock of the running program.
DockActions dock_actions_of(KestruneApp &app);

// The whole start-up; returns the process exit status. Takes the running
// QApplication when there is one, else makes it from argc/argv.
int run(int &argc, char **argv, StartupServices services = StartupServices());

// Step 1: nothing to start normally, else the exit status of a finished job.
std::optional<int> handle_command_line_step(const QStringList &args);

// Step 3: only the exact value "1" keeps the Dock icon.
bool keeps_dock_icon(const std::optional<QString> &show_dock_icon);
void apply_activation_policy(const StartupServices &services);

// Step 6: the font families asked for and their substitutes, in the order
// they are inserted.
QList<std::pair<QString, QString>> font_substitutions(const QString &general_family);
void install_font_substitutions();

// Step 7: quit-on-last-window off, names, message-box polish, and the
// platform object's icon sources.
void install_platform_icon_sources();
void apply_application_settings(QApplication &app);
// The program icon as every window's icon; set before the first window (a
// box, or the canvas once the database is open), as reading the picture is
// the start's first use of the picture readers, which warm up meanwhile.
void apply_window_icon();
// The application's style sheet (tooltips, boxes), set once: after the
// first paint of the desktop, or before a box of a start that ends early.
void apply_application_style_sheet();

// Step 8: whether another instance answered. With `restarting` the old
// instance is given up to 15 s to go, probing every 0.25 s without telling
// it anything; only an instance still there then is told to come forward.
bool another_instance_running(bool restarting, const StartupServices &services);
void report_another_instance();

// Step 9: reports a carried-out or failed reset on the console; never
// throws.
void apply_factory_reset_step(const StartupServices &services);

// Step 9b: removes what interrupted cache writes and update downloads left
// behind. Runs after the single-instance check, so no other instance of
// ours is writing, and before anything that writes to the caches starts.
// Never throws.
void sweep_cache_leftovers_step();

// Step 10: the open database, or null after the failure was logged,
// printed and shown. A file that is not ours, or that a newer release
// wrote, is refused before anything is written to it.
std::shared_ptr<core::DatabaseManager> open_database_step();

// A failure of any later step: logged, printed and shown as a critical box;
// the start then ends with STARTUP_FAILURE_STATUS.
void report_startup_failure(const QString &message);

// Step 11: the console line naming the flight-log files, and the start-up
// record.
QString flight_log_line(const QStringList &paths);
void record_start();

// Step 13: which deferred action start-up scheduled.
enum class FirstAction {
    ImportFile,        // the command line named a workspace file
    PresetsChooser,    // first run: nothing on any desktop yet
    MarkedConfigured,  // desktop items exist: the chooser is never offered
    Nothing,           // already configured, or no dock
};
FirstAction schedule_first_action(const QStringList &args, core::DatabaseManager &db, const DockActions &dock,
                                  QObject *context);

// Step 14: the handler opens the import dialog 150 ms after a path arrives;
// the paths that arrived before it existed are replayed in order.
using OpenShared = std::function<void(const QString &path)>;
OpenShared make_open_shared(const DockActions &dock, QObject *context);
void start_file_open_handler(MacFileOpenFilter &filter, const OpenShared &open_shared);

} // namespace kestrune::app
