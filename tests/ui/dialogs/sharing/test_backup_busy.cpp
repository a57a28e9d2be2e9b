// Work the user waits for, and then its outcome: the progress box of the
// dock's imports, restores and exports is gone and the work over by the
// time the box that tells the outcome opens, for a success and a failure,
// with the bar already up and before it would show; the reset's backup ends
// its busy look before the question that follows a failure; and a restore
// whose window closes before it ends still reaches the dock and its bar.

#include "core/sharing/backup.h"
#include "core/storage/sqlite.h"
#include "ui/desktop/dock/dock_workspace_button.h"
#include "ui/dialogs/sharing/backup_dialogs.h"
#include "ui/dialogs/sharing/backup_restores.h"
#include "ui/dialogs/settings/dock_settings_dialog.h"
#include "ui/dialogs/sharing/factory_reset_dialog.h"
#include "ui/modal_runner.h"
#include "ui/work_in_progress.h"

#include "backup_manager_stage.h"
#include "support/prompts/dialog_driver.h"
#include "support/event_wait.h"
#include "support/worlds/hostile_workspace_files.h"
#include "support/prompts/outcome_prompts.h"
#include "support/prompts/prompt_script.h"
#include "support/qt_printers.h"
#include "support/shots.h"
#include "ui/styles/palette.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::PromptAnswer;
using ui::PromptKind;
using ui::WorkInProgress;
using ui::dialogs::BackupManagerDialog;
using ui::dialogs::BackupRestores;
using ui::dialogs::DockSettingsDialog;
using ui::dialogs::FactoryResetDialog;

// The span before a bar shows, for one case.
class ProgressDelay
{
public:
    explicit ProgressDelay(int ms)
        : m_previous(WorkInProgress::progress_delay_ms())
    {
        WorkInProgress::set_progress_delay_ms(ms);
    }
    ~ProgressDelay() { WorkInProgress::set_progress_delay_ms(m_previous); }
    ProgressDelay(const ProgressDelay &) = delete;
    ProgressDelay &operator=(const ProgressDelay &) = delete;

private:
    int m_previous;
};

// Counts the progress boxes that showed while it was alive.
class ProgressShows final : public QObject
{
public:
    ProgressShows() { qApp->installEventFilter(this); }
    ~ProgressShows() override { qApp->removeEventFilter(this); }

    QStringList texts;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *box = qobject_cast<QProgressDialog *>(watched))
                texts << box->labelText();
        }
        return QObject::eventFilter(watched, event);
    }
};

bool work_running_in(const QObject *owner)
{
    for (const WorkInProgress *work : owner->findChildren<WorkInProgress *>()) {
        if (work->running())
            return true;
    }
    return false;
}

// ---- the piece itself ----------------------------------------------------------------

class WorkInProgressPiece : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_owner = std::make_unique<QWidget>();
        m_owner->resize(400, 300);
        m_owner->show();
    }

    WorkInProgress *start(const QString &text)
    {
        return new WorkInProgress(m_owner.get(), text, [this](bool busy) { m_busy << busy; });
    }

    std::unique_ptr<QWidget> m_owner;
    QList<bool> m_busy;
};

