// Known folders of the user on macOS (the Linux desktop's come from its
// XDG user folders), and the root under which the system folders of the
// macOS rules are read.

#include "platform/macos.h"

#include "base/textnum.h"
#include "platform/linux/xdg_folders.h"
#include "base/profile.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>

namespace kestrune::platform {

namespace macos {

namespace {

struct FolderRow
{
    const char *key;
    const char *mac_folder;
};

// "desktop" is taken as any other name in the home folder.
constexpr FolderRow kKnownFolders[] = {
    {"documents", "Documents"},
    {"pictures", "Pictures"},
    {"music", "Music"},
    {"videos", "Movies"},
    {"downloads", "Downloads"},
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

QString known_folder_path(const QString &folder_key)
{
    const QString key = textnum::lower(textnum::strip(folder_key));
    if (current_profile() == PlatformProfile::linux)
        return xdg::known_user_folder(key).value_or(in_home(folder_key));
    for (const FolderRow &row : kKnownFolders) {
        if (key == QLatin1String(row.key))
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
