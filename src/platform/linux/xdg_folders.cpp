#include "platform/linux/xdg_folders.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace kestrune::platform::xdg {

namespace {

struct UserFolderRow
{
    const char *key;
    // The name in user-dirs.dirs and the folder the XDG rules fall back to.
    const char *xdg_name;
    const char *default_folder;
};

constexpr UserFolderRow kUserFolders[] = {
    {"documents", "DOCUMENTS", "Documents"},
    {"pictures", "PICTURES", "Pictures"},
    {"music", "MUSIC", "Music"},
    {"videos", "VIDEOS", "Videos"},
    {"downloads", "DOWNLOAD", "Downloads"},
    {"desktop", "DESKTOP", "Desktop"},
};

// Qt reads the XDG variables itself; only its answer for a relative value
// is not taken.
QString base_folder(QStandardPaths::StandardLocation location, const QString &below_home)
{
    const QString folder = QStandardPaths::writableLocation(location);
    if (!folder.isEmpty() && QDir::isAbsolutePath(folder))
        return folder;
    return QDir::home().filePath(below_home);
}

// A value of user-dirs.dirs: shell quoting and escapes removed, a leading
// $HOME replaced by the home folder; only absolute results count.
std::optional<QString> user_dir_value(QString value)
{
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
    QString plain;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value.at(i) == QLatin1Char('\\') && i + 1 < value.size())
            ++i;
        plain.append(value.at(i));
    }
    const QLatin1String home_var("$HOME");
    if (plain.startsWith(home_var)
        && (plain.size() == home_var.size() || plain.at(home_var.size()) == QLatin1Char('/')))
        plain = QDir::homePath() + plain.mid(home_var.size());
    if (!QDir::isAbsolutePath(plain))
        return std::nullopt;
    return QDir::cleanPath(plain);
}

} // namespace

QString config_home()
{
    return base_folder(QStandardPaths::GenericConfigLocation, QStringLiteral(".config"));
}

QString data_home()
{
    return base_folder(QStandardPaths::GenericDataLocation, QStringLiteral(".local/share"));
}

// Read here rather than through QStandardPaths' user folders: Qt takes a
// relative value as it stands and keeps shell escapes in the name.
std::optional<QString> user_dir(const QString &name)
{
    QFile file(config_home() + QStringLiteral("/user-dirs.dirs"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    const QString wanted = QStringLiteral("XDG_%1_DIR").arg(name);
    std::optional<QString> found;
    // Read as the shell would: a later line sets the folder again.
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0 || line.left(eq).trimmed() != wanted)
            continue;
        found = user_dir_value(line.mid(eq + 1).trimmed());
    }
    return found;
}

std::optional<QString> known_user_folder(const QString &key)
{
    for (const UserFolderRow &row : kUserFolders) {
        if (key == QLatin1String(row.key))
            return user_dir(QLatin1String(row.xdg_name)).value_or(QDir::homePath() + QLatin1Char('/') + QLatin1String(row.default_folder));
    }
    return std::nullopt;
}

} // namespace kestrune::platform::xdg
