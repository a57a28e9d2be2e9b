#pragma once

// Brings a database to the newest schema: creates it when new, applies every
// migration it has not recorded yet, then runs the repairs and the seeding
// that every start runs. DatabaseManager::initialize_schema() drives it.

namespace kestrune::core {

class Connection;

// Works through `connection` alone and commits once, at the very end, so
// everything written after the table-creating script lands together or not at
// all. A failed step throws DatabaseError and leaves nothing committed beyond
// the schema statements that SQLite applies at once.
void run_schema_setup(Connection &connection);

} // namespace kestrune::core
