// Applying a choice of predefined workspaces on a real database, and the
// test that keeps the canvas's starter items from counting as the user's.

#include "base/profile.h"
#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/workspace/workspace_presets.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSet>

#include <memory>
#include <ostream>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using core::VirtualEngine;
using core::Workspace;
using platform::PlatformProfile;

// Gives each test a database of its own in a new folder. The functions under test write through
// m_db, and the helpers read the result back through m_engine, which works on the same
// DatabaseManager.
class WorkspacePresets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = test::makeTempDir(QStringLiteral("presets"));
        // The file does not exist yet, so the tests start from what a new database holds: the
        // standard five workspaces and no stored setting.
        m_db = std::make_shared<core::DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        m_engine = std::make_unique<VirtualEngine>(m_db);
    }

    QStringList names() const
    {
        QStringList out;
        for (const Workspace &workspace : m_engine->list_workspaces())
            out << workspace.name;
        return out;
    }

    // ADD_FAILURE marks the test as failed but does not stop it, so a default Workspace is
    // returned and the caller carries on.
    Workspace named(const QString &name) const
    {
        for (const Workspace &workspace : m_engine->list_workspaces()) {
            if (workspace.name == name)
                return workspace;
        }
        ADD_FAILURE() << "no workspace " << name.toStdString();
        return {};
    }

    // Empty as long as the setting was never stored, which lets tests tell "not yet applied" from
    // any stored value.
    std::optional<QString> configured() const
    {
        return m_db->get_setting(QString::fromLatin1(core::WORKSPACE_PRESETS_CONFIGURED));
    }

    // A missing workspace gives -1, after named() has already reported the failure.
    qint64 id_of(const QString &name) const { return named(name).id.value_or(-1); }

    // One item of the user's on that workspace.
    void add_user_file(const QString &workspace)
    {
        // No file is created at this path. The item counts as the user's because its target is
        // none of the starter targets.
        m_engine->add_desktop_item(id_of(workspace), QStringLiteral("FILE"), QStringLiteral("notes.txt"),
                                   m_dir + QStringLiteral("/notes.txt"));
    }

    // The order matters: names() is compared with it directly, so this is also the order in which
    // a new database lists them.
    const QStringList kStandard{QStringLiteral("Work"), QStringLiteral("Project"), QStringLiteral("Media"),
                                QStringLiteral("Personal"), QStringLiteral("AI & Tools")};

    QString m_dir;
    std::shared_ptr<core::DatabaseManager> m_db;
    // Declared after m_db and so destroyed before it.
    std::unique_ptr<VirtualEngine> m_engine;
};

TEST_F(WorkspacePresets, TheStandardFiveOnANewDatabaseChangeNothingButTheSetting)
{
    ASSERT_EQ(names(), kStandard) << "a new database starts with the standard five";
    // Kept whole, so that the comparison afterwards covers the workspaces themselves and not just
    // their names.
    const QList<Workspace> before = m_engine->list_workspaces();
    ASSERT_EQ(configured(), std::nullopt);

    core::apply_workspace_presets(m_db, kStandard, false);

    EXPECT_EQ(m_engine->list_workspaces(), before);
    EXPECT_EQ(configured(), QStringLiteral("true"));
}

TEST_F(WorkspacePresets, GamingAndDeveloperReplaceTheEmptyStandardOnes)
{
    // Neither name is among the standard five, and those hold no items, so all five go and two new
    // ones take their place.
    core::apply_workspace_presets(m_db, {QStringLiteral("Gaming"), QStringLiteral("Developer")}, false);

    EXPECT_EQ(names(), (QStringList{QStringLiteral("Gaming"), QStringLiteral("Developer")}));
    const Workspace gaming = named(QStringLiteral("Gaming"));
    EXPECT_EQ(gaming.icon, QStringLiteral("gamepad"));
    EXPECT_EQ(gaming.color, QStringLiteral("#06B6D4"));
    EXPECT_EQ(gaming.wallpaper_type, QStringLiteral("IMAGE"));
    EXPECT_EQ(gaming.wallpaper_value, QStringLiteral("builtin://kestrune_gaming.jpg"));
    EXPECT_EQ(named(QStringLiteral("Developer")).wallpaper_value, QStringLiteral("builtin://kestrune_developer.jpg"));
    // Presets are created in the order they were chosen, so Gaming gets the smaller id.
    EXPECT_LT(*gaming.id, *named(QStringLiteral("Developer")).id);
    EXPECT_EQ(m_engine->get_active_workspace().id, gaming.id) << "the smaller id becomes active";
}

