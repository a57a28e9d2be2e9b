#include "core/engine/engine.h"

#include "core/engine/engine_log.h"
#include "core/storage/sqlite.h"
#include "core/storage/row_values.h"
#include "core/storage/workspace_row.h"

#include <QMetaType>

#include <utility>

namespace kestrune::core {

using rowvalues::optionalInteger;
using rowvalues::textAsStored;

Q_LOGGING_CATEGORY(lcEngine, "kestrune.core.engine")

VirtualEngine::VirtualEngine(std::shared_ptr<DatabaseManager> db_manager)
    : m_db(std::move(db_manager))
{
}

Workspace VirtualEngine::_row_to_workspace(const Row &row)
{
    // Row::value throws for a column the row lacks, which is the failure
    // the nine required columns must produce; the three later additions to
    // the table are looked up first so older rows still convert.
    Workspace ws;
    ws.id = optionalInteger(row.value(u"id"));
    ws.name = textAsStored(row.value(u"name"));
    ws.description = textAsStored(row.value(u"description"));
    ws.icon = textAsStored(row.value(u"icon"));
    ws.color = textAsStored(row.value(u"color"));
    ws.is_active = workspacerow::active_flag(row.value(u"is_active"));
    ws.display_order = row.value(u"display_order").toLongLong();
    ws.wallpaper_type = rowvalues::laterText(row, u"wallpaper_type", QStringLiteral("COLOR"));
    ws.wallpaper_value = rowvalues::laterText(row, u"wallpaper_value", QStringLiteral("#0D0F18"));
    ws.uuid = rowvalues::uuidText(rowvalues::laterColumn(row, u"uuid"));
    ws.created_at = timestamp_from_value(row.value(u"created_at"));
    ws.updated_at = timestamp_from_value(row.value(u"updated_at"));
    return ws;
}

} // namespace kestrune::core
