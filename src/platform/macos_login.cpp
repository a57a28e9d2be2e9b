// Start at login and the workspace file type on macOS and on the Linux
// desktop.
//
// macOS: a packaged build inside an application bundle asks the system's
// login-item service first; everything else (development runs, builds
// outside a bundle, systems without the service, a refused registration)
// writes a per-user launch agent. The file type is declared by the bundle;
// Launch Services is only asked to read or forget it.
//
// Linux: start at login is an XDG autostart entry; the file type is the
// user's own MIME package and the MimeType line of the user's desktop entry.

#include "platform/macos.h"
#include "platform/macos_log.h"

#include "core/atomic_file.h"
#include "core/plist_reader.h"
#include "core/plist_writer.h"
#include "core/runtime.h"
#include "platform/desktop_entries.h"
#include "platform/mac_window.h"
#include "platform/native/process_launcher.h"
#include "platform/profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <mutex>
#include <optional>

namespace kestrune::platform {

namespace macos {

namespace {

bool is_linux()
{
    return current_profile() == PlatformProfile::linux;
}

// Own files that the program reads back (launch agent, autostart entry)
// are tiny; anything larger is not ours.
constexpr qint64 MAX_OWN_FILE_BYTES = 64 * 1024;

std::optional<QByteArray> read_small_file(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MAX_OWN_FILE_BYTES)
        return std::nullopt;
    return file.read(MAX_OWN_FILE_BYTES + 1);
}

// Our own files are replaced in one step, so the system never reads half
// an entry at login.
bool write_own_file(const QString &path, const QByteArray &bytes, QString *error)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        *error = QStringLiteral("cannot create the folder of %1").arg(path);
        return false;
    }
    return core::write_file_atomically(path, bytes, error);
}

bool file_present(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Removes the file; true when nothing is left at the path.
bool remove_file(const QString &path, QString *error)
{
    if (!file_present(path))
        return true;
    QFile file(path);
    if (!file.remove() || file_present(path)) {
        *error = file.errorString().isEmpty() ? QStringLiteral("cannot remove %1").arg(path) : file.errorString();
        return false;
    }
    return true;
}

void log_failure(const QString &error)
{
    qCCritical(lcMacos).noquote() << QStringLiteral("Failed to update login item: %1").arg(error);
}

// Switching off by file: true when no file is left, whether or not there
// was one; only an actual removal is logged.
bool remove_login_file(const QString &path)
{
    const bool was_there = file_present(path);
    QString error;
    if (!remove_file(path, &error)) {
        log_failure(error);
        return false;
    }
    if (was_there)
        qCInfo(lcMacos).noquote() << QStringLiteral("Removed login item: %1").arg(path);
    return true;
}

// ---- the running build ------------------------------------------------------

std::mutex &build_mutex()
{
    static std::mutex mutex;
    return mutex;
}

std::optional<RunningBuild> &build_override()
{
    static std::optional<RunningBuild> build;
    return build;
}

// The executable with its links followed; as given when it cannot be
// resolved.
QString resolved_executable(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(path).absoluteFilePath() : canonical;
}

// ---- desktop entries --------------------------------------------------------

// Characters for which a desktop-entry Exec argument must be quoted.
bool needs_exec_quoting(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\"'\\><~|&;$*?#()`");
    if (argument.isEmpty())
        return true;
    for (const QChar c : argument) {
        if (reserved.contains(c))
            return true;
    }
    return false;
}

QString quote_exec_argument(const QString &argument)
{
    if (!needs_exec_quoting(argument))
        return argument;
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted.append(QLatin1Char('\\'));
        quoted.append(c);
    }
    quoted.append(QLatin1Char('"'));
    return quoted;
}

// The string escapes of a desktop-entry value; only the backslash can
// occur here, control characters are refused before.
QString escape_desktop_string(const QString &value)
{
    QString escaped = value;
    return escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
}

// Control characters have no escape inside an Exec value.
bool refused_in_exec(const QString &argument)
{
    for (const QChar c : argument) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

// A literal "%" is written "%%", so no part of a path can turn into a
// field code that the session expands.
QString escape_field_codes(QString argument)
{
    return argument.replace(QLatin1Char('%'), QLatin1String("%%"));
}

// Key=value lines of the [Desktop Entry] group; later duplicates win.
QHash<QString, QString> desktop_entry_values(const QByteArray &bytes)
{
    QHash<QString, QString> values;
    bool in_group = false;
    for (const QByteArray &raw : bytes.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            in_group = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!in_group || line.startsWith(QLatin1Char('#')) || equals <= 0)
            continue;
        values.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return values;
}

QByteArray autostart_entry(const QString &exec_value)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Kestrune\n"
                          "Exec=%1\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(exec_value)
        .toUtf8();
}

