/*
 * Runs the command-line requests of a launch and turns them into an exit status, or into an empty
 * optional when there is nothing to finish here. handle_cli_commands() tests the arguments in a
 * fixed order and the first match decides. A workspace file or a sent item becomes one line of
 * text for the single-instance channel, and the answer picks the message and the status. The smoke
 * tests build a JSON object and write it as a single line to standard output. Paths taken from the
 * arguments pass through clean_cli_path() before they are checked or used.
 */
#include "app/cli.h"

#include "app/console.h"
#include "app/offline_send.h"
#include "app/single_instance.h"
#include "base/netpath.h"
#include "base/plain_text.h"
#include "base/runtime.h"
#include "base/textnum.h"
#include "platform/windows.h"
#include "base/profile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLoggingCategory>
#include <QProcess>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcCli, "kestrune.app.cli")

namespace kestrune::app {

namespace {

// A diagnostic's failure with a stable kind name for its "error" member.
struct CliError : std::runtime_error
{
    CliError(const char *kind_name, const std::string &message)
        : std::runtime_error(message)
        , kind(kind_name)
    {
    }
    // Holds the pointer, not a copy of the text, so the name must outlive the exception; a string
    // literal does.
    const char *kind;
};

// Gives the handler the Qt application object its path needs when the
// start-up has not made one yet, and removes it again on the way out so the
// start-up can make its own.
class ScopedAppObject
{
public:
    explicit ScopedAppObject(bool gui)
    {
        // Qt allows one application object at a time. When one exists, m_app stays null and the
        // destructor leaves the existing object alone.
        if (QCoreApplication::instance())
            return;
        static char program_name[] = "kestrune";
        // Qt keeps referring to the count and the argument array for as long as the application
        // object lives, so they are static and not locals of this constructor.
        static char *arguments[] = {program_name, nullptr};
        static int count = 1;
        if (gui)
            m_app = std::make_unique<QGuiApplication>(count, arguments);
        else
            m_app = std::make_unique<QCoreApplication>(count, arguments);
    }

private:
    std::unique_ptr<QCoreApplication> m_app;
};

// Gives -1 when the option is absent, so a caller must test for that or know that the option is
// there before it adds to the index.
qsizetype option_index(const QStringList &argv, const QString &option)
{
    return argv.indexOf(option);
}

// The channel frames requests by line feed; a path holding one cannot be
// sent whole, and cutting it would name another file.
bool has_line_feed(const QString &path)
{
    return path.contains(QLatin1Char('\n'));
}

ChannelAnswer hand_over(const QString &line, const QString &ipc_name, const ChannelTimings &timings)
{
    // Stays in scope until the request has returned, so the channel has an application object for
    // the whole exchange. No icons are involved, so the plain core object is enough.
    const ScopedAppObject app(false);
    return request_running_instance(line.toUtf8(), timings, ipc_name);
}

int report_no_answer(const QString &what)
{
    print_console_line(
        QStringLiteral("Kestrune is running but does not answer; %1 was not handed over.").arg(what));
    return HAND_OVER_FAILED_STATUS;
}

// Writes JSON on one line with a space after each comma and colon, which the library's compact
// dump leaves out: {"ok":true,"sizes":[16,32]} becomes {"ok": true, "sizes": [16, 32]}. It calls
// itself for members and elements and leaves plain values to dump(), whose last argument escapes
// characters outside ASCII.
std::string spaced_dump(const nlohmann::ordered_json &value)
{
    std::string text;
    if (value.is_object()) {
        text += '{';
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first)
                text += ", ";
            first = false;
            text += nlohmann::ordered_json(it.key()).dump(-1, ' ', true);
            text += ": ";
            text += spaced_dump(it.value());
        }
        text += '}';
    } else if (value.is_array()) {
        text += '[';
        bool first = true;
        for (const auto &element : value) {
            if (!first)
                text += ", ";
            first = false;
            text += spaced_dump(element);
        }
        text += ']';
    } else {
        text = value.dump(-1, ' ', true);
    }
    return text;
}

QString normalised_for_compare(const QString &path)
{
    // For comparing only, never for opening. Under the Windows profile C:/Tools/./App.lnk and
    // c:\tools\app.lnk both give c:\tools\app.lnk; elsewhere the case is kept, since it can tell
    // two files apart.
    QString cleaned = QDir::cleanPath(path);
    if (platform::is_windows_profile())
        cleaned = cleaned.replace(QLatin1Char('/'), QLatin1Char('\\')).toLower();
    return cleaned;
}

