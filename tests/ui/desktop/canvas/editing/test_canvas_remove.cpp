// Removing desktop items from the canvas: the selection (or the focused
// icon), a single item, a whole virtual folder; the question before a
// folder's last shortcut goes, the clean-up of folders nothing shows any
// more, the change history and the bell, against a real database.

#include "support/worlds/canvas_items_fixture.h"
#include "support/logs/flight_log.h"
#include "support/prompts/modal_box_hand.h"
#include "support/prompts/prompt_script.h"
#include "support/qt_printers.h"
#include "support/prompts/silent_prompts.h"
#include "ui/desktop/changes/file_change_ui.h"
#include "ui/dialogs/folder_window/folder_window.h"
#include "ui/common.h"
#include "ui/prompts.h"
#include "ui/styles/palette.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTextDocument>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <ostream>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using core::DesktopItem;
using ui::PromptAnswer;
using ui::PromptKind;
using ui::dialogs::VirtualFolderWindow;

namespace {

// Gives the title and the text joined by a bar, the form in which shown_prompts lists a prompt, so
// one comparison covers both.
QString question_for(const QString &names)
{
    return QStringLiteral("Delete Virtual Folder|Delete virtual folder '%1' and remove it from your desktop?\n\n"
                          "Your original files on disk will NOT be modified or deleted.")
        .arg(names);
}

// Projects has two shortcuts here, Clients one, Shared one here and one in
// another workspace; Unnamed's one shortcut has no name; Broken points at
// "virtual://x7"; notes.txt is a plain file.
class CanvasRemove : public test::CanvasItemsFixture
{
protected:
    // The base set-up has to run first, as it makes the engine and the canvas used below. The rows
    // are written through the engine, and the canvas loads them once at the end, so each test
    // starts with an icon for every item of this workspace.
    void SetUp() override
    {
        CanvasItemsFixture::SetUp();
        m_items[QStringLiteral("projects_1")] = add_folder(QStringLiteral("Projects"));
        // The second shortcut points at the same folder as the first, so the two items share one
        // target.
        m_items[QStringLiteral("projects_2")] =
            add_shortcut(folder_of(m_items[QStringLiteral("projects_1")]), QStringLiteral("Projects"));
        m_items[QStringLiteral("clients")] = add_folder(QStringLiteral("Clients"));
        m_items[QStringLiteral("shared")] = add_folder(QStringLiteral("Shared"));
        add_shortcut(folder_of(m_items[QStringLiteral("shared")]), QStringLiteral("Shared"), other_workspace());
        m_items[QStringLiteral("unnamed")] = add_folder(QStringLiteral("Unnamed"));
        // A blank name is stored as an empty one, which forces the question to name the folder by
        // its target.
        engine().update_desktop_item(*m_items[QStringLiteral("unnamed")].id, QStringLiteral(" "));
        // The map holds copies, so the row is read again after the update; otherwise the tests
        // would compare with the old name.
        m_items[QStringLiteral("unnamed")] = *engine().get_desktop_item_by_id(*m_items[QStringLiteral("unnamed")].id);
        // The folder number 0 is only a filler: the next update replaces the whole target and
        // leaves the name alone.
        m_items[QStringLiteral("broken")] = add_shortcut(0, QStringLiteral("Broken"));
        engine().update_desktop_item(*m_items[QStringLiteral("broken")].id, std::nullopt, QStringLiteral("virtual://x7"));
        m_items[QStringLiteral("broken")] = *engine().get_desktop_item_by_id(*m_items[QStringLiteral("broken")].id);
        m_items[QStringLiteral("notes")] = add_file(QStringLiteral("notes.txt"));
        m_canvas->load_workspace_icons();
        // Created last, so it counts only what a test itself sets off.
        m_badge = std::make_unique<QSignalSpy>(m_canvas->changes().file_notifier(),
                                               &ui::desktop::FileChangeNotifier::history_changed);
    }

    // Gives the item as it was after set-up, also once its row has been changed or deleted. An
    // unknown key throws and so fails the test.
    const DesktopItem &item(const char *key) { return m_items.at(QString::fromLatin1(key)); }

