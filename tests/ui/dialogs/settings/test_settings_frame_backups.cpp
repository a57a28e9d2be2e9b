// The backup card of the settings window's troubleshooting category: the
// summary and the drawer's rows read from the window's backups folder, the
// inline confirmations of each row, and the four actions (back up, restore,
// delete, import) against a real database and real backup files. Writing
// and restoring run on a worker: each case waits for the outcome's signal.

#include "settings_frame_stage.h"

#include "core/sharing/backup.h"
#include "core/sharing/backup_folder.h"
#include "core/sharing/import_file.h"
#include "support/prompts/prompt_script.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace kestrune::test {
namespace KESTRUNE_TEST_FILE {

using ui::PromptAnswer;
using ui::PromptKind;
using ui::dialogs::DockSettingsDialog;

// Fixture for the backup card. Some helpers put real backup files of a chosen age into the folder
// the window reads, while the others pick rows, labels and buttons out of the built drawer. The
// cases then drive the window through its own controls and compare the files on disk with what the
// card says.
class SettingsBackups : public SettingsFrameStage
{
protected:
    // Only names the path and creates nothing. Cases that place files there call mkpath first, and
    // some rely on the folder being absent or on a plain file standing in its place.
    QString folder() const { return m_dir + QStringLiteral("/backups"); }

    // A real full backup of the test database, `age_s` seconds old.
    QString saved_backup(const QString &name, int age_s)
    {
        // The order matters: writing the file stamps it with the current time, so the age has to
        // be set after the export.
        const QString path = folder() + QLatin1Char('/') + name;
        EXPECT_TRUE(core::BackupManager(m_db).export_backup_json(path));
        age(path, age_s);
        return path;
    }

    // Sets the modification time directly, so cases get a known order without sleeping between
    // files. An age of 60 puts the time one minute before now.
    static void age(const QString &path, int age_s)
    {
        // Setting a file time needs an open file. ReadWrite keeps the content, where WriteOnly
        // would truncate the backup just written.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-age_s), QFileDevice::FileModificationTime));
    }

    // A backup made elsewhere that holds one workspace called `name`.
    QString foreign_backup(const QString &name)
    {
        // A second database in its own temporary folder shares nothing with m_db. If the workspace
        // name later turns up in the window's database, it can only have come through the restored
        // file.
        const QString other_dir = makeTempDir(QStringLiteral("other-install"));
        auto other = std::make_shared<core::DatabaseManager>(other_dir + QStringLiteral("/kestrune.db"));
        core::VirtualEngine(other).create_workspace(name);
        const QString path = other_dir + QStringLiteral("/elsewhere.json");
        EXPECT_TRUE(core::BackupManager(other).export_backup_json(path));
        return path;
    }

    QStringList workspace_names() const
    {
        // Asks the engine afresh on each call, so lists taken before and after an action can be
        // compared directly.
        QStringList names;
        for (const core::Workspace &workspace : m_engine->list_workspaces())
            names << workspace.name;
        return names;
    }

    // The drawer's rows in display order. The window keeps its "no backups" label in the same
    // list, so that label has to be filtered out here.
    static QList<QFrame *> rows(const DockSettingsDialog &d)
    {
        QList<QFrame *> found;
        for (QWidget *widget : d._bk_row_widgets) {
            // The cast alone is not enough: QLabel derives from QFrame, so the placeholder label
            // passes it too. The object name is what tells a real row apart.
            if (auto *row = qobject_cast<QFrame *>(widget); row && row->objectName() == QLatin1String("inlineBackupRow"))
                found << row;
        }
        return found;
    }

    // The texts a user would read in a row, in child order. Callers rely on that order, taking the
    // first, the last or the ones after the time.
    static QStringList labels_of(QWidget *row)
    {
        QStringList texts;
        for (QLabel *label : row->findChildren<QLabel *>()) {
            // isHidden looks only at the label's own state. isVisible would also be false whenever
            // a parent or the window itself is not on screen.
            if (!label->text().isEmpty() && !label->isHidden())
                texts << label->text();
        }
        return texts;
    }

    // Searches all levels below the row by object name and returns null when nothing matches.
    // Callers use the result at once, so a renamed button crashes the case rather than failing it
    // politely.
    static QPushButton *button(QWidget *row, const char *name)
    {
        return row->findChild<QPushButton *>(QString::fromLatin1(name));
    }

