// Selecting, creating, editing and deleting workspaces from the dock, on a
// real database. The workspace dialogs are the real ones, filled in by a
// scripted user in place of their modal loops; message boxes are scripted
// prompts. What is checked is what the database holds afterwards and which
// signals the dock emitted, in which order, with the bar already rebuilt.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/storage/sqlite.h"
#include "core/wallpaper/wallpaper_resolve.h"
#include "core/wallpaper/wallpaper_tiers.h"
#include "support/dock_buttons.h"
#include "support/prompts/prompt_script.h"
#include "ui/desktop/dock/dock_workspace_button.h"
#include "ui/modal_runner.h"
#include "ui/dialogs/workspace/new_workspace_dialog.h"
#include "ui/dialogs/workspace/rename_workspace_dialog.h"
#include "ui/dialogs/workspace/workspace_catalog.h"
#include "ui/desktop/dock/dock_stage.h"
#include "ui/thumbs/wallpaper_thumbs.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <functional>
#include <optional>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::DockWorkspaceButton;
using ui::KestruneDock;
using ui::PromptAnswer;
using ui::PromptKind;
using ui::dialogs::NewWorkspaceDialog;
using ui::dialogs::RenameWorkspaceDialog;

// What the user types into a workspace dialog; a field left unset keeps
// what the dialog shows.
struct Typed
{
    // Unset and empty are different answers. An empty name would be typed as an empty name, while
    // an empty icon is skipped by fill() just like an unset one.
    std::optional<QString> name{};
    std::optional<QString> icon{};
    std::optional<QString> color{};
    // The type decides how the value is used: "COLOR" goes through the background colour picker,
    // and any other set type through a wallpaper card. A value without a type has no effect.
    std::optional<QString> wallpaper_type{};
    std::optional<QString> wallpaper_value{};
    // Clears the dialog's list of taken names first, as if the name had
    // been taken only after the dialog was filled in.
    bool bypass_taken_check = false;
    // Wins over every other field: fill() rejects the dialog before it applies anything typed.
    bool cancel = false;
};

// Stands in for the user at every workspace dialog the dock runs, and
// keeps what the dialog showed when it opened.
class WorkspaceUser
{
public:
    // The runner holds a copy of typed but a pointer to this object, so the object has to stay in
    // place for as long as dialogs may run.
    explicit WorkspaceUser(Typed typed)
        : m_scope([this, typed](QDialog &dialog) { return fill(dialog, typed); })
    {
    }

    // Counts every dialog run, even one of an unexpected class, so a check for zero runs means
    // that no dialog was opened through the runner.
    int runs = 0;
    QString class_name;
    // Read before anything is typed, so these are the dialog's own starting values. A second run
    // overwrites them.
    QString shown_name, shown_icon, shown_color, shown_type, shown_value;
    QSet<QString> taken;

private:
    // Plays the part of the modal loop: it records what the dialog shows, applies the typed values
    // through the dialog's own handlers, then accepts or rejects. The return value is what the
    // dock receives as the dialog's result code.
    int fill(QDialog &dialog, const Typed &typed)
    {
        ++runs;
        // Both the new and the rename dialog share this base, so one script serves both. Another
        // kind of dialog gives null here.
        auto *form = qobject_cast<ui::dialogs::WorkspaceEditorBase *>(&dialog);
        if (!form) {
            // ASSERT_* cannot be used in a function that returns a value, so the failure is
            // recorded and the dock goes on as after a cancel.
            ADD_FAILURE() << "unexpected dialog " << dialog.metaObject()->className();
            return QDialog::Rejected;
        }
        class_name = QString::fromLatin1(dialog.metaObject()->className());
        shown_name = form->name_input()->text();
        shown_icon = form->selected_icon();
        shown_color = form->selected_color();
        shown_type = form->selected_wallpaper_type();
        shown_value = form->selected_wallpaper_value();
        // Copied before bypass_taken_check can clear the list, so a test can still see which names
        // the dock handed over.
        taken = form->taken_names;
        if (typed.cancel) {
            form->reject();
            return form->result();
        }
        // Has to come before accept(), which refuses a name found in this list. With the list
        // empty, the clash is left for the database to find.
        if (typed.bypass_taken_check)
            form->taken_names.clear();
        if (typed.name)
            form->name_input()->setText(*typed.name);
        if (typed.icon && !typed.icon->isEmpty())
            form->_on_icon_selected(icon_id(*typed.icon));
        if (typed.color)
            form->_select_color(*typed.color);
        // An unset optional compares unequal to any string, so an unset type falls through both
        // branches and the dialog keeps the wallpaper it opened with.
        if (typed.wallpaper_type == QStringLiteral("COLOR"))
            form->_select_bg_color(typed.wallpaper_value.value_or(QString()), QStringLiteral("Chosen"));
        else if (typed.wallpaper_type)
            form->_select_wallpaper_card(typed.wallpaper_value.value_or(QString()), QStringLiteral("Chosen"));
        // accept() may refuse the input. There is no loop here to keep the dialog open, so
        // result() then still says Rejected and the dock sees a cancelled dialog.
        form->accept();
        return form->result();
    }

