#include "core/storage/database.h"

#include "core/storage/schema_check.h"
#include "core/storage/schema_setup.h"

namespace kestrune::core {

// Runs on a read block's connection: the set-up commits by itself once all
// of it has succeeded, and a failure closes the connection uncommitted.
void DatabaseManager::initialize_schema()
{
    // Even opening a connection for writing may change a file (the journal
    // mode lives in its header), so a file is judged read-only first.
    if (!is_memory())
        check_database_file(m_dbPath);
    connection([](Connection &conn) { run_schema_setup(conn); });
}

} // namespace kestrune::core