    // Call this straight after the click that starts the work. The spy sees only signals sent
    // after it is made, so an event loop run in between could swallow the signal and leave this
    // waiting its full 20 seconds. A failed ASSERT leaves only this helper, not the calling case.
    static void wait_for_action(DockSettingsDialog &d)
    {
        QSignalSpy finished(&d, &DockSettingsDialog::bk_action_finished);
        ASSERT_TRUE(finished.wait(20000));
    }

    // Rows the last refresh let go are deleted at the next turn of the loop.
    static void drop_old_rows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    static void press(QWidget *widget, Qt::MouseButton which)
    {
        // Pressed and released, so no button stays down for the next case.
        QTest::mouseClick(widget, which, Qt::NoModifier, QPoint(4, 4));
    }

    // Holds the answers for prompts the window opens. An answer has to be queued with expect
    // before the click that opens the prompt.
    PromptScript m_script;
};

// ---- summary and rows -------------------------------------------------------------

struct ListingRow
{
    const char *name;
    QStringList files;   // newest first
    // Only the start is compared, because the text after "Latest " depends on the time the case
    // runs.
    QString summary_start;
    // The drawer stops at three rows, so five files still give 3 here.
    int shown_rows;
};

// A class of its own, because SettingsBackups also serves plain TEST_F cases, which have no
// parameter to read.
class SettingsBackupListing : public SettingsBackups, public ::testing::WithParamInterface<ListingRow>
{
};

// Checks the card in two stages: the closed card already shows the full count, and the rows come
// into being only when the header is pressed.
TEST_P(SettingsBackupListing, TheSummaryCountsEveryBackupAndTheDrawerShowsTheThreeNewest)
{
    const ListingRow row = GetParam();
    ASSERT_TRUE(QDir().mkpath(folder()));
    // Each later file is a minute older: index 0 gets 60 seconds and index 4 gets 300, so the
    // parameter's list order is also the order by age.
    for (qsizetype index = 0; index < row.files.size(); ++index)
        saved_backup(row.files.at(index), 60 * int(index + 1));
    // A file that is no backup must not be counted. It is also the newest file in the folder, so
    // listing it would move the "Latest" tag, and in the "empty" row it would break the empty
    // summary.
    writeFile(folder() + QStringLiteral("/notes.txt"), QByteArrayLiteral("not a backup"));

    auto d = open();
    EXPECT_TRUE(d->lbl_bk_summary->text().startsWith(row.summary_start)) << d->lbl_bk_summary->text().toStdString();
    // The summary is filled on opening, but the rows wait until the drawer is first opened.
    EXPECT_FALSE(d->_bk_rows_built);
    EXPECT_TRUE(d->bk_drawer->isHidden());

    press(d->bk_header_row, Qt::LeftButton);
    ASSERT_FALSE(d->bk_drawer->isHidden());
    const QList<QFrame *> shown = rows(*d);
    ASSERT_EQ(shown.size(), row.shown_rows);
    // With no backups the list holds a single label and no row. The case returns here because
    // everything below needs a first row.
    if (row.shown_rows == 0) {
        ASSERT_EQ(d->_bk_row_widgets.size(), 1);
        EXPECT_EQ(qobject_cast<QLabel *>(d->_bk_row_widgets.first())->text(),
                  QStringLiteral("No backups saved in Kestrune Backups yet."));
        return;
    }
    EXPECT_TRUE(labels_of(shown.first()).contains(QStringLiteral("Latest")));
    // Starts at 1 because the dividing line is the top border of each row after the first. The
    // first row has nothing above it to be divided from.
    for (qsizetype index = 1; index < shown.size(); ++index) {
        EXPECT_FALSE(labels_of(shown.at(index)).contains(QStringLiteral("Latest")));
        EXPECT_TRUE(shown.at(index)->styleSheet().contains(QStringLiteral("border-top"))) << index;
    }
    EXPECT_FALSE(shown.first()->styleSheet().contains(QStringLiteral("border-top")));
    // The newest file's name is the tooltip of the first row's time.
    EXPECT_TRUE(shown.first()->findChild<QLabel *>()->toolTip().contains(row.files.first()));
}

// "capital_extension" shows that the extension matches in either case, and "five" that the count
// and the number of rows differ. The names become part of the test names, where googletest accepts
// only letters, digits and underscores, each name once.
INSTANTIATE_TEST_SUITE_P(
    Folders, SettingsBackupListing,
    ::testing::Values(ListingRow{"empty", {}, QStringLiteral("No backups saved yet"), 0},
                      ListingRow{"one", {QStringLiteral("a.json")}, QStringLiteral("1 snapshots · Latest "), 1},
                      ListingRow{"capital_extension", {QStringLiteral("A.JSON")}, QStringLiteral("1 snapshots"), 1},
                      ListingRow{"five",
                                 {QStringLiteral("e.json"), QStringLiteral("d.json"), QStringLiteral("c.json"),
                                  QStringLiteral("b.json"), QStringLiteral("a.json")},
                                 QStringLiteral("5 snapshots · Latest "),
                                 3}),
    [](const auto &info) { return std::string(info.param.name); });

// Leaves out the mkpath the other cases start with. Opening the window and its drawer only reads,
// so the folder must still be missing at the end.
TEST_F(SettingsBackups, AMissingFolderListsAsEmptyAndIsNotCreated)
{
    auto d = open();
    press(d->bk_header_row, Qt::LeftButton);
    EXPECT_EQ(d->lbl_bk_summary->text(), QStringLiteral("No backups saved yet"));
    EXPECT_FALSE(QFileInfo::exists(folder()));
}

// The tag is taken from the file name. The mixed capitals in "BEFORE_Reset" show that it is found
// whatever the case of the letters.
TEST_F(SettingsBackups, ABackupBeforeAResetShowsItsTagAfterTheLatestOne)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    // Ten seconds against twenty makes the reset backup the newest one, so its row has to carry
    // both tags at once.
    saved_backup(QStringLiteral("kestrune_backup_BEFORE_Reset_1.json"), 10);
    saved_backup(QStringLiteral("kestrune_backup_2.json"), 20);
    auto d = open();
    d->_toggle_bk_drawer(true);
    const QList<QFrame *> shown = rows(*d);
    ASSERT_EQ(shown.size(), 2);
    const QStringList first = labels_of(shown.at(0));
    // Three labels: the time, "Latest" and "Reset". The next check drops the first with mid(1),
    // since the time changes from run to run.
    ASSERT_EQ(first.size(), 3);
    EXPECT_EQ(first.mid(1), (QStringList{QStringLiteral("Latest"), QStringLiteral("Reset")}));
    EXPECT_FALSE(labels_of(shown.at(1)).contains(QStringLiteral("Reset")));
}

