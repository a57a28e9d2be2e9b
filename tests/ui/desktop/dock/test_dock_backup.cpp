// The backup button's menu and the sharing, presets and backup windows as
// the dock drives them: what each asks, what it writes, and which signals
// follow in which order.

#include "support/prompts/dialog_driver.h"
#include "support/event_wait.h"
#include "support/prompts/prompt_script.h"
#include "support/qt_printers.h"
#include "support/test_env.h"
#include "core/sharing/backup.h"
#include "ui/desktop/dock/shared/dock_menu_placement.h"
#include "ui/dialogs/sharing/backup_dialogs.h"
#include "ui/dialogs/sharing/sharing_dialogs.h"
#include "ui/desktop/dock/dock_menu_hand.h"
#include "ui/desktop/dock/dock_stage.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::KestruneDock;
using ui::PromptAnswer;
using ui::PromptKind;

// Fixture for the sharing and backup flows. Message boxes and file pickers are answered by
// m_script in the order they were queued, while the dock's own dialogs go to the ScopedModalRunner
// in scope. Both must be ready before the dock is called. Reading and writing files runs on a
// worker, so a test waits through handled() or waitForTheOutcome() before it checks anything.
class DockBackup : public test::DockStage
{
protected:
    // Records the order of the dock's three signals.
    void watchSignals()
    {
        // Builds the dock if there is none yet, so settings that it should find at start-up must
        // be stored before this call. Signals sent earlier are not recorded.
        KestruneDock &d = dock();
        QObject::connect(&d, &KestruneDock::workspaces_changed, [this] { m_signals << QStringLiteral("workspaces_changed"); });
        QObject::connect(&d, &KestruneDock::backup_restored, [this] { m_signals << QStringLiteral("backup_restored"); });
        QObject::connect(&d, &KestruneDock::workspace_switched,
                         [this](qint64 id) { m_signals << QStringLiteral("workspace_switched %1").arg(id); });
    }

    // A workspace file holding one workspace with one item.
    QString workspaceFile(const QString &name = QStringLiteral("shared.kestrune"))
    {
        const QString path = m_dir + QLatin1Char('/') + name;
        core::BackupManager source(m_db);
        EXPECT_TRUE(source.export_workspaces_kestrune(path, QList<qint64>{m_home}));
        // Imported here, the same uuid would merge into "Home": a file
        // from another installation carries uuids of its own.
        QFile file(path);
        // The export is patched as raw bytes rather than parsed, so the file keeps exactly the
        // form the exporter gave it apart from the uuid.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        const QString uuid = m_engine->get_workspace(m_home)->uuid;
        // This replacement is what makes the import tests see a new workspace "Home (2)"; with the
        // old uuid the list would stay at two.
        bytes.replace(uuid.toUtf8(), QByteArrayLiteral("0f0e0d0c-0b0a-4900-8800-112233445566"));
        // Truncate drops the old content first. The new bytes are flushed and the file closed when
        // `file` goes out of scope, before a caller can open the path.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }

    // Read afresh from the engine on each call and kept in list order, so tests can compare the
    // order as well as the names.
    QStringList workspaceNames()
    {
        QStringList names;
        for (const core::Workspace &workspace : m_engine->list_workspaces())
            names << workspace.name;
        return names;
    }

    static QString documents() { return QDir::homePath() + QStringLiteral("/Documents"); }

    // Runs `start`, which hands a file to the worker, and waits for the
    // dock to have dealt with it; whether it was applied.
    bool handled(const std::function<void()> &start)
    {
        // The spy exists before start() runs, so a signal sent during the call itself is not
        // missed.
        QSignalSpy spy(&dock(), &KestruneDock::import_file_handled);
        start();
        // wait() returns only for a signal that comes after it was called, so one already received
        // has to be checked for first; otherwise the wait would run its full ten seconds.
        if (spy.isEmpty() && !spy.wait(10000)) {
            // ADD_FAILURE with a return, because GoogleTest's ASSERT macros work only in functions
            // that return void.
            ADD_FAILURE() << "the file was never dealt with";
            return false;
        }
        return spy.at(0).at(0).toBool();
    }

    bool importFile(const QString &path)
    {
        return handled([&] { dock().open_import_workspace_dialog(path); });
    }

    // Writing runs on a worker: waits until the box that tells the outcome
    // has been asked.
    void waitForTheOutcome()
    {
        // Nothing pending means each queued prompt was asked, so all expected boxes must be queued
        // before the action starts. A failed assertion leaves only this helper; the test itself
        // goes on.
        ASSERT_TRUE(test::run_events_until([&] { return m_script->pending() == 0; }, 10000))
            << "the outcome was never told";
    }

    test::PromptScript m_script;
    QStringList m_signals;
};

// ---- the menu -----------------------------------------------------------------

TEST_F(DockBackup, TheMenuHasItsFourEntriesInOrderWithALiteralAmpersand)
{
    // The builder hands the menu over to the caller, so the pointer has to delete it.
    const std::unique_ptr<QMenu> menu(dock()._build_backup_menu());
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("---") : action->text());
    // Qt takes a single ampersand in a menu text as the mark of a shortcut letter; doubled, it
    // shows as one. Separators count as actions, which gives the entries the positions 0, 2, 3 and
    // 5 used by the rows below.
    EXPECT_EQ(texts, (QStringList{QString::fromUtf8("\u2728 Choose Predefined Workspaces..."), QStringLiteral("---"),
                                  QString::fromUtf8("\U0001F4E4 Share / Export Workspaces (.kestrune)..."),
                                  QString::fromUtf8("\U0001F4E5 Import Workspaces (.kestrune)..."), QStringLiteral("---"),
                                  QStringLiteral("Backup && Restore...")}));
    // The style sheet is compared exactly only up to the rule for the selected item; of the rest,
    // just that one rule is looked for.
    EXPECT_EQ(menu->styleSheet().left(menu->styleSheet().indexOf(QStringLiteral(" QMenu::item:selected"))),
              QStringLiteral("QMenu { background-color: #1E1E28; color: #F3F4F6; border: 1px solid #374151;"
                             " border-radius: 8px; padding: 6px; } QMenu::item { padding: 6px 18px; }"));
    EXPECT_TRUE(menu->styleSheet().contains(QStringLiteral("QMenu::item:selected { background-color: #2563EB; }")));
}