// The bar comes after a moment, window-modal over the owner's window, and
// ending takes it down there and then: no hidden box is left whose show
// timer could still put it up inside the next message box.
TEST_F(WorkInProgressPiece, TheBarShowsAfterAMomentAndEndingDeletesItAtOnce)
{
    const QPointer<WorkInProgress> work = start(QStringLiteral("Importing workspaces..."));
    EXPECT_EQ(m_busy, QList<bool>{true});
    EXPECT_EQ(work->progress_box(), nullptr) << "a quick job shows no bar";
    ASSERT_TRUE(test::run_events_until([&] { return work->progress_box() && work->progress_box()->isVisible(); }))
        << "the bar never showed";
    const QPointer<QProgressDialog> box = work->progress_box();
    EXPECT_EQ(box->labelText(), QStringLiteral("Importing workspaces..."));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Kestrune"));
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->parentWidget(), m_owner.get());
    EXPECT_EQ(QApplication::activeModalWidget(), box.data());

    work->end();

    EXPECT_TRUE(box.isNull()) << "the box must be gone before the outcome is told";
    EXPECT_EQ(test::progress_boxes_alive(), 0);
    EXPECT_EQ(m_busy, (QList<bool>{true, false}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(work.isNull()) << "a run that ended goes";
}

// Ended before its moment is up, the run never makes a box, and once it
// has gone nothing of it is left to fire later.
TEST_F(WorkInProgressPiece, AQuickRunMakesNoBoxAndLeavesNothingToFireLater)
{
    const QPointer<WorkInProgress> work = start(QStringLiteral("Restoring backup..."));
    work->end();
    work->end();
    EXPECT_EQ(m_busy, (QList<bool>{true, false})) << "ended once";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(work.isNull());
    EXPECT_EQ(test::progress_boxes_alive(), 0);
}

// A completion that fails still ends the work before its failure.
TEST_F(WorkInProgressPiece, AFinishingCompletionEndsTheWorkBeforeItsOwnFirstStepEvenWhenItThrows)
{
    const ProgressDelay at_once(0);
    WorkInProgress *work = start(QStringLiteral("Saving backup..."));
    ASSERT_NE(work->progress_box(), nullptr);
    QList<int> boxes_at_step;
    auto done = work->finishing([&](bool) {
        boxes_at_step << test::progress_boxes_alive();
        throw std::runtime_error("the outcome could not be told");
    });
    EXPECT_THROW(done(false), std::runtime_error);
    EXPECT_EQ(boxes_at_step, QList<int>{0});
    EXPECT_EQ(m_busy, (QList<bool>{true, false}));
}

// A run the user may give up on: its bar shows the percent it is told, and
// the Cancel button, Esc or the window's close end the run (its bar gone
// first) and then tell whoever cancels the worker, once.
TEST_F(WorkInProgressPiece, ACancelledRunEndsAndThenTellsItsCallerOnce)
{
    const ProgressDelay at_once(0);
    const struct
    {
        const char *name;
        std::function<void(QProgressDialog &)> cancel;
    } rows[] = {
        {"button", [](QProgressDialog &box) { box.findChild<QPushButton *>()->click(); }},
        {"esc", [](QProgressDialog &box) { QTest::keyClick(&box, Qt::Key_Escape); }},
        {"close", [](QProgressDialog &box) { box.close(); }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        m_busy.clear();
        const QPointer<WorkInProgress> work = start(QStringLiteral("Reading workspace file..."));
        QList<int> boxes_when_told;
        work->allow_cancel([&] { boxes_when_told << test::progress_boxes_alive(); });
        work->set_percent(0);
        // The bar shows as the run starts here; it was made before the calls.
        if (!work->progress_box()) {
            ADD_FAILURE() << "no bar";
            continue;
        }
        QProgressDialog &box = *work->progress_box();
        work->set_percent(37);
        QProgressBar *bar = box.findChild<QProgressBar *>();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->maximum(), 100);
        EXPECT_EQ(bar->value(), 37);
        ASSERT_NE(box.findChild<QPushButton *>(), nullptr) << "a Cancel button";
        EXPECT_EQ(box.findChild<QPushButton *>()->text(), QStringLiteral("Cancel"));

        row.cancel(box);
        ASSERT_TRUE(test::run_events_until([&] { return !boxes_when_told.isEmpty(); })) << "the cancel was never told";
        test::run_events_for(20);
        EXPECT_EQ(boxes_when_told, QList<int>{0}) << "told once, its bar gone by then";
        EXPECT_EQ(m_busy, (QList<bool>{true, false}));
        EXPECT_TRUE(work.isNull() || !work->running());
    }
}

// The owner going takes the run and its bar along, without telling the
// owner, which is half gone by then.
TEST_F(WorkInProgressPiece, AnOwnerThatGoesTakesTheBarAlongUntold)
{
    const ProgressDelay at_once(0);
    const QPointer<WorkInProgress> work = start(QStringLiteral("Exporting workspaces..."));
    const QPointer<QProgressDialog> box = work->progress_box();
    ASSERT_TRUE(box);
    m_owner.reset();
    EXPECT_TRUE(work.isNull());
    EXPECT_TRUE(box.isNull());
    EXPECT_EQ(m_busy, QList<bool>{true});
}

// ---- the dock's flows ------------------------------------------------------------------

enum class Flow { Import, Restore, ExportWorkspaces, ExportBackup };

struct OutcomeRow
{
    const char *name;
    Flow flow;
    bool fails;
    bool bar_up; // the bar shows as the work starts, or only after the usual moment
    const char *title; // the box that tells the outcome; none for an applied import
};

void PrintTo(const OutcomeRow &row, std::ostream *os)
{
    *os << row.name;
}

class DockOutcome : public test::BackupManagerStage, public ::testing::WithParamInterface<OutcomeRow>
{
protected:
    void SetUp() override
    {
        BackupManagerStage::SetUp();
        m_watch.emplace([this] { return work_running_in(&dock()); });
    }

    void TearDown() override
    {
        m_watch.reset();
        BackupManagerStage::TearDown();
    }

    // One workspace with one item, from "another installation" (its own
    // uuid); with `item_type` the item is of a type the database refuses.
    QString workspace_file(const QByteArray &item_type = {})
    {
        m_engine->add_desktop_item(m_home, QStringLiteral("FILE"), QStringLiteral("Notes"), m_dir + QStringLiteral("/notes.txt"),
                                   10, 10);
        const QString path = m_dir + QStringLiteral("/shared.kestrune");
        EXPECT_TRUE(core::BackupManager(m_db).export_workspaces_kestrune(path, QList<qint64>{m_home}));
        QByteArray bytes = test::readFile(path);
        bytes.replace(m_engine->get_workspace(m_home)->uuid.toUtf8(),
                      QByteArrayLiteral("0f0e0d0c-0b0a-4900-8800-112233445566"));
        if (!item_type.isEmpty())
            bytes.replace(QByteArrayLiteral("\"item_type\": \"FILE\""), "\"item_type\": \"" + item_type + "\"");
        EXPECT_TRUE(test::writeFile(path, bytes));
        return path;
    }

    QString backup_file()
    {
        const QString path = m_dir + QStringLiteral("/full.json");
        EXPECT_TRUE(core::BackupManager(m_db).export_backup_json(path));
        return path;
    }

    // A folder where the file would go: nothing can be written there.
    QString taken_path(const char *name)
    {
        const QString path = m_dir + QLatin1Char('/') + QString::fromLatin1(name);
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }

    // Scripts the flow's prompts and starts it; the outcome comes later.
    void start(const OutcomeRow &row)
    {
        const PromptKind told = row.fails ? PromptKind::Critical : PromptKind::Information;
        switch (row.flow) {
        case Flow::Import: {
            const QString path = workspace_file(row.fails ? QByteArrayLiteral("URL") : QByteArray());
            if (row.fails)
                m_script->expect(PromptKind::Critical);
            dock().open_import_workspace_dialog(path);
            break;
        }
        case Flow::Restore: {
            // A workspace file is no backup: the restore refuses it.
            const QString path = row.fails ? workspace_file() : backup_file();
            m_script->expect(PromptKind::OpenFile, PromptAnswer::choose({path}));
            m_script->expect(PromptKind::Question, PromptAnswer::press(QMessageBox::Yes));
            m_script->expect(told);
            dock()._import_backup();
            break;
        }
        case Flow::ExportWorkspaces:
            m_script->expect(PromptKind::SaveFile,
                             PromptAnswer::choose({row.fails ? taken_path("taken.kestrune") : m_dir + QStringLiteral("/out")}));
            m_script->expect(told);
            dock()._export_workspaces_kestrune(QList<qint64>{m_home});
            break;
        case Flow::ExportBackup:
            m_script->expect(PromptKind::SaveFile,
                             PromptAnswer::choose({row.fails ? taken_path("taken.json") : m_dir + QStringLiteral("/out.json")}));
            m_script->expect(told);
            dock()._export_backup();
            break;
        }
    }

    bool handles_a_file(Flow flow) const { return flow == Flow::Import || flow == Flow::Restore; }

    test::PromptScript m_script;
    // In front of the script, so it notes each box before the script answers.
    std::optional<test::OutcomePrompts> m_watch;
};

TEST_P(DockOutcome, TheBarIsGoneAndTheWorkOverWhenTheOutcomeShows)
{
    const OutcomeRow &row = GetParam();
    const ProgressDelay delay(row.bar_up ? 0 : WorkInProgress::progress_delay_ms());
    const ui::dialogs::ScopedModalRunner runner(test::driving([](QDialog &dialog) { dialog.accept(); }));
    const ProgressShows shows;
    QSignalSpy handled(&dock(), &ui::KestruneDock::import_file_handled);

    start(row);

    ASSERT_TRUE(test::run_events_until(
        [&] {
            return m_script->pending() == 0 && !work_running_in(&dock())
                   && (!handles_a_file(row.flow) || !handled.isEmpty());
        },
        20000))
        << "the flow never ended";
    if (row.title) {
        ASSERT_FALSE(m_watch->moments().isEmpty());
        const test::OutcomeMoment told = m_watch->moments().constLast();
        EXPECT_EQ(told.title, QString::fromUtf8(row.title));
        EXPECT_EQ(told.progress_boxes, 0) << "a progress box was still alive as the outcome showed";
        EXPECT_EQ(told.modal_in_front, QString()) << "something modal stood in front of the outcome";
        EXPECT_FALSE(told.busy) << "the work had not ended as the outcome showed";
    } else {
        EXPECT_TRUE(m_watch->moments().isEmpty());
    }
    if (handles_a_file(row.flow)) {
        EXPECT_EQ(handled.at(0).at(0).toBool(), !row.fails);
    }
    EXPECT_EQ(test::progress_boxes_alive(), 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    if (row.bar_up) {
        // An import's file is read and analysed under a bar of its own first.
        EXPECT_EQ(shows.texts.size(), row.flow == Flow::Import ? 2 : 1) << "the bar was up while the work ran";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Flows, DockOutcome,
    ::testing::Values(
        OutcomeRow{"import_applied", Flow::Import, false, true, nullptr},
        OutcomeRow{"import_of_a_refused_item_type", Flow::Import, true, true, "Import Failed"},
        OutcomeRow{"import_refused_before_the_bar_shows", Flow::Import, true, false, "Import Failed"},
        OutcomeRow{"restore_done", Flow::Restore, false, true, "Restore Successful"},
        OutcomeRow{"restore_refused", Flow::Restore, true, true, "Restore Failed"},
        OutcomeRow{"restore_refused_before_the_bar_shows", Flow::Restore, true, false, "Restore Failed"},
        OutcomeRow{"workspaces_exported", Flow::ExportWorkspaces, false, true, "Workspaces Exported"},
        OutcomeRow{"workspaces_not_written", Flow::ExportWorkspaces, true, true, "Export Failed"},
        OutcomeRow{"workspaces_not_written_before_the_bar_shows", Flow::ExportWorkspaces, true, false, "Export Failed"},
        OutcomeRow{"backup_written", Flow::ExportBackup, false, true, "Backup Successful"},
        OutcomeRow{"backup_not_written", Flow::ExportBackup, true, true, "Backup Failed"}),
    [](const auto &info) { return std::string(info.param.name); });

// The bar says what runs, one text per flow.
TEST_F(DockOutcome, EachFlowsBarSaysWhatRuns)
{
    const ProgressDelay at_once(0);
    const ui::dialogs::ScopedModalRunner runner(test::driving([](QDialog &dialog) { dialog.accept(); }));
    const ProgressShows shows;
    for (const OutcomeRow &row : {OutcomeRow{"", Flow::Import, false, true, nullptr},
                                  OutcomeRow{"", Flow::Restore, false, true, nullptr},
                                  OutcomeRow{"", Flow::ExportWorkspaces, false, true, nullptr},
                                  OutcomeRow{"", Flow::ExportBackup, false, true, nullptr}}) {
        const qsizetype before = shows.texts.size();
        start(row);
        ASSERT_TRUE(test::run_events_until([&] { return shows.texts.size() > before && !work_running_in(&dock()); },
                                           20000));
        ASSERT_TRUE(test::run_events_until([&] { return m_script->pending() == 0; }, 20000));
    }
    EXPECT_EQ(shows.texts, (QStringList{QStringLiteral("Reading workspace file..."), QStringLiteral("Importing workspaces..."),
                                        QStringLiteral("Restoring backup..."),
                                        QStringLiteral("Exporting workspaces..."), QStringLiteral("Saving backup...")}));
}

// A large file is read and analysed under a bar that shows how far the
// analysis got; Cancel stops it: no review, the import is not handled, and
// the worker is free at once for the next file.
TEST_F(DockOutcome, CancellingTheReadingBarStopsTheAnalysisAndReviewsNothing)
{
    const ProgressDelay at_once(0);
    const QString big = m_dir + QStringLiteral("/many.kestrune");
    ASSERT_TRUE(test::write_bytes(big, test::same_name_workspace_file(3 * 1300 * 1000)));
    int reviews = 0;
    const ui::dialogs::ScopedModalRunner runner(test::driving([&](QDialog &dialog) {
        ++reviews;
        dialog.reject();
    }));
    QSignalSpy handled(&dock(), &ui::KestruneDock::import_file_handled);

    dock().open_import_workspace_dialog(big);
    const auto reading = [&]() -> QProgressDialog * {
        for (WorkInProgress *work : dock().findChildren<WorkInProgress *>())
            if (work->running() && work->progress_box())
                return work->progress_box();
        return nullptr;
    };
    ASSERT_TRUE(test::run_events_until(
        [&] { return reading() && reading()->findChild<QProgressBar *>()->value() > 0; }, 60000))
        << "the bar never showed the analysis's progress";
    EXPECT_EQ(reading()->labelText(), QStringLiteral("Reading workspace file..."));
    reading()->findChild<QPushButton *>()->click();

    ASSERT_TRUE(handled.size() == 1 || handled.wait(10000));
    EXPECT_FALSE(handled.at(0).at(0).toBool());
    EXPECT_EQ(test::progress_boxes_alive(), 0);
    EXPECT_FALSE(work_running_in(&dock()));

    // The next file is reviewed once the stopped analysis has ended.
    dock().open_import_workspace_dialog(workspace_file());
    ASSERT_TRUE(test::run_events_until([&] { return handled.size() == 2; }, 60000));
    EXPECT_EQ(reviews, 1) << "only the second file was reviewed";
    EXPECT_TRUE(m_script->asked().isEmpty()) << "a cancel asks and tells nothing";
}

// The bar as it shows over the dock under each theme: its text readable on
// its own ground (kept for review when a shots folder is set).
TEST_F(DockOutcome, TheBarOverTheDockShowsItsTextUnderBothThemes)
{
    const ProgressDelay at_once(0);
    dock().show();
    for (const QLatin1StringView theme : {ui::styles::LIQUID_GLASS, ui::styles::MICA_DARK}) {
        ui::styles::set_active_theme(QString(theme));
        auto *work = new WorkInProgress(&dock(), QStringLiteral("Importing workspaces..."));
        QProgressDialog *box = work->progress_box();
        ASSERT_NE(box, nullptr);
        test::run_events_for(30);
        const QImage shot = box->grab().toImage();
        test::save_shot(shot, QStringLiteral("work_in_progress_bar_%1").arg(theme));
        EXPECT_GE(shot.width(), 200);
        EXPECT_TRUE(box->findChild<QLabel *>()->isVisible());
        work->end();

        // The reading of a file to import: its percent and its Cancel button.
        auto *reading = new WorkInProgress(&dock(), QStringLiteral("Reading workspace file..."));
        reading->allow_cancel([] {});
        reading->set_percent(42);
        QProgressDialog *cancellable = reading->progress_box();
        ASSERT_NE(cancellable, nullptr);
        test::run_events_for(30);
        const QImage cancel_shot = cancellable->grab().toImage();
        test::save_shot(cancel_shot, QStringLiteral("work_in_progress_cancel_%1").arg(theme));
        EXPECT_TRUE(cancellable->findChild<QPushButton *>()->isVisible());
        EXPECT_EQ(cancellable->findChild<QProgressBar *>()->value(), 42);
        reading->end();
    }
}

// ---- the backup before a reset ---------------------------------------------------------

struct ResetOwnerRow
{
    const char *name;
    bool settings_window; // else the factory reset window
};

void PrintTo(const ResetOwnerRow &row, std::ostream *os)
{
    *os << row.name;
}

class PreResetBackupOutcome : public test::BackupManagerStage, public ::testing::WithParamInterface<ResetOwnerRow>
{
protected:
    // A file where the backups folder belongs, so no backup can be saved.
    static void block_backups_folder()
    {
        const QString folder = core::get_backups_dir(false);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).path()));
        ASSERT_TRUE(test::writeFile(folder, QByteArrayLiteral("not a folder")));
    }

    test::PromptScript m_script;
};

