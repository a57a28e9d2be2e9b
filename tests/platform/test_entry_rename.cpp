// Renaming without replacing: against real files and folders in a
// temporary folder. Whatever fails, both names keep their own contents.

#include "platform/entry_rename.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <ostream>
#include <unistd.h>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;

namespace {

// Checks that a rename never replaces what already holds the new name. make() fills a temporary
// folder with entries whose contents tell them apart, and contents() reads them before and after
// the call, so a lost or swapped entry shows up. The table runs the normal rename and the
// link-based fallback through the same checks. The remaining tests cover a change of spelling
// only, and the comparison of entries that the shown cases decide by identity, not by path text.
enum class Kind { File, Folder, Symlink, Nothing };

// Makes `name` in `dir` as `kind`; a file holds its own name.
void make(const QString &dir, const QString &name, Kind kind)
{
    const QString path = dir + QLatin1Char('/') + name;
    switch (kind) {
    case Kind::File:
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE(test::writeFile(path, name.toUtf8()));
        break;
    case Kind::Folder:
        ASSERT_TRUE(QDir().mkpath(path));
        // The file inside carries the folder's name, so the folders "old" and "new" can be told
        // apart after a rename.
        ASSERT_TRUE(test::writeFile(path + QStringLiteral("/inside.txt"), name.toUtf8()));
        break;
    case Kind::Symlink:
        // The target does not exist on purpose: a check that follows links would call this name
        // free although it is taken.
        ASSERT_TRUE(QFile::link(QStringLiteral("/nonexistent/kestrune/target"), path));
        break;
    case Kind::Nothing:
        break;
    }
}

// For a folder this reads the file that make() put inside. For a missing entry or a dangling link
// there is nothing to read, so such rows rely on the entry_exists checks.
QByteArray contents(const QString &dir, const QString &name)
{
    const QString path = dir + QLatin1Char('/') + name;
    if (QFileInfo(path).isDir())
        return test::readFile(path + QStringLiteral("/inside.txt"));
    return test::readFile(path);
}

struct MoveRow
{
    const char *name;
    Kind source;
    Kind at_target;
    bool by_link; // the fallback for file systems without the no-replace flag
    int error;    // 0: renamed
};

// GoogleTest finds this function through the type's namespace; without it, a failing row would be
// printed as raw bytes.
void PrintTo(const MoveRow &row, std::ostream *os)
{
    *os << row.name;
}

class EntryRename : public ::testing::TestWithParam<MoveRow>
{
};

TEST_P(EntryRename, RenamesOnlyOntoAFreeName)
{
    const MoveRow &row = GetParam();
    const QString dir = test::makeTempDir(QStringLiteral("entry_rename"));
    make(dir, QStringLiteral("old"), row.source);
    make(dir, QStringLiteral("new"), row.at_target);
    // Must be read before the rename, as these are the reference values for both outcomes.
    const QByteArray before_old = contents(dir, QStringLiteral("old"));
    const QByteArray before_new = contents(dir, QStringLiteral("new"));

    const QString from = dir + QStringLiteral("/old");
    const QString to = dir + QStringLiteral("/new");
    const platform::EntryRenameResult result =
        row.by_link ? platform::rename_entry_by_link(from, to) : platform::rename_entry_no_replace(from, to);

    // The error code drives all the checks: 0 means ok with an empty message, other values mean
    // failure with a message, and only EEXIST counts as an exists error.
    EXPECT_EQ(result.ok, row.error == 0);
    EXPECT_EQ(result.error, row.error) << result.message.toStdString();
    EXPECT_EQ(result.exists_error(), row.error == EEXIST);
    EXPECT_EQ(result.message.isEmpty(), row.error == 0);
    if (row.error == 0) {
        EXPECT_FALSE(platform::entry_exists(from));
        EXPECT_EQ(contents(dir, QStringLiteral("new")), before_old);
    } else {
        // In the ENOENT row there was no source to begin with, so it must not exist afterwards
        // either.
        EXPECT_EQ(platform::entry_exists(from), row.source != Kind::Nothing);
        EXPECT_EQ(contents(dir, QStringLiteral("old")), before_old);
        EXPECT_EQ(contents(dir, QStringLiteral("new")), before_new);
    }
}

// Hard links to folders are not possible in general, so the fallback reports EISDIR for one. The
// symlink row has a dangling target, so the fallback has to move the link itself and not what it
// points to. Row names become test names and may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, EntryRename,
    ::testing::Values(MoveRow{"file_to_free_name", Kind::File, Kind::Nothing, false, 0},
                      MoveRow{"folder_to_free_name", Kind::Folder, Kind::Nothing, false, 0},
                      MoveRow{"file_onto_file", Kind::File, Kind::File, false, EEXIST},
                      MoveRow{"file_onto_folder", Kind::File, Kind::Folder, false, EEXIST},
                      MoveRow{"folder_onto_file", Kind::Folder, Kind::File, false, EEXIST},
                      MoveRow{"file_onto_dangling_link", Kind::File, Kind::Symlink, false, EEXIST},
                      MoveRow{"nothing_to_rename", Kind::Nothing, Kind::Nothing, false, ENOENT},
                      MoveRow{"by_link_file_to_free_name", Kind::File, Kind::Nothing, true, 0},
                      MoveRow{"by_link_symlink_to_free_name", Kind::Symlink, Kind::Nothing, true, 0},
                      MoveRow{"by_link_file_onto_file", Kind::File, Kind::File, true, EEXIST},
                      MoveRow{"by_link_file_onto_dangling_link", Kind::File, Kind::Symlink, true, EEXIST},
                      MoveRow{"by_link_folder", Kind::Folder, Kind::Nothing, true, EISDIR}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(EntryRenameRespelled, ChangesTheSpellingOfOneEntry)
{
    const QString dir = test::makeTempDir(QStringLiteral("respelled"));
    make(dir, QStringLiteral("notes.txt"), Kind::File);

    const platform::EntryRenameResult result =
        platform::rename_entry_respelled(dir + QStringLiteral("/notes.txt"), dir + QStringLiteral("/Notes.txt"));

    EXPECT_TRUE(result.ok) << result.message.toStdString();
    // Listing the folder shows the spelling really stored; asking whether "Notes.txt" exists would
    // also succeed with the old spelling on a disk that ignores case.
    EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Notes.txt")});
    // The file still holds the name it was made with, which shows that it is the same file and not
    // a new one.
    EXPECT_EQ(contents(dir, QStringLiteral("Notes.txt")), QByteArray("notes.txt"));
}

TEST(EntryRenameRespelled, AnotherLinkToTheSameFileStaysAndNothingMoves)
{
    // Two names of one file on a case-sensitive disk look like one entry
    // by device and inode; the new name is still taken.
    const QString dir = test::makeTempDir(QStringLiteral("respelled_link"));
    make(dir, QStringLiteral("a.txt"), Kind::File);
    // Needs a disk that tells the two spellings apart; otherwise the link fails with EEXIST and
    // the test stops here.
    ASSERT_EQ(::link(QFile::encodeName(dir + QStringLiteral("/a.txt")).constData(),
                     QFile::encodeName(dir + QStringLiteral("/A.txt")).constData()),
              0);

    const platform::EntryRenameResult result =
        platform::rename_entry_respelled(dir + QStringLiteral("/a.txt"), dir + QStringLiteral("/A.txt"));

    EXPECT_TRUE(result.exists_error()) << result.message.toStdString();
    EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("A.txt"), QStringLiteral("a.txt")}));
}

