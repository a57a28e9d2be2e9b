#pragma once

// The one reader of an `indexed_files` row into a FileRecord. Every query
// that hands out file records selects file_record_columns() first, in its
// order, and reads by position: a folder's entries are read on every
// reload of every fence, and the file index lists thousands of rows.

#include "base/models.h"

#include <QString>
#include <QStringView>

namespace kestrune::core {

class RowReader;

// The fifteen columns of a record, each prefixed with `alias` and a dot when
// an alias is given ("f.id, f.original_path, ...").
QString file_record_columns(QStringView alias = {});

// The record of the row a statement selecting file_record_columns() first
// stands on. A status text that names no FileStatus throws EnumValueError.
FileRecord readFileRecord(const RowReader &row);

} // namespace kestrune::core
