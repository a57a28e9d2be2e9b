/*
 * Lists and unpacks zip archives, working from the central directory at the end of the file. The
 * end record leads to the directory, whose entries drive extraction; each entry's local header is
 * then consulted for where its data starts. Member data passes through a MemberWriter, which
 * checks size and checksum and draws on one byte budget shared by the whole extraction. Names and
 * links are filtered before a path is built, and structural faults are thrown as ZipError.
 */
#include "core/update/zip_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <zlib.h>

#include <algorithm>
#include <memory>

namespace kestrune::core {
namespace {

constexpr quint32 kEndOfDirectorySignature = 0x06054b50;
constexpr quint32 kDirectoryEntrySignature = 0x02014b50;
constexpr quint32 kLocalHeaderSignature = 0x04034b50;
constexpr qint64 kEndOfDirectoryBytes = 22;
constexpr qint64 kDirectoryEntryBytes = 46;
constexpr qint64 kLocalHeaderBytes = 30;
constexpr qint64 kLongestComment = 0xFFFF;
constexpr qint64 kZipChunkBytes = 65536;
constexpr quint16 kStored = 0;
constexpr quint16 kDeflated = 8;
constexpr quint16 kEncryptedFlag = 0x0001;
constexpr quint16 kUtf8NameFlag = 0x0800;
constexpr quint16 kMadeOnUnix = 3;
constexpr quint32 kFileTypeMask = 0170000;
constexpr quint32 kSymbolicLinkType = 0120000;

// Zip fields are little-endian: the bytes 50 4B give 0x4B50. The casts to quint8 keep bytes above
// 0x7F from being sign-extended. There is no bounds check here, so callers must know that the
// field lies within the bytes.
quint16 le16(const QByteArray &bytes, qsizetype at)
{
    return quint16(quint8(bytes[at])) | quint16(quint8(bytes[at + 1])) << 8;
}

quint32 le32(const QByteArray &bytes, qsizetype at)
{
    return quint32(le16(bytes, at)) | quint32(le16(bytes, at + 2)) << 16;
}

// Throws unless the whole range is there, so callers can read fixed fields from the result without
// further size checks. Offsets and lengths come from fields of at most 32 bits, so their sum fits
// in qint64.
QByteArray read_exactly(QIODevice &archive, qint64 offset, qint64 length)
{
    if (offset < 0 || length < 0 || offset + length > archive.size() || !archive.seek(offset))
        throw ZipError(QStringLiteral("The archive is truncated."));
    QByteArray bytes = archive.read(length);
    if (bytes.size() != length)
        throw ZipError(QStringLiteral("The archive could not be read."));
    return bytes;
}

// Without the UTF-8 flag each byte becomes one character, so the later tests for "/", ".." and the
// like still see every ASCII character of the name.
QString entry_name(const QByteArray &raw, quint16 flags)
{
    if (flags & kUtf8NameFlag)
        return QString::fromUtf8(raw);
    return QString::fromLatin1(raw);
}

// Offset of the end-of-directory record, searched backwards over the
// longest comment it may carry.
qint64 find_end_of_directory(QIODevice &archive)
{
    const qint64 size = archive.size();
    if (size < kEndOfDirectoryBytes)
        throw ZipError(QStringLiteral("Not a zip archive."));
    // The comment length is a 16-bit field, so the record starts within the last 22 + 65535 =
    // 65557 bytes.
    const qint64 from = std::max<qint64>(0, size - kEndOfDirectoryBytes - kLongestComment);
    const QByteArray tail = read_exactly(archive, from, size - from);
    for (qsizetype at = tail.size() - kEndOfDirectoryBytes; at >= 0; --at) {
        // The signature bytes could also occur inside a comment, so the record's own comment must
        // end exactly at the end of the file. In a 1000-byte archive with a 10-byte comment the
        // record is at 968, since 968 + 22 + 10 = 1000.
        if (le32(tail, at) == kEndOfDirectorySignature
            && at + kEndOfDirectoryBytes + le16(tail, at + 20) == tail.size())
            return from + at;
    }
    throw ZipError(QStringLiteral("Not a zip archive."));
}

// Reads the entry at `at` and moves `at` to the next one, past the fixed 46 bytes, name, extra
// field and comment: a name of 8 with no extra field or comment advances it by 54. `at` is left
// alone when the entry is refused.
ZipEntry parse_directory_entry(const QByteArray &directory, qsizetype &at)
{
    if (at + kDirectoryEntryBytes > directory.size() || le32(directory, at) != kDirectoryEntrySignature)
        throw ZipError(QStringLiteral("The archive's directory is damaged."));
    ZipEntry entry;
    const quint16 made_by = le16(directory, at + 4);
    entry.flags = le16(directory, at + 8);
    entry.method = le16(directory, at + 10);
    entry.crc32 = le32(directory, at + 16);
    entry.compressed_size = le32(directory, at + 20);
    entry.size = le32(directory, at + 24);
    const qsizetype name_length = le16(directory, at + 28);
    const qsizetype extra_length = le16(directory, at + 30);
    const qsizetype comment_length = le16(directory, at + 32);
    const quint32 external = le32(directory, at + 38);
    entry.local_header_offset = le32(directory, at + 42);
    const qsizetype end = at + kDirectoryEntryBytes + name_length + extra_length + comment_length;
    // The three lengths come from the archive, so their end is checked before the name is cut out.
    if (end > directory.size())
        throw ZipError(QStringLiteral("The archive's directory is damaged."));
    entry.name = entry_name(directory.mid(at + kDirectoryEntryBytes, name_length), entry.flags);
    // The high byte of made_by names the host system, and only for Unix are the upper 16 bits of
    // the external attributes read as a file mode. 0xA1FF0000 gives mode 0120777, whose type bits
    // are 0120000, a symbolic link.
    entry.is_link = (made_by >> 8) == kMadeOnUnix && ((external >> 16) & kFileTypeMask) == kSymbolicLinkType;
    at = end;
    return entry;
}

// Where a member's data begins, from its local header.
qint64 data_offset(QIODevice &archive, const ZipEntry &entry)
{
    const QByteArray header = read_exactly(archive, entry.local_header_offset, kLocalHeaderBytes);
    if (le32(header, 0) != kLocalHeaderSignature)
        throw ZipError(QStringLiteral("The archive member %1 is damaged.").arg(entry.name));
    // The lengths are taken from the local header, not the directory, because the two extra fields
    // may differ. A header at 100 with a name of 8 and an extra field of 28 puts the data at 100 +
    // 30 + 8 + 28 = 166.
    return entry.local_header_offset + kLocalHeaderBytes + le16(header, 26) + le16(header, 28);
}

// Writes one member's data to `out`, checking its size and checksum.
class MemberWriter
{
public:
    // Keeps references only, so the entry, the file and the budget must outlive the writer.
    MemberWriter(const ZipEntry &entry, QFile &out, qint64 &budget) : m_entry(entry), m_out(out), m_budget(budget) {}

