#pragma once

// The engine's two ways of turning a `workspaces` row into a Workspace
// agree field for field: a Row read by column name (any columns, older
// tables too) and, for statements that select workspace_columns() in its
// order, the row read by position where SQLite holds it. The settings
// window lists every workspace each time it opens, and with thousands of
// them a Row of values per workspace and a look-up by name per field cost
// more than the records themselves.

#include "base/models.h"
#include "core/storage/sqlite.h"

#include <QMetaType>
#include <QString>
#include <QVariant>

namespace kestrune::core::workspacerow {

// The positions of workspace_columns().
enum Column : int {
    kId,
    kUuid,
    kName,
    kDescription,
    kIcon,
    kColor,
    kIsActive,
    kDisplayOrder,
    kWallpaperType,
    kWallpaperValue,
    kCreatedAt,
    kUpdatedAt,
};

inline const QString &workspace_columns()
{
    static const QString columns = QStringLiteral("id, uuid, name, description, icon, color, is_active, display_order, "
                                                  "wallpaper_type, wallpaper_value, created_at, updated_at");
    return columns;
}

// A stored 0 (or NULL) is inactive; anything else, a text included, is
// active, so an odd value written by another tool never hides a workspace's
// flag.
inline bool active_flag(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return false;
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Bool:
        return value.toLongLong() != 0;
    case QMetaType::Double:
        return value.toDouble() != 0.0;
    default:
        return true;
    }
}

// The record of the row a statement selecting workspace_columns() stands
// on. Each field is what the Row reading makes of the same value: text as
// stored (NULL stays a null string), a uuid never absent.
inline Workspace read_workspace(const RowReader &row)
{
    Workspace ws;
    if (!row.is_null(kId))
        ws.id = row.integer(kId);
    ws.name = row.text(kName);
    ws.description = row.text(kDescription);
    ws.icon = row.text(kIcon);
    ws.color = row.text(kColor);
    ws.is_active = active_flag(row.value(kIsActive));
    ws.display_order = row.integer(kDisplayOrder);
    ws.wallpaper_type = row.text(kWallpaperType);
    ws.wallpaper_value = row.text(kWallpaperValue);
    const QString uuid = row.text(kUuid);
    ws.uuid = uuid.isEmpty() ? QStringLiteral("") : uuid;
    ws.created_at = timestamp_from_value(row.value(kCreatedAt));
    ws.updated_at = timestamp_from_value(row.value(kUpdatedAt));
    return ws;
}

} // namespace kestrune::core::workspacerow