// After a failed backup the window asks whether to reset without one: by
// then its controls are back and nothing says it is still saving.
TEST_P(PreResetBackupOutcome, TheQuestionAfterAFailedBackupFindsTheWindowNoLongerBusy)
{
    block_backups_folder();
    std::unique_ptr<FactoryResetDialog> reset;
    std::unique_ptr<DockSettingsDialog> settings;
    std::function<bool()> busy;
    if (GetParam().settings_window) {
        settings = std::make_unique<DockSettingsDialog>(m_db, nullptr, m_folder);
        settings->chk_inline_reset_backup->setChecked(true);
        settings->chk_inline_reset_confirm->setChecked(true);
        busy = [&] { return work_running_in(settings.get()) || !settings->chk_inline_reset_backup->isEnabled(); };
    } else {
        reset = std::make_unique<FactoryResetDialog>(m_db);
        reset->chk_confirm->setChecked(true);
        busy = [&] { return work_running_in(reset.get()) || !reset->chk_backup->isEnabled() || reset->backup_running(); };
        m_script->expect(PromptKind::Warning, PromptAnswer::press(QMessageBox::Yes));
    }
    m_script->expect(PromptKind::Warning, PromptAnswer::press(QMessageBox::No));
    const test::OutcomePrompts watch(busy);

    if (settings)
        settings->_on_inline_factory_reset();
    else
        reset->_on_reset();

    ASSERT_TRUE(test::run_events_until([&] { return m_script->pending() == 0; }, 20000)) << "the backup never came back";
    ASSERT_FALSE(watch.moments().isEmpty());
    EXPECT_EQ(m_script->asked().constLast().text,
              QStringLiteral("The backup could not be saved. Reset anyway, without a backup?"));
    EXPECT_FALSE(watch.moments().constLast().busy);
    EXPECT_EQ(watch.moments().constLast().progress_boxes, 0);
    EXPECT_FALSE(busy());
}

