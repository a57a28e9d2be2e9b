#include "core/database.h"

namespace kestrune::core {

// Minimal set-up until the full schema lands: only the settings table.
void DatabaseManager::initialize_schema()
{
    connection([](Connection &conn) {
        conn.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS user_settings ("
                                    "key TEXT PRIMARY KEY, "
                                    "value TEXT, "
                                    "updated_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP)"));
        conn.commit();
    });
}

} // namespace kestrune::core