    // Both limits are tested before the write, so bytes beyond the declared size or the budget do
    // not reach the file. A length of zero is harmless.
    void put(const char *data, qint64 length)
    {
        m_written += length;
        if (m_written > m_entry.size)
            throw ZipError(QStringLiteral("The archive member %1 is larger than it says.").arg(m_entry.name));
        m_budget -= length;
        if (m_budget < 0)
            throw ZipError(QStringLiteral("The archive unpacks to more than allowed."));
        m_crc = crc32_z(m_crc, reinterpret_cast<const Bytef *>(data), static_cast<z_size_t>(length));
        if (m_out.write(data, length) != length)
            throw ZipError(QStringLiteral("Could not write %1: %2").arg(m_out.fileName(), m_out.errorString()));
    }

    // To be called after the last put(): a member that came out too short, or with the right
    // length but other content, is only noticed here.
    void finish() const
    {
        if (m_written != m_entry.size || m_crc != m_entry.crc32)
            throw ZipError(QStringLiteral("The archive member %1 is damaged.").arg(m_entry.name));
    }

private:
    const ZipEntry &m_entry;
    QFile &m_out;
    // Shared with the writers of the other members, so the limit applies to the sum of what they
    // unpack.
    qint64 &m_budget;
    qint64 m_written = 0;
    uLong m_crc = crc32_z(0, nullptr, 0);
};

// Lets unique_ptr release zlib's internal state before the stream itself, also when a ZipError
// leaves inflate_member early.
struct InflateEnd {
    void operator()(z_stream *stream) const
    {
        inflateEnd(stream);
        delete stream;
    }
};

// Reads from the archive's current position, which extract_member has set to the start of the
// data. 150000 bytes arrive as at most 65536 at a time, and `remaining` keeps the reads from
// running into the next member.
void copy_stored(QIODevice &archive, qint64 remaining, MemberWriter &writer)
{
    while (remaining > 0) {
        const QByteArray chunk = archive.read(std::min(remaining, kZipChunkBytes));
        if (chunk.isEmpty())
            throw ZipError(QStringLiteral("The archive is truncated."));
        writer.put(chunk.constData(), chunk.size());
        remaining -= chunk.size();
    }
}

void inflate_member(QIODevice &archive, qint64 remaining, MemberWriter &writer)
{
    std::unique_ptr<z_stream, InflateEnd> stream(new z_stream{});
    // Negative window bits select raw deflate data, which is how zip stores it, without a zlib
    // header or trailer.
    if (inflateInit2(stream.get(), -MAX_WBITS) != Z_OK)
        throw ZipError(QStringLiteral("Could not start unpacking."));
    QByteArray out(kZipChunkBytes, Qt::Uninitialized);
    QByteArray chunk; // what next_in points into, kept across rounds
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        // New input is fetched only once the old is used up, because replacing `chunk` frees the
        // bytes next_in points into.
        if (stream->avail_in == 0 && remaining > 0) {
            chunk = archive.read(std::min(remaining, kZipChunkBytes));
            if (chunk.isEmpty())
                throw ZipError(QStringLiteral("The archive is truncated."));
            remaining -= chunk.size();
            stream->next_in = reinterpret_cast<Bytef *>(chunk.data());
            stream->avail_in = static_cast<uInt>(chunk.size());
        }
        do {
            stream->next_out = reinterpret_cast<Bytef *>(out.data());
            stream->avail_out = static_cast<uInt>(out.size());
            status = inflate(stream.get(), Z_NO_FLUSH);
            // Z_BUF_ERROR only means that no progress was possible. It occurs when the previous
            // round used up the input while exactly filling `out`, and is acceptable as long as
            // more input can be read.
            if (status != Z_OK && status != Z_STREAM_END && !(status == Z_BUF_ERROR && remaining > 0))
                throw ZipError(QStringLiteral("The archive member is damaged."));
            // A completely filled buffer may mean that zlib holds more output, so the loop runs
            // again before new input is read.
            writer.put(out.constData(), out.size() - stream->avail_out);
        } while (stream->avail_out == 0 && status != Z_STREAM_END);
        // Without this the outer loop would have no input left to bring the stream to its end.
        if (status != Z_STREAM_END && stream->avail_in == 0 && remaining == 0)
            throw ZipError(QStringLiteral("The archive member is truncated."));
    }
}

bool is_directory_entry(const ZipEntry &entry)
{
    return entry.name.endsWith(QLatin1Char('/'));
}

// The member's place below `root`, after its folders were made; checked
// once more against the folder's real location.
QString member_path(const QString &root, const QString &canonical_root, const ZipEntry &entry)
{
    const QString path = QDir(root).filePath(entry.name);
    // For a folder entry such as "a/b/" the path ends in a slash, so the parent is "a/b" itself.
    const QString parent = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(parent))
        throw ZipError(QStringLiteral("Could not create %1").arg(parent));
    // canonicalFilePath() gives an empty string for a path that does not exist, so the parent has
    // to be created first.
    const QString real_parent = QFileInfo(parent).canonicalFilePath();
    // The added slash keeps a sibling such as /tmp/out2 from passing as a folder inside /tmp/out.
    if (real_parent != canonical_root && !real_parent.startsWith(canonical_root + QLatin1Char('/')))
        throw ZipError(QStringLiteral("The archive member %1 leads outside its folder.").arg(entry.name));
    return path;
}

