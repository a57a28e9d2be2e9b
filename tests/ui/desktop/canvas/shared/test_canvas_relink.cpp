// The canvas's two answers to a missing target that the icons hand over:
// the question about an uninstalled program, and the manual relink through
// a picker, against a real canvas and database.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/sync/target_sync.h"
#include "platform/native/process_launcher.h"
#include "base/profile.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/changes/file_change_ui.h"
#include "ui/import_trust.h"

#include "support/prompts/prompt_script.h"
#include "support/qt_printers.h"
#include "support/test_env.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <memory>
#include <optional>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using ui::PromptAnswer;
using ui::PromptKind;

namespace {

class CanvasRelink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The launcher is set for the whole process, so it is put in place before the canvas is
        // built and cleared again in TearDown.
        platform::native::set_process_launcher_api(m_launcher);
        // The temporary folder may be reached through a symbolic link. Resolving it first keeps
        // the paths built here equal to paths that the code under test has resolved.
        m_dir = QFileInfo(test::makeTempDir(QStringLiteral("relink"))).canonicalFilePath();
        m_db = std::make_shared<core::DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
        // The only target file the fixture creates. The Old folder used by the relink rows never
        // exists, which decides where their picker starts.
        test::writeFile(m_dir + QStringLiteral("/Found/Tool.command"), "#!/bin/sh\n");
    }
    void TearDown() override
    {
        m_canvas.reset();
        platform::native::set_process_launcher_api(nullptr);
    }

    // The canvas's own engine; the reference is valid only as long as m_canvas lives.
    core::VirtualEngine &engine() { return *m_canvas->engine(); }

    // Stores the item and opens a missing event for its target, whether or not a file is there.
    // The icons are not reloaded, as the tests hand the returned record straight to the icon
    // services.
    core::DesktopItem add(const QString &item_type, const QString &name, const QString &target)
    {
        const core::DesktopItem item =
            engine().add_desktop_item(*m_canvas->active_workspace().id, item_type, name, target);
        engine().record_file_change_event(QStringLiteral("missing"), target, QString(), QStringLiteral("Gone"),
                                          QString(), {}, {}, nullptr, /*is_resolved=*/false);
        return item;
    }
    // Reads the stored target, not the one in the given record. The row must still exist, because
    // the result of the lookup is used without a check.
    QString target_of(const core::DesktopItem &item) { return engine().get_desktop_item_by_id(*item.id)->target_path; }

    // Fixes the platform profile for the whole test, so the rules for programs and paths do not
    // change with the machine that runs it.
    platform::ScopedProfile m_profile{platform::PlatformProfile::linux};
    std::shared_ptr<platform::native::StandInProcessLauncher> m_launcher =
        std::make_shared<platform::native::StandInProcessLauncher>();
    QString m_dir;
    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<KestruneCanvas> m_canvas;
};

// ------------------------------------------------- the uninstalled program

TEST_F(CanvasRelink, TheUninstalledQuestionNamesTheProgramAsTextWithItsThreeButtons)
{
    test::PromptScript script;
    // An answer without a pick stands for closing the box without pressing a button.
    script->expect(PromptKind::Choice, PromptAnswer{});
    // The name contains markup on purpose: the question must show the tags as plain characters,
    // just as they were stored.
    const core::DesktopItem item = add(QStringLiteral("APP"), QStringLiteral("<b>Tool</b>"),
                                       m_dir + QStringLiteral("/Gone.app"));
    m_canvas->icon_services().handle_uninstalled_app_click(item);

    ASSERT_EQ(script->asked().size(), 1);
    const ui::AskedPrompt &box = script->asked()[0];
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_EQ(box.title, QStringLiteral("Program May Be Uninstalled"));
    EXPECT_EQ(box.text, QStringLiteral("<b>Tool</b> can't be found \u2014 it may have been uninstalled."));
    // Each entry is the button's label, a bar and the number of its role. The order matters too:
    // the rows below pick by position, 0 for Remove, 1 for Locate and 2 for Keep.
    EXPECT_EQ(box.choices, (QStringList{QStringLiteral("Remove icon|%1").arg(int(QMessageBox::DestructiveRole)),
                                        QStringLiteral("Locate\u2026|%1").arg(int(QMessageBox::ActionRole)),
                                        QStringLiteral("Keep|%1").arg(int(QMessageBox::AcceptRole))}));
    // Closed without a button: nothing changes.
    EXPECT_TRUE(engine().has_unresolved_missing_event(item.target_path));
    EXPECT_EQ(m_canvas->changes().file_notifier()->handled_events(), 0);
}