// ---- the drawers --------------------------------------------------------------------

TEST_F(SettingsBackups, OnlyALeftPressTogglesAndTheTwoDrawersCloseEachOther)
{
    auto d = open();
    press(d->bk_header_row, Qt::RightButton);
    press(d->bk_header_row, Qt::MiddleButton);
    EXPECT_TRUE(d->bk_drawer->isHidden());

    // The reset drawer is opened first so that opening the backup drawer has something to close.
    press(d->reset_header_row, Qt::LeftButton);
    EXPECT_FALSE(d->factory_reset_drawer->isHidden());
    press(d->bk_header_row, Qt::LeftButton);
    EXPECT_FALSE(d->bk_drawer->isHidden());
    EXPECT_TRUE(d->factory_reset_drawer->isHidden());

    // Closing one leaves the other alone; opening the other closes it.
    press(d->bk_header_row, Qt::LeftButton);
    EXPECT_TRUE(d->bk_drawer->isHidden());
    // Opened again through the slot, so that the press on the other header is what closes it.
    d->_toggle_bk_drawer(true);
    press(d->reset_header_row, Qt::LeftButton);
    EXPECT_TRUE(d->bk_drawer->isHidden());
    EXPECT_FALSE(d->factory_reset_drawer->isHidden());
}

// Opens the drawer twice with a new file in between. Had the second call rebuilt the rows, the new
// file would show up and the first row would be gone.
TEST_F(SettingsBackups, OpeningAnOpenDrawerRebuildsNothing)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    saved_backup(QStringLiteral("a.json"), 10);
    auto d = open();
    d->_toggle_bk_drawer(true);
    // A QPointer turns null when its row is deleted, which a plain pointer would not show.
    // value(0) gives null rather than crashing if there are no rows.
    const QPointer<QFrame> first = rows(*d).value(0);
    // Only one second old, so a rebuild would put it first and bring the row count to 2.
    saved_backup(QStringLiteral("b.json"), 1);
    d->_toggle_bk_drawer(true);
    // Runs the pending deletions. Without this a dropped row would still be alive and the next
    // check would prove nothing.
    drop_old_rows();
    EXPECT_TRUE(first);
    EXPECT_EQ(rows(*d).size(), 1);
}

