// The backup manager on a real database and a real backups folder: what
// the list shows, what each row's strip asks and which action its confirm
// button runs, the banner after every action, the picked file's restore
// (someone else's file), and the two places that open the window.

#include "core/sharing/backup.h"
#include "core/sharing/backup_folder.h"
#include "core/sharing/import_risk.h"
#include "ui/dialogs/sharing/backup_dialogs.h"
#include "ui/dialogs/settings/dock_settings_dialog.h"
#include "ui/modal_runner.h"
#include "ui/styles/palette.h"

#include "backup_manager_stage.h"
#include "support/event_wait.h"
#include "support/prompts/prompt_script.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextDocumentFragment>

#include <ctime>
#include <memory>
#include <string>

#include <unistd.h>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::PromptAnswer;
using ui::PromptKind;
using ui::dialogs::BackupManagerDialog;

// Fixture for the tests below. Its static helpers find widgets by object name inside one row, so
// the tests don't depend on the layout, but renaming an object makes findChild return null and the
// helper or test then dereferences it. Inside this class and its tests the plain name
// BackupManager means the fixture, which is why the exporter is written as core::BackupManager.
class BackupManager : public test::BackupManagerStage
{
protected:
    // The dialog gets no parent, so the returned pointer is its only owner. It lists the folder as
    // it stands when built: put the files in place first, or call _reload_backups() after adding
    // one.
    std::unique_ptr<BackupManagerDialog> open()
    {
        return std::make_unique<BackupManagerDialog>(m_db, nullptr, m_folder);
    }

    // ASSERT_TRUE returns from this helper only, so after a failed open the test goes on with the
    // failure recorded. The file is closed when the QFile goes out of scope, so its bytes are
    // there for whatever reads it next.
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // Runs `start` and waits until the window has told its outcome.
    static void finished(BackupManagerDialog &dialog, const std::function<void()> &start)
    {
        // The spy must exist before start() runs, because the outcome may be told during the click
        // itself. QSignalSpy::wait() counts only new emissions, so without the size check an
        // outcome already told would run into the 20 second timeout.
        QSignalSpy spy(&dialog, &BackupManagerDialog::action_finished);
        start();
        ASSERT_TRUE(spy.size() == 1 || spy.wait(20000)) << "the action was never told";
        EXPECT_FALSE(dialog.is_working());
    }

    // Names are read from the tooltip because the label's own text is the display time. Going
    // through fromHtml undoes the escaping, so "&lt;b&gt;" comes back as "<b>". The label shown
    // for an empty list has no such child and adds nothing.
    static QStringList row_times(const BackupManagerDialog &dialog)
    {
        QStringList times;
        for (QWidget *row : dialog.row_widgets())
            if (auto *time = row->findChild<QLabel *>(QStringLiteral("backupRowTime")))
                times << QTextDocumentFragment::fromHtml(time->toolTip()).toPlainText();
        return times;
    }

    // A tag is recognised by having no object name, so an unnamed label added to the row's top
    // part for another purpose would be counted as a tag. The order is that of the child widgets,
    // not their position on screen.
    static QStringList tags(QWidget *row)
    {
        QStringList texts;
        for (QLabel *label : row->findChild<QWidget *>(QStringLiteral("backupRowTop"))->findChildren<QLabel *>())
            if (label->objectName().isEmpty())
                texts << label->text();
        return texts;
    }

    static QPushButton *button(QWidget *row, const char *name)
    {
        return row->findChild<QPushButton *>(QString::fromLatin1(name));
    }

    // The strip exists in a row even while closed. Tests ask isHidden() and not isVisible(), since
    // most of them never show the dialog and isVisible() would then be false for an open strip
    // too.
    static QFrame *strip(QWidget *row) { return row->findChild<QFrame *>(QStringLiteral("backupRowStrip")); }

    // Takes the first label found in the strip, so the question has to stay ahead of other labels
    // there.
    static QString question(QWidget *row) { return strip(row)->findChild<QLabel *>()->text(); }

