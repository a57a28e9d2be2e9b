#pragma once

// A fresh database for a canvas on a real X server: every workspace marked
// as shown before, so no starter items land on it, and painted one flat
// colour, so no wallpaper picture is loaded while the pointer moves.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "support/test_env.h"

#include <QString>

#include <memory>

namespace kestrune::test {

struct ColourDesktop
{
    QString dir;
    std::shared_ptr<core::DatabaseManager> db;
    std::unique_ptr<core::VirtualEngine> engine;
    qint64 workspace = 0; // the active one
};

inline ColourDesktop open_colour_desktop(const QString &dir_name)
{
    ColourDesktop desk;
    desk.dir = makeTempDir(dir_name);
    desk.db = std::make_shared<core::DatabaseManager>(desk.dir + QStringLiteral("/kestrune.db"));
    desk.engine = std::make_unique<core::VirtualEngine>(desk.db);
    desk.workspace = *desk.engine->get_active_workspace().id;
    for (const core::Workspace &ws : desk.engine->list_workspaces()) {
        desk.db->set_setting(QStringLiteral("ws_seeded_%1").arg(*ws.id), QStringLiteral("true"));
        desk.engine->update_workspace_wallpaper(*ws.id, QStringLiteral("color"), QStringLiteral("#202020"));
    }
    return desk;
}

} // namespace kestrune::test
