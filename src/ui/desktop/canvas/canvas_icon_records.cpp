// What the canvas answers its icons about their own items and about the
// dock under a dragged icon. The icons never see the engine, the database,
// the target watcher or the dock: these calls stand between.

#include "ui/desktop/canvas/canvas.h"

#include "ui/desktop/canvas/dock_drop_target.h"
#include "ui/desktop/canvas/engine_icon_records.h"

using namespace kestrune;

ui::desktop::IconRecords &KestruneCanvas::icon_records()
{
    if (!m_icon_records)
        m_icon_records = std::make_shared<ui::desktop::EngineIconRecords>(m_engine.get(), m_db,
                                                                         [this] { return m_changes.target_sync(); });
    return *m_icon_records;
}

std::optional<qint64> KestruneCanvas::dock_drop_target_at(const QPoint &global)
{
    return ui::desktop::point_dock_drop_target(m_dock.get(), global, m_active_workspace.id);
}

void KestruneCanvas::clear_dock_drop_target()
{
    ui::desktop::clear_dock_drop_target(m_dock.get());
}
