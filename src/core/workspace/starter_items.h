#pragma once

// The starter items a workspace receives at its first load when it is
// empty: Computer, the home folder and the Trash, then up to two items
// chosen by a word in the workspace's name, laid out column by column on
// the canvas grid. Pure: the platform's answers come in through
// StarterSources, and storing the items is the canvas's job.

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace kestrune::core {

// Which table of starter items applies.
enum class StarterTable {
    windows,
    mac,
    // The macOS table with the Linux desktop's answers: XDG user folders,
    // and the applications the desktop entries offer (left out when the
    // desktop has none).
    linux_desktop,
};

struct StarterSources
{
    StarterTable table = StarterTable::windows;
    QString home;
    // The platform object's known folder ("documents", "pictures",
    // "videos", "downloads").
    std::function<QString(const QString &)> known_folder;
    // The target of a system application by its macOS name
    // ("Utilities/Terminal", "Calculator"); nothing when the system has
    // none. Not asked under the windows table.
    std::function<std::optional<QString>(const QString &)> system_app;
    // "APP", "FOLDER" or "FILE" for a target (the shared path rule).
    std::function<QString(const QString &)> classify;
    // Under the linux table, whether a known folder is there: the XDG user
    // folders need not exist, and one that does not is left out as a
    // missing application is. Empty: every folder counts as there.
    std::function<bool(const QString &)> folder_exists;
};

struct StarterItem
{
    QString name;
    QString target;
    QString item_type;
    int x = 0;
    int y = 0;

    bool operator==(const StarterItem &) const = default;
};

// Rows per column: the grid's rule for a height above 200, else 5.
int starter_rows(int icon_area_height);

// "APP" for the shell, settings, class-id and macOS special targets,
// otherwise what `classify` says.
QString starter_item_type(const QString &target, const std::function<QString(const QString &)> &classify);

// The starter items for a workspace of that name, in the order they are
// stored, with their types and grid places; under the linux table without
// the known folders that are not there.
QList<StarterItem> plan_starter_items(const QString &workspace_name, int icon_area_height,
                                      const StarterSources &sources);

} // namespace kestrune::core
