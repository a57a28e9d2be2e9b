// When a system-icon catalogue entry counts as present on a desktop, and
// the comparison form of targets it rests on, under the path rules of each
// profile.

#include "base/profile.h"
#include "support/qt_printers.h"
#include "support/test_env.h"
#include "ui/dialogs/add/system_icon_presence.h"

#include <gtest/gtest.h>

#include <ostream>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using platform::PlatformProfile;
using ui::dialogs::_norm_target_path;
using ui::dialogs::is_system_item_present;
using ui::dialogs::SystemIconEntry;

namespace {

// One input of _norm_target_path and the form expected under the given profile; both strings are
// read as UTF-8.
struct NormRow
{
    // Becomes the suffix of the test's name, so it must be unique in the table and use only
    // letters, digits and underscores.
    const char *name;
    PlatformProfile profile;
    const char *raw;
    const char *norm;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NormRow; without it a failure would print the raw bytes of the struct.
void PrintTo(const NormRow &row, std::ostream *os) { *os << row.name; }

const NormRow kNormRows[] = {
    {"empty", PlatformProfile::mac, "   ", ""},
    {"posix_trailing_and_repeated", PlatformProfile::mac, " /Users/Me//Docs/./ ", "/Users/Me/Docs"},
    {"posix_parent_step", PlatformProfile::mac, "/a/b/../c", "/a/c"},
    {"posix_root_becomes_empty", PlatformProfile::mac, "/", ""},
    {"posix_two_leading_slashes_kept", PlatformProfile::linux, "//srv/x/", "//srv/x"},
    {"posix_three_leading_slashes", PlatformProfile::linux, "///a", "/a"},
    {"posix_backslash_is_a_character", PlatformProfile::mac, "/a\\b\\", "/a\\b"},
    {"windows_separators_and_case", PlatformProfile::windows, "C:/Users/A/../B/", "c:\\users\\b"},
    {"windows_network_prefix", PlatformProfile::windows, "\\\\Srv\\Share\\..\\x", "\\\\srv\\share\\x"},
    {"special_kept_whole", PlatformProfile::windows, " Explorer.exe shell:MyComputerFolder/ ",
     "explorer.exe shell:mycomputerfolder/"},
    {"virtual_kept_whole", PlatformProfile::mac, "virtual://3/", "virtual://3/"},
    {"class_id_kept_whole", PlatformProfile::windows, "::{ABC}\\", "::{abc}\\"},
};

class NormTarget : public ::testing::TestWithParam<NormRow>
{
};

TEST_P(NormTarget, ComparisonForm)
{
    // _norm_target_path takes no profile argument and follows the active one, so this must be set
    // before the call.
    platform::ScopedProfile profile{GetParam().profile};
    EXPECT_EQ(_norm_target_path(QString::fromUtf8(GetParam().raw)), QString::fromUtf8(GetParam().norm));
}

// Names the cases after their rows instead of numbering them, so one row can be picked with a test
// filter.
INSTANTIATE_TEST_SUITE_P(Rows, NormTarget, ::testing::ValuesIn(kNormRows),
                         [](const auto &info) { return std::string(info.param.name); });

struct PresenceRow
{
    const char *name;
    PlatformProfile profile;
    // Decides which looser rules apply besides equal targets: mac_applications and recycle_bin may
    // match by name, documents, mac_documents and user_files may not, and cmd may match by program
    // name where paint may not.
    const char *id;
    // Compared without regard to letter case: Applications matches applications in names. A blank
    // name matches nothing, not even an empty string in the set.
    const char *entry_name;
    // Written with its normal capitals; the mac rows expect /Users/someone/Documents to match a
    // lower-case target, although _norm_target_path itself keeps case under that profile.
    const char *target;
    // What is on the desktop, already lower-cased as callers supply it, but possibly with trailing
    // or repeated separators.
    QSet<QString> targets;
    QSet<QString> names;
    bool present;
};

void PrintTo(const PresenceRow &row, std::ostream *os) { *os << row.name; }

// Most rows leave just one possible ground for a match, so a failure points at one rule. The root
// matches only itself: / in the set does not make /x present, even though its normal form is
// empty. A class id counts even after other text, as in the recycle bin row that starts with x.
// Program names are compared whole: cmd.exe /k is the command prompt, cmder.exe is not.
const PresenceRow kPresenceRows[] = {
    {"nothing_to_compare", PlatformProfile::mac, "x", " ", "", {""}, {""}, false},
    {"same_target_other_spelling", PlatformProfile::mac, "mac_applications", "Apps", "/Users/someone/Documents",
     {"/users/someone/documents/"}, {}, true},
    {"repeated_separator", PlatformProfile::mac, "mac_applications", "Apps", "/Users/someone/Documents",
     {"/users/someone//documents"}, {}, true},
    {"root_only_by_equality", PlatformProfile::mac, "mac_applications", "Apps", "/x", {"/"}, {}, false},
    {"root_equal", PlatformProfile::mac, "mac_applications", "Apps", "/", {"/"}, {}, true},
    {"virtual_trailing_slash_differs", PlatformProfile::mac, "v", "V", "virtual://3", {"virtual://3/"}, {}, false},
    {"personal_folder_not_by_name", PlatformProfile::mac, "mac_documents", "Documents", "/Users/me/Documents",
     {"/users/me/papers"}, {"documents"}, false},
    {"other_entry_by_name", PlatformProfile::mac, "mac_applications", "Applications", "/Applications",
     {"/elsewhere"}, {"applications"}, true},
    {"trash_by_name", PlatformProfile::mac, "recycle_bin", "Trash", "mac:trash", {"/anything"}, {"trash"}, true},
    {"home_only_by_target", PlatformProfile::mac, "user_files", "Home", "/Users/me", {"/users/other"}, {"home"},
     false},
    {"this_pc_without_explorer", PlatformProfile::windows, "this_pc", "This PC",
     "explorer.exe shell:MyComputerFolder", {"shell:mycomputerfolder"}, {}, true},
    {"this_pc_by_class_id", PlatformProfile::windows, "this_pc", "This PC", "explorer.exe shell:MyComputerFolder",
     {"::{20d04fe0-3aea-1069-a2d8-08002b30309d}"}, {}, true},
    {"recycle_bin_by_class_id", PlatformProfile::windows, "recycle_bin", "Recycle Bin",
     "explorer.exe shell:RecycleBinFolder", {"x ::{645ff040-5081-101b-9f08-00aa002f954e}"}, {}, true},
    {"network_by_signature", PlatformProfile::windows, "network", "Network", "explorer.exe shell:NetworkPlacesFolder",
     {"shell:networkplacesfolder"}, {}, true},
    {"documents_by_shell_signature", PlatformProfile::windows, "documents", "Documents", "D:\\Docs",
     {"explorer.exe shell:personal"}, {}, true},
    {"documents_not_by_name", PlatformProfile::windows, "documents", "Documents", "D:\\Docs", {"d:\\papers"},
     {"documents"}, false},
    {"cmd_by_program_name", PlatformProfile::windows, "cmd", "Command Prompt", "C:\\Windows\\System32\\cmd.exe",
     {"cmd.exe /k"}, {}, true},
    {"cmd_other_program", PlatformProfile::windows, "cmd", "Command Prompt", "C:\\Windows\\System32\\cmd.exe",
     {"c:\\tools\\cmder.exe"}, {}, false},
    {"program_name_only_for_tools", PlatformProfile::windows, "paint", "Paint", "C:\\Windows\\mspaint.exe",
     {"mspaint.exe"}, {}, false},
};

class Presence : public ::testing::TestWithParam<PresenceRow>
{
};

TEST_P(Presence, Rule)
{
    const PresenceRow &row = GetParam();
    platform::ScopedProfile profile{row.profile};
    // The entry is a set of strings under the keys id, name and target, so a misspelt key would
    // compile and simply leave that value out.
    const SystemIconEntry entry{{QStringLiteral("id"), QString::fromUtf8(row.id)},
                                {QStringLiteral("name"), QString::fromUtf8(row.entry_name)},
                                {QStringLiteral("target"), QString::fromUtf8(row.target)}};
    EXPECT_EQ(is_system_item_present(entry, row.targets, row.names), row.present);
}

// The prefix Rows can be used again because the full test name also contains the suite's name.
INSTANTIATE_TEST_SUITE_P(Rows, Presence, ::testing::ValuesIn(kPresenceRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PresenceOfKnownFolders, TheHomeFolderOfTheIdCounts)
{
    // The capital T makes letter case matter in the checks below, and the variable stays set for
    // both profiles.
    test::ScopedEnv home("HOME", QByteArray("/home/Tester"));
    // The target lies outside the home folder and no names are passed, so a match can only come
    // from the folder that the id documents stands for.
    const SystemIconEntry documents{{QStringLiteral("id"), QStringLiteral("documents")},
                                    {QStringLiteral("name"), QStringLiteral("Documents")},
                                    {QStringLiteral("target"), QStringLiteral("D:\\Elsewhere")}};
    {
        platform::ScopedProfile profile{PlatformProfile::windows};
        // HOME plus Documents becomes \home\tester\documents under Windows rules, and the trailing
        // backslash of the given target is dropped before the two are compared.
        EXPECT_TRUE(is_system_item_present(documents, {QStringLiteral("\\home\\tester\\documents\\")}, {}));
        // The counter-check: another folder in the same home is not enough.
        EXPECT_FALSE(is_system_item_present(documents, {QStringLiteral("\\home\\tester\\music")}, {}));
    }
    {
        // Under POSIX rules the expected folder keeps its letter case, and
        // callers hand lower-cased sets: the two never meet.
        platform::ScopedProfile profile{PlatformProfile::mac};
        EXPECT_FALSE(is_system_item_present(documents, {QStringLiteral("/home/tester/documents")}, {}));
    }
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
