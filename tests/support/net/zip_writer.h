#pragma once

// Builds small zip archives in memory for tests: stored or deflated
// members, any name, Unix link members, and a way to spoil a member's
// checksum or declared size.

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>

namespace kestrune::test {

struct ZipMember
{
    QByteArray name;
    QByteArray data;
    bool deflate = false;
    bool unix_link = false;
    // Spoils what the directory says about the member.
    quint32 crc_xor = 0;
    qint64 size_delta = 0;
};

inline quint32 zip_crc32(const QByteArray &bytes)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes)
        crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

inline QByteArray zip_archive(const QList<ZipMember> &members)
{
    const auto put16 = [](QByteArray &out, quint32 v) {
        out.append(char(v & 0xFF));
        out.append(char((v >> 8) & 0xFF));
    };
    const auto put32 = [&put16](QByteArray &out, quint32 v) {
        put16(out, v & 0xFFFF);
        put16(out, v >> 16);
    };
    QByteArray archive;
    QByteArray directory;
    for (const ZipMember &member : members) {
        // qCompress gives a 4-byte length, a 2-byte zlib header, the raw
        // deflate stream and a 4-byte Adler-32: the middle is what zip keeps.
        // An empty input gives no stream at all; "03 00" is the empty one.
        const QByteArray zlib = qCompress(member.data, 9);
        const QByteArray deflated = member.data.isEmpty() ? QByteArray("\x03\x00", 2) : zlib.mid(6, zlib.size() - 10);
        const QByteArray packed = member.deflate ? deflated : member.data;
        const quint32 crc = zip_crc32(member.data) ^ member.crc_xor;
        const quint32 size = quint32(member.data.size() + member.size_delta);
        const quint32 offset = quint32(archive.size());
        const quint16 method = member.deflate ? 8 : 0;

        put32(archive, 0x04034b50);
        put16(archive, 20);
        put16(archive, 0);
        put16(archive, method);
        put32(archive, 0);
        put32(archive, crc);
        put32(archive, quint32(packed.size()));
        put32(archive, size);
        put16(archive, quint32(member.name.size()));
        put16(archive, 0);
        archive += member.name + packed;

        put32(directory, 0x02014b50);
        put16(directory, (3 << 8) | 20); // made on Unix
        put16(directory, 20);
        put16(directory, 0);
        put16(directory, method);
        put32(directory, 0);
        put32(directory, crc);
        put32(directory, quint32(packed.size()));
        put32(directory, size);
        put16(directory, quint32(member.name.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, quint32(member.unix_link ? 0120777 : 0100644) << 16);
        put32(directory, offset);
        directory += member.name;
    }
    const quint32 directory_at = quint32(archive.size());
    archive += directory;
    put32(archive, 0x06054b50);
    put16(archive, 0);
    put16(archive, 0);
    put16(archive, quint32(members.size()));
    put16(archive, quint32(members.size()));
    put32(archive, quint32(directory.size()));
    put32(archive, directory_at);
    put16(archive, 0);
    return archive;
}

} // namespace kestrune::test
