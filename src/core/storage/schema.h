#pragma once

// The layout of the program's database: the script that creates every table
// and the number of the newest schema version the set-up brings a database to.

namespace kestrune::core {

inline constexpr int CURRENT_SCHEMA_VERSION = 10;

// Creates the eleven tables and their indexes, each only when missing, so it
// can run again over a partly built database. It inserts no rows. The unique
// index on workspaces(uuid) is not here: migration 7 creates it, so every
// database, fresh or migrated, gets it the same way.
extern const char *const SCHEMA_V1_SQL;

} // namespace kestrune::core
