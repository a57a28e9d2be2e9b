#pragma once

// The command line, acted on before any window exists. A launch either does
// a one-off job and ends (uninstall clean-up, two diagnostics, handing a
// workspace file or an item to the running instance, or writing the item
// into the database itself) or goes on as a normal start.
//
// Options are whole arguments, case-sensitive, anywhere in the list; their
// values are the arguments right after their first occurrence. Tested in
// this order: "--uninstall", "--smoke-test-lnk <file>", "--smoke-test-apps",
// a ".kestrune" path, "--send-to-workspace <id> <path>".

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrune::app {

struct ChannelTimings;

// Exit status of a hand-over that did not happen: the running instance
// refused it or did not answer, or the item could not be written.
inline constexpr int HAND_OVER_FAILED_STATUS = 1;
// Exit status of "--send-to-workspace" arguments that cannot be sent at all.
inline constexpr int INVALID_ARGUMENTS_STATUS = 2;

// Nothing: start normally. A value: end the process with that status (0
// after a finished job, 2 from a diagnostic that is not ok or from unusable
// arguments, 1 from a hand-over that did not happen). When no instance runs
// to take a ".kestrune" file the result is nothing and the start-up opens
// the import itself (find_cli_kestrune_file gives the file again).
// `ipc_name` empty means the default channel.
std::optional<int> handle_cli_commands(const QStringList &argv, const QString &ipc_name = QString());
std::optional<int> handle_cli_commands(const QStringList &argv, const QString &ipc_name,
                                       const ChannelTimings &timings);
inline std::optional<int> handle_command_line(const QStringList &args)
{
    return handle_cli_commands(args);
}

// Trims blanks, then double quotes at both ends, then blanks; "C:" becomes
// "C:\". Touches no file.
QString clean_cli_path(const QString &path);

// The first argument after the program path that ends in ".kestrune" (any
// letter case), cleaned: made absolute with links resolved when something
// exists there, else as cleaned. Nothing when there is none, and nothing
// when that argument names a location on another machine (it is never
// examined).
std::optional<QString> find_cli_kestrune_file(const QStringList &argv);

// A diagnostic's JSON object and the exit status it ends with.
struct DiagnosticResult
{
    nlohmann::ordered_json object;
    int status = 2;
};

DiagnosticResult smoke_test_lnk(const QStringList &argv);
DiagnosticResult smoke_test_apps();

// One line: ", " between members, ": " after keys, every character outside
// ASCII as a \u escape, then "\n", as UTF-8.
QByteArray diagnostic_line(const nlohmann::ordered_json &object);

// Writes the line with one unbuffered write to file descriptor 1, falling
// back to the standard output stream when that write fails.
void write_diagnostic_line(const QByteArray &line);

// The uninstall clean-up; always 0.
int uninstall_cleanup();

} // namespace kestrune::app