bool linux_entry_enabled(const QByteArray &bytes)
{
    const QHash<QString, QString> values = desktop_entry_values(bytes);
    return values.value(QStringLiteral("Hidden")) != QLatin1String("true")
        && values.value(QStringLiteral("X-GNOME-Autostart-enabled")) != QLatin1String("false");
}

bool set_linux_autostart(bool enabled)
{
    const QString path = MacIntegration::linux_autostart_path();
    QString error;
    if (!enabled)
        return remove_login_file(path);
    const std::optional<QString> exec = desktop_exec_value(MacIntegration::_program_arguments());
    if (!exec) {
        log_failure(QStringLiteral("the program's path cannot be written into a desktop entry"));
        return false;
    }
    if (!write_own_file(path, autostart_entry(*exec), &error)) {
        log_failure(error);
        return false;
    }
    qCInfo(lcMacos).noquote() << QStringLiteral("Registered login item: %1").arg(path);
    return true;
}

bool refresh_linux_autostart()
{
    const QString path = MacIntegration::linux_autostart_path();
    if (!file_present(path))
        return false;
    const std::optional<QByteArray> bytes = read_small_file(path);
    if (!bytes)
        return false;
    const std::optional<QString> exec = desktop_exec_value(MacIntegration::_program_arguments());
    if (exec && desktop_entry_values(*bytes).value(QStringLiteral("Exec")) == *exec)
        return true;
    return set_linux_autostart(true);
}

// ---- the launch agent ---------------------------------------------------------

// The launch agent's dictionary, or nothing when the file cannot be read or
// holds no dictionary.
core::PlistValue::Ptr read_launch_agent(const QString &path)
{
    const std::optional<QByteArray> bytes = read_small_file(path);
    if (!bytes)
        return nullptr;
    core::PlistValue::Ptr root = core::parse_plist(*bytes);
    if (!root || root->kind != core::PlistValue::Kind::Dict)
        return nullptr;
    return root;
}

std::optional<QStringList> stored_program_arguments(const core::PlistValue &agent)
{
    const core::PlistValue::Ptr value = agent.value_for(QStringLiteral("ProgramArguments"));
    if (!value || value->kind != core::PlistValue::Kind::Array)
        return std::nullopt;
    QStringList arguments;
    for (const core::PlistValue::Ptr &element : value->array) {
        if (!element || element->kind != core::PlistValue::Kind::String)
            return std::nullopt;
        arguments.append(element->string);
    }
    return arguments;
}

core::PlistValue::Ptr plist_string(const QString &text)
{
    core::PlistValue value;
    value.kind = core::PlistValue::Kind::String;
    value.string = text;
    return std::make_shared<const core::PlistValue>(std::move(value));
}

// Switching through the login-item service; nothing when the launch agent
// has to take over.
std::optional<bool> set_service_login_item(bool enabled, const QString &agent_path)
{
    const bool accepted = mac_window::set_login_item(enabled);
    QString error;
    if (enabled && accepted) {
        // The service starts the program now; a launch agent left from
        // before would start it a second time. A failed delete is harmless.
        remove_file(agent_path, &error);
        qCInfo(lcMacos).noquote() << "Login item registered (SMAppService)";
        return true;
    }
    if (!enabled) {
        // Reported as done only when the system no longer starts the
        // program: the service dropped the item (or says it has none) and
        // no launch agent is left.
        const std::optional<long> status = accepted ? std::nullopt : mac_window::login_item_status();
        const bool service_off = accepted
            || (status
                && (*status == mac_window::SMAppServiceStatusNotRegistered
                    || *status == mac_window::SMAppServiceStatusNotFound));
        const bool agent_gone = remove_file(agent_path, &error);
        if (service_off && agent_gone) {
            qCInfo(lcMacos).noquote() << "Login item removed (SMAppService)";
            return true;
        }
        log_failure(service_off ? error : QStringLiteral("the login-item service kept the login item"));
        return false;
    }
    qCInfo(lcMacos).noquote() << "SMAppService registration failed; falling back to a LaunchAgent";
    return std::nullopt;
}

bool set_launch_agent(bool enabled, const QString &path)
{
    QString error;
    if (enabled) {
        if (!MacIntegration::_write_launch_agent(&error)) {
            log_failure(error);
            return false;
        }
        qCInfo(lcMacos).noquote() << QStringLiteral("Registered login item: %1").arg(path);
        return true;
    }
    return remove_login_file(path);
}

// ---- the file type on the Linux desktop --------------------------------------

