#pragma once

// Checks that decide whether a database file may be brought to the current
// schema. They run before the set-up writes anything: a file of another
// program, or one a newer release wrote, must come out of a failed start
// exactly as it went in.

#include "core/storage/sqlite.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace kestrune::core {

// A database the program refuses to write to; the message names why and
// says the file was left as it was.
class DatabaseRefused : public DatabaseError
{
public:
    explicit DatabaseRefused(const QString &message);
};

// Reads the file at `path` through a read-only connection of its own and
// throws DatabaseRefused when it holds tables and none of ours, a table of
// our name in a shape no version of ours made, a table we never made
// without our record of schema versions, or a recorded schema version
// above CURRENT_SCHEMA_VERSION. A missing or
// empty file, or one without tables, passes: the set-up creates it. A file
// that is no database at all throws SQLite's own DatabaseError.
void check_database_file(const QString &path);

// Throws DatabaseRefused naming the first table or column of the current
// schema that the database behind `connection` lacks. Extra tables and
// columns pass.
void check_schema_columns(Connection &connection);

// The current schema's tables and their columns, in declaration order.
const QMap<QString, QStringList> &current_schema_columns();

} // namespace kestrune::core
