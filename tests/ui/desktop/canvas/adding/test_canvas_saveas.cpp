// The new-file prompt on a real canvas and a real database: a file saved
// beside an opened one (on a real inotify watch) is offered for the
// workspace or the virtual folder it came from, and the folder action links
// it and refreshes that folder's views only.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/sync/target_sync.h"
#include "core/sync/watcher.h"
#include "support/logs/category_log.h"
#include "support/deferred_calls.h"
#include "support/event_wait.h"
#include "support/doubles/fixed_canvas_screen.h"
#include "support/worlds/folder_window_world.h"
#include "support/qt_printers.h"
#include "support/worlds/seeded_workspaces.h"
#include "support/test_env.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/canvas/shared/canvas_toast.h"
#include "ui/desktop/fence/fence.h"
#include "ui/desktop/save_as_arming.h"
#include "ui/dialogs/folder_window/folder_window.h"
#include "ui/styles/palette.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTableWidget>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using core::DatabaseManager;
using core::VirtualEngine;
using ui::desktop::DesktopFenceWidget;
using ui::dialogs::VirtualFolderWindow;

namespace {

// Toasts are compared as whole strings, so the title and both button captions must match the
// program's text exactly, symbol and space included.
const QString kTitle = QStringLiteral("\U0001F4BE New File Detected");
const QString kAddToFolder = QStringLiteral("\u2795 Add to Folder");
const QString kAddToWorkspace = QStringLiteral("\u2795 Add to Workspace");
// The name of the prompt's timed call, as the canvas's deferred runner sees it.
const QString kPrompt = QStringLiteral("new file prompt");
// Long enough for a watch and a prompt on a machine under heavy load; a
// wait ends as soon as what it waits for has happened.
constexpr int kGenerousMs = 60000;

// Members are public: the tables' rows set the store up through them.
class NewFilePrompt : public ::testing::Test
{
public:
    // The workspace is renamed and marked as seeded before the canvas is built on the same
    // database, so the canvas starts from the store these tests expect. A failed ASSERT here ends
    // the setup early, and GoogleTest then skips the test body.
    void SetUp() override
    {
        // The canonical path has no symbolic links in it, so paths built from it can be compared
        // as plain text with paths that the program has resolved.
        m_dir = QFileInfo(test::makeTempDir(QStringLiteral("saveas-canvas"))).canonicalFilePath();
        m_docs = m_dir + QStringLiteral("/docs");
        ASSERT_TRUE(QDir().mkpath(m_docs));
        m_db = std::make_shared<DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        m_engine = std::make_unique<VirtualEngine>(m_db);
        // The id is an optional value and is dereferenced unchecked: a fresh database must already
        // have an active workspace at this point.
        m_workspace = *m_engine->get_active_workspace().id;
        // The expected workspace toasts name "Projects", so this name and the one in
        // workspace_toast must change together.
        m_engine->rename_workspace(m_workspace, QStringLiteral("Projects"));
        test::mark_workspaces_seeded(m_db);
        m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
        m_canvas->show();
    }

    // The windows go before the canvas, while the engine and the database are still alive as
    // members. Resetting the canvas again after a test has already done so is harmless.
    void TearDown() override
    {
        // A window that was already destroyed has left a null QPointer behind, and deleting null
        // does nothing.
        qDeleteAll(m_windows);
        m_canvas.reset();
    }

    // With create set to false this gives just the path, for an expected value or for a file that
    // the test writes with its own content. Otherwise the file exists on disk when the call
    // returns, which matters to tests with a live watch.
    QString doc(const QString &name, bool create = true) const
    {
        const QString path = m_docs + QLatin1Char('/') + name;
        if (create)
            test::writeFile(path, "saved");
        return path;
    }

    // Creates a new virtual folder in the fixture's workspace at each call; tests that need the
    // folder twice keep the returned id.
    qint64 folder(const QString &name) { return *m_engine->create_virtual_folder(m_workspace, name).id; }

    // The toast on show as "title\nmessage", empty when none shows.
    QString toast() const { return m_canvas->toasts().text(); }

    // Finds a button by its exact caption, or gives null when no such button is on show, so
    // callers check the result before they click.
    QAbstractButton *toast_button(const QString &text) const
    {
        for (QAbstractButton *button : m_canvas->toasts().widget()->findChildren<QAbstractButton *>()) {
            // isHidden reads the button's own state, while isVisible would also depend on its
            // parents. Skipping hidden buttons keeps one that the card has put away from being
            // taken for a current action.
            if (!button->isHidden() && button->text() == text)
                return button;
        }
        return nullptr;
    }

