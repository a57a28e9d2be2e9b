// Renaming from a desktop icon: virtual folders, workspace shortcuts and
// web links by name (with their undo entries), and files and folders on
// disk through the system menu's stand-in, against real files in a
// temporary folder and a real database.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/storage/sqlite.h"
#include "core/sync/target_sync.h"
#include "platform/native/shell/shell_menu_standin.h"
#include "base/profile.h"
#include "platform/windows.h"
#include "support/prompts/prompt_script.h"
#include "support/qt_printers.h"
#include "support/read_only_folder.h"
#include "support/worlds/icon_host_world.h"
#include "support/doubles/recording_icon_host.h"
#include "support/test_env.h"
#include "support/prompts/silent_prompts.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/prompts.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QShortcut>
#include <QTextDocument>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <ostream>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using platform::PlatformProfile;
using platform::ScopedProfile;
using test::RecordingIconHost;
using ui::PromptAnswer;
using ui::PromptKind;
using ui::desktop::DraggableDesktopIcon;

namespace {

// Runs the statement through transaction(), the way IconDiskRenameStorageFails plants its triggers
// in the live test database.
void run_sql(core::DatabaseManager &db, const QString &sql)
{
    db.transaction([&](core::Connection &connection) { connection.execute(sql); });
}

// ---- renames by name ------------------------------------------------------

class IconRenameTest : public test::IconHostWorld
{
protected:
    void SetUp() override
    {
        // The two names end up on m_workspace and m_other_workspace. "Rename B" is read back later
        // to show that renaming a shortcut to a workspace leaves the workspace's own name alone,
        // so changing it here means changing that test too.
        set_up(QStringLiteral("icon_rename"), QStringLiteral("Rename A"), QStringLiteral("Rename B"));
    }

    qint64 folder(const QString &name, std::optional<qint64> parent = std::nullopt)
    {
        return *m_engine->create_virtual_folder(m_workspace, name, parent).id;
    }

    // The host is passed as the icon's parent and so owns it, which is why callers drop the
    // pointer without deleting it. A test that detaches the icon with setParent(nullptr) takes
    // over that duty. Label renames leave win null; the disk tests pass their own integration
    // object.
    DraggableDesktopIcon *icon_for(const core::DesktopItem &item, platform::WindowsIntegration *win = nullptr)
    {
        return new DraggableDesktopIcon(item, win, m_host.get());
    }

    // Reads the name from the database by id. The item handed in is a copy taken when it was added
    // and keeps the old name, so comparing against item.name would say nothing about the rename.
    // The row must still exist, since the lookup result is dereferenced unchecked.
    QString name_of(const core::DesktopItem &item) const { return m_engine->get_desktop_item_by_id(*item.id)->name; }
    QString folder_name(qint64 id) const { return m_engine->get_virtual_folder(id)->name; }

