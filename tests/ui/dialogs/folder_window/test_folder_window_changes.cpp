// What the virtual folder window changes: opening and relinking entries,
// the table menu, the fence toggle, renaming and removing, adding by
// picker, dialog and drop. Every question is scripted; the platform object
// records what it opens; favicon fetches are recorded instead of made.

#include "core/web/web_favicon_worker.h"
#include "core/web/web_icons.h"
#include "support/event_wait.h"
#include "support/prompts/go_ahead_prompts.h"
#include "support/worlds/folder_window_world.h"
#include "support/test_pictures.h"
#include "support/prompts/prompt_script.h"
#include "ui/dialogs/add/add_web_folder_dialog.h"
#include "ui/dialogs/folder_window/folder_item_card.h"
#include "ui/dialogs/add/installed_apps_dialog.h"
#include "ui/dialogs/index/search_add_dialog.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTableWidget>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <thread>

namespace kestrune::test {
namespace KESTRUNE_TEST_FILE {

using ui::PromptAnswer;
using ui::PromptKind;
using ui::dialogs::VirtualFolderWindow;

// Counts the widgets a reload puts into the icon grid.
class GridBuilds : public QObject
{
public:
    // Counting starts here, so a counter is made just before the step it measures; widgets put
    // into the grid earlier don't count. The grid isn't owned, and Qt drops the filter when this
    // object goes.
    explicit GridBuilds(QWidget *grid)
    {
        grid->installEventFilter(this);
    }
    // A running total that is never lowered when a widget leaves, so two reloads in a row show up
    // as the sum of both.
    int widgets = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // ChildAdded may arrive while the child is still being constructed, so nothing but its
        // widget flag is asked. Layouts and other plain objects are left out of the count.
        if (event->type() == QEvent::ChildAdded && static_cast<QChildEvent *>(event)->child()->isWidgetType())
            ++widgets;
        // Returning false lets the event go on to the grid, which would otherwise miss its own
        // children.
        return false;
    }
};

class FolderWindowChanges : public FolderWindowWorld
{
protected:
    // Reads the links from the database through the engine, while cached_files() and the tables
    // show what the window last loaded. Checking both tells a change that was not written from a
    // reload that did not happen.
    QStringList names() const
    {
        QStringList linked;
        for (const core::FileRecord &record : engine->get_files_in_virtual_folder(folder))
            linked << record.filename;
        return linked;
    }

    // Gives the first row whose first column matches exactly, or -1 when there is none. Tests use
    // it instead of fixed numbers so they don't rest on the table's sort order. Each row needs an
    // item in column 0.
    static int row_of(const QTableWidget *table, const QString &name)
    {
        for (int row = 0; row < table->rowCount(); ++row) {
            if (table->item(row, 0)->text() == name)
                return row;
        }
        return -1;
    }

    // Sends a drag that enters and, when accepted, drops.
    static bool drop(VirtualFolderWindow &window, QMimeData *mime)
    {
        // The events hold the mime data by pointer and don't take it over: the caller keeps it
        // alive through both events and frees it afterwards.
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &enter);
        // A drag refused on entering gets no drop, as in a real drag, so false also means that
        // nothing was sent to be linked.
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(QPointF(100, 100), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &dropped);
        // Linked on the window's drop worker: the outcome is awaited.
        EXPECT_TRUE(run_events_until([&window] { return window.pending_drops() == 0; }, 60000));
        // Tells whether the window took the drop, not whether anything was linked: a mail link is
        // accepted and still adds no entry.
        return dropped.isAccepted();
    }
};

// ---- opening and relinking ----------------------------------------------------

TEST_F(FolderWindowChanges, RelinkingResolvesTheHistoryAndAnnouncesOnce)
{
    const QString old_path = dir + QStringLiteral("/gone.txt");
    link_missing(QStringLiteral("gone.txt"));
    sql(QStringLiteral("UPDATE indexed_files SET dna = NULL"));
    // Gives the entry an open "missing" event in the history, which the relink below has to close.
    engine->record_file_change_event(QStringLiteral("missing"), old_path, QString(), QString(), QString(), {}, {},
                                     nullptr, false);
    // Asserted first, because the later check that no event is open would prove nothing if none
    // had been recorded.
    ASSERT_TRUE(engine->has_unresolved_missing_event(old_path));
    const QString new_path = file(QStringLiteral("moved/gone.txt"));
    VirtualFolderWindow &window = open();
    QSignalSpy updated(&window, &VirtualFolderWindow::folder_updated);

    PromptScript script;
    script->expect(PromptKind::OpenFile, PromptAnswer::cancel());
    // Run before the real choice with the same old path: the cancelled call must leave the entry
    // as it was, or the second call would find nothing to relink.
    window._prompt_relink(old_path, false);
    EXPECT_TRUE(updated.isEmpty()) << "a cancelled picker changes nothing";

    script->expect(PromptKind::OpenFile, PromptAnswer::choose({new_path}));
    window._prompt_relink(old_path, false);
    // The spy has watched both calls, so one emission means the cancelled one added none.
    EXPECT_EQ(updated.size(), 1);
    EXPECT_FALSE(engine->has_unresolved_missing_event(old_path));
    ASSERT_EQ(window.cached_files().size(), 1);
    EXPECT_EQ(window.cached_files().first().original_path, new_path);
    // Column 1 shows the type. A missing target is marked there instead, so this text also shows
    // that the new target was found.
    EXPECT_EQ(window.details_table()->item(0, 1)->text(), QStringLiteral("Text Document"));
    ASSERT_EQ(script->asked().size(), 2);
    EXPECT_EQ(script->asked().at(1).filter, QStringLiteral("All Files (*)")) << "names without a dot stay pickable";
}