    // Tells whether a restore took place: tests take the backup while the workspace is called
    // "Home", rename it to "Renamed", and a restore brings "Home" back.
    QString workspace_name() { return m_engine->get_workspace(m_home)->name; }

    // Answers for the prompts the dialog opens. An answer has to be queued with expect() before
    // the click that opens the prompt; asked() then gives back what the prompt was opened with.
    test::PromptScript m_script;
};

// ---- the list ------------------------------------------------------------------------

TEST_F(BackupManager, AMissingFolderIsNotCreatedAndBackUpCreatesItWithTheOnlyRowTaggedLatest)
{
    const auto dialog = open();
    EXPECT_FALSE(QFileInfo::exists(m_folder));
    // An empty list still counts one row widget, a plain label with a message. The size alone
    // therefore can't tell an empty list from a single backup, hence the cast.
    ASSERT_EQ(dialog->row_widgets().size(), 1);
    auto *empty = qobject_cast<QLabel *>(dialog->row_widgets().at(0));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), QStringLiteral("No backups saved in Kestrune Backups yet."));
    EXPECT_TRUE(dialog->status_banner()->isHidden());

    finished(*dialog, [&] { dialog->btn_backup_now()->click(); });

    const QList<core::SavedBackupInfo> saved = core::list_saved_backups(std::nullopt, m_folder);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_TRUE(saved.at(0).filename.startsWith(QStringLiteral("kestrune_backup_")));
    // Again one row, but now a real one: tags() looks for the row's top part, which the empty-list
    // label does not have.
    ASSERT_EQ(dialog->row_widgets().size(), 1);
    EXPECT_EQ(tags(dialog->row_widgets().at(0)), QStringList{QStringLiteral("Latest")});
    EXPECT_EQ(dialog->status_banner()->text(), QStringLiteral("Saved backup (%1).").arg(saved.at(0).filename));
    // This green marks a success in these tests; failures are checked against #FCA5A5.
    EXPECT_TRUE(dialog->status_banner()->styleSheet().contains(QStringLiteral("#6EE7B7")));
    EXPECT_FALSE(dialog->status_banner()->isHidden());
}

TEST_F(BackupManager, OnlyTheThreeNewestAreListedAndDeletingOneBringsTheFourthIntoView)
{
    // The second argument makes a file older: b1 gets 600 and is the newest, b5 gets 3000 and is
    // the oldest. With five files, one is still left over after the delete, so a refilled list of
    // three differs from a list of everything.
    for (int index = 1; index <= 5; ++index)
        backup(QStringLiteral("b%1.json").arg(index), 600 * index);
    const auto dialog = open();
    EXPECT_EQ(row_times(*dialog), (QStringList{QStringLiteral("b1.json"), QStringLiteral("b2.json"), QStringLiteral("b3.json")}));

    QWidget *second = dialog->row_widgets().at(1);
    button(second, "btnRowDelete")->click();
    // Read before confirming, because afterwards index 1 of the folder listing would be b3 and no
    // longer the deleted b2.
    const QString time = core::list_saved_backups(std::nullopt, m_folder).at(1).display_time;
    // A delete is done by the time click() returns, so there is no finished() around it. The list
    // is rebuilt as well, so `second` must not be used after this line.
    button(second, "btnRowConfirmOk")->click();

    EXPECT_FALSE(QFileInfo::exists(m_folder + QStringLiteral("/b2.json")));
    EXPECT_EQ(row_times(*dialog), (QStringList{QStringLiteral("b1.json"), QStringLiteral("b3.json"), QStringLiteral("b4.json")}));
    EXPECT_EQ(dialog->status_banner()->text(), QStringLiteral("Deleted backup (%1).").arg(time));
}