    // Every stored item as "name <- target", over both workspaces.
    QStringList stored_items() const
    {
        QStringList lines;
        // The fixed workspace order lets two snapshots be compared as whole lists: a row that was
        // added, dropped, relabelled or relinked makes them differ. Positions and types are not
        // part of a line, so a change there goes unnoticed.
        for (const qint64 workspace : {m_workspace, m_other_workspace}) {
            for (const core::DesktopItem &item : m_engine->get_desktop_items(workspace))
                lines << item.name + QStringLiteral(" <- ") + item.target_path;
        }
        return lines;
    }
};

// Two shortcuts in different workspaces share one folder. The typed "  Work \t" has to be stored
// as "Work" in three places: the folder, the shortcut that was renamed and the one in the other
// workspace.
TEST_F(IconRenameTest, AFolderRenameTrimsAndRenamesTheFolderAndEveryShortcut)
{
    const qint64 id = folder(QStringLiteral("Projects"));
    const QString target = QStringLiteral("virtual://%1").arg(id);
    const core::DesktopItem item = add(QStringLiteral("VIRTUAL_FOLDER"), QStringLiteral("Projects"), target);
    const core::DesktopItem elsewhere = add(QStringLiteral("VIRTUAL_FOLDER"), QStringLiteral("Projects"), target, m_other_workspace);
    test::PromptScript script;
    script->expect(PromptKind::Text, PromptAnswer::enter(QStringLiteral("  Work \t")));

    icon_for(item)->_rename_item();

    EXPECT_EQ(folder_name(id), QStringLiteral("Work"));
    EXPECT_EQ(name_of(item), QStringLiteral("Work"));
    EXPECT_EQ(name_of(elsewhere), QStringLiteral("Work"));
    // The log pins both content and order: the undo entry is recorded first, then the icons are
    // reloaded. The entry's fields are item id, old name, new name and folder id, so item 7 on
    // folder 3 would read "_record_rename_undo(7;Projects;Work;3)".
    EXPECT_EQ(m_host->calls, (QStringList{QStringLiteral("_record_rename_undo(%1;Projects;Work;%2)").arg(*item.id).arg(id),
                                          QStringLiteral("load_workspace_icons(true)")}));
    // Has to be an ASSERT, because constFirst() further down needs a non-empty list. A count of
    // one also shows that no message box followed the input box.
    ASSERT_EQ(script->asked().size(), 1);
    EXPECT_EQ(test::shown_prompts(script),
              QStringList{QStringLiteral("Rename Virtual Folder|Enter new name for virtual folder 'Projects':")});
    EXPECT_EQ(script->asked().constFirst().initial, QStringLiteral("Projects"));
}

// One answer to the input box that must leave everything as it was. The item is always called
// "Projects", so an answer counts as unchanged when it trims to that word or to nothing.
struct NoChangeRow
{
    const char *name;
    QString item_type;
    QString target;
    PromptAnswer answer;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the same
// namespace as the row type. Without it a failing test would describe its parameter as a dump of
// raw bytes.
void PrintTo(const NoChangeRow &row, std::ostream *os)
{
    *os << row.name;
}

class IconRenameNoChange : public IconRenameTest, public ::testing::WithParamInterface<NoChangeRow>
{
};

TEST_P(IconRenameNoChange, WritesNothingAndRecordsNothing)
{
    const NoChangeRow &row = GetParam();
    QString target = row.target;
    // The "<folder>" marker is resolved here because rows are built before a database exists, so
    // they can't know a folder's id. A real folder matters: with it a mistaken rename would have
    // something to change.
    if (target == QLatin1String("<folder>"))
        target = QStringLiteral("virtual://%1").arg(folder(QStringLiteral("Projects")));
    const core::DesktopItem item = add(row.item_type, QStringLiteral("Projects"), target);
    const QStringList before = stored_items();
    test::PromptScript script;
    script->expect(PromptKind::Text, row.answer);

    icon_for(item)->_rename_item();

    EXPECT_EQ(stored_items(), before);
    EXPECT_TRUE(m_host->calls.isEmpty()) << m_host->calls.join(" | ").toStdString();
}

// Three kinds of answer lead to the same outcome. Cancel gives no name, " \t " trims to an empty
// one, and "  Projects  " trims to the current one. The lambda at the end turns the row's name
// into part of the test's name, so names must be unique in the suite and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, IconRenameNoChange,
    ::testing::Values(NoChangeRow{"folder_cancelled", "VIRTUAL_FOLDER", "<folder>", PromptAnswer::cancel()},
                      NoChangeRow{"folder_same_name", "VIRTUAL_FOLDER", "<folder>", PromptAnswer::enter("Projects")},
                      NoChangeRow{"folder_same_name_with_spaces", "VIRTUAL_FOLDER", "<folder>",
                                  PromptAnswer::enter("  Projects  ")},
                      NoChangeRow{"folder_blank", "VIRTUAL_FOLDER", "<folder>", PromptAnswer::enter(" \t ")},
                      NoChangeRow{"folder_empty", "VIRTUAL_FOLDER", "<folder>", PromptAnswer::enter("")},
                      NoChangeRow{"workspace_same_name", "VIRTUAL_WORKSPACE", "workspace://1",
                                  PromptAnswer::enter(" Projects")},
                      NoChangeRow{"link_cancelled", "LINK", "https://example.com", PromptAnswer::cancel()},
                      NoChangeRow{"link_same_name_with_spaces", "LINK", "https://example.com",
                                  PromptAnswer::enter("Projects ")},
                      NoChangeRow{"link_blank", "LINK", "https://example.com", PromptAnswer::enter("   ")}),
    [](const auto &info) { return std::string(info.param.name); });

// A shortcut whose folder can't be renamed along with it, either because the target holds no
// usable id or because the folder store turns the new name down.
struct FallbackRow
{
    const char *name;
    QString target; // "<clash>": a folder whose sibling is already called "Work"
};

void PrintTo(const FallbackRow &row, std::ostream *os)
{
    *os << row.name;
}

class IconRenameItemOnly : public IconRenameTest, public ::testing::WithParamInterface<FallbackRow>
{
};

// When the folder part of a rename fails, the shortcut that was clicked still gets its new label.
// The other shortcut to the same target keeps "Projects", and the undo entry says "none" for the
// folder, so undoing it later won't touch a folder that was not renamed.
TEST_P(IconRenameItemOnly, RenamesTheShortcutAloneWithoutAFolderInTheUndoEntry)
{
    QString target = GetParam().target;
    std::optional<qint64> clashing;
    // Builds the clash: "Projects" and "Work" under the same parent. Renaming the first to "Work"
    // would make two siblings with one name, which the store refuses. The shared parent is what
    // matters, since the clash is between siblings.
    if (target == QLatin1String("<clash>")) {
        const qint64 parent = folder(QStringLiteral("Parent"));
        clashing = folder(QStringLiteral("Projects"), parent);
        folder(QStringLiteral("Work"), parent);
        target = QStringLiteral("virtual://%1").arg(*clashing);
    }
    const core::DesktopItem item = add(QStringLiteral("VIRTUAL_FOLDER"), QStringLiteral("Projects"), target);
    const core::DesktopItem other = add(QStringLiteral("VIRTUAL_FOLDER"), QStringLiteral("Projects"), target, m_other_workspace);
    test::PromptScript script;
    script->expect(PromptKind::Text, PromptAnswer::enter(QStringLiteral("Work")));

    icon_for(item)->_rename_item();

    EXPECT_EQ(name_of(item), QStringLiteral("Work"));
    EXPECT_EQ(name_of(other), QStringLiteral("Projects"));
    if (clashing) {
        EXPECT_EQ(folder_name(*clashing), QStringLiteral("Projects"));
    }
    EXPECT_EQ(m_host->calls, (QStringList{QStringLiteral("_record_rename_undo(%1;Projects;Work;none)").arg(*item.id),
                                          QStringLiteral("load_workspace_icons(true)")}));
    EXPECT_EQ(script->asked().size(), 1) << "no message is shown";
}

INSTANTIATE_TEST_SUITE_P(Rows, IconRenameItemOnly,
                         ::testing::Values(FallbackRow{"the_folder_store_refuses_the_name", "<clash>"},
                                           FallbackRow{"id_is_no_number", "virtual://abc"},
                                           FallbackRow{"id_is_empty", "virtual://"}),
                         [](const auto &info) { return std::string(info.param.name); });

// No folder is created, so 999 is a readable id without a folder. That is not treated as a
// refusal: both shortcuts with this target are renamed, in both workspaces, and the undo entry
// still carries 999 so that undo can find them again.
TEST_F(IconRenameTest, AFolderThatIsGoneStillRenamesEveryShortcutToIt)
{
    const core::DesktopItem item = add(QStringLiteral("VIRTUAL_FOLDER"), QStringLiteral("Old"), QStringLiteral("virtual://999"));
    const core::DesktopItem other = add(QStringLiteral("VIRTUAL_FOLDER"), QStringLiteral("Old"), QStringLiteral("virtual://999"), m_other_workspace);
    test::PromptScript script;
    script->expect(PromptKind::Text, PromptAnswer::enter(QStringLiteral("New")));

    icon_for(item)->_rename_item();

    EXPECT_EQ(name_of(item), QStringLiteral("New"));
    EXPECT_EQ(name_of(other), QStringLiteral("New"));
    // value(0) yields an empty string on an empty list, so a missing call shows up as a failed
    // comparison and not as a crash.
    EXPECT_EQ(m_host->calls.value(0), QStringLiteral("_record_rename_undo(%1;Old;New;999)").arg(*item.id));
}

// The item's label and the workspace's name are separate. The shortcut becomes "Clients" while the
// workspace it opens stays "Rename B", and the undo entry has no folder. The prompt is the same
// one that virtual folders get, title included.
TEST_F(IconRenameTest, AWorkspaceShortcutRenamesOnlyItself)
{
    const core::DesktopItem item = add(QStringLiteral("VIRTUAL_WORKSPACE"), QStringLiteral("Rename B"),
                                       QStringLiteral("workspace://%1").arg(m_other_workspace));
    test::PromptScript script;
    script->expect(PromptKind::Text, PromptAnswer::enter(QStringLiteral("Clients")));

    icon_for(item)->_rename_item();

    EXPECT_EQ(name_of(item), QStringLiteral("Clients"));
    EXPECT_EQ(m_engine->get_workspace(m_other_workspace)->name, QStringLiteral("Rename B"));
    EXPECT_EQ(m_host->calls, (QStringList{QStringLiteral("_record_rename_undo(%1;Rename B;Clients;none)").arg(*item.id),
                                          QStringLiteral("load_workspace_icons(true)")}));
    EXPECT_EQ(test::shown_prompts(script).value(0), QStringLiteral("Rename Virtual Folder|Enter new name for virtual folder 'Rename B':"));
}

// Besides the stored row, the icon's own copy of the item and its caption are checked. The test
// goes on using the same icon object after the call, so _rename_item must have brought both up to
// date itself.
TEST_F(IconRenameTest, AWebLinkKeepsItsAddress)
{
    const core::DesktopItem item = add(QStringLiteral("LINK"), QStringLiteral("Example"), QStringLiteral("https://example.com/docs"));
    DraggableDesktopIcon *icon = icon_for(item);
    test::PromptScript script;
    script->expect(PromptKind::Text, PromptAnswer::enter(QStringLiteral(" Docs ")));

    icon->_rename_item();

    const core::DesktopItem stored = *m_engine->get_desktop_item_by_id(*item.id);
    EXPECT_EQ(stored.name, QStringLiteral("Docs"));
    EXPECT_EQ(stored.target_path, QStringLiteral("https://example.com/docs"));
    EXPECT_EQ(icon->item().name, QStringLiteral("Docs"));
    EXPECT_EQ(icon->caption_text(), QStringLiteral("Docs"));
    EXPECT_EQ(m_host->calls, (QStringList{QStringLiteral("_record_rename_undo(%1;Example;Docs;none)").arg(*item.id),
                                          QStringLiteral("load_workspace_icons(true)")}));
    EXPECT_EQ(test::shown_prompts(script), QStringList{QStringLiteral("Rename Website Shortcut|Enter new name:")});
    EXPECT_EQ(script->asked().constFirst().initial, QStringLiteral("Example"));
}

// _rename_item is for labels and must return without asking for these three types. Their names
// belong to the disk and are changed through the system menu, as DiskRenameTest does.
TEST_F(IconRenameTest, FilesFoldersAndProgramsHaveNoLabelRename)
{
    const QString file = m_dir + QStringLiteral("/a.txt");
    test::writeFile(file, "a");
    test::PromptScript script; // any prompt fails the test
    for (const char *type : {"FILE", "FOLDER", "APP"}) {
        icon_for(add(QLatin1String(type), QStringLiteral("a"), file))->_rename_item();
    }
    EXPECT_TRUE(script->asked().isEmpty());
    EXPECT_TRUE(m_host->calls.isEmpty());
}

TEST_F(IconRenameTest, AnotherStorageErrorIsNotTakenForARefusedName)
{
    const qint64 id = folder(QStringLiteral("Projects"));
    const core::DesktopItem item = add(QStringLiteral("VIRTUAL_FOLDER"), QStringLiteral("Projects"), QStringLiteral("virtual://%1").arg(id));
    const QStringList before = stored_items();
    // The thread's kept connection turns read-only: the next write fails
    // with SQLITE_READONLY, not with a constraint.
    m_db->transaction([](core::Connection &connection) { connection.execute(QStringLiteral("PRAGMA query_only = ON")); });
    test::PromptScript script;
    script->expect(PromptKind::Text, PromptAnswer::enter(QStringLiteral("Work")));

    // A name refused by the folder store is caught and turned into a rename of the item alone.
    // This error is of another kind and must pass through to the caller; if it were swallowed the
    // same way, the fallback would hide a broken database. Reading still works under query_only,
    // so the snapshot can be compared afterwards.
    EXPECT_THROW(icon_for(item)->_rename_item(), core::DatabaseError);

    EXPECT_EQ(stored_items(), before);
    EXPECT_TRUE(m_host->calls.isEmpty()) << m_host->calls.join(" | ").toStdString();
}

// Without a host the folder and disk renames have to return before they ask, since there is
// nowhere to store an answer. The icon lives on the stack because no parent owns it. Both methods
// are called directly, as _rename_item would reach just one of them.
TEST_F(IconRenameTest, WithoutACanvasNothingIsAskedOrWritten)
{
    const core::DesktopItem item = add(QStringLiteral("VIRTUAL_FOLDER"), QStringLiteral("P"), QStringLiteral("virtual://1"));
    DraggableDesktopIcon icon(item, nullptr);
    test::PromptScript script;
    icon._rename_virtual_folder();
    icon._handle_native_rename(m_dir);
    EXPECT_TRUE(script->asked().isEmpty());

    // The web link asks first and then has nowhere to write.
    const core::DesktopItem link = add(QStringLiteral("LINK"), QStringLiteral("L"), QStringLiteral("https://example.com"));
    DraggableDesktopIcon link_icon(link, nullptr);
    // The same script carries on, having been asked nothing so far. From here one prompt is
    // allowed, and its answer "M" has to reach neither the database nor the icon's own copy of the
    // item.
    script->expect(PromptKind::Text, PromptAnswer::enter(QStringLiteral("M")));
    link_icon._rename_item();
    EXPECT_EQ(name_of(link), QStringLiteral("L"));
    EXPECT_EQ(link_icon.item().name, QStringLiteral("L"));
}

// Guards against the name being read as markup or escaped twice. The prompt's text must show
// "<b>x</b>" with its tags visible, and the edit field must start with the same raw characters,
// since whatever stands there is what gets stored when the user accepts.
TEST_F(IconRenameTest, NamesInTheInputBoxAreShownAsWritten)
{
    const QString name = QStringLiteral("<b>x</b> & <i>y</i>");
    const core::DesktopItem item = add(QStringLiteral("VIRTUAL_FOLDER"), name, QStringLiteral("virtual://1"));
    test::PromptScript script;
    script->expect(PromptKind::Text, PromptAnswer::cancel());

    icon_for(item)->_rename_item();

    EXPECT_EQ(test::shown_prompts(script),
              QStringList{QStringLiteral("Rename Virtual Folder|Enter new name for virtual folder '<b>x</b> & <i>y</i>':")});
    EXPECT_EQ(script->asked().constFirst().initial, name);
}

// A reload while the real input box is open retires the icon: the answer
// then changes nothing.
TEST_F(IconRenameTest, AnIconRetiredWhileTheBoxIsOpenWritesNothing)
{
    const qint64 id = folder(QStringLiteral("Projects"));
    const core::DesktopItem item = add(QStringLiteral("VIRTUAL_FOLDER"), QStringLiteral("Projects"), QStringLiteral("virtual://%1").arg(id));
    const core::DesktopItem link = add(QStringLiteral("LINK"), QStringLiteral("Example"), QStringLiteral("https://example.com"));
    // The folder and the link use different prompts and different code to write the answer, so the
    // check that the icon is still in use is needed on both ways and is tried on each.
    for (const core::DesktopItem &subject : {item, link}) {
        DraggableDesktopIcon *icon = icon_for(subject);
        m_host->show();
        // Must be queued before _rename_item, which blocks in the dialog's own event loop; the
        // timer then fires inside that loop. Detaching the icon from its parent is what marks it
        // as retired. No PromptScript is set up here, so that a real QInputDialog opens and can be
        // found as the active modal widget.
        QTimer::singleShot(0, [icon] {
            icon->setParent(nullptr);
            auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->setTextValue(QStringLiteral("Work"));
            dialog->accept();
        });
        icon->_rename_item();
        // Once detached, the icon has no parent left to delete it, so the test does. That has to
        // wait until _rename_item has returned, because the method is still running on this object
        // while the box is open.
        delete icon;
    }
    EXPECT_EQ(folder_name(id), QStringLiteral("Projects"));
    EXPECT_EQ(name_of(item), QStringLiteral("Projects"));
    EXPECT_EQ(name_of(link), QStringLiteral("Example"));
    EXPECT_TRUE(m_host->calls.isEmpty()) << m_host->calls.join(" | ").toStdString();
}

// Message boxes guess whether a text is rich text, so a name with tags could be rendered instead
// of shown. Each sample would suffer from that in its own way: tags vanish, blank lines and double
// spaces collapse, and "&amp;" turns into a bare "&". What the box displays must equal the input
// in every case.
TEST(PlainPromptText, IsShownExactlyAsWritten)
{
    for (const QString &text : {QStringLiteral("<b>x</b>"), QStringLiteral("a\n\nb"), QStringLiteral("two  spaces"),
                               QStringLiteral("&amp; \"q\" 'a' <br>"), QStringLiteral("Location: /tmp/<i>dir</i>")}) {
        EXPECT_EQ(test::shown_in_message_box(ui::plain_prompt_text(text)), text);
    }
}

// ---- renames on disk -------------------------------------------------------

// The system menu's stand-in under the windows profile hands its rename
// command back to the icon, as the shell's menu does on Windows.
class DiskRenameTest : public IconRenameTest
{
protected:
    void SetUp() override
    {
        IconRenameTest::SetUp();
        // The choice and the verb belong together: with both set, opening the menu acts as if the
        // user had picked the rename command, which leads straight to the icon's input box.
        m_shell->set_choice(1);
        m_shell->set_verb(0, "rename");
        platform::native::set_shell_menu_api(m_shell);
        // Kept apart from m_dir so that entries() lists nothing but what a test created itself and
        // can be compared with an exact list.
        m_files = test::makeTempDir(QStringLiteral("disk_rename"));
    }
    void TearDown() override { platform::native::set_shell_menu_api(nullptr); }