// Flags, method and data range are checked before an existing file at `path` is removed, so a
// member refused for one of these leaves that file in place.
void extract_member(QIODevice &archive, const ZipEntry &entry, const QString &path, qint64 &budget)
{
    if (entry.flags & kEncryptedFlag)
        throw ZipError(QStringLiteral("The archive member %1 is encrypted.").arg(entry.name));
    if (entry.method != kStored && entry.method != kDeflated)
        throw ZipError(QStringLiteral("The archive member %1 is packed in an unknown way.").arg(entry.name));
    const qint64 start = data_offset(archive, entry);
    // The seek also sets the position from which copy_stored or inflate_member reads on.
    if (start + entry.compressed_size > archive.size() || !archive.seek(start))
        throw ZipError(QStringLiteral("The archive is truncated."));
    // Removed first: creating afresh never writes through a link.
    QFile::remove(path);
    QFile out(path);
    // NewOnly makes the open fail if something still exists at `path`, for instance because the
    // removal did not succeed.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw ZipError(QStringLiteral("Could not write %1: %2").arg(path, out.errorString()));
    MemberWriter writer(entry, out, budget);
    if (entry.method == kStored)
        copy_stored(archive, entry.compressed_size, writer);
    else
        inflate_member(archive, entry.compressed_size, writer);
    writer.finish();
}

} // namespace