// One case: two file names and the tags expected on each row. `name` becomes part of the test's
// name, so it must be unique and hold only letters, digits and underscores.
struct TagRow
{
    const char *name;
    const char *newest;
    const char *older;
    QStringList newest_tags;
    QStringList older_tags;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TagRow. Without it a failing case would be printed as raw bytes.
void PrintTo(const TagRow &row, std::ostream *os)
{
    *os << row.name;
}

class BackupManagerTags : public BackupManager, public ::testing::WithParamInterface<TagRow>
{
};

TEST_P(BackupManagerTags, LatestComesBeforeResetAndOnlyOnTheNewest)
{
    // The ages 0 and 60 fix which row comes first, whatever the two names would sort to.
    backup(QString::fromLatin1(GetParam().newest), 0);
    backup(QString::fromLatin1(GetParam().older), 60);
    const auto dialog = open();
    ASSERT_EQ(dialog->row_widgets().size(), 2);
    EXPECT_EQ(tags(dialog->row_widgets().at(0)), GetParam().newest_tags);
    EXPECT_EQ(tags(dialog->row_widgets().at(1)), GetParam().older_tags);
}

// The Reset tag follows from "before_reset" in the file name. The last case has its older name in
// capitals, extension included, so both the listing and the tag must ignore case. In the second
// case one row carries both tags, which pins their order.
INSTANTIATE_TEST_SUITE_P(
    Names, BackupManagerTags,
    ::testing::Values(TagRow{"plain", "kestrune_backup_a.json", "kestrune_backup_b.json", {QStringLiteral("Latest")}, {}},
                      TagRow{"newest_before_reset", "kestrune_backup_before_reset_a.json", "kestrune_backup_b.json",
                             {QStringLiteral("Latest"), QStringLiteral("Reset")}, {}},
                      TagRow{"older_before_reset", "kestrune_backup_a.json", "KESTRUNE_BACKUP_BEFORE_RESET_B.JSON",
                             {QStringLiteral("Latest")}, {QStringLiteral("Reset")}}),
    [](const auto &info) { return std::string(info.param.name); });

// A file name from disk is shown as it stands: the tooltip never turns it
// into markup.
TEST_F(BackupManager, TheTimeLabelCarriesTheFileNameAsPlainTextInItsTooltip)
{
    // The name holds both a tag and an ampersand. The tooltip is rich text because of its <p>
    // wrapper, so the name must be escaped there, while the label itself is set to plain text and
    // needs no escaping.
    backup(QStringLiteral("<b>bold & more.json"));
    const auto dialog = open();
    auto *time = dialog->row_widgets().at(0)->findChild<QLabel *>(QStringLiteral("backupRowTime"));
    EXPECT_EQ(time->textFormat(), Qt::PlainText);
    EXPECT_EQ(time->toolTip(), QStringLiteral("<p style=\"white-space:pre-wrap\">&lt;b&gt;bold &amp; more.json</p>"));
    EXPECT_EQ(time->text(), core::list_saved_backups(1, m_folder).at(0).display_time);
}

// ---- the strip ---------------------------------------------------------------------

TEST_F(BackupManager, EachPromptReplacesTheQuestionTheLookAndTheAction)
{
    const QString path = backup(QStringLiteral("only.json"));
    // Renamed after the backup was taken, so a restore run by mistake would show as the name going
    // back to "Home".
    ASSERT_TRUE(m_engine->rename_workspace(m_home, QStringLiteral("Renamed")));
    const auto dialog = open();
    QSignalSpy restored(dialog.get(), &BackupManagerDialog::backup_restored);
    QWidget *row = dialog->row_widgets().at(0);
    const QString time = core::list_saved_backups(1, m_folder).at(0).display_time;
    EXPECT_TRUE(strip(row)->isHidden());

    button(row, "btnRowRestore")->click();
    EXPECT_FALSE(strip(row)->isHidden());
    EXPECT_EQ(question(row), QStringLiteral("Restore layout & settings from %1?").arg(time));
    EXPECT_EQ(button(row, "btnRowConfirmOk")->text(), QStringLiteral("Restore"));
    EXPECT_TRUE(button(row, "btnRowConfirmOk")->styleSheet().contains(QStringLiteral("#2563EB")));

    // Pressed while the restore question is still open, with no cancel in between: the text, the
    // button's look and its action must all change together.
    button(row, "btnRowDelete")->click();
    EXPECT_EQ(question(row), QStringLiteral("Delete backup (%1) permanently?").arg(time));
    EXPECT_EQ(button(row, "btnRowConfirmOk")->text(), QStringLiteral("Delete"));
    EXPECT_TRUE(button(row, "btnRowConfirmOk")->styleSheet().contains(QStringLiteral("rgba(185, 28, 28, 0.85)")));

    // Only the last question's action runs: the file goes, nothing is restored.
    button(row, "btnRowConfirmOk")->click();
    // A restore reports back through the event loop, so one started by mistake could go unnoticed
    // right after the click. These 50 ms give it time to show up in the checks below.
    test::run_events_for(50);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(restored.size(), 0);
    EXPECT_FALSE(dialog->is_working());
    EXPECT_EQ(workspace_name(), QStringLiteral("Renamed"));
}

TEST_F(BackupManager, CancelHidesTheStripAndRestoreAsksAgain)
{
    backup(QStringLiteral("only.json"));
    const auto dialog = open();
    QWidget *row = dialog->row_widgets().at(0);
    button(row, "btnRowDelete")->click();
    row->findChild<QPushButton *>(QStringLiteral("btnRowCancel"))->click();
    EXPECT_TRUE(strip(row)->isHidden());
    EXPECT_TRUE(QFileInfo::exists(m_folder + QStringLiteral("/only.json")));

    // The cancelled delete must leave nothing behind: the same strip opens again with the restore
    // question.
    button(row, "btnRowRestore")->click();
    EXPECT_FALSE(strip(row)->isHidden());
    EXPECT_TRUE(question(row).startsWith(QStringLiteral("Restore layout & settings from ")));
}

// Two rows with open strips: the confirm button of one acts on its own
// backup only, and the rebuilt list starts with every strip closed.
TEST_F(BackupManager, EachStripActsOnItsOwnBackupAndTheRebuiltRowsStartClosed)
{
    backup(QStringLiteral("new.json"), 0);
    backup(QStringLiteral("old.json"), 60);
    const auto dialog = open();
    QWidget *first = dialog->row_widgets().at(0);
    QWidget *second = dialog->row_widgets().at(1);
    // Both strips are open at once, so the confirm button of the second row has to know its own
    // backup and not merely the question opened last or the first row.
    button(first, "btnRowDelete")->click();
    button(second, "btnRowDelete")->click();
    button(second, "btnRowConfirmOk")->click();

    EXPECT_TRUE(QFileInfo::exists(m_folder + QStringLiteral("/new.json")));
    EXPECT_FALSE(QFileInfo::exists(m_folder + QStringLiteral("/old.json")));
    ASSERT_EQ(dialog->row_widgets().size(), 1);
    // The row is fetched again because the delete rebuilt the list; `first` and `second` belong to
    // the old one.
    EXPECT_TRUE(strip(dialog->row_widgets().at(0))->isHidden());
}

// ---- restoring -----------------------------------------------------------------------

TEST_F(BackupManager, ARestoreFromARowEmitsOnceBeforeTheListIsRebuiltThenTellsTheTime)
{
    backup(QStringLiteral("only.json"));
    ASSERT_TRUE(m_engine->rename_workspace(m_home, QStringLiteral("Renamed")));
    const auto dialog = open();
    QWidget *row = dialog->row_widgets().at(0);
    const QString time = core::list_saved_backups(1, m_folder).at(0).display_time;
    QList<bool> row_still_shown;
    // Each emission adds one entry, true if the old row is still listed at that moment. The
    // expected {true} therefore proves two things at once: a single emission, and one that comes
    // before the rebuild.
    QObject::connect(dialog.get(), &BackupManagerDialog::backup_restored,
                     [&] { row_still_shown << dialog->row_widgets().contains(row); });

    button(row, "btnRowRestore")->click();
    finished(*dialog, [&] { button(row, "btnRowConfirmOk")->click(); });

    EXPECT_EQ(row_still_shown, QList<bool>{true});
    EXPECT_FALSE(dialog->row_widgets().contains(row));
    EXPECT_EQ(workspace_name(), QStringLiteral("Home"));
    EXPECT_EQ(dialog->status_banner()->text(), QStringLiteral("Restored backup (%1).").arg(time));
    EXPECT_TRUE(dialog->status_banner()->styleSheet().contains(QStringLiteral("#6EE7B7")));
}

// A failed restore leaves the row and its strip as they were, armed: a
// second press tries again and, with the file mended, restores.
TEST_F(BackupManager, AFailedRestoreKeepsTheStripArmedAndASecondPressTriesAgain)
{
    // Exported outside the backups folder, so the dialog does not list it, and before the rename,
    // so it holds the name "Home".
    const QString good = m_dir + QStringLiteral("/good.json");
    ASSERT_TRUE(core::BackupManager(m_db).export_backup_json(good));
    QDir().mkpath(m_folder);
    const QString path = m_folder + QStringLiteral("/broken.json");
    // The closing brace is missing, so this is not valid JSON. The file still gets a row, which
    // means that a file needs no valid content to be listed; the fault comes out only on restore.
    write(path, QByteArrayLiteral("{\"format\": \"kestrune_backup\""));
    ASSERT_TRUE(m_engine->rename_workspace(m_home, QStringLiteral("Renamed")));
    const auto dialog = open();
    QSignalSpy restored(dialog.get(), &BackupManagerDialog::backup_restored);
    QWidget *row = dialog->row_widgets().at(0);

    button(row, "btnRowRestore")->click();
    finished(*dialog, [&] { button(row, "btnRowConfirmOk")->click(); });
    EXPECT_EQ(restored.size(), 0);
    EXPECT_TRUE(dialog->row_widgets().contains(row));
    EXPECT_FALSE(strip(row)->isHidden());
    EXPECT_EQ(dialog->status_banner()->text(), QStringLiteral("Could not restore backup from this file."));
    EXPECT_TRUE(dialog->status_banner()->styleSheet().contains(QStringLiteral("#FCA5A5")));
    EXPECT_EQ(workspace_name(), QStringLiteral("Renamed"));

    // QFile::copy does not overwrite an existing file, so the broken one has to go first. The
    // mended file takes the same path, the one the open strip still points to.
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(good, path));
    // Only the confirm button is pressed, not Restore again: the strip has kept its action and
    // reads the file anew on each press.
    finished(*dialog, [&] { button(row, "btnRowConfirmOk")->click(); });
    EXPECT_EQ(restored.size(), 1);
    EXPECT_EQ(workspace_name(), QStringLiteral("Home"));
    // An error then a success: the banner takes the success look.
    EXPECT_TRUE(dialog->status_banner()->styleSheet().contains(QStringLiteral("#6EE7B7")));
}

