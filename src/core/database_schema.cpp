#include "core/database.h"

#include "core/schema_setup.h"

namespace kestrune::core {

// Runs on a read block's connection: the set-up commits by itself once all
// of it has succeeded, and a failure closes the connection uncommitted.
void DatabaseManager::initialize_schema()
{
    connection([](Connection &conn) { run_schema_setup(conn); });
}

} // namespace kestrune::core