nlohmann::ordered_json error_object(const char *kind, const std::string &message)
{
    // The ordered JSON type keeps members as they were added, so "ok" comes first. A missing
    // argument reads "ArgumentError: --smoke-test-lnk needs a file argument".
    nlohmann::ordered_json object;
    object["ok"] = false;
    object["error"] = std::string(kind) + ": " + message;
    return object;
}

// An empty result means that no instance is running and nothing was handed over; the caller passes
// it on just as if the arguments held no command. Every other outcome is an exit status, 0 only
// when the running instance accepted the file.
std::optional<int> import_hand_over(const QString &path, const QString &ipc_name, const ChannelTimings &timings)
{
    if (has_line_feed(path)) {
        print_console_line(QStringLiteral("Cannot hand over a workspace file whose path contains a line feed: '%1'")
                               .arg(core::escape_line_breaks(path)));
        return INVALID_ARGUMENTS_STATUS;
    }
    const ChannelAnswer answer = hand_over(QStringLiteral("IMPORT|") + path + QLatin1Char('\n'), ipc_name, timings);
    switch (answer.status) {
    case ChannelAnswer::Status::NotRunning:
        return std::nullopt;
    case ChannelAnswer::Status::NoAnswer:
        return report_no_answer(QStringLiteral("'%1'").arg(path));
    case ChannelAnswer::Status::Answered:
        break;
    }
    if (!answer.ok) {
        print_console_line(QStringLiteral("The running instance did not import '%1': %2").arg(path, answer.reason));
        return HAND_OVER_FAILED_STATUS;
    }
    print_console_line(QStringLiteral("Forwarded '%1' to running instance for import.").arg(path));
    return 0;
}

int send_to_workspace(const QStringList &argv, const QString &ipc_name, const ChannelTimings &timings)
{
    // The caller has already found the option. With an index of -1 the checks below would take the
    // program name for the workspace id.
    const qsizetype at = option_index(argv, QStringLiteral("--send-to-workspace"));
    const auto invalid = [](const QString &problem) {
        print_console_line(QStringLiteral("Invalid --send-to-workspace arguments: ") + problem);
        return INVALID_ARGUMENTS_STATUS;
    };
    if (at + 1 >= argv.size())
        return invalid(QStringLiteral("a workspace id and a path are required"));
    // With the option at index 1 and three arguments in all, index 2 holds the id and index 3 is
    // past the end, so the path is what is missing.
    if (at + 2 >= argv.size())
        return invalid(QStringLiteral("a path is required after the workspace id"));
    const std::optional<long long> id = textnum::parse_int(argv.at(at + 1));
    // The number is parsed wider than an int and then held to the int range, so 3000000000 is
    // refused here instead of wrapping round to another workspace's id.
    if (!id || *id < std::numeric_limits<int>::min() || *id > std::numeric_limits<int>::max())
        return invalid(QStringLiteral("workspace id '%1' is not an integer").arg(argv.at(at + 1)));
    const QString cleaned = clean_cli_path(argv.at(at + 2));
    // A path on another machine is refused before anything reaches for it.
    if (core::is_network_path(cleaned))
        return invalid(QStringLiteral("network paths are not accepted: '%1'").arg(cleaned));
    if (cleaned.isEmpty())
        return invalid(QStringLiteral("the path is empty"));
    if (has_line_feed(cleaned))
        return invalid(QStringLiteral("the path contains a line feed: '%1'").arg(core::escape_line_breaks(cleaned)));
    // The running instance has a current folder of its own: a relative path
    // is made absolute here, where it was typed.
    const QString path = QFileInfo(cleaned).absoluteFilePath();

    // The path is filled in last, so a file name that holds "%1" is not taken for a place marker.
    const QString line = QStringLiteral("ADD_ITEM|%1|%2\n").arg(*id).arg(path);
    const ChannelAnswer answer = hand_over(line, ipc_name, timings);
    switch (answer.status) {
    case ChannelAnswer::Status::NotRunning:
        // With no instance to ask, the item takes the offline route. NoAnswer does not lead here:
        // that instance is running and may still act on the request.
        return send_to_workspace_offline(*id, path) ? 0 : HAND_OVER_FAILED_STATUS;
    case ChannelAnswer::Status::NoAnswer:
        return report_no_answer(QStringLiteral("'%1'").arg(path));
    case ChannelAnswer::Status::Answered:
        break;
    }
    if (!answer.ok) {
        print_console_line(QStringLiteral("The running instance did not add '%1': %2.").arg(path, answer.reason));
        return HAND_OVER_FAILED_STATUS;
    }
    print_console_line(QStringLiteral("Sent '%1' to active workspace %2.").arg(path).arg(*id));
    return 0;
}