// ---- importing a backup file --------------------------------------------------------

TEST_F(BackupManager, ImportCreatesTheFolderFirstAndACancelledPickerDoesNothing)
{
    const auto dialog = open();
    m_script->expect(PromptKind::OpenFile, PromptAnswer::cancel());
    dialog->btn_import_backup()->click();
    // The folder must exist even though the picker was cancelled, because the picker is opened on
    // it, as its initial path below shows.
    EXPECT_TRUE(QFileInfo(m_folder).isDir());
    ASSERT_EQ(m_script->asked().size(), 1);
    EXPECT_EQ(m_script->asked().at(0).title, QStringLiteral("Select Kestrune Backup File"));
    EXPECT_EQ(m_script->asked().at(0).initial, m_folder);
    EXPECT_EQ(m_script->asked().at(0).filter, QStringLiteral("JSON Backup (*.json)"));
    EXPECT_TRUE(dialog->status_banner()->isHidden());
    EXPECT_FALSE(dialog->is_working());
}

TEST_F(BackupManager, AnImportedFileThatIsNotABackupFailsAndEmitsNothing)
{
    const QString path = m_dir + QStringLiteral("/other.json");
    // Valid JSON with the wrong "format" value, unlike the cut-off file in the failed restore
    // above; both end in the same message.
    write(path, QByteArrayLiteral("{\"format\": \"kestrune_workspace\", \"workspaces\": []}"));
    const auto dialog = open();
    QSignalSpy restored(dialog.get(), &BackupManagerDialog::backup_restored);
    m_script->expect(PromptKind::OpenFile, PromptAnswer::choose({path}));
    finished(*dialog, [&] { dialog->btn_import_backup()->click(); });
    EXPECT_EQ(restored.size(), 0);
    EXPECT_EQ(dialog->status_banner()->text(), QStringLiteral("Could not restore backup from this file."));
}

