#include "core/storage/file_record_reader.h"

#include "core/storage/sqlite.h"

#include <QStringList>

namespace kestrune::core {

namespace {

// Where each column of file_record_columns() sits, in its order.
enum FileColumn : int {
    kFileId,
    kFileOriginalPath,
    kFileFilename,
    kFileExtension,
    kFileSizeBytes,
    kFileMtime,
    kFileCtime,
    kFileLastVerifiedAt,
    kFileStatus,
    kFileContentHash,
    kFileItemUuid,
    kFileVolSerial,
    kFileFileIndex,
    kFileDna,
    kFileMissingSilencedPath,
};

const char *const kFileColumnNames[] = {
    "id",     "original_path", "filename",  "extension",  "size_bytes", "mtime",
    "ctime",  "last_verified_at", "status", "content_hash", "item_uuid", "vol_serial",
    "file_index", "dna", "missing_silenced_path",
};

std::optional<qint64> recordIntegerOrNone(const RowReader &row, int column)
{
    return row.is_null(column) ? std::nullopt : std::optional<qint64>(row.integer(column));
}

std::optional<QString> recordTextOrNone(const RowReader &row, int column)
{
    return row.is_null(column) ? std::nullopt : std::optional<QString>(row.text(column));
}

} // namespace

QString file_record_columns(QStringView alias)
{
    QStringList columns;
    const QString prefix = alias.isEmpty() ? QString() : alias.toString() + QLatin1Char('.');
    for (const char *name : kFileColumnNames)
        columns.append(prefix + QLatin1String(name));
    return columns.join(QStringLiteral(", "));
}

FileRecord readFileRecord(const RowReader &row)
{
    FileRecord record;
    record.id = recordIntegerOrNone(row, kFileId);
    record.original_path = row.text(kFileOriginalPath);
    record.filename = row.text(kFileFilename);
    record.extension = row.text(kFileExtension);
    record.size_bytes = row.integer(kFileSizeBytes);
    record.mtime = row.real(kFileMtime);
    record.ctime = row.real(kFileCtime);
    record.last_verified_at = timestamp_from_value(row.value(kFileLastVerifiedAt));
    record.status = require_from_text<FileStatus>(row.text(kFileStatus));
    record.content_hash = recordTextOrNone(row, kFileContentHash);
    record.item_uuid = recordTextOrNone(row, kFileItemUuid).value_or(QStringLiteral(""));
    record.vol_serial = recordIntegerOrNone(row, kFileVolSerial);
    record.file_index = recordIntegerOrNone(row, kFileFileIndex);
    record.dna = recordTextOrNone(row, kFileDna);
    record.missing_silenced_path = recordTextOrNone(row, kFileMissingSilencedPath);
    return record;
}

} // namespace kestrune::core
