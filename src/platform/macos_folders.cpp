// Known folders of the user on macOS and the Linux desktop, and the root
// under which the system folders of the macOS rules are read.

#include "platform/macos.h"

#include "core/textnum.h"
#include "platform/desktop_entries.h"
#include "platform/profile.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

namespace kestrune::platform {

namespace macos {

namespace {

struct FolderRow
{
    const char *key;
    const char *mac_folder;
    // The XDG name of the folder and the folder the XDG rules fall back to.
    const char *xdg_name;
    const char *linux_folder;
};

// The Linux desktop also knows the desktop folder; macOS takes "desktop"
// as any other name in the home folder, which gives the same folder there.
constexpr FolderRow kKnownFolders[] = {
    {"documents", "Documents", "DOCUMENTS", "Documents"},
    {"pictures", "Pictures", "PICTURES", "Pictures"},
    {"music", "Music", "MUSIC", "Music"},
    {"videos", "Movies", "VIDEOS", "Videos"},
    {"downloads", "Downloads", "DOWNLOAD", "Downloads"},
    {"desktop", nullptr, "DESKTOP", "Desktop"},
};

struct RootState
{
    QMutex mutex;
    QString root;
};

RootState &root_state()
{
    static RootState state;
    return state;
}

QString user_dirs_file()
{
    return desktop::xdg_home_folder("XDG_CONFIG_HOME", QStringLiteral(".config")) + QStringLiteral("/user-dirs.dirs");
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

QString in_home(const QString &folder)
{
    return folder.isEmpty() ? QDir::homePath() : QDir::homePath() + QLatin1Char('/') + folder;
}

} // namespace

QString system_root()
{
    QMutexLocker lock(&root_state().mutex);
    return root_state().root;
}

ScopedSystemRoot::ScopedSystemRoot(const QString &root)
{
    QMutexLocker lock(&root_state().mutex);
    m_previous = root_state().root;
    root_state().root = root;
}

ScopedSystemRoot::~ScopedSystemRoot()
{
    QMutexLocker lock(&root_state().mutex);
    root_state().root = m_previous;
}

std::optional<QString> xdg_user_dir(const QString &name)
{
    QFile file(user_dirs_file());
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

QString known_folder_path(const QString &folder_key)
{
    const QString key = textnum::lower(textnum::strip(folder_key));
    const bool linux_desktop = current_profile() == PlatformProfile::linux;
    for (const FolderRow &row : kKnownFolders) {
        if (key != QLatin1String(row.key))
            continue;
        if (linux_desktop)
            return xdg_user_dir(QLatin1String(row.xdg_name)).value_or(in_home(QLatin1String(row.linux_folder)));
        if (row.mac_folder)
            return in_home(QLatin1String(row.mac_folder));
    }
    return in_home(folder_key);
}

} // namespace macos

QString MacIntegration::get_known_folder_path(const QString &folder_key) const
{
    return macos::known_folder_path(folder_key);
}

} // namespace kestrune::platform