    // The button the user clicks for an icon of the catalogue.
    static int icon_id(const QString &key)
    {
        // A button's id is the position of its icon in the catalogue, so the index found here is
        // what the dialog's click handler takes.
        for (std::size_t i = 0; i < ui::dialogs::WORKSPACE_ICONS.size(); ++i) {
            if (ui::dialogs::WORKSPACE_ICONS[i].icon_name == key)
                return static_cast<int>(i);
        }
        ADD_FAILURE() << "no icon button for " << key.toStdString();
        return -1;
    }

    // Declared last so that it is destroyed first, while the fields that fill() writes to still
    // exist.
    ui::dialogs::ScopedModalRunner m_scope;
};

// Records the dock's three signals as text in one list, so that a test can compare which ones
// came, how often and in which order with a single check. The workspaces m_home and m_work come
// from the base stage, and m_work is the active one at the start.
class DockWorkspaces : public test::DockStage
{
protected:
    void SetUp() override
    {
        test::DockStage::SetUp();
        // Called once before the connections are made. Whatever the dock emits up to here is not
        // recorded, so m_events starts empty in every test.
        dock();
        // The slot runs inside the emission and looks at the bar at that very moment. A switch
        // announced before the bar was rebuilt is recorded as "switched:3 (not in bar)" and no
        // longer equals the text from sw(3).
        QObject::connect(&dock(), &KestruneDock::workspace_switched, &m_context, [this](qint64 id) {
            m_events << QStringLiteral("switched:%1%2").arg(id).arg(in_bar(id) ? QString() : QStringLiteral(" (not in bar)"));
        });
        QObject::connect(&dock(), &KestruneDock::workspaces_changed, &m_context,
                         [this] { m_events << QStringLiteral("changed"); });
        QObject::connect(&dock(), &KestruneDock::toggle_virtual_desktop, &m_context,
                         [this] { m_events << QStringLiteral("toggle"); });
    }

    // Goes by the id each button carries, not by its label, so a renamed workspace still counts as
    // the same one.
    bool in_bar(qint64 id)
    {
        for (DockWorkspaceButton *button : dock().findChildren<DockWorkspaceButton *>()) {
            if (button->workspace().id == id)
                return true;
        }
        return false;
    }

    // Gives null when no button carries the name, which the tests use to show that an old name has
    // left the bar.
    DockWorkspaceButton *button_named(const QString &name) { return test::workspace_button(dock(), name); }

    // For ids that exist only: the optional is dereferenced without a check. The result is a copy,
    // so it can be kept as a snapshot to compare with a later state.
    core::Workspace stored(qint64 id) { return *m_engine->get_workspace(id); }

    // Builds the text without the "(not in bar)" suffix, so each comparison with it also checks
    // that the workspace had its button when the signal came.
    QString sw(qint64 id) const { return QStringLiteral("switched:%1").arg(id); }