// The files "a.txt" and "A.txt" are written separately and so have different inodes, provided the
// disk is case-sensitive.
TEST(EntryRenameSameEntry, ComparesByDeviceAndInode)
{
    const QString dir = test::makeTempDir(QStringLiteral("same_entry"));
    make(dir, QStringLiteral("a.txt"), Kind::File);
    make(dir, QStringLiteral("A.txt"), Kind::File);
    make(dir, QStringLiteral("link"), Kind::Symlink);
    const auto path = [&](const char *name) { return dir + QLatin1Char('/') + QLatin1String(name); };

    EXPECT_EQ(platform::same_entry(path("a.txt"), path("a.txt")), std::optional<bool>(true));
    // The path text differs but leads to the same inode.
    EXPECT_EQ(platform::same_entry(path("a.txt"), dir + QStringLiteral("/./a.txt")), std::optional<bool>(true));
    EXPECT_EQ(platform::same_entry(path("a.txt"), path("A.txt")), std::optional<bool>(false));
    // nullopt means that no comparison was possible, which callers must keep apart from false,
    // "two different entries".
    EXPECT_EQ(platform::same_entry(path("a.txt"), path("missing")), std::nullopt);
    // The link dangles and still counts as an entry, because it occupies its name.
    EXPECT_TRUE(platform::entry_exists(path("link")));
    EXPECT_FALSE(platform::entry_exists(path("missing")));
    EXPECT_FALSE(platform::entry_exists(QString()));
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
