#include "core/wallpaper/assets.h"
#include "core/wallpaper/screen_facts.h"
#include "core/wallpaper/wallpaper_refs.h"
#include "core/wallpaper/wallpaper_resolve.h"
#include "core/wallpaper/wallpaper_tiers.h"
#include "base/profile.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonValue>
#include <QString>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune::core;
using kestrune::platform::PlatformProfile;
using kestrune::platform::ScopedProfile;
using kestrune::test::makeTempDir;
using kestrune::test::writeFile;

namespace {

// Gives an empty string for a missing file, so an expected path may only be computed after its
// file has been written.
QString real(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

// The bytes are no picture. Resolving looks at the size of a cached file and not at its content,
// so filler is enough.
QByteArray bytesOf(int size)
{
    return QByteArray(size, 'p');
}

// Runs the test inside its own working folder, so relative paths are known.
class WorkingFolder
{
public:
    WorkingFolder()
        : m_previous(QDir::currentPath())
        , m_path(makeTempDir(QStringLiteral("cwd")))
    {
        // The current folder belongs to the whole process, hence the restore in the destructor;
        // without it later tests would resolve relative paths in this folder.
        QDir::setCurrent(m_path);
    }
    ~WorkingFolder() { QDir::setCurrent(m_previous); }
    const QString &path() const { return m_path; }

private:
    // Declared first so that the old folder is recorded before the constructor body switches to
    // the new one.
    QString m_previous;
    QString m_path;
};

// A shipped picture set of the test's own.
class ShippedPictures
{
public:
    ShippedPictures()
        : m_source(makeTempDir(QStringLiteral("source")))
        , m_scope(AssetFolders{std::nullopt, m_source, QString(), QString()})
    {
    }
    // Writes 3000 bytes and returns the path with links resolved, the form in which
    // resolve_wallpaper_file reports a shipped picture.
    QString add(const QString &name)
    {
        const QString path = m_source + QStringLiteral("/assets/wallpapers/") + name;
        writeFile(path, bytesOf(3000));
        return real(path);
    }

private:
    // Has to stay above m_scope, whose initialiser reads it.
    QString m_source;
    ScopedAssetFolders m_scope;
};

// With this single screen the detected tier is "small". The rows of kResolveRows that leave the
// tier open depend on that, so this has to run before they are resolved.
void useSmallScreens()
{
    publish_screen_snapshot({{{1920, 1080, 1.0, 344, 194}}, std::nullopt});
}

// ---- extraction -------------------------------------------------------------

struct ExtractRow
{
    const char *name;
    QString value;
    // Empty where the value holds no program picture name.
    QString expected;
};

const ExtractRow kExtractRows[] = {
    {"scheme in upper case with blanks", QStringLiteral("  BUILTIN://  Kestrune_Work.jpg \t"),
     QStringLiteral("Kestrune_Work.jpg")},
    {"scheme with any safe name", QStringLiteral("builtin://sunset.webp"), QStringLiteral("sunset.webp")},
    {"scheme alone", QStringLiteral("builtin://"), QString()},
    {"scheme with folder part", QStringLiteral("builtin://a/kestrune_b.jpg"), QString()},
    {"scheme with parent folder", QStringLiteral("builtin://../kestrune_x.jpg"), QString()},
    {"scheme with unsafe suffix", QStringLiteral("builtin://kestrune_x.gif"), QString()},
    {"windows path", QStringLiteral("C:\\W\\kestrune_work.jpg"), QStringLiteral("kestrune_work.jpg")},
    {"windows path with forward slashes too", QStringLiteral("C:\\W/sub/kestrune_work.jpg"),
     QStringLiteral("kestrune_work.jpg")},
    {"posix path keeps upper case", QStringLiteral("/x/y/KESTRUNE_WORK.JPG"), QStringLiteral("KESTRUNE_WORK.JPG")},
    {"posix parent folder", QStringLiteral("/x/../kestrune_work.jpg"), QString()},
    {"windows parent folder", QStringLiteral("C:\\a\\..\\kestrune_work.jpg"), QString()},
    {"dots and doubled separators dropped", QStringLiteral("./a//kestrune_a.jpg/."), QStringLiteral("kestrune_a.jpg")},
    {"user picture", QStringLiteral("/x/photo.jpg"), QString()},
    {"program prefix but not a picture", QStringLiteral("/x/kestrune_notes.txt"), QString()},
    {"bare name", QStringLiteral("kestrune_work.jpg"), QStringLiteral("kestrune_work.jpg")},
    {"share root only", QStringLiteral("\\\\server\\kestrune_a.jpg"), QString()},
    {"share path", QStringLiteral("\\\\server\\share\\kestrune_a.jpg"), QStringLiteral("kestrune_a.jpg")},
    {"root only", QStringLiteral("/"), QString()},
    {"drive only", QStringLiteral("C:\\"), QString()},
    {"backslash is part of a posix name", QStringLiteral("/x/a\\kestrune_b.jpg"), QStringLiteral("kestrune_b.jpg")},
    {"blank", QStringLiteral(" \n "), QString()},
};

TEST(ExtractBuiltinWallpaperName, Table)
{
    for (const ExtractRow &row : kExtractRows)
        EXPECT_EQ(extract_builtin_wallpaper_name(row.value), row.expected) << row.name;
}

TEST(ExtractBuiltinWallpaperName, ValuesThatAreNotText)
{
    // Settings come from JSON and may hold null, a number, a boolean or an array. None of these is
    // a reference, normalising hands them back unchanged and resolving gives an empty path.
    for (const QJsonValue &value : {QJsonValue(), QJsonValue(3), QJsonValue(true), QJsonValue(QJsonArray{})}) {
        EXPECT_EQ(extract_builtin_wallpaper_name(value), QString());
        EXPECT_FALSE(is_kestrune_wallpaper_reference(value));
        EXPECT_EQ(normalize_wallpaper_value(QStringLiteral("IMAGE"), value), value);
        EXPECT_EQ(resolve_wallpaper_file(value), QString());
    }
    // A JSON string is treated like plain text.
    EXPECT_EQ(extract_builtin_wallpaper_name(QJsonValue(QStringLiteral("builtin://kestrune_a.jpg"))),
              QStringLiteral("kestrune_a.jpg"));
}

// ---- recognition ------------------------------------------------------------

TEST(IsKestruneWallpaperReference, DecidedFromTheText)
{
    // The paths in this table do not exist, so the text decides. A missing picture with the prefix
    // counts as the program's, wherever its folder is; a missing photo.jpg stays the user's.
    const struct
    {
        const char *name;
        QString value;
        bool reference;
    } rows[] = {
        {"scheme form", QStringLiteral("builtin://kestrune_a.jpg"), true},
        {"scheme with folder part", QStringLiteral("builtin://a/b.jpg"), false},
        {"scheme with parent", QStringLiteral("builtin://../x.jpg"), false},
        {"install folder of another machine", QStringLiteral("/nowhere/Wallpapers/kestrune_a.jpg"), true},
        {"windows install folder", QStringLiteral("C:\\Program Files\\Kestrune\\_internal\\wallpapers\\kestrune_a.jpg"),
         true},
        {"missing program picture anywhere", QStringLiteral("/nowhere/else/kestrune_a.jpg"), true},
        {"missing user picture", QStringLiteral("/nowhere/photo.jpg"), false},
        {"blank", QStringLiteral("   "), false},
    };
    for (const auto &row : rows)
        EXPECT_EQ(is_kestrune_wallpaper_reference(row.value), row.reference) << row.name;
}

TEST(IsKestruneWallpaperReference, ExistingUserPictureWithThePrefixIsNot)
{
    // The prefix alone does not make a file the program's: this one exists, outside the cache and
    // the shipped folder, so it belongs to the user.
    const QString picture = makeTempDir(QStringLiteral("Pictures")) + QStringLiteral("/kestrune_me.jpg");
    ASSERT_TRUE(writeFile(picture, bytesOf(2000)));
    EXPECT_FALSE(is_kestrune_wallpaper_reference(picture));
    // The blanks show that a value left alone comes back exactly as given, not trimmed.
    const QString padded = QStringLiteral("  ") + picture + QStringLiteral(" ");
    EXPECT_EQ(normalize_wallpaper_value(QStringLiteral("IMAGE"), padded), padded);
}

TEST(IsKestruneWallpaperReference, BareNameDependsOnTheWorkingFolder)
{
    WorkingFolder cwd;
    // No such file exists in the new working folder yet, so the bare name stands for the program's
    // picture. Once the file is written below, the same text means the user's file.
    EXPECT_TRUE(is_kestrune_wallpaper_reference(QStringLiteral("kestrune_work.jpg")));
    EXPECT_EQ(normalize_wallpaper_value(QStringLiteral("IMAGE"), QStringLiteral("kestrune_work.jpg")),
              QStringLiteral("builtin://kestrune_work.jpg"));
    ASSERT_TRUE(writeFile(cwd.path() + QStringLiteral("/kestrune_work.jpg"), bytesOf(2000)));
    EXPECT_FALSE(is_kestrune_wallpaper_reference(QStringLiteral("kestrune_work.jpg")));
}

TEST(IsKestruneWallpaperReference, RelativeWallpapersFolderAtTheStartIsNoInstallFolder)
{
    WorkingFolder cwd;
    // Same text, two answers: a leading relative "wallpapers" folder is not proof enough once the
    // file exists.
    const QString relative = QStringLiteral("wallpapers/kestrune_a.jpg");
    EXPECT_TRUE(is_kestrune_wallpaper_reference(relative)); // missing here
    ASSERT_TRUE(writeFile(cwd.path() + QLatin1Char('/') + relative, bytesOf(2000)));
    EXPECT_FALSE(is_kestrune_wallpaper_reference(relative)); // an existing file of the user's
}

TEST(IsKestruneWallpaperReference, PathsIntoTheCacheAndTheShippedPicture)
{
    // Has to be alive while the paths are judged, because the link below counts as the program's
    // only by leading to a picture in this set.
    ShippedPictures shipped;
    const QString shippedPath = shipped.add(QStringLiteral("kestrune_a.jpg"));
    const QString cached = get_user_wallpapers_cache_dir() + QStringLiteral("/big/kestrune_b.jpg");
    ASSERT_TRUE(writeFile(cached, bytesOf(2000)));
    // This file exists as well, but inside the cache folder, so it stays a reference.
    EXPECT_TRUE(is_kestrune_wallpaper_reference(cached));
    EXPECT_TRUE(is_kestrune_wallpaper_reference(shippedPath));

    // A link of the user's to the shipped picture is that picture.
    const QString links = makeTempDir(QStringLiteral("links"));
    ASSERT_TRUE(QFile::link(shippedPath, links + QStringLiteral("/kestrune_a.jpg")));
    EXPECT_TRUE(is_kestrune_wallpaper_reference(links + QStringLiteral("/kestrune_a.jpg")));
    // An ordinary file in the same folder, with the prefix but no link to a shipped picture,
    // remains the user's.
    ASSERT_TRUE(writeFile(links + QStringLiteral("/kestrune_c.jpg"), bytesOf(2000)));
    EXPECT_FALSE(is_kestrune_wallpaper_reference(links + QStringLiteral("/kestrune_c.jpg")));
}

TEST(IsKestruneWallpaperReference, NetworkLocationsAreNeverTouched)
{
    // Such a path is never looked up on disk; it stands for a picture that is
    // not here.
    EXPECT_TRUE(is_kestrune_wallpaper_reference(QStringLiteral("//server/share/kestrune_a.jpg")));
    // Without the prefix, a network path is no reference either.
    EXPECT_FALSE(is_kestrune_wallpaper_reference(QStringLiteral("//server/share/photo.jpg")));
}

// ---- normalising ------------------------------------------------------------

TEST(NormalizeWallpaperValue, Table)
{
    const QString scheme = QStringLiteral("builtin://kestrune_a.jpg");
    const struct
    {
        const char *name;
        QString type;
        QString value;
        QString expected;
    } rows[] = {
        {"scheme with blanks and upper case", QStringLiteral("IMAGE"), QStringLiteral("  BuiltIn:// kestrune_a.jpg "),
         scheme},
        {"already normal", QStringLiteral("IMAGE"), scheme, scheme},
        {"lower-case type", QStringLiteral("image"), QStringLiteral("C:\\Users\\x\\AppData\\Kestrune\\wallpapers\\kestrune_a.jpg"),
         scheme},
        {"install folder on a mac", QStringLiteral("IMAGE"),
         QStringLiteral("/Applications/Kestrune.app/Contents/Resources/wallpapers/kestrune_a.jpg"), scheme},
        {"type with blanks is not an image", QStringLiteral(" IMAGE"), QStringLiteral(" builtin://kestrune_a.jpg"),
         QStringLiteral(" builtin://kestrune_a.jpg")},
        {"colour", QStringLiteral("COLOR"), QStringLiteral("#0D0F18"), QStringLiteral("#0D0F18")},
        {"colour type with a reference", QStringLiteral("COLOR"), QStringLiteral(" builtin://kestrune_a.jpg"),
         QStringLiteral(" builtin://kestrune_a.jpg")},
        {"empty type", QString(""), QStringLiteral("/w/wallpapers/kestrune_a.jpg"), QStringLiteral("/w/wallpapers/kestrune_a.jpg")},
        {"absent type", QString(), QStringLiteral("anything"), QStringLiteral("anything")},
        {"scheme with a folder part", QStringLiteral("IMAGE"), QStringLiteral("builtin://a/b.jpg"),
         QStringLiteral("builtin://a/b.jpg")},
        {"blank value", QStringLiteral("IMAGE"), QStringLiteral("   "), QStringLiteral("   ")},
        {"missing user picture kept as given", QStringLiteral("IMAGE"), QStringLiteral(" /nowhere/photo.jpg "),
         QStringLiteral(" /nowhere/photo.jpg ")},
    };
    for (const auto &row : rows) {
        const QString once = normalize_wallpaper_value(row.type, row.value);
        EXPECT_EQ(once, row.expected) << row.name;
        // Normalising a normalised value must change nothing, so it can be repeated on the same
        // setting.
        EXPECT_EQ(normalize_wallpaper_value(row.type, once), once) << row.name << " (twice)";
    }
}

// ---- resolving --------------------------------------------------------------

QString cacheFile(const QString &tier, const QString &name)
{
    // The tier is used as the folder name, so the words in the expected column of kResolveRows
    // also serve to build the expected path.
    return get_user_wallpapers_cache_dir() + QLatin1Char('/') + tier + QLatin1Char('/') + name;
}

struct ResolveRow
{
    const char *name;
    int smallBytes;  // 0: no file in small/
    int bigBytes;    // 0: no file in big/
    bool shipped;
    // Passed on as written, to cover blanks, upper case and unknown words.
    QString tier;
    QString expected; // "small", "big", "shipped" or empty
};

// A cached file has to be larger than 1024 bytes: 1025 is used and 1024 is not. The requested or
// detected tier comes first, and the other tier steps in when that one is missing or too small.
// With 2000 bytes in small/ and 1024 in big/, asking for "big" gives the small file. With 1000 and
// 1024 neither is usable, so the shipped picture is taken.
const ResolveRow kResolveRows[] = {
    {"only the other tier", 2000, 0, false, QStringLiteral("big"), QStringLiteral("small")},
    {"effective tier too small", 2000, 1024, false, QStringLiteral("big"), QStringLiteral("small")},
    {"one byte over the limit", 0, 1025, false, QStringLiteral("big"), QStringLiteral("big")},
    {"effective tier wins", 2000, 2000, true, QStringLiteral("big"), QStringLiteral("big")},
    {"upper-case tier with blanks", 2000, 2000, false, QStringLiteral("  BIG "), QStringLiteral("big")},
    {"auto uses the detected tier", 2000, 2000, false, QStringLiteral("auto"), QStringLiteral("small")},
    {"empty tier uses the detected tier", 2000, 2000, false, QString(), QStringLiteral("small")},
    {"other word uses the detected tier", 2000, 2000, false, QStringLiteral("huge"), QStringLiteral("small")},
    {"shipped picture when no tier is usable", 1000, 1024, true, QStringLiteral("auto"), QStringLiteral("shipped")},
    {"nothing anywhere", 0, 0, false, QStringLiteral("auto"), QString()},
};

TEST(ResolveWallpaperFile, ProgramReferenceTable)
{
    // Published before the loop, because the rows with "auto", an empty tier or an unknown word
    // need the detected tier.
    useSmallScreens();
    for (const ResolveRow &row : kResolveRows) {
        ShippedPictures shipped;
        // Named after the row's index, so the fourth row uses kestrune_r3.jpg. Cached files stay
        // in place from row to row; with a shared name, a row that expects no file would find an
        // earlier one. The loop must take rows by reference for this subtraction to work.
        const QString name = QStringLiteral("kestrune_r%1.jpg").arg(&row - kResolveRows);
        QString expected;
        if (row.smallBytes) {
            ASSERT_TRUE(writeFile(cacheFile(QStringLiteral("small"), name), bytesOf(row.smallBytes)));
        }
        if (row.bigBytes) {
            ASSERT_TRUE(writeFile(cacheFile(QStringLiteral("big"), name), bytesOf(row.bigBytes)));
        }
        if (row.shipped) {
            const QString path = shipped.add(name);
            // Where a tier is expected to win, the shipped picture is still added, which shows
            // that it is passed over.
            if (row.expected == QLatin1String("shipped"))
                expected = path;
        }
        // Computed only after the files above are written, since real() needs them to exist.
        if (row.expected == QLatin1String("small") || row.expected == QLatin1String("big"))
            expected = real(cacheFile(row.expected, name));
        EXPECT_EQ(resolve_wallpaper_file(QStringLiteral("builtin://") + name, row.tier), expected) << row.name;
    }
}

TEST(ResolveWallpaperFile, PathOfAProgramPictureResolvesLikeItsReference)
{
    useSmallScreens();
    ASSERT_TRUE(writeFile(cacheFile(QStringLiteral("small"), QStringLiteral("kestrune_work.jpg")), bytesOf(2000)));
    const QString expected = real(cacheFile(QStringLiteral("small"), QStringLiteral("kestrune_work.jpg")));
    EXPECT_EQ(resolve_wallpaper_file(QStringLiteral("C:\\Users\\x\\Desktop\\kestrune_work.jpg")), expected);
    EXPECT_EQ(resolve_wallpaper_file(QStringLiteral("builtin://kestrune_work.jpg")), expected);
}

TEST(ResolveWallpaperFile, PlainPaths)
{
    WorkingFolder cwd;
    // Ten bytes are enough: the size limit for cached tiers does not apply to the user's own
    // files.
    ASSERT_TRUE(writeFile(cwd.path() + QStringLiteral("/pics/photo.jpg"), bytesOf(10)));
    // The result is the trimmed text itself; a relative path is not made absolute.
    EXPECT_EQ(resolve_wallpaper_file(QStringLiteral("  pics/photo.jpg \n")), QStringLiteral("pics/photo.jpg"));
    // A folder is returned too, so for a plain path existing is enough.
    EXPECT_EQ(resolve_wallpaper_file(QStringLiteral(" pics ")), QStringLiteral("pics"));
    EXPECT_EQ(resolve_wallpaper_file(QStringLiteral("/nowhere/photo.jpg")), QString());
    EXPECT_EQ(resolve_wallpaper_file(QStringLiteral("   ")), QString());
}

TEST(ResolveWallpaperFile, BadReferenceTouchesNothing)
{
    // Fixes the platform so that the cache folder lies under XDG_DATA_HOME, as the next line
    // assumes.
    ScopedProfile profile(PlatformProfile::linux);
    // Put together by hand instead of calling get_user_wallpapers_cache_dir(), so that the test
    // does not ask for the folder whose absence it checks.
    const QString cache = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Kestrune/wallpapers");
    // If the folder were already there, the last check could not show that refused references
    // leave the disk alone.
    ASSERT_FALSE(QFileInfo::exists(cache));
    EXPECT_EQ(resolve_wallpaper_file(QStringLiteral("builtin://a/kestrune_b.jpg")), QString());
    EXPECT_EQ(resolve_wallpaper_file(QStringLiteral("builtin://../kestrune_b.jpg")), QString());
    EXPECT_FALSE(QFileInfo::exists(cache));
}

TEST(ResolveWallpaperFile, CachedEntriesMustBeFilesInsideTheirFolder)
{
    const QString outside = makeTempDir(QStringLiteral("outside")) + QStringLiteral("/secret.jpg");
    // At 5000 bytes the target is well over the size limit, so the link can only be refused for
    // leading out of the folder.
    ASSERT_TRUE(writeFile(outside, bytesOf(5000)));
    const QString bigFolder = get_user_wallpapers_cache_dir() + QStringLiteral("/big");
    // mkpath creates a folder that bears the name of a picture, to show that an entry must be a
    // file.
    ASSERT_TRUE(QDir().mkpath(bigFolder + QStringLiteral("/kestrune_dir.jpg")));
    ASSERT_TRUE(QFile::link(outside, bigFolder + QStringLiteral("/kestrune_link.jpg")));
    // Nothing else has this name, neither in the other tier nor among the shipped pictures, so
    // refusing the entry leaves an empty result.
    EXPECT_EQ(resolve_wallpaper_file(QStringLiteral("builtin://kestrune_dir.jpg"), QStringLiteral("big")), QString());
    EXPECT_EQ(resolve_wallpaper_file(QStringLiteral("builtin://kestrune_link.jpg"), QStringLiteral("big")), QString());
}

TEST(ResolveWallpaperFile, CacheFolderComesBackAfterDeletion)
{
    const QString cache = get_user_wallpapers_cache_dir();
    // Takes the folder away while the program is running, as a user might.
    ASSERT_TRUE(QDir(cache).removeRecursively());
    // Finds no picture, but the lookup has to bring the cache folder back, unlike a refused
    // reference, which creates nothing.
    EXPECT_EQ(resolve_wallpaper_file(QStringLiteral("builtin://kestrune_gone.jpg")), QString());
    EXPECT_TRUE(QFileInfo(cache).isDir());
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