    // Needs icons that are already loaded. A failed assertion ends only this helper, not the test
    // that called it.
    void select(std::initializer_list<const char *> keys)
    {
        for (const char *key : keys) {
            ASSERT_NE(icon_of(*item(key).id), nullptr) << key;
            icon_of(*item(key).id)->set_selected(true);
        }
    }

    // Takes the folder number from the remembered copy, so it still works when the shortcut itself
    // is gone.
    bool folder_exists(const char *key) { return engine().get_virtual_folder(folder_of(item(key))).has_value(); }

    qint64 folder_count() { return engine().get_virtual_folders(m_workspace).size(); }

    // The icons on show now, to tell whether the canvas was reloaded.
    QList<QPointer<Icon>> icons_now() const
    {
        // Guarded pointers turn null when an icon is deleted. Plain ones could match a new icon
        // that happens to get the old address.
        QList<QPointer<Icon>> icons;
        for (Icon *icon : m_canvas->_icon_widgets())
            icons << icon;
        return icons;
    }

    // Compares widget by widget in order. An icon deleted since then reads as null and so never
    // equals a live one, which makes a reload show even when the count stays the same.
    bool same_icons(const QList<QPointer<Icon>> &before) const
    {
        const QList<Icon *> &now = m_canvas->_icon_widgets();
        if (now.size() != before.size())
            return false;
        for (qsizetype index = 0; index < now.size(); ++index) {
            if (before.at(index).data() != now.at(index))
                return false;
        }
        return true;
    }

