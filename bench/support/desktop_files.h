#pragma once

// Desktops for the canvas benchmarks: real files behind desktop items,
// icons laid out on the canvas grid, fences, and workspaces to put them on.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "support/worlds/document_items.h"
#include "support/worlds/seeded_workspaces.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPoint>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace kestrune::bench {

inline void write_file(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// A workspace of real files for the desktop-icon benchmarks: `count` files
// of a few kinds (so images differ by kind and by target, as on a real
// desktop), each with a desktop item placed where `place` says.
inline void add_file_items(core::VirtualEngine &engine, qint64 workspace, const QTemporaryDir &dir, int count,
                           const QString &name_prefix, const std::function<QPoint(int)> &place)
{
    static const char *const kSuffixes[] = {".txt", ".pdf", ".png", ".sh", ".odt"};
    QList<core::DesktopItemSpec> specs;
    for (int index = 0; index < count; ++index) {
        const QString path = dir.filePath(QStringLiteral("file %1%2").arg(index).arg(kSuffixes[index % 5]));
        write_file(path, "x");
        core::DesktopItemSpec spec;
        spec.workspace_id = workspace;
        spec.item_type = QStringLiteral("FILE");
        spec.name = name_prefix + QString::number(index);
        spec.target_path = path;
        const QPoint at = place(index);
        spec.pos_x = at.x();
        spec.pos_y = at.y();
        specs << spec;
    }
    engine.add_desktop_items_batch(specs, false);
}

using test::grid_place;

// `count` items "Document <n>.txt" laid out on the canvas grid, so none
// collides with another and a load rewrites nothing; `target` names each
// one's target, which need not exist.
inline void add_grid_items(core::VirtualEngine &engine, qint64 workspace, int count,
                           const std::function<QString(int)> &target)
{
    test::add_document_items(engine, workspace, count, target, grid_place);
}

// `count` fences "Fence <n>" in a row below the grid's first rows, each a
// new virtual folder shown as a fence.
inline void add_fences(core::VirtualEngine &engine, qint64 workspace, int count)
{
    for (int index = 0; index < count; ++index) {
        const qint64 folder = *engine.create_virtual_folder(workspace, QStringLiteral("Fence %1").arg(index)).id;
        engine.set_virtual_folder_fence_state(folder, true);
        engine.add_desktop_item(workspace, QStringLiteral("VIRTUAL_FOLDER"), QStringLiteral("Fence %1").arg(index),
                                QStringLiteral("virtual://%1").arg(folder), 400 + 250 * index, 1000);
    }
}

// Creates workspaces "Workspace <n>" until there are `count`.
inline void ensure_workspaces(core::VirtualEngine &engine, int count)
{
    while (engine.list_workspaces().size() < count)
        engine.create_workspace(QStringLiteral("Workspace %1").arg(engine.list_workspaces().size()));
}

// A database at `path` with `count` workspaces, all marked as shown before,
// the first `filled` of them with `items` grid icons and `fences` fences
// each (item n of a workspace targets `target(workspace, n)`); the first
// workspace is the active one.
inline std::shared_ptr<core::DatabaseManager> filled_database(const QString &path, int count, int filled, int items,
                                                              int fences,
                                                              const std::function<QString(qint64, int)> &target)
{
    auto db = std::make_shared<core::DatabaseManager>(path);
    core::VirtualEngine engine(db);
    ensure_workspaces(engine, count);
    test::mark_workspaces_seeded(db);
    const QList<core::Workspace> workspaces = engine.list_workspaces();
    for (qsizetype index = 0; index < filled && index < workspaces.size(); ++index) {
        const qint64 id = *workspaces[index].id;
        add_grid_items(engine, id, items, [&target, id](int item) { return target(id, item); });
        add_fences(engine, id, fences);
    }
    engine.set_active_workspace(*workspaces[0].id);
    return db;
}

} // namespace kestrune::bench