// A choice of presets applied on top of the standard five, with the names that must be left, in
// list order.
struct SelectionRow
{
    const char *name;
    QStringList existing_extra; // created before the defaults are applied
    QStringList selected;
    QStringList remaining;
};

void PrintTo(const SelectionRow &row, std::ostream *os)
{
    *os << row.name;
}

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class PresetSelection : public WorkspacePresets, public ::testing::WithParamInterface<SelectionRow>
{
};

TEST_P(PresetSelection, LeavesTheExpectedWorkspaces)
{
    const SelectionRow &row = GetParam();
    // These come on top of the standard five and get no items, so what keeps one of them is its
    // name and not its content.
    for (const QString &name : row.existing_extra)
        m_engine->create_workspace(name);

    core::apply_workspace_presets(m_db, row.selected, false);

    EXPECT_EQ(names(), row.remaining);
    EXPECT_EQ(configured(), QStringLiteral("true"));
}

// An empty choice falls back to Main Desktop, and a stored one in other letter case serves as
// well. "Games" is no preset, so nothing is created and the empty standard ones go in list order
// until only "AI & Tools" is left. "Admin" and "Workshop" stay though they are empty, because
// their names are not presets; they come before "Study", which is created later.
INSTANTIATE_TEST_SUITE_P(
    Rows, PresetSelection,
    ::testing::Values(
        SelectionRow{"empty_gives_main_desktop", {}, {}, {QStringLiteral("Main Desktop")}},
        SelectionRow{"main_desktop_in_capitals_kept", {QStringLiteral("MAIN DESKTOP")}, {},
                     {QStringLiteral("MAIN DESKTOP")}},
        SelectionRow{"chosen_preset_removes_empty_main_desktop",
                     {QStringLiteral("Main Desktop")},
                     {QStringLiteral("Work")},
                     {QStringLiteral("Work")}},
        SelectionRow{"lower_case_name_selects_the_preset", {}, {QStringLiteral("focus")}, {QStringLiteral("Focus")}},
        // Nothing named is a preset: removal runs until one is left.
        SelectionRow{"no_preset_named_keeps_the_last", {}, {QStringLiteral("Games")}, {QStringLiteral("AI & Tools")}},
        SelectionRow{"other_names_never_removed",
                     {QStringLiteral("Admin"), QStringLiteral("Workshop")},
                     {QStringLiteral("Study")},
                     {QStringLiteral("Admin"), QStringLiteral("Workshop"), QStringLiteral("Study")}}),
    [](const auto &info) { return std::string(info.param.name); });

// A choice of presets and the question it must lead to: each workspace named comes with its number
// of user items.
struct QuestionRow
{
    const char *name;
    QStringList selected;
    QList<QPair<QString, int>> asked; // the workspaces the question names, in list order
};

void PrintTo(const QuestionRow &row, std::ostream *os)
{
    *os << row.name;
}

class RemovalQuestion : public WorkspacePresets, public ::testing::WithParamInterface<QuestionRow>
{
};

// Two items of the user's on Media, one on Project, one on a workspace of
// another name, and a starter item on Personal.
TEST_P(RemovalQuestion, NamesTheUnchosenPresetsThatHoldUserContent)
{
    const QuestionRow &row = GetParam();
    add_user_file(QStringLiteral("Media"));
    add_user_file(QStringLiteral("Media"));
    add_user_file(QStringLiteral("Project"));
    m_engine->create_workspace(QStringLiteral("Clients"));
    add_user_file(QStringLiteral("Clients"));
    // The home folder is a starter target, so this item must not bring Personal into the question.
    m_engine->add_desktop_item(id_of(QStringLiteral("Personal")), QStringLiteral("FOLDER"), QStringLiteral("Home"),
                               QDir::homePath());

    // Works on the engine's present state and changes nothing, so the user can be asked before the
    // choice is applied.
    EXPECT_EQ(core::unchosen_presets_with_content(*m_engine, row.selected, core::_seeded_default_targets()), row.asked);
    EXPECT_EQ(configured(), std::nullopt) << "asking stores nothing";
}