// Asks the desktop to re-read its MIME and application caches; best
// effort, never awaited, and only tools at their fixed places are started.
void refresh_desktop_caches(const QString &mime_folder, const QString &applications)
{
    const auto launcher = native::process_launcher_api();
    QString ignored;
    const QString update_mime = QStringLiteral("/usr/bin/update-mime-database");
    if (QFileInfo(update_mime).isExecutable())
        launcher->start_detached(update_mime, {mime_folder}, &ignored);
    const QString update_desktop = QStringLiteral("/usr/bin/update-desktop-database");
    if (QFileInfo(update_desktop).isExecutable())
        launcher->start_detached(update_desktop, {applications}, &ignored);
}

bool remove_linux_file_association()
{
    const QString data = desktop::xdg_home_folder("XDG_DATA_HOME", QStringLiteral(".local/share"));
    const QString mime_folder = QDir(data).filePath(QStringLiteral("mime"));
    const QString package = QDir(mime_folder).filePath(QStringLiteral("packages/") + QLatin1String(LINUX_MIME_PACKAGE));
    const QString applications = QDir(data).filePath(QStringLiteral("applications"));
    const QString entry = QDir(applications).filePath(QLatin1String(LINUX_DESKTOP_ENTRY));
    bool ok = true;
    bool changed = false;
    QString error;

    if (file_present(package)) {
        if (remove_file(package, &error))
            changed = true;
        else
            ok = false;
    }
    if (const std::optional<QByteArray> bytes = read_small_file(entry)) {
        QByteArrayList kept;
        bool had_mime = false;
        for (const QByteArray &line : bytes->split('\n')) {
            if (line.trimmed().startsWith("MimeType=")) {
                had_mime = true;
                continue;
            }
            kept.append(line);
        }
        if (had_mime) {
            if (write_own_file(entry, kept.join('\n'), &error))
                changed = true;
            else
                ok = false;
        }
    }
    if (changed)
        refresh_desktop_caches(mime_folder, applications);
    if (!ok)
        qCCritical(lcMacos) << "Failed to remove .kestrune file association";
    return ok;
}

// Hands the bundle to Launch Services: "-f" to (re)read it, "-u" to forget
// it. Started and not awaited.
bool run_lsregister(const QString &flag)
{
    const QString bundle = MacIntegration::_bundle_path();
    if (bundle.isEmpty() || !QFileInfo(QLatin1String(LSREGISTER)).isFile())
        return false;
    QString ignored;
    return native::process_launcher_api()->start_detached(QLatin1String(LSREGISTER), {flag, bundle}, &ignored);
}

} // namespace

RunningBuild running_build()
{
    {
        const std::lock_guard lock(build_mutex());
        if (build_override())
            return *build_override();
    }
    return {runtime::is_frozen(), running_executable_path()};
}

ScopedRunningBuild::ScopedRunningBuild(RunningBuild build)
{
    const std::lock_guard lock(build_mutex());
    m_previous = build_override();
    build_override() = std::move(build);
}

ScopedRunningBuild::~ScopedRunningBuild()
{
    const std::lock_guard lock(build_mutex());
    build_override() = m_previous;
}

QByteArray launch_agent_plist(const QStringList &arguments)
{
    core::PlistValue program_arguments;
    program_arguments.kind = core::PlistValue::Kind::Array;
    for (const QString &argument : arguments)
        program_arguments.array.append(plist_string(argument));
    core::PlistValue run_at_load;
    run_at_load.kind = core::PlistValue::Kind::Boolean;
    run_at_load.boolean = true;

    core::PlistValue agent;
    agent.kind = core::PlistValue::Kind::Dict;
    agent.dict = {
        {plist_string(QStringLiteral("Label")), plist_string(QLatin1String(LAUNCH_AGENT_LABEL))},
        {plist_string(QStringLiteral("LimitLoadToSessionType")), plist_string(QStringLiteral("Aqua"))},
        {plist_string(QStringLiteral("ProcessType")), plist_string(QStringLiteral("Interactive"))},
        {plist_string(QStringLiteral("ProgramArguments")), std::make_shared<const core::PlistValue>(std::move(program_arguments))},
        {plist_string(QStringLiteral("RunAtLoad")), std::make_shared<const core::PlistValue>(std::move(run_at_load))},
    };
    return core::write_xml_plist(agent);
}

std::optional<QString> desktop_exec_value(const QStringList &arguments)
{
    QStringList quoted;
    for (const QString &argument : arguments) {
        if (refused_in_exec(argument))
            return std::nullopt;
        quoted.append(escape_field_codes(quote_exec_argument(argument)));
    }
    return escape_desktop_string(quoted.join(QLatin1Char(' ')));
}

} // namespace macos