    // Builds the text in the form that toast() returns. For "notes.txt", "workspace" and
    // "Projects" the lines after the title are: "notes.txt" was saved in the source folder. Then:
    // Add to workspace "Projects"?
    static QString expected(const QString &file, const QString &where, const QString &name)
    {
        return kTitle + QStringLiteral("\n\"") + file + QStringLiteral("\" was saved in the source folder.\nAdd to ")
               + where + QStringLiteral(" \"") + name + QStringLiteral("\"?");
    }

    DesktopFenceWidget *fence(qint64 folder_id, const QPoint &at)
    {
        const core::VirtualFolder vf = *m_engine->get_virtual_folder(folder_id);
        const core::DesktopItem item =
            m_engine->add_desktop_item(m_workspace, QStringLiteral("VIRTUAL_FOLDER"), vf.name,
                                       QStringLiteral("virtual://%1").arg(folder_id), at.x(), at.y());
        return m_canvas->fences().create(item, vf);
    }

    // Opens a folder window that has no parent, so no other widget will delete it; the list filled
    // here is what lets TearDown do so.
    VirtualFolderWindow *window(qint64 folder_id)
    {
        auto *made = new VirtualFolderWindow(m_db, folder_id, QStringLiteral("window"));
        made->show();
        m_windows << made;
        return made;
    }