TEST_F(FolderWindowChanges, AMissingEntryOffersLocateAndRemoveAndRemoveUnlinksOnly)
{
    link(file(QStringLiteral("kept.txt")));
    const QString gone = dir + QStringLiteral("/gone.txt");
    link_missing(QStringLiteral("gone.txt"));
    VirtualFolderWindow &window = open();
    QSignalSpy updated(&window, &VirtualFolderWindow::folder_updated);
    PromptScript script;
    // Choices count from zero, so 1 picks the second one, Remove, and not Locate.
    script->expect(PromptKind::Choice, PromptAnswer::pick(1));
    window._launch_item(gone);
    ASSERT_EQ(script->asked().size(), 1);
    EXPECT_EQ(script->asked().first().choices.size(), 2) << "Locate and Remove icon";
    EXPECT_EQ(names(), QStringList{QStringLiteral("kept.txt")});
    EXPECT_EQ(updated.size(), 1);
    // The platform object writes what it opens into log; empty means that the missing target was
    // never handed on for opening.
    EXPECT_TRUE(log.isEmpty());
}

// ---- the table menu -----------------------------------------------------------

TEST_F(FolderWindowChanges, TheTableMenuActsOnTheFirstSelectedRowAndRemovesTheSelection)
{
    link(file(QStringLiteral("a.txt")));
    link(file(QStringLiteral("b.txt")));
    link(file(QStringLiteral("c.txt")));
    VirtualFolderWindow &window = open();
    window.show();
    QTableWidget *table = window.details_table();

    EXPECT_TRUE(run_menu([&] { window._show_table_context_menu(QPoint(5, 5), table); }).isEmpty())
        << "no selection, no menu";

    // The row is looked up by name, so the test holds whatever order the table lists the files in.
    table->selectRow(row_of(table, QStringLiteral("a.txt")));
    const QStringList one = run_menu([&] { window._show_table_context_menu(QPoint(5, 5), table); });
    // The whole menu is compared, so an added, lost or moved entry fails here; "---" stands for
    // the separator.
    EXPECT_EQ(one, (QStringList{QStringLiteral("\u26A1 Open / Launch"), QStringLiteral("\U0001F50D Reveal in File Manager"),
                                QStringLiteral("\U0001F4CB Copy Original Path"), QStringLiteral("---"),
                                QStringLiteral("\u274C Remove from Virtual Folder")}));

    // With this mode a second selectRow() adds to the selection instead of replacing it, which
    // leaves a.txt and c.txt selected and b.txt between them not.
    table->setSelectionMode(QAbstractItemView::MultiSelection);
    table->selectRow(row_of(table, QStringLiteral("c.txt")));
    run_menu([&] { window._show_table_context_menu(QPoint(5, 5), table); },
             QStringLiteral("\U0001F4CB Copy Original Path"));
    // c.txt was selected last, so finding a.txt on the clipboard shows that the action goes by row
    // and not by the latest click.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), dir + QStringLiteral("/a.txt")) << "the first selected row";

    PromptScript script;
    // Scripted before the menu runs, because the question is asked inside the chosen action,
    // before run_menu() returns.
    script->expect(PromptKind::Question, PromptAnswer::press(QMessageBox::Yes));
    QSignalSpy updated(&window, &VirtualFolderWindow::folder_updated);
    const QStringList two = run_menu([&] { window._show_table_context_menu(QPoint(5, 5), table); },
                                     QStringLiteral("\u274C Remove 2 item(s) from Virtual Folder"));
    EXPECT_TRUE(two.contains(QStringLiteral("\u274C Remove 2 item(s) from Virtual Folder")));
    EXPECT_EQ(names(), QStringList{QStringLiteral("b.txt")});
    // Two entries went, yet there is one announcement: it is made for the whole removal and not
    // per row.
    EXPECT_EQ(updated.size(), 1);
}

// The target is gone, so the picker has to be chosen from the name: "report.pdf" has an extension
// and gets the file picker, while "Projects" has none and ".config" has nothing before its dot, so
// both get the folder picker.
TEST_F(FolderWindowChanges, LocateFromTheTableMenuPicksByTheExtensionRule)
{
    struct Row
    {
        const char *name;
        QString entry;
        bool folder;
        PromptKind picker;
    };
    const Row rows[] = {
        {"folder name", QStringLiteral("Projects"), true, PromptKind::ExistingFolder},
        {"document", QStringLiteral("report.pdf"), false, PromptKind::OpenFile},
        {"dot file", QStringLiteral(".config"), false, PromptKind::ExistingFolder},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Drops the links of the row before, so that row 0 of the table is this row's entry.
        sql(QStringLiteral("DELETE FROM virtual_folder_items"));
        const QString path = dir + QLatin1Char('/') + row.entry;
        // The target is made first, so that it can be linked while it exists, and is removed right
        // after.
        if (row.folder)
            subfolder(row.entry);
        else
            file(row.entry);
        link(path);
        // One of these two calls removes the target, depending on whether it is a folder or a
        // file; the other finds nothing of its kind and does nothing.
        QDir(path).removeRecursively();
        QFile::remove(path);
        VirtualFolderWindow &window = open();
        window.show();
        window.details_table()->selectRow(0);
        PromptScript script;
        // Cancelling is enough, as the test is about which kind of picker opens and not about the
        // relink.
        script->expect(row.picker, PromptAnswer::cancel());
        const QStringList texts =
            run_menu([&] { window._show_table_context_menu(QPoint(5, 5), window.details_table()); },
                     QStringLiteral("\U0001F4C2 Locate / Relink..."));
        // Guards the index below, which would run before the start of a shorter list.
        ASSERT_GE(texts.size(), 3);
        // Counted from the end: the last text is Remove, the one before it the separator, and the
        // third from the end has to be Locate. Entries added further up don't disturb the check.
        EXPECT_EQ(texts.at(texts.size() - 3), QStringLiteral("\U0001F4C2 Locate / Relink...")) << "above the separator";
    }
}

// ---- fence toggle, rename, remove ---------------------------------------------