// Picked from anywhere, a backup restores without a question and the text
// names the file; as someone else's file, its program targets are recorded
// to ask before their first launch. The same file among our own backups
// restores as ours.
TEST_F(BackupManager, AnImportedBackupRestoresAtOnceAndItsProgramsAskBeforeLaunch)
{
    // The item has to be in the database before the export, so that the backup file carries a
    // program target.
    m_db->transaction([&](core::Connection &conn) {
        conn.execute(QStringLiteral("INSERT INTO workspace_desktop_items (workspace_id, item_type, name, target_path, pos_x, pos_y)"
                                    " VALUES (?, 'FILE', 'Tool', '/opt/tool/run.sh', 10, 10)"),
                     {m_home});
    });
    // The name contains markup on purpose: the banner repeats it, so the test can check that it is
    // shown as plain text.
    const QString path = m_dir + QStringLiteral("/<i>from a friend.json");
    ASSERT_TRUE(core::BackupManager(m_db).export_backup_json(path));
    ASSERT_TRUE(m_engine->rename_workspace(m_home, QStringLiteral("Renamed")));
    const auto dialog = open();
    QSignalSpy restored(dialog.get(), &BackupManagerDialog::backup_restored);

    m_script->expect(PromptKind::OpenFile, PromptAnswer::choose({path}));
    finished(*dialog, [&] { dialog->btn_import_backup()->click(); });

    EXPECT_EQ(restored.size(), 1);
    EXPECT_EQ(workspace_name(), QStringLiteral("Home"));
    EXPECT_EQ(dialog->status_banner()->text(), QStringLiteral("Restored backup (<i>from a friend.json)."));
    EXPECT_EQ(dialog->status_banner()->textFormat(), Qt::PlainText);
    // value_or turns a missing setting into an empty string, so the check fails in the ordinary
    // way instead of reading an empty optional.
    EXPECT_TRUE(setting(QString::fromLatin1(core::IMPORTED_UNTRUSTED_TARGETS_KEY))
                    .value_or(QString())
                    .contains(QStringLiteral("/opt/tool/run.sh")));

    // Removes what the import recorded. If the key is there after the second restore, that restore
    // must have written it.
    m_db->delete_settings({QString::fromLatin1(core::IMPORTED_UNTRUSTED_TARGETS_KEY)});
    QDir().mkpath(m_folder);
    // The content is the same as in the imported file; only the way in differs, a listed row
    // instead of the picker.
    ASSERT_TRUE(QFile::copy(path, m_folder + QStringLiteral("/ours.json")));
    // The copy was made behind the dialog's back, so it needs a reload to get a row.
    dialog->_reload_backups();
    QWidget *row = dialog->row_widgets().at(0);
    button(row, "btnRowRestore")->click();
    finished(*dialog, [&] { button(row, "btnRowConfirmOk")->click(); });
    // The spy has counted since before the import, so 2 means one emission for each restore.
    EXPECT_EQ(restored.size(), 2);
    EXPECT_FALSE(setting(QString::fromLatin1(core::IMPORTED_UNTRUSTED_TARGETS_KEY)).has_value());
}

