/*
 * Keeps a desktop entry in the user's autostart folder in step with the wanted command line.
 * Arguments are quoted, percent-doubled and backslash-escaped, in that order, to form one Exec
 * value, which set_autostart() puts into a fixed template and writes. is_autostart_enabled() and
 * refresh_autostart() read the entry back through the same small parser. The file is the only
 * state; nothing is cached here.
 */
#include "platform/linux/xdg_autostart.h"

#include "platform/linux/login_files.h"
#include "platform/macos_log.h"
#include "platform/linux/xdg_folders.h"

#include <QDir>
#include <QHash>

namespace kestrune::platform::xdg {

using namespace login_files;
using macos::lcMacos;

namespace {

// Characters for which a desktop-entry Exec argument must be quoted.
bool needs_exec_quoting(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\"'\\><~|&;$*?#()`");
    // Unquoted, an empty argument would vanish between the separating spaces.
    if (argument.isEmpty())
        return true;
    for (const QChar c : argument) {
        if (reserved.contains(c))
            return true;
    }
    return false;
}

// Inside the double quotes only the quote, backtick, dollar and backslash need a backslash; other
// reserved characters are covered by the quotes. So `/opt/a b$c` becomes `"/opt/a b\$c"`.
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
    // A newline, for one, would end the Exec line and let the rest of the argument be read as
    // another key.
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
        // A position of 0 means an empty key and -1 means no "=" at all; both kinds of line are
        // skipped.
        if (!in_group || line.startsWith(QLatin1Char('#')) || equals <= 0)
            continue;
        // Only the first "=" separates, so `Exec=/bin/a --x=1` keeps `--x=1` in its value. Escapes
        // are not undone: callers get the value as it stands in the file.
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

bool entry_enabled(const QByteArray &bytes)
{
    const QHash<QString, QString> values = desktop_entry_values(bytes);
    // A missing key yields an empty string, which matches neither word, so an entry without these
    // keys counts as enabled.
    return values.value(QStringLiteral("Hidden")) != QLatin1String("true")
        && values.value(QStringLiteral("X-GNOME-Autostart-enabled")) != QLatin1String("false");
}

} // namespace

QString autostart_path()
{
    return QDir(config_home()).filePath(QStringLiteral("autostart/") + QLatin1String(AUTOSTART_ENTRY_FILE));
}

std::optional<QString> desktop_exec_value(const QStringList &arguments)
{
    QStringList quoted;
    for (const QString &argument : arguments) {
        if (refused_in_exec(argument))
            return std::nullopt;
        // Quoting comes first because it works on the raw argument; doubling "%" afterwards adds
        // no character that would need quotes.
        quoted.append(escape_field_codes(quote_exec_argument(argument)));
    }
    // Escaping comes last and covers the backslashes that quoting added, so one backslash in an
    // argument ends up as four: quoting makes it two, and this step doubles those.
    return escape_desktop_string(quoted.join(QLatin1Char(' ')));
}

bool is_autostart_enabled()
{
    const std::optional<QByteArray> bytes = read_small_file(autostart_path());
    return bytes && entry_enabled(*bytes);
}

bool set_autostart(bool enabled, const QStringList &arguments)
{
    const QString path = autostart_path();
    QString error;
    // Removal comes before the Exec value is built, so arguments that cannot be written do not
    // prevent switching off.
    if (!enabled)
        return remove_login_file(path);
    const std::optional<QString> exec = desktop_exec_value(arguments);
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

bool refresh_autostart(const QStringList &arguments)
{
    const QString path = autostart_path();
    // Without this check the call at the end would create an entry for a user who has none.
    if (!file_present(path))
        return false;
    const std::optional<QByteArray> bytes = read_small_file(path);
    if (!bytes)
        return false;
    const std::optional<QString> exec = desktop_exec_value(arguments);
    // Both sides are in escaped form, so they compare directly. The parser's trimming does no
    // harm, since an argument with outer spaces is quoted. If no Exec value can be built,
    // set_autostart() below logs that and returns false.
    if (exec && desktop_entry_values(*bytes).value(QStringLiteral("Exec")) == *exec)
        return true;
    return set_autostart(true, arguments);
}

} // namespace kestrune::platform::xdg
