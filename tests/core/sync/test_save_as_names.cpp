// The names a Save-As watch never offers: what editors and browsers leave
// beside a document while saving it, and the opened document itself.

#include "core/sync/save_as_names.h"

#include <gtest/gtest.h>

#include <QString>

#include <optional>
#include <ostream>
#include <string>

namespace KESTRUNE_TEST_FILE {

namespace {

struct NameRow
{
    const char *name;
    // Read as UTF-8 and passed on in its own case.
    const char *file;
    bool ignored;
};

void PrintTo(const NameRow &row, std::ostream *os)
{
    *os << row.name;
}

class SaveAsNames : public ::testing::TestWithParam<NameRow>
{
};

// Rows for a launched "Report.docx".
TEST_P(SaveAsNames, AgainstTheLaunchedReport)
{
    // The document's name is handed over already in lower case, the candidate's is not.
    // "report.DOCX" therefore matches only because the function ignores the candidate's case.
    const NameRow &row = GetParam();
    EXPECT_EQ(kestrune::core::is_ignored_save_as_name(QString::fromUtf8(row.file), QStringLiteral("report.docx")),
              row.ignored);
}

// The rows come in pairs around each rule. A suffix counts only at the very end, so Report.tmp is
// ignored and notes.tmp.txt offered. A bare hex name must be exactly eight digits with nothing
// after them: 3F2A9C1B is ignored, while seven digits, a G among the eight or an added .txt make
// it an ordinary name.
INSTANTIATE_TEST_SUITE_P(
    Rows, SaveAsNames,
    ::testing::Values(NameRow{"the_document_itself_in_other_case", "report.DOCX", true},
                      NameRow{"a_copy_of_it", "Report copy.docx", false}, NameRow{"office_lock", "~$Report.docx", true},
                      NameRow{"libreoffice_lock", ".~lock.Report.docx#", true}, NameRow{"tmp", "Report.tmp", true},
                      NameRow{"tmp_upper_case", "REPORT.TMP", true}, NameRow{"partial", "movie.partial", true},
                      NameRow{"part", "movie.part", true}, NameRow{"bak", "old.bak", true},
                      NameRow{"log", "install.log", true}, NameRow{"dat", "cache.dat", true},
                      NameRow{"browser_download", "page.crdownload", true}, NameRow{"vim_swap", ".notes.swp", true},
                      NameRow{"eight_hex_digits", "3F2A9C1B", true},
                      NameRow{"eight_hex_digits_lower_case", "3f2a9c1b", true},
                      NameRow{"eight_hex_digits_with_extension", "3F2A9C1B.txt", false},
                      NameRow{"seven_hex_digits", "3F2A9C1", false},
                      NameRow{"eight_chars_not_all_hex", "3F2A9C1G", false},
                      NameRow{"hidden_file_is_offered", ".DS_Store", false},
                      NameRow{"suffix_inside_the_name", "notes.tmp.txt", false},
                      NameRow{"tilde_without_dollar", "~Report.docx", false}),
    [](const auto &info) { return std::string(info.param.name); });

struct EntryRow
{
    const char *name;
    const char *folder;
    const char *entry;
    // An absent value differs from an empty string: it says that the entry is to be passed over,
    // not that its path is blank.
    std::optional<const char *> path; // none: not directly in the folder
};

// Shows the row's name in a failure, as the overload for NameRow does.
void PrintTo(const EntryRow &row, std::ostream *os)
{
    *os << row.name;
}

class SaveAsEntryPaths : public ::testing::TestWithParam<EntryRow>
{
};

TEST_P(SaveAsEntryPaths, OnlyAnEntryDirectlyInTheArmedFolder)
{
    const EntryRow &row = GetParam();
    const std::optional<QString> path =
        kestrune::core::save_as_entry_path(QString::fromUtf8(row.folder), QString::fromUtf8(row.entry));
    // Both branches compare the whole optional, so an unexpected nullopt is reported as a mismatch
    // and is never dereferenced.
    if (row.path)
        EXPECT_EQ(path, std::optional<QString>(QString::fromUtf8(*row.path)));
    else
        EXPECT_EQ(path, std::nullopt);
}

// The root must not double its slash: "/" and "copy.txt" give "/copy.txt". Blanks belong to the
// name and are not trimmed. An entry with a slash in it is turned down even when it starts below
// the folder, and a relative folder gives no path even for a plain name.
INSTANTIATE_TEST_SUITE_P(
    Rows, SaveAsEntryPaths,
    ::testing::Values(EntryRow{"a_file", "/home/u/docs", "copy.txt", "/home/u/docs/copy.txt"},
                      EntryRow{"blanks_kept", "/home/u/docs", " a b ", "/home/u/docs/ a b "},
                      EntryRow{"in_the_root", "/", "copy.txt", "/copy.txt"},
                      EntryRow{"empty_name", "/home/u/docs", "", std::nullopt},
                      EntryRow{"the_folder_itself", "/home/u/docs", ".", std::nullopt},
                      EntryRow{"its_parent", "/home/u/docs", "..", std::nullopt},
                      EntryRow{"below_a_subfolder", "/home/u/docs", "sub/copy.txt", std::nullopt},
                      EntryRow{"out_of_the_folder", "/home/u/docs", "../elsewhere/copy.txt", std::nullopt},
                      EntryRow{"another_folder_entirely", "/home/u/docs", "/home/u/elsewhere/copy.txt", std::nullopt},
                      EntryRow{"relative_folder", "docs", "copy.txt", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace KESTRUNE_TEST_FILE
