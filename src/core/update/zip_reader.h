#pragma once

// Reads zip archives (stored and deflated members) and unpacks them into a
// folder without letting any member out of it: names that are absolute,
// hold "..", a drive or a backslash, and members that are links, are left
// out. A damaged archive (bad structure, sizes or checksum) is refused as a
// whole by a ZipError.

#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

class QIODevice;

namespace kestrune::core {

class ZipError : public std::runtime_error
{
public:
    explicit ZipError(const QString &message);
};

struct ZipEntry
{
    QString name;
    quint16 method = 0;
    quint16 flags = 0;
    quint32 crc32 = 0;
    qint64 compressed_size = 0;
    qint64 size = 0;
    qint64 local_header_offset = 0;
    bool is_link = false;
};

// Whether a member of this name may be written below the folder it is
// unpacked into.
bool is_safe_zip_entry_name(const QString &name);

// The members listed in the archive's central directory, in its order.
std::vector<ZipEntry> read_zip_directory(QIODevice &archive);

struct ZipExtractReport
{
    QStringList written;  // names of the files and folders made
    QStringList skipped;  // names left out as unsafe
};

// Unpacks every safe member below `folder` (created when missing). More
// than `max_total_bytes` of unpacked data fails the extraction.
ZipExtractReport extract_zip(QIODevice &archive, const QString &folder,
                             qint64 max_total_bytes = qint64(4) * 1024 * 1024 * 1024);
ZipExtractReport extract_zip_file(const QString &archive_path, const QString &folder);

} // namespace kestrune::core