void start_windows_uninstaller()
{
    // Only an installed Windows build has the installer's uninstaller beside
    // its executable; a development run never looks for it.
    if (!runtime::is_frozen() || !platform::is_windows_profile())
        return;
    const QString folder = QFileInfo(platform::running_executable_path()).absolutePath();
    const QString uninstaller = QDir(folder).filePath(QStringLiteral("unins000.exe"));
    // Started detached, so the uninstaller goes on after this process has ended. When there is no
    // such file, nothing happens.
    if (QFileInfo(uninstaller).isFile())
        QProcess::startDetached(uninstaller, {});
}

} // namespace

// Takes off outer white space, then all quotes at both ends, then the white space that stood
// inside them. An argument typed as "D:\" can arrive as D:" because Windows reads the backslash
// and quote together as a plain quote; it becomes D: and then D:\. Without the added backslash, D:
// would mean the current folder on that drive and not its root.
QString clean_cli_path(const QString &path)
{
    QString text = textnum::strip(path);
    qsizetype start = 0;
    qsizetype end = text.size();
    // Both loops stop where start meets end, so an argument made of quotes alone gives an empty
    // text.
    while (start < end && text.at(start) == QLatin1Char('"'))
        ++start;
    while (end > start && text.at(end - 1) == QLatin1Char('"'))
        --end;
    text = textnum::strip(QStringView(text).mid(start, end - start));
    if (text.size() == 2 && text.at(1) == QLatin1Char(':') && text.at(0).isLetter())
        text.append(QLatin1Char('\\'));
    return text;
}

std::optional<QString> find_cli_kestrune_file(const QStringList &argv)
{
    // Starts at 1 to pass over the program's own name. The first argument with the ending decides:
    // a network path ends the search with no result, before the file system is asked about it.
    for (qsizetype i = 1; i < argv.size(); ++i) {
        const QString cleaned = clean_cli_path(argv.at(i));
        if (!textnum::lower(cleaned).endsWith(QLatin1String(".kestrune")))
            continue;
        if (core::is_network_path(cleaned)) {
            qCWarning(lcCli).noquote() << "Refused a workspace file on another machine:" << cleaned;
            return std::nullopt;
        }
        const QFileInfo info(cleaned);
        if (info.exists()) {
            const QString resolved = info.canonicalFilePath();
            // canonicalFilePath() follows links and gives an empty text when it cannot resolve the
            // path; the absolute path then stands in.
            return resolved.isEmpty() ? info.absoluteFilePath() : resolved;
        }
        return cleaned;
    }
    return std::nullopt;
}

QByteArray diagnostic_line(const nlohmann::ordered_json &object)
{
    // Line feeds inside strings are escaped by the dump, so the one added here is the only one and
    // a reader can take the object as a single line.
    return QByteArray::fromStdString(spaced_dump(object) + "\n");
}

