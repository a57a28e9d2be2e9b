// The check before launching a target that came in with a shared workspace
// file, and the untrusted marks following a relink.

#include "core/storage/database.h"
#include "base/profile.h"
#include "ui/import_trust.h"

#include "support/prompts/prompt_script.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using ui::PromptAnswer;
using ui::PromptKind;

namespace {

const QString kKey = QString::fromLatin1(ui::IMPORTED_UNTRUSTED_TARGETS_KEY);

std::shared_ptr<core::DatabaseManager> make_db()
{
    return std::make_shared<core::DatabaseManager>(test::makeTempDir(QStringLiteral("trust"))
                                                   + QStringLiteral("/kestrune.db"));
}

// The marker given as default tells a setting that was never written from one stored as an empty
// text. A read that yields no value at all comes back as an empty string, which differs from the
// marker too.
QString stored(core::DatabaseManager &db)
{
    return db.get_setting(kKey, QStringLiteral("<unset>")).value_or(QString());
}

struct ConfirmRow
{
    const char *name;
    // When false, the check gets a null database. The test still creates a real one, so that the
    // list can be read back and shown to be unset.
    bool with_db;
    std::optional<QString> list;  // the stored setting; nothing leaves it unset
    QString target;
    std::optional<QMessageBox::StandardButton> answer;  // the warning's answer, when one is asked
    bool allowed;
    QString list_after;  // "<unset>" when never written
};

// GoogleTest finds this by argument type and prints the row's name in messages, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const ConfirmRow &row, std::ostream *os)
{
    *os << row.name;
}

class ConfirmRows : public ::testing::TestWithParam<ConfirmRow>
{
};

TEST_P(ConfirmRows, AllowOrAskAsTheListSays)
{
    const ConfirmRow &row = GetParam();
    const platform::ScopedProfile profile(platform::PlatformProfile::linux);
    test::PromptScript script;
    // An answer is prepared for just the rows that expect a question, and it has to be in place
    // before the call that asks.
    if (row.answer)
        script->expect(PromptKind::Warning, PromptAnswer::press(*row.answer));
    const std::shared_ptr<core::DatabaseManager> db = make_db();
    if (row.list)
        db->set_setting(kKey, *row.list);

    EXPECT_EQ(ui::confirm_imported_target_launch(nullptr, row.with_db ? db : nullptr, row.target), row.allowed);
    // The list is read after the launch check, because a Yes rewrites it.
    EXPECT_EQ(stored(*db), row.list_after);
    if (row.answer) {
        ASSERT_EQ(script->asked().size(), 1);
        EXPECT_EQ(script->asked()[0].title, QStringLiteral("Confirm Imported Program / Script"));
        EXPECT_EQ(script->asked()[0].buttons, QMessageBox::Yes | QMessageBox::No);
        // No is the default button, so pressing Enter without reading does not start the program.
        EXPECT_EQ(script->asked()[0].default_button, QMessageBox::No);
    }
}

// Without a database the list cannot be consulted, so programs, app bundles and launchers are
// refused while a document or an empty target passes. A list that cannot be understood refuses
// even a document and is left exactly as stored. Listed targets are compared trimmed: "
// /w/run.command " with Yes matches the first of two entries and leaves ["/w/b.command"]. The row
// names become test names, so they may hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, ConfirmRows,
    ::testing::Values(
        ConfirmRow{"no_database_program_refused_unasked", false, std::nullopt, "/w/run.command", std::nullopt, false,
                   "<unset>"},
        ConfirmRow{"no_database_app_bundle_refused_unasked", false, std::nullopt, "/Applications/Tool.app",
                   std::nullopt, false, "<unset>"},
        ConfirmRow{"no_database_launcher_refused_unasked", false, std::nullopt, "/w/Editor.desktop", std::nullopt,
                   false, "<unset>"},
        ConfirmRow{"no_database_launcher_in_capitals_refused_unasked", false, std::nullopt, "/w/EDITOR.DESKTOP",
                   std::nullopt, false, "<unset>"},
        ConfirmRow{"listed_launcher_no_refuses_and_keeps_it", true, "[\"/w/Editor.desktop\"]", "/w/Editor.desktop",
                   QMessageBox::No, false, "[\"/w/Editor.desktop\"]"},
        ConfirmRow{"no_database_document_allowed", false, std::nullopt, "/w/report.txt", std::nullopt, true,
                   "<unset>"},
        ConfirmRow{"no_database_empty_target_allowed", false, std::nullopt, "", std::nullopt, true, "<unset>"},
        ConfirmRow{"unset_list_allows", true, std::nullopt, "/w/run.command", std::nullopt, true, "<unset>"},
        ConfirmRow{"unlisted_target_allowed", true, "[\"/w/other.command\"]", "/w/run.command", std::nullopt, true,
                   "[\"/w/other.command\"]"},
        ConfirmRow{"listed_target_yes_takes_it_off", true, "[\"/w/run.command\", \"/w/b.command\"]",
                   " /w/run.command ", QMessageBox::Yes, true, "[\"/w/b.command\"]"},
        ConfirmRow{"listed_target_no_refuses_and_keeps_it", true, "[\"/w/run.command\"]", "/w/run.command",
                   QMessageBox::No, false, "[\"/w/run.command\"]"},
        ConfirmRow{"list_that_is_an_object_refuses", true, "{\"a\": 1}", "/w/report.txt", std::nullopt, false,
                   "{\"a\": 1}"},
        ConfirmRow{"list_that_is_no_json_refuses", true, "not json", "/w/report.txt", std::nullopt, false,
                   "not json"},
        ConfirmRow{"list_with_a_number_refuses", true, "[1]", "/w/report.txt", std::nullopt, false, "[1]"}),
    [](const auto &info) { return std::string(info.param.name); });

