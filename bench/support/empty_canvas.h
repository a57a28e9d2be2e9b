#pragma once

// A canvas over a real database file in a folder of its own, its active
// workspace emptied of the starter items, for benchmarks that then fill the
// workspace themselves.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/session/desktop_session.h"

#include <QTemporaryDir>

#include <memory>

namespace kestrune::bench {

struct EmptyCanvas
{
    QTemporaryDir dir;
    std::shared_ptr<core::DatabaseManager> db;
    std::unique_ptr<KestruneCanvas> canvas;
    qint64 workspace = 0;

    EmptyCanvas()
    {
        db = std::make_shared<core::DatabaseManager>(dir.filePath(QStringLiteral("kestrune.db")));
        canvas = kestrune::ui::desktop::DesktopSession::build_canvas(db);
        workspace = *canvas->active_workspace().id;
        core::VirtualEngine &engine = *canvas->engine();
        for (const core::DesktopItem &item : engine.get_desktop_items(workspace))
            engine.delete_desktop_item(*item.id);
    }
};

} // namespace kestrune::bench