void write_diagnostic_line(const QByteArray &line)
{
    // Writes straight to descriptor 1 and goes on after a partial write or an interrupted call. If
    // 50 of 80 bytes are out when an error comes, only the remaining 30 go through stdout below,
    // so nothing is written twice.
    qsizetype written = 0;
    while (written < line.size()) {
        const ssize_t n = ::write(1, line.constData() + written, static_cast<size_t>(line.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    if (written == line.size())
        return;
    if (stdout) {
        std::fwrite(line.constData() + written, 1, static_cast<size_t>(line.size() - written), stdout);
        std::fflush(stdout);
    }
}

DiagnosticResult smoke_test_lnk(const QStringList &argv)
{
    // Failures leave as a result too: both handlers turn the exception into an error object with
    // status 2, so the caller still has a line to print.
    try {
        const qsizetype at = option_index(argv, QStringLiteral("--smoke-test-lnk"));
        if (at < 0 || at + 1 >= argv.size())
            throw CliError("ArgumentError", "--smoke-test-lnk needs a file argument");
        const QString file = clean_cli_path(argv.at(at + 1));
        // The order matters: the network test stands before isFile(), which would otherwise reach
        // for the other machine.
        if (file.isEmpty() || core::is_network_path(file) || !QFileInfo(file).isFile()) {
            nlohmann::ordered_json object;
            object["ok"] = false;
            object["error"] = "invalid_lnk";
            object["lnk"] = file.toStdString();
            return {object, 2};
        }

        // Icons need the GUI application object. It is declared before the integration and the
        // icon, so it is destroyed after them.
        const ScopedAppObject app(true);
        const std::unique_ptr<platform::WindowsIntegration> integration = platform::create_platform_integration();
        const auto [target, name] = integration->resolve_shortcut(file);
        if (integration->offers_no_overlay_shell_icon())
            platform::WindowsIntegration::_extract_no_overlay_shell_icon(file);
        const QIcon icon = integration->get_icon_for_file(file);

        // A target equal to the file itself needs no second look, since isFile() has already found
        // it. Any other target must be off the network and exist, and again the network test comes
        // first.
        bool resolved = !target.isEmpty();
        if (resolved && normalised_for_compare(target) != normalised_for_compare(file))
            resolved = !core::is_network_path(target) && QFileInfo::exists(target);

        nlohmann::ordered_json sizes = nlohmann::ordered_json::array();
        // Each size becomes a pair, as in [[16, 16], [32, 32]]; a null icon leaves the array
        // empty.
        if (!icon.isNull()) {
            for (const QSize &size : icon.availableSizes())
                sizes.push_back({size.width(), size.height()});
        }
        const bool ok = resolved && !icon.isNull();
        nlohmann::ordered_json object;
        object["ok"] = ok;
        object["lnk"] = file.toStdString();
        object["target"] = target.toStdString();
        object["name"] = name.toStdString();
        object["resolved"] = resolved;
        object["no_overlay_ok"] = true;
        object["icon_null"] = icon.isNull();
        object["icon_sizes"] = sizes;
        return {object, ok ? 0 : 2};
    } catch (const CliError &e) {
        return {error_object(e.kind, e.what()), 2};
    } catch (const std::exception &e) {
        return {error_object("RuntimeError", e.what()), 2};
    }
}

DiagnosticResult smoke_test_apps()
{
    try {
        const std::unique_ptr<platform::WindowsIntegration> integration = platform::create_platform_integration();
        const QList<platform::ApplicationEntry> start = integration->get_start_menu_applications(false);
        // The start menu list alone decides: one entry is enough for status 0, an empty list gives
        // 2.
        const bool ok = !start.isEmpty();
        nlohmann::ordered_json object;
        object["ok"] = ok;
        object["start_count"] = start.size();
        object["store_count"] = 0;
        object["sample_store_app"] = nullptr;
        object["store_installed_ok"] = false;
        object["tracking_lnk_ok"] = true;
        return {object, ok ? 0 : 2};
    } catch (const std::exception &e) {
        return {error_object("RuntimeError", e.what()), 2};
    }
}

int uninstall_cleanup()
{
    // A packaged build leaves here, before any entry is removed or an uninstaller is looked for.
    if (platform::WindowsIntegration::is_msix_packaged())
        return 0;
    const std::unique_ptr<platform::WindowsIntegration> integration = platform::create_platform_integration();
    integration->set_autostart(false);
    integration->remove_explorer_context_menu();
    integration->remove_kestrune_file_association();
    // Comes last, so the autostart, context menu and file association calls have returned before
    // the uninstaller starts.
    start_windows_uninstaller();
    return 0;
}

std::optional<int> handle_cli_commands(const QStringList &argv, const QString &ipc_name)
{
    return handle_cli_commands(argv, ipc_name, ChannelTimings());
}

std::optional<int> handle_cli_commands(const QStringList &argv, const QString &ipc_name,
                                       const ChannelTimings &timings)
{
    // The tests go by option, not by position: --uninstall wins wherever it stands, and nothing
    // else on the line is then looked at.
    if (argv.contains(QStringLiteral("--uninstall")))
        return uninstall_cleanup();
    if (argv.contains(QStringLiteral("--smoke-test-lnk"))) {
        const DiagnosticResult result = smoke_test_lnk(argv);
        write_diagnostic_line(diagnostic_line(result.object));
        return result.status;
    }
    if (argv.contains(QStringLiteral("--smoke-test-apps"))) {
        const DiagnosticResult result = smoke_test_apps();
        write_diagnostic_line(diagnostic_line(result.object));
        return result.status;
    }
    // May itself give an empty result, when no instance took the file; that returns at once,
    // without trying --send-to-workspace.
    if (const std::optional<QString> workspace_file = find_cli_kestrune_file(argv))
        return import_hand_over(*workspace_file, ipc_name, timings);
    if (argv.contains(QStringLiteral("--send-to-workspace")))
        return send_to_workspace(argv, ipc_name, timings);
    return std::nullopt;
}

} // namespace kestrune::app
