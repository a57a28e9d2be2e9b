// The names target sync never takes for a file of the user's, judged by the
// last component of a path or a bare name alone.

#include "core/sync/watcher.h"

#include "base/profile.h"

#include <gtest/gtest.h>

#include <QString>

#include <ostream>
#include <string>

namespace KESTRUNE_TEST_FILE {

namespace {

// One case of the tables below. The lambda at the end of each table turns the name into the test's
// name, so it may hold only letters, digits and underscores and must be unique within its table;
// googletest refuses a table that breaks this.
struct TempNameRow
{
    const char *name;
    // UTF-8 text, decoded with fromUtf8 before the call. A backslash has to be doubled in the
    // literal, so "C:\\" is the three characters of a drive root.
    const char *path_or_name;
    bool transient;
};

// Googletest finds this by the namespace of its argument, so it must stay beside the struct.
// Without it a failing row would be shown as raw bytes instead of its name and path.
void PrintTo(const TempNameRow &row, std::ostream *os)
{
    *os << row.name << " (" << row.path_or_name << ")";
}

// Holds nothing of its own and sets no profile. Rows that need the windows rules belong to the
// other fixture below, which sets the profile before it asks.
class TempNames : public ::testing::TestWithParam<TempNameRow>
{
};

TEST_P(TempNames, JudgedByTheLastComponent)
{
    const TempNameRow &row = GetParam();
    EXPECT_EQ(kestrune::core::is_transient_or_temp_file(QString::fromUtf8(row.path_or_name)), row.transient);
}

// A prefix counts only at the very start and only when complete. "my~$Report.docx" holds "~$" from
// its third character on and is kept as a user's file, and ".~lockBudget.ods" lacks the dot that
// follows "lock" in ".~lock.Budget.ods#".
INSTANTIATE_TEST_SUITE_P(
    Prefixes, TempNames,
    ::testing::Values(TempNameRow{"office_owner", "~$Report.docx", true},
                      TempNameRow{"office_lock", ".~lock.Budget.ods#", true},
                      TempNameRow{"editor_lock", ".#notes.org", true},
                      TempNameRow{"output_stream", ".goutputstream-5XK2Q1", true},
                      TempNameRow{"plain_document", "Report.docx", false},
                      TempNameRow{"tilde_without_dollar", "~Report.docx", false},
                      TempNameRow{"lock_prefix_without_its_dot", ".~lockBudget.ods", false},
                      TempNameRow{"prefix_inside_the_name", "my~$Report.docx", false}),
    [](const auto &info) { return std::string(info.param.name); });

// Case does not matter for a suffix, but its leading dot or hyphen does: "footmp" ends in the
// right letters without the dot and is not temporary. "video.partial" contains ".part" but goes on
// after it, so a search inside the name instead of at its end would fail that row.
INSTANTIATE_TEST_SUITE_P(
    Suffixes, TempNames,
    ::testing::Values(TempNameRow{"editor_backup", "notes.txt~", true}, TempNameRow{"lone_tilde", "~", true},
                      TempNameRow{"tmp_upper_case", "REPORT.TMP", true}, TempNameRow{"part", "movie.mkv.part", true},
                      TempNameRow{"crdownload", "setup.dmg.crdownload", true},
                      TempNameRow{"download", "page.download", true}, TempNameRow{"swp", ".main.c.swp", true},
                      TempNameRow{"swo", ".main.c.swo", true}, TempNameRow{"lock", "db.lock", true},
                      TempNameRow{"write_ahead_log", "library.db-wal", true},
                      TempNameRow{"shared_memory", "library.db-shm", true},
                      TempNameRow{"rollback_journal", "library.db-journal", true},
                      TempNameRow{"journal_upper_case", "LIBRARY.DB-JOURNAL", true},
                      // A suffix must end the name.
                      TempNameRow{"journal_as_a_word", "journal.txt", false},
                      TempNameRow{"wal_as_a_word", "wal.txt", false},
                      TempNameRow{"tmp_inside_the_name", "notes.tmp.txt", false},
                      TempNameRow{"partial_is_not_part", "video.partial", false},
                      TempNameRow{"tmp_without_its_dot", "footmp", false}),
    [](const auto &info) { return std::string(info.param.name); });

// These names must match from end to end, whatever suffix or prefix rules say. The two refused
// rows are in lower case, so a check that lowered the text and then only looked for the name
// within it would be caught: "thumbs.db.bak" begins with a listed name but is not equal to it.
INSTANTIATE_TEST_SUITE_P(
    WholeNames, TempNames,
    ::testing::Values(TempNameRow{"thumbnail_cache", "Thumbs.db", true},
                      TempNameRow{"folder_settings", "Desktop.ini", true},
                      TempNameRow{"view_settings", ".DS_Store", true},
                      TempNameRow{"thumbnail_cache_backup", "thumbs.db.bak", false},
                      TempNameRow{"view_settings_inside_the_name", "my.ds_store.txt", false}),
    [](const auto &info) { return std::string(info.param.name); });

// The Save-As watch drops these; target sync does not.
INSTANTIATE_TEST_SUITE_P(
    SaveAsOnly, TempNames,
    ::testing::Values(TempNameRow{"partial", "video.partial", false}, TempNameRow{"bak", "letter.bak", false},
                      TempNameRow{"log", "install.log", false}, TempNameRow{"dat", "cache.dat", false},
                      TempNameRow{"eight_hex_digits", "A1B2C3D4", false}),
    [](const auto &info) { return std::string(info.param.name); });

// Separators at the end are dropped before the last component is taken, so
// "/Users/user/build.tmp//" is judged as "build.tmp". A folder further up has no say:
// "/tmp/x.tmp/notes.txt" is judged as "notes.txt".
INSTANTIATE_TEST_SUITE_P(
    Paths, TempNames,
    ::testing::Values(TempNameRow{"temp_file_in_a_folder", "/Users/user/Downloads/report.tmp", true},
                      TempNameRow{"temp_looking_folder", "/Users/user/tmp.d/report.pdf", false},
                      TempNameRow{"temp_folder_with_trailing_separator", "/Users/user/build.tmp/", true},
                      TempNameRow{"doubled_trailing_separators", "/Users/user/build.tmp//", true},
                      TempNameRow{"lock_in_a_temp_folder", "/tmp/x.tmp/notes.txt", false},
                      TempNameRow{"cache_in_a_folder", "/Users/user/Pictures/Thumbs.db", true},
                      TempNameRow{"relative_path", "sub/.#draft.md", true}),
    [](const auto &info) { return std::string(info.param.name); });

// Texts that leave no usable name once the separators are gone, or only dots or a blank. The
// answer has to be a plain false for them too.
INSTANTIATE_TEST_SUITE_P(
    NoName, TempNames,
    ::testing::Values(TempNameRow{"empty", "", false}, TempNameRow{"lone_separator", "/", false},
                      TempNameRow{"separators_only", "///", false}, TempNameRow{"lone_dot", ".", false},
                      TempNameRow{"dot_at_the_end", "/Users/user/.", false}, TempNameRow{"two_dots", "..", false},
                      TempNameRow{"blank", " ", false}),
    [](const auto &info) { return std::string(info.param.name); });

// Under the windows rules a backslash separates too, and a drive alone
// names nothing.
class TempNamesOnWindows : public ::testing::TestWithParam<TempNameRow>
{
};

TEST_P(TempNamesOnWindows, JudgedByTheLastComponent)
{
    // Must be a named object so that it lives until the end of the body. An unnamed temporary
    // would be destroyed at the end of this statement, before the check below runs.
    const kestrune::platform::ScopedProfile windows(kestrune::platform::PlatformProfile::windows);
    const TempNameRow &row = GetParam();
    EXPECT_EQ(kestrune::core::is_transient_or_temp_file(QString::fromUtf8(row.path_or_name)), row.transient);
}

// The share and the mixed row prove the split at a backslash. Cut at "/" alone,
// "C:/Users/user\~$Report.docx" would leave "user\~$Report.docx", which does not start with "~$".
INSTANTIATE_TEST_SUITE_P(
    Rows, TempNamesOnWindows,
    ::testing::Values(TempNameRow{"temp_file", "C:\\Users\\user\\Downloads\\report.tmp", true},
                      TempNameRow{"temp_looking_folder", "C:\\Users\\user\\tmp.d\\report.pdf", false},
                      TempNameRow{"temp_folder_with_trailing_separator", "C:\\Users\\user\\build.tmp\\", true},
                      TempNameRow{"on_a_share", "\\\\server\\share\\Thumbs.db", true},
                      TempNameRow{"mixed_separators", "C:/Users/user\\~$Report.docx", true},
                      TempNameRow{"temp_folder_then_a_file", "C:\\x.tmp\\report.pdf", false},
                      TempNameRow{"drive_only", "C:", false}, TempNameRow{"drive_root", "C:\\", false}),
    [](const auto &info) { return std::string(info.param.name); });

// The "empty" row above cannot cover this, because fromUtf8 makes an empty but not a null QString
// from "".
TEST(TempNamesNoValue, ANullTextIsNoTemporaryFile)
{
    EXPECT_FALSE(kestrune::core::is_transient_or_temp_file(QString()));
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
