#pragma once

// Marks every workspace of a database as shown before, so a canvas built on
// it adds no starter items to an empty workspace behind a test's back.

#include "core/storage/database.h"
#include "core/engine/engine.h"

#include <QString>

#include <memory>

namespace kestrune::test {

inline void mark_workspaces_seeded(const std::shared_ptr<core::DatabaseManager> &db)
{
    for (const core::Workspace &workspace : core::VirtualEngine(db).list_workspaces()) {
        if (workspace.id)
            db->set_setting(QStringLiteral("ws_seeded_%1").arg(*workspace.id), QStringLiteral("true"));
    }
}

} // namespace kestrune::test
