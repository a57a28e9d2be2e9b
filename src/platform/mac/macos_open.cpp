// Opening item targets on macOS and on the Linux desktop. Every target is
// checked against the network test before anything else, then translated
// from its Windows form; what is left is a special place, an address or an
// existing absolute path. Tools are started by absolute path with their
// arguments as a list and never waited for.

#include "platform/macos.h"
#include "platform/macos_log.h"

#include "base/plain_text.h"
#include "base/textnum.h"
#include "platform/native/process_launcher.h"
#include "base/profile.h"
#include "platform/windows/windows_log.h"

#include <QDir>
#include <QFileInfo>

#include <array>

namespace kestrune::platform {

namespace {

constexpr auto OPEN_TOOL = "/usr/bin/open";
constexpr auto XDG_OPEN_TOOL = "/usr/bin/xdg-open";
constexpr auto GIO_TOOL = "/usr/bin/gio";
// Handed to the opening tool as they stand. The schemes are matched as
// written: an address in capitals is no address here, and no file either.
constexpr std::array<QLatin1String, 5> ADDRESS_PREFIXES = {
    QLatin1String("http://"), QLatin1String("https://"), QLatin1String("mailto:"),
    QLatin1String("x-apple.systempreferences:"), QLatin1String("file://")};

bool on_mac() { return current_profile() == PlatformProfile::mac; }

bool is_address(const QString &target)
{
    for (const QLatin1String &prefix : ADDRESS_PREFIXES) {
        if (target.startsWith(prefix, Qt::CaseSensitive))
            return true;
    }
    return false;
}

// A Python-style list of quoted arguments, each cut as an address would be.
QString logged_arguments(const QStringList &args)
{
    QStringList quoted;
    quoted.reserve(args.size());
    for (const QString &arg : args)
        quoted.append(windows::quoted_literal(core::strip_url_secrets(arg)));
    return QLatin1Char('[') + quoted.join(QLatin1String(", ")) + QLatin1Char(']');
}

bool start_tool(const QString &program, const QStringList &args)
{
    QString error;
    if (native::process_launcher_api()->start_detached(program, args, &error))
        return true;
    qCWarning(macos::lcMacos).noquote() << QFileInfo(program).fileName() + QLatin1Char(' ') + logged_arguments(args)
            + QStringLiteral(" failed: ") + core::escape_line_breaks(error);
    return false;
}

bool open_network_browser()
{
    if (!on_mac())
        return MacIntegration::_run_desktop_open(QStringLiteral("network:///"));
    if (QFileInfo(QStringLiteral("/Network")).isDir())
        return MacIntegration::_run_open({QStringLiteral("-a"), QStringLiteral("Finder"), QStringLiteral("/Network")});
    return MacIntegration::_run_open({QStringLiteral("-a"), QStringLiteral("Finder")});
}

// A special place, an address or an existing path, opened by the tool of
// the profile.
bool open_with_system(const QString &target)
{
    return on_mac() ? MacIntegration::_run_open({target}) : MacIntegration::_run_desktop_open(target);
}

} // namespace

bool MacIntegration::_run_open(const QStringList &args)
{
    return start_tool(QLatin1String(OPEN_TOOL), args);
}

bool MacIntegration::_run_desktop_open(const QString &target)
{
    // xdg-open hands a desktop entry to an editor; gio starts the program
    // it describes.
    if (QDir::isAbsolutePath(target) && target.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive))
        return start_tool(QLatin1String(GIO_TOOL), {QStringLiteral("launch"), target});
    return start_tool(QLatin1String(XDG_OPEN_TOOL), {target});
}

bool MacIntegration::open_file(const QString &path)
{
    const QString raw = textnum::strip(path);
    if (macos::is_network_target(raw)) {
        qCWarning(macos::lcMacos).noquote() << QStringLiteral("Blocked launching network path: ")
                + core::loggable_url(raw);
        return false;
    }
    const QString target = macos::translate_windows_target(raw);
    // Empty: nothing to open. Still an explorer command: its arguments were
    // refused, and the translation has said so.
    if (target.isEmpty() || textnum::lower(target).startsWith(QLatin1String("explorer.exe")))
        return false;

    if (target == QLatin1String(macos::MAC_COMPUTER))
        return open_with_system(QStringLiteral("/"));
    if (target == QLatin1String(macos::MAC_TRASH))
        return open_with_system(trash_folder_path());
    if (target == QLatin1String(macos::MAC_NETWORK))
        return open_network_browser();
    if (is_address(target))
        return open_with_system(target);

    // A relative text is refused here too: it would name whatever sits in
    // the working folder.
    const std::optional<QString> resolved = macos::_existing_absolute(target);
    if (!resolved) {
        qCCritical(macos::lcMacos).noquote() << QStringLiteral("Cannot open non-existent file: ")
                + core::loggable_url(target).left(macos::LOGGED_TARGET_LENGTH);
        return false;
    }
    return open_with_system(*resolved);
}

} // namespace kestrune::platform
