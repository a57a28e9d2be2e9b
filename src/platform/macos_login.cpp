// Start at login and the workspace file type on macOS and on the Linux
// desktop. The macOS bodies keep start at login in a per-user launch agent
// (no login-item service can be reached from here) and forget the workspace
// file type through Launch Services; the Linux bodies use an XDG autostart
// entry and the user's own MIME and desktop-entry files.

#include "platform/macos.h"
#include "platform/macos_log.h"

#include "core/runtime.h"
#include "platform/profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <optional>

namespace kestrune::platform {

namespace {

bool is_linux()
{
    return current_profile() == PlatformProfile::linux;
}

// Own files that the program reads back (launch agent, autostart entry)
// are tiny; anything larger is not ours.
constexpr qint64 MAX_OWN_FILE_BYTES = 64 * 1024;

QString home_folder()
{
    return QDir::homePath();
}

QString xdg_folder(const char *variable, const QString &fallback_below_home)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return value;
    return QDir(home_folder()).filePath(fallback_below_home);
}

std::optional<QByteArray> read_small_file(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MAX_OWN_FILE_BYTES)
        return std::nullopt;
    return file.read(MAX_OWN_FILE_BYTES + 1);
}

bool write_file_atomically(const QString &path, const QByteArray &bytes, QString *error)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        *error = QStringLiteral("cannot create the folder of %1").arg(path);
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

// ---- desktop entries ----------------------------------------------------

// Characters after which a desktop-entry Exec argument must be quoted.
bool needs_exec_quoting(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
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

QString escape_desktop_string(const QString &value)
{
    QString escaped;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\': escaped.append(QLatin1String("\\\\")); break;
        case '\n': escaped.append(QLatin1String("\\n")); break;
        case '\t': escaped.append(QLatin1String("\\t")); break;
        case '\r': escaped.append(QLatin1String("\\r")); break;
        default: escaped.append(c);
        }
    }
    return escaped;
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

// ---- launch agent property list -----------------------------------------

struct LaunchAgent
{
    bool disabled = false;
    std::optional<QStringList> program_arguments;
};

// Reads the top-level dictionary of our own XML launch agent: the boolean
// "Disabled" and the string array "ProgramArguments". Anything else that is
// no XML dictionary gives nothing.
std::optional<LaunchAgent> read_launch_agent(const QByteArray &bytes)
{
    QXmlStreamReader xml(bytes);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("plist"))
        return std::nullopt;
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("dict"))
        return std::nullopt;
    LaunchAgent agent;
    QString key;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("key")) {
            key = xml.readElementText();
            continue;
        }
        if (key == QLatin1String("Disabled")) {
            agent.disabled = xml.name() == QLatin1String("true");
            xml.skipCurrentElement();
        } else if (key == QLatin1String("ProgramArguments") && xml.name() == QLatin1String("array")) {
            QStringList arguments;
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("string"))
                    arguments.append(xml.readElementText());
                else
                    xml.skipCurrentElement();
            }
            agent.program_arguments = arguments;
        } else {
            xml.skipCurrentElement();
        }
        key.clear();
    }
    if (xml.hasError())
        return std::nullopt;
    return agent;
}