    // Declared first, so the fixed screen is in place before the other members are made and goes
    // away after them.
    test::ScopedCanvasScreen m_screen{QSize(1920, 1080)};
    QString m_dir;
    QString m_docs;
    // Members are destroyed in reverse order, so the database and the engine outlast the canvas
    // even if it was not reset before.
    std::shared_ptr<DatabaseManager> m_db;
    std::unique_ptr<VirtualEngine> m_engine;
    std::unique_ptr<KestruneCanvas> m_canvas;
    qint64 m_workspace = 0;
    // QPointer turns null when its window is deleted elsewhere, which keeps TearDown from deleting
    // a window twice.
    QList<QPointer<VirtualFolderWindow>> m_windows;
};

// ------------------------------------------------------------ the real watch

TEST_F(NewFilePrompt, AFileSavedBesideAnOpenedOneIsOfferedAfterTheDelay)
{
    // The opened document is written before the watch starts, so its own creation is not among the
    // events under test.
    test::writeFile(doc(QStringLiteral("Report.docx"), false), "v1");
    m_canvas->icon_services().watch_source_folder_for_save_as(m_docs, m_workspace, QStringLiteral("Report.docx"));
    // The watcher's thread sends the report; it is taken on this thread,
    // where the canvas hears of it too. (A spy's wait on a signal from
    // another thread misses one sent before the wait starts.)
    QList<QVariantList> detected;
    // Connected before the new file is written, so the report cannot slip past. The lambda fills a
    // local list by reference, which works because the events are run inside this test body.
    QObject::connect(m_canvas.get(), &KestruneCanvas::sig_new_file_saved, m_canvas.get(),
                     [&](const QString &path, qint64 ws, qint64 vf) { detected << QVariantList{path, ws, vf}; });

    // This is the save under test: a second file appearing in the watched folder under a name
    // other than the opened document's.
    doc(QStringLiteral("Report copy.docx"));

    // Waits for a first report and not for an exact number, since one save may be reported more
    // than once.
    ASSERT_TRUE(test::run_events_until([&] { return !detected.isEmpty(); }, kGenerousMs));
    // The last value, 0, means that the report belongs to no virtual folder, which is why the
    // toast below offers the workspace.
    EXPECT_EQ(detected.constFirst(),
              (QVariantList{doc(QStringLiteral("Report copy.docx"), false), m_workspace, qint64(0)}));
    // The prompt follows the report after a delay, so the toast needs a wait of its own; checking
    // right after the report would be too early.
    EXPECT_TRUE(test::run_events_until([&] { return !toast().isEmpty(); }, kGenerousMs));
    EXPECT_EQ(toast(),
              expected(QStringLiteral("Report copy.docx"), QStringLiteral("workspace"), QStringLiteral("Projects")));
    EXPECT_NE(toast_button(kAddToWorkspace), nullptr);
}

TEST_F(NewFilePrompt, AFileDeletedBeforeThePromptIsNotOffered)
{
    // The prompt's timed call is held here and run by hand, so the file can be removed between the
    // report and the prompt without a race against a real timer. The runner has to be in place
    // before the watch can report anything.
    test::DeferredCalls later;
    m_canvas->_set_deferred_runner(later.runner());
    m_canvas->icon_services().watch_source_folder_for_save_as(m_docs, m_workspace, QStringLiteral("Report.docx"));

    const QString scratch = doc(QStringLiteral("scratch.txt"));
    // The report reaches the canvas queued from the watcher, and its prompt
    // waits.
    ASSERT_TRUE(test::run_events_until([&] { return !later.delays(kPrompt).isEmpty(); }, kGenerousMs));
    ASSERT_TRUE(QFile::remove(scratch));

    // The watcher may report the same file several times. Each held prompt must have asked for the
    // same delay of 1500 ms, however many there are.
    for (const int delay : later.delays(kPrompt))
        EXPECT_EQ(delay, 1500);
    // At least one prompt must really have run; without this check the empty toast below would
    // prove nothing.
    EXPECT_GE(later.run_all(kPrompt), 1);
    EXPECT_EQ(toast(), QString());
}

// The signal is emitted directly instead of saving under a watch, which makes the number of
// reports exactly two.
TEST_F(NewFilePrompt, EachReportWaitsOnItsOwnAndALaterToastReplacesAnEarlierOne)
{
    test::DeferredCalls later;
    m_canvas->_set_deferred_runner(later.runner());
    const QString first = doc(QStringLiteral("first.txt"));
    const QString second = doc(QStringLiteral("second.txt"));
    Q_EMIT m_canvas->sig_new_file_saved(first, m_workspace, 0);
    Q_EMIT m_canvas->sig_new_file_saved(second, m_workspace, 0);
    // Two entries show that the second report neither cancels nor restarts the wait of the first.
    EXPECT_EQ(later.delays(kPrompt), (QList<int>{1500, 1500}));
    EXPECT_EQ(toast(), QString()) << "nothing before the delay";

    // Held prompts are run one at a time, oldest first, so the toast can be read between them and
    // the replacement is seen.
    ASSERT_TRUE(later.run_first(kPrompt));
    EXPECT_TRUE(toast().contains(QStringLiteral("\"first.txt\""))) << toast().toStdString();
    ASSERT_TRUE(later.run_first(kPrompt));
    EXPECT_TRUE(toast().contains(QStringLiteral("\"second.txt\""))) << toast().toStdString();
}

TEST_F(NewFilePrompt, AReportThatCannotBeResolvedEndsThePromptQuietly)
{
    // The two links point at each other: loop-a leads to loop-b and loop-b back to loop-a.
    // Resolving either path can never reach a file, and that is the failure this test needs.
    QFile::link(m_dir + QStringLiteral("/loop-b"), m_dir + QStringLiteral("/loop-a"));
    QFile::link(m_dir + QStringLiteral("/loop-a"), m_dir + QStringLiteral("/loop-b"));
    // The log capture starts before the report, so the line written when the prompt fails is
    // caught.
    test::CategoryLog log("kestrune.ui.desktop.canvas");

    Q_EMIT m_canvas->sig_new_file_saved(m_dir + QStringLiteral("/loop-a"), m_workspace, 0);

    // The log line is the sign that the prompt has run and given up. Checking for an empty toast
    // without waiting for it would pass simply because the delay had not ended.
    EXPECT_TRUE(test::run_events_until([&] { return !log.lines().filter(QStringLiteral("new file prompt")).isEmpty(); },
                                       kGenerousMs));
    EXPECT_EQ(toast(), QString());
    EXPECT_TRUE(m_canvas->isVisible()) << "the program runs on";
}

TEST_F(NewFilePrompt, AReportAfterTheCanvasIsGoneIsDropped)
{
    // The callback is copied out while the canvas still lives, as a watcher might still hold it
    // after the canvas has gone. The ids 1 and 2 passed to it are arbitrary, since the report is
    // to be dropped.
    const auto callback = m_canvas->changes()._save_as_callback();
    m_canvas.reset();
    callback(doc(QStringLiteral("late.txt")), 1, 2); // must not reach a freed canvas
    SUCCEED();
}

// ------------------------------------------------------------ what is offered

struct PromptRow
{
    // Also becomes part of the test's name, so it must be unique among the rows and hold just
    // letters, digits and underscores.
    const char *name;
    // Sets up the store around a saved file; returns the report's
    // (workspace id, virtual folder id).
    std::function<std::pair<qint64, qint64>(NewFilePrompt &, const QString &saved)> setup;
    // The expected toast, empty for none.
    std::function<QString(const NewFilePrompt &)> toast;
};

// GoogleTest finds this by argument lookup and prints the row's name in a failure; without it the
// row would be shown as raw bytes.
void PrintTo(const PromptRow &row, std::ostream *os)
{
    *os << row.name;
}

// Takes the whole fixture along, so every row gets a fresh database, canvas and temporary folder,
// and links or folders made by one row do not reach the next.
class SaveAsPromptRows : public NewFilePrompt, public ::testing::WithParamInterface<PromptRow>
{
};

TEST_P(SaveAsPromptRows, ToastOrNone)
{
    const PromptRow &row = GetParam();
    const QString saved = doc(QStringLiteral("notes.txt"));
    // The setup runs after the file is saved, because some rows link to that file or delete it.
    // The ids it returns are passed on as the report's, and they may deliberately name something
    // that does not exist.
    const auto [workspace, vf] = row.setup(*this, saved);

    // Calls the prompt directly, without the signal and its delay, so the toast can be read on the
    // next line.
    m_canvas->new_file_prompt()._prompt_new_file(saved, workspace, vf);

    EXPECT_EQ(toast(), row.toast(*this));
}

QString workspace_toast(const NewFilePrompt &)
{
    return NewFilePrompt::expected(QStringLiteral("notes.txt"), QStringLiteral("workspace"),
                                   QStringLiteral("Projects"));
}

QString no_toast(const NewFilePrompt &)
{
    return QString();
}

// Makes a folder "Drafts" that already holds the target, and reports the save as coming from that
// folder.
std::pair<qint64, qint64> in_folder_holding(NewFilePrompt &f, const QString &target)
{
    NewFilePrompt &p = f;
    const qint64 vf = p.folder(QStringLiteral("Drafts"));
    p.m_engine->link_path_to_virtual_folder(vf, target);
    return {p.m_workspace, vf};
}

// Puts one item on the fixture's workspace and reports no virtual folder. The type is a parameter
// because the same target text counts as the saved file for a FILE item but not for a LINK item.
std::pair<qint64, qint64> on_workspace_as(NewFilePrompt &f, const QString &type, const QString &target)
{
    NewFilePrompt &p = f;
    p.m_engine->add_desktop_item(p.m_workspace, type, QStringLiteral("item"), target);
    return {p.m_workspace, 0};
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SaveAsPromptRows,
    ::testing::Values(
        PromptRow{"no_folder_gives_the_workspace_toast",
                  [](NewFilePrompt &f, const QString &) { return std::pair(f.m_workspace, qint64(0)); },
                  &workspace_toast},
        PromptRow{"a_folder_gives_the_folder_toast",
                  [](NewFilePrompt &f, const QString &) {
                      return std::pair(f.m_workspace, f.folder(QStringLiteral("Drafts")));
                  },
                  [](const NewFilePrompt &) {
                      return NewFilePrompt::expected(QStringLiteral("notes.txt"), QStringLiteral("virtual folder"),
                                                     QStringLiteral("Drafts"));
                  }},
        PromptRow{"a_deleted_folder_gives_the_workspace_toast",
                  [](NewFilePrompt &f, const QString &) {
                      NewFilePrompt &p = f;
                      // The id is kept after the folder is deleted, so the report names a folder
                      // that no longer exists. The offer must then fall back to the workspace.
                      const qint64 vf = p.folder(QStringLiteral("Gone"));
                      p.m_engine->delete_virtual_folder(vf);
                      return std::pair(p.m_workspace, vf);
                  },
                  &workspace_toast},
        PromptRow{"already_in_the_folder",
                  [](NewFilePrompt &f, const QString &saved) { return in_folder_holding(f, saved); }, &no_toast},
        PromptRow{"already_in_the_folder_through_a_link",
                  [](NewFilePrompt &f, const QString &saved) {
                      // The folder's entry has another path than the saved file but leads to it
                      // through a link. No toast is expected, so comparing the two paths as text
                      // would not be enough.
                      const QString link = f.m_dir + QStringLiteral("/notes-link.txt");
                      QFile::link(saved, link);
                      return in_folder_holding(f, link);
                  },
                  &no_toast},
        PromptRow{"the_folder_holds_another_file",
                  [](NewFilePrompt &f, const QString &) {
                      // Another file from the same source folder is already linked, which shows
                      // that it is the file itself that counts and not its directory or a folder
                      // that isn't empty.
                      const QString other = f.m_docs + QStringLiteral("/other.txt");
                      test::writeFile(other, "x");
                      return in_folder_holding(f, other);
                  },
                  [](const NewFilePrompt &) {
                      return NewFilePrompt::expected(QStringLiteral("notes.txt"), QStringLiteral("virtual folder"),
                                                     QStringLiteral("Drafts"));
                  }},
        PromptRow{
            "already_on_the_workspace",
            [](NewFilePrompt &f, const QString &saved) { return on_workspace_as(f, QStringLiteral("FILE"), saved); },
            &no_toast},
        PromptRow{"already_on_the_workspace_through_a_link",
                  [](NewFilePrompt &f, const QString &saved) {
                      // The same case for a workspace item: its target is a link outside the
                      // source folder that leads to the saved file.
                      const QString link = f.m_dir + QStringLiteral("/notes-link.txt");
                      QFile::link(saved, link);
                      return on_workspace_as(f, QStringLiteral("FILE"), link);
                  },
                  &no_toast},
        PromptRow{
            "a_web_link_with_the_same_text_does_not_count",
            [](NewFilePrompt &f, const QString &saved) { return on_workspace_as(f, QStringLiteral("LINK"), saved); },
            &workspace_toast},
        PromptRow{"items_that_cannot_be_resolved_are_passed_over",
                  [](NewFilePrompt &f, const QString &) {
                      NewFilePrompt &p = f;
                      // Three items that give no usable local path are placed on the workspace: a
                      // link loop, a share on another machine and an empty target. None may stop
                      // the check or be taken for the saved file, so the offer still comes.
                      QFile::link(p.m_dir + QStringLiteral("/loop-b"), p.m_dir + QStringLiteral("/loop-a"));
                      QFile::link(p.m_dir + QStringLiteral("/loop-a"), p.m_dir + QStringLiteral("/loop-b"));
                      on_workspace_as(f, QStringLiteral("FILE"), p.m_dir + QStringLiteral("/loop-a"));
                      on_workspace_as(f, QStringLiteral("FILE"), QStringLiteral("\\\\server\\share\\notes.txt"));
                      return on_workspace_as(f, QStringLiteral("FILE"), QString());
                  },
                  &workspace_toast},
        PromptRow{"an_item_spelled_as_a_share_is_not_resolved",
                  [](NewFilePrompt &f, const QString &saved) {
                      // The saved path starts with one slash, so a second one turns
                      // "/tmp/notes.txt" into "//tmp/notes.txt". Resolving that could lead back to
                      // the same local file; the toast expected here shows that the item is left
                      // out instead.
                      return on_workspace_as(f, QStringLiteral("FILE"), QStringLiteral("/") + saved);
                  },
                  &workspace_toast},
        PromptRow{"the_workspace_of_the_report_not_the_shown_one",
                  [](NewFilePrompt &f, const QString &saved) {
                      NewFilePrompt &p = f;
                      on_workspace_as(f, QStringLiteral("FILE"), saved); // on the shown workspace
                      // The report names a second workspace that does not hold the file. A check
                      // against the shown workspace would find the file there and wrongly give no
                      // toast.
                      const qint64 other = *p.m_engine->create_workspace(QStringLiteral("Other")).id;
                      return std::pair(other, qint64(0));
                  },
                  [](const NewFilePrompt &) {
                      return NewFilePrompt::expected(QStringLiteral("notes.txt"), QStringLiteral("workspace"),
                                                     QStringLiteral("Other"));
                  }},
        PromptRow{"an_unknown_workspace_is_named_by_its_id",
                  [](NewFilePrompt &, const QString &) { return std::pair(qint64(4711), qint64(0)); },
                  [](const NewFilePrompt &) {
                      // No workspace has the id 4711, so there is no name to look up and the
                      // prompt shows the number in its place.
                      return NewFilePrompt::expected(QStringLiteral("notes.txt"), QStringLiteral("workspace"),
                                                     QStringLiteral("Workspace #4711"));
                  }},
        PromptRow{"the_file_is_gone",
                  [](NewFilePrompt &f, const QString &saved) {
                      // Removed after doc() has created it, so the prompt is given a path that was
                      // valid when the setup began.
                      QFile::remove(saved);
                      return std::pair(f.m_workspace, qint64(0));
                  },
                  &no_toast}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(NewFilePrompt, TheToastIsAnInfoCardWithOneActionForTwelveSeconds)
{
    const QString saved = doc(QStringLiteral("notes.txt"));
    m_canvas->new_file_prompt()._prompt_new_file(saved, m_workspace, folder(QStringLiteral("Drafts")));

    EXPECT_EQ(m_canvas->toasts().widget()->severity(), QStringLiteral("info"));
    QStringList shown;
    // Every card has its close button; the actions are the others.
    for (QAbstractButton *button : m_canvas->toasts().widget()->findChildren<QAbstractButton *>()) {
        // The object name tells action buttons from the close button, so the comparison below
        // fails both for a missing action and for an extra one.
        if (!button->isHidden() && button->objectName() == QStringLiteral("ToastActionBtn"))
            shown << button->text();
    }
    EXPECT_EQ(shown, QStringList{kAddToFolder});
    // The card may have other timers running, for example for an animation, so the active ones are
    // collected and the list is searched for 12000 ms, which is twelve seconds.
    QList<int> running;
    for (const QTimer *timer : m_canvas->toasts().widget()->findChildren<QTimer *>()) {
        if (timer->isActive())
            running << timer->interval();
    }
    EXPECT_TRUE(running.contains(12000)) << "the card's hide timer";
}

TEST_F(NewFilePrompt, TheToastUnderTwoThemes)
{
    // Pictures for a look when KESTRUNE_SHOT_DIR names a folder.
    const QString shots = qEnvironmentVariable("KESTRUNE_SHOT_DIR");
    // A long name with spaces and parentheses, and below it a folder name with an ampersand, give
    // the card harder text to lay out than the short names used elsewhere.
    const QString saved = doc(QStringLiteral("Quarterly report (final) copy.docx"));
    const qint64 drafts = folder(QStringLiteral("Drafts & Notes"));
    for (const QString &theme : {QStringLiteral("liquid_glass"), QStringLiteral("mica_dark")}) {
        SCOPED_TRACE(theme.toStdString());
        ui::styles::set_active_theme(theme);
        // The folder id gives the folder toast and 0 gives the workspace toast, so each theme
        // draws both, four cards in all.
        for (const qint64 vf : {drafts, qint64(0)}) {
            m_canvas->new_file_prompt()._prompt_new_file(saved, m_workspace, vf);
            ASSERT_FALSE(toast().isEmpty());
            // Grabbing renders the card even when no picture is saved, so the drawing code runs
            // under both themes in an ordinary test run too.
            const QImage card = m_canvas->toasts().widget()->grab().toImage();
            EXPECT_FALSE(card.isNull());
            if (!shots.isEmpty())
                card.save(
                    QDir(shots).filePath(QStringLiteral("new_file_toast_%1_%2.png")
                                             .arg(vf ? QStringLiteral("folder") : QStringLiteral("workspace"), theme)));
        }
    }
    // The theme is set through a free function and not on this canvas, so the choice is cleared
    // again for tests that run later in the same program.
    ui::styles::set_active_theme(std::nullopt);
}

// ------------------------------------------------------------ the actions

TEST_F(NewFilePrompt, TheFolderActionLinksTheFileAndRefreshesOnlyThatFoldersViews)
{
    const qint64 drafts = folder(QStringLiteral("Drafts"));
    const qint64 other = folder(QStringLiteral("Other"));
    DesktopFenceWidget *drafts_fence = fence(drafts, QPoint(400, 100));
    DesktopFenceWidget *other_fence = fence(other, QPoint(900, 100));
    VirtualFolderWindow *drafts_window = window(drafts);
    VirtualFolderWindow *other_window = window(other);
    // Both fences are used through their pointers below, so the test stops here if either was not
    // made.
    ASSERT_TRUE(drafts_fence && other_fence);
    // A change behind the other folder's views, which a reload would show.
    m_engine->link_path_to_virtual_folder(other, doc(QStringLiteral("behind.txt")));
    // The counts are taken after the hidden link to behind.txt and before the click. If the other
    // folder's views were reloaded, they would pick up that entry and differ from these values.
    const QStringList other_fence_before = other_fence->entry_names();
    const int other_window_before = other_window->details_table()->rowCount();
    const int drafts_window_before = drafts_window->details_table()->rowCount();
    const int syncs = m_canvas->changes().target_sync()->sync_count();

    const QString saved = doc(QStringLiteral("notes.txt"));
    m_canvas->new_file_prompt()._prompt_new_file(saved, m_workspace, drafts);
    QAbstractButton *add = toast_button(kAddToFolder);
    ASSERT_NE(add, nullptr);
    // click() runs the connected action directly, so the results are checked straight away without
    // running events.
    add->click();

    QStringList linked;
    for (const core::FileRecord &entry : m_engine->get_files_in_virtual_folder(drafts))
        linked << entry.original_path;
    EXPECT_EQ(linked, QStringList{saved});
    // Drafts was empty before, so one name in the fence shows both that it was reloaded and that
    // the file was linked once.
    EXPECT_EQ(drafts_fence->entry_names(), QStringList{QStringLiteral("notes.txt")});
    EXPECT_EQ(drafts_window->details_table()->rowCount(), drafts_window_before + 1);
    EXPECT_EQ(other_fence->entry_names(), other_fence_before) << "another folder's fence is left alone";
    EXPECT_EQ(other_window->details_table()->rowCount(), other_window_before) << "and so is its window";
    // Exactly one more sync: none would leave the new target out, and two would mean that the
    // change was announced twice.
    EXPECT_EQ(m_canvas->changes().target_sync()->sync_count(), syncs + 1);
    EXPECT_EQ(toast(), QString()) << "the click took the toast down";
}

TEST_F(NewFilePrompt, TheWorkspaceActionAddsTheFileToTheReportsWorkspace)
{
    // The file goes to a workspace other than the shown one, so an action that used the active
    // workspace would leave this one without it.
    const qint64 other = *m_engine->create_workspace(QStringLiteral("Other")).id;
    const QString saved = doc(QStringLiteral("notes.txt"));
    m_canvas->new_file_prompt()._prompt_new_file(saved, other, 0);
    QAbstractButton *add = toast_button(kAddToWorkspace);
    ASSERT_NE(add, nullptr);

    add->click();

    QStringList targets;
    for (const core::DesktopItem &item : m_engine->get_desktop_items(other))
        targets << item.target_path;
    // Comparing the whole list also catches a file added twice or an item that does not belong
    // there.
    EXPECT_EQ(targets, QStringList{saved});
}

struct AdoptRow
{
    const char *name;
    std::function<std::pair<qint64, QString>(NewFilePrompt &)> target; // folder id, path
    // Tells a plain refusal, which leaves no warning, from a failure while handling the path,
    // which must leave one.
    bool logged;
};

void PrintTo(const AdoptRow &row, std::ostream *os)
{
    *os << row.name;
}

class AdoptRows : public NewFilePrompt, public ::testing::WithParamInterface<AdoptRow>
{
};

// Each row must be refused without side effects: the call gives false, the folder holds no files
// and no sync is run.
TEST_P(AdoptRows, RefusedWithFalseAndNoChange)
{
    const AdoptRow &row = GetParam();
    const auto [vf, path] = row.target(*this);
    test::CategoryLog log("kestrune.ui.desktop.canvas");
    const int syncs = m_canvas->changes().target_sync()->sync_count();

    EXPECT_FALSE(m_canvas->new_file_prompt().add_external_item_to_virtual_folder(vf, path));

    // For the row with an unknown folder this asks for an id that has no folder, and the answer
    // must be an empty list as well.
    EXPECT_EQ(m_engine->get_files_in_virtual_folder(vf).size(), 0);
    EXPECT_EQ(m_canvas->changes().target_sync()->sync_count(), syncs);
    const QStringList warnings = log.lines().filter(QStringLiteral("Failed to adopt"));
    if (row.logged) {
        ASSERT_EQ(warnings.size(), 1) << log.lines().join('\n').toStdString();
        // The check stops after the second colon, because the reason that follows comes from the
        // failure itself and its wording is not fixed here.
        EXPECT_TRUE(warnings.constFirst().startsWith(
            QStringLiteral("warning: Failed to adopt '%1' into virtual folder %2: ").arg(path).arg(vf)))
            << warnings.constFirst().toStdString();
    } else {
        EXPECT_EQ(warnings, QStringList{});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AdoptRows,
    ::testing::Values(
        AdoptRow{"no_such_folder",
                 [](NewFilePrompt &f) { return std::pair(qint64(4711), f.m_docs + QStringLiteral("/x")); }, false},
        AdoptRow{"the_file_is_gone",
                 [](NewFilePrompt &f) {
                     NewFilePrompt &p = f;
                     // The folder exists and the path is well formed, so the missing file is the
                     // one reason left for refusing.
                     return std::pair(p.folder(QStringLiteral("Drafts")), p.m_docs + QStringLiteral("/gone.txt"));
                 },
                 false},
        AdoptRow{"a_path_on_another_machine",
                 [](NewFilePrompt &f) {
                     NewFilePrompt &p = f;
                     return std::pair(p.folder(QStringLiteral("Drafts")), QStringLiteral("\\\\server\\share\\a.txt"));
                 },
                 false},
        // Resolved, "//tmp/..." would be the local file: it is refused untouched.
        AdoptRow{"a_share_spelling_of_a_local_file",
                 [](NewFilePrompt &f) {
                     // doc() really creates the file, so the refusal comes from the doubled slash
                     // at the front and not from a missing file.
                     return std::pair(f.folder(QStringLiteral("Drafts")),
                                      QStringLiteral("/") + f.doc(QStringLiteral("a.txt")));
                 },
                 false},
        AdoptRow{"a_path_that_cannot_be_resolved",
                 [](NewFilePrompt &f) {
                     NewFilePrompt &p = f;
                     // The same pair of links that point at each other as in the prompt tests.
                     // This is the one row where a warning is expected.
                     QFile::link(p.m_dir + QStringLiteral("/loop-b"), p.m_dir + QStringLiteral("/loop-a"));
                     QFile::link(p.m_dir + QStringLiteral("/loop-a"), p.m_dir + QStringLiteral("/loop-b"));
                     return std::pair(p.folder(QStringLiteral("Drafts")), p.m_dir + QStringLiteral("/loop-a"));
                 },
                 true}),
    [](const auto &info) { return std::string(info.param.name); });

// ------------------------------------------------------------ arming from a folder view

TEST_F(NewFilePrompt, AnEntryOpenedFromAFolderViewArmsTheWatchForThatFolder)
{
    // The folder lives in a workspace that is not the shown one, so the watch can have the right
    // workspace id only if it is taken from the folder.
    const qint64 other_ws = *m_engine->create_workspace(QStringLiteral("Other")).id;
    const qint64 vf = *m_engine->create_virtual_folder(other_ws, QStringLiteral("Drafts")).id;
    const QString opened = doc(QStringLiteral("Report.docx"));
    using core::SaveAsWatch;

    // A view inside the canvas finds it up its parents.
    QWidget view(m_canvas.get());
    ui::desktop::arm_virtual_folder_save_as_watch(&view, m_engine.get(), vf, opened);
    // A watch holds the directory, the workspace, the name of the opened document and the virtual
    // folder, in that order.
    EXPECT_EQ(m_canvas->changes().save_as_monitor()->watches(),
              (QList<SaveAsWatch>{{m_docs, other_ws, QStringLiteral("Report.docx"), vf}}));

    // A window of its own finds it among the top-level widgets; a folder
    // that is gone takes the shown workspace.
    QWidget lone;
    ui::desktop::arm_virtual_folder_save_as_watch(&lone, m_engine.get(), 4711, opened);
    // The list still has one entry: arming the same directory again replaces the earlier watch.
    // The folder id 4711 is kept as given, although the workspace had to be chosen without it.
    EXPECT_EQ(m_canvas->changes().save_as_monitor()->watches(),
              (QList<SaveAsWatch>{{m_docs, m_workspace, QStringLiteral("Report.docx"), 4711}}));

    // A document on another machine is never watched.
    ui::desktop::arm_virtual_folder_save_as_watch(&view, m_engine.get(), vf,
                                                  QStringLiteral("\\\\server\\share\\x.docx"));
    // The earlier watch is still there and none has been added for the share.
    EXPECT_EQ(m_canvas->changes().save_as_monitor()->watches().size(), 1);
}

// What the folder window opens: a document arms the watch on its folder,
// for this virtual folder; a folder and a web link arm nothing.
TEST_F(NewFilePrompt, ADocumentOpenedFromTheFolderWindowArmsTheWatch)
{
    const qint64 vf = folder(QStringLiteral("Drafts"));
    const QString report = doc(QStringLiteral("Report.docx"));
    const QString sub = m_docs + QStringLiteral("/Sub");
    ASSERT_TRUE(QDir().mkpath(sub));
    const QString site = QStringLiteral("https://example.com/");
    // All three targets are linked to the folder first, so a difference in arming comes from the
    // kind of target and not from whether it is an entry.
    for (const QString &target : {report, sub, site})
        ASSERT_TRUE(m_engine->link_path_to_virtual_folder(vf, target)) << target.toStdString();
    QStringList opened;
    // The platform double records into the list declared above, which must therefore outlive the
    // window. The canvas is the window's parent, but the window is local and is destroyed first,
    // at the end of the test, so the canvas does not delete it again.
    VirtualFolderWindow window(m_db, vf, QStringLiteral("Drafts"), m_canvas.get(),
                               std::make_unique<test::RecordingPlatform>(&opened));

    // The folder and the web link go first, while no watch exists, so a watch armed by either of
    // them would show in the empty list below.
    window._launch_item(sub);
    window._launch_item(site);
    // Both launches did reach the platform, so the empty watch list is not just the result of
    // nothing having been opened.
    EXPECT_EQ(opened.size(), 2);
    EXPECT_TRUE(m_canvas->changes().save_as_monitor()->watches().isEmpty()) << "a folder or a web link arms nothing";

    window._launch_item(report);
    EXPECT_EQ(opened.last(), QStringLiteral("open:") + report);
    // Here the virtual folder belongs to the fixture's own workspace, so that id is the one
    // expected in the watch.
    EXPECT_EQ(m_canvas->changes().save_as_monitor()->watches(),
              (QList<core::SaveAsWatch>{{m_docs, m_workspace, QStringLiteral("Report.docx"), vf}}));
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
