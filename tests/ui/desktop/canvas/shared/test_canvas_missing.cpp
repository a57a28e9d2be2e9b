// The canvas's answers to targets that are gone for good, against a real
// canvas, database and files: the clean-up of a workspace's missing
// shortcuts, and what opening an uninstalled program's icon leads to beyond
// the one-click rows of the relink test.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "base/profile.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/canvas/shared/canvas_toast.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/desktop/changes/file_change_ui.h"

#include "support/prompts/prompt_script.h"
#include "support/qt_printers.h"
#include "support/worlds/seeded_workspaces.h"
#include "support/test_env.h"
#include "ui/desktop/canvas/empty_workspace_canvas.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTimer>

#include <memory>
#include <optional>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using ui::PromptAnswer;
using ui::PromptKind;

namespace {

// Checks what the canvas does about targets that no longer exist, with shortcuts and links made
// through the canvas's own engine. The clean-up tests store items and folder links, delete their
// files, run the clean-up and then compare the stored rows, the shown icons and the toast. The
// uninstalled-program tests store an icon with an open missing event, queue the user's answers in
// a prompt script and click the icon through the icon services. Engine writes bypass the canvas,
// so a test that needs the icons on screen beforehand reloads them itself.
class CanvasMissing : public test::EmptyWorkspaceCanvas
{
protected:
    CanvasMissing()
        : EmptyWorkspaceCanvas(QStringLiteral("canvas_missing"))
    {
    }

    // A file item of `workspace` whose file is deleted afterwards.
    core::DesktopItem add_gone_item(const QString &name, std::optional<qint64> workspace = std::nullopt)
    {
        // The file exists while the item is stored and goes only afterwards, so the row describes
        // a target that was once valid.
        test::writeFile(path(name), "x");
        const core::DesktopItem item =
            engine().add_desktop_item(workspace.value_or(m_workspace), QStringLiteral("FILE"), name, path(name));
        QFile::remove(path(name));
        return item;
    }

    // A virtual folder of the workspace with its icon, linking `present`
    // files that stay and `gone` files that are deleted afterwards.
    qint64 add_folder(const QString &name, int present, int gone)
    {
        const qint64 folder = *engine().create_virtual_folder(m_workspace, name).id;
        engine().add_desktop_item(m_workspace, QStringLiteral("VIRTUAL_FOLDER"), name,
                                  QStringLiteral("virtual://%1").arg(folder));
        // The files that stay come first. With Work, 1 present and 2 gone, the loop links
        // Work-0.txt to Work-2.txt and deletes the files for i = 1 and i = 2.
        for (int i = 0; i < present + gone; ++i) {
            const QString file = path(QStringLiteral("%1-%2.txt").arg(name).arg(i));
            test::writeFile(file, "x");
            // Linking comes before the deletion, so the link is made to a file that is there and
            // breaks afterwards.
            EXPECT_TRUE(engine().link_path_to_virtual_folder(folder, file));
            if (i >= present)
                QFile::remove(file);
        }
        return folder;
    }

    // Reads the stored rows, not the icons. Tests compare it with shown_names() to see that
    // database and canvas agree.
    QStringList item_names(std::optional<qint64> workspace = std::nullopt)
    {
        QStringList names;
        for (const core::DesktopItem &item : engine().get_desktop_items(workspace.value_or(m_workspace)))
            names << item.name;
        return names;
    }

