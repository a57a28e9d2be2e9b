/*
 * Builds small archives in memory, unpacks them into temporary folders and compares the report,
 * the files on disk and the errors thrown. Two outcomes are kept apart: a member with an unsafe
 * name, or one that is a link, is skipped while the rest is still unpacked, whereas a damaged
 * archive or one above the size limit raises ZipError. Most tests go through the local extract()
 * helper; the listing test reads the directory directly.
 */
#include "core/update/zip_reader.h"
#include "support/net/zip_writer.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using core::ZipError;
using test::ZipMember;

namespace {

// The default limit is 2^30 bytes, far above anything packed here, so only the test that passes
// its own limit can run into it.
core::ZipExtractReport extract(const QByteArray &archive, const QString &folder, qint64 limit = qint64(1) << 30)
{
    // QBuffer takes a pointer to a non-const array and does not copy it. The copy must therefore
    // be declared before the buffer, so that it is destroyed after it.
    QByteArray bytes = archive;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return core::extract_zip(buffer, folder, limit);
}

// The marker keeps a file that was never written apart from an empty one, which the check of
// empty.txt relies on.
QByteArray read_file(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList everything_below(const QString &root)
{
    QStringList found;
    // Hidden and System are included so that dot files and dangling links show up too. The
    // iterator promises no order, hence the sort below.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(QDir(root).relativeFilePath(it.next()));
    found.sort();
    return found;
}

} // namespace

TEST(ZipReader, UnpacksStoredAndDeflatedMembersWithTheirFolders)
{
    const QByteArray big = QByteArray("patch line\n").repeated(40000);
    // The length 12 is given because the text holds a zero byte; without it the array would end
    // after "binary".
    const QByteArray archive = test::zip_archive({
        {"Kestrune.exe", QByteArray("binary\0bytes", 12), false},
        {"lib/", "", false},
        {"lib/core.dll", big, true},
        {"deep/er/still/file.txt", "x", true},
        {"empty.txt", "", true},
    });
    QTemporaryDir dir;

    const auto report = extract(archive, dir.path());

    EXPECT_TRUE(report.skipped.isEmpty());
    // Five members give five entries, so the folder "lib/" counts as written. The parents of
    // deep/er/still/file.txt have no member of their own and are created without being counted.
    EXPECT_EQ(report.written.size(), 5);
    EXPECT_EQ(read_file(dir.filePath(QStringLiteral("Kestrune.exe"))), QByteArray("binary\0bytes", 12));
    EXPECT_EQ(read_file(dir.filePath(QStringLiteral("lib/core.dll"))), big);
    EXPECT_EQ(read_file(dir.filePath(QStringLiteral("deep/er/still/file.txt"))), "x");
    EXPECT_EQ(read_file(dir.filePath(QStringLiteral("empty.txt"))), "");
}

TEST(ZipReader, MembersThatWouldLeaveTheirFolderAreLeftOut)
{
    struct Row {
        const char *name;
        bool link;
    };
    // The rows cover absolute paths, parent steps, drive letters and backslashes; even "a\b",
    // which would stay inside, is refused. The last two have harmless names and are left out only
    // because they are links.
    const Row unsafe[] = {
        {"/etc/evil", false},   {"../evil", false},     {"a/../../evil", false}, {"a/..", false},
        {"C:evil", false},      {"c:/evil", false},     {"a\\..\\evil", false},  {"a\\b", false},
        {"link", true},         {"sub/link", true},
    };
    QList<ZipMember> members{{"kept.txt", "ok"}};
    for (const Row &row : unsafe) {
        ZipMember member{row.name, "/etc/passwd"};
        member.unix_link = row.link;
        members.append(member);
    }
    QTemporaryDir outer;
    // The target lies two levels below the temporary folder, so "../evil" would land in x/evil and
    // appear in the listing of outer.
    const QString folder = outer.filePath(QStringLiteral("x/extracted"));

    const auto report = extract(test::zip_archive(members), folder);

    EXPECT_EQ(report.written, QStringList{QStringLiteral("kept.txt")});
    EXPECT_EQ(report.skipped.size(), std::size(unsafe));
    EXPECT_EQ(everything_below(outer.path()), (QStringList{QStringLiteral("x"), QStringLiteral("x/extracted"),
                                                           QStringLiteral("x/extracted/kept.txt")}));
    for (const Row &row : unsafe) {
        // The name check knows nothing about links, and "link" on its own is an acceptable name.
        if (!row.link) {
            EXPECT_FALSE(core::is_safe_zip_entry_name(QString::fromLatin1(row.name))) << row.name;
        }
    }
    // Dots are refused only when they make up a whole ".." component, so "a..b" and "..a" pass.
    for (const char *fine : {"a/b/c.txt", "./a", "a..b", "..a", "dir/"})
        EXPECT_TRUE(core::is_safe_zip_entry_name(QString::fromLatin1(fine))) << fine;
}

TEST(ZipReader, DamagedArchivesAreRefused)
{
    struct Row {
        const char *name;
        QByteArray archive;
    };
    ZipMember bad_crc{"a.txt", "hello world", true};
    bad_crc.crc_xor = 1;
    ZipMember longer{"a.txt", "hello world", true};
    longer.size_delta = -3; // the data is longer than the directory says
    ZipMember shorter{"a.txt", "hello world", false};
    // The text has 11 bytes, so this member declares 16, while the one above declares 8.
    shorter.size_delta = 5;
    const QByteArray good = test::zip_archive({{"a.txt", QByteArray("hello world").repeated(100), true}});
    QByteArray spoiled_stream = good;
    // A local header takes 30 bytes and the name "a.txt" 5, so without extra fields the data
    // starts at offset 35 and these two bytes lie inside the compressed stream.
    spoiled_stream[40] = char(0xFF);
    spoiled_stream[41] = char(0xFF);
    // A zip keeps its directory at the end, so the half archive has lost it along with part of the
    // data.
    const Row rows[] = {
        {"not a zip", "plain text, long enough to search for a directory"},
        {"empty", QByteArray()},
        {"wrong checksum", test::zip_archive({bad_crc})},
        {"more data than declared", test::zip_archive({longer})},
        {"less data than declared", test::zip_archive({shorter})},
        {"cut in the middle", good.left(good.size() / 2)},
        {"spoiled deflate stream", spoiled_stream},
    };
    for (const Row &row : rows) {
        QTemporaryDir dir;
        EXPECT_THROW(extract(row.archive, dir.path()), ZipError) << row.name;
    }
}

TEST(ZipReader, UnpackedSizeIsBounded)
{
    const QByteArray archive = test::zip_archive({{"a.bin", QByteArray(5000, 'a'), true}, {"b.bin", QByteArray(5000, 'b'), true}});
    QTemporaryDir dir;
    // The two members unpack to 5000 bytes each. A limit of exactly 10000 is accepted and 9999 is
    // not, although each member alone would fit, so the limit applies to the sum.
    EXPECT_NO_THROW(extract(archive, dir.path(), 10000));
    QTemporaryDir again;
    EXPECT_THROW(extract(archive, again.path(), 9999), ZipError);
}

TEST(ZipReader, DirectoryListsMembersInOrder)
{
    // The members are deliberately not in alphabetical order, so a sorted listing would fail.
    const QByteArray archive = test::zip_archive({{"b", "1"}, {"a/", ""}, {"a/c", "22", true}});
    QByteArray bytes = archive;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const auto entries = core::read_zip_directory(buffer);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, QStringLiteral("b"));
    EXPECT_EQ(entries[1].name, QStringLiteral("a/"));
    EXPECT_EQ(entries[2].name, QStringLiteral("a/c"));
    // Method 8 is deflate in the zip format. The size below is the unpacked one, two bytes for
    // "22".
    EXPECT_EQ(entries[2].method, 8);
    EXPECT_EQ(entries[2].size, 2);
}

} // namespace KESTRUNE_TEST_FILE