// Project comes before Media although Media was filled first, since the answer follows the list
// order. Clients appears in no row, as its name is not a preset. In the last row "AI & Tools" is
// unchosen too, but it is empty and so needs no question.
INSTANTIATE_TEST_SUITE_P(
    Rows, RemovalQuestion,
    ::testing::Values(
        QuestionRow{"work_only", {QStringLiteral("Work")}, {{QStringLiteral("Project"), 1}, {QStringLiteral("Media"), 2}}},
        QuestionRow{"nothing_chosen", {}, {{QStringLiteral("Project"), 1}, {QStringLiteral("Media"), 2}}},
        QuestionRow{"names_in_any_case", {QStringLiteral("MEDIA"), QStringLiteral("project")}, {}},
        QuestionRow{"all_kept_but_media", {QStringLiteral("Work"), QStringLiteral("Project"), QStringLiteral("Personal")},
                    {{QStringLiteral("Media"), 2}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WorkspacePresets, TheFallbackWorkspaceGetsItsIconColourAndPicture)
{
    // With nothing chosen, Main Desktop has to be created, and it must get a look of its own as
    // the presets do.
    core::apply_workspace_presets(m_db, {}, false);
    const Workspace main = named(QStringLiteral("Main Desktop"));
    EXPECT_EQ(main.icon, QStringLiteral("desktop_layers"));
    EXPECT_EQ(main.color, QStringLiteral("#3B82F6"));
    EXPECT_EQ(main.wallpaper_value, QStringLiteral("builtin://kestrune_work_sculptural.jpg"));
}

TEST_F(WorkspacePresets, AStoredNameInOtherCaseSatisfiesThePresetAndKeepsItsLook)
{
    // Only the letter case changes, so the preset "Work" must still find this workspace instead of
    // creating a second one.
    m_engine->rename_workspace(id_of(QStringLiteral("Work")), QStringLiteral("WORK"));
    const Workspace before = named(QStringLiteral("WORK"));

    core::apply_workspace_presets(m_db, {QStringLiteral("Work")}, false);

    EXPECT_EQ(names(), QStringList{QStringLiteral("WORK")});
    // Compared as a whole: finding the name already there must not rewrite the workspace with the
    // preset's values.
    EXPECT_EQ(named(QStringLiteral("WORK")), before);
}

TEST_F(WorkspacePresets, UserContentKeepsAWorkspaceUnlessRemovalIsAsked)
{
    add_user_file(QStringLiteral("Media"));
    // Media is not chosen but holds one item, so it stays while the empty unchosen ones go.
    core::apply_workspace_presets(m_db, {QStringLiteral("Work")}, false);
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Work"), QStringLiteral("Media")}));

    // The same choice on the same database; only the last argument differs, and it now lets Media
    // go with its content. A setting that is already stored does not stop a second run.
    core::apply_workspace_presets(m_db, {QStringLiteral("Work")}, true);
    EXPECT_EQ(names(), QStringList{QStringLiteral("Work")});
}

TEST_F(WorkspacePresets, CreationComesFirstAndTheSettingOnlyAfterEveryStep)
{
    // The same preset twice: the second creation breaks the unique names
    // after the first was stored, before anything is removed.
    EXPECT_ANY_THROW(
        core::apply_workspace_presets(m_db, {QStringLiteral("Gaming"), QStringLiteral("gaming")}, false));
    // The first Gaming stays stored after the failure, and all five standard workspaces are still
    // there, which shows that no removal had begun.
    EXPECT_EQ(names(), kStandard + QStringList{QStringLiteral("Gaming")});
    // The setting is written last, so a run that fails part way still reads as not configured.
    EXPECT_EQ(configured(), std::nullopt);
}

TEST_F(WorkspacePresets, TheLastWorkspaceIsCountedAfreshBeforeEachRemoval)
{
    // Two left; "Project" goes, "Work" stays as the chosen one.
    for (const QString &name : {QStringLiteral("Media"), QStringLiteral("Personal"), QStringLiteral("AI & Tools")})
        m_engine->delete_workspace(id_of(name));
    // Both workspaces are empty at this point, so only the choice decides which one goes.
    core::apply_workspace_presets(m_db, {QStringLiteral("Work")}, false);
    EXPECT_EQ(names(), QStringList{QStringLiteral("Work")});

    // Alone and not chosen, it still stays.
    core::apply_workspace_presets(m_db, {QStringLiteral("Games")}, true);
    // Even with removal of content asked for, the only workspace left is not deleted.
    EXPECT_EQ(names(), QStringList{QStringLiteral("Work")});
}

// Adds one thing at a time to a single workspace and follows the count from 0 to 3, so a wrong
// step shows which kind of content was miscounted.
TEST_F(WorkspacePresets, ContentCountsFoldersShortcutsAndSubFoldersButNoStarterItems)
{
    const QSet<QString> seeded = core::_seeded_default_targets();
    const qint64 work = id_of(QStringLiteral("Work"));
    EXPECT_EQ(core::_workspace_user_content_count(*m_engine, work, seeded), 0);

    // Both items point at starter targets, so the count must stay at 0.
    m_engine->add_desktop_item(work, QStringLiteral("FOLDER"), QStringLiteral("Home"), QDir::homePath());
    m_engine->add_desktop_item(work, QStringLiteral("APP"), QStringLiteral("Trash"), QStringLiteral("mac:trash"));
    EXPECT_EQ(core::_workspace_user_content_count(*m_engine, work, seeded), 0) << "starter items";

    // The folder counts by itself, before any item on the desktop points to it.
    const core::VirtualFolder folder = m_engine->create_virtual_folder(work, QStringLiteral("Invoices"));
    EXPECT_EQ(core::_workspace_user_content_count(*m_engine, work, seeded), 1);
    // The shortcut counts in addition to the folder it opens, which makes 2.
    m_engine->add_desktop_item(work, QStringLiteral("VIRTUAL_FOLDER"), QStringLiteral("Invoices"),
                               QStringLiteral("virtual://%1").arg(*folder.id));
    EXPECT_EQ(core::_workspace_user_content_count(*m_engine, work, seeded), 2);
    // Created with the first folder as its parent; the count must include nested folders and not
    // only those at the top.
    m_engine->create_virtual_folder(work, QStringLiteral("2026"), folder.id);
    EXPECT_EQ(core::_workspace_user_content_count(*m_engine, work, seeded), 3);
}

// ---- the starter-item test per profile --------------------------------------------

struct StarterRow
{
    const char *name;
    PlatformProfile profile;
    QString target; // "~" stands for the home folder
    bool starter;
};

void PrintTo(const StarterRow &row, std::ostream *os)
{
    *os << row.name;
}

class StarterTarget : public ::testing::TestWithParam<StarterRow>
{
};

// Only the target is passed to the test for starter items, so an item's name or type cannot affect
// the answer.
TEST_P(StarterTarget, IsRecognisedByItsTargetAlone)
{
    const StarterRow &row = GetParam();
    // Must be in place before the starter targets are built and compared, as both calls below run
    // under this profile. It lasts until the end of the test.
    const platform::ScopedProfile profile(row.profile);
    QString target = row.target;
    // The home folder differs between machines, so it is filled in here: "~/Movies/../Pictures"
    // becomes a path below the real home.
    target.replace(QLatin1Char('~'), QDir::homePath());
    EXPECT_EQ(core::_is_seeded_default_item(target, core::_seeded_default_targets()), row.starter);
}

const auto kMac = PlatformProfile::mac;
const auto kLinux = PlatformProfile::linux;
const auto kWindows = PlatformProfile::windows;

// Under the mac profile, letter case matters for paths but not for "mac:trash", whose surrounding
// blanks are ignored as well. Paths are compared after dot steps and a trailing separator are
// resolved, so "~/Movies/../Pictures" equals "~/Pictures". The whole path must match: a file
// inside Documents is the user's. The Windows targets are recognised under the mac profile too,
// while the windows profile compares them in any case.
INSTANTIATE_TEST_SUITE_P(
    Rows, StarterTarget,
    ::testing::Values(
        StarterRow{"mac_trash_capitals_blanks", kMac, QStringLiteral("  MAC:TRASH "), true},
        StarterRow{"mac_computer_shell_text", kMac, QStringLiteral("explorer.exe shell:MyComputerFolder"), true},
        StarterRow{"mac_home_trailing_separator", kMac, QStringLiteral("~/"), true},
        StarterRow{"mac_movies_dotdot_pictures", kMac, QStringLiteral("~/Movies/../Pictures"), true},
        StarterRow{"mac_cmd_exact", kMac, QStringLiteral("C:\\Windows\\System32\\cmd.exe"), true},
        StarterRow{"mac_cmd_lower_case", kMac, QStringLiteral("c:\\windows\\system32\\cmd.exe"), false},
        StarterRow{"mac_documents_other_case", kMac, QStringLiteral("~/DOCUMENTS"), false},
        StarterRow{"mac_user_file", kMac, QStringLiteral("~/Documents/report.txt"), false},
        StarterRow{"blank_is_user_content", kMac, QStringLiteral("   "), false},
        StarterRow{"linux_documents", kLinux, QStringLiteral("~/Documents"), true},
        StarterRow{"linux_downloads", kLinux, QStringLiteral("~/Downloads/"), true},
        StarterRow{"linux_trash", kLinux, QStringLiteral("mac:trash"), true},
        StarterRow{"linux_web_link", kLinux, QStringLiteral("https://example.org"), false},
        StarterRow{"windows_cmd_any_case", kWindows, QStringLiteral("C:\\WINDOWS\\System32\\CMD.exe"), true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace KESTRUNE_TEST_FILE
