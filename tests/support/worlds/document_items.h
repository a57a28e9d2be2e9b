#pragma once

// Workspaces of many items "Document <n>.txt" for the load tests and
// benchmarks: on the canvas grid, or on another machine's tighter grid where
// each item lies on top of its neighbours.

#include "core/engine/engine.h"

#include <QList>
#include <QPoint>
#include <QString>

#include <functional>

namespace kestrune::test {

// The place of the index-th icon on the canvas grid, eight rows a column.
inline QPoint grid_place(int index)
{
    return QPoint(40 + 112 * (index / 8), 80 + 116 * (index % 8));
}

// Another machine's grid: 96 px apart in columns of ten, closer than the
// canvas's cells, so a load moves most of the items.
inline QPoint overlapping_place(int index)
{
    return QPoint(40 + 96 * (index / 10), 80 + 96 * (index % 10));
}

// Adds `count` items "Document <n>.txt" to `workspace` in one batch, each
// targeting `target(n)` (which need not exist) and stored at `place(n)`.
inline void add_document_items(core::VirtualEngine &engine, qint64 workspace, int count,
                               const std::function<QString(int)> &target,
                               const std::function<QPoint(int)> &place = grid_place)
{
    QList<core::DesktopItemSpec> specs;
    specs.reserve(count);
    for (int index = 0; index < count; ++index) {
        core::DesktopItemSpec spec;
        spec.workspace_id = workspace;
        spec.name = QStringLiteral("Document %1.txt").arg(index);
        spec.target_path = target(index);
        const QPoint at = place(index);
        spec.pos_x = at.x();
        spec.pos_y = at.y();
        specs << spec;
    }
    engine.add_desktop_items_batch(specs, false);
}

} // namespace kestrune::test
