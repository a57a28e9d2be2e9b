#pragma once

// Reading the system's own desktop folders for the import into a workspace.
// Nothing here touches a widget or the database: the scanner lists a folder,
// applies the rules of the running profile and hands back the entries that
// the workspace does not show yet; the canvas places and stores them.
//
// macOS rules (also taken under the linux profile): every entry but hidden
// ones, the custom-icon file "Icon\r" and "$recycle.bin"; a shortcut-like
// entry is resolved by the platform object (a symbolic link to what it
// points at, a ".webloc" to its address). Windows rules: only ".lnk" and
// ".url" files, always as programs.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace kestrune::core {

struct DesktopItem;

// One entry that becomes a desktop item.
struct NativeDesktopEntry
{
    QString item_type; // "APP", "FOLDER", "FILE" or "LINK"
    QString name;
    QString target;

    bool operator==(const NativeDesktopEntry &) const = default;
};

// What the platform object's resolve_shortcut answers: (target, name).
using ShortcutResolver = std::function<std::pair<QString, QString>(const QString &path)>;

// The folders the import reads, in this order: the user's desktop folder
// (the XDG desktop folder under linux, home/Desktop elsewhere), then the
// Desktop folder of $PUBLIC ("C:\Users\Public" when unset). A PUBLIC that
// is no absolute path of this system is left out: taken as it stands it
// would name a folder below whatever the working folder is. A folder on
// another machine is left out too; the import never reaches over the
// network. Whether the folders exist is not tested.
QStringList native_desktop_folders();

class NativeDesktopScanner
{
public:
    // `existing`: the workspace's items, whose targets and names the scan
    // passes over. `resolver` answers for shortcut-like entries.
    NativeDesktopScanner(const QList<DesktopItem> &existing, ShortcutResolver resolver);

    struct FolderScan
    {
        // New entries in the order the directory listing gave them.
        QList<NativeDesktopEntry> entries;
        // The system's error that ended the listing early, empty when the
        // folder was read to its end or does not exist.
        QString error;
    };

    // The entries of one folder (not recursive) that are new, each taken
    // into the known targets and names so that a later entry with the same
    // target or name, in this folder or the next, is passed over. A folder
    // that does not exist gives nothing. An error of the system ends the
    // folder: what was found before it is kept.
    FolderScan scan_folder(const QString &folder);

    // The keys the scan compares by (tests).
    static QString name_key(const QString &name);
    static QString target_key(const QString &target);

private:
    // Nothing when the entry is passed over.
    std::optional<NativeDesktopEntry> entry_by_mac_rules(const QString &folder, const QString &file_name) const;
    std::optional<NativeDesktopEntry> entry_by_windows_rules(const QString &folder, const QString &file_name) const;
    bool is_known(const NativeDesktopEntry &entry) const;
    void remember(const NativeDesktopEntry &entry);

    ShortcutResolver m_resolver;
    QSet<QString> m_known_targets;
    QSet<QString> m_known_names;
};

} // namespace kestrune::core