QByteArray launch_agent_xml(const QStringList &arguments)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeDTD(QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"));
    xml.writeStartElement(QStringLiteral("plist"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    xml.writeStartElement(QStringLiteral("dict"));
    xml.writeTextElement(QStringLiteral("key"), QStringLiteral("Label"));
    xml.writeTextElement(QStringLiteral("string"), QLatin1String(LAUNCH_AGENT_LABEL));
    xml.writeTextElement(QStringLiteral("key"), QStringLiteral("LimitLoadToSessionType"));
    xml.writeTextElement(QStringLiteral("string"), QStringLiteral("Aqua"));
    xml.writeTextElement(QStringLiteral("key"), QStringLiteral("ProcessType"));
    xml.writeTextElement(QStringLiteral("string"), QStringLiteral("Interactive"));
    xml.writeTextElement(QStringLiteral("key"), QStringLiteral("ProgramArguments"));
    xml.writeStartElement(QStringLiteral("array"));
    for (const QString &argument : arguments)
        xml.writeTextElement(QStringLiteral("string"), argument);
    xml.writeEndElement();
    xml.writeTextElement(QStringLiteral("key"), QStringLiteral("RunAtLoad"));
    xml.writeEmptyElement(QStringLiteral("true"));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

} // namespace

QString MacIntegration::_launch_agent_path()
{
    return QDir(home_folder()).filePath(QStringLiteral("Library/LaunchAgents/%1.plist").arg(QLatin1String(LAUNCH_AGENT_LABEL)));
}

QString MacIntegration::linux_autostart_path()
{
    return QDir(xdg_folder("XDG_CONFIG_HOME", QStringLiteral(".config")))
        .filePath(QStringLiteral("autostart/") + QLatin1String(LINUX_DESKTOP_ENTRY));
}

QString MacIntegration::_bundle_path()
{
    if (!runtime::is_frozen())
        return QString();
    QDir folder = QFileInfo(running_executable_path()).dir();
    while (!folder.isRoot()) {
        if (folder.dirName().endsWith(QLatin1String(".app"), Qt::CaseSensitive))
            return folder.absolutePath();
        if (!folder.cdUp())
            break;
    }
    return QString();
}

QStringList MacIntegration::_program_arguments()
{
    if (!is_linux()) {
        const QString bundle = _bundle_path();
        if (!bundle.isEmpty())
            return {QStringLiteral("/usr/bin/open"), QStringLiteral("-g"), QStringLiteral("-a"), bundle};
    }
    return {running_executable_path()};
}

QString MacIntegration::desktop_exec_value(const QStringList &arguments)
{
    QStringList quoted;
    for (const QString &argument : arguments)
        quoted.append(quote_exec_argument(argument).replace(QLatin1Char('%'), QLatin1String("%%")));
    return escape_desktop_string(quoted.join(QLatin1Char(' ')));
}

QString MacIntegration::get_autostart_command() const
{
    if (is_linux())
        return desktop_exec_value(_program_arguments());
    QStringList quoted;
    for (const QString &argument : _program_arguments())
        quoted.append(QLatin1Char('"') + argument + QLatin1Char('"'));
    return quoted.join(QLatin1Char(' '));
}

bool MacIntegration::is_autostart_enabled()
{
    if (is_linux()) {
        const std::optional<QByteArray> bytes = read_small_file(linux_autostart_path());
        if (!bytes)
            return false;
        const QHash<QString, QString> values = desktop_entry_values(*bytes);
        return values.value(QStringLiteral("Hidden")) != QLatin1String("true")
            && values.value(QStringLiteral("X-GNOME-Autostart-enabled")) != QLatin1String("false");
    }
    const std::optional<QByteArray> bytes = read_small_file(_launch_agent_path());
    if (!bytes)
        return false;
    const std::optional<LaunchAgent> agent = read_launch_agent(*bytes);
    return agent && !agent->disabled;
}

bool MacIntegration::refresh_autostart_path()
{
    if (is_linux()) {
        const QString path = linux_autostart_path();
        if (!QFileInfo::exists(path))
            return false;
        const std::optional<QByteArray> bytes = read_small_file(path);
        if (!bytes)
            return false;
        if (desktop_entry_values(*bytes).value(QStringLiteral("Exec")) == get_autostart_command())
            return true;
        return set_linux_autostart(true);
    }
    const QString path = _launch_agent_path();
    if (!QFileInfo::exists(path))
        return false;
    const std::optional<QByteArray> bytes = read_small_file(path);
    const std::optional<LaunchAgent> agent = bytes ? read_launch_agent(*bytes) : std::nullopt;
    if (!agent)
        return false;
    if (agent->program_arguments == _program_arguments())
        return true;
    return set_launch_agent(true);
}

bool MacIntegration::set_autostart(bool enabled)
{
    return is_linux() ? set_linux_autostart(enabled) : set_launch_agent(enabled);
}

bool MacIntegration::set_linux_autostart(bool enabled)
{
    const QString path = linux_autostart_path();
    if (enabled) {
        QString error;
        if (!write_file_atomically(path, autostart_entry(get_autostart_command()), &error)) {
            qCCritical(macos::lcMacos).noquote() << "Failed to update login item:" << error;
            return false;
        }
        qCInfo(macos::lcMacos).noquote() << "Registered login item:" << path;
        return true;
    }
    if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink())
        return true;
    QFile file(path);
    if (!file.remove()) {
        qCCritical(macos::lcMacos).noquote() << "Failed to update login item:" << file.errorString();
        return false;
    }
    qCInfo(macos::lcMacos).noquote() << "Removed login item:" << path;
    return true;
}

bool MacIntegration::set_launch_agent(bool enabled)
{
    // No login-item service can be reached from this build, so the launch
    // agent is the only mechanism.
    const QString path = _launch_agent_path();
    if (enabled) {
        QString error;
        if (!write_file_atomically(path, launch_agent_xml(_program_arguments()), &error)) {
            qCCritical(macos::lcMacos).noquote() << "Failed to update login item:" << error;
            return false;
        }
        qCInfo(macos::lcMacos).noquote() << "Registered login item:" << path;
        return true;
    }
    if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink())
        return true;
    QFile file(path);
    if (!file.remove()) {
        qCCritical(macos::lcMacos).noquote() << "Failed to update login item:" << file.errorString();
        return false;
    }
    qCInfo(macos::lcMacos).noquote() << "Removed login item:" << path;
    return true;
}

bool MacIntegration::remove_kestrune_file_association()
{
    if (!is_linux()) {
        const QString bundle = _bundle_path();
        if (bundle.isEmpty() || !QFileInfo::exists(QLatin1String(LSREGISTER)))
            return false;
        QProcess process;
        process.setProgram(QLatin1String(LSREGISTER));
        process.setArguments({QStringLiteral("-u"), bundle});
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        return process.startDetached();
    }

    // The user's own registration: the MIME package that declares the
    // workspace type and the MimeType line of our desktop entry.
    const QString data = xdg_folder("XDG_DATA_HOME", QStringLiteral(".local/share"));
    const QString mime_folder = QDir(data).filePath(QStringLiteral("mime"));
    const QString package = QDir(mime_folder).filePath(QStringLiteral("packages/") + QLatin1String(LINUX_MIME_PACKAGE));
    const QString applications = QDir(data).filePath(QStringLiteral("applications"));
    const QString entry = QDir(applications).filePath(QLatin1String(LINUX_DESKTOP_ENTRY));
    bool ok = true;
    bool changed = false;

    if (QFileInfo::exists(package)) {
        if (QFile::remove(package))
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
            QString error;
            if (write_file_atomically(entry, kept.join('\n'), &error))
                changed = true;
            else
                ok = false;
        }
    }
    if (changed) {
        // Refresh the desktop's caches when its tools are installed; best
        // effort, never awaited.
        const QString update_mime = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
        if (!update_mime.isEmpty())
            QProcess::startDetached(update_mime, {mime_folder});
        const QString update_desktop = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
        if (!update_desktop.isEmpty())
            QProcess::startDetached(update_desktop, {applications});
    }
    if (!ok)
        qCCritical(macos::lcMacos) << "Failed to remove .kestrune file association";
    return ok;
}

} // namespace kestrune::platform
