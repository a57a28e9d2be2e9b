// The canvas's per-workspace undo: the stack limit, one stack per
// workspace, the menu labels, and undoing removals (virtual folders with
// their sub-folders included), moves and renames against a real database.

#include "support/worlds/canvas_items_fixture.h"
#include "support/prompts/prompt_script.h"
#include "support/qt_printers.h"
#include "ui/prompts.h"
#include "ui/styles/palette.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <ostream>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using ui::PromptAnswer;
using ui::PromptKind;
using UndoEntry = KestruneCanvas::UndoEntry;
using core::DesktopItem;

namespace {

// Drives the canvas's undo from both ends: some tests go through the removal and recording calls
// that push entries, others push hand-made entries, and then undo_last_workspace_action is called.
// Results are read back from the database, the icon widgets and the toast, so a restored row that
// the canvas does not show would fail too. The fixture's helpers look up stacks and folders by
// workspace and name, because ids can change when something is restored. Two parameterised suites
// cover the labels and the entries that undo to nothing, and a further fixture adds a nested
// folder tree. Icons have to be loaded after rows are added through the engine and before they are
// selected.
class CanvasUndo : public test::CanvasItemsFixture
{
protected:
    // Without an argument this reads the fixture's own workspace, whichever one is active. The
    // result refers to the live list inside the canvas, so call it again after a push or an undo
    // and do not hold on to it.
    const QList<UndoEntry> &stack(std::optional<qint64> workspace = std::nullopt) const
    {
        // Static, because the function returns a reference and a workspace without an entry in the
        // map has no list to refer to.
        static const QList<UndoEntry> none;
        const auto &stacks = m_canvas->undo()._undo_stacks();
        const auto found = stacks.find(workspace.value_or(m_workspace));
        return found == stacks.end() ? none : found->second;
    }

    // The hide timer of the toast on show (its one timer).
    int toast_timeout() const
    {
        const QList<QTimer *> timers = m_canvas->toasts().widget()->findChildren<QTimer *>();
        // Gives -1 when there is not exactly one timer or it is not running, so a toast that is
        // not counting down fails the comparison with a real interval.
        return timers.size() == 1 && timers.constFirst()->isActive() ? timers.constFirst()->interval() : -1;
    }

    // Folders that come back from an undo can have another id, so tests find them by name. The
    // first match in the fixture's workspace wins, and nullopt means that none has the name.
    std::optional<qint64> folder_named(const QString &name) const
    {
        for (const core::VirtualFolder &folder : engine().get_virtual_folders(m_workspace)) {
            if (folder.name == name)
                return folder.id;
        }
        return std::nullopt;
    }

    // Removes the item through its icon's deleted signal path, answering the
    // folder question with Yes when one is expected.
    void remove_item(const DesktopItem &item, bool asks)
    {
        // The answer has to be in place before the removal starts, since the question is asked
        // while that call runs. The script lives until the function returns.
        test::PromptScript script;
        if (asks)
            script->expect(PromptKind::Question, PromptAnswer::press(QMessageBox::Yes));
        m_canvas->removal()._on_item_deleted(*item.id);
    }
};

TEST_F(CanvasUndo, ThirtyOnePushesKeepTheNewestThirtyAndEachUndoTakesOne)
{
    const DesktopItem item = add_file(QStringLiteral("a.txt"));
    // The index serves as both x and y, so a position tells which push it came from: push 0 holds
    // (0, 0) and push 30 holds (30, 30).
    for (int index = 0; index < 31; ++index)
        m_canvas->icon_services()._record_move_undo({{*item.id, index, index}});
    ASSERT_EQ(stack().size(), 30);
    // With 31 pushes and room for 30, push 0 falls off the bottom and push 1 becomes the first in
    // the list.
    EXPECT_EQ(stack().constFirst().moves, QList<UndoEntry::Move>{UndoEntry::Move(*item.id, 1, 1)});

    // Undo runs from the newest entry to the oldest, writing (30, 30) first and (1, 1) last. The
    // item still exists, so each of the thirty calls has something to restore and returns true.
    for (int index = 0; index < 30; ++index)
        ASSERT_TRUE(m_canvas->undo().undo_last_workspace_action()) << "undo " << index;
    // The oldest kept entry was the last undone: the first push is gone.
    const DesktopItem after = *engine().get_desktop_item_by_id(*item.id);
    EXPECT_EQ(QPoint(int(after.pos_x), int(after.pos_y)), QPoint(1, 1));
    EXPECT_FALSE(m_canvas->undo().can_undo_workspace_action());
    EXPECT_FALSE(m_canvas->undo().undo_last_workspace_action());
}

TEST_F(CanvasUndo, EachWorkspaceHasItsOwnStack)
{
    const DesktopItem item = add_file(QStringLiteral("a.txt"));
    const qint64 other = other_workspace();
    m_canvas->show();
    // The item is not moved here. The entry alone carries the position that the undo will write.
    m_canvas->icon_services()._record_move_undo({{*item.id, 300, 300}});

    m_canvas->switch_workspace(other);
    ASSERT_EQ(m_canvas->active_workspace().id, other);
    // Called without a workspace, these methods answer for the active one. Its stack is empty
    // although the first workspace holds an entry, and the calls with an explicit id below still
    // see that entry.
    EXPECT_FALSE(m_canvas->undo().can_undo_workspace_action());
    EXPECT_EQ(m_canvas->undo().get_undo_action_label(), QStringLiteral("Undo"));
    EXPECT_TRUE(m_canvas->undo().can_undo_workspace_action(m_workspace));
    EXPECT_EQ(m_canvas->undo().get_undo_action_label(m_workspace), QStringLiteral("Undo Move"));
    // An empty active stack must not fall through to another workspace's entry, which would move
    // icons the user cannot see. The size check that follows confirms that the move is still
    // waiting.
    EXPECT_FALSE(m_canvas->undo().undo_last_workspace_action());
    EXPECT_EQ(stack(m_workspace).size(), 1);

    // Pushed while the other workspace is active: that one's stack.
    m_canvas->icon_services()._record_rename_undo(1, QStringLiteral("Old"), QStringLiteral("New"));
    EXPECT_EQ(stack(other).size(), 1);

    m_canvas->switch_workspace(m_workspace);
    ASSERT_EQ(m_canvas->active_workspace().id, m_workspace);
    // The rename was pushed later but lies on the other stack, so the move is what gets undone
    // here, and the other stack keeps its one entry.
    EXPECT_TRUE(m_canvas->undo().undo_last_workspace_action());
    const DesktopItem after = *engine().get_desktop_item_by_id(*item.id);
    EXPECT_EQ(QPoint(int(after.pos_x), int(after.pos_y)), QPoint(300, 300));
    EXPECT_EQ(stack(other).size(), 1);
}

TEST_F(CanvasUndo, AnEntryWithoutAWorkspaceIsDropped)
{
    m_canvas->undo()._push_undo_entry(std::nullopt, UndoEntry::move_items({{1, 2, 3}}));
    // Looks at the whole map and not at stack(), which would show an empty list even if the entry
    // had been filed under some other key.
    EXPECT_TRUE(m_canvas->undo()._undo_stacks().empty());
    EXPECT_FALSE(m_canvas->undo().can_undo_workspace_action());
    EXPECT_FALSE(m_canvas->undo().undo_last_workspace_action());
    EXPECT_EQ(m_canvas->toasts().text(), QString());
}

struct LabelRow
{
    // Doubles as the suffix of the test's name, where GoogleTest accepts letters, digits and
    // underscores only and wants no duplicates within the suite.
    const char *name;
    std::function<std::optional<UndoEntry>()> entry; // nothing: an empty stack
    QString label;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// row type. Failures then show the row's name and not a dump of its bytes.
void PrintTo(const LabelRow &row, std::ostream *os)
{
    *os << row.name;
}

class CanvasUndoLabel : public CanvasUndo, public ::testing::WithParamInterface<LabelRow>
{
};

// A move is pushed below the row's entry, so a label taken from the bottom of the stack would read
// "Undo Move" and fail the rows that expect something else.
TEST_P(CanvasUndoLabel, NamesTheNewestEntry)
{
    // A row that returns nullopt pushes neither entry, which leaves the stack empty for the label
    // call.
    if (const std::optional<UndoEntry> entry = GetParam().entry()) {
        m_canvas->undo()._push_undo_entry(m_workspace, UndoEntry::move_items({{1, 2, 3}}));
        m_canvas->undo()._push_undo_entry(m_workspace, *entry);
    }
    EXPECT_EQ(m_canvas->undo().get_undo_action_label(), GetParam().label);
}

// Sets nothing but the name, which is enough for an entry that is only labelled and not undone.
// The id stays unset.
DesktopItem named(const QString &name)
{
    DesktopItem item;
    item.name = name;
    return item;
}

// One removed item is quoted by name, while three are given as a count. A rename shows the new
// name, the one the user sees at that moment. An unknown kind and an empty stack share the bare
// "Undo", so the label alone does not tell whether there is anything to undo.
INSTANTIATE_TEST_SUITE_P(
    Rows, CanvasUndoLabel,
    ::testing::Values(
        LabelRow{"one_removed_item",
                 [] { return UndoEntry::delete_items({named(QStringLiteral("Report"))}, {}); },
                 QStringLiteral("Undo Remove 'Report'")},
        LabelRow{"three_removed_items",
                 [] {
                     return UndoEntry::delete_items(
                         {named(QStringLiteral("a")), named(QStringLiteral("b")), named(QStringLiteral("c"))}, {});
                 },
                 QStringLiteral("Undo Remove 3 Items")},
        LabelRow{"a_move", [] { return UndoEntry::move_items({{4, 5, 6}}); }, QStringLiteral("Undo Move")},
        LabelRow{"a_rename",
                 [] { return UndoEntry::rename_item(1, std::nullopt, QStringLiteral("Old"), QStringLiteral("New")); },
                 QStringLiteral("Undo Rename 'New'")},
        LabelRow{"another_kind",
                 [] {
                     UndoEntry entry;
                     entry.kind = QStringLiteral("something_else");
                     return entry;
                 },
                 QStringLiteral("Undo")},
        LabelRow{"an_empty_stack", [] { return std::optional<UndoEntry>(); }, QStringLiteral("Undo")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CanvasUndo, ARemovalWithOneItemThatCannotComeBackNamesTheOneThatDid)
{
    const DesktopItem kept = add_file(QStringLiteral("Kept.txt"));
    const DesktopItem lost = add_file(QStringLiteral("Lost.txt"));
    // The rows have to be gone before the combined entry is undone, so that the restore really
    // inserts them. Each call pushes an entry of its own, hence the two counted below.
    for (const DesktopItem &item : {kept, lost})
        m_canvas->removal()._on_item_deleted(*item.id);
    ASSERT_EQ(stack().size(), 2);
    // The database takes the row and drops it again at once: the restore
    // reads nothing back.
    m_db->transaction([](core::Connection &conn) {
        // Created after the removals, so it acts on the insert made by the undo. The WHEN clause
        // leaves Kept.txt alone: the insert of Lost.txt succeeds, but no row is there afterwards.
        conn.execute(QStringLiteral("CREATE TRIGGER refuse_lost AFTER INSERT ON workspace_desktop_items "
                                    "WHEN NEW.name = 'Lost.txt' BEGIN "
                                    "DELETE FROM workspace_desktop_items WHERE id = NEW.id; END"));
    });
    UndoEntry both = UndoEntry::delete_items({kept, lost}, {});
    // Lies on top of the two single removals, so it is the one undone. It lists two items of which
    // one can return, which should give the wording for a single item and not "Restored 2 items."
    m_canvas->undo()._push_undo_entry(m_workspace, both);

    EXPECT_TRUE(m_canvas->undo().undo_last_workspace_action());

    EXPECT_EQ(m_canvas->toasts().text(), QStringLiteral("Undone\nRestored 'Kept.txt'."));
    // In milliseconds, and it also shows that the timer is running, since a stopped one would give
    // -1.
    EXPECT_EQ(toast_timeout(), 2500);
    EXPECT_EQ(item_names(), QStringList{QStringLiteral("Kept.txt")});
    ASSERT_EQ(m_canvas->_icon_widgets().size(), 1);
    EXPECT_EQ(m_canvas->_icon_widgets().constFirst()->item().name, QStringLiteral("Kept.txt"));
}

TEST_F(CanvasUndo, ARemovalOfSeveralItemsComesBackWithTheirFields)
{
    const DesktopItem a = add_file(QStringLiteral("a.txt"));
    const DesktopItem b = add_file(QStringLiteral("b.txt"));
    // The files were added as rows, and selecting needs their widgets, so the icons are loaded
    // first.
    m_canvas->load_workspace_icons();
    icon_of(*a.id)->set_selected(true);
    icon_of(*b.id)->set_selected(true);
    m_canvas->icon_services().delete_selected_icons();
    ASSERT_TRUE(item_names().isEmpty());

    // One call brings both items back, because deleting a selection is recorded as a single entry.
    EXPECT_TRUE(m_canvas->undo().undo_last_workspace_action());

    EXPECT_EQ(m_canvas->toasts().text(), QStringLiteral("Undone\nRestored 2 items."));
    const QList<DesktopItem> back = engine().get_desktop_items(m_workspace);
    ASSERT_EQ(back.size(), 2);
    // Compares by position in the list, so the items also have to come back in the order a.txt,
    // b.txt.
    for (int index = 0; index < 2; ++index) {
        const DesktopItem &before = index == 0 ? a : b;
        // A restored item is a new row with a new id, while item_uuid stays the same. Code that
        // must recognise an item across an undo cannot go by the id.
        EXPECT_NE(back.at(index).id, before.id);
        EXPECT_EQ(back.at(index).name, before.name);
        EXPECT_EQ(back.at(index).target_path, before.target_path);
        EXPECT_EQ(back.at(index).item_uuid, before.item_uuid);
        EXPECT_EQ(QPoint(int(back.at(index).pos_x), int(back.at(index).pos_y)),
                  QPoint(int(before.pos_x), int(before.pos_y)));
    }
}

TEST_F(CanvasUndo, AFolderWhoseOldIdWasTakenComesBackUnderANewOne)
{
    const DesktopItem shortcut = add_folder(QStringLiteral("Projects"));
    const qint64 old_id = folder_of(shortcut);
    remove_item(shortcut, true);
    ASSERT_FALSE(engine().get_virtual_folder(old_id).has_value());
    m_db->transaction([&](core::Connection &conn) {
        // Takes the freed id for an unrelated folder, so the undo cannot put Projects back under
        // it.
        conn.execute(QStringLiteral("INSERT INTO virtual_folders (id, workspace_id, name) VALUES (?, ?, 'Squatter')"),
                     {old_id, m_workspace});
    });

    EXPECT_TRUE(m_canvas->undo().undo_last_workspace_action());

    const std::optional<qint64> back = folder_named(QStringLiteral("Projects"));
    ASSERT_TRUE(back.has_value());
    EXPECT_NE(*back, old_id);
    const QList<DesktopItem> items = engine().get_desktop_items(m_workspace);
    ASSERT_EQ(items.size(), 1);
    // The shortcut's target contains the folder's id, so it has to be rewritten to the new one.
    // With the old target the restored icon would lead to Squatter.
    EXPECT_EQ(items.constFirst().target_path, QStringLiteral("virtual://%1").arg(*back));
    // The folder that took the id must come through the undo unchanged.
    EXPECT_EQ(engine().get_virtual_folder(old_id)->name, QStringLiteral("Squatter"));
    EXPECT_EQ(m_canvas->toasts().text(), QStringLiteral("Undone\nRestored 'Projects'."));
}

// Projects with its sub-folder Clients (one link, a shortcut in another
// workspace) and Clients' own sub-folder Archive.
class CanvasUndoSubtree : public CanvasUndo
{
protected:
    void SetUp() override
    {
        // Comes first, because the lines below use the engine, the workspace and the canvas that
        // the base fixture prepares.
        CanvasUndo::SetUp();
        m_projects = add_folder(QStringLiteral("Projects"));
        m_clients = *engine().create_virtual_folder(m_workspace, QStringLiteral("Clients"), folder_of(m_projects)).id;
        m_archive = *engine().create_virtual_folder(m_workspace, QStringLiteral("Archive"), m_clients).id;
        const QString linked = QDir(m_dir).filePath(QStringLiteral("brief.txt"));
        test::writeFile(linked, "x");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
        // half-built tree.
        ASSERT_TRUE(engine().link_path_to_virtual_folder(m_clients, linked).has_value());
        // Points at Clients from another workspace. Removing Projects has to take this shortcut
        // along, and the undo has to bring it back there with the target that is right by then.
        add_shortcut(m_clients, QStringLiteral("Clients"), other_workspace());
        m_canvas->load_workspace_icons();
    }

    // Finds the three folders by name and checks how they hang together by their present ids, so
    // it holds whether or not the ids changed. A failed ASSERT ends this helper but not the test
    // that called it.
    void expect_tree_back()
    {
        const std::optional<qint64> projects = folder_named(QStringLiteral("Projects"));
        const std::optional<qint64> clients = folder_named(QStringLiteral("Clients"));
        const std::optional<qint64> archive = folder_named(QStringLiteral("Archive"));
        ASSERT_TRUE(projects && clients && archive);
        EXPECT_EQ(engine().get_virtual_folder(*clients)->parent_id, projects);
        // Archive has to hang under Clients again and not directly under Projects, so the restore
        // must set each parent to the id its folder has now.
        EXPECT_EQ(engine().get_virtual_folder(*archive)->parent_id, clients);
        ASSERT_EQ(engine().get_files_in_virtual_folder(*clients).size(), 1);
        EXPECT_EQ(engine().get_files_in_virtual_folder(*clients).constFirst().filename, QStringLiteral("brief.txt"));
        const QList<DesktopItem> elsewhere = engine().get_desktop_items(other_workspace());
        ASSERT_EQ(elsewhere.size(), 1);
        EXPECT_EQ(elsewhere.constFirst().target_path, QStringLiteral("virtual://%1").arg(*clients));
    }

    // The targets of the workspace's items, sorted.
    QStringList shortcut_targets() const
    {
        QStringList targets;
        for (const DesktopItem &item : engine().get_desktop_items(m_workspace))
            targets << item.target_path;
        // Sorted here and in targets_of, so the comparison does not depend on the order in which
        // the items were restored.
        targets.sort();
        return targets;
    }

    QStringList targets_of(const QStringList &folder_names) const
    {
        QStringList targets;
        for (const QString &name : folder_names)
            targets << QStringLiteral("virtual://%1").arg(folder_named(name).value_or(-1));
        targets.sort();
        return targets;
    }

    // This is the shortcut on the desktop, while the two members below are folder ids. The folder
    // behind it is folder_of(m_projects).
    DesktopItem m_projects;
    qint64 m_clients = 0;
    qint64 m_archive = 0;
};

TEST_F(CanvasUndoSubtree, UndoingTheFoldersRemovalBringsBackItsSubFoldersAndTheirLinks)
{
    remove_item(m_projects, true);
    // Removing the one shortcut deletes Projects, Clients and Archive together, so this list must
    // be empty before the undo has anything to prove.
    ASSERT_TRUE(engine().get_virtual_folders(m_workspace).isEmpty());
    ASSERT_TRUE(item_names(other_workspace()).isEmpty());

    EXPECT_TRUE(m_canvas->undo().undo_last_workspace_action());

    expect_tree_back();
    // Clients and Archive had no shortcut in this workspace before the removal, so the undo must
    // not make icons for them.
    EXPECT_EQ(item_names(), QStringList{QStringLiteral("Projects")});
    EXPECT_EQ(m_canvas->toasts().text(), QStringLiteral("Undone\nRestored 'Projects'."));
}

TEST_F(CanvasUndoSubtree, AFolderAndItsSubFolderRemovedTogetherComeBackOnceInTheirPlaces)
{
    const DesktopItem archive = add_shortcut(m_archive, QStringLiteral("Archive"));
    m_canvas->load_workspace_icons();
    icon_of(*m_projects.id)->set_selected(true);
    icon_of(*archive.id)->set_selected(true);
    test::PromptScript script;
    // One question covers the whole selection, although two folder shortcuts are being removed.
    script->expect(PromptKind::Question, PromptAnswer::press(QMessageBox::Yes));
    m_canvas->icon_services().delete_selected_icons();
    ASSERT_TRUE(engine().get_virtual_folders(m_workspace).isEmpty());

    EXPECT_TRUE(m_canvas->undo().undo_last_workspace_action());

    expect_tree_back();
    // A sub-folder restored both with its parent and for its own shortcut would make this four.
    EXPECT_EQ(engine().get_virtual_folders(m_workspace).size(), 3);
    EXPECT_EQ(shortcut_targets(), targets_of({QStringLiteral("Archive"), QStringLiteral("Projects")}));
    // Deleting Projects took Archive's shortcut along before the loop
    // reached it: the entry holds Projects alone, the subtree the rest.
    EXPECT_EQ(m_canvas->toasts().text(), QStringLiteral("Undone\nRestored 'Projects'."));
}

TEST_F(CanvasUndoSubtree, ASubFolderShortcutRemovedBeforeItsParentComesBackOnce)
{
    // Archive's shortcut made before Projects' (icons go by id), so the
    // loop removes it itself before Projects' deletion could take it: it is
    // one of the entry's items and also lies in the captured subtree.
    const DesktopItem archive = add_shortcut(m_archive, QStringLiteral("Archive"));
    const DesktopItem projects = add_shortcut(folder_of(m_projects), QStringLiteral("Projects"));
    // Drops the first Projects shortcut, which has a lower id than Archive's. The one added above
    // points at the same folder and now comes after Archive's. Deleting through the engine also
    // keeps this step off the undo stack.
    engine().delete_desktop_item(*m_projects.id);
    m_canvas->load_workspace_icons();
    icon_of(*archive.id)->set_selected(true);
    icon_of(*projects.id)->set_selected(true);
    test::PromptScript script;
    script->expect(PromptKind::Question, PromptAnswer::press(QMessageBox::Yes));
    m_canvas->icon_services().delete_selected_icons();
    ASSERT_EQ(stack().size(), 1);
    // Both shortcuts are items of the entry here, whereas in the test above Projects stood alone.
    // That is why the toast now counts two.
    ASSERT_EQ(stack().constFirst().items.size(), 2);

    EXPECT_TRUE(m_canvas->undo().undo_last_workspace_action());

    expect_tree_back();
    EXPECT_EQ(shortcut_targets(), targets_of({QStringLiteral("Archive"), QStringLiteral("Projects")}));
    EXPECT_EQ(m_canvas->toasts().text(), QStringLiteral("Undone\nRestored 2 items."));
}

// Entries whose rows are gone, or that name nothing: consumed, and neither
// reloaded nor confirmed.
struct NothingRow
{
    const char *name;
    // Builds the entry; `removed` is the id of an item removed since.
    std::function<UndoEntry(qint64 removed, qint64 removed_folder)> entry;
};

void PrintTo(const NothingRow &row, std::ostream *os)
{
    *os << row.name;
}

class CanvasUndoNothing : public CanvasUndo, public ::testing::WithParamInterface<NothingRow>
{
};

// An undo that restores nothing returns false and still uses up its entry. Otherwise a dead entry
// would stay on top and block the older ones.
TEST_P(CanvasUndoNothing, IsConsumedWithoutReloadOrToast)
{
    const DesktopItem gone = add_folder(QStringLiteral("Gone"));
    const qint64 gone_folder = folder_of(gone);
    // Gives the canvas an icon that has no part in the entry, so that a reload can be noticed.
    add_file(QStringLiteral("stays.txt"));
    remove_item(gone, true);
    // Counted before the push. The removal of Gone left an entry that must still be there
    // afterwards: the undo may not go on to the next entry when the top one does nothing.
    const qsizetype below = stack().size();
    m_canvas->undo()._push_undo_entry(m_workspace, GetParam().entry(*gone.id, gone_folder));
    ASSERT_EQ(m_canvas->_icon_widgets().size(), 1);
    // A reload builds new icon widgets, so finding the same one later means that none took place.
    // QPointer turns null when its object is destroyed, so a new icon at a reused address cannot
    // pass for the old one.
    QPointer<test::CanvasItemsFixture::Icon> icon = m_canvas->_icon_widgets().constFirst();
    // Puts away whatever toast is still up, so that the empty text checked below speaks for the
    // undo alone.
    m_canvas->toasts().widget()->hide();

    EXPECT_FALSE(m_canvas->undo().undo_last_workspace_action());

    EXPECT_EQ(stack().size(), below);
    EXPECT_EQ(m_canvas->toasts().text(), QString());
    ASSERT_EQ(m_canvas->_icon_widgets().size(), 1);
    EXPECT_EQ(m_canvas->_icon_widgets().constFirst(), icon.data()) << "the canvas was reloaded";
    // If the undo had gone on to the removal below, Gone would be listed here as well.
    EXPECT_EQ(item_names(), QStringList{QStringLiteral("stays.txt")});
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CanvasUndoNothing,
    ::testing::Values(
        NothingRow{"a_move_of_a_removed_item", [](qint64 removed, qint64) { return UndoEntry::move_items({{removed, 5, 5}}); }},
        NothingRow{"an_empty_move", [](qint64, qint64) { return UndoEntry::move_items({}); }},
        NothingRow{"a_rename_of_a_removed_item",
                   [](qint64 removed, qint64) {
                       return UndoEntry::rename_item(removed, std::nullopt, QStringLiteral("Old"), QStringLiteral("New"));
                   }},
        NothingRow{"a_rename_of_a_removed_folder_and_its_shortcut",
                   [](qint64 removed, qint64 folder) {
                       // Both halves of the rename are gone here. When the item is still there and
                       // only the folder is missing, the undo does succeed, as a later test shows.
                       return UndoEntry::rename_item(removed, folder, QStringLiteral("Old"), QStringLiteral("New"));
                   }},
        NothingRow{"a_rename_without_ids",
                   [](qint64, qint64) {
                       // With neither an item nor a folder id there is no row to give the old name
                       // to.
                       return UndoEntry::rename_item(std::nullopt, std::nullopt, QStringLiteral("Old"),
                                                     QStringLiteral("New"));
                   }},
        NothingRow{"a_blank_old_name",
                   [](qint64, qint64) {
                       return UndoEntry::rename_item(1, std::nullopt, QStringLiteral("  "), QStringLiteral("New"));
                   }},
        NothingRow{"a_removal_without_items", [](qint64, qint64) { return UndoEntry::delete_items({}, {}); }},
        NothingRow{"another_kind",
                   [](qint64, qint64) {
                       // The kind is a plain string, so a value that undo does not know is
                       // possible. It is taken off the stack like the other rows and changes
                       // nothing.
                       UndoEntry entry;
                       entry.kind = QStringLiteral("something_else");
                       return entry;
                   }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CanvasUndo, AMoveCountsOnlyTheIconsThatMovedBack)
{
    const DesktopItem a = add_file(QStringLiteral("a.txt"));
    const DesktopItem b = add_file(QStringLiteral("b.txt"));
    const DesktopItem c = add_file(QStringLiteral("c.txt"));
    // Nothing is moved here; these are the places to go back to.
    m_canvas->icon_services()._record_move_undo({{*a.id, 500, 300}, {*b.id, 612, 300}, {*c.id, 724, 300}});
    // Deleted through the engine, because the canvas's own removal would push an entry on top of
    // the move and be undone first.
    engine().delete_desktop_item(*b.id);

    EXPECT_TRUE(m_canvas->undo().undo_last_workspace_action());

    // The entry lists three moves, but b.txt has no row left, so the count is of positions really
    // written: a and c.
    EXPECT_EQ(m_canvas->toasts().text(), QStringLiteral("Undone\nRestored 2 icon positions."));
    EXPECT_EQ(engine().get_desktop_item_by_id(*a.id)->pos_x, 500);
    EXPECT_EQ(engine().get_desktop_item_by_id(*c.id)->pos_x, 724);
    ASSERT_NE(icon_of(*a.id), nullptr);
    // The widget has to agree with the row just checked, so the undo must reach the canvas as well
    // as the database.
    EXPECT_EQ(icon_of(*a.id)->pos(), QPoint(500, 300));
}

TEST_F(CanvasUndo, AMoveOfOneIconSaysSo)
{
    const DesktopItem a = add_file(QStringLiteral("a.txt"));
    m_canvas->icon_services()._record_move_undo({{*a.id, 500, 300}});
    EXPECT_TRUE(m_canvas->undo().undo_last_workspace_action());
    // A single icon gets wording without a number, unlike the two in the test above.
    EXPECT_EQ(m_canvas->toasts().text(), QStringLiteral("Undone\nRestored icon position."));
}

TEST_F(CanvasUndo, ARenameOfAGoneFolderGivesTheShortcutItsNameBack)
{
    // The folder went, the item stayed (it is no longer its shortcut).
    const DesktopItem item = add_file(QStringLiteral("Work"));
    // The last argument is the folder's id, and no folder has 9999. The item's half of the rename
    // can still be undone, which is enough for the undo to return true.
    m_canvas->icon_services()._record_rename_undo(item.id, QStringLiteral("Projects"), QStringLiteral("Work"), 9999);

    EXPECT_TRUE(m_canvas->undo().undo_last_workspace_action());

    EXPECT_EQ(engine().get_desktop_item_by_id(*item.id)->name, QStringLiteral("Projects"));
    EXPECT_EQ(m_canvas->toasts().text(), QStringLiteral("Undone\nRestored name 'Projects'."));
}

TEST_F(CanvasUndo, NamesInTheToastShowAsPlainText)
{
    const DesktopItem file = add_file(QStringLiteral("x.txt"));
    // The markup goes into the stored name afterwards, while the file keeps a plain one. The
    // restored toast shows the new name, so the removal works from the current row.
    engine().update_desktop_item(*file.id, QStringLiteral("<b>x</b>"));
    m_canvas->removal()._on_item_deleted(*file.id);

    EXPECT_TRUE(m_canvas->undo().undo_last_workspace_action());

    auto *message = m_canvas->toasts().widget()->findChild<QLabel *>(QStringLiteral("ToastMessage"));
    ASSERT_NE(message, nullptr);
    // QLabel's default, AutoText, would take this name for rich text and show a bold x. The text
    // check below cannot notice that, because text() returns the source string in any format.
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
    EXPECT_EQ(message->text(), QStringLiteral("Restored '<b>x</b>'."));
}

TEST_F(CanvasUndo, AnEmptyStackUndoesNothing)
{
    // Adding an item this way pushes no undo entry, so the stack is still empty and the file must
    // survive the call.
    add_file(QStringLiteral("a.txt"));
    EXPECT_FALSE(m_canvas->undo().can_undo_workspace_action());
    EXPECT_FALSE(m_canvas->undo().undo_last_workspace_action());
    EXPECT_EQ(m_canvas->toasts().text(), QString());
    EXPECT_EQ(item_names(), QStringList{QStringLiteral("a.txt")});
}

// Pictures of the confirming toast on the canvas, under two themes, for a
// person to look at; made only when a folder for them is named.
TEST_F(CanvasUndo, Pictures)
{
    const QString shots = qEnvironmentVariable("KESTRUNE_SHOTS_DIR");
    if (shots.isEmpty())
        GTEST_SKIP() << "KESTRUNE_SHOTS_DIR names no folder for pictures";
    m_canvas->resize(1280, 720);
    m_canvas->show();
    for (const char *theme : {"liquid_glass", "mica_dark"}) {
        // Set before the icons are loaded and the toast comes up, so that the pictures show them
        // under this theme.
        ui::styles::set_active_theme(QString::fromLatin1(theme));
        const DesktopItem a = add_file(QStringLiteral("Quarterly report.pdf"));
        // Markup in the name lets the picture show whether the toast prints the tags as they are.
        engine().update_desktop_item(*a.id, QStringLiteral("Quarterly <b>report</b>.pdf"));
        add_file(QStringLiteral("Budget 2027.xlsx"));
        m_canvas->load_workspace_icons();
        m_canvas->removal()._on_item_deleted(*a.id);
        ASSERT_TRUE(m_canvas->undo().undo_last_workspace_action());
        // Taken straight after the undo, while the toast is still up.
        m_canvas->toasts().widget()->grab().save(
            QStringLiteral("%1/undone_toast_%2.png").arg(shots, QString::fromLatin1(theme)));
        m_canvas->grab().save(QStringLiteral("%1/undone_canvas_%2.png").arg(shots, QString::fromLatin1(theme)));
        // Empties the workspace for the next theme, which adds the same two files again.
        for (const DesktopItem &item : engine().get_desktop_items(m_workspace))
            engine().delete_desktop_item(*item.id);
    }
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
