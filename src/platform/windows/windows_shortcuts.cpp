// Shortcuts: what a .lnk file points at, and which program a registered
// shell command starts.

#include "platform/windows.h"

#include "base/netpath.h"
#include "base/textnum.h"
#include "platform/native/shell/shell_links.h"
#include "platform/path_rules.h"
#include "base/profile.h"
#include "platform/windows/windows_com.h"
#include "platform/windows/windows_log.h"

#include <QFileInfo>
#include <QProcessEnvironment>

#include <exception>

namespace kestrune::platform {

using windows::log_value;

namespace {

// Room for the longest path the shell can hand back.
constexpr int LNK_TARGET_BUFFER_CHARS = 32768;

// Only what lies on this machine is tested for existence: asking about a
// network path would make the system contact that machine.
bool exists_locally(const QString &path)
{
    return !path.isEmpty() && !core::is_network_path(path) && QFileInfo::exists(path);
}

void warn_once(const QString &message)
{
    if (WindowsIntegration::_lnk_resolve_warned())
        return;
    WindowsIntegration::set_lnk_resolve_warned();
    qCWarning(lcPlatformWindows).noquote() << message;
}

QString strip_double_quotes(QString text)
{
    while (text.startsWith(QLatin1Char('"')))
        text.remove(0, 1);
    while (text.endsWith(QLatin1Char('"')))
        text.chop(1);
    return text;
}

QString normalised_or_empty(const QString &path)
{
    if (path.isEmpty())
        return QString();
    return path_rules::normalise(path, current_profile());
}

// %NAME% replaced by the variable's value where such a variable exists;
// every other percent sign stays as written.
QString expand_environment_references(const QString &text)
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const bool any_case = is_windows_profile();
    const auto lookup = [&](const QString &name) -> std::optional<QString> {
        if (environment.contains(name))
            return environment.value(name);
        if (any_case) {
            for (const QString &key : environment.keys()) {
                if (key.compare(name, Qt::CaseInsensitive) == 0)
                    return environment.value(key);
            }
        }
        return std::nullopt;
    };
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('%')) {
            const qsizetype close = text.indexOf(QLatin1Char('%'), i + 1);
            if (close > i + 1) {
                if (const std::optional<QString> value = lookup(text.mid(i + 1, close - i - 1))) {
                    out += *value;
                    i = close + 1;
                    continue;
                }
            }
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace

QString WindowsIntegration::_resolve_lnk_natcall(const QString &path_str)
{
    if (!is_windows_profile() || core::is_network_path(path_str))
        return QString();
    try {
        const windows::ShellLinkObjects objects = windows::_create_shell_link_natcall();
        const native::HResult loaded = objects.link->load(path_str);
        if (loaded != native::kS_OK) {
            warn_once(QStringLiteral("Could not read shortcut '%1': hr=%2")
                          .arg(log_value(path_str), QString::fromStdString(native::format_hresult(loaded))));
            return QString();
        }
        QString target;
        if (objects.link->get_path(target, LNK_TARGET_BUFFER_CHARS, 0) != native::kS_OK)
            return QString(); // a shell item, not a file-system object
        const qsizetype nul = target.indexOf(QChar(u'\0'));
        return nul < 0 ? target : target.left(nul);
    } catch (const std::exception &error) {
        warn_once(QStringLiteral("Could not read shortcut '%1': %2")
                      .arg(log_value(path_str), log_value(QString::fromUtf8(error.what()))));
        return QString();
    }
}

ShortcutTarget WindowsIntegration::resolve_shortcut(const QString &lnk_path)
{
    const PlatformProfile profile = current_profile();
    const QString text = lnk_path;
    const QString name = path_stem(path_rules::final_component(text, profile));
    if (!text.endsWith(QLatin1String(".lnk"), Qt::CaseInsensitive))
        return {text, name};
    // A shortcut on another machine stands for itself: nothing about it is
    // read or tested.
    if (core::is_network_path(text))
        return {text, name};

    try {
        const QString link_target = QFileInfo(text).symLinkTarget();
        if (!link_target.isEmpty()) {
            const QString normalised = path_rules::normalise(link_target, profile);
            if (exists_locally(normalised))
                return {normalised, name};
        }
    } catch (const std::exception &error) {
        qCWarning(lcPlatformWindows).noquote() << QStringLiteral("QFileInfo.symLinkTarget failed for '%1': %2")
                                                      .arg(log_value(text), log_value(QString::fromUtf8(error.what())));
    }

    const bool lnk_exists = QFileInfo::exists(text);
    if (is_windows() && lnk_exists) {
        const QString target = _resolve_lnk_natcall(text);
        if (exists_locally(target))
            return {target, name};
    }
    if (lnk_exists)
        qCDebug(lcPlatformWindows).noquote()
            << QStringLiteral("Shortcut has no filesystem target (likely shell PIDL): '%1'").arg(log_value(text));
    return {text, name};
}

} // namespace kestrune::platform

namespace kestrune::platform::windows {

QString _extract_exe_from_shell_command(const std::optional<QString> &raw_cmd)
{
    const QString command = expand_environment_references(textnum::strip(raw_cmd.value_or(QString())));
    if (command.isEmpty())
        return QString();

    if (command.startsWith(QLatin1Char('"'))) {
        const qsizetype close = command.indexOf(QLatin1Char('"'), 1);
        if (close > 1)
            return normalised_or_empty(textnum::strip(QStringView(command).mid(1, close - 1)));
    }

    const qsizetype exe = command.indexOf(QLatin1String(".exe"), 0, Qt::CaseInsensitive);
    if (exe >= 0) {
        const qsizetype after = exe + 4;
        const bool ends_word = after == command.size() || command.at(after).isSpace()
            || command.at(after) == QLatin1Char('"') || command.at(after) == QLatin1Char('\'');
        if (ends_word)
            return normalised_or_empty(strip_double_quotes(textnum::strip(QStringView(command).left(after))));
    }
    return normalised_or_empty(strip_double_quotes(command));
}

} // namespace kestrune::platform::windows