    QObject m_context;
    QStringList m_events;
};

// ---- selecting ------------------------------------------------------------

TEST_F(DockWorkspaces, SelectingByIdSwitchesAndShowsTheVirtualDesktop)
{
    // The desktop is visible by default, so it is hidden first. Otherwise the visibility check
    // below would pass even if selecting did not show it.
    dock().set_virtual_desktop_visibility(false);
    dock().select_workspace_by_id(m_home);
    EXPECT_EQ(m_events, QStringList{sw(m_home)});
    // The database and the dock each keep an idea of the active workspace, and the two have to
    // agree after a switch.
    EXPECT_EQ(m_engine->get_active_workspace().id, m_home);
    EXPECT_EQ(dock().active_workspace().id, m_home);
    EXPECT_TRUE(dock().is_virtual_desktop_visible());
    EXPECT_EQ(dock().btn_native()->text(), QStringLiteral(" Native Desktop"));

    // The active one again: the same steps, the signal again.
    dock().select_workspace_by_id(m_home);
    EXPECT_EQ(m_events, (QStringList{sw(m_home), sw(m_home)}));
}

// An id that matches no workspace: no dialog, no box, no signal.
struct UnknownRow
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char *name;
    // Takes the dock as an argument because the rows are made before any fixture, and so any dock,
    // exists.
    std::function<void(KestruneDock &, qint64)> act;
};

// GoogleTest finds this by argument lookup and prints the row by its name instead of as raw bytes.
void PrintTo(const UnknownRow &row, std::ostream *os)
{
    *os << row.name;
}

// DockWorkspaces is already a test class, so the parameter comes in through WithParamInterface.
// TestWithParam would bring in a second testing::Test base.
class DockUnknownWorkspace : public DockWorkspaces, public ::testing::WithParamInterface<UnknownRow>
{
};