struct UninstalledRow
{
    const char *name;
    bool auto_remove;
    std::optional<int> choice;  // the button pressed; nothing: no box
    QStringList picked{};       // the picker's answer after "Locate…"
    // Whether the missing event is still unresolved after the click.
    bool history_open;
    // Whether the stored item carries a silenced path afterwards, which here only Keep brings
    // about.
    bool silenced;
    QString target_after;  // "$D" is the test folder; empty: unchanged
    // Events handled by the file notifier. It is 1 only for the automatic removal, as the user's
    // own choices do not go through the notifier.
    int notifier_events;
    bool removed = false;  // the item's row is gone afterwards
};

void PrintTo(const UninstalledRow &row, std::ostream *os)
{
    *os << row.name;
}

class UninstalledRows : public CanvasRelink, public ::testing::WithParamInterface<UninstalledRow>
{
};

TEST_P(UninstalledRows, DoWhatTheUserOrTheSettingChose)
{
    const UninstalledRow &row = GetParam();
    m_db->set_setting(QStringLiteral("auto_remove_uninstalled_apps"), row.auto_remove ? "true" : "false");
    test::PromptScript script;
    if (row.choice)
        script->expect(PromptKind::Choice, PromptAnswer::pick(*row.choice));
    // A list holding one empty string is not an empty list. The cancelled row uses it so that the
    // picker is still expected but returns no file.
    if (!row.picked.isEmpty())
        script->expect(PromptKind::OpenFile,
                       PromptAnswer::choose(QStringList{QString(row.picked[0]).replace(QStringLiteral("$D"), m_dir)}));
    const core::DesktopItem item = add(QStringLiteral("APP"), QStringLiteral("Tool"),
                                       m_dir + QStringLiteral("/Tool.command"));

    m_canvas->icon_services().handle_uninstalled_app_click(item);

    EXPECT_EQ(engine().has_unresolved_missing_event(item.target_path), row.history_open);
    const std::optional<core::DesktopItem> stored = engine().get_desktop_item_by_id(*item.id);
    // An ASSERT, because the checks after the removed branch read through the stored item and need
    // it to be there.
    ASSERT_EQ(!stored.has_value(), row.removed);
    // A removed item has no row left to inspect, so only the notifier count and the place of its
    // undo are checked.
    if (row.removed) {
        EXPECT_EQ(m_canvas->changes().file_notifier()->handled_events(), row.notifier_events);
        // An automatic removal keeps its undo in its history entry, not on
        // the canvas's stack.
        if (row.auto_remove)
            EXPECT_EQ(engine().list_file_change_events(1).value(0).kind, QStringLiteral("app_auto_removed"));
        else
            EXPECT_TRUE(m_canvas->undo().can_undo_workspace_action());
        return;
    }
    EXPECT_EQ(stored->missing_silenced_path.has_value(), row.silenced);
    // An empty value means the target from before the click. Otherwise $D is filled in, so
    // $D/Found/Tool.command becomes that file in the test folder.
    QString after = row.target_after.isEmpty() ? item.target_path : row.target_after;
    after.replace(QStringLiteral("$D"), m_dir);
    EXPECT_EQ(target_of(item), after);
    EXPECT_EQ(m_canvas->changes().file_notifier()->handled_events(), row.notifier_events);
}