    QString path(const QString &name) const { return m_files + QLatin1Char('/') + name; }

    // Each file contains its own name. A test can therefore tell by the content whether a file was
    // replaced by another, even when the list of names looks right: "taken.txt" holding
    // "report.pdf" would give an overwrite away.
    void make_file(const QString &name) { ASSERT_TRUE(test::writeFile(path(name), name.toUtf8())); }

    // A desktop item in each workspace pointing at the entry.
    core::DesktopItem add_entry(const QString &name, bool folder_entry = false)
    {
        if (folder_entry)
            QDir().mkpath(path(name));
        else
            make_file(name);
        const QString type = folder_entry ? QStringLiteral("FOLDER") : QStringLiteral("FILE");
        // The twin in the other workspace is added first and is not returned. Tests see it through
        // stored_items(), where it proves that a disk rename relinks items beyond the one that was
        // clicked.
        add(type, name, path(name), m_other_workspace);
        return add(type, name, path(name));
    }

    void rename_on_disk(const core::DesktopItem &item)
    {
        icon_for(item, &m_win)->_open_windows_native_menu(QPoint(5, 5));
    }

    // Hidden is needed for names such as ".profile", and System makes QDir list symbolic links
    // whose target is gone. A leftover of a failed rename would otherwise be missed. Sorting by
    // name gives an order that can be written down in the expectations.
    QStringList entries() const
    {
        return QDir(m_files).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    }

