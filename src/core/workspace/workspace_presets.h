#pragma once

// The twelve predefined workspaces the chooser offers, the test that tells
// the canvas's starter items from what the user added, and applying a
// choice: the chosen presets that are missing are created empty, the
// unchosen preset workspaces without user content go (all of them when the
// user asks), other workspaces stay, and the last workspace always stays.

#include <QLatin1String>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

namespace kestrune::platform {
class WindowsIntegration;
}

namespace kestrune::core {

class DatabaseManager;
class VirtualEngine;

struct WorkspacePreset
{
    QLatin1String name;
    QLatin1String icon;
    QLatin1String color;
    // A built-in wallpaper picture, stored as "builtin://" + picture.
    QLatin1String picture;
    QLatin1String description;
    // One of the five the "Standard 5" button ticks.
    bool standard = false;
};

extern const std::array<WorkspacePreset, 12> PREDEFINED_WORKSPACE_PRESETS;

// What an empty choice creates.
extern const WorkspacePreset FALLBACK_WORKSPACE_PRESET;

// The setting that records that a choice was made ("true" once made).
inline constexpr auto WORKSPACE_PRESETS_CONFIGURED = "workspace_presets_configured";

// The lower-cased preset names plus "main desktop".
QSet<QString> preset_workspace_names();

// A path lexically normalised (separators, "." and ".." steps, a trailing
// separator) with the running profile's case folding; the disk is not asked.
QString presets_normalized_path(const QString &path);

// The targets of the starter items, the same set for every workspace:
// the shell targets, the home and known folders, the special targets and
// the system applications, and whatever the canvas seeds into a workspace
// named like a preset. Without `win` a platform object is made for the call.
QSet<QString> _seeded_default_targets(const platform::WindowsIntegration *win = nullptr);

// Whether an item of that target is a starter item: the lower-cased target,
// else its normalised form, is in `seeded`. A blank target is user content.
bool _is_seeded_default_item(const QString &target_path, const QSet<QString> &seeded);

// The virtual folders of the workspace plus its desktop items that are not
// starter items.
int _workspace_user_content_count(const VirtualEngine &engine, qint64 workspace_id, const QSet<QString> &seeded);

// The preset workspaces a choice (preset names in any letter case; empty
// keeps "Main Desktop") leaves out that hold user content, with their
// counts, in list order: what applying asks about before it removes them.
QList<QPair<QString, int>> unchosen_presets_with_content(const VirtualEngine &engine, const QStringList &selected_names,
                                                         const QSet<QString> &seeded);

// Applies a choice (preset names in any letter case; empty for one blank
// workspace). Each step commits on its own; a database error ends the call
// and leaves what was done before it.
void apply_workspace_presets(const std::shared_ptr<DatabaseManager> &db, const QStringList &selected_names,
                             bool remove_non_empty);

} // namespace kestrune::core