TEST_P(DockUnknownWorkspace, DoesNothing)
{
    test::PromptScript script;
    // The user stands ready to type a name, so a dialog opened by mistake would be counted and
    // would also leave a trace in the database.
    WorkspaceUser user(Typed{.name = QStringLiteral("Never")});
    const QList<core::Workspace> before = m_engine->list_workspaces();

    // The stage holds two workspaces, so an id this far above m_home belongs to none of them.
    GetParam().act(dock(), m_home + 1000);

    EXPECT_TRUE(m_events.isEmpty());
    EXPECT_EQ(user.runs, 0);
    EXPECT_TRUE(script->asked().isEmpty());
    EXPECT_EQ(m_engine->list_workspaces().size(), before.size());
    EXPECT_EQ(m_engine->get_active_workspace().id, m_work);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, DockUnknownWorkspace,
    ::testing::Values(UnknownRow{"select", [](KestruneDock &d, qint64 id) { d.select_workspace_by_id(id); }},
                      UnknownRow{"edit", [](KestruneDock &d, qint64 id) { d._on_rename_workspace(id); }},
                      UnknownRow{"delete", [](KestruneDock &d, qint64 id) { d._on_delete_workspace(id); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DockWorkspaces, TheToggleOnlyAsksTheCanvasToSwitch)
{
    // The dock passes the wish on and leaves its own state alone: the virtual desktop is still
    // visible after the signal.
    dock()._on_toggle_native();
    EXPECT_EQ(m_events, QStringList{QStringLiteral("toggle")});
    EXPECT_TRUE(dock().is_virtual_desktop_visible());
}

// ---- creating -------------------------------------------------------------

TEST_F(DockWorkspaces, CreatingRebuildsThenSwitchesThenAnnounces)
{
    // The blanks around the name have to be trimmed before it is stored. The empty icon is skipped
    // by the script, so the dialog's default icon is the one expected below.
    WorkspaceUser user(Typed{.name = QStringLiteral("  Music  "), .icon = QString(), .color = QStringLiteral("#123456")});

    dock()._on_add_workspace();

    ASSERT_EQ(user.runs, 1);
    EXPECT_EQ(user.class_name, QStringLiteral("kestrune::ui::dialogs::NewWorkspaceDialog"));
    // The dialog gets the names in lower case, which lets it compare without regard to case:
    // "Work" and "Home" arrive as "work" and "home".
    EXPECT_EQ(user.taken, (QSet<QString>{QStringLiteral("work"), QStringLiteral("home")}));
    const QList<core::Workspace> all = m_engine->list_workspaces();
    ASSERT_EQ(all.size(), 3);
    // A reference is enough here because the list is held in a local variable. The new workspace
    // is expected at the end of it.
    const core::Workspace &made = all.back();
    EXPECT_EQ(made.name, QStringLiteral("Music"));
    EXPECT_EQ(made.icon, QStringLiteral("desktop_layers"));
    EXPECT_EQ(made.color, QStringLiteral("#123456"));
    // The switch comes before the change, and the new workspace already had its button when the
    // switch was announced.
    EXPECT_EQ(m_events, (QStringList{sw(*made.id), QStringLiteral("changed")}));
    EXPECT_EQ(m_engine->get_active_workspace().id, made.id);
    EXPECT_EQ(dock().active_workspace().id, made.id);
}

TEST_F(DockWorkspaces, ACancelledNewWorkspaceWritesNothing)
{
    WorkspaceUser user(Typed{.cancel = true});
    dock()._on_add_workspace();
    EXPECT_EQ(user.runs, 1);
    EXPECT_TRUE(m_events.isEmpty());
    EXPECT_EQ(m_engine->list_workspaces().size(), 2);
}

// A name taken after the dialog checked it: the database refuses, the user
// is told with the name shown exactly as typed.
TEST_F(DockWorkspaces, ANewNameTakenInTheDatabaseIsRefused)
{
    // The tags make the check strict: the message has to contain them as plain characters, neither
    // stripped nor escaped.
    const QString name = QStringLiteral("<b>Lab</b>");
    // Written straight through the engine. This third workspace is the one the dialog's name
    // clashes with, and it accounts for the count of three at the end.
    m_engine->create_workspace(name);
    test::PromptScript script;
    script->expect(PromptKind::Warning, PromptAnswer::press(QMessageBox::Ok));
    WorkspaceUser user(Typed{.name = name, .bypass_taken_check = true});

    dock()._on_add_workspace();

    // Each prompt is compared as its title, a bar and its text.
    EXPECT_EQ(test::shown_prompts(script),
              QStringList{QStringLiteral("Name in use|A workspace named '<b>Lab</b>' already exists.")});
    EXPECT_TRUE(m_events.isEmpty());
    EXPECT_EQ(m_engine->list_workspaces().size(), 3);
}

// A catalogue picture is listed at its cached thumbnail; the dialog hands
// that path back and the engine stores it as the program picture's name, so
// the workspace shows the full picture once it is here, never the thumbnail.
TEST_F(DockWorkspaces, ACatalogueCardIsStoredAsItsPictureNotItsThumbnail)
{
    const QString cache = core::get_user_wallpapers_cache_dir();
    const QString thumb = cache + QStringLiteral("/thumbs/kestrune_aurora.jpg");
    const QString full = cache + QStringLiteral("/big/kestrune_aurora.jpg");
    // Both files have the same name and differ only in folder and size, so the folder alone tells
    // the thumbnail from the full picture.
    for (const auto &[path, size] : {std::pair{thumb, QSize(64, 36)}, std::pair{full, QSize(1600, 900)}}) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(QColor("#336699"));
        ASSERT_TRUE(picture.save(path));
    }
    // The replacement captures thumb by reference, so the previous source has to be put back
    // before this test returns. That happens right after the dock call, ahead of the checks.
    const ui::BuiltInWallpaperSource previous = ui::_set_built_in_wallpaper_source(
        [&] { return QList<ui::BuiltInWallpaper>{{QStringLiteral("Aurora"), thumb}}; });
    WorkspaceUser user(Typed{.name = QStringLiteral("Sky"), .wallpaper_type = QStringLiteral("IMAGE"),
                             .wallpaper_value = thumb});

    dock()._on_add_workspace();
    ui::_set_built_in_wallpaper_source(previous);

    // A copy: the list the engine hands back is a temporary.
    const core::Workspace made = m_engine->list_workspaces().back();
    EXPECT_EQ(made.name, QStringLiteral("Sky"));
    EXPECT_EQ(made.wallpaper_type, QStringLiteral("IMAGE"));
    EXPECT_EQ(made.wallpaper_value, QStringLiteral("builtin://kestrune_aurora.jpg"));
    // Canonical paths make the comparison independent of links in the cache path. They are empty
    // for a missing file, but the full picture was saved above, so two empty paths cannot match
    // here.
    EXPECT_EQ(QFileInfo(core::resolve_wallpaper_file(made.wallpaper_value, QStringLiteral("big"))).canonicalFilePath(),
              QFileInfo(full).canonicalFilePath());
}

// ---- editing --------------------------------------------------------------

TEST_F(DockWorkspaces, TheEditDialogShowsTheWorkspaceAndLeavesItsOwnNameFree)
{
    m_engine->update_workspace_wallpaper(m_home, QStringLiteral("COLOR"), QStringLiteral("#202020"));
    // Written with SQL so that the row holds an icon the dialog has no button for. The dialog has
    // to carry such a value along instead of replacing it with a default.
    m_db->transaction([&](core::Connection &conn) {
        conn.execute(QStringLiteral("UPDATE workspaces SET icon = 'chart', color = '#ABCDEF' WHERE id = ?"), {m_home});
    });
    WorkspaceUser user(Typed{.cancel = true});

    dock()._on_rename_workspace(m_home);

    EXPECT_EQ(user.class_name, QStringLiteral("kestrune::ui::dialogs::RenameWorkspaceDialog"));
    EXPECT_EQ(user.shown_name, QStringLiteral("Home"));
    EXPECT_EQ(user.shown_icon, QStringLiteral("chart")) << "a glyph outside the catalogue is kept";
    EXPECT_EQ(user.shown_color, QStringLiteral("#ABCDEF"));
    EXPECT_EQ(user.shown_type, QStringLiteral("COLOR"));
    // Compared with what the engine stored, not with the literal above, so the check does not
    // depend on how the engine spells a colour.
    EXPECT_EQ(user.shown_value, stored(m_home).wallpaper_value);
    // The new workspace dialog gets both names, this one only the other workspace's. With "home"
    // in the list, saving without a new name would be refused.
    EXPECT_EQ(user.taken, QSet<QString>{QStringLiteral("work")});
    EXPECT_TRUE(m_events.isEmpty());
}

struct EditRow
{
    const char *name;
    // True edits m_work, the active workspace; false edits m_home.
    bool edit_active;
    QStringList events; // "ID" stands for the edited workspace's id
};

void PrintTo(const EditRow &row, std::ostream *os)
{
    *os << row.name;
}

class DockEdit : public DockWorkspaces, public ::testing::WithParamInterface<EditRow>
{
};

TEST_P(DockEdit, WritesEverythingRebuildsAndAnnounces)
{
    const EditRow &row = GetParam();
    const qint64 id = row.edit_active ? m_work : m_home;
    // Every field differs from what the workspace had, so a field that was not written shows up in
    // the checks below.
    WorkspaceUser user(Typed{.name = QStringLiteral("Studio"),
                             .icon = QStringLiteral("briefcase"),
                             .color = QStringLiteral("#FF8800"),
                             .wallpaper_type = QStringLiteral("COLOR"),
                             .wallpaper_value = QStringLiteral("#112233")});

    dock()._on_rename_workspace(id);

    const core::Workspace ws = stored(id);
    EXPECT_EQ(ws.name, QStringLiteral("Studio"));
    EXPECT_EQ(ws.icon, QStringLiteral("briefcase"));
    EXPECT_EQ(ws.color, QStringLiteral("#FF8800"));
    EXPECT_EQ(ws.wallpaper_type, QStringLiteral("COLOR"));
    // Compared in upper case, so the letter case the engine stores for a background colour does
    // not matter.
    EXPECT_EQ(ws.wallpaper_value.toUpper(), QStringLiteral("#112233"));
    QStringList expected;
    // Ids are known only at run time, so the rows carry a placeholder: with id 1, "switched:ID"
    // becomes "switched:1". The text is copied first because replace() changes its string in
    // place.
    for (const QString &event : row.events)
        expected << QString(event).replace(QStringLiteral("ID"), QString::number(id));
    EXPECT_EQ(m_events, expected);
    ASSERT_NE(button_named(QStringLiteral("Studio")), nullptr) << "the bar shows the new name";
    EXPECT_EQ(m_engine->get_active_workspace().id, m_work) << "an edit switches nothing";
}

// An edit announces the change first, the reverse of creating. The switch follows only for the
// active workspace, whose new look has to reach whoever shows it.
INSTANTIATE_TEST_SUITE_P(Workspaces, DockEdit,
                         ::testing::Values(EditRow{"not_active", false, {QStringLiteral("changed")}},
                                           EditRow{"active", true, {QStringLiteral("changed"), QStringLiteral("switched:ID")}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DockWorkspaces, OwnNameInAnotherCaseIsAllowed)
{
    // The workspace's own name is not in the taken list, so "HOME" for "Home" passes the dialog.
    // The database has to accept it too and store it in the new case.
    WorkspaceUser user(Typed{.name = QStringLiteral("HOME")});
    dock()._on_rename_workspace(m_home);
    EXPECT_EQ(stored(m_home).name, QStringLiteral("HOME"));
    EXPECT_EQ(m_events, QStringList{QStringLiteral("changed")});
}

// The name clash is found by the database after the dialog: nothing of the
// edit is written, not the icon, the colour nor the background either.
TEST_F(DockWorkspaces, AnEditedNameTakenInTheDatabaseWritesNothing)
{
    const core::Workspace before = stored(m_home);
    test::PromptScript script;
    script->expect(PromptKind::Warning, PromptAnswer::press(QMessageBox::Ok));
    // "Work" belongs to the other workspace. All other fields are changed as well, so that a
    // partial write could not go unnoticed.
    WorkspaceUser user(Typed{.name = QStringLiteral("Work"),
                             .icon = QStringLiteral("briefcase"),
                             .color = QStringLiteral("#FF8800"),
                             .wallpaper_type = QStringLiteral("COLOR"),
                             .wallpaper_value = QStringLiteral("#112233"),
                             .bypass_taken_check = true});

    dock()._on_rename_workspace(m_home);

    EXPECT_EQ(test::shown_prompts(script),
              QStringList{QStringLiteral("Name in use|A workspace named 'Work' already exists.")});
    const core::Workspace after = stored(m_home);
    EXPECT_EQ(after.name, before.name);
    EXPECT_EQ(after.icon, before.icon);
    EXPECT_EQ(after.color, before.color);
    EXPECT_EQ(after.wallpaper_type, before.wallpaper_type);
    EXPECT_EQ(after.wallpaper_value, before.wallpaper_value);
    EXPECT_TRUE(m_events.isEmpty());
}

// The edit is three writes. Should the second fail after the name was
// stored, the bar must not keep showing the old name.
TEST_F(DockWorkspaces, AnEditThatFailsAfterTheRenameStillRebuildsTheBar)
{
    // The trigger fires on any update that sets the icon column and aborts that statement. The
    // rename does not set that column, so it goes through and the icon write after it fails.
    m_db->transaction([](core::Connection &conn) {
        conn.execute(QStringLiteral("CREATE TRIGGER no_icons BEFORE UPDATE OF icon ON workspaces "
                                    "BEGIN SELECT RAISE(ABORT, 'icons are read-only'); END"));
    });
    WorkspaceUser user(Typed{.name = QStringLiteral("Studio"), .icon = QStringLiteral("briefcase")});

    dock()._on_rename_workspace(m_home);

    EXPECT_EQ(stored(m_home).name, QStringLiteral("Studio"));
    EXPECT_NE(button_named(QStringLiteral("Studio")), nullptr);
    // Checked as well as the new name, since a bar that gained a button without dropping the old
    // one would pass the line above.
    EXPECT_EQ(button_named(QStringLiteral("Home")), nullptr);
    EXPECT_TRUE(m_events.isEmpty()) << "the edit did not complete";
}

// ---- deleting -------------------------------------------------------------

TEST_F(DockWorkspaces, DeletingAsksPlainlyWithNoAsTheDefault)
{
    // With tags in the name, the question shows whether the text is presented exactly as stored.
    m_engine->rename_workspace(m_home, QStringLiteral("<i>Home</i>"));
    test::PromptScript script;
    script->expect(PromptKind::Question, PromptAnswer::press(QMessageBox::No));

    dock()._on_delete_workspace(m_home);

    // Stops the test here if no question was asked, since the next lines index into the list.
    ASSERT_EQ(script->asked().size(), 1);
    EXPECT_EQ(script->asked()[0].default_button, QMessageBox::No);
    EXPECT_EQ(script->asked()[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(test::shown_prompts(script),
              QStringList{QStringLiteral("Delete Workspace|Are you sure you want to delete workspace '<i>Home</i>'?\n\n"
                                         "SAFETY GUARANTEE: Original applications and files on your computer will NEVER "
                                         "be deleted.")});
    EXPECT_EQ(m_engine->list_workspaces().size(), 2);
    EXPECT_TRUE(m_events.isEmpty());
}

struct DeleteRow
{
    const char *name;
    bool delete_active;
};

void PrintTo(const DeleteRow &row, std::ostream *os)
{
    *os << row.name;
}

class DockDelete : public DockWorkspaces, public ::testing::WithParamInterface<DeleteRow>
{
};

// After every deletion the active workspace is announced, changed or not.
TEST_P(DockDelete, AnnouncesTheActiveWorkspaceThenTheChange)
{
    // With a third workspace, two remain after the active one is deleted, so there is a real
    // choice to check. With ids 2 and 3 left, 2 has to take over.
    const qint64 third = *m_engine->create_workspace(QStringLiteral("Third")).id;
    // The engine call above did not go through the dock, so the bar is rebuilt to start the
    // deletion with all three workspaces shown.
    dock().refresh_dock();
    test::PromptScript script;
    script->expect(PromptKind::Question, PromptAnswer::press(QMessageBox::Yes));
    const qint64 gone = GetParam().delete_active ? m_work : m_home;
    // The lowest remaining id takes over from a deleted active workspace.
    const qint64 active_after = GetParam().delete_active ? std::min(m_home, third) : m_work;

    dock()._on_delete_workspace(gone);

    EXPECT_FALSE(m_engine->get_workspace(gone).has_value());
    EXPECT_FALSE(in_bar(gone));
    EXPECT_EQ(m_engine->get_active_workspace().id, active_after);
    EXPECT_EQ(dock().active_workspace().id, active_after);
    // The same order as for creating: the switch first, with the remaining workspace in the
    // rebuilt bar, then the change.
    EXPECT_EQ(m_events, (QStringList{sw(active_after), QStringLiteral("changed")}));
}

INSTANTIATE_TEST_SUITE_P(Workspaces, DockDelete,
                         ::testing::Values(DeleteRow{"not_active", false}, DeleteRow{"active", true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DockWorkspaces, TheOnlyWorkspaceIsNotDeleted)
{
    ASSERT_TRUE(m_engine->delete_workspace(m_home));
    dock().refresh_dock();
    test::PromptScript script;
    // Prompts are answered in this order: the dock asks for confirmation first and refuses only
    // after the Yes.
    script->expect(PromptKind::Question, PromptAnswer::press(QMessageBox::Yes));
    script->expect(PromptKind::Warning, PromptAnswer::press(QMessageBox::Ok));

    dock()._on_delete_workspace(m_work);

    // Index 1 is the refusal, after the question at 0. value() gives an empty string if the second
    // prompt never came, so the check fails instead of reading past the end.
    EXPECT_EQ(test::shown_prompts(script).value(1),
              QStringLiteral("Notice|You cannot delete the only remaining workspace."));
    EXPECT_TRUE(m_engine->get_workspace(m_work).has_value());
    EXPECT_TRUE(m_events.isEmpty());
}

// Delete chosen from a workspace button's own menu: the bar is rebuilt
// from inside that button's signal, and the button must survive it.
TEST_F(DockWorkspaces, DeletingFromTheButtonsOwnMenuKeepsTheButtonAlive)
{
    // A QPointer turns null when its object is destroyed, so it can be asked about the button
    // after the deletion. A plain pointer would dangle.
    QPointer<DockWorkspaceButton> own = button_named(QStringLiteral("Home"));
    ASSERT_FALSE(own.isNull());
    test::PromptScript script;
    script->expect(PromptKind::Question, PromptAnswer::press(QMessageBox::Yes));
    bool alive_after_handler = false;
    {
        // Stands for the button's menu being open. While this object lives, the dock has to hold
        // back the deletion of buttons it has replaced.
        ui::DockNestedLoop menu(&dock());
        Q_EMIT own->delete_requested(m_home);
        // Carries out pending deleteLater() calls at once. A handler that had simply called it on
        // the old button would lose the button here, while the menu is still open.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        alive_after_handler = !own.isNull();
    }
    EXPECT_TRUE(alive_after_handler);
    EXPECT_EQ(m_events, (QStringList{sw(m_work), QStringLiteral("changed")}));
    // With the menu closed, the same call has to remove the button, which shows that its deletion
    // was put off and not forgotten.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(own.isNull());
}

// ---- the edit dialog on its own -------------------------------------------

TEST(RenameWorkspaceDialogTest, RefusesAnotherWorkspacesNameAndGivesTheSameResult)
{
    RenameWorkspaceDialog dialog(QStringLiteral("Home"), QStringLiteral("briefcase"), QStringLiteral("#ABCDEF"), nullptr,
                                 QStringLiteral("IMAGE"), QStringLiteral("/pictures/sea.png"));
    // The list holds lower-case names. " WORK " is trimmed and matched without regard to case, yet
    // the message shows it as typed, 'WORK', minus the blanks.
    dialog.taken_names = {QStringLiteral("work")};
    EXPECT_FALSE(dialog.get_result().has_value()) << "not accepted yet";

    test::PromptScript script;
    script->expect(PromptKind::Warning, PromptAnswer::press(QMessageBox::Ok));
    dialog.name_input()->setText(QStringLiteral(" WORK "));
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.name_feedback_lbl()->text(), QStringLiteral("\u26A0 A workspace named 'WORK' already exists."));

    // The refusal left the dialog usable, so the same object takes a second name and accepts it.
    dialog.name_input()->setText(QStringLiteral(" Garden "));
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    const std::optional<ui::dialogs::NewWorkspaceResult> result = dialog.get_result();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->name, QStringLiteral("Garden"));
    // Only the name was edited, so the other four values have to come back exactly as the
    // constructor received them.
    EXPECT_EQ(result->icon, QStringLiteral("briefcase"));
    EXPECT_EQ(result->color, QStringLiteral("#ABCDEF"));
    EXPECT_EQ(result->wallpaper_type, QStringLiteral("IMAGE"));
    EXPECT_EQ(result->wallpaper_value, QStringLiteral("/pictures/sea.png"));
}

} // namespace
} // namespace kestrune