// The success look is set first so that a leftover green would be caught beside the red. An empty
// text hides the notice altogether.
TEST_F(SettingsBackups, AnErrorNoticeAfterASuccessShowsOnlyTheRedLook)
{
    auto d = open();
    d->_set_bk_notice(QStringLiteral("fine"));
    d->_set_bk_notice(QStringLiteral("broken"), true);
    EXPECT_FALSE(d->lbl_bk_notice->isHidden());
    EXPECT_EQ(d->lbl_bk_notice->text(), QStringLiteral("broken"));
    EXPECT_TRUE(d->lbl_bk_notice->styleSheet().contains(QStringLiteral("#FCA5A5")));
    EXPECT_FALSE(d->lbl_bk_notice->styleSheet().contains(QStringLiteral("#6EE7B7")));
    d->_set_bk_notice(QString());
    EXPECT_TRUE(d->lbl_bk_notice->isHidden());
}

// ---- the actions ------------------------------------------------------------------

TEST_F(SettingsBackups, BackUpWritesOnTheWorkerOpensTheDrawerAndNamesTheFile)
{
    auto d = open();
    d->btn_inline_backup_now->click();
    // The click returns while the file is still being written, so the busy state can be checked
    // here before any event is handled.
    EXPECT_TRUE(d->_bk_busy);
    EXPECT_FALSE(d->btn_inline_backup_now->isEnabled());
    // A second press while the first is written starts nothing.
    d->_on_inline_create_backup();
    wait_for_action(*d);

    EXPECT_FALSE(d->_bk_busy);
    EXPECT_TRUE(d->btn_inline_backup_now->isEnabled());
    // The case never made the folder, so finding a file in it also shows that the action creates
    // the folder itself.
    const QList<core::SavedBackupInfo> saved = core::list_saved_backups(std::nullopt, folder());
    ASSERT_EQ(saved.size(), 1);
    EXPECT_TRUE(saved.first().filename.startsWith(QStringLiteral("kestrune_backup_")));
    EXPECT_FALSE(d->bk_drawer->isHidden());
    EXPECT_EQ(rows(*d).size(), 1);
    EXPECT_EQ(d->lbl_bk_notice->text(), QStringLiteral("Saved backup (%1).").arg(saved.first().filename));
}

TEST_F(SettingsBackups, ABackUpThatCannotMakeItsFolderSaysSo)
{
    // A plain file at the folder's path makes it impossible to create a directory there.
    ASSERT_TRUE(writeFile(folder(), QByteArrayLiteral("a file where the folder belongs")));
    auto d = open();
    d->btn_inline_backup_now->click();
    wait_for_action(*d);
    EXPECT_EQ(d->lbl_bk_notice->text(), QStringLiteral("Failed to save backup."));
    // The drawer opens on failure as well as on success.
    EXPECT_FALSE(d->bk_drawer->isHidden());
}

// The confirm button that starts the refresh belongs to a row the refresh
// throws away: the row must outlive its own click and go afterwards.
struct OwnClickRow
{
    const char *name;
    // True confirms a restore, which runs on the worker. False confirms a delete, which is done
    // before the click returns.
    bool restore;
};

class SettingsBackupOwnClick : public SettingsBackups, public ::testing::WithParamInterface<OwnClickRow>
{
};