// ---- deleting ----------------------------------------------------------------------

TEST_F(BackupManager, ABackupAnotherProgramRemovedIsReportedDeletedAndItsRowGoes)
{
    const QString path = backup(QStringLiteral("gone.json"));
    const auto dialog = open();
    QWidget *row = dialog->row_widgets().at(0);
    button(row, "btnRowDelete")->click();
    // Removed after the question is open and before it is confirmed, so the row stands for a file
    // that no longer exists. That counts as a successful delete, since the wanted result is
    // already there.
    ASSERT_TRUE(QFile::remove(path));
    button(row, "btnRowConfirmOk")->click();
    EXPECT_TRUE(dialog->status_banner()->text().startsWith(QStringLiteral("Deleted backup (")));
    ASSERT_EQ(dialog->row_widgets().size(), 1);
    EXPECT_NE(qobject_cast<QLabel *>(dialog->row_widgets().at(0)), nullptr);
}

// A refused delete shows the reason with the path; the file and the list
// stay, and the strip stays open for another try.
TEST_F(BackupManager, ARefusedDeleteShowsTheReasonAndKeepsFileListAndStrip)
{
    backup(QStringLiteral("kept.json"));
    const auto dialog = open();
    QWidget *row = dialog->row_widgets().at(0);
    button(row, "btnRowDelete")->click();
    // The entry turned into a folder since the list was read.
    ASSERT_TRUE(QFile::remove(m_folder + QStringLiteral("/kept.json")));
    // The inner folder keeps kept.json from being empty, so neither removing it as a file nor
    // removing it as an empty directory can succeed.
    ASSERT_TRUE(QDir().mkpath(m_folder + QStringLiteral("/kept.json/inside")));
    button(row, "btnRowConfirmOk")->click();

    EXPECT_TRUE(QFileInfo(m_folder + QStringLiteral("/kept.json")).isDir());
    // Only the end of the message, a colon and the path, is compared; the wording of the reason
    // before it is left open.
    EXPECT_TRUE(dialog->status_banner()->text().endsWith(QStringLiteral(": ") + m_folder + QStringLiteral("/kept.json")));
    EXPECT_TRUE(dialog->status_banner()->styleSheet().contains(QStringLiteral("#FCA5A5")));
    EXPECT_TRUE(dialog->row_widgets().contains(row));
    EXPECT_FALSE(strip(row)->isHidden());
}