// Remove, a finished Locate and Keep all close the missing event. A cancelled Locate leaves it
// open, so the program still counts as missing.
INSTANTIATE_TEST_SUITE_P(
    Rows, UninstalledRows,
    ::testing::Values(
        UninstalledRow{"automatic_removal_hands_over_without_asking", true, std::nullopt, {}, false, false, {}, 1,
                       true},
        UninstalledRow{"remove_closes_the_history_and_removes_the_item", false, 0, {}, false, false, {}, 0, true},
        UninstalledRow{"locate_relinks_through_the_file_picker", false, 1, {"$D/Found/Tool.command"}, false, false,
                       "$D/Found/Tool.command", 0},
        UninstalledRow{"locate_cancelled_changes_nothing", false, 1, {""}, true, false, {}, 0},
        UninstalledRow{"keep_silences_the_target_and_closes_its_history", false, 2, {}, false, true, {}, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// ----------------------------------------------------------- manual relink

struct LocateRow
{
    const char *name;
    QString old_path;  // "$D" is the test folder
    // A fallback id in here is only a placeholder, since the item does not exist yet when the
    // table is built.
    ui::desktop::RelinkOptions options;
    std::optional<PromptKind> picker;  // the picker expected, if any
    QString picked;
    // The expected return value. It tells that a relink was carried out, not that this item
    // changed: the last row returns true and leaves the item's target alone.
    bool relinked;
    QString target_after;  // the item's target afterwards
    QString start = QStringLiteral("~");  // the picker's folder; "~" is home
};

void PrintTo(const LocateRow &row, std::ostream *os)
{
    *os << row.name;
}

class LocateRows : public CanvasRelink, public ::testing::WithParamInterface<LocateRow>
{
};

TEST_P(LocateRows, RelinkToWhatThePickerGives)
{
    const LocateRow &row = GetParam();
    // Takes the text by value, because replace() changes it in place and the row's own strings are
    // const and must stay as they are.
    const auto expand = [this](QString text) { return text.replace(QStringLiteral("$D"), m_dir); };
    // The item always points to $D/Old/Tool.command, whatever old path the row asks to relink. The
    // Elsewhere rows use that difference to reach the case where no item matches.
    const core::DesktopItem item = add(QStringLiteral("FILE"), QStringLiteral("Tool"), expand("$D/Old/Tool.command"));
    test::PromptScript script;
    if (row.picker)
        script->expect(*row.picker, PromptAnswer::choose({expand(row.picked)}));
    // A copy, as the row is const; the placeholder is swapped for the id that the item has just
    // been given.
    ui::desktop::RelinkOptions options = row.options;
    if (options.fallback_item_id)
        options.fallback_item_id = item.id;

    EXPECT_EQ(m_canvas->icon_services().locate_and_relink_path(expand(row.old_path), options), row.relinked);

    EXPECT_EQ(target_of(item), expand(row.target_after));
    if (row.relinked) {
        // The picked path must be known as the program's own change, so that the target sync does
        // not take the relink for an outside one.
        EXPECT_TRUE(m_canvas->changes().target_sync()->is_self_change(expand(row.picked)));
        if (row.picker == PromptKind::OpenFile) {
            ASSERT_EQ(script->asked().size(), 1);
            EXPECT_EQ(script->asked()[0].title, QStringLiteral("Locate Moved or Renamed File"));
            // The old path's folder while it is there, else home.
            EXPECT_EQ(script->asked()[0].initial, row.start == QLatin1String("~") ? QDir::homePath() : expand(row.start));
        }
    }
}

// Builds the options for a row. An empty folder hint leaves the kind of picker to be worked out
// from the app hint and the suffix of the old path.
ui::desktop::RelinkOptions hints(std::optional<bool> folder, bool app, bool fallback = false)
{
    ui::desktop::RelinkOptions options;
    options.is_folder_hint = folder;
    options.is_app_hint = app;
    options.item_name = QStringLiteral("Tool");
    if (fallback)
        options.fallback_item_id = 0;  // replaced by the item's id
    return options;
}

// Relinking a folder also moves the items below it: from $D/Old to $D/Found, the item at
// $D/Old/Tool.command ends at $D/Found/Tool.command. Without a folder hint, $D/Old has no suffix
// and gets the folder picker, while $D/Old/Tool gets the file picker because of its app hint. An
// old path of blanks counts as empty and asks nothing, and a picked network share returns false
// with the item unchanged.
INSTANTIATE_TEST_SUITE_P(
    Rows, LocateRows,
    ::testing::Values(
        LocateRow{"empty_old_path_asks_nothing", "  ", hints(false, false), std::nullopt, "", false,
                  "$D/Old/Tool.command"},
        LocateRow{"file_picked", "$D/Old/Tool.command", hints(false, false), PromptKind::OpenFile,
                  "$D/Found/Tool.command", true, "$D/Found/Tool.command"},
        LocateRow{"folder_hint_picks_a_folder", "$D/Old", hints(true, false), PromptKind::ExistingFolder, "$D/Found",
                  true, "$D/Found/Tool.command"},
        LocateRow{"an_app_without_a_suffix_picks_a_file", "$D/Old/Tool", hints(std::nullopt, true, true),
                  PromptKind::OpenFile, "$D/Found/Tool.command", true, "$D/Found/Tool.command"},
        LocateRow{"no_hint_and_no_suffix_picks_a_folder", "$D/Old", hints(std::nullopt, false),
                  PromptKind::ExistingFolder, "$D/Found", true, "$D/Found/Tool.command"},
        LocateRow{"cancelled_picker", "$D/Old/Tool.command", hints(false, false), PromptKind::OpenFile, "", false,
                  "$D/Old/Tool.command"},
        LocateRow{"a_share_is_refused", "$D/Old/Tool.command", hints(false, false), PromptKind::OpenFile,
                  "//server/share/Tool.command", false, "$D/Old/Tool.command"},
        LocateRow{"no_item_of_the_old_path_takes_the_fallback_item", "$D/Elsewhere.command",
                  hints(false, false, true), PromptKind::OpenFile, "$D/Found/Tool.command", true,
                  "$D/Found/Tool.command", "$D"},
        LocateRow{"no_item_of_the_old_path_and_no_fallback", "$D/Elsewhere.command", hints(false, false),
                  PromptKind::OpenFile, "$D/Found/Tool.command", true, "$D/Old/Tool.command", "$D"}),
    [](const auto &info) { return std::string(info.param.name); });

// An imported script that the user has not agreed to run keeps its mark
// when the user relinks it by hand.
TEST_F(CanvasRelink, AManualRelinkCarriesTheUntrustedMark)
{
    const QString old_path = m_dir + QStringLiteral("/Old/Tool.command");
    const QString new_path = m_dir + QStringLiteral("/Found/Tool.command");
    add(QStringLiteral("FILE"), QStringLiteral("Tool"), old_path);
    // The setting is a JSON array of paths. It names the old path before the relink, so there is a
    // mark to carry over.
    m_db->set_setting(QString::fromLatin1(ui::IMPORTED_UNTRUSTED_TARGETS_KEY),
                      QStringLiteral("[\"%1\"]").arg(old_path));
    test::PromptScript script;
    script->expect(PromptKind::OpenFile, PromptAnswer::choose({new_path}));

    ASSERT_TRUE(m_canvas->icon_services().locate_and_relink_path(old_path, hints(false, false)));

    // The array holds just the new path: the entry is replaced, not added to, so no mark stays
    // behind for the old location.
    EXPECT_EQ(m_db->get_setting(QString::fromLatin1(ui::IMPORTED_UNTRUSTED_TARGETS_KEY)),
              QStringLiteral("[\"%1\"]").arg(new_path));
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