// action_index counts the separators too. A null dialog_class marks the import entry, which asks
// for a file before any window of its own could open.
struct EntryRow
{
    const char *name;
    int action_index;
    const char *dialog_class;
};

// GoogleTest finds this by the argument's type and prints the name in its messages; without it a
// failure would show the bytes of the struct.
void PrintTo(const EntryRow &row, std::ostream *os)
{
    *os << row.name;
}

class DockBackupEntry : public DockBackup, public ::testing::WithParamInterface<EntryRow>
{
};

// Each entry opens its own window (the import entry first its file picker);
// cancelled, nothing follows.
TEST_P(DockBackupEntry, OpensItsWindow)
{
    const EntryRow &row = GetParam();
    if (row.dialog_class == nullptr)
        m_script->expect(PromptKind::OpenFile, PromptAnswer::cancel());
    QStringList opened;
    // Takes the place of running each dialog modally: it notes the class name and reports a
    // rejection, so the test does not block on a window.
    const ui::dialogs::ScopedModalRunner runner([&](QDialog &dialog) {
        opened << QString::fromLatin1(dialog.metaObject()->className());
        return int(QDialog::Rejected);
    });
    watchSignals();
    const std::unique_ptr<QMenu> menu(dock()._build_backup_menu());
    menu->actions().at(row.action_index)->trigger();
    // Carries out pending deleteLater() calls at once, since this test does not run an event loop
    // that would do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(opened, row.dialog_class ? QStringList{QString::fromLatin1(row.dialog_class)} : QStringList());
    EXPECT_TRUE(m_signals.isEmpty());
    // Shows that the import entry really asked for its file; for the other entries nothing was
    // queued.
    EXPECT_EQ(m_script->pending(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, DockBackupEntry,
    ::testing::Values(EntryRow{"presets", 0, "kestrune::ui::dialogs::WorkspacePresetsDialog"},
                      EntryRow{"export", 2, "kestrune::ui::dialogs::ExportWorkspacesDialog"},
                      EntryRow{"import", 3, nullptr},
                      EntryRow{"backup_manager", 5, "kestrune::ui::dialogs::BackupManagerDialog"}),
    [](const auto &info) { return std::string(info.param.name); });

// The menu's left edge is asked for 80 px left of the dock's right edge and
// kept on the screen; it opens below the bar and goes afterwards.
TEST_F(DockBackup, TheMenuOpensBelowTheDockEightyPixelsFromItsRightEdge)
{
    KestruneDock &d = dock();
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    // Must exist before the menu opens, because it notes which menu was shown and where.
    test::MenuHand hand;
    d._open_backup_menu();
    // A QPointer turns null when its object is deleted, which is how the end of the test sees the
    // menu go.
    const QPointer<QMenu> shown = hand.shown;
    const QPoint shown_at = hand.shown_at;

    ASSERT_TRUE(shown);
    // Four entries and two separators.
    EXPECT_EQ(shown->actions().size(), 6);
    const int asked = d.mapToGlobal(QPoint(d.width() - 80, 0)).x();
    // The expected x goes through the same placement function with the menu's own width, so the
    // check holds on a screen of any size, including one where the menu has to be pushed back in.
    EXPECT_EQ(shown_at.x(), ui::dock_menu_x(asked, shown->sizeHint().width(), d.screen()->availableGeometry()));
    // Counted from the top of the dock window, not from its lower edge.
    EXPECT_EQ(shown_at.y(), d.mapToGlobal(QPoint(0, 0)).y() + 52);
    EXPECT_TRUE(test::run_events_until(
        [&] {
            // The deferred deletion is sent by hand on each round, so the wait does not depend on
            // the loop level at which deleteLater() was called.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return shown.isNull();
        },
        10000));
}

// ---- exporting workspaces ---------------------------------------------------------

struct SuffixRow
{
    // `chosen` is the name typed into the save dialog, `written` the file that must exist
    // afterwards. A foreign suffix is kept and the own one added behind it: mine.json becomes
    // mine.json.kestrune. Only the end of the name counts, so mine.kestrune.bak gets it too.
    const char *name;
    const char *chosen;
    const char *written;
};

void PrintTo(const SuffixRow &row, std::ostream *os)
{
    *os << row.name;
}

class DockExportSuffix : public DockBackup, public ::testing::WithParamInterface<SuffixRow>
{
};

TEST_P(DockExportSuffix, AppendsTheSuffixUnlessItIsThereInAnyCase)
{
    const QString chosen = m_dir + QLatin1Char('/') + QString::fromLatin1(GetParam().chosen);
    const QString written = m_dir + QLatin1Char('/') + QString::fromLatin1(GetParam().written);
    // Queued in the order they come: first the save dialog, then the box with the outcome.
    m_script->expect(PromptKind::SaveFile, PromptAnswer::choose({chosen}));
    m_script->expect(PromptKind::Information);
    // The chooser is accepted just as it opens, so the single workspace passed in below is what
    // gets exported, as the count of 1 in the text confirms.
    const ui::dialogs::ScopedModalRunner runner(test::driving([](QDialog &dialog) { dialog.accept(); }));

    dock()._export_workspaces_kestrune(QList<qint64>{m_home});
    waitForTheOutcome();

    EXPECT_TRUE(QFile::exists(written));
    // The box names the path after the suffix was added, not the one that was chosen.
    EXPECT_EQ(test::shown_prompts(m_script),
              (QStringList{QStringLiteral("Export Kestrune Workspaces (.kestrune)|"),
                           QStringLiteral("Workspaces Exported|Exported 1 workspace(s) to:\n") + written}));
    // With one workspace the suggested file carries its name; the next test exports several and
    // gets the general name instead.
    EXPECT_EQ(m_script->asked().at(0).initial, documents() + QStringLiteral("/Home.kestrune"));
    EXPECT_EQ(m_script->asked().at(0).filter, QStringLiteral("Kestrune Workspace (*.kestrune)"));
}

INSTANTIATE_TEST_SUITE_P(Paths, DockExportSuffix,
                         ::testing::Values(SuffixRow{"bare", "mine", "mine.kestrune"},
                                           SuffixRow{"present", "mine.kestrune", "mine.kestrune"},
                                           SuffixRow{"upper_case", "mine.KESTRUNE", "mine.KESTRUNE"},
                                           SuffixRow{"mixed_case", "mine.KeStRuNe", "mine.KeStRuNe"},
                                           SuffixRow{"other_suffix", "mine.json", "mine.json.kestrune"},
                                           SuffixRow{"inside_name", "mine.kestrune.bak", "mine.kestrune.bak.kestrune"}),
                         [](const auto &info) { return std::string(info.param.name); });

// Three ticked workspaces are counted; a path with markup is shown as it
// stands; the file holds the three.
TEST_F(DockBackup, ExportReportsTheCountAndThePathAsPlainText)
{
    const qint64 third = *m_engine->create_workspace(QStringLiteral("Play")).id;
    // The angle brackets are part of a real folder name. If the box took its text as markup, the
    // path would lose them.
    QDir().mkpath(m_dir + QStringLiteral("/<b>bold</b>"));
    const QString path = m_dir + QStringLiteral("/<b>bold</b>/all.kestrune");
    m_script->expect(PromptKind::SaveFile, PromptAnswer::choose({path}));
    m_script->expect(PromptKind::Information);
    QStringList offered;
    const ui::dialogs::ScopedModalRunner runner(test::driving([&](QDialog &dialog) {
        auto &chooser = dynamic_cast<ui::dialogs::ExportWorkspacesDialog &>(dialog);
        for (const auto &[id, box] : chooser.checkboxes()) {
            offered << box->text();
            // Ticks each box whatever its first state was, so the export holds all three
            // workspaces.
            box->setChecked(true);
        }
        dialog.accept();
    }));

    dock()._export_workspaces_kestrune();
    waitForTheOutcome();

    EXPECT_EQ(offered, (QStringList{QStringLiteral("Work"), QStringLiteral("Home"), QStringLiteral("Play")}));
    // Index 0 is the save dialog and 1 the outcome. value() yields an empty string when the box
    // was never asked, so the comparison fails instead of the test crashing.
    EXPECT_EQ(test::shown_prompts(m_script).value(1),
              QStringLiteral("Workspaces Exported|Exported 3 workspace(s) to:\n") + path);
    EXPECT_EQ(m_script->asked().at(0).initial, documents() + QStringLiteral("/Kestrune_Workspaces.kestrune"));
    const std::optional<QList<core::WorkspaceDiff>> diffs = core::BackupManager(m_db).analyze_kestrune_file(path);
    ASSERT_TRUE(diffs);
    ASSERT_EQ(diffs->size(), 3);
    // The file was written by this very installation, so its uuids are known here and the third
    // entry is matched to the existing workspace "Play".
    EXPECT_EQ(diffs->at(2).local_ws_id, third);
}

TEST_F(DockBackup, AFailedWriteShowsExportFailedAndNoSignal)
{
    // A folder stands where the file would go: the write cannot replace it.
    ASSERT_TRUE(QDir().mkpath(m_dir + QStringLiteral("/taken.kestrune")));
    // The name is chosen without its suffix: the dock adds .kestrune and so arrives at the folder
    // made above.
    m_script->expect(PromptKind::SaveFile, PromptAnswer::choose({m_dir + QStringLiteral("/taken")}));
    m_script->expect(PromptKind::Critical);
    const ui::dialogs::ScopedModalRunner runner(test::driving([](QDialog &dialog) { dialog.accept(); }));
    watchSignals();

    dock()._export_workspaces_kestrune(QList<qint64>{m_work});
    waitForTheOutcome();

    EXPECT_EQ(test::shown_prompts(m_script).value(1), QStringLiteral("Export Failed|Failed to export workspace file."));
    EXPECT_TRUE(m_signals.isEmpty());
}

// Cancelling either window writes nothing and asks nothing further.
TEST_F(DockBackup, CancellingTheChoiceOrTheSaveDialogWritesNothing)
{
    {
        // The block ends this runner's life before the next one is installed. In this first pass
        // the chooser is rejected, and no prompt is queued because none may follow.
        const ui::dialogs::ScopedModalRunner runner(test::driving([](QDialog &dialog) { dialog.reject(); }));
        dock()._export_workspaces_kestrune(QList<qint64>{m_work});
    }
    m_script->expect(PromptKind::SaveFile, PromptAnswer::cancel());
    const ui::dialogs::ScopedModalRunner runner(test::driving([](QDialog &dialog) { dialog.accept(); }));
    dock()._export_workspaces_kestrune(QList<qint64>{m_work});
    // One prompt for both passes: the save dialog of the second. The first pass stopped before it.
    EXPECT_EQ(m_script->asked().size(), 1);
    EXPECT_TRUE(QDir(m_dir).entryList({QStringLiteral("*.kestrune")}).isEmpty());
}

// ---- importing workspaces ---------------------------------------------------------

struct UnreadableRow
{
    const char *name;
    const char *file_name;
    const char *content; // null: no file at all
};

void PrintTo(const UnreadableRow &row, std::ostream *os)
{
    *os << row.name;
}

class DockImportUnreadable : public DockBackup, public ::testing::WithParamInterface<UnreadableRow>
{
};

// Nothing readable, or no workspace in it: the path as passed, as plain
// text, and no review.
TEST_P(DockImportUnreadable, ShowsImportFailedWithThePath)
{
    // The file name is read as UTF-8 and used as it stands, so the row with "<b>x &amp; y" also
    // checks that the message neither interprets nor escapes it.
    const QString path = m_dir + QLatin1Char('/') + QString::fromUtf8(GetParam().file_name);
    if (GetParam().content) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GetParam().content);
    }
    m_script->expect(PromptKind::Critical);
    // Fails the test if any dialog opens at all. It returns a result, so it reports through
    // ADD_FAILURE rather than an ASSERT macro.
    const ui::dialogs::ScopedModalRunner runner([](QDialog &) -> int {
        ADD_FAILURE() << "no review for an unreadable file";
        return QDialog::Rejected;
    });
    watchSignals();

    EXPECT_FALSE(importFile(path));
    EXPECT_EQ(test::shown_prompts(m_script),
              QStringList{QStringLiteral("Import Failed|Could not read any valid workspaces from:\n") + path});
    EXPECT_TRUE(m_signals.isEmpty());
}