    std::map<QString, DesktopItem> m_items;
    // Counts the signals that refresh the bell; the first argument of each is the number the bell
    // is told.
    std::unique_ptr<QSignalSpy> m_badge;
};

// ---- the last-shortcut question --------------------------------------------

struct QuestionRow
{
    const char *name;
    // Keys of the items to remove, in the order in which they are handed over.
    QList<const char *> removed;
    // A "%1" in it stands for the number of the Unnamed folder.
    QString asked_names; // empty: no question
};

void PrintTo(const QuestionRow &row, std::ostream *os)
{
    *os << row.name;
}

class CanvasRemoveQuestion : public CanvasRemove, public ::testing::WithParamInterface<QuestionRow>
{
};

TEST_P(CanvasRemoveQuestion, AsksOnceForTheFoldersLeftWithoutAShortcut)
{
    const QuestionRow &row = GetParam();
    QList<DesktopItem> removed;
    for (const char *key : row.removed)
        removed << item(key);
    test::PromptScript script;
    // An answer is prepared only for the rows that should ask; the others must get through without
    // a prompt.
    if (!row.asked_names.isEmpty())
        script->expect(PromptKind::Question, PromptAnswer::press(QMessageBox::Yes));

    // True means that the removal may go on, whether the user agreed or there was nothing to ask.
    EXPECT_TRUE(m_canvas->removal()._confirm_removing_last_virtual_folders(removed));

    if (row.asked_names.isEmpty()) {
        EXPECT_TRUE(script.asked().isEmpty());
        return;
    }
    // The rows are built before any database exists, so the folder's number can be filled in only
    // here.
    const QString names = row.asked_names.contains(QLatin1String("%1"))
                              ? row.asked_names.arg(folder_of(item("unnamed")))
                              : row.asked_names;
    EXPECT_EQ(test::shown_prompts(script), QStringList{question_for(names)});
    ASSERT_EQ(script->asked().size(), 1);
    // With No as the default, pressing Enter keeps the folder.
    EXPECT_EQ(script->asked().constFirst().default_button, QMessageBox::No);
    EXPECT_EQ(script->asked().constFirst().buttons, QMessageBox::Yes | QMessageBox::No);
}

// A folder is asked about only if the removal leaves it without a shortcut in any workspace. In
// the long row notes is no folder, Clients loses its one shortcut, Projects loses both and is
// named once, and Unnamed appears by its target. Broken is asked about too, although its target
// holds no folder number.
INSTANTIATE_TEST_SUITE_P(
    Rows, CanvasRemoveQuestion,
    ::testing::Values(
        QuestionRow{"a_file", {"notes"}, ""}, QuestionRow{"the_only_shortcut", {"clients"}, "Clients"},
        QuestionRow{"one_of_two_shortcuts", {"projects_1"}, ""},
        QuestionRow{"both_of_two_shortcuts", {"projects_2", "projects_1"}, "Projects"},
        QuestionRow{"a_folder_shown_in_another_workspace", {"shared"}, ""},
        QuestionRow{"several_last_folders_in_list_order", {"notes", "clients", "projects_1", "projects_2", "unnamed"},
                    "Clients, Projects, virtual://%1"},
        QuestionRow{"a_reference_without_a_number", {"broken"}, "Broken"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CanvasRemove, ARefusedQuestionSaysNo)
{
    test::PromptScript script;
    script->expect(PromptKind::Question, PromptAnswer::press(QMessageBox::No));
    EXPECT_FALSE(m_canvas->removal()._confirm_removing_last_virtual_folders({item("unnamed")}));
    // The item has no name, so its target takes that place in the question.
    EXPECT_EQ(test::shown_prompts(script), QStringList{question_for(item("unnamed").target_path)});
}

TEST_F(CanvasRemove, NamesInTheQuestionShowAsPlainText)
{
    // Changes only the stored row. The question can show the new name only if the removal reads
    // the item from the database.
    engine().update_desktop_item(*item("clients").id, QStringLiteral("<b>x</b>"));
    test::PromptScript script;
    script->expect(PromptKind::Question, PromptAnswer::press(QMessageBox::No));

    m_canvas->removal()._on_item_deleted(*item("clients").id);

    EXPECT_EQ(test::shown_prompts(script), QStringList{question_for(QStringLiteral("<b>x</b>"))});
    EXPECT_TRUE(folder_exists("clients"));
}

// ---- refusal ---------------------------------------------------------------

struct RefuseRow
{
    const char *name;
    // Chooses between the two ways in: the selected icons, or the id of one item.
    bool through_selection;
};

void PrintTo(const RefuseRow &row, std::ostream *os)
{
    *os << row.name;
}

class CanvasRemoveRefused : public CanvasRemove, public ::testing::WithParamInterface<RefuseRow>
{
};

TEST_P(CanvasRemoveRefused, ChangesNothing)
{
    // Snapshots of the rows, the folder count and the widgets, so that any trace of a refused
    // removal shows.
    const QList<DesktopItem> items_before = engine().get_desktop_items(m_workspace);
    const qint64 folders_before = folder_count();
    const QList<QPointer<Icon>> icons = icons_now();
    test::PromptScript script;
    script->expect(PromptKind::Question, PromptAnswer::press(QMessageBox::No));

    if (GetParam().through_selection) {
        // notes needs no question of its own, but a No to the one about Clients must keep it as
        // well: the selection goes as a whole or not at all.
        select({"notes", "clients"});
        m_canvas->icon_services().delete_selected_icons();
    } else {
        m_canvas->removal()._on_item_deleted(*item("clients").id);
    }

    EXPECT_EQ(engine().get_desktop_items(m_workspace), items_before);
    EXPECT_EQ(folder_count(), folders_before);
    // There is not even an empty stack for the workspace.
    EXPECT_TRUE(m_canvas->undo()._undo_stacks().empty());
    EXPECT_TRUE(same_icons(icons)) << "the canvas was reloaded";
    EXPECT_EQ(m_badge->count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, CanvasRemoveRefused,
                         ::testing::Values(RefuseRow{"a_selection", true}, RefuseRow{"a_single_item", false}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- removing the selection ------------------------------------------------

TEST_F(CanvasRemove, WithoutASelectionTheFocusedIconGoes)
{
    m_canvas->show();
    // A widget has keyboard focus only inside the active window, so showing the canvas alone would
    // not be enough.
    QApplication::setActiveWindow(m_canvas.get());
    icon_of(*item("notes").id)->setFocus();
    ASSERT_TRUE(icon_of(*item("notes").id)->hasFocus());

    m_canvas->icon_services().delete_selected_icons();

    EXPECT_FALSE(engine().get_desktop_item_by_id(*item("notes").id).has_value());
    EXPECT_EQ(icon_of(*item("notes").id), nullptr);
    ASSERT_EQ(m_canvas->undo()._undo_stacks().at(m_workspace).size(), 1);
    // With a single item the label gives its name; with several it gives their number.
    EXPECT_EQ(m_canvas->undo().get_undo_action_label(), QStringLiteral("Undo Remove 'notes.txt'"));
}

TEST_F(CanvasRemove, WithNeitherSelectionNorFocusNothingHappens)
{
    // Taken without any selection, so the call has no icon to work on and must not reload either.
    const QList<QPointer<Icon>> icons = icons_now();
    m_canvas->icon_services().delete_selected_icons();
    EXPECT_TRUE(same_icons(icons));
    EXPECT_EQ(m_badge->count(), 0);
    EXPECT_TRUE(m_canvas->undo()._undo_stacks().empty());
}

TEST_F(CanvasRemove, TwoOfAFoldersShortcutsWithAThirdElsewhereGoWithoutAQuestion)
{
    // Both shortcuts here are removed, but this third one still shows the folder from the other
    // workspace. Looking at the current workspace alone would wrongly make it an orphan.
    add_shortcut(folder_of(item("projects_1")), QStringLiteral("Projects"), other_workspace());
    select({"projects_1", "projects_2"});
    test::PromptScript script; // no prompt expected

    m_canvas->icon_services().delete_selected_icons();

    EXPECT_TRUE(folder_exists("projects_1"));
    ASSERT_EQ(m_canvas->undo()._undo_stacks().at(m_workspace).size(), 1);
    const KestruneCanvas::UndoEntry &entry = m_canvas->undo()._undo_stacks().at(m_workspace).constFirst();
    EXPECT_EQ(entry.items.size(), 2);
    // The folder lives on, so undo needs the two items but no copy of the folder.
    EXPECT_TRUE(entry.vf_snapshots.isEmpty());
}

TEST_F(CanvasRemove, ASelectionIsOneUndoEntryAndTheCanvasFollows)
{
    // Five items over four targets: a plain file, a folder shown twice, a folder shown once, and
    // one also shown in the other workspace.
    select({"notes", "projects_1", "projects_2", "clients", "shared"});
    test::PromptScript script;
    script->expect(PromptKind::Question, PromptAnswer::press(QMessageBox::Yes));

    m_canvas->icon_services().delete_selected_icons();

    // Projects is named once for its two shortcuts. Shared is left out because it keeps a shortcut
    // elsewhere.
    EXPECT_EQ(test::shown_prompts(script), QStringList{question_for(QStringLiteral("Projects, Clients"))});
    ASSERT_EQ(m_canvas->undo()._undo_stacks().at(m_workspace).size(), 1);
    const KestruneCanvas::UndoEntry &entry = m_canvas->undo()._undo_stacks().at(m_workspace).constFirst();
    EXPECT_EQ(entry.kind, QStringLiteral("delete_items"));
    EXPECT_EQ(entry.items.size(), 5);
    // One snapshot for each folder that goes, not for each shortcut: the two Projects items share
    // the first.
    ASSERT_EQ(entry.vf_snapshots.size(), 2);
    EXPECT_EQ(entry.vf_snapshots.at(0).first, item("projects_1").target_path);
    EXPECT_EQ(entry.vf_snapshots.at(1).first, item("clients").target_path);
    EXPECT_EQ(m_canvas->undo().get_undo_action_label(), QStringLiteral("Undo Remove 5 Items"));
    EXPECT_FALSE(folder_exists("projects_1"));
    EXPECT_FALSE(folder_exists("clients"));
    EXPECT_TRUE(folder_exists("shared")); // still shown in the other workspace
    // The empty name is the Unnamed shortcut; it and Broken were not selected.
    EXPECT_EQ(item_names(), (QStringList{QString(), QStringLiteral("Broken")}));
    EXPECT_EQ(m_canvas->_icon_widgets().size(), 2);
    // The bell is refreshed once for the whole selection, not once for each of the five items.
    EXPECT_EQ(m_badge->count(), 1);
}

// Prompts whose question reloads the canvas (as target sync may while a box
// is open) and lets the old icons be deleted before it answers Yes.
class ReloadingPrompts final : public test::SilentPrompts
{
public:
    explicit ReloadingPrompts(KestruneCanvas &canvas)
        : m_canvas(canvas)
    {
    }

    int questions = 0;

    // Runs inside the removal, between its look at the selection and its delete. Whatever the
    // caller still needs afterwards has to be held as item data, not as icon pointers.
    Button question(QWidget *, const QString &, const QString &, Buttons, Button) override
    {
        ++questions;
        // The hardest case for the caller: every icon it looked at is gone
        // (a reload keeps unchanged icons, so they are deleted here).
        const QList<ui::desktop::DraggableDesktopIcon *> icons = m_canvas._icon_widgets();
        // Works on a copy of the list, so the loop does not depend on what the canvas does with
        // its own list meanwhile.
        qDeleteAll(icons);
        m_canvas.load_workspace_icons();
        QCoreApplication::processEvents();
        // Ordinary event processing can leave deferred deletes waiting, so they are delivered here
        // by name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return QMessageBox::Yes;
    }

private:
    KestruneCanvas &m_canvas;
};

TEST_F(CanvasRemove, AReloadWhileTheQuestionIsOpenStillRemovesWhatWasSelected)
{
    select({"notes", "clients"});
    // Turns null once the icon is deleted, which proves that the hard case really took place.
    QPointer<Icon> old_icon = icon_of(*item("notes").id);
    ReloadingPrompts prompts(*m_canvas);
    // Declared after the prompts it points to, so it is gone before they are.
    ui::ScopedPrompts scope(prompts);

    m_canvas->icon_services().delete_selected_icons();

    EXPECT_EQ(prompts.questions, 1);
    EXPECT_TRUE(old_icon.isNull()) << "the icons of the first load outlived the question";
    EXPECT_FALSE(engine().get_desktop_item_by_id(*item("notes").id).has_value());
    EXPECT_FALSE(engine().get_desktop_item_by_id(*item("clients").id).has_value());
    EXPECT_FALSE(folder_exists("clients"));
    ASSERT_EQ(m_canvas->undo()._undo_stacks().at(m_workspace).size(), 1);
    // Both items are in one entry, although the new icons were never selected.
    EXPECT_EQ(m_canvas->undo()._undo_stacks().at(m_workspace).constFirst().items.size(), 2);
}

// ---- removing one item -----------------------------------------------------

TEST_F(CanvasRemove, TheLastShortcutTakesItsFolderSubFoldersAndOpenWindowWithIt)
{
    const qint64 clients = folder_of(item("clients"));
    // A child of Clients, so deleting Clients has to take it along.
    const qint64 sub = *engine().create_virtual_folder(m_workspace, QStringLiteral("Sub"), clients).id;
    // A shortcut to the child in another workspace does not save it. Once the child is gone this
    // shortcut would lead nowhere, so it must go too.
    add_shortcut(sub, QStringLiteral("Sub"), other_workspace());
    // Read before the removal, to be compared with what undo keeps.
    const DesktopItem stored = *engine().get_desktop_item_by_id(*item("clients").id);
    // Guarded, because closing the window may or may not delete it; the checks below accept both.
    QPointer<VirtualFolderWindow> window = new VirtualFolderWindow(m_db, clients, QStringLiteral("Clients"));
    QPointer<VirtualFolderWindow> other = new VirtualFolderWindow(m_db, folder_of(item("projects_1")),
                                                                  QStringLiteral("Projects"));
    window->show();
    other->show();
    test::PromptScript script;
    script->expect(PromptKind::Question, PromptAnswer::press(QMessageBox::Yes));

    m_canvas->removal()._on_item_deleted(*item("clients").id);

    EXPECT_EQ(test::shown_prompts(script), QStringList{question_for(QStringLiteral("Clients"))});
    EXPECT_FALSE(engine().get_virtual_folder(clients).has_value());
    EXPECT_FALSE(engine().get_virtual_folder(sub).has_value());
    EXPECT_TRUE(item_names(other_workspace()).contains(QStringLiteral("Shared")));
    EXPECT_FALSE(item_names(other_workspace()).contains(QStringLiteral("Sub")));
    EXPECT_TRUE(window.isNull() || !window->isVisible());
    // The window of an unrelated folder must neither be deleted nor closed.
    ASSERT_FALSE(other.isNull());
    EXPECT_TRUE(other->isVisible());
    ASSERT_EQ(m_canvas->undo()._undo_stacks().at(m_workspace).size(), 1);
    const KestruneCanvas::UndoEntry &entry = m_canvas->undo()._undo_stacks().at(m_workspace).constFirst();
    ASSERT_EQ(entry.items.size(), 1);
    EXPECT_EQ(entry.items.constFirst(), stored); // every field, the old id included
    ASSERT_EQ(entry.vf_snapshots.size(), 1);
    EXPECT_EQ(entry.vf_snapshots.constFirst().first, item("clients").target_path);
    // A single snapshot holds the whole tree, here Clients and Sub.
    EXPECT_EQ(entry.vf_snapshots.constFirst().second.folders.size(), 2);
    // Deleting a null pointer does nothing, so this also holds when the window is already gone.
    delete window.data();
    delete other.data();
}

TEST_F(CanvasRemove, AnItemOfAnotherWorkspaceGoesOntoThatWorkspacesStack)
{
    const DesktopItem elsewhere = add_file(QStringLiteral("far.txt"), other_workspace());
    m_canvas->removal()._on_item_deleted(*elsewhere.id);
    // The stack is chosen by the workspace of the item, not by the one on show.
    EXPECT_EQ(m_canvas->undo()._undo_stacks().count(m_workspace), 0u);
    ASSERT_EQ(m_canvas->undo()._undo_stacks().count(other_workspace()), 1u);
    EXPECT_EQ(m_canvas->undo()._undo_stacks().at(other_workspace()).size(), 1);
}

// A row that is already gone: nothing to undo, yet the canvas and the bell
// follow the database.
struct MissingRow
{
    const char *name;
    bool through_selection;
};

void PrintTo(const MissingRow &row, std::ostream *os)
{
    *os << row.name;
}

class CanvasRemoveMissing : public CanvasRemove, public ::testing::WithParamInterface<MissingRow>
{
};

TEST_P(CanvasRemoveMissing, PushesNothingButReloadsAndRefreshesTheBell)
{
    const qint64 id = *item("notes").id;
    // Deletes the row behind the canvas's back, so its icon is still on show and can be selected.
    engine().delete_desktop_item(id);
    const QList<QPointer<Icon>> icons = icons_now();

    if (GetParam().through_selection) {
        select({"notes"});
        m_canvas->icon_services().delete_selected_icons();
    } else {
        m_canvas->removal()._on_item_deleted(id);
    }

    EXPECT_TRUE(m_canvas->undo()._undo_stacks().empty());
    // The stale icon was part of the snapshot, so a reload has to change the list.
    EXPECT_FALSE(same_icons(icons)) << "the canvas was not reloaded";
    EXPECT_EQ(icon_of(id), nullptr);
    EXPECT_EQ(m_badge->count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Rows, CanvasRemoveMissing,
                         ::testing::Values(MissingRow{"a_selected_icon", true}, MissingRow{"an_item_id", false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(CanvasRemove, AnUnknownIdAsksNothingAndStillReloads)
{
    // A change stored meanwhile shows only if the workspace is read again.
    const qint64 renamed = *item("notes").id;
    // Stored without telling the canvas, so the caption keeps the old name until a reload.
    engine().update_desktop_item(renamed, QStringLiteral("renamed.txt"));
    test::PromptScript script; // no prompt expected
    // No item has this id, so there is no folder to ask about and nothing to put on the undo
    // stack.
    m_canvas->removal()._on_item_deleted(999999);
    EXPECT_TRUE(m_canvas->undo()._undo_stacks().empty());
    ASSERT_NE(icon_of(renamed), nullptr);
    // The new caption proves that the rows were read again and the icon was brought up to date.
    EXPECT_EQ(icon_of(renamed)->caption_text(), QStringLiteral("renamed.txt"));
    EXPECT_EQ(m_badge->count(), 1);
}

// The history entries of a removed target are resolved before the bell is
// told the count, so it shows none left for it.
class CanvasRemoveHistory : public CanvasRemove, public ::testing::WithParamInterface<MissingRow>
{
};

TEST_P(CanvasRemoveHistory, ResolvesTheTargetsEntriesBeforeTheBell)
{
    const DesktopItem notes = item("notes");
    // Leaves one open history entry for the path that notes points at.
    engine().record_file_change_event(QStringLiteral("missing"), notes.target_path, QString(),
                                      QStringLiteral("Missing"), QStringLiteral("gone"), {}, {}, nullptr, false);
    // Makes sure the count starts at one, so the zero below comes from the removal.
    ASSERT_EQ(engine().get_unread_or_unresolved_count(), 1);
    test::FlightLogReader log;

    if (GetParam().through_selection) {
        select({"notes"});
        m_canvas->icon_services().delete_selected_icons();
    } else {
        m_canvas->removal()._on_item_deleted(*notes.id);
    }

    ASSERT_EQ(m_badge->count(), 1);
    // The spy keeps the number as it was when the signal was sent. If the entry were resolved
    // after the signal, this would be 1.
    EXPECT_EQ(m_badge->constFirst().constFirst().toInt(), 0);
    const QStringList lines = log.lines().filter(QStringLiteral("via=desktop_delete"));
    // One log line for the one removed target; the full log is printed if the number differs.
    ASSERT_EQ(lines.size(), 1) << log.lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines.constFirst().contains(QStringLiteral("file_change_resolve")));
    // No notice was open for this entry, so there was none to close.
    EXPECT_TRUE(lines.constFirst().contains(QStringLiteral("toast_closed=False")));
}

INSTANTIATE_TEST_SUITE_P(Rows, CanvasRemoveHistory,
                         ::testing::Values(MissingRow{"a_selected_icon", true}, MissingRow{"an_item_id", false}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- the orphan clean-up -----------------------------------------------------

struct CleanupRow
{
    const char *name;
    // The target handed in; "%1" is the Clients folder's id.
    QString target;
    // Leaves the Clients folder without a shortcut before the clean-up is called.
    bool remove_clients_shortcut_first;
    // Both the expected return value and whether the Clients folder is gone afterwards.
    bool deleted;
};

void PrintTo(const CleanupRow &row, std::ostream *os)
{
    *os << row.name;
}

class CanvasRemoveCleanup : public CanvasRemove, public ::testing::WithParamInterface<CleanupRow>
{
};

TEST_P(CanvasRemoveCleanup, DeletesAFolderOnlyWhenNothingShowsIt)
{
    const CleanupRow &row = GetParam();
    // Goes through the engine, which removes the row and leaves the folder behind; a removal
    // through the canvas would clean it up at once.
    if (row.remove_clients_shortcut_first)
        engine().delete_desktop_item(*item("clients").id);
    const QString target = row.target.contains(QLatin1String("%1"))
                               ? row.target.arg(folder_of(item("clients")))
                               : row.target;

    EXPECT_EQ(m_canvas->removal()._cleanup_orphaned_virtual_folder_if_unused(target), row.deleted);
    // Looks at Clients for every row, so a target that names no folder must not delete this unused
    // one by mistake.
    EXPECT_EQ(folder_exists("clients"), !row.deleted);
}

// In every refused row but "still_shown" the folder really is unused, so only the text of the
// target can hold the deletion back. Blanks around it are ignored, while a target without a usable
// number gives false.
INSTANTIATE_TEST_SUITE_P(
    Rows, CanvasRemoveCleanup,
    ::testing::Values(CleanupRow{"unused", "virtual://%1", true, true},
                      CleanupRow{"unused_with_blanks_around", "  virtual://%1 ", true, true},
                      CleanupRow{"still_shown", "virtual://%1", false, false},
                      CleanupRow{"no_number", "virtual://x7", true, false},
                      CleanupRow{"nothing_after_the_scheme", "virtual://", true, false},
                      CleanupRow{"a_file", "/tmp/notes.txt", true, false},
                      CleanupRow{"empty", "", true, false}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- deleting a whole folder -------------------------------------------------

TEST_F(CanvasRemove, DeletingAFolderTakesEveryShortcutOfItsTreeAndIsNotUndoable)
{
    // Kept in a variable, since the folder is gone by the time the checks use it.
    const qint64 projects = folder_of(item("projects_1"));
    const qint64 sub = *engine().create_virtual_folder(m_workspace, QStringLiteral("Sub"), projects).id;
    // Lies in another workspace and points at the subfolder, so it goes only if the whole tree is
    // searched in all workspaces.
    add_shortcut(sub, QStringLiteral("Sub"), other_workspace());
    QPointer<VirtualFolderWindow> window = new VirtualFolderWindow(m_db, projects, QStringLiteral("Projects"));
    window->show();
    test::PromptScript script;
    script->expect(PromptKind::Question, PromptAnswer::press(QMessageBox::Yes));

    // The question shows the name passed in, not the stored one. The mark-up in it has to appear
    // as typed.
    EXPECT_TRUE(m_canvas->icon_services().delete_virtual_folder_with_confirm(projects, QStringLiteral("<i>Projects</i>")));

    EXPECT_EQ(test::shown_prompts(script), QStringList{question_for(QStringLiteral("<i>Projects</i>"))});
    EXPECT_FALSE(engine().get_virtual_folder(projects).has_value());
    EXPECT_FALSE(engine().get_virtual_folder(sub).has_value());
    EXPECT_FALSE(item_names().contains(QStringLiteral("Projects")));
    // Shared belongs to no folder of this tree and stays; the Sub shortcut is gone.
    EXPECT_EQ(item_names(other_workspace()), QStringList{QStringLiteral("Shared")});
    EXPECT_TRUE(window.isNull() || !window->isVisible());
    // Unlike removing a last shortcut, this way leaves no undo entry.
    EXPECT_TRUE(m_canvas->undo()._undo_stacks().empty());
    delete window.data();
}

// Pictures of the delete question as the program shows it (the real
// message box, polished), under two themes, for a person to look at; made
// only when a folder for them is named.
TEST_F(CanvasRemove, Pictures)
{
    const QString shots = qEnvironmentVariable("KESTRUNE_SHOTS_DIR");
    if (shots.isEmpty())
        GTEST_SKIP() << "KESTRUNE_SHOTS_DIR names no folder for pictures";
    ui::ensure_messagebox_polish_installed();
    engine().update_desktop_item(*item("clients").id, QStringLiteral("<b>Clients</b>"));
    for (const char *theme : {"liquid_glass", "mica_dark"}) {
        ui::styles::set_active_theme(QString::fromLatin1(theme));
        // Has to exist before the call below, which does not return until the box is answered.
        test::ModalBoxHand hand([&](QMessageBox &box) {
            box.grab().save(QStringLiteral("%1/delete_question_%2.png").arg(shots, QString::fromLatin1(theme)));
            // Answering No keeps the folders, so the next theme can ask the same question.
            box.button(QMessageBox::No)->click();
        });
        // Both Projects shortcuts are passed, as one alone would leave the folder in use. Clients
        // is read again because its name was changed after set-up.
        EXPECT_FALSE(m_canvas->removal()._confirm_removing_last_virtual_folders({item("projects_1"), item("projects_2"),
                                                                        *engine().get_desktop_item_by_id(
                                                                            *item("clients").id)}));
        // Without this the test could pass although no box appeared and no picture was taken.
        EXPECT_TRUE(hand.seen());
    }
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