    // As a member it is in force before SetUp runs, and being declared ahead of m_win it also
    // covers that object's construction. Moving it below m_win would build the integration under
    // whatever profile was active before.
    ScopedProfile m_profile{PlatformProfile::windows};
    std::shared_ptr<platform::native::StandInShellMenu> m_shell = std::make_shared<platform::native::StandInShellMenu>();
    platform::WindowsIntegration m_win;
    QString m_files;
};

// What the user types for an existing entry and the name the entry must end up with. Whether it is
// a folder matters, because extensions are carried over for files and not for folders.
struct DiskRow
{
    const char *name;
    QString entry;
    bool folder;
    QString typed;
    QString result;
};

void PrintTo(const DiskRow &row, std::ostream *os)
{
    *os << row.name;
}

class IconDiskRename : public DiskRenameTest, public ::testing::WithParamInterface<DiskRow>
{
};

// Both items were labelled with the file's name, so both take the new name along with the new
// path; the expected list holds the same line twice, once per workspace. Unlike a label rename,
// this one leaves no undo entry, just the reload.
TEST_P(IconDiskRename, RenamesTheEntryAndRelinksEveryItem)
{
    const DiskRow &row = GetParam();
    const core::DesktopItem item = add_entry(row.entry, row.folder);
    test::PromptScript script;
    script->expect(PromptKind::Text, PromptAnswer::enter(row.typed));

    rename_on_disk(item);

    EXPECT_EQ(entries(), QStringList{row.result});
    EXPECT_EQ(stored_items(), (QStringList{row.result + QStringLiteral(" <- ") + path(row.result),
                                           row.result + QStringLiteral(" <- ") + path(row.result)}));
    EXPECT_EQ(m_host->calls, QStringList{QStringLiteral("load_workspace_icons(true)")}) << "no undo entry";
    EXPECT_EQ(test::shown_prompts(script),
              QStringList{QStringLiteral("Windows Rename|Enter new name for file/folder on disk:\n\nLocation: ") + m_files});
    EXPECT_EQ(script->asked().constFirst().initial, row.entry);
}

// A typed name without an extension inherits the file's last one: "backup" for "archive.tar.gz"
// becomes "backup.gz". A typed extension wins, so "summary.txt" stays as it is. In ".profile" and
// "notes." the dot starts no extension, so nothing is appended there, and a folder named
// "Photos.old" becomes plain "Pics".
INSTANTIATE_TEST_SUITE_P(
    Rows, IconDiskRename,
    ::testing::Values(DiskRow{"keeps_the_extension", "report.pdf", false, "summary", "summary.pdf"},
                      DiskRow{"takes_a_new_extension", "report.pdf", false, "summary.txt", "summary.txt"},
                      DiskRow{"trims_the_typed_name", "report.pdf", false, "  summary  ", "summary.pdf"},
                      DiskRow{"keeps_the_last_extension_only", "archive.tar.gz", false, "backup", "backup.gz"},
                      DiskRow{"a_folder_gets_no_extension", "Photos", true, "Pics.2024", "Pics.2024"},
                      DiskRow{"a_folder_with_a_dot_gets_none_either", "Photos.old", true, "Pics", "Pics"},
                      DiskRow{"no_extension_stays_none", "Makefile", false, "Build", "Build"},
                      DiskRow{"a_leading_dot_is_no_extension", ".profile", false, "shellrc", "shellrc"},
                      DiskRow{"a_trailing_dot_is_no_extension", "notes.", false, "memo", "memo"},
                      DiskRow{"a_change_of_case_alone", "notes.txt", false, "Notes.txt", "Notes.txt"}),
    [](const auto &info) { return std::string(info.param.name); });

// To a folder watcher a rename looks like one file vanishing and another appearing. Both paths
// must be marked, or sync would treat half of the program's own rename as somebody else's change.
// The unrelated "other.pdf" shows that the answer isn't simply yes for every path.
TEST_F(DiskRenameTest, MarksBothNamesAsTheProgramsOwnChange)
{
    core::TargetSyncService sync(m_host->engine());
    m_host->sync = &sync;
    const core::DesktopItem item = add_entry(QStringLiteral("report.pdf"));
    test::PromptScript script;
    script->expect(PromptKind::Text, PromptAnswer::enter(QStringLiteral("summary")));

    rename_on_disk(item);
    // The host holds a plain pointer to a local object, so it is cleared before the service goes
    // out of scope.
    m_host->sync = nullptr;

    ASSERT_EQ(entries(), QStringList{QStringLiteral("summary.pdf")});
    EXPECT_TRUE(sync.is_self_change(path(QStringLiteral("report.pdf"))));
    EXPECT_TRUE(sync.is_self_change(path(QStringLiteral("summary.pdf"))));
    EXPECT_FALSE(sync.is_self_change(path(QStringLiteral("other.pdf"))));
}

// A typed name that is turned down before the disk is touched, and the exact text of the warning
// that explains it.
struct RefusedRow
{
    const char *name;
    QString typed;
    QString text; // of the "Rename Failed" box
};

void PrintTo(const RefusedRow &row, std::ostream *os)
{
    *os << row.name;
}

class IconDiskRenameRefused : public DiskRenameTest, public ::testing::WithParamInterface<RefusedRow>
{
};

const QString kInvalidName = QStringLiteral("A file name can't contain any of these characters:\n\\ / : * ? \" < > |");

TEST_P(IconDiskRenameRefused, ChangesNothing)
{
    const core::DesktopItem item = add_entry(QStringLiteral("report.pdf"));
    // These three files are obstacles, one for each way a name can be taken: by the name as typed,
    // by the name after the extension is added, and by one that differs from the entry in case
    // alone. The last needs a case-sensitive disk, since elsewhere this write would land in
    // "report.pdf" itself.
    make_file(QStringLiteral("other.pdf"));
    make_file(QStringLiteral("taken.txt"));
    make_file(QStringLiteral("Report.pdf"));
    const QStringList before_entries = entries();
    const QStringList before_items = stored_items();
    test::PromptScript script;
    script->expect(PromptKind::Text, PromptAnswer::enter(GetParam().typed));
    script->expect(PromptKind::Warning);

    rename_on_disk(item);

    EXPECT_EQ(entries(), before_entries);
    // The list of names alone could hide an overwrite, so the contents are compared as well; every
    // file must still hold its own name.
    for (const QString &name : before_entries)
        EXPECT_EQ(test::readFile(path(name)), name.toUtf8()) << name.toStdString();
    EXPECT_EQ(stored_items(), before_items);
    EXPECT_TRUE(m_host->calls.isEmpty());
    EXPECT_EQ(test::shown_prompts(script).value(1), QStringLiteral("Rename Failed|") + GetParam().text);
}

// Names made up of dots and spaces get the invalid-character text too, though they contain none of
// the listed characters. The check for a taken name works on the final name: "other" is first
// completed to "other.pdf", and the message quotes that form and not what was typed.
INSTANTIATE_TEST_SUITE_P(
    Rows, IconDiskRenameRefused,
    ::testing::Values(RefusedRow{"colon", "a:b", kInvalidName}, RefusedRow{"slash", "a/b", kInvalidName},
                      RefusedRow{"question_mark", "what?", kInvalidName}, RefusedRow{"backslash", "a\\b", kInvalidName},
                      RefusedRow{"two_dots", "..", kInvalidName}, RefusedRow{"dots_and_spaces", ". .", kInvalidName},
                      RefusedRow{"taken_name", "taken.txt", "A file or folder named 'taken.txt' already exists."},
                      RefusedRow{"taken_once_the_extension_is_kept", "other",
                                 "A file or folder named 'other.pdf' already exists."},
                      RefusedRow{"another_file_that_differs_in_case_only", "Report.pdf",
                                 "A file or folder named 'Report.pdf' already exists."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DiskRenameTest, ASecondNameOfTheSameFileIsNeverReplaced)
{
    // On a case-sensitive disk "A.txt" may be a second hard link of
    // "a.txt": the same file by device and inode, yet its own entry.
    const core::DesktopItem item = add_entry(QStringLiteral("a.txt"));
    // link() fails if "A.txt" already resolves to a file, so on a case-insensitive disk the test
    // stops here. POSIX rename() between two links to one file does nothing and still reports
    // success; relying on it would relink the items while both entries stay, so the program has to
    // notice the second entry beforehand.
    ASSERT_EQ(::link(QFile::encodeName(path(QStringLiteral("a.txt"))).constData(),
                     QFile::encodeName(path(QStringLiteral("A.txt"))).constData()),
              0);
    const QStringList before_items = stored_items();
    test::PromptScript script;
    script->expect(PromptKind::Text, PromptAnswer::enter(QStringLiteral("A.txt")));
    script->expect(PromptKind::Warning);

    rename_on_disk(item);

    EXPECT_EQ(entries(), (QStringList{QStringLiteral("A.txt"), QStringLiteral("a.txt")}));
    EXPECT_EQ(stored_items(), before_items);
    EXPECT_EQ(test::shown_prompts(script).value(1), QStringLiteral("Rename Failed|A file or folder named 'A.txt' already exists."));
}

TEST_F(DiskRenameTest, NamesAndPlacesInTheBoxesAreShownAsWritten)
{
    // Replaces the fixture's folder with one whose own name contains markup. It must happen before
    // add_entry, as path() and entries() read m_files on every call. Characters like "<" are legal
    // here on disk, although the rename box would refuse them as typed input.
    m_files = test::makeTempDir(QStringLiteral("disk_rename")) + QStringLiteral("/<i>dir<i> &amp;");
    QDir().mkpath(m_files);
    const core::DesktopItem item = add_entry(QStringLiteral("<b>x<b> &amp;.txt"));
    test::PromptScript script;
    script->expect(PromptKind::Text, PromptAnswer::cancel());

    rename_on_disk(item);

    EXPECT_EQ(test::shown_prompts(script),
              QStringList{QStringLiteral("Windows Rename|Enter new name for file/folder on disk:\n\nLocation: ") + m_files});
    EXPECT_EQ(script->asked().constFirst().initial, QStringLiteral("<b>x<b> &amp;.txt"));
}

TEST_F(DiskRenameTest, ARenameTheSystemRefusesReportsItsReasonAndWritesNothing)
{
    const core::DesktopItem item = add_entry(QStringLiteral("report.pdf"));
    const QStringList before_items = stored_items();
    struct Case
    {
        const char *name;
        QString typed;
        bool lock;
        QStringList reasons; // the system's wording
    };
    // The first name comes to 304 characters once ".pdf" is added, above the 255 bytes that common
    // file systems allow. The second is a fine name in a folder that refuses changes; which of its
    // two wordings appears depends on whether the system reports EACCES or EPERM.
    const Case cases[] = {
        {"name_too_long", QString(300, QLatin1Char('n')), false, {QStringLiteral("File name too long")}},
        {"no_permission", QStringLiteral("summary"), true,
         {QStringLiteral("Permission denied"), QStringLiteral("Operation not permitted")}},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        std::optional<test::ReadOnlyFolder> lock;
        if (row.lock) {
            lock.emplace(m_files);
            // Some environments ignore the lock, for example a root user whom permission bits
            // don't stop. The rename would then succeed and spoil the later checks, so the case is
            // reported as failed and skipped.
            if (!lock->locked()) {
                ADD_FAILURE() << "could not make the folder refuse renames here";
                continue;
            }
        }
        test::PromptScript script;
        script->expect(PromptKind::Text, PromptAnswer::enter(row.typed));
        script->expect(PromptKind::Critical);

        rename_on_disk(item);

        // Released before the checks and the next round, so that the folder accepts changes again
        // and a failed expectation can't leave it locked.
        lock.reset();
        EXPECT_EQ(entries(), QStringList{QStringLiteral("report.pdf")});
        EXPECT_EQ(stored_items(), before_items);
        EXPECT_TRUE(m_host->calls.isEmpty());
        const QString box = test::shown_prompts(script).value(1);
        const QString prefix = QStringLiteral("Rename Error|Could not rename file or folder on disk:\n");
        EXPECT_TRUE(box.startsWith(prefix)) << box.toStdString();
        // Everything after the prefix must equal one of the reasons, so the system's message has
        // to be passed on without additions.
        EXPECT_TRUE(row.reasons.contains(box.mid(prefix.size()))) << box.toStdString();
    }
}

// An SQL trigger that makes storage fail at a chosen step after the file has already been renamed
// on disk.
struct StorageFailureRow
{
    const char *name;
    QString trigger;
};

void PrintTo(const StorageFailureRow &row, std::ostream *os)
{
    *os << row.name;
}

class IconDiskRenameStorageFails : public DiskRenameTest, public ::testing::WithParamInterface<StorageFailureRow>
{
};

// The entry goes back to its old name, so no item points at a path that is
// gone; relinks that were stored already are moved back with it.
TEST_P(IconDiskRenameStorageFails, PutsTheEntryBackAndReports)
{
    // The clicked item points at the link, while the rename acts on the file behind it. That makes
    // storage work in two steps, the relinking of items that hold the old path and the update of
    // the clicked item's own record, and the rows break one step each.
    make_file(QStringLiteral("report.pdf"));
    // One item reaches the file through a symbolic link, so after relinking
    // its own record is written too; another holds the resolved path.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("report.pdf")), path(QStringLiteral("shortcut.pdf"))));
    const core::DesktopItem through_link = add(QStringLiteral("FILE"), QStringLiteral("My Report"), path(QStringLiteral("shortcut.pdf")));
    add(QStringLiteral("FILE"), QStringLiteral("Other label"), path(QStringLiteral("report.pdf")), m_other_workspace);
    const QStringList before_items = stored_items();
    // Installed after the items are stored and the snapshot is taken, so it can't interfere with
    // the setup.
    run_sql(*m_db, GetParam().trigger);
    test::PromptScript script;
    script->expect(PromptKind::Text, PromptAnswer::enter(QStringLiteral("summary")));
    script->expect(PromptKind::Critical);

    rename_on_disk(through_link);

    EXPECT_EQ(entries(), (QStringList{QStringLiteral("report.pdf"), QStringLiteral("shortcut.pdf")}));
    // Reading through the link proves that its target exists again under the old name and with its
    // old content: "report.pdf" is what make_file wrote into the file.
    EXPECT_EQ(test::readFile(path(QStringLiteral("shortcut.pdf"))), QByteArray("report.pdf"));
    EXPECT_EQ(stored_items(), before_items);
    EXPECT_TRUE(m_host->calls.isEmpty());
    EXPECT_TRUE(test::shown_prompts(script).value(1).startsWith(
        QStringLiteral("Rename Error|Could not rename file or folder on disk:\n")))
        << test::shown_prompts(script).value(1).toStdString();
}

// The first trigger refuses any change of a target path, so no relink is stored. The second reacts
// just to the name "summary.pdf": relinking "Other label" passes, then the clicked item's own
// update fails, and the stored relink has to be taken back. Taking it back isn't blocked, because
// that item's name is a different one. RAISE(ABORT) makes the statement fail with the given
// message.
INSTANTIATE_TEST_SUITE_P(
    Rows, IconDiskRenameStorageFails,
    ::testing::Values(
        StorageFailureRow{"relinking_fails",
                          "CREATE TRIGGER refuse_relink BEFORE UPDATE OF target_path ON workspace_desktop_items"
                          " BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"},
        StorageFailureRow{"the_items_own_update_fails_after_relinking",
                          "CREATE TRIGGER refuse_name BEFORE UPDATE OF name ON workspace_desktop_items"
                          " WHEN NEW.name = 'summary.pdf' BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"}),
    [](const auto &info) { return std::string(info.param.name); });

// The two items differ in how they are treated. The clicked one gives up both its label "My
// Report" and its link path for the new file name and the file's real path. The other keeps its
// custom label, which never matched the file name, and just follows the file to its new path.
TEST_F(DiskRenameTest, AnItemReachedThroughALinkTakesTheNewNameAndPath)
{
    make_file(QStringLiteral("report.pdf"));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("report.pdf")), path(QStringLiteral("shortcut.pdf"))));
    const core::DesktopItem through_link = add(QStringLiteral("FILE"), QStringLiteral("My Report"), path(QStringLiteral("shortcut.pdf")));
    const core::DesktopItem direct = add(QStringLiteral("FILE"), QStringLiteral("Other label"), path(QStringLiteral("report.pdf")), m_other_workspace);
    test::PromptScript script;
    script->expect(PromptKind::Text, PromptAnswer::enter(QStringLiteral("summary")));

