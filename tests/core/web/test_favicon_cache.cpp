/*
 * Pins the names of cached favicon files and the conditions under which a file on disk counts as a
 * cached favicon. Most cache cases take a path from _favicon_cache_path, write bytes there and
 * then ask a lookup function, so writer and reader meet only through the file system.
 * get_cached_favicon_path goes by the file's size and accepts bytes that are no picture, while
 * load_cached_favicon decodes the file and deletes it when that fails. The fetch switch tested at
 * the end is state of the whole process.
 */
#include "base/config.h"
#include "core/web/web_icons.h"
#include "support/test_env.h"
#include "support/test_pictures.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using namespace kestrune::core;

namespace {

// Drops the folder, so that the expected names do not depend on where the data folder lies.
QString cacheName(const QString &domain)
{
    return QFileInfo(_favicon_cache_path(domain)).fileName();
}

struct NameCase
{
    // Becomes part of the test's name through the generator at the end of the suite, so it may
    // hold only letters, digits and underscores.
    const char *name;
    QString domain;
    QString file;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name; otherwise it
// would show the parameter as raw bytes.
void PrintTo(const NameCase &c, std::ostream *os)
{
    *os << c.name;
}

class CacheFileName : public ::testing::TestWithParam<NameCase>
{
};

// Named from the domain's ASCII form: as written, or IDNA's for a domain
// outside ASCII, each character outside the safe set replaced.
TEST_P(CacheFileName, IsTheAsciiFormWithUnsafeCharactersReplaced)
{
    EXPECT_EQ(cacheName(GetParam().domain), GetParam().file);
}

// In the row IDNA cannot encode, 64 letters and the "ü" exceed the 63 characters a DNS label may
// have, so the domain is used as written and only the "ü" turns into an underscore. The last row
// has 116 + 4 = 120 characters, the longest name still kept whole.
INSTANTIATE_TEST_SUITE_P(
    Rows, CacheFileName,
    ::testing::Values(
        NameCase{"plain", QStringLiteral("github.com"), QStringLiteral("github.com.png")},
        NameCase{"digits_hyphens", QStringLiteral("my-site2.example.org"), QStringLiteral("my-site2.example.org.png")},
        NameCase{"case_kept", QStringLiteral("Mixed.Case"), QStringLiteral("Mixed.Case.png")},
        NameCase{"one_non_ascii_letter", QString::fromUtf8("bücher.de"), QStringLiteral("xn--bcher-kva.de.png")},
        NameCase{"another_non_ascii_letter", QString::fromUtf8("bächer.de"), QStringLiteral("xn--bcher-gra.de.png")},
        NameCase{"astral_character", QString::fromUtf8("a\U0001F600b.com"), QStringLiteral("xn--ab-no82a.com.png")},
        NameCase{"idna_cannot_encode", QString(64, u'a') + QString::fromUtf8("ü.de"),
                 QString(64, u'a') + QStringLiteral("_.de.png")},
        NameCase{"separators", QStringLiteral("a/b\\c:d e"), QStringLiteral("a_b_c_d_e.png")},
        NameCase{"exactly_120", QString(116, u'a') + QStringLiteral(".com"), QString(116, u'a') + QStringLiteral(".com.png")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CacheFileNameLong, AName121LongIsCutAndHashed)
{
    const QString domain = QString(117, u'a') + QStringLiteral(".com");
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(domain.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
    // Without ".png" the stem has 97 characters: the first 80 of the domain, an underscore and 16
    // hex digits of the SHA-1.
    const QString stem = cacheName(domain).chopped(4);
    EXPECT_EQ(stem.size(), 97);
    EXPECT_EQ(stem, QString(80, u'a') + u'_' + digest);

    // Both domains share their first 80 characters, so only the hash of the full name keeps their
    // files apart.
    const QString other = QString(117, u'a') + QStringLiteral(".org");
    EXPECT_NE(cacheName(domain), cacheName(other));
    EXPECT_TRUE(cacheName(other).startsWith(QString(80, u'a') + u'_'));
}

// A surrogate without its partner has no UTF-8 form, so the hash is taken over the text with "?"
// in its place. At 131 characters the name is long enough to be cut, and the surrogate itself
// falls in the part cut off.
TEST(CacheFileNameLong, ALoneSurrogateIsHashedAsAQuestionMark)
{
    const QString domain = QString(130, u'a') + QChar(0xD800);
    const QString withMark = QString(130, u'a') + u'?';
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(withMark.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
    EXPECT_EQ(cacheName(domain), QString(80, u'a') + u'_' + digest + QStringLiteral(".png"));
}

TEST(FaviconCache, TheFolderLiesInTheDataFolderAndComesBackWhenRemoved)
{
    const QString dir = get_favicons_dir();
    EXPECT_EQ(dir, QDir(config::get_app_data_dir()).filePath(QStringLiteral("favicons_v2")));
    EXPECT_TRUE(QFileInfo(dir).isDir());
    ASSERT_TRUE(QDir(dir).removeRecursively());

    // The lookup is a miss, yet it brings the folder back: reading creates it as well.
    EXPECT_FALSE(get_cached_favicon_path(QStringLiteral("example.com")));
    EXPECT_TRUE(QFileInfo(dir).isDir());
}

TEST(FaviconCache, AFileInTheWayOfTheFolderThrows)
{
    // The result is ignored because the folder may not exist yet. rmdir removes only an empty
    // folder, and the name must be free for the file written next.
    QDir(config::get_app_data_dir()).rmdir(QStringLiteral("favicons_v2"));
    ASSERT_TRUE(test::writeFile(QDir(config::get_app_data_dir()).filePath(QStringLiteral("favicons_v2")), "x"));
    EXPECT_ANY_THROW(get_favicons_dir());
}

// The limit lies between 100 bytes, still a miss, and 101 bytes, a hit. The content is not a
// picture, which does not matter to this lookup.
TEST(FaviconCache, AHitNeedsMoreThanOneHundredBytes)
{
    const QString path = _favicon_cache_path(QStringLiteral("example.com"));
    ASSERT_TRUE(test::writeFile(path, QByteArray(100, 'x')));
    EXPECT_FALSE(get_cached_favicon_path(QStringLiteral("example.com")));
    ASSERT_TRUE(test::writeFile(path, QByteArray(101, 'x')));
    EXPECT_EQ(get_cached_favicon_path(QStringLiteral("example.com")), path);
}

TEST(FaviconCache, AnAddressAndItsDomainFindTheSameFile)
{
    const QString path = _favicon_cache_path(QStringLiteral("example.com"));
    ASSERT_TRUE(test::writeFile(path, QByteArray(200, 'x')));
    for (const QString &arg : {QStringLiteral("example.com"), QStringLiteral("https://WWW.Example.com/a/b?c"),
                              QStringLiteral("  www.example.com  ")})
        EXPECT_EQ(get_cached_favicon_path(arg), path) << arg.toStdString();

    // Text without a dot is only lower-cased and trimmed, without host checks.
    const QString word = _favicon_cache_path(QStringLiteral("intranet"));
    ASSERT_TRUE(test::writeFile(word, QByteArray(200, 'x')));
    EXPECT_EQ(get_cached_favicon_path(QStringLiteral("  InTraNet ")), word);
    EXPECT_FALSE(get_cached_favicon_path(QStringLiteral("https://intranet.local")));
    EXPECT_FALSE(get_cached_favicon_path(QString()));
}

TEST(FaviconCache, LoadingKeepsRasterPicturesAndDeletesEverythingElse)
{
    struct Row
    {
        const char *name;
        QByteArray bytes;
        bool loads;
    };
    // The 60 blanks lift the file clearly above 100 bytes, so it is refused for its format and not
    // for being too small.
    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
                           "<rect width='16' height='16' fill='red'/></svg>" +
                           QByteArray(60, ' ');
    const QByteArray png = test::png_bytes(16, 16);
    const Row rows[] = {
        {"png", png, true},
        {"jpeg", test::jpeg_bytes(16, 16), true},
        {"garbage", QByteArray(300, 'z'), false},
        {"cut_short", png.left(png.size() / 2), false},
        {"svg", svg, false},
    };
    for (const Row &row : rows) {
        const QString path = _favicon_cache_path(QStringLiteral("example.com"));
        ASSERT_TRUE(test::writeFile(path, row.bytes));
        const QImage image = load_cached_favicon(path);
        EXPECT_EQ(!image.isNull(), row.loads) << row.name;
        // The file must survive exactly when it loads, so a broken one cannot be met again on the
        // next lookup.
        EXPECT_EQ(QFileInfo::exists(path), row.loads) << row.name;
    }
}

// Ends with the switch on, since later tests in the same process expect fetching to be enabled.
TEST(FetchSwitch, IsOnAtStartAndTakesWhatItIsGiven)
{
    EXPECT_TRUE(is_favicon_fetching_enabled());
    set_favicon_fetching_enabled(false);
    EXPECT_FALSE(is_favicon_fetching_enabled());
    set_favicon_fetching_enabled(true);
    EXPECT_TRUE(is_favicon_fetching_enabled());
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