// Opening a desktop entry runs its program only on the Linux desktop; the
// other desktops open it as a text.
TEST(ImportTrust, ALauncherIsAProgramWhereOpeningItRunsIt)
{
    // The Linux rows show that the ending decides, after trimming: notes.desktop.txt ends in .txt,
    // and a file simply called desktop has no ending. The same Editor.desktop is no program under
    // the mac and windows profiles.
    const struct
    {
        platform::PlatformProfile profile;
        const char *target;
        bool program;
    } rows[] = {
        {platform::PlatformProfile::linux, " /w/Editor.desktop ", true},
        {platform::PlatformProfile::linux, "/w/notes.desktop.txt", false},
        {platform::PlatformProfile::linux, "/w/desktop", false},
        {platform::PlatformProfile::mac, "/w/Editor.desktop", false},
        {platform::PlatformProfile::windows, "C:\\w\\Editor.desktop", false},
    };
    for (const auto &row : rows) {
        // The profile is scoped to the loop body, so one row's platform is undone before the next
        // is set.
        const platform::ScopedProfile profile(row.profile);
        // Just the "program" class is compared; a row with false says nothing about which other
        // class the target gets.
        EXPECT_EQ(ui::classify_import_target_risk(QString::fromUtf8(row.target)) == QLatin1String("program"), row.program)
            << row.target;
    }
}

// The target comes from someone else's file: it is shown as written.
TEST(ImportTrust, TheWarningShowsTheTargetAsText)
{
    test::PromptScript script;
    script->expect(PromptKind::Warning, PromptAnswer::press(QMessageBox::No));
    const std::shared_ptr<core::DatabaseManager> db = make_db();
    // The stored entry has to equal the target launched below, since an unlisted target is let
    // through without any warning to look at.
    db->set_setting(kKey, QStringLiteral("[\"/w/<b>x</b>.command\"]"));

    ui::confirm_imported_target_launch(nullptr, db, QStringLiteral("/w/<b>x</b>.command"));

    // This has to stop the test when no warning came, because the next line reads the first one.
    ASSERT_EQ(script->asked().size(), 1);
    const QString text = script->asked()[0].text;
    // Both directions are checked: the raw tag must be gone, and the escaped path must be there in
    // full, so dropping the name altogether would fail as well.
    EXPECT_FALSE(text.contains(QStringLiteral("<b>x</b>"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("/w/&lt;b&gt;x&lt;/b&gt;.command"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Only run programs or scripts from sources you trust. Launch it now?")));
}

struct MoveRow
{
    const char *name;
    platform::PlatformProfile profile;
    QString list;
    QString old_path;
    QString new_path;
    // The number of list entries rewritten, which is also what the function returns; 0 goes with a
    // list that stays as it was.
    int moved;
    QString list_after;
};

void PrintTo(const MoveRow &row, std::ostream *os)
{
    *os << row.name;
}

class MoveRows : public ::testing::TestWithParam<MoveRow>
{
};

TEST_P(MoveRows, FollowTheRelinkedPaths)
{
    const MoveRow &row = GetParam();
    const platform::ScopedProfile profile(row.profile);
    const std::shared_ptr<core::DatabaseManager> db = make_db();
    db->set_setting(kKey, row.list);
    // The returned count and the stored list are checked separately, so a right count with a
    // wrongly rewritten path still fails.
    EXPECT_EQ(ui::move_untrusted_marks(*db, row.old_path, row.new_path), row.moved);
    EXPECT_EQ(stored(*db), row.list_after);
}

using platform::PlatformProfile;

// A folder move replaces the leading path and keeps the rest: /a/tools/sub/y.command with
// /a/tools/ moved to /b/kit becomes /b/kit/sub/y.command, whether or not the old path ends in a
// slash. The match must stop at a folder boundary, or /a/tools would also catch /a/tools-old.
// Unrelated entries keep their place in the list. Letter case counts under the linux profile and
// not under mac. A blank new path changes nothing, so marks are not lost to an empty target.
INSTANTIATE_TEST_SUITE_P(
    Rows, MoveRows,
    ::testing::Values(
        MoveRow{"the_target_itself", PlatformProfile::linux, "[\"/a/run.command\"]", "/a/run.command",
                "/b/go.command", 1, "[\"/b/go.command\"]"},
        MoveRow{"targets_under_a_moved_folder", PlatformProfile::linux,
                "[\"/a/tools/run.command\", \"/c/x.command\", \"/a/tools/sub/y.command\"]", "/a/tools/", "/b/kit", 2,
                "[\"/b/kit/run.command\", \"/c/x.command\", \"/b/kit/sub/y.command\"]"},
        MoveRow{"a_sibling_sharing_the_prefix_stays", PlatformProfile::linux, "[\"/a/tools-old/run.command\"]",
                "/a/tools", "/b/kit", 0, "[\"/a/tools-old/run.command\"]"},
        MoveRow{"other_letter_case_stays_on_linux", PlatformProfile::linux, "[\"/A/run.command\"]",
                "/a/run.command", "/b/run.command", 0, "[\"/A/run.command\"]"},
        MoveRow{"other_letter_case_moves_on_mac", PlatformProfile::mac, "[\"/A/Tools/run.command\"]", "/a/tools",
                "/b/kit", 1, "[\"/b/kit/run.command\"]"},
        MoveRow{"an_unreadable_list_is_left_alone", PlatformProfile::linux, "garbage", "/a", "/b", 0, "garbage"},
        MoveRow{"an_empty_new_path_moves_nothing", PlatformProfile::linux, "[\"/a\"]", "/a", " ", 0, "[\"/a\"]"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace KESTRUNE_TEST_FILE