    rename_on_disk(through_link);

    // The file behind the link is what was renamed. "shortcut.pdf" itself still points at the old
    // path, so an item left on that path would open nothing.
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("summary.pdf"))));
    const core::DesktopItem linked = *m_engine->get_desktop_item_by_id(*through_link.id);
    EXPECT_EQ(linked.name, QStringLiteral("summary.pdf"));
    EXPECT_EQ(linked.target_path, path(QStringLiteral("summary.pdf")));
    const core::DesktopItem other = *m_engine->get_desktop_item_by_id(*direct.id);
    EXPECT_EQ(other.name, QStringLiteral("Other label"));
    EXPECT_EQ(other.target_path, path(QStringLiteral("summary.pdf")));
}

// ---- the canvas's side: F2, undo, deleting a folder ----------------------------

class CanvasRenameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = test::makeTempDir(QStringLiteral("canvas_rename"));
        m_db = std::make_shared<core::DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        // A real canvas built on a fresh database, so recording, undo and reload are the program's
        // own and not a recording host's.
        m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
        m_workspace = *m_canvas->active_workspace().id;
        // Clears whatever a new workspace starts with, so that the icons on the canvas are exactly
        // those a test adds.
        for (const core::DesktopItem &item : engine().get_desktop_items(m_workspace))
            engine().delete_desktop_item(*item.id);
    }

    core::VirtualEngine &engine() const { return *m_canvas->engine(); }

    // Creates the folder and its shortcut in storage; an icon appears once load_workspace_icons()
    // runs. The x position moves on by 110 per call, 40, then 150, then 260, so the icons don't
    // share a spot.
    core::DesktopItem add_folder_item(const QString &name, std::optional<qint64> parent = std::nullopt)
    {
        const qint64 id = *engine().create_virtual_folder(m_workspace, name, parent).id;
        return engine().add_desktop_item(m_workspace, QStringLiteral("VIRTUAL_FOLDER"), name,
                                         QStringLiteral("virtual://%1").arg(id), 40 + 110 * m_added++, 80);
    }

    // Looks the widget up afresh and returns null if the item has no icon. A reload replaces the
    // widgets, so a pointer kept across a rename or an undo may be dangling; callers ask again by
    // item id instead.
    DraggableDesktopIcon *icon_of(qint64 item_id) const
    {
        for (DraggableDesktopIcon *icon : m_canvas->_icon_widgets()) {
            if (icon->item().id == item_id)
                return icon;
        }
        return nullptr;
    }

    qint64 folder_of(const core::DesktopItem &item) const
    {
        return QStringView(item.target_path).mid(10).toLongLong();
    }

    QString m_dir;
    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<KestruneCanvas> m_canvas;
    qint64 m_workspace = 0;
    int m_added = 0;
};

