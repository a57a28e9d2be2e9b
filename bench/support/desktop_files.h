#pragma once

// A workspace of real files for the desktop-icon benchmarks: `count` files
// of a few kinds (so images differ by kind and by target, as on a real
// desktop), each with a desktop item placed where `place` says.

#include "core/engine.h"

#include <QFile>
#include <QList>
#include <QPoint>
#include <QString>
#include <QTemporaryDir>

#include <functional>

namespace kestrune::bench {

inline void add_file_items(core::VirtualEngine &engine, qint64 workspace, const QTemporaryDir &dir, int count,
                           const QString &name_prefix, const std::function<QPoint(int)> &place)
{
    static const char *const kSuffixes[] = {".txt", ".pdf", ".png", ".sh", ".odt"};
    QList<core::DesktopItemSpec> specs;
    for (int index = 0; index < count; ++index) {
        const QString path = dir.filePath(QStringLiteral("file %1%2").arg(index).arg(kSuffixes[index % 5]));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("x");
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

// The place of the index-th icon on the canvas grid, eight rows a column.
inline QPoint grid_place(int index)
{
    return QPoint(40 + 112 * (index / 8), 80 + 116 * (index % 8));
}

} // namespace kestrune::bench