    // The running hide timers of the toast, by interval.
    QList<int> toast_timeouts() const
    {
        QList<int> intervals;
        // The search covers all descendants of the toast widget, and stopped timers are skipped. A
        // result with a single entry therefore also proves that no second timer is running.
        for (const QTimer *timer : m_canvas->toasts().widget()->findChildren<QTimer *>()) {
            if (timer->isActive())
                intervals << timer->interval();
        }
        return intervals;
    }
};

// ------------------------------------------------------------- the clean-up

TEST_F(CanvasMissing, CleanUpCountsItemsAndFolderLinksInOneToast)
{
    add_gone_item(QStringLiteral("a.txt"));
    add_gone_item(QStringLiteral("b.txt"));
    // One link of Work survives and two break, while Home loses its only link. This tells apart a
    // folder that is thinned out from one that is emptied.
    const qint64 work = add_folder(QStringLiteral("Work"), 1, 2);
    const qint64 home = add_folder(QStringLiteral("Home"), 0, 1);
    // Never local targets: never removed.
    engine().add_desktop_item(m_workspace, QStringLiteral("LINK"), QStringLiteral("Site"),
                              QStringLiteral("https://example.com/"));
    // The target names this same workspace, so it is no local path, and the item has to survive
    // like the web link above.
    engine().add_desktop_item(m_workspace, QStringLiteral("VIRTUAL_WORKSPACE"), QStringLiteral("Other"),
                              QStringLiteral("workspace://%1").arg(m_workspace));
    // Another workspace's missing item stays.
    const qint64 other = *engine().create_workspace(QStringLiteral("Other")).id;
    add_gone_item(QStringLiteral("c.txt"), other);
    // The spy starts after the setup, so it counts only what the clean-up itself emits.
    QSignalSpy badge(m_canvas->changes().file_notifier(), &ui::desktop::FileChangeNotifier::history_changed);

    m_canvas->changes()._cleanup_missing_items_in_workspace();

    // Both folder icons stay, even that of Home, which has no links left: the clean-up removes
    // broken links from a folder but not the folder's item.
    EXPECT_EQ(item_names(), (QStringList{QStringLiteral("Work"), QStringLiteral("Home"), QStringLiteral("Site"),
                                         QStringLiteral("Other")}));
    EXPECT_EQ(shown_names(), item_names());
    EXPECT_EQ(engine().get_files_in_virtual_folder(work).size(), 1);
    EXPECT_TRUE(engine().get_files_in_virtual_folder(home).isEmpty());
    EXPECT_EQ(item_names(other), QStringList{QStringLiteral("c.txt")});
    // One signal for the whole run, not one for each of the removed shortcuts.
    EXPECT_EQ(badge.count(), 1);
    // The count adds up items and links: 2 files (a.txt, b.txt), 2 links of Work and 1 link of
    // Home make 5. The missing c.txt of the other workspace is not in it.
    EXPECT_EQ(m_canvas->toasts().text(), QStringLiteral("Cleaned Up Missing Shortcuts\nRemoved 5 broken shortcut(s)."));
    EXPECT_EQ(m_canvas->toasts().widget()->severity(), QStringLiteral("info"));
    EXPECT_EQ(toast_timeouts(), QList<int>{5000});
}

TEST_F(CanvasMissing, CleanUpWithNothingMissingReloadsAndRecountsWithoutAToast)
{
    add_folder(QStringLiteral("Work"), 2, 0);
    // The icon is loaded under its old name first. Without this the canvas would have nothing
    // outdated to show, and the check for the new name would prove less.
    m_canvas->load_workspace_icons();
    // Renamed behind the canvas's back: only a reload shows the new name.
    engine().update_desktop_item(*engine().get_desktop_items(m_workspace).value(0).id, QStringLiteral("Renamed"));
    QSignalSpy badge(m_canvas->changes().file_notifier(), &ui::desktop::FileChangeNotifier::history_changed);

    m_canvas->changes()._cleanup_missing_items_in_workspace();

    EXPECT_EQ(shown_names(), QStringList{QStringLiteral("Renamed")});
    // The history signal comes even though nothing was removed, so whatever listens to it is
    // refreshed by every such run.
    EXPECT_EQ(badge.count(), 1);
    EXPECT_TRUE(m_canvas->toasts().text().isEmpty());
}

// ---------------------------------------------------- the uninstalled program

class Uninstalled : public CanvasMissing
{
protected:
    // Stores an app item whose target file is never created, together with an open uninstall event
    // for the same path. The returned record is a snapshot: later changes to the stored row do not
    // reach it, which the tests below rely on.
    core::DesktopItem add_program()
    {
        const core::DesktopItem item = engine().add_desktop_item(m_workspace, QStringLiteral("APP"),
                                                                 QStringLiteral("Tool"), path(QStringLiteral("Apps/Tool")));
        // The event is filed under the target path, and has_unresolved_missing_event() is later
        // asked with that same path. It has to start unresolved, or the checks that a choice
        // closes it would pass without any effect.
        engine().record_file_change_event(QStringLiteral("app_uninstalled"), item.target_path, QString(),
                                          QStringLiteral("Gone"), QString(), {}, {}, nullptr, /*is_resolved=*/false);
        m_canvas->load_workspace_icons();
        return item;
    }
};

// Positions of the buttons in the question box, counted from 0. PromptAnswer::pick() takes such a
// position, so the values must follow the order in which the box adds its buttons.
enum Button { RemoveIcon = 0, Locate = 1, Keep = 2 };

TEST_F(Uninstalled, KeepSilencesTheNoticesButTheIconAsksAgain)
{
    const core::DesktopItem item = add_program();
    QSignalSpy badge(m_canvas->changes().file_notifier(), &ui::desktop::FileChangeNotifier::history_changed);
    test::PromptScript script;
    // Two answers are queued because both clicks have to ask. If the first Keep also silenced the
    // icon, only one question would be recorded below.
    script->expect(PromptKind::Choice, PromptAnswer::pick(Keep));
    script->expect(PromptKind::Choice, PromptAnswer::pick(Keep));

    m_canvas->icon_services().handle_uninstalled_app_click(item);
    // Keep has two stored effects: the target is marked silenced and its missing event is closed.
    // The icon stays in place.
    EXPECT_TRUE(engine().get_item_locations(item.target_path).silenced);
    EXPECT_FALSE(engine().has_unresolved_missing_event(item.target_path));
    EXPECT_EQ(badge.count(), 1);
    m_canvas->icon_services().handle_uninstalled_app_click(item);

    EXPECT_EQ(script->asked().size(), 2);
    EXPECT_EQ(shown_names(), QStringList{QStringLiteral("Tool")});
}

// With automatic removal on, a program the user chose to keep is handed to
// the notifier, which leaves it alone: no question, no change, no toast.
TEST_F(Uninstalled, AutomaticRemovalOfAKeptProgramShowsNothing)
{
    const core::DesktopItem item = add_program();
    // The silence mark is stored before the click, so the automatic path already finds the user's
    // earlier decision.
    engine().silence_missing_item(item.target_path);
    m_db->set_setting(QStringLiteral("auto_remove_uninstalled_apps"), QStringLiteral("true"));
    // No answer is queued. The script is there to record a question, should one be asked.
    test::PromptScript script;

    m_canvas->icon_services().handle_uninstalled_app_click(item);

    EXPECT_TRUE(script->asked().isEmpty());
    EXPECT_EQ(item_names(), QStringList{QStringLiteral("Tool")});
    EXPECT_TRUE(m_canvas->toasts().text().isEmpty());
}

TEST_F(Uninstalled, RemoveIconIsUndoneByTheCanvasUndo)
{
    const core::DesktopItem item = add_program();
    test::PromptScript script;
    script->expect(PromptKind::Choice, PromptAnswer::pick(RemoveIcon));

    m_canvas->icon_services().handle_uninstalled_app_click(item);
    // Stops here if the icon was not removed, since the undo below would then have nothing to
    // bring back.
    ASSERT_TRUE(item_names().isEmpty());
    EXPECT_FALSE(engine().has_unresolved_missing_event(item.target_path));
    ASSERT_TRUE(m_canvas->undo().undo_last_workspace_action());

    // The undo has to restore the stored row and the icon on the canvas, so both are checked.
    EXPECT_EQ(item_names(), QStringList{QStringLiteral("Tool")});
    EXPECT_EQ(shown_names(), QStringList{QStringLiteral("Tool")});
}

// The icon's record was read when it was opened; meanwhile its stored
// target changed, so the relink by path changes nothing and the clicked
// item takes the pick through its id.
TEST_F(Uninstalled, LocateShowsTheFilePickerAndRelinksTheClickedItemById)
{
    const core::DesktopItem item = add_program();
    // Only the stored row moves to Apps/Tool-moved. The local item still says Apps/Tool, so a
    // search for that path finds no row and only the id leads to the right one.
    engine().update_desktop_item(*item.id, std::nullopt, path(QStringLiteral("Apps/Tool-moved")));
    test::writeFile(path(QStringLiteral("Found/Tool")), "#!/bin/sh\n");
    test::PromptScript script;
    script->expect(PromptKind::Choice, PromptAnswer::pick(Locate));
    script->expect(PromptKind::OpenFile, PromptAnswer::choose({path(QStringLiteral("Found/Tool"))}));

    m_canvas->icon_services().handle_uninstalled_app_click(item);

    // Read again from the database, because the local item is the old snapshot and cannot show the
    // relink.
    const std::optional<core::DesktopItem> stored = engine().get_desktop_item_by_id(*item.id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->target_path, path(QStringLiteral("Found/Tool")));
    EXPECT_EQ(stored->name, QStringLiteral("Tool"));
}

// A record without an id (never stored): Remove does nothing, Locate still
// relinks by path.
TEST_F(Uninstalled, AnItemWithoutAnIdIsRemovedNowhereButStillLocated)
{
    const core::DesktopItem stored = add_program();
    // The copy loses its id while the original keeps it, as the final check needs the id to find
    // the row.
    core::DesktopItem item = stored;
    item.id.reset();
    test::writeFile(path(QStringLiteral("Found/Tool")), "#!/bin/sh\n");
    test::PromptScript script;
    // Answers are used in order: the first click takes Remove, the second takes Locate and then
    // the file picker's answer.
    script->expect(PromptKind::Choice, PromptAnswer::pick(RemoveIcon));
    script->expect(PromptKind::Choice, PromptAnswer::pick(Locate));
    script->expect(PromptKind::OpenFile, PromptAnswer::choose({path(QStringLiteral("Found/Tool"))}));

    m_canvas->icon_services().handle_uninstalled_app_click(item);
    EXPECT_EQ(item_names(), QStringList{QStringLiteral("Tool")});
    // Without an id the removal stops before it closes the event, unlike the removal of a stored
    // item, which closes it.
    EXPECT_TRUE(engine().has_unresolved_missing_event(item.target_path));
    m_canvas->icon_services().handle_uninstalled_app_click(item);

    EXPECT_EQ(engine().get_desktop_item_by_id(*stored.id)->target_path, path(QStringLiteral("Found/Tool")));
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