TEST_F(CanvasRenameTest, ARenameIsRecordedAndUndone)
{
    const core::DesktopItem item = add_folder_item(QStringLiteral("Projects"));
    m_canvas->load_workspace_icons();
    test::PromptScript script;
    script->expect(PromptKind::Text, PromptAnswer::enter(QStringLiteral("Work")));

    icon_of(*item.id)->_rename_item();

    // Must hold before at() is called for this workspace.
    ASSERT_EQ(m_canvas->undo()._undo_stacks().count(m_workspace), 1u);
    const QList<KestruneCanvas::UndoEntry> &stack = m_canvas->undo()._undo_stacks().at(m_workspace);
    ASSERT_EQ(stack.size(), 1);
    // A reference into the undo stack, not a copy. It has to be read before
    // undo_last_workspace_action() below, which takes the entry off the stack.
    const KestruneCanvas::UndoEntry &entry = stack.constLast();
    EXPECT_EQ(entry.kind, QStringLiteral("rename_item"));
    EXPECT_EQ(entry.item_id, item.id);
    EXPECT_EQ(entry.vf_id, folder_of(item));
    EXPECT_EQ(entry.old_name, QStringLiteral("Projects"));
    EXPECT_EQ(entry.new_name, QStringLiteral("Work"));
    EXPECT_EQ(m_canvas->undo().get_undo_action_label(), QStringLiteral("Undo Rename 'Work'"));
    // The rename reloaded the canvas, so this is a new lookup and shows that the rebuilt icon
    // carries the new name.
    ASSERT_NE(icon_of(*item.id), nullptr);
    EXPECT_EQ(icon_of(*item.id)->item().name, QStringLiteral("Work"));

    EXPECT_TRUE(m_canvas->undo().undo_last_workspace_action());

    EXPECT_EQ(engine().get_virtual_folder(folder_of(item))->name, QStringLiteral("Projects"));
    EXPECT_EQ(engine().get_desktop_item_by_id(*item.id)->name, QStringLiteral("Projects"));
    ASSERT_NE(icon_of(*item.id), nullptr);
    EXPECT_EQ(icon_of(*item.id)->item().name, QStringLiteral("Projects"));
    EXPECT_EQ(m_canvas->toasts().text(), QStringLiteral("Undone\nRestored name 'Projects'."));
    // Undoing removes the entry and must not record the name change it makes as a new one;
    // otherwise the user would flip between two names forever.
    EXPECT_FALSE(m_canvas->undo().can_undo_workspace_action());
}

