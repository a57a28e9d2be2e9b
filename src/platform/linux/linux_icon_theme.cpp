/*
 * Gives Qt an icon theme when the session supplied none. adopt_desktop_icon_theme() drives the
 * rest: it extends the search folders, collects the names configured through gsettings and GTK's
 * settings.ini, and takes the first candidate that is really installed. The parsing and choosing
 * functions work only on their arguments and the disk, while the adopting function changes QIcon's
 * global state.
 */
#include "platform/linux/linux_icon_theme.h"

#include "base/profile.h"
#include "platform/macos_log.h"
#include "platform/native/command_runner.h"
#include "platform/linux/xdg_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>

#include <chrono>

namespace kestrune::platform::linux_desktop {

namespace {

constexpr auto kGsettingsTool = "/usr/bin/gsettings";
// gsettings answers from dconf in a few milliseconds; a hung session bus
// must not hold up the start for longer than this.
constexpr std::chrono::milliseconds kGsettingsTimeout{300};
// settings.ini is a handful of lines; anything far larger is not one.
constexpr qint64 kMaxSettingsBytes = 64 * 1024;

// Used both to recognise a theme that leaves the choice open and as the last candidate.
const QLatin1String kHicolor("hicolor");

std::optional<QString> configured_by_gsettings()
{
    // Without the user's dconf database gsettings can only answer its
    // schema's default, Adwaita, which the list below tries anyway: the
    // process is not worth starting then (a bare session starts faster).
    if (!QFileInfo::exists(xdg::config_home() + QStringLiteral("/dconf/user")))
        return std::nullopt;
    const std::optional<QString> answer = native::answer_text(native::command_runner_api()->run(
        QLatin1String(kGsettingsTool),
        {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("icon-theme")},
        kGsettingsTimeout));
    return answer ? gsettings_icon_theme(*answer) : std::nullopt;
}

// A missing, unreadable or oversized file counts as no configured theme, so the search goes on
// with the other candidates.
std::optional<QString> configured_by_gtk_settings()
{
    QFile file(xdg::config_home() + QStringLiteral("/gtk-3.0/settings.ini"));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxSettingsBytes)
        return std::nullopt;
    return gtk_settings_icon_theme(file.read(kMaxSettingsBytes));
}

// A theme counts as installed only when its folder holds an index.theme file; a folder of that
// name alone is not enough, as it may hold just a few loose icons.
bool theme_installed(const QString &name, const QStringList &search_paths)
{
    // A name is one folder below a search path, never a path of its own.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("..")
        || name == QLatin1String("."))
        return false;
    for (const QString &dir : search_paths) {
        // Resource folders (":/icons") hold the program's own pictures.
        if (dir.startsWith(QLatin1Char(':')))
            continue;
        if (QFileInfo(dir + QLatin1Char('/') + name + QStringLiteral("/index.theme")).isFile())
            return true;
    }
    return false;
}

} // namespace

bool icon_theme_needs_choosing(const QString &theme_name)
{
    return theme_name.isEmpty() || theme_name == kHicolor;
}

QStringList icon_search_paths(const QStringList &current)
{
    QStringList paths = current;
    // Cleaning comes before the duplicate test, so "/usr/share/" from the environment gives
    // "/usr/share/icons" and is not added beside the same folder. Relative folders are dropped,
    // since they would depend on the working directory.
    const auto add = [&paths](const QString &dir) {
        const QString clean = QDir::cleanPath(dir);
        if (QDir::isAbsolutePath(clean) && !paths.contains(clean))
            paths.append(clean);
    };
    add(xdg::data_home() + QStringLiteral("/icons"));
    add(QDir::homePath() + QStringLiteral("/.icons"));
    // An unset and an empty variable are treated alike, and both get the default folders.
    QString data_dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (data_dirs.isEmpty())
        data_dirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString &dir : data_dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        add(dir + QStringLiteral("/icons"));
    return paths;
}

std::optional<QString> gtk_settings_icon_theme(const QByteArray &settings_ini)
{
    bool in_settings = false;
    for (const QByteArray &raw : settings_ini.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#') || line.startsWith(';'))
            continue;
        if (line.startsWith('[')) {
            // Any other group header switches this off again, so the same key in another group is
            // ignored.
            in_settings = line == "[Settings]";
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        // An equals sign at position 0 means a line without a key, and -1 a line without a value;
        // both are skipped.
        if (!in_settings || eq <= 0 || line.left(eq).trimmed() != "gtk-icon-theme-name")
            continue;
        QString value = QString::fromUtf8(line.mid(eq + 1)).trimmed();
        // Removes one pair of double quotes: "breeze" in quotes has 8 characters, and the middle 6
        // are kept. The size test keeps a lone quote mark from counting as both ends.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        // The first matching key settles the result: an empty value ends the search, even if a
        // later line sets the key again.
        if (value.isEmpty())
            return std::nullopt;
        return value;
    }
    return std::nullopt;
}

std::optional<QString> gsettings_icon_theme(const QString &answer)
{
    const QString text = answer.trimmed();
    // Three characters are the least that hold a name between two quotes, so '' is refused. For
    // 'Adwaita', 9 characters long, the 7 between the quotes are returned.
    if (text.size() < 3 || !text.startsWith(QLatin1Char('\'')) || !text.endsWith(QLatin1Char('\'')))
        return std::nullopt;
    return text.mid(1, text.size() - 2);
}

QString choose_icon_theme(const QStringList &configured, const QStringList &search_paths)
{
    QStringList candidates = configured;
    // The fallbacks go after the configured names, so they never override an installed theme the
    // user chose. A name that appears twice only costs a second look.
    candidates << QStringLiteral("Adwaita") << QStringLiteral("breeze") << QString(kHicolor);
    for (const QString &name : std::as_const(candidates)) {
        if (theme_installed(name, search_paths))
            return name;
    }
    return QString();
}

QString adopt_desktop_icon_theme()
{
    // Outside the linux profile, or when the session already has a real theme, nothing is changed
    // and no process is started.
    if (current_profile() != PlatformProfile::linux || !icon_theme_needs_choosing(QIcon::themeName()))
        return QIcon::themeName();
    const QStringList search_paths = icon_search_paths(QIcon::themeSearchPaths());
    // Set before the theme name, so that Qt can find the chosen theme in the same folders in which
    // it was found here.
    QIcon::setThemeSearchPaths(search_paths);
    QStringList configured;
    // Both sources are read before the loop begins, and gsettings comes first, so its theme wins
    // when both name an installed one.
    for (const std::optional<QString> &name : {configured_by_gsettings(), configured_by_gtk_settings()}) {
        if (name)
            configured << *name;
    }
    const QString chosen = choose_icon_theme(configured, search_paths);
    // With nothing installed, or hicolor chosen while already in use, the theme name stays as it
    // is; the extended search folders remain in either case.
    if (!chosen.isEmpty() && chosen != QIcon::themeName()) {
        qCInfo(macos::lcMacos).noquote() << QStringLiteral("Using the icon theme %1").arg(chosen);
        QIcon::setThemeName(chosen);
    }
    return QIcon::themeName();
}

} // namespace kestrune::platform::linux_desktop