// Runs the same click through both actions, since each ends in a refresh that replaces the row
// holding the clicked button.
TEST_P(SettingsBackupOwnClick, ARowRemovedByItsOwnConfirmGoesOnlyAfterTheClick)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    // Four files for three rows: the drawer shows c, b and a, and old.json stays out until one of
    // them is deleted.
    const QString newest = saved_backup(QStringLiteral("c.json"), 10);
    saved_backup(QStringLiteral("b.json"), 20);
    saved_backup(QStringLiteral("a.json"), 30);
    saved_backup(QStringLiteral("old.json"), 40);
    auto d = open();
    QSignalSpy restored(d.get(), &DockSettingsDialog::backup_restored);
    d->_toggle_bk_drawer(true);
    const QPointer<QFrame> row = rows(*d).first();
    // The first click deletes or restores nothing. It only opens the question strip, whose confirm
    // button does the work.
    button(row, GetParam().restore ? "btnInlineBkRestore" : "btnInlineBkDelete")->click();
    QPushButton *confirm = button(row, "btnInlineConfirmOk");
    // isVisibleTo asks whether the button would show if the row did, so the answer does not depend
    // on the window being on screen.
    ASSERT_TRUE(confirm->isVisibleTo(row));
    const QPointer<QPushButton> confirm_alive(confirm);

    confirm->click();
    // Only the restore needs waiting for. A delete is already over by now, and its signal could be
    // missed by a spy made this late.
    if (GetParam().restore)
        wait_for_action(*d);
    // The refresh may only schedule the deletion. Deleting the row at once would destroy the
    // button while its clicked signal is still being delivered.
    ASSERT_TRUE(row) << "deleted inside its own click";
    drop_old_rows();
    EXPECT_FALSE(row);
    // The button is a descendant of the row and is destroyed along with it.
    EXPECT_FALSE(confirm_alive);

    if (GetParam().restore) {
        EXPECT_EQ(restored.count(), 1);
        // Restoring reads the backup and leaves it in place.
        EXPECT_TRUE(QFileInfo::exists(newest));
        EXPECT_TRUE(d->lbl_bk_notice->text().startsWith(QStringLiteral("Restored backup (")));
    } else {
        EXPECT_EQ(restored.count(), 0);
        EXPECT_FALSE(QFileInfo::exists(newest));
        EXPECT_TRUE(d->lbl_bk_notice->text().startsWith(QStringLiteral("Deleted backup (")));
        // The fourth backup moves up into the third row.
        EXPECT_TRUE(rows(*d).last()->findChild<QLabel *>()->toolTip().contains(QStringLiteral("old.json")));
    }
    // Both actions end at three rows: a restore still has four files, cut to three, and a delete
    // leaves exactly three.
    EXPECT_EQ(rows(*d).size(), 3);
    // After a delete the tag has to pass on to b.json, now the newest.
    EXPECT_TRUE(labels_of(rows(*d).first()).contains(QStringLiteral("Latest")));
}

INSTANTIATE_TEST_SUITE_P(Actions, SettingsBackupOwnClick,
                         ::testing::Values(OwnClickRow{"restore", true}, OwnClickRow{"delete", false}),
                         [](const auto &info) { return std::string(info.param.name); });

// Both questions share one strip and one confirm button, so asking the second must replace the
// first one's action as well as its text.
TEST_F(SettingsBackups, TheConfirmButtonRunsOnlyTheLastQuestionOfItsRow)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    const QString path = saved_backup(QStringLiteral("a.json"), 10);
    auto d = open();
    QSignalSpy restored(d.get(), &DockSettingsDialog::backup_restored);
    d->_toggle_bk_drawer(true);
    QFrame *row = rows(*d).first();
    button(row, "btnInlineBkRestore")->click();
    button(row, "btnInlineBkDelete")->click();
    QPushButton *confirm = button(row, "btnInlineConfirmOk");
    EXPECT_EQ(confirm->text(), QStringLiteral("Delete"));
    EXPECT_TRUE(confirm->styleSheet().contains(QStringLiteral("rgba(185, 28, 28, 0.85)")));
    EXPECT_TRUE(labels_of(row).last().startsWith(QStringLiteral("Delete backup (")));
    // If the restore were still attached, this click would start it too. The busy flag and the
    // restore count below would then give it away.
    confirm->click();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(d->_bk_busy);
    EXPECT_EQ(restored.count(), 0);
}

TEST_F(SettingsBackups, AFailedRestoreKeepsTheStripArmedForAnotherTry)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    const QString path = folder() + QStringLiteral("/broken.json");
    // Valid JSON with a foreign format. The row still appears, so the drawer lists the file and
    // the refusal comes only when restoring it.
    ASSERT_TRUE(writeFile(path, QByteArrayLiteral("{\"format\": \"something else\"}")));
    auto d = open();
    QSignalSpy restored(d.get(), &DockSettingsDialog::backup_restored);
    d->_toggle_bk_drawer(true);
    const QPointer<QFrame> row = rows(*d).first();
    button(row, "btnInlineBkRestore")->click();
    QPushButton *confirm = button(row, "btnInlineConfirmOk");
    EXPECT_TRUE(confirm->styleSheet().contains(QStringLiteral("#2563EB")));
    confirm->click();
    wait_for_action(*d);
    // A refresh would have replaced the row. Running pending deletions first makes the check that
    // it survived mean something.
    drop_old_rows();
    ASSERT_TRUE(row);
    EXPECT_TRUE(confirm->isVisibleTo(row));
    EXPECT_EQ(d->lbl_bk_notice->text(), QStringLiteral("Could not restore backup from this file."));
    EXPECT_EQ(restored.count(), 0);

    // The same file, tried again from the same button.
    confirm->click();
    // This wait is the real check: it fails by timeout if the second click started nothing.
    wait_for_action(*d);
    EXPECT_EQ(restored.count(), 0);
}