// The rows fail at different stages: no file, no JSON, a foreign format, the right format without
// a workspace, and an object with neither key.
INSTANTIATE_TEST_SUITE_P(
    Files, DockImportUnreadable,
    ::testing::Values(UnreadableRow{"missing", "gone.kestrune", nullptr},
                      UnreadableRow{"not_json", "x.kestrune", "not json"},
                      UnreadableRow{"other_format", "x.kestrune", R"({"format": "zip", "workspaces": []})"},
                      UnreadableRow{"empty_list", "x.kestrune", R"({"format": "kestrune_workspace", "workspaces": []})"},
                      UnreadableRow{"markup_in_name", "<b>x &amp; y.kestrune", "{}"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DockBackup, ASuccessfulImportRebuildsThenEmitsChangedThenRestoredButNoSwitch)
{
    const QString path = workspaceFile();
    const ui::dialogs::ScopedModalRunner runner(test::driving([&](QDialog &dialog) {
        // An assertion inside the lambda leaves only the lambda. With a wrong dialog accept() is
        // skipped, and the checks below fail too.
        ASSERT_NE(dynamic_cast<ui::dialogs::ImportWorkspaceDialog *>(&dialog), nullptr);
        dialog.accept();
    }));
    watchSignals();

    EXPECT_TRUE(importFile(path));
    // The order is part of the contract: the change of workspaces is announced first, then the
    // restore. There is no workspace_switched, since the active workspace stays the same.
    EXPECT_EQ(m_signals, (QStringList{QStringLiteral("workspaces_changed"), QStringLiteral("backup_restored")}));
    // The foreign uuid makes it a new workspace, and as its name is already taken it gets a
    // number: "Home" becomes "Home (2)".
    EXPECT_EQ(workspaceNames(), (QStringList{QStringLiteral("Work"), QStringLiteral("Home"), QStringLiteral("Home (2)")}));
    EXPECT_EQ(dock().active_workspace().id, m_work);
}

// The apply writes on a worker: while another connection holds the write
// lock the GUI thread keeps turning and nothing has landed; once the lock
// goes, the import lands and is told.
TEST_F(DockBackup, TheApplyRunsOffTheGuiThreadAndLandsOnceTheDatabaseIsFree)
{
    const QString path = workspaceFile();
    bool reviewed = false;
    const ui::dialogs::ScopedModalRunner runner(test::driving([&](QDialog &dialog) {
        reviewed = true;
        dialog.accept();
    }));
    // Reading stays possible; writing waits for the commit.
    core::Connection blocker = m_db->create_connection();
    // BEGIN IMMEDIATE takes SQLite's write lock at once; a plain BEGIN would wait for the first
    // write and block nobody until then.
    blocker.execute(QStringLiteral("BEGIN IMMEDIATE"));
    QSignalSpy handled_spy(&dock(), &KestruneDock::import_file_handled);

    dock().open_import_workspace_dialog(path);
    // The review opens although the lock is held, because reading the file and comparing it needs
    // no write.
    ASSERT_TRUE(test::run_events_until([&] { return reviewed; }, 10000));
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    // At one tick per 10 ms, 300 ms allow about 30. Asking for more than 5 leaves room for a slow
    // machine, while a GUI thread stuck on the lock would not tick.
    test::run_events_for(300);
    EXPECT_GT(ticks, 5);
    EXPECT_TRUE(handled_spy.isEmpty());
    blocker.execute(QStringLiteral("COMMIT"));

    // The signal may have come in already or be still under way; wait() alone would miss the first
    // case.
    ASSERT_TRUE(handled_spy.size() == 1 || handled_spy.wait(10000));
    EXPECT_TRUE(handled_spy.at(0).at(0).toBool());
    EXPECT_EQ(workspaceNames(), (QStringList{QStringLiteral("Work"), QStringLiteral("Home"), QStringLiteral("Home (2)")}));
}

TEST_F(DockBackup, AFailedApplyShowsTheSecondTextAndChangesNothing)
{
    const QString path = workspaceFile();
    // The trigger aborts any insert into the workspaces table. Reading still works, so the import
    // gets through its review and fails only when it is applied.
    m_db->transaction([](core::Connection &conn) {
        conn.execute(QStringLiteral("CREATE TRIGGER refuse_new_workspace BEFORE INSERT ON workspaces"
                                    " BEGIN SELECT RAISE(ABORT, 'read-only'); END"));
    });
    m_script->expect(PromptKind::Critical);
    const ui::dialogs::ScopedModalRunner runner(test::driving([](QDialog &dialog) { dialog.accept(); }));
    watchSignals();

    EXPECT_FALSE(importFile(path));
    EXPECT_EQ(test::shown_prompts(m_script),
              QStringList{QStringLiteral("Import Failed|An error occurred while importing workspaces.")});
    EXPECT_TRUE(m_signals.isEmpty());
    // Neither a new row nor a renamed one is left behind by the failed apply.
    EXPECT_EQ(workspaceNames(), (QStringList{QStringLiteral("Work"), QStringLiteral("Home")}));
}

TEST_F(DockBackup, ACancelledReviewImportsNothing)
{
    const QString path = workspaceFile();
    const ui::dialogs::ScopedModalRunner runner(test::driving([](QDialog &dialog) { dialog.reject(); }));
    watchSignals();
    // A cancelled review still ends with import_file_handled, carrying false. Without that signal
    // the helper would wait ten seconds and report a failure.
    EXPECT_FALSE(importFile(path));
    EXPECT_TRUE(m_signals.isEmpty());
    EXPECT_EQ(workspaceNames().size(), 2);
}

// The import entry's picker, and the chosen file goes to the review.
TEST_F(DockBackup, TheImportEntryPicksAFileAndReviewsIt)
{
    const QString path = workspaceFile();
    m_script->expect(PromptKind::OpenFile, PromptAnswer::choose({path}));
    QString reviewed;
    const ui::dialogs::ScopedModalRunner runner(test::driving([&](QDialog &dialog) {
        reviewed = dialog.findChild<QLabel *>(QStringLiteral("importTitle"))->text();
        dialog.reject();
    }));
    // Here the picker belongs to the action under test, so the whole entry is started inside
    // handled(). The result is false because the review is rejected, not because the file failed.
    EXPECT_FALSE(handled([&] { dock()._import_workspaces_kestrune(); }));
    ASSERT_EQ(m_script->asked().size(), 1);
    EXPECT_EQ(m_script->asked().at(0).title, QStringLiteral("Select Kestrune Workspace File"));
    EXPECT_EQ(m_script->asked().at(0).initial, documents());
    EXPECT_EQ(m_script->asked().at(0).filter,
              QStringLiteral("Kestrune Workspace (*.kestrune);;JSON Backup (*.json);;All Files (*.*)"));
    // The review's title shows only the file name, not the folder it came from.
    EXPECT_EQ(reviewed, QStringLiteral("<b>Import Workspaces</b> <span style='color:#94A3B8; font-size:12px;'>"
                                       "(shared.kestrune)</span>"));
}

// A file picked on another machine is refused before anything reads it.
TEST_F(DockBackup, TheImportEntryRefusesAFileOnAnotherMachine)
{
    // Two leading slashes name a share on another machine. No such server is needed, since the
    // path alone decides.
    const QString path = QStringLiteral("//server/share/shared.kestrune");
    m_script->expect(PromptKind::OpenFile, PromptAnswer::choose({path}));
    m_script->expect(PromptKind::Critical);
    bool reviewed = false;
    const ui::dialogs::ScopedModalRunner runner(test::driving([&](QDialog &dialog) {
        reviewed = true;
        dialog.reject();
    }));
    watchSignals();
    // The refusal is reported through the same signal as any other outcome, so the helper does not
    // run into its time limit.
    EXPECT_FALSE(handled([&] { dock()._import_workspaces_kestrune(); }));
    EXPECT_FALSE(reviewed);
    EXPECT_EQ(test::shown_prompts(m_script),
              (QStringList{QStringLiteral("Select Kestrune Workspace File|"),
                           QStringLiteral("Import Failed|Could not read any valid workspaces from:\n") + path
                               + QStringLiteral("\n\nFiles on another computer are not imported.")}));
    EXPECT_TRUE(m_signals.isEmpty());
}

// ---- presets ---------------------------------------------------------------------

TEST_F(DockBackup, AppliedPresetsForgetOnlyTheSavedXAndSwitchAfterTheChange)
{
    set(QStringLiteral("dock_pos_x"), QStringLiteral("300"));
    set(QStringLiteral("dock_pos_y"), QStringLiteral("120"));
    watchSignals();
    const ui::dialogs::ScopedModalRunner runner(test::driving([&](QDialog &dialog) {
        auto &presets = dynamic_cast<ui::dialogs::WorkspacePresetsDialog &>(dialog);
        for (const auto &[name, box] : presets.checkboxes()) {
            // Ticks one preset on top of whatever the dialog has ticked itself; the other boxes
            // keep their state.
            if (name == QLatin1String("Gaming"))
                box->setChecked(true);
        }
        // Applying finishes later, so the spy is set up before _on_apply() and waited for inside
        // the dialog's turn; the dialog must not return to the dock before that.
        QSignalSpy applied(&presets, &ui::dialogs::WorkspacePresetsDialog::apply_finished);
        presets._on_apply();
        ASSERT_TRUE(applied.wait(30000));
        // Changes the active workspace behind the dock's back. When the dialog returns the dock
        // has to notice it, which gives the workspace_switched checked below.
        m_engine->set_active_workspace(m_home);
    }));

    EXPECT_TRUE(dock()._open_workspace_presets_dialog());
    // nullopt means the key is gone, not merely emptied, while the saved y of 120 stays.
    EXPECT_EQ(setting(QStringLiteral("dock_pos_x")), std::nullopt);
    EXPECT_EQ(setting(QStringLiteral("dock_pos_y")), QStringLiteral("120"));
    EXPECT_EQ(setting(QStringLiteral("workspace_presets_configured")), QStringLiteral("true"));
    EXPECT_EQ(m_signals, (QStringList{QStringLiteral("workspaces_changed"), QStringLiteral("workspace_switched %1").arg(m_home)}));
    EXPECT_EQ(dock().active_workspace().id, m_home);
    EXPECT_GT(workspaceNames().size(), 2) << "the presets not there yet were added";
}

TEST_F(DockBackup, KeepingTheCurrentWorkspacesLeavesTheDockUntouched)
{
    set(QStringLiteral("dock_pos_x"), QStringLiteral("300"));
    watchSignals();
    const ui::dialogs::ScopedModalRunner runner(test::driving([](QDialog &dialog) {
        dynamic_cast<ui::dialogs::WorkspacePresetsDialog &>(dialog)._on_skip();
    }));

    // False means no presets were applied. The question still counts as settled:
    // workspace_presets_configured is stored as "true" either way.
    EXPECT_FALSE(dock()._open_workspace_presets_dialog());
    EXPECT_EQ(setting(QStringLiteral("dock_pos_x")), QStringLiteral("300"));
    EXPECT_EQ(setting(QStringLiteral("workspace_presets_configured")), QStringLiteral("true"));
    EXPECT_TRUE(m_signals.isEmpty());
    EXPECT_EQ(workspaceNames().size(), 2);
}

// ---- the backup manager and full backups -----------------------------------------

// A restore inside the manager rebuilds the bar and tells the canvas; the
// window goes afterwards.
TEST_F(DockBackup, ARestoreInTheManagerIsPassedOnAndTheWindowGoes)
{
    watchSignals();
    QPointer<QDialog> shown;
    const ui::dialogs::ScopedModalRunner runner([&](QDialog &dialog) {
        shown = &dialog;
        // Sends the manager's signal directly instead of restoring a file, since only its
        // forwarding by the dock is tested. The rejected result shows that forwarding does not
        // depend on how the window is closed.
        Q_EMIT dynamic_cast<ui::dialogs::BackupManagerDialog &>(dialog).backup_restored();
        return int(QDialog::Rejected);
    });
    dock()._open_backup_manager();
    EXPECT_EQ(m_signals, (QStringList{QStringLiteral("workspaces_changed"), QStringLiteral("backup_restored")}));
    EXPECT_TRUE(test::run_events_until(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return shown.isNull();
        },
        10000));
}

TEST_F(DockBackup, AFullBackupIsWrittenAsChosenWithoutAddingJson)
{
    // Chosen without a suffix on purpose: unlike the workspace export, the full backup writes to
    // exactly the path it was given.
    const QString chosen = m_dir + QStringLiteral("/kestrune_backup");
    m_script->expect(PromptKind::SaveFile, PromptAnswer::choose({chosen}));
    m_script->expect(PromptKind::Information);
    dock()._export_backup();
    waitForTheOutcome();

    EXPECT_TRUE(QFile::exists(chosen));
    EXPECT_FALSE(QFile::exists(chosen + QStringLiteral(".json")));
    // The suggestion lies in the program's own backup folder and does carry .json, although that
    // suffix is not enforced afterwards.
    EXPECT_EQ(m_script->asked().at(0).initial, core::get_backups_dir(false) + QStringLiteral("/kestrune_backup.json"));
    EXPECT_EQ(m_script->asked().at(0).filter, QStringLiteral("JSON Backup (*.json)"));
    EXPECT_EQ(test::shown_prompts(m_script).value(1), QStringLiteral("Backup Successful|Backup exported to:\n") + chosen);
}

TEST_F(DockBackup, ARestoreAsksFirstAndOnlyAYesRestores)
{
    const QString path = m_dir + QStringLiteral("/backup.json");
    ASSERT_TRUE(core::BackupManager(m_db).export_backup_json(path));
    // Renamed after the backup was written, so the name tells the two states apart: "Renamed"
    // means nothing was restored, "Home" means the backup is back.
    ASSERT_TRUE(m_engine->rename_workspace(m_home, QStringLiteral("Renamed")));
    watchSignals();

    m_script->expect(PromptKind::OpenFile, PromptAnswer::choose({path}));
    // First round: the answer is No, so it ends at the question with no signal, no further box and
    // the new name still in place.
    m_script->expect(PromptKind::Question, PromptAnswer::press(QMessageBox::No));
    dock()._import_backup();
    EXPECT_TRUE(m_signals.isEmpty());
    EXPECT_EQ(m_engine->get_workspace(m_home)->name, QStringLiteral("Renamed"));

    m_script->expect(PromptKind::OpenFile, PromptAnswer::choose({path}));
    m_script->expect(PromptKind::Question, PromptAnswer::press(QMessageBox::Yes));
    m_script->expect(PromptKind::Information);
    EXPECT_TRUE(handled([&] { dock()._import_backup(); }));
    EXPECT_EQ(m_engine->get_workspace(m_home)->name, QStringLiteral("Home"));
    EXPECT_EQ(m_signals, (QStringList{QStringLiteral("workspaces_changed"), QStringLiteral("backup_restored")}));
    // The script keeps the prompts of both rounds: 0 and 1 are the picker and the question
    // answered No, 2 and 3 the same pair answered Yes, and 4 the outcome.
    EXPECT_EQ(test::shown_prompts(m_script).value(4), QStringLiteral("Restore Successful|Workspaces and desktop layouts restored!"));
    EXPECT_EQ(m_script->asked().at(1).buttons, QMessageBox::Yes | QMessageBox::No);
    // NoButton means that the caller names no default button of its own.
    EXPECT_EQ(m_script->asked().at(1).default_button, QMessageBox::NoButton);
}

TEST_F(DockBackup, ARestoreOfAnotherKindOfFileFailsWithoutSignals)
{
    // A workspace file is readable and valid for the import, but it is not a full backup, so the
    // restore has to tell the two formats apart.
    const QString path = workspaceFile();
    watchSignals();
    m_script->expect(PromptKind::OpenFile, PromptAnswer::choose({path}));
    // The question comes before the file is examined, so even a file that cannot be restored needs
    // a Yes to get as far as the error.
    m_script->expect(PromptKind::Question, PromptAnswer::press(QMessageBox::Yes));
    m_script->expect(PromptKind::Critical);
    EXPECT_FALSE(handled([&] { dock()._import_backup(); }));
    EXPECT_EQ(test::shown_prompts(m_script).value(2), QStringLiteral("Restore Failed|Could not restore backup from this file."));
    EXPECT_TRUE(m_signals.isEmpty());
}

// ---- files refused before they are read whole ----------------------------------

enum class Refused { Deep, Fifo, LinkToDevZero };

// One kind of file with the reason the message must give for it; `why` is compared word for word.
struct RefusedRow
{
    const char *name;
    Refused kind;
    const char *why;
};

void PrintTo(const RefusedRow &row, std::ostream *os)
{
    *os << row.name;
}

class DockImportRefused : public DockBackup, public ::testing::WithParamInterface<RefusedRow>
{
protected:
    // Creates the file of the current row at `path`. Only the deep file uses `format`: with the
    // header its reader expects, it can be refused for its depth alone and not for a wrong format.
    QString make(const QString &path, const QByteArray &format)
    {
        switch (GetParam().kind) {
        case Refused::Deep: {
            // 100000 opening and as many closing brackets, well-formed JSON of some 200 kB. A
            // parser that descends by recursion could exhaust its stack on it; the limit named in
            // the message is 64 levels.
            const QByteArray deep = QByteArray("[").repeated(100000) + QByteArray("]").repeated(100000);
            EXPECT_TRUE(test::writeFile(path, "{\"format\": \"" + format + "\", \"workspaces\": " + deep + "}"));
            break;
        }
        case Refused::Fifo:
            // Opening a FIFO for reading blocks until somebody writes to it, and nobody does here,
            // so it has to be recognised by its kind before it is opened.
            EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            break;
        case Refused::LinkToDevZero:
            // /dev/zero never reaches an end, so reading it whole would not finish. It is reached
            // through a link, so the check has to look at the target and not at the link.
            EXPECT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path));
            break;
        }
        return path;
    }
};