// State of things at the moment of undo and the names expected afterwards, for the folder and for
// its shortcut separately.
struct UndoRow
{
    const char *name;
    bool with_folder;   // the entry names the folder
    bool sibling_clash; // another folder has taken the old name since
    QString folder_after;
    QString item_after;
};

void PrintTo(const UndoRow &row, std::ostream *os)
{
    *os << row.name;
}

class CanvasRenameUndo : public CanvasRenameTest, public ::testing::WithParamInterface<UndoRow>
{
};

// Starts from the renamed state, with folder and shortcut both called "Work", and writes the undo
// entry by hand. That allows an entry without a folder id, and an old name with spaces around it:
// "  Projects " must come back, and be announced, as "Projects".
TEST_P(CanvasRenameUndo, GivesTheOldNameBack)
{
    const UndoRow &row = GetParam();
    const qint64 parent = *engine().create_virtual_folder(m_workspace, QStringLiteral("Parent")).id;
    const core::DesktopItem item = add_folder_item(QStringLiteral("Work"), parent);
    // Takes the old name while the entry is waiting. The folder can't return to "Projects" then
    // and stays "Work", yet the shortcut does get its old label and undo still counts as done.
    if (row.sibling_clash)
        engine().create_virtual_folder(m_workspace, QStringLiteral("Projects"), parent);
    m_canvas->icon_services()._record_rename_undo(item.id, QStringLiteral("  Projects "), QStringLiteral("Work"),
                                  row.with_folder ? std::optional<qint64>(folder_of(item)) : std::nullopt);

    EXPECT_TRUE(m_canvas->undo().undo_last_workspace_action());

    EXPECT_EQ(engine().get_virtual_folder(folder_of(item))->name, row.folder_after);
    EXPECT_EQ(engine().get_desktop_item_by_id(*item.id)->name, row.item_after);
    EXPECT_EQ(m_canvas->toasts().text(), QStringLiteral("Undone\nRestored name 'Projects'."));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CanvasRenameUndo,
    ::testing::Values(UndoRow{"folder_and_shortcuts", true, false, "Projects", "Projects"},
                      UndoRow{"item_alone", false, false, "Work", "Projects"},
                      UndoRow{"folder_refuses_the_old_name", true, true, "Work", "Projects"}),
    [](const auto &info) { return std::string(info.param.name); });

// Target sync may reload the canvas while the input box is open: the box's
// loop goes on with its icon retired, the icon stays alive until the box
// has returned to the main loop, and the answer changes nothing.
TEST_F(CanvasRenameTest, AReloadWhileTheBoxIsOpenLeavesTheNameAlone)
{
    // Unlike the detached icon in IconRenameTest, this one is retired by a genuine reload of the
    // canvas, which also covers when the old widget gets deleted.
    const core::DesktopItem item = add_folder_item(QStringLiteral("Projects"));
    m_canvas->load_workspace_icons();
    m_canvas->show();
    QPointer<DraggableDesktopIcon> watched(icon_of(*item.id));
    ASSERT_FALSE(watched.isNull());
    bool alive_after_reload = false;

    QEventLoop main_loop;
    // The rename is started from inside main_loop so that there is an outer loop beneath the box's
    // own. Qt holds a deferred deletion back until control returns to the loop level where it was
    // requested, and the test watches both halves of that: alive in the inner loop, gone in the
    // outer.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            m_canvas->load_workspace_icons();
            // The wait gives a premature deletion time to happen before the icon is checked. Only
            // then is the box answered, which lets _rename_item continue on the retired icon.
            QTimer::singleShot(150, [&] {
                alive_after_reload = !watched.isNull();
                auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
                ASSERT_NE(dialog, nullptr);
                dialog->setTextValue(QStringLiteral("Work"));
                dialog->accept();
            });
        });
        watched->_rename_item();
        // Reached after the box has closed. The extra 200 ms let main_loop delete the icon before
        // it quits, and the QPointer turns null when that happens.
        QTimer::singleShot(200, &main_loop, &QEventLoop::quit);
    });
    main_loop.exec();

    EXPECT_TRUE(alive_after_reload);
    EXPECT_EQ(watched, nullptr) << "the retired icon was never deleted";
    EXPECT_EQ(engine().get_desktop_item_by_id(*item.id)->name, QStringLiteral("Projects"));
    EXPECT_FALSE(m_canvas->undo().can_undo_workspace_action());
}

