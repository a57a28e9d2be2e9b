// Start at login and the workspace file type of the macOS class.
//
// A packaged build inside an application bundle asks the system's
// login-item service first; everything else (development runs, builds
// outside a bundle, systems without the service, a refused registration)
// writes a per-user launch agent. The file type is declared by the bundle;
// Launch Services is only asked to read or forget it.
//
// Under the linux profile the class hands both to the Linux desktop's own
// files (native/xdg_autostart, native/xdg_file_type).

#include "platform/macos.h"
#include "platform/macos_log.h"

#include "base/plist_reader.h"
#include "base/plist_writer.h"
#include "base/runtime.h"
#include "platform/linux/login_files.h"
#include "platform/mac/mac_window.h"
#include "platform/native/process_launcher.h"
#include "platform/linux/xdg_autostart.h"
#include "platform/linux/xdg_file_type.h"
#include "base/profile.h"

#include <QDir>
#include <QFileInfo>

#include <mutex>
#include <optional>

namespace kestrune::platform {

namespace macos {

namespace {

using namespace login_files;

bool is_linux()
{
    return current_profile() == PlatformProfile::linux;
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

} // namespace macos

QString MacIntegration::_launch_agent_path()
{
    return QDir::home().filePath(QStringLiteral("Library/LaunchAgents/%1.plist").arg(QLatin1String(LAUNCH_AGENT_LABEL)));
}

QString MacIntegration::linux_autostart_path()
{
    return xdg::autostart_path();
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
        return xdg::desktop_exec_value(_program_arguments()).value_or(QString());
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
    if (macos::is_linux())
        return xdg::is_autostart_enabled();
    if (_login_item_service_available() && mac_window::login_item_status() == mac_window::SMAppServiceStatusEnabled)
        return true;
    const QString path = _launch_agent_path();
    if (!login_files::file_present(path))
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
    return login_files::write_own_file(_launch_agent_path(), macos::launch_agent_plist(_program_arguments()), error);
}

bool MacIntegration::set_autostart(bool enabled)
{
    if (macos::is_linux())
        return xdg::set_autostart(enabled, _program_arguments());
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
        return xdg::refresh_autostart(_program_arguments());
    const QString path = _launch_agent_path();
    if (!login_files::file_present(path))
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
        return xdg::remove_file_association();
    return macos::run_lsregister(QStringLiteral("-u"));
}

} // namespace kestrune::platform