TEST_F(SettingsBackups, ImportRestoresAFileFromElsewhereAndNamesIt)
{
    const QString path = foreign_backup(QStringLiteral("Archive"));
    auto d = open();
    QSignalSpy restored(d.get(), &DockSettingsDialog::backup_restored);
    m_script->expect(PromptKind::OpenFile, PromptAnswer::choose({path}));
    d->btn_inline_import_backup->click();
    wait_for_action(*d);

    ASSERT_EQ(m_script->asked().size(), 1);
    EXPECT_EQ(m_script->asked().first().title, QStringLiteral("Select Kestrune Backup File"));
    // No folder was made by the case, so the import created it.
    EXPECT_TRUE(QFileInfo(folder()).isDir());
    EXPECT_EQ(restored.count(), 1);
    // The name exists only in the foreign database, so the file's content really arrived.
    EXPECT_TRUE(workspace_names().contains(QStringLiteral("Archive")));
    EXPECT_EQ(d->lbl_bk_notice->text(), QStringLiteral("Restored backup (elsewhere.json)."));
    // The rows still list the backups folder only.
    EXPECT_TRUE(core::list_saved_backups(std::nullopt, folder()).isEmpty());
}

TEST_F(SettingsBackups, ACancelledPickerChangesNothing)
{
    auto d = open();
    m_script->expect(PromptKind::OpenFile, PromptAnswer::cancel());
    d->btn_inline_import_backup->click();
    // Checked without waiting, because a cancelled picker starts no work and no finishing signal
    // would come.
    EXPECT_FALSE(d->_bk_busy);
    EXPECT_TRUE(d->lbl_bk_notice->isHidden());
}

// An imported file is read under the import checks: too large, too deep or
// not ours is refused before anything reaches the database.
struct RefusedImportRow
{
    const char *name;
    // Builds the file's bytes when the case runs. An empty result is a marker, not an empty file:
    // the test then makes an oversized one.
    QByteArray (*content)();
};

class SettingsBackupRefusedImport : public SettingsBackups, public ::testing::WithParamInterface<RefusedImportRow>
{
};

TEST_P(SettingsBackupRefusedImport, ARefusedFileLeavesTheDatabaseAsItWas)
{
    const QString path = makeTempDir(QStringLiteral("refused")) + QStringLiteral("/refused.json");
    const QByteArray content = GetParam().content();
    // The oversized row carries no bytes of its own, so it is told apart by its empty content.
    if (content.isEmpty()) {
        // Past the size cap, without writing 64 MiB: a sparse file.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte past the limit is the smallest size that has to be refused.
        ASSERT_TRUE(file.resize(core::kMaxImportFileBytes + 1));
    } else {
        ASSERT_TRUE(writeFile(path, content));
    }
    // Taken before the import, so a partly applied file would show as a difference at the end.
    const QStringList before = workspace_names();
    auto d = open();
    QSignalSpy restored(d.get(), &DockSettingsDialog::backup_restored);
    m_script->expect(PromptKind::OpenFile, PromptAnswer::choose({path}));
    d->btn_inline_import_backup->click();
    wait_for_action(*d);
    EXPECT_EQ(restored.count(), 0);
    EXPECT_EQ(d->lbl_bk_notice->text(), QStringLiteral("Could not restore backup from this file."));
    EXPECT_EQ(workspace_names(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsBackupRefusedImport,
    ::testing::Values(RefusedImportRow{"over_the_size_cap", [] { return QByteArray(); }},
                      RefusedImportRow{"nested_too_deep",
                                       [] {
                                           // The 200 brackets are balanced and the format name is
                                           // right, so neither a syntax error nor a foreign format
                                           // explains the refusal.
                                           return QByteArray("{\"format\": \"kestrune_backup\", \"workspaces\": ") +
                                                  QByteArray(200, '[') + QByteArray(200, ']') + QByteArray("}");
                                       }},
                      RefusedImportRow{"not_json", [] { return QByteArray("format: kestrune_backup"); }},
                      RefusedImportRow{"other_format", [] { return QByteArray("{\"format\": \"zip\"}"); }}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune::test