TEST_F(CanvasRenameTest, NothingIsRecordedForAnUnchangedName)
{
    // Equal old and new names must not use up an undo step. The comparison here is exact, whereas
    // _rename_item trims the typed name before it compares.
    m_canvas->icon_services()._record_rename_undo(1, QStringLiteral("Same"), QStringLiteral("Same"), std::nullopt);
    EXPECT_FALSE(m_canvas->undo().can_undo_workspace_action());
    // Names are compared as they are: a change of spacing is a change.
    m_canvas->icon_services()._record_rename_undo(1, QStringLiteral("Same "), QStringLiteral("Same"), std::nullopt);
    EXPECT_TRUE(m_canvas->undo().can_undo_workspace_action());
}

TEST_F(CanvasRenameTest, F2RenamesTheOneSelectedIconOnly)
{
    const core::DesktopItem first = add_folder_item(QStringLiteral("First"));
    const core::DesktopItem second = add_folder_item(QStringLiteral("Second"));
    m_canvas->load_workspace_icons();

    {
        test::PromptScript script; // two selected: nothing is asked
        icon_of(*first.id)->set_selected(true);
        icon_of(*second.id)->set_selected(true);
        // Emitting the shortcut's signal replaces a key press, so the test needs neither a visible
        // window nor keyboard focus. The canvas is never shown here, which also means that no icon
        // can have focus in the last block.
        Q_EMIT m_canvas->shortcuts().shortcut_f2()->activated();
        EXPECT_TRUE(script->asked().isEmpty());
    }
    {
        test::PromptScript script;
        // Cancelling keeps the names, so no reload is triggered and the selection made above is
        // still there for the next block.
        script->expect(PromptKind::Text, PromptAnswer::cancel());
        icon_of(*first.id)->set_selected(false);
        Q_EMIT m_canvas->shortcuts().shortcut_f2()->activated();
        EXPECT_EQ(test::shown_prompts(script),
                  QStringList{QStringLiteral("Rename Virtual Folder|Enter new name for virtual folder 'Second':")});
    }
    {
        test::PromptScript script; // none selected, none focused
        icon_of(*second.id)->set_selected(false);
        Q_EMIT m_canvas->shortcuts().shortcut_f2()->activated();
        EXPECT_TRUE(script->asked().isEmpty());
    }
}

// Focus is the fallback for an empty selection: "First" is renamed because it has focus, although
// nothing is selected and a second icon exists.
TEST_F(CanvasRenameTest, F2WithoutASelectionRenamesTheFocusedIcon)
{
    const core::DesktopItem first = add_folder_item(QStringLiteral("First"));
    add_folder_item(QStringLiteral("Second"));
    m_canvas->load_workspace_icons();
    m_canvas->show();
    // A widget gets keyboard focus just in a shown, active window. The ASSERT after setFocus stops
    // the test if the platform refuses, since F2 would then find no icon for reasons that have
    // nothing to do with renaming.
    QApplication::setActiveWindow(m_canvas.get());
    icon_of(*first.id)->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(icon_of(*first.id)->hasFocus());
    test::PromptScript script;
    script->expect(PromptKind::Text, PromptAnswer::cancel());

    Q_EMIT m_canvas->shortcuts().shortcut_f2()->activated();

    EXPECT_EQ(test::shown_prompts(script),
              QStringList{QStringLiteral("Rename Virtual Folder|Enter new name for virtual folder 'First':")});
}

// given_name is what the caller passes for the question, possibly empty; shown_name is what the
// user must read in it.
struct DeleteRow
{
    const char *name;
    QString given_name;
    bool folder_exists;
    QMessageBox::StandardButton answer;
    QString shown_name;
};

void PrintTo(const DeleteRow &row, std::ostream *os)
{
    *os << row.name;
}

class CanvasDeleteFolder : public CanvasRenameTest, public ::testing::WithParamInterface<DeleteRow>
{
};

TEST_P(CanvasDeleteFolder, AsksWithTheFolderNameAndDeletesOnYes)
{
    const DeleteRow &row = GetParam();
    const core::DesktopItem item = add_folder_item(QStringLiteral("Stored <b>name</b>"));
    // The id 4242 belongs to no folder, so there is no stored name to fall back on. The item
    // created above is left out of that row's checks.
    const qint64 id = row.folder_exists ? folder_of(item) : 4242;
    m_canvas->load_workspace_icons();
    test::PromptScript script;
    script->expect(PromptKind::Question, PromptAnswer::press(row.answer));

    const bool deleted = m_canvas->icon_services().delete_virtual_folder_with_confirm(id, row.given_name);

    const bool yes = row.answer == QMessageBox::Yes;
    // The result follows the button, not the database: answering Yes for an unknown folder also
    // returns true.
    EXPECT_EQ(deleted, yes);
    ASSERT_EQ(script->asked().size(), 1);
    // No is the default, so pressing Enter without reading doesn't delete anything.
    EXPECT_EQ(script->asked().constFirst().default_button, QMessageBox::No);
    EXPECT_EQ(test::shown_prompts(script),
              QStringList{QStringLiteral("Delete Virtual Folder|Delete virtual folder '%1' and remove it from your "
                                         "desktop?\n\nYour original files on disk will NOT be modified or deleted.")
                              .arg(row.shown_name)});
    // On Yes the folder, its shortcut and its icon must all be gone, and on No all three must
    // remain. The test doesn't reload the canvas after the call, so the icon's removal has to come
    // from the deletion itself.
    if (row.folder_exists) {
        EXPECT_EQ(engine().get_virtual_folder(id).has_value(), !yes);
        EXPECT_EQ(engine().get_desktop_item_by_id(*item.id).has_value(), !yes);
        EXPECT_EQ(icon_of(*item.id) != nullptr, !yes);
    }
}

// The name in the question comes from the first source that has one: the caller's "Given", then
// the stored name, then "Virtual Folder #" with the id. The stored name contains tags to show that
// it appears in the question as written.
INSTANTIATE_TEST_SUITE_P(
    Rows, CanvasDeleteFolder,
    ::testing::Values(DeleteRow{"given_name_yes", "Given", true, QMessageBox::Yes, "Given"},
                      DeleteRow{"given_name_no", "Given", true, QMessageBox::No, "Given"},
                      DeleteRow{"stored_name_yes", "", true, QMessageBox::Yes, "Stored <b>name</b>"},
                      DeleteRow{"unknown_folder", "", false, QMessageBox::Yes, "Virtual Folder #4242"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace KESTRUNE_TEST_FILE