INSTANTIATE_TEST_SUITE_P(Owners, PreResetBackupOutcome,
                         ::testing::Values(ResetOwnerRow{"factory_reset_window", false},
                                           ResetOwnerRow{"settings_window", true}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- a restore whose window closes -----------------------------------------------------

enum class Start { BackupManager, SettingsCard, SettingsBackupManager, ResetBackupManager };

struct ClosingRow
{
    const char *name;
    Start start;
    bool window_closes; // before the restore can end; else it waits for the end
};

void PrintTo(const ClosingRow &row, std::ostream *os)
{
    *os << row.name;
}

class RestoreWindowCloses : public test::BackupManagerStage, public ::testing::WithParamInterface<ClosingRow>
{
protected:
    QStringList bar_names()
    {
        QStringList names;
        for (const ui::DockWorkspaceButton *button : dock().findChildren<ui::DockWorkspaceButton *>()) {
            if (!button->isHidden())
                names << button->workspace().name;
        }
        return names;
    }

    // Runs the restore inside the innermost window, then lets every window
    // of the way close.
    int drive(QDialog &dialog, const QString &path)
    {
        const ClosingRow &row = GetParam();
        if (auto *manager = dynamic_cast<BackupManagerDialog *>(&dialog)) {
            manager->_do_restore(path, QStringLiteral("saved"));
            m_innermost = manager;
            wait_unless_closing();
        } else if (auto *settings = dynamic_cast<DockSettingsDialog *>(&dialog)) {
            if (row.start == Start::SettingsCard) {
                settings->_do_inline_restore(path, QStringLiteral("saved"));
                m_innermost = settings;
                wait_unless_closing();
            } else if (row.start == Start::SettingsBackupManager) {
                settings->open_backup_manager();
            } else {
                settings->_open_factory_reset();
            }
        } else if (auto *reset = dynamic_cast<FactoryResetDialog *>(&dialog)) {
            reset->_open_backups_manager();
        } else {
            ADD_FAILURE() << "unexpected window " << dialog.metaObject()->className();
        }
        return QDialog::Rejected;
    }

    void wait_unless_closing()
    {
        if (GetParam().window_closes)
            return;
        ASSERT_TRUE(test::run_events_until([] { return !BackupRestores::instance().busy(); }, 20000));
    }

    QPointer<QDialog> m_innermost;
};

TEST_P(RestoreWindowCloses, TheRestoreStillReachesTheDockOnce)
{
    const ClosingRow &row = GetParam();
    const QString path = backup(QStringLiteral("kestrune_backup_saved.json"));
    ASSERT_TRUE(m_engine->rename_workspace(m_home, QStringLiteral("Renamed")));
    dock().refresh_dock();
    ASSERT_EQ(bar_names(), (QStringList{QStringLiteral("Work"), QStringLiteral("Renamed")}));
    QSignalSpy restored(&dock(), &ui::KestruneDock::backup_restored);
    QSignalSpy changed(&dock(), &ui::KestruneDock::workspaces_changed);
    // The restore waits at its first write until the test lets it go.
    core::Connection blocker = m_db->create_connection();
    blocker.execute(QStringLiteral("BEGIN IMMEDIATE"));
    if (!row.window_closes)
        blocker.execute(QStringLiteral("COMMIT"));
    const ui::dialogs::ScopedModalRunner runner([&](QDialog &dialog) { return drive(dialog, path); });

    if (row.start == Start::BackupManager)
        dock()._open_backup_manager();
    else
        dock()._open_dock_settings();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m_innermost.isNull()) << "the window that ran the restore is still there";

    if (row.window_closes) {
        EXPECT_EQ(restored.count(), 0) << "told before it could land";
        blocker.execute(QStringLiteral("COMMIT"));
    }
    // Told on the same turn as the restore ends.
    ASSERT_TRUE(test::run_events_until([] { return !BackupRestores::instance().busy(); }, 20000));
    EXPECT_EQ(restored.count(), 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(m_engine->get_workspace(m_home)->name, QStringLiteral("Home"));
    EXPECT_EQ(bar_names(), (QStringList{QStringLiteral("Work"), QStringLiteral("Home")}));
}

INSTANTIATE_TEST_SUITE_P(
    Windows, RestoreWindowCloses,
    ::testing::Values(ClosingRow{"backup_manager_closed", Start::BackupManager, true},
                      ClosingRow{"backup_manager_open_to_the_end", Start::BackupManager, false},
                      ClosingRow{"settings_card_closed", Start::SettingsCard, true},
                      ClosingRow{"settings_card_open_to_the_end", Start::SettingsCard, false},
                      ClosingRow{"settings_backup_manager_closed", Start::SettingsBackupManager, true},
                      ClosingRow{"reset_backup_manager_closed", Start::ResetBackupManager, true},
                      ClosingRow{"reset_backup_manager_open_to_the_end", Start::ResetBackupManager, false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune
