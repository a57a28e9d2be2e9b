#pragma once

// The workspaces a new database starts with, the picture each one shows, and
// the names and icons older versions of the program stored for them.

#include <QList>
#include <QString>

namespace kestrune::core {

struct DefaultWallpaper
{
    QString type;  // "IMAGE"
    QString value; // "builtin://" + picture file name
};

struct DefaultWorkspace
{
    const char *name;
    const char *description;
    const char *icon;
    const char *color;
    int display_order;
    int wallpaper_index; // into _resolve_default_workspace_wallpapers()
    bool is_active;
};

// A name older versions gave a default workspace, and the row of
// default_workspaces() that replaces it.
struct LegacyWorkspaceName
{
    const char *name;
    int default_index;
};

// One icon key and the stored icon texts (mostly emoji) it replaces.
struct LegacyIconMapping
{
    const char *icon;
    QList<QString> old_values;
};

// The five defaults in dock order; only "Work" starts active.
const QList<DefaultWorkspace> &default_workspaces();

// "Admin", "Network", "Browsing", "AI" in that order.
const QList<LegacyWorkspaceName> &legacy_workspace_names();

// The ten icon replacements, in the order they are applied.
const QList<LegacyIconMapping> &legacy_icon_mappings();

// The five default wallpapers, built afresh on every call from the
// catalog's built-in scheme.
QList<DefaultWallpaper> _resolve_default_workspace_wallpapers();

} // namespace kestrune::core