// The review says why, after the usual text; the file is read on the
// worker, so nothing is asked before the event loop runs, and nothing is
// written.
TEST_P(DockImportRefused, TheReviewSaysWhyAndNothingIsWritten)
{
    const QString path = make(m_dir + QStringLiteral("/x.kestrune"), "kestrune_workspace");
    m_script->expect(PromptKind::Critical);
    watchSignals();

    EXPECT_FALSE(handled([&] {
        dock().open_import_workspace_dialog(path);
        // Checked inside start(), before the event loop turns: a message already asked at this
        // point could only come from reading the file directly in the call.
        EXPECT_TRUE(m_script->asked().isEmpty()) << "read on the GUI thread";
    }));
    EXPECT_EQ(test::shown_prompts(m_script),
              QStringList{QStringLiteral("Import Failed|Could not read any valid workspaces from:\n") + path
                          + QStringLiteral("\n\n") + QString::fromUtf8(GetParam().why)});
    EXPECT_TRUE(m_signals.isEmpty());
    EXPECT_EQ(workspaceNames(), (QStringList{QStringLiteral("Work"), QStringLiteral("Home")}));
}

TEST_P(DockImportRefused, ARestoreSaysWhyAndRestoresNothing)
{
    const QString path = make(m_dir + QStringLiteral("/backup.json"), "kestrune_backup");
    // The marker for an untouched database: had anything been restored or reset, the name would no
    // longer be "Renamed" at the end.
    ASSERT_TRUE(m_engine->rename_workspace(m_home, QStringLiteral("Renamed")));
    watchSignals();
    m_script->expect(PromptKind::OpenFile, PromptAnswer::choose({path}));
    m_script->expect(PromptKind::Question, PromptAnswer::press(QMessageBox::Yes));
    m_script->expect(PromptKind::Critical);

    EXPECT_FALSE(handled([&] { dock()._import_backup(); }));
    // The reason follows the usual text after a blank line. It is the third prompt, after the
    // picker and the question.
    EXPECT_EQ(test::shown_prompts(m_script).value(2), QStringLiteral("Restore Failed|Could not restore backup from this file.\n\n")
                                                          + QString::fromUtf8(GetParam().why));
    EXPECT_TRUE(m_signals.isEmpty());
    EXPECT_EQ(m_engine->get_workspace(m_home)->name, QStringLiteral("Renamed"));
}