// ---- who opens it ------------------------------------------------------------------

TEST_F(BackupManager, TheSettingsWindowOpensItOnItsOwnFolderAndPassesARestoreOn)
{
    ui::dialogs::DockSettingsDialog settings(m_db, nullptr, m_folder);
    QSignalSpy passed(&settings, &ui::dialogs::DockSettingsDialog::backup_restored);
    QString listed;
    // The runner receives the dialog in place of a real modal loop, so the test can inspect it
    // without blocking. The cast to a reference throws if the settings window opens some other
    // dialog.
    const ui::dialogs::ScopedModalRunner runner([&](QDialog &dialog) {
        auto &manager = dynamic_cast<BackupManagerDialog &>(dialog);
        listed = manager.backups_dir();
        EXPECT_EQ(manager.parentWidget(), &settings);
        // Emitted by hand to stand for a restore, so only the passing on of the signal is tested.
        // The Rejected result below shows that it does not depend on how the dialog was closed.
        Q_EMIT manager.backup_restored();
        return int(QDialog::Rejected);
    });
    settings.open_backup_manager();
    EXPECT_EQ(listed, m_folder);
    EXPECT_EQ(passed.size(), 1);
}

// The window has no close button of its own, a fixed size from its
// content and a column never narrower than 358 px.
TEST_F(BackupManager, TheWindowTakesTheSizeOfItsContentAndGrowsWithTheList)
{
    const auto dialog = open();
    // The size is measured on a shown window, after the event loop has had time to settle the
    // layout.
    dialog->show();
    test::run_events_for(20);
    const QSize empty = dialog->size();
    // At least 390 px in total: the 358 px column and 32 px besides.
    EXPECT_GE(empty.width(), 358 + 32);
    // Equal minimum and maximum mean the user can't resize the window, so the growth checked below
    // has to come from the dialog setting a new fixed size after the reload.
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    backup(QStringLiteral("a.json"), 0);
    backup(QStringLiteral("b.json"), 60);
    dialog->_reload_backups();
    test::run_events_for(20);
    // The empty list already took the height of its one-line message; two real rows must need more
    // than that.
    EXPECT_GT(dialog->height(), empty.height());
    EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Backup & Restore"));
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune
