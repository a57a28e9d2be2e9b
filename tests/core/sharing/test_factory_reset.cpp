// The start-up wipe of a pending factory reset, on temporary data folders.

#include "core/sharing/factory_reset.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
namespace fs = std::filesystem;

namespace {

// Hidden and System are both needed: without them QDir leaves out dot files and links whose target
// is missing, and a leftover of that kind would pass as an empty folder. Sorting by name makes the
// list comparable.
QStringList entries_of(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The path comes from reset_marker_path itself, so the tests look for the marker where the wipe
// does.
void mark(const QString &folder)
{
    test::writeFile(core::reset_marker_path(folder), "{\"requested_at\": 1}");
}

TEST(FactoryReset, WithoutAMarkerNothingIsTouched)
{
    const QString data = test::makeTempDir(QStringLiteral("data"));
    test::writeFile(data + QStringLiteral("/kestrune.db"), "db");
    test::writeFile(data + QStringLiteral("/logs/blackbox.log"), "log");

    // False means that no reset was pending, and the listing below shows that both entries are
    // still there.
    EXPECT_FALSE(core::apply_pending_factory_reset(data));
    EXPECT_EQ(entries_of(data), (QStringList{QStringLiteral("kestrune.db"), QStringLiteral("logs")}));
}

TEST(FactoryReset, WipesEverythingThenTheMarker)
{
    const QString data = test::makeTempDir(QStringLiteral("data"));
    test::writeFile(data + QStringLiteral("/kestrune.db"), "db");
    test::writeFile(data + QStringLiteral("/kestrune.db-wal"), "wal");
    test::writeFile(data + QStringLiteral("/logs/blackbox.log"), "log");
    // Three folders deep, so removing just the top level or empty folders would not be enough.
    test::writeFile(data + QStringLiteral("/thumbs/a/b/c.jpg"), "jpg");
    test::writeFile(data + QStringLiteral("/.hidden"), "h");
    mark(data);

    EXPECT_TRUE(core::apply_pending_factory_reset(data));
    EXPECT_EQ(entries_of(data), QStringList{});
    // A missing folder would also list as empty, so this tells a folder that was emptied from one
    // that was removed.
    EXPECT_TRUE(QFileInfo(data).isDir());
}

TEST(FactoryReset, LinksGoAndWhatTheyPointAtStays)
{
    const QString data = test::makeTempDir(QStringLiteral("data"));
    const QString outside = test::makeTempDir(QStringLiteral("outside"));
    test::writeFile(outside + QStringLiteral("/precious.txt"), "keep me");
    fs::create_directory_symlink(outside.toStdString(), (data + QStringLiteral("/to_folder")).toStdString());
    fs::create_symlink((outside + QStringLiteral("/precious.txt")).toStdString(),
                       (data + QStringLiteral("/to_file")).toStdString());
    // The target does not exist, so a check that follows the link would take this entry for absent
    // and leave it behind.
    fs::create_symlink("/no/such/target", (data + QStringLiteral("/dangling")).toStdString());
    // A link deep inside a real folder is removed as a link too.
    test::writeFile(data + QStringLiteral("/cache/x"), "x");
    // A recursive delete that followed this link would reach precious.txt from inside cache.
    fs::create_directory_symlink(outside.toStdString(), (data + QStringLiteral("/cache/inner")).toStdString());
    mark(data);

    EXPECT_TRUE(core::apply_pending_factory_reset(data));
    EXPECT_EQ(entries_of(data), QStringList{});
    EXPECT_EQ(test::readFile(outside + QStringLiteral("/precious.txt")), QByteArray("keep me"));
}

TEST(FactoryReset, AMissingFolderHasNothingPending)
{
    const QString missing = test::makeTempDir(QStringLiteral("data")) + QStringLiteral("/gone");
    EXPECT_FALSE(core::apply_pending_factory_reset(missing));
    // Asking must not create the folder either.
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST(FactoryReset, DefaultFolderIsTheProgramsDataFolder)
{
    // Only the end of the path is compared, as the part before it depends on the user's
    // environment.
    EXPECT_TRUE(core::reset_marker_path().endsWith(QStringLiteral("/Kestrune/.kz_factory_reset_pending")));
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
