#pragma once

// The D-Bus session bus where none runs. libdbus finds the session bus from
// DBUS_SESSION_BUS_ADDRESS, else at $XDG_RUNTIME_DIR/bus; with neither it
// starts one for the X display (dbus-launch --autolaunch, where installed).
// Such a bus is of use to no other program and outlives the one that
// started it, even the X server: every start would leave a dbus-launch and
// a dbus-daemon behind. So the program does without a bus there, as it
// does where dbus-launch is not installed. The tools it runs for its own
// answers (gsettings, which reaches the bus through GIO) do without one
// too; only what the user opens looks for a bus, or starts one, as it
// would have.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

namespace kestrune::platform::native {

// What DBUS_SESSION_BUS_ADDRESS holds while the program does without a bus:
// an address of no transport, which libdbus refuses at once.
inline constexpr auto NO_SESSION_BUS_ADDRESS = "disabled:";

// Whether libdbus finds a session bus without starting one: an address in
// `address`, or a socket at `runtime_dir`/bus (an absolute runtime folder).
bool session_bus_announced(const QByteArray &address, const QString &runtime_dir);

// Sets NO_SESSION_BUS_ADDRESS when no bus is announced; true when it did.
// Called first thing in main, while no other thread runs.
bool do_without_unannounced_session_bus();

// The environment for a tool the program runs for its own answer: the
// system environment, with NO_SESSION_BUS_ADDRESS where no bus is
// announced, so the tool cannot start a bus either.
QProcessEnvironment tool_process_environment();

// The environment for what the user opens (a file, a folder, a program):
// the system environment without NO_SESSION_BUS_ADDRESS, as the user's
// session gave it.
QProcessEnvironment opened_program_environment();

} // namespace kestrune::platform::native