// The message is kept as UTF-8, which is what what() returns.
ZipError::ZipError(const QString &message) : std::runtime_error(message.toStdString()) {}

bool is_safe_zip_entry_name(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QChar(0)))
        return false;
    // Refuses drive forms such as "C:x", which have no leading slash.
    if (name.size() >= 2 && name[1] == QLatin1Char(':') && name[0].isLetter())
        return false;
    const QStringList parts = name.split(QLatin1Char('/'));
    // Only a whole ".." component counts, so "a..b" is accepted. The empty part after a trailing
    // slash passes too, which folder entries need.
    return std::none_of(parts.cbegin(), parts.cend(), [](const QString &part) { return part == QLatin1String(".."); });
}

std::vector<ZipEntry> read_zip_directory(QIODevice &archive)
{
    const qint64 end_at = find_end_of_directory(archive);
    const QByteArray end = read_exactly(archive, end_at, kEndOfDirectoryBytes);
    const quint16 count = le16(end, 10);
    const qint64 directory_size = le32(end, 12);
    const qint64 directory_at = le32(end, 16);
    // The disk numbers must be zero and the count for this disk must equal the total, as in an
    // archive held in one file.
    if (le16(end, 4) != 0 || le16(end, 6) != 0 || le16(end, 8) != count)
        throw ZipError(QStringLiteral("Archives in several parts are not supported."));
    // The directory has to end at or before the end record. Both values are widened to qint64, so
    // the sum cannot wrap.
    if (directory_at + directory_size > end_at)
        throw ZipError(QStringLiteral("The archive's directory is damaged."));
    const QByteArray directory = read_exactly(archive, directory_at, directory_size);
    std::vector<ZipEntry> entries;
    entries.reserve(count);
    qsizetype at = 0;
    for (quint16 i = 0; i < count; ++i)
        entries.push_back(parse_directory_entry(directory, at));
    return entries;
}

ZipExtractReport extract_zip(QIODevice &archive, const QString &folder, qint64 max_total_bytes)
{
    // The directory is read before the target folder is made, so an archive with a broken
    // directory creates nothing.
    const std::vector<ZipEntry> entries = read_zip_directory(archive);
    if (!QDir().mkpath(folder))
        throw ZipError(QStringLiteral("Could not create %1").arg(folder));
    // Taken after mkpath, since the canonical path exists only for an existing folder.
    const QString canonical_root = QFileInfo(folder).canonicalFilePath();
    ZipExtractReport report;
    qint64 budget = max_total_bytes;
    for (const ZipEntry &entry : entries) {
        if (entry.is_link || !is_safe_zip_entry_name(entry.name)) {
            report.skipped.append(entry.name);
            continue;
        }
        const QString path = member_path(folder, canonical_root, entry);
        if (is_directory_entry(entry)) {
            if (!QDir().mkpath(path))
                throw ZipError(QStringLiteral("Could not create %1").arg(path));
        } else {
            extract_member(archive, entry, path, budget);
        }
        // Reached only when the member was completed; a ZipError ends the extraction and no report
        // is returned.
        report.written.append(entry.name);
    }
    return report;
}

ZipExtractReport extract_zip_file(const QString &archive_path, const QString &folder)
{
    QFile archive(archive_path);
    if (!archive.open(QIODevice::ReadOnly))
        throw ZipError(QStringLiteral("Could not open %1: %2").arg(archive_path, archive.errorString()));
    return extract_zip(archive, folder);
}

} // namespace kestrune::core