QString MacIntegration::_launch_agent_path()
{
    return QDir::home().filePath(QStringLiteral("Library/LaunchAgents/%1.plist").arg(QLatin1String(LAUNCH_AGENT_LABEL)));
}

QString MacIntegration::linux_autostart_path()
{
    return QDir(desktop::xdg_home_folder("XDG_CONFIG_HOME", QStringLiteral(".config")))
        .filePath(QStringLiteral("autostart/%1.desktop").arg(QLatin1String(LAUNCH_AGENT_LABEL)));
}

QString MacIntegration::_bundle_path()
{
    const macos::RunningBuild build = macos::running_build();
    if (!build.packaged || build.executable.isEmpty())
        return QString();
    // Walked as text: a folder above the executable need not be listed.
    QString folder = QFileInfo(macos::resolved_executable(build.executable)).path();
    while (folder.size() > 1) {
        const QString name = QFileInfo(folder).fileName();
        if (name.endsWith(QLatin1String(".app"), Qt::CaseSensitive) && name != QLatin1String(".app"))
            return folder;
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            break;
        folder = parent;
    }
    return QString();
}

QStringList MacIntegration::_program_arguments()
{
    if (!macos::is_linux()) {
        const QString bundle = _bundle_path();
        if (!bundle.isEmpty())
            return {QStringLiteral("/usr/bin/open"), QStringLiteral("-g"), QStringLiteral("-a"), bundle};
    }
    // A development run has no entry script beside its executable: the
    // executable alone starts the program.
    return {macos::resolved_executable(macos::running_build().executable)};
}

QString MacIntegration::get_autostart_command() const
{
    if (macos::is_linux())
        return macos::desktop_exec_value(_program_arguments()).value_or(QString());
    QStringList quoted;
    for (const QString &argument : _program_arguments())
        quoted.append(QLatin1Char('"') + argument + QLatin1Char('"'));
    return quoted.join(QLatin1Char(' '));
}

bool MacIntegration::_login_item_service_available()
{
    if (macos::is_linux() || _bundle_path().isEmpty())
        return false;
    return mac_window::login_item_status().has_value();
}

bool MacIntegration::is_autostart_enabled()
{
    if (macos::is_linux()) {
        const std::optional<QByteArray> bytes = macos::read_small_file(linux_autostart_path());
        return bytes && macos::linux_entry_enabled(*bytes);
    }
    if (_login_item_service_available() && mac_window::login_item_status() == mac_window::SMAppServiceStatusEnabled)
        return true;
    const QString path = _launch_agent_path();
    if (!macos::file_present(path))
        return false;
    const core::PlistValue::Ptr agent = macos::read_launch_agent(path);
    if (!agent)
        return false;
    const core::PlistValue::Ptr disabled = agent->value_for(QStringLiteral("Disabled"));
    return !(disabled && disabled->kind == core::PlistValue::Kind::Boolean && disabled->boolean);
}

void MacIntegration::set_autostart_async(bool enabled)
{
    set_autostart(enabled);
}

bool MacIntegration::_write_launch_agent(QString *error)
{
    return macos::write_own_file(_launch_agent_path(), macos::launch_agent_plist(_program_arguments()), error);
}

bool MacIntegration::set_autostart(bool enabled)
{
    if (macos::is_linux())
        return macos::set_linux_autostart(enabled);
    const QString path = _launch_agent_path();
    if (_login_item_service_available()) {
        if (const std::optional<bool> done = macos::set_service_login_item(enabled, path))
            return *done;
    }
    return macos::set_launch_agent(enabled, path);
}

bool MacIntegration::refresh_autostart_path()
{
    if (macos::is_linux())
        return macos::refresh_linux_autostart();
    const QString path = _launch_agent_path();
    if (!macos::file_present(path))
        return false;
    if (_login_item_service_available())
        return set_autostart(true);
    const core::PlistValue::Ptr agent = macos::read_launch_agent(path);
    if (!agent)
        return false;
    if (macos::stored_program_arguments(*agent) == _program_arguments())
        return true;
    QString error;
    return _write_launch_agent(&error);
}

bool MacIntegration::register_kestrune_file_association()
{
    // On the Linux desktop the installed package declares the type; the
    // program has nothing of its own to register.
    if (macos::is_linux())
        return false;
    return macos::run_lsregister(QStringLiteral("-f"));
}

bool MacIntegration::remove_kestrune_file_association()
{
    if (macos::is_linux())
        return macos::remove_linux_file_association();
    return macos::run_lsregister(QStringLiteral("-u"));
}

} // namespace kestrune::platform