TEST_F(FolderWindowChanges, TheFenceToggleClosesOnExpandAndStaysOnCollapse)
{
    // expanded is the state stored before the window opens; emitted lists the flags fence_toggled
    // must carry, in order, and is empty when no signal may come.
    struct Row
    {
        const char *name;
        bool expanded;
        bool deleted;
        QList<bool> emitted;
        bool visible_after;
        QString text_after;
    };
    // The button names the step that would come next, so after expanding it offers to collapse.
    // The last row shows that a toggle which can't be stored changes neither the text nor the
    // window and isn't announced.
    const Row rows[] = {
        {"expand", false, false, {true}, false, QStringLiteral(" Collapse to Folder")},
        {"collapse", true, false, {false}, true, QStringLiteral(" Expand as Fence")},
        {"deleted folder", false, true, {}, true, QStringLiteral(" Expand as Fence")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Stored before the window opens, so that the window starts from this state and the click
        // turns it round.
        engine->set_virtual_folder_fence_state(folder, row.expanded);
        VirtualFolderWindow &window = open();
        window.show();
        // Deleted after opening, so the window still holds the id of a folder that the database no
        // longer has.
        if (row.deleted)
            sql(QStringLiteral("DELETE FROM virtual_folders WHERE id = %1").arg(folder));
        QSignalSpy toggled(&window, &VirtualFolderWindow::fence_toggled);
        window.btn_toggle_fence()->click();
        QList<bool> emitted;
        for (const QList<QVariant> &args : toggled) {
            EXPECT_EQ(args.at(0).toLongLong(), folder);
            emitted << args.at(1).toBool();
        }
        EXPECT_EQ(emitted, row.emitted);
        EXPECT_EQ(window.isVisible(), row.visible_after);
        EXPECT_EQ(window.btn_toggle_fence()->text(), row.text_after);
        // The result is checked just for the row that closes the window; in the others no result
        // has been set by the toggle.
        if (!row.visible_after) {
            EXPECT_EQ(window.result(), QDialog::Accepted);
        }
        // Gives the fixture a folder that exists again, so that a row added after this one has
        // something to open.
        if (row.deleted)
            folder = *engine->create_virtual_folder(workspace, QStringLiteral("Again")).id;
    }
}

TEST_F(FolderWindowChanges, OnlyWebLinksAreRenamed)
{
    const qint64 doc = link(file(QStringLiteral("doc.txt")));
    const qint64 site = link(QStringLiteral("https://example.com/"), QStringLiteral("Example"));
    // A local file whose stored extension is changed to URL by the next line: an entry may count
    // as a web link by its stored kind, even when its target is a path.
    const qint64 kind_url = link(file(QStringLiteral("bookmark.txt")));
    sql(QStringLiteral("UPDATE indexed_files SET extension = 'URL' WHERE id = %1").arg(kind_url));
    VirtualFolderWindow &window = open();
    QSignalSpy updated(&window, &VirtualFolderWindow::folder_updated);
    PromptScript script;
    // Nothing is scripted for this call, since a plain file must be turned away before any prompt.
    window._rename_item(doc, QStringLiteral("doc.txt"));
    EXPECT_TRUE(script->asked().isEmpty()) << "no dialog for a file";

    // The blanks around the answer must be trimmed before it is stored; the check below looks for
    // the bare "Examples".
    script->expect(PromptKind::Text, PromptAnswer::enter(QStringLiteral("  Examples  ")));
    window._rename_item(site, QStringLiteral("Example"));
    EXPECT_EQ(script->asked().first().initial, QStringLiteral("Example"));
    EXPECT_TRUE(names().contains(QStringLiteral("Examples")));
    EXPECT_EQ(updated.size(), 1);

    // Trimming leaves nothing of this answer, and an empty name must neither be stored nor
    // announced.
    script->expect(PromptKind::Text, PromptAnswer::enter(QStringLiteral("   ")));
    window._rename_item(kind_url, QStringLiteral("bookmark.txt"));
    EXPECT_EQ(updated.size(), 1) << "blanks only change nothing";

    script->expect(PromptKind::Text, PromptAnswer::enter(QStringLiteral("Examples")));
    window._rename_item(site, QStringLiteral("Examples"));
    EXPECT_EQ(updated.size(), 2) << "an unchanged name still reloads and announces";
}

TEST_F(FolderWindowChanges, RemovingTheSelectionAsksOnceWithThePlainFolderName)
{
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        link(file(QString::fromLatin1(name)));
    // The folder name holds markup, so the question further down shows whether it is put into the
    // text untouched.
    VirtualFolderWindow &window = open(QStringLiteral("<i>Clients</i>"));
    window.switch_view_mode(QStringLiteral("ICONS"), false);
    QSignalSpy updated(&window, &VirtualFolderWindow::folder_updated);
    PromptScript script;
    window._remove_selected();
    EXPECT_TRUE(script->asked().isEmpty()) << "nothing selected, no question";

    window._select_all();
    script->expect(PromptKind::Question, PromptAnswer::press(QMessageBox::No));
    window._remove_selected();
    // After No the three links must all still be in the database, not just in the window.
    EXPECT_EQ(names().size(), 3);
    const QString question = QStringLiteral("Remove 3 selected item(s) from '<i>Clients</i>'?\n\n"
                                            "SAFETY GUARANTEE: Physical files on your computer will NEVER be deleted.");
    // shown_prompts() gives title and text joined by a bar. One string in the list also confirms
    // that the call without a selection asked nothing.
    EXPECT_EQ(shown_prompts(script), QStringList{QStringLiteral("Remove from Virtual Folder|") + question})
        << "the name is shown as written, never as markup";
    EXPECT_EQ(script->asked().first().default_button, QMessageBox::NoButton);

    // Selected again, so this step doesn't depend on what a refused removal leaves selected.
    window._select_all();
    script->expect(PromptKind::Question, PromptAnswer::press(QMessageBox::Yes));
    // Made after the selection and just before the removal, so that it counts that one step.
    GridBuilds builds(window.grid_container());
    window._remove_selected();
    EXPECT_TRUE(names().isEmpty());
    EXPECT_EQ(updated.size(), 1);
    // Reloading after each entry would put in two cards, then one, then the label: four widgets
    // instead of one.
    EXPECT_EQ(builds.widgets, 1) << "one reload: the empty label alone";
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        EXPECT_TRUE(QFile::exists(dir + QLatin1Char('/') + QString::fromLatin1(name))) << "files stay on disk";
}

TEST_F(FolderWindowChanges, ACardsOwnRemoveActionReloadsUnderItsMenu)
{
    link(file(QStringLiteral("a.txt")));
    link(file(QStringLiteral("b.txt")));
    VirtualFolderWindow &window = open();
    window.btn_view_icons()->click();
    window.show();
    // A QPointer turns null when its card is deleted, which lets the test see the moment of
    // deletion without touching freed memory.
    const QPointer<VirtualFolderItemCard> card = window.cards().first();
    // The signal is emitted directly in place of a right click, so the menu runs inside a slot
    // that the card itself has called.
    run_menu([&] { Q_EMIT card->customContextMenuRequested(QPoint(10, 10)); },
             QStringLiteral("\u274C Remove from this Virtual Folder"));
    EXPECT_EQ(names(), QStringList{QStringLiteral("b.txt")});
    // The reload replaces the cards while the menu code of this one is still on the stack;
    // deleting it at once would leave that code running on a dead object.
    EXPECT_TRUE(card) << "kept until the loop runs";
    // Asks for the deferred deletions by name, because posted deletions are otherwise held back
    // until control returns to an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(card);
}

// ---- adding -------------------------------------------------------------------

TEST_F(FolderWindowChanges, FiveFilesOfWhichTwoLinkReloadAndAnnounceOnce)
{
    // Two files that exist, two paths that don't and one network path; only the first two kinds
    // differ in position, so a refused path between them must not stop the next.
    const QStringList picked{file(QStringLiteral("one.txt")), dir + QStringLiteral("/nowhere-1"),
                             file(QStringLiteral("Makefile")), dir + QStringLiteral("/nowhere-2"),
                             QStringLiteral("//server/share/x.txt")};
    VirtualFolderWindow &window = open();
    window.switch_view_mode(QStringLiteral("ICONS"), false);
    QSignalSpy updated(&window, &VirtualFolderWindow::folder_updated);
    GridBuilds builds(window.grid_container());
    PromptScript script;
    script->expect(PromptKind::OpenFiles, PromptAnswer::choose(picked));
    window._add_file_dialog();
    // The order of the picker's answer is kept, so Makefile follows one.txt although a refused
    // path stood between them.
    EXPECT_EQ(names(), (QStringList{QStringLiteral("one.txt"), QStringLiteral("Makefile")}));
    EXPECT_EQ(updated.size(), 1);
    EXPECT_EQ(builds.widgets, 2) << "one reload of two cards";
    const ui::AskedPrompt &asked = script->asked().first();
    EXPECT_EQ(asked.title, QStringLiteral("Select File(s) or Shortcuts to Add to Virtual Folder"));
    EXPECT_TRUE(name_filter_offers(asked.filter, QStringLiteral("Makefile"))) << "names without a dot are offered";
    EXPECT_TRUE(asked.keep_links);

    script->expect(PromptKind::OpenFiles, PromptAnswer::choose({dir + QStringLiteral("/nowhere-3")}));
    window._add_file_dialog();
    EXPECT_EQ(updated.size(), 1) << "nothing linked, nothing announced";
    // The file is in the folder already. Linking it again counts as a success, so the window
    // reloads and announces as it does for a new entry.
    script->expect(PromptKind::OpenFiles, PromptAnswer::choose({picked.first()}));
    window._add_file_dialog();
    EXPECT_EQ(updated.size(), 2) << "an entry already linked counts";
}

TEST_F(FolderWindowChanges, PickedApplicationsAndSearchResultsArriveInsideTheirDialogs)
{
    const QString tool = file(QStringLiteral("apps/tool.desktop"), "[Desktop Entry]\nName=Tool\n");
    const QString editor = file(QStringLiteral("apps/editor.desktop"), "[Desktop Entry]\nName=Editor\n");
    VirtualFolderWindow &window = open();
    QSignalSpy updated(&window, &VirtualFolderWindow::folder_updated);
    // _add_app_dialog() doesn't return until its dialog closes, so the work is queued beforehand
    // and runs inside the dialog's own event loop.
    QTimer::singleShot(0, &window, [&] {
        auto *picker = window.findChild<ui::dialogs::InstalledAppsDialog *>();
        ASSERT_NE(picker, nullptr);
        // The list is handed over by the test, so the rows chosen next don't depend on what is
        // installed on the machine.
        picker->set_applications({{QStringLiteral("Tool"), tool}, {QStringLiteral("Editor"), editor}});
        picker->add_rows({0, 1});
        EXPECT_EQ(window.cached_files().size(), 2) << "reloaded while the picker is open";
        // Ends the dialog's loop. Although it closes as rejected, the two applications stay
        // linked, as they were added while it was open.
        picker->reject();
    });
    window._add_app_dialog();
    // Two applications were added in one call of add_rows(), and this makes one announcement.
    EXPECT_EQ(updated.size(), 1);
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Tool"), QStringLiteral("Editor")}));

    const QString found = file(QStringLiteral("found.txt"));
    QTimer::singleShot(0, &window, [&] {
        auto *search = window.findChild<ui::dialogs::SearchAndAddDialog *>();
        ASSERT_NE(search, nullptr);
        // The known names are kept in lower case: the entry is shown as "Tool" and looked up as
        // "tool". It was added by the first half of this test.
        EXPECT_TRUE(search->known_names().contains(QStringLiteral("tool")));
        // The second result points to a file that doesn't exist. It must not link, nor keep the
        // first one from linking, and the pair makes one announcement.
        search->add_results({{QStringLiteral("Found"), found, QStringLiteral("FILE")},
                             {QStringLiteral("Lost"), dir + QStringLiteral("/lost.txt"), QStringLiteral("FILE")}});
        search->reject();
    });
    window._search_add_dialog();
    EXPECT_EQ(updated.size(), 2);
    // The search called it "Found", but the entry carries the name taken from its path.
    EXPECT_TRUE(names().contains(QStringLiteral("found.txt"))) << "named by the engine";
}

TEST_F(FolderWindowChanges, ARefusedWebAddressIsReportedAsPlainText)
{
    VirtualFolderWindow &window = open();
    QSignalSpy updated(&window, &VirtualFolderWindow::folder_updated);
    PromptScript script;
    script->expect(PromptKind::Warning);
    // Queued before the call for the same reason as with the pickers above: the dialog blocks
    // until accept() closes it.
    QTimer::singleShot(0, &window, [&] {
        auto *dialog = window.findChild<ui::dialogs::AddWebFolderDialog *>();
        ASSERT_NE(dialog, nullptr);
        dialog->name_edit()->setText(QStringLiteral("Files"));
        // The scheme is what gets the address refused; the markup in its host is there to show
        // that the warning repeats it letter by letter.
        dialog->address_edit()->setText(QStringLiteral("ftp://<b>host</b>/x"));
        dialog->accept();
    });
    window._add_website_dialog();
    EXPECT_EQ(shown_prompts(script),
              QStringList{QStringLiteral("Invalid Web Link|Could not add unsafe or invalid URL:\nftp://<b>host</b>/x")});
    EXPECT_TRUE(updated.isEmpty());
    // A refused address must not lead to a favicon fetch either.
    EXPECT_TRUE(fetched.isEmpty());
}

TEST_F(FolderWindowChanges, DropsLinkFilesAndWebAddressesOnce)
{
    const QString one = file(QStringLiteral("one.txt"));
    const QString two = file(QStringLiteral("two.txt"));
    VirtualFolderWindow &window = open();
    QSignalSpy updated(&window, &VirtualFolderWindow::folder_updated);

    // The last three fields are totals since the window opened, not amounts per row, because all
    // rows drop into the same window. accepted tells whether the drop itself was taken.
    struct Row
    {
        const char *name;
        QList<QUrl> urls;
        QString text;
        bool accepted;
        int linked_after;
        int fetches_after;
        int updates_after;
    };
    // The first row links three entries and fetches one icon, as files need none. The second
    // offers one address in two forms and must add one entry, from 3 to 4. The last three leave 5,
    // 3 and 3 as they were: the plain word is refused on entering, while the mail link and the
    // lost path are accepted and lead to nothing.
    const Row rows[] = {
        {"two files and a link",
         {QUrl::fromLocalFile(one), QUrl::fromLocalFile(two), QUrl(QStringLiteral("https://example.com/a"))},
         QString(), true, 3, 1, 1},
        {"address as URL and as text", {QUrl(QStringLiteral("https://example.org/"))},
         QStringLiteral("https://example.org/"), true, 4, 2, 2},
        {"address as text only", {}, QStringLiteral("  https://example.net/b \n"), true, 5, 3, 3},
        {"plain word", {}, QStringLiteral("hello"), false, 5, 3, 3},
        {"mail link", {QUrl(QStringLiteral("mailto:me@example.com"))}, QString(), true, 5, 3, 3},
        {"a path that is gone", {QUrl::fromLocalFile(dir + QStringLiteral("/gone.txt"))}, QString(), true, 5, 3, 3},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto *mime = new QMimeData;
        // Each form is set only when the row has it, so a row can offer URLs without text set or
        // text without URLs.
        if (!row.urls.isEmpty())
            mime->setUrls(row.urls);
        if (!row.text.isEmpty())
            mime->setText(row.text);
        // drop() returns after the window's worker has finished, so the totals below are final;
        // checked any earlier they would depend on timing.
        EXPECT_EQ(drop(window, mime), row.accepted);
        delete mime;
        EXPECT_EQ(window.cached_files().size(), row.linked_after);
        EXPECT_EQ(fetched.size(), row.fetches_after);
        EXPECT_EQ(updated.size(), row.updates_after);
    }
    // The row gave this address with blanks and a line break around it.
    EXPECT_EQ(fetched.last(), QStringLiteral("https://example.net/b")) << "the trimmed text";
}

// Many dropped files are linked in one go: one reload, one announcement,
// every file in the drag's order.
TEST_F(FolderWindowChanges, ADropOfManyFilesReloadsAndAnnouncesOnce)
{
    QList<QUrl> urls;
    QStringList dropped;
    for (int index = 0; index < 300; ++index) {
        // The number is padded to three digits, so index 7 gives d007.txt and sorting by name
        // agrees with the order of the drag.
        dropped << QStringLiteral("d%1.txt").arg(index, 3, 10, QLatin1Char('0'));
        urls << QUrl::fromLocalFile(file(dropped.last()));
    }
    // Placed after the first 150 files, which makes 301 URLs of which 300 can be linked.
    urls.insert(150, QUrl::fromLocalFile(dir + QStringLiteral("/gone.txt")));
    VirtualFolderWindow &window = open();
    window.switch_view_mode(QStringLiteral("ICONS"), false);
    QSignalSpy updated(&window, &VirtualFolderWindow::folder_updated);
    GridBuilds builds(window.grid_container());
    QMimeData mime;
    mime.setUrls(urls);
    EXPECT_TRUE(drop(window, &mime));
    EXPECT_EQ(names(), dropped) << "a refused file in the middle stops none after it";
    EXPECT_EQ(window.cached_files().size(), 300);
    EXPECT_EQ(window.details_table()->rowCount(), 300);
    EXPECT_EQ(updated.size(), 1);
    // The grid builds cards for the part in view, whose number depends on the window's size, so
    // the count is compared with the cards there are and not with 300. A second reload would make
    // it larger.
    EXPECT_EQ(builds.widgets, window.cards().size()) << "one reload, of the cards in view";
    EXPECT_TRUE(fetched.isEmpty()) << "files fetch no icons";
}

// Every cell of both tables as text, with the Type cell's colour.
QStringList table_cells(const VirtualFolderWindow &window)
{
    // A flat list, so that two states of the window compare in one step. For each row come its
    // cells and then the colour name of column 1, first for the list table and then for the
    // details table; a row that moved shows up as a difference too.
    QStringList cells;
    for (const QTableWidget *table : {window.list_table(), window.details_table()}) {
        for (int row = 0; row < table->rowCount(); ++row) {
            for (int column = 0; column < table->columnCount(); ++column)
                cells << table->item(row, column)->text();
            cells << table->item(row, 1)->foreground().color().name();
        }
    }
    return cells;
}

// A reload on the window's worker fills the views from its answer, with
// the same checks a reload on the GUI thread makes; the answer is dropped
// by a window that loaded again meanwhile or was closed, and a window that
// went before it hears nothing.
TEST_F(FolderWindowChanges, ABackgroundReloadReachesOnlyAnOpenWindowThatDidNotLoadSince)
{
    // A file, a folder, a lost target and a web address: each is shown in its own way, so the
    // comparison of the two reloads covers these kinds.
    link(file(QStringLiteral("Quarterly report.pdf")));
    link(subfolder(QStringLiteral("Projects")));
    link_missing(QStringLiteral("Old budget.xlsx"));
    link(QStringLiteral("https://www.example.com/"), QStringLiteral("Example"));
    // close and load_meanwhile say what happens between the request and its answer; answer_shows
    // says whether the views may change when it comes.
    struct Case
    {
        const char *name;
        bool close;
        bool load_meanwhile;
        bool answer_shows;
    };
    const Case cases[] = {
        {"open", false, false, true},
        {"closed before the answer", true, false, false},
        {"loaded again meanwhile", false, true, false},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        VirtualFolderWindow &window = open();
        const qsizetype before = window.cached_files().size();
        // Linked after the window has loaded, so the worker's answer differs from what is shown
        // and its arrival can be seen. The case's name keeps the files apart.
        link(file(QStringLiteral("later %1.txt").arg(QString::fromLatin1(each.name))));
        window.reload_in_background();
        // The event loop hasn't run since the request, so an answer that is already finished still
        // waits for delivery.
        EXPECT_EQ(window.cached_files().size(), before) << "nothing changes before the answer";
        if (each.close)
            window.reject();
        if (each.load_meanwhile) {
            link(file(QStringLiteral("latest.txt")));
            window.load_folder_items();
        }
        // Taken after the close or the second load, since that is the state which a dropped answer
        // must leave alone.
        const QStringList shown = table_cells(window);
        const qsizetype shown_count = window.cached_files().size();
        // pending_drops() covers background reloads as well as drops, so zero means the answer has
        // been dealt with, whether it was shown or not.
        ASSERT_TRUE(run_events_until([&window] { return window.pending_drops() == 0; }, 60000));
        if (!each.answer_shows) {
            EXPECT_EQ(window.cached_files().size(), shown_count);
            EXPECT_EQ(table_cells(window), shown);
            continue;
        }
        // Counted against the database, so the file linked just before the request must be among
        // the entries.
        EXPECT_EQ(window.cached_files().size(), names().size());
        const QStringList from_answer = table_cells(window);
        EXPECT_TRUE(from_answer.contains(QStringLiteral("\u26A0 Missing")));
        EXPECT_TRUE(from_answer.contains(QStringLiteral("Folder")));
        // Loads the same entries once more on the GUI thread, as the measure for the cells and
        // colours the worker's answer gave.
        window.load_folder_items();
        EXPECT_EQ(from_answer, table_cells(window)) << "the worker's checks are the GUI thread's";
    }

    // Gone before the answer: it joins the worker, and nothing reaches it.
    {
        // The window is destroyed at the end of this block with its request still open, so the
        // destructor has to wait for the worker before the members it uses go.
        auto window = std::make_unique<VirtualFolderWindow>(db, folder, QStringLiteral("Reading"), nullptr,
                                                            std::make_unique<RecordingPlatform>(&log));
        window->reload_in_background();
    }
    // Delivers whatever was posted for the window before it went; an answer still addressed to it
    // would come to light here and not in a later test.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The window shows before its entries are read: the first load comes from
// the worker into the shown window, never says a full folder is empty, and
// loses to a load made meanwhile or to a close.
TEST_F(FolderWindowChanges, TheFirstLoadFillsTheShownWindowFromItsWorker)
{
    link(file(QStringLiteral("Quarterly report.pdf")));
    link_missing(QStringLiteral("Old budget.xlsx"));
    link(QStringLiteral("https://www.example.com/"), QStringLiteral("Example"));
    struct Case
    {
        const char *name;
        const char *mode;
        bool close;
        bool load_meanwhile;
        bool answer_shows;
    };
    // The case that links another file stays last, because the ones before it that show an answer
    // expect exactly three entries.
    const Case cases[] = {
        {"icons", "ICONS", false, false, true},
        {"details", "DETAILS", false, false, true},
        {"closed before the answer", "ICONS", true, false, false},
        {"loaded meanwhile", "ICONS", false, true, false},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        // Stored before the window is built, as the window takes its starting view from this
        // setting.
        db->set_setting(QStringLiteral("vf_view_mode"), QString::fromLatin1(each.mode));
        VirtualFolderWindow window(db, folder, QStringLiteral("Reading"), nullptr,
                                   std::make_unique<RecordingPlatform>(&log));
        // Connected before the window is shown, so that the first announcement can't be missed.
        QSignalSpy loaded(&window, &VirtualFolderWindow::loaded);
        window.show();
        EXPECT_TRUE(window.cached_files().isEmpty()) << "nothing read on the GUI thread";
        // The first load is counted as pending work from the start, which lets the test wait for
        // it in the same way as for a drop.
        EXPECT_EQ(window.pending_drops(), 1);
        EXPECT_EQ(window.grid_container()->findChild<QLabel *>(QStringLiteral("emptyFolderLabel")), nullptr)
            << "not called empty before it is read";
        if (each.close)
            window.reject();
        if (each.load_meanwhile) {
            link(file(QStringLiteral("latest.txt")));
            window.load_folder_items();
            // load_folder_items() reads at once on the GUI thread and has announced by the time it
            // returns, without the event loop running.
            EXPECT_EQ(loaded.size(), 1);
        }
        const qsizetype shown = window.cached_files().size();
        ASSERT_TRUE(run_events_until([&window] { return window.pending_drops() == 0; }, 60000));
        if (!each.answer_shows) {
            // The closed window must still hold nothing, and the one that loaded meanwhile must
            // still hold its four entries.
            EXPECT_EQ(window.cached_files().size(), shown) << "the answer is not shown";
            if (!each.load_meanwhile) {
                // A window closed before its first answer never announces that it has loaded.
                EXPECT_EQ(loaded.size(), 0);
                continue;
            }
            // A worker that began its read only after the load (a busy
            // machine starts it late) reads the same moment, and may show
            // it; one that began before is dropped. The load stands either way.
            EXPECT_GE(loaded.size(), 1);
            EXPECT_LE(loaded.size(), 2);
            continue;
        }
        EXPECT_EQ(loaded.size(), 1);
        EXPECT_EQ(window.cached_files().size(), 3);
        // The targets are looked at on a worker after the load.
        wait_for_checks(window);
        // Just the start is compared, since the status may go on after the count.
        EXPECT_TRUE(window.status_label()->text().startsWith(QStringLiteral("3 item(s)")))
            << window.status_label()->text().toStdString();
        if (QString::fromLatin1(each.mode) == QStringLiteral("ICONS")) {
            ASSERT_EQ(window.cards().size(), 3);
            // One of the three targets, the old budget, doesn't exist; the other two must not be
            // marked along with it.
            EXPECT_EQ(std::count_if(window.cards().cbegin(), window.cards().cend(),
                                    [](const VirtualFolderItemCard *card) { return card->is_missing(); }),
                      1);
        } else {
            EXPECT_EQ(window.details_table()->rowCount(), 3);
            EXPECT_TRUE(table_cells(window).contains(QStringLiteral("\u26A0 Missing")));
        }
    }
    // The last case linked one more.
    EXPECT_EQ(names().size(), 4);
}

// The missing-target box runs its own loop, in which the canvas may reload
// the window: the choice made in it still acts on the entry it asked about.
TEST_F(FolderWindowChanges, AReloadInsideTheMissingBoxLeavesTheChoiceToItsEntry)
{
    // Linked first, so that the first card is the one whose target is missing.
    link_missing(QStringLiteral("gone.txt"));
    link(file(QStringLiteral("kept.txt")));
    VirtualFolderWindow &window = open();
    window.switch_view_mode(QStringLiteral("ICONS"), false);
    window.show();
    const QPointer<VirtualFolderItemCard> card = window.cards().first();
    ASSERT_TRUE(card->is_missing());
    QSignalSpy updated(&window, &VirtualFolderWindow::folder_updated);
    GoAheadPrompts prompts;
    // Called while the box is open, in place of a reload from elsewhere: the card that was
    // double-clicked is replaced while its own event handler is still running.
    prompts.during = [&window] { window.load_folder_items(); };
    const ui::ScopedPrompts scope(prompts);

    // The click is delivered directly, so the box is opened, answered and acted on before this
    // line returns.
    QTest::mouseDClick(card, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(prompts.asked, 1);
    EXPECT_EQ(names(), QStringList{QStringLiteral("kept.txt")}) << "Remove took the entry the box was about";
    // The reload made inside the box is no change to the folder, so the single announcement
    // belongs to the removal.
    EXPECT_EQ(updated.size(), 1);
    EXPECT_TRUE(log.isEmpty()) << "nothing was opened";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The old card lives on until the deferred deletions run, and must then be gone; a card that
    // stayed would be a leak in the window's lifetime.
    EXPECT_TRUE(card.isNull());
    ASSERT_EQ(window.cards().size(), 1);
    EXPECT_EQ(window.cards().first()->name(), QStringLiteral("kept.txt"));
}

// ---- mends --------------------------------------------------------------------

TEST_F(FolderWindowChanges, NamesAreShownAsPlainText)
{
    link(file(QStringLiteral("<b>bold.txt")));
    VirtualFolderWindow &window = open(QStringLiteral("<img src=x>Team"));
    window.switch_view_mode(QStringLiteral("ICONS"), false);
    // The header is a rich-text label, so the folder's name has to be escaped in it for its markup
    // to be seen as text.
    EXPECT_TRUE(window.header_label()->text().contains(QStringLiteral("&lt;img src=x&gt;Team")));
    VirtualFolderItemCard *card = window.cards().first();
    // The tool tip holds the name and the path on two lines and goes through the plain-text
    // conversion, as it would otherwise be read as markup.
    EXPECT_EQ(card->toolTip(), Qt::convertFromPlainText(QStringLiteral("<b>bold.txt\n") + card->target_path(),
                                                        Qt::WhiteSpaceNormal));
    // Unlike the header and the tool tip, the caption keeps the raw characters; escaping it would
    // show the entities themselves.
    EXPECT_EQ(card->caption(), QStringLiteral("<b>bold.txt")) << "the markup is shown as it is written";
}

TEST_F(FolderWindowChanges, AFailedReadLeavesTheViewsAsTheyWereAndSaysSo)
{
    link(file(QStringLiteral("a.txt")));
    link(file(QStringLiteral("b.txt")));
    VirtualFolderWindow &window = open();
    window.switch_view_mode(QStringLiteral("ICONS"), false);
    window.show();
    EXPECT_FALSE(window.read_failure_bar()->isVisible());
    // Kept as pointers, so the comparison after the failed read shows that the cards are the same
    // objects and weren't torn down and built anew.
    const QList<VirtualFolderItemCard *> cards = window.cards();
    const QString status = window.status_label()->text();
    // Renaming the table makes the next read fail with a message that names it, and keeps the
    // rows, so renaming it back restores the folder.
    sql(QStringLiteral("ALTER TABLE virtual_folder_items RENAME TO parked_items"));
    window.load_folder_items();
    EXPECT_EQ(window.cards(), cards);
    EXPECT_EQ(window.cached_files().size(), 2);
    EXPECT_EQ(window.details_table()->rowCount(), 2);
    EXPECT_EQ(window.grid_layout()->count(), 2);
    EXPECT_TRUE(window.read_failure_bar()->isVisible());
    EXPECT_TRUE(window.read_failure_label()->text().contains(QStringLiteral("virtual_folder_items")))
        << window.read_failure_label()->text().toStdString();
    EXPECT_EQ(window.status_label()->text(), status) << "the views still show what they showed";
    sql(QStringLiteral("ALTER TABLE parked_items RENAME TO virtual_folder_items"));
    window.load_folder_items();
    // A read that succeeds has to take the notice away again, or the window would go on reporting
    // a failure that is over.
    EXPECT_FALSE(window.read_failure_bar()->isVisible());
}

// A first read that fails is not an empty folder: the window says it could
// not read, with the database's reason, and reads again on request; a
// retry that fails says so again, one that succeeds shows the entries.
TEST_F(FolderWindowChanges, AFailedFirstReadSaysSoAndARetryShowsTheEntries)
{
    link(file(QStringLiteral("a.txt")));
    link(file(QStringLiteral("b.txt")));
    for (const char *mode : {"ICONS", "DETAILS"}) {
        SCOPED_TRACE(mode);
        db->set_setting(QStringLiteral("vf_view_mode"), QString::fromLatin1(mode));
        // Renamed before the window exists, so its very first read fails. Each pass renames the
        // table back further down, which the next pass relies on.
        sql(QStringLiteral("ALTER TABLE virtual_folder_items RENAME TO parked_items"));
        VirtualFolderWindow window(db, folder, QStringLiteral("Reading"), nullptr,
                                   std::make_unique<RecordingPlatform>(&log));
        window.show();
        QSignalSpy loaded(&window, &VirtualFolderWindow::loaded);
        ASSERT_TRUE(run_events_until([&window] { return window.pending_drops() == 0; }, 60000));
        // Run after the first failure and again after the failed retry, so both have to leave the
        // window in the same state, with the retry button usable.
        const auto says_it_failed = [&] {
            EXPECT_TRUE(window.read_failure_bar()->isVisible());
            EXPECT_TRUE(window.read_failure_label()->text().contains(QStringLiteral("virtual_folder_items")))
                << window.read_failure_label()->text().toStdString();
            EXPECT_EQ(window.status_label()->text(), QStringLiteral("The items could not be read."));
            EXPECT_EQ(window.grid_container()->findChild<QLabel *>(QStringLiteral("emptyFolderLabel")), nullptr)
                << "not called empty";
            EXPECT_TRUE(window.btn_retry_read()->isEnabled());
        };
        says_it_failed();
        // A failed read is not a load, so the signal stays away until the retry that succeeds.
        EXPECT_EQ(loaded.size(), 0);

        window.btn_retry_read()->click();
        // The button is off while a read is on its way; says_it_failed() below checks that the
        // failed answer turns it on again.
        EXPECT_FALSE(window.btn_retry_read()->isEnabled()) << "one retry at a time";
        ASSERT_TRUE(run_events_until([&window] { return window.pending_drops() == 0; }, 60000));
        says_it_failed();

        sql(QStringLiteral("ALTER TABLE parked_items RENAME TO virtual_folder_items"));
        window.btn_retry_read()->click();
        // The click merely starts the read. Its answer needs the event loop, which wait() runs, so
        // the signal can't have passed before the waiting begins.
        ASSERT_TRUE(loaded.wait(60000));
        EXPECT_FALSE(window.read_failure_bar()->isVisible());
        EXPECT_EQ(window.cached_files().size(), 2);
        EXPECT_TRUE(window.status_label()->text().startsWith(QStringLiteral("2 item(s)")))
            << window.status_label()->text().toStdString();
        // Each pass checks the view it was opened in, as that is the one the retry has to fill.
        if (QLatin1String(mode) == QLatin1String("ICONS"))
            EXPECT_EQ(window.cards().size(), 2);
        else
            EXPECT_EQ(window.details_table()->rowCount(), 2);
    }
}

TEST_F(FolderWindowChanges, FaviconsFromAWorkerReachTheWindowUntilItFinishes)
{
    const QString cache = core::_favicon_cache_path(QStringLiteral("example.com"));
    QDir().mkpath(QFileInfo(cache).absolutePath());
    // A file left by an earlier run would give the entry its favicon at once, and the first
    // announcement would then show nothing.
    QFile::remove(cache);
    link(QStringLiteral("https://www.example.com/page"), QStringLiteral("Example"));
    // A local file with the domain in its name, to show that the match goes by the entry's address
    // and not by any text that holds it.
    link(file(QStringLiteral("example.com notes.txt")));
    VirtualFolderWindow &window = open();
    window.show();
    const auto announce = [] {
        // Emitted on another thread, so the signal reaches the window through the event queue.
        // join() makes sure it has been posted, and processEvents() then delivers it on the GUI
        // thread.
        std::thread([] { Q_EMIT core::get_web_icon_events()->favicon_ready(QStringLiteral("example.com")); }).join();
        QCoreApplication::processEvents();
    };
    QTableWidgetItem *web = window.details_table()->item(0, 0);
    QTableWidgetItem *local = window.details_table()->item(1, 0);
    // The key changes when an item gets another icon, so comparing keys shows whether one was set
    // without comparing pixels.
    const qint64 globe = web->icon().cacheKey();
    const qint64 local_icon = local->icon().cacheKey();
    announce();
    EXPECT_EQ(web->icon().cacheKey(), globe) << "nothing cached yet: the globe stays";

    // With the file in place the same announcement now finds something to show; nothing else has
    // changed since the first one.
    writeFile(cache, solid_favicon_png(32, 32, Qt::red));
    announce();
    EXPECT_NE(web->icon().cacheKey(), globe) << "the favicon arrived";
    EXPECT_EQ(local->icon().cacheKey(), local_icon) << "a local path naming the domain is left alone";

    window.reject();
    // Cleared by hand after closing, so that an icon set by the next announcement would be noticed
    // even if it were the same favicon as before.
    web->setIcon(QIcon());
    announce();
    EXPECT_TRUE(web->icon().isNull()) << "a finished window hears nothing";
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune::test