// Both parameterised tests run for each row, so the import and the restore must refuse the same
// three kinds with the same reasons.
INSTANTIATE_TEST_SUITE_P(
    Files, DockImportRefused,
    ::testing::Values(RefusedRow{"nested_100000_deep", Refused::Deep, "The file is nested more than 64 levels deep."},
                      RefusedRow{"fifo", Refused::Fifo, "This is not a regular file."},
                      RefusedRow{"link_to_dev_zero", Refused::LinkToDevZero, "This is not a regular file."}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrune

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

// The parameter is the theme's name, which serves as the setting, as the test's name and as part
// of the picture's file name.
class DockBackupLooks : public DockBackup, public ::testing::WithParamInterface<const char *>
{
};

// The menu as it shows under each theme; with a shots folder set the grab
// is kept for review.
TEST_P(DockBackupLooks, TheMenuShowsItsEntries)
{
    const QString theme = QString::fromLatin1(GetParam());
    set(QStringLiteral("dock_theme"), theme);
    // The setting and the active theme are two separate states; both are set so that the dock and
    // the shared styles agree.
    ui::styles::set_active_theme(theme);
    const std::unique_ptr<QMenu> menu(dock()._build_backup_menu());
    // The menu is never shown, so its style sheet has to be applied by hand before the size is
    // worked out; padding and borders would otherwise be missing from it.
    menu->ensurePolished();
    menu->adjustSize();
    const QPixmap shot = menu->grab();
    // Only lower limits, since the exact size depends on the fonts of the machine. They catch a
    // menu that comes out empty or collapsed.
    EXPECT_GT(shot.width(), 200);
    EXPECT_GT(shot.height(), 100);
    // Two variables can name the folder, and the second is read only when the first is unset or
    // empty. With neither set nothing is written.
    QString dir = qEnvironmentVariable("KESTRUNE_SHOT_DIR");
    if (dir.isEmpty())
        dir = qEnvironmentVariable("KESTRUNE_SHOTS_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        // The theme is part of the file name, so the pictures of the two themes do not overwrite
        // each other.
        EXPECT_TRUE(shot.save(dir + QStringLiteral("/dock_backup_menu_%1.png").arg(theme)));
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, DockBackupLooks, ::testing::Values("liquid_glass", "mica_dark"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace
} // namespace kestrune
