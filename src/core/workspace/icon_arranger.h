#pragma once

// Arranging a workspace's icons on the canvas grid: the system items
// (Computer, home, Trash, the standard folders) first in a fixed order, the
// others by name, size, type or date, filled column by column around the
// expanded fences. Pure: it takes the stored records and a few file facts
// and gives positions; reading and writing the database is the canvas's job.
// Targets on another machine are never handed to the file facts.

#include "base/models.h"

#include <QList>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

namespace kestrune::core {

// What arranging needs to know of a target on disk. The default answers
// from the file system; tests give one that counts or invents the answers.
class FileFacts
{
public:
    virtual ~FileFacts();
    // Whether the path is an existing folder; false on any error.
    virtual bool is_dir(const QString &path) const;
    // The size of an existing regular file; nothing otherwise.
    virtual std::optional<qint64> regular_file_size(const QString &path) const;
    // Seconds since the epoch of an existing target's last change; nothing
    // when it does not exist or cannot be read.
    virtual std::optional<double> modified_time(const QString &path) const;
};

// The file system's answers.
const FileFacts &disk_file_facts();

// The path keys that mark the system items: the home folder and the five
// standard folders, each a set since a folder may be named several ways.
struct SystemFolderKeys
{
    QString home;
    QSet<QString> documents;
    QSet<QString> pictures;
    QSet<QString> music;
    QSet<QString> videos;
    QSet<QString> downloads;
};

// The keys for `home` and the platform's known folders ("documents",
// "pictures", "music", "videos", "downloads"; one call each).
SystemFolderKeys system_folder_keys(const QString &home, const std::function<QString(const QString &)> &known_folder);

// A comparable key of a path text: trimmed; a remote or empty text only
// lower-cased; otherwise normalised lexically by the profile's path rules,
// trailing separators removed and lower-cased. Never touches the disk.
QString arrange_path_key(QStringView text);

// 0 Computer, 1 home, 2 Trash, 3 Documents, 4 Pictures, 5 Music, 6 Videos,
// 7 Downloads; 10 for every other item.
inline constexpr int NOT_A_SYSTEM_ITEM = 10;
int system_rank(const DesktopItem &item, const SystemFolderKeys &keys);

// Whether the item counts as a folder when sorting (application bundles
// do not; remote and special targets are never probed).
bool is_folder_item(const DesktopItem &item, const FileFacts &facts);

// "0_folder", "1_workspace", "2_link", "3_app", "4_<suffix>" or "5_file".
QString type_group(const DesktopItem &item, const FileFacts &facts);

// max(1, floor((height - 120) / 116)).
int arrange_rows(int icon_area_height);

// The new place of an item that is not an expanded fence (fences keep
// theirs and are left out of the answer).
struct ArrangedPlace
{
    DesktopItem item;
    int x = 0;
    int y = 0;
    bool moved() const { return item.pos_x != x || item.pos_y != y; }
};

struct ArrangeRequest
{
    QList<DesktopItem> items;    // ascending id, as the engine gives them
    QList<VirtualFolder> folders;
    int icon_area_height = 0;
    QString sort_by = QStringLiteral("NAME");
    bool reverse = false;
    // Asked once, and only when there is something to arrange.
    std::function<SystemFolderKeys()> system_folders;
};

// Every item but the expanded fences, system items first and the others in
// the order of `sort_by`, each with its slot; empty when there is nothing
// to arrange.
QList<ArrangedPlace> arrange_icons(const ArrangeRequest &request, const FileFacts &facts = disk_file_facts());

} // namespace kestrune::core
