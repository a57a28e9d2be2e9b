// The factory reset window and its reset: what the window starts with, how
// the confirmation is ticked, and what a reset asks, writes, switches and
// restarts in which order, against a real database, real backups and the
// real reset marker in the test's own home.

#include "core/sharing/backup.h"
#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/sharing/factory_reset.h"
#include "platform/native/process_launcher.h"
#include "platform/windows.h"
#include "support/logs/category_log.h"
#include "support/prompts/dialog_driver.h"
#include "support/event_wait.h"
#include "support/prompts/prompt_script.h"
#include "support/doubles/reset_doubles.h"
#include "support/test_env.h"
#include "ui/dialogs/sharing/backup_dialogs.h"
#include "ui/dialogs/settings/dock_settings_dialog.h"
#include "ui/dialogs/sharing/factory_reset_dialog.h"
#include "ui/modal_runner.h"
#include "ui/dialogs/sharing/pre_reset_backup.h"
#include "ui/restart_host.h"
#include "ui/styles/palette.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

#include <memory>
#include <stdexcept>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::PromptAnswer;
using ui::PromptKind;
using ui::dialogs::FactoryResetDialog;

const QString kTitle = QStringLiteral("Reset Kestrune to Default");
const QString kFinalTitle = QStringLiteral("Final Warning — Reset Kestrune?");
// Ends in an empty line because one of the two backup lines below is appended to it. The warning
// test compares the prompt with this text plus that line, so the order and the line breaks count.
const QString kFinalQuestion =
    QStringLiteral("Are you absolutely sure you want to reset Kestrune to default and restart now?\n\n");
const QString kBackupYesLine = QStringLiteral("• A backup will be saved first to Documents › Kestrune Backups.");
const QString kBackupNoLine = QStringLiteral("• WARNING: No backup will be saved before wiping your setup.");
// The second prompt of a reset, asked after the final warning was answered with Yes and the backup
// then failed.
const QString kBackupFailed = QStringLiteral("The backup could not be saved. Reset anyway, without a backup?");
const QString kRestartFailed = QStringLiteral("Kestrune could not restart. Nothing was reset.");

// Start at login is off when the dialog opens.
class RecordingLogin : public test::ResetLoginLog
{
public:
    RecordingLogin() : test::ResetLoginLog(false) {}
};

using FakeCanvas = test::RestartRecorder;

// Each test gets a new fixture, so the prompts asked, the switches and the restarts count from
// zero. The parameterised suites below derive from it and add a row of values.
class FactoryReset : public ::testing::Test
{
protected:
    FactoryReset()
        : m_dir(test::makeTempDir(QStringLiteral("factory-reset")))
        , m_db(std::make_shared<core::DatabaseManager>(m_dir + QStringLiteral("/kestrune.db")))
        , m_engine(m_db)
    {
        // The engine works on the same database object that the dialogs are given, so a backup
        // made by a reset reads a database that holds this workspace.
        m_engine.create_workspace(QStringLiteral("Studio"));
    }

    // A dialog whose start at login is the recording stand-in.
    std::unique_ptr<FactoryResetDialog> dialog(bool confirmed = true)
    {
        auto made = std::make_unique<FactoryResetDialog>(m_db);
        // A plain pointer to a fixture member. The window is a local of the test body and is gone
        // before the fixture's members are, so the pointer outlasts its use.
        made->win = &m_login;
        made->chk_confirm->setChecked(confirmed);
        // The canvas is empty when a test has dropped it to play a missing window. Otherwise it
        // watches this dialog, which is how it can report the dialog's result at the moment of the
        // restart.
        if (m_canvas)
            m_canvas->watched = made.get();
        return made;
    }

    static QStringList before_reset_backups()
    {
        // Gives bare file names, so callers put the folder in front themselves. A folder that is
        // missing, or blocked by a plain file, gives an empty list and no error.
        return QDir(core::get_backups_dir(false))
            .entryList({QStringLiteral("kestrune_backup_before_reset_*.json")}, QDir::Files);
    }

    // A file where the backups folder belongs, so no backup can be saved.
    static void block_backups_folder()
    {
        const QString folder = core::get_backups_dir(false);
        // The parent has to exist before a file can take the folder's name. A failed ASSERT in a
        // helper returns from the helper alone and the calling test runs on, though it is marked
        // as failed.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).path()));
        ASSERT_TRUE(test::writeFile(folder, QByteArrayLiteral("not a folder")));
    }

    // Waits for a backup started by the reset to come back.
    static void wait_for_backup(FactoryResetDialog &d)
    {
        // The end of the backup reaches the window through the event loop, so sleeping would not
        // do. Tests check the marker and the restart straight after this, which means that the
        // rest of the reset must have run by the time `backup_running()` is seen as false.
        ASSERT_TRUE(test::run_events_until([&] { return !d.backup_running(); }, 20000));
    }

    // The order of these members matters: the database is opened at a path inside `m_dir` and the
    // engine is built on `m_db`, and C++ initialises members in the order of their declaration,
    // whatever the constructor's list says.
    QString m_dir;
    std::shared_ptr<core::DatabaseManager> m_db;
    core::VirtualEngine m_engine;
    // Starts switched off. A test that wants to see the reset switch it off sets `enabled` to true
    // first, otherwise the state before and after would be the same.
    RecordingLogin m_login;
    // Answers are used in the order they were queued, and each has to be queued before the call
    // that opens its prompt. `asked()` keeps the prompts of the whole test, so index 1 is the
    // second prompt since the test began.
    test::PromptScript m_script;
    // Present from the start, so that a reset finds a window to restart. Resetting this pointer is
    // how a test plays an application without one.
    std::unique_ptr<FakeCanvas> m_canvas = std::make_unique<FakeCanvas>();
};

// ---- the window ---------------------------------------------------------------------

TEST_F(FactoryReset, AFreshWindowOffersTheBackupAndWaitsForTheConfirmation)
{
    FactoryResetDialog d(m_db);
    EXPECT_EQ(d.windowTitle(), kTitle);
    EXPECT_TRUE(d.isModal());
    EXPECT_TRUE(d.chk_backup->isChecked());
    EXPECT_FALSE(d.chk_confirm->isChecked());
    EXPECT_FALSE(d.btn_reset->isEnabled());
    // The box has no text of its own since the sentence stands in a separate label. The accessible
    // name has to repeat it, or a screen reader would announce a box without a meaning.
    EXPECT_TRUE(d.chk_confirm->text().isEmpty());
    EXPECT_EQ(d.chk_confirm->accessibleName(), d._confirm_lbl->text());
    EXPECT_EQ(d._confirm_lbl->text(),
              QStringLiteral("I understand that all workspaces, fences, wallpapers and settings will be removed."));
    for (QWidget *control : QList<QWidget *>{d.chk_backup, d.btn_open_folder, d.chk_confirm, d.btn_open_backups,
                                             d.btn_cancel})
        EXPECT_TRUE(control->isEnabled()) << control->metaObject()->className();
    for (const char *name : {"resetImpactCard", "resetOptsCard", "resetConfirmCard"})
        EXPECT_NE(d.findChild<QFrame *>(QString::fromLatin1(name)), nullptr) << name;
}

// The ampersand is shown, and Alt+R presses nothing.
TEST_F(FactoryReset, TheResetButtonShowsItsAmpersandWithoutAMnemonic)
{
    FactoryResetDialog d(m_db);
    // Qt draws a doubled ampersand as one and reads a single one as the mark of a shortcut letter,
    // so `text()` holds both characters.
    EXPECT_EQ(d.btn_reset->text(), QStringLiteral("Reset && Restart"));
    EXPECT_TRUE(QKeySequence::mnemonic(d.btn_reset->text()).isEmpty());
}

// The user cannot resize the window, and its column keeps its 424 px.
TEST_F(FactoryReset, TheWindowHasItsLayoutsFixedSizeAtLeastFourHundredSixtyWide)
{
    FactoryResetDialog d(m_db);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    // A fixed size shows from outside as equal minimum and maximum sizes. The window is shown
    // first because its layout settles the size by then.
    EXPECT_EQ(d.minimumSize(), d.maximumSize());
    EXPECT_EQ(d.size(), d.minimumSize());
    EXPECT_GE(d.width(), 460);
    // The card is measured against the real width, since the window may come out wider than the
    // minimum. At exactly 460 the card is 460 - 36 = 424 wide.
    EXPECT_EQ(d.confirm_card->width(), d.width() - 36);
}

// `toggles` is the state expected after the first press. The box starts unticked, so it also says
// whether that press counted at all.
struct PressRow
{
    const char *name;
    const char *target;  // "label", or "card" for the card's own padding
    Qt::MouseButton button;
    bool toggles;
};

class FactoryResetPress : public FactoryReset, public ::testing::WithParamInterface<PressRow>
{
};

// One press toggles once: the text's press must not also reach the card.
TEST_P(FactoryResetPress, APressOnTheConfirmationTogglesOnlyWithTheLeftButton)
{
    const PressRow row = GetParam();
    FactoryResetDialog d(m_db);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    // Wrapped in a QByteArray to compare the characters; two plain `const char *` would be
    // compared by address.
    const bool on_label = QByteArray(row.target) == "label";
    QWidget *target = on_label ? static_cast<QWidget *>(d._confirm_lbl) : d.confirm_card;
    // For the card the point lies 4 px from the right edge and 3 px from the top, which is (420,
    // 3) on a card 424 wide. That is in its padding, clear of the label and the box.
    const QPoint at = on_label ? d._confirm_lbl->rect().center() : QPoint(d.confirm_card->width() - 4, 3);
    // QTest sends the press straight to the widget it is given, even where a child covers the
    // point. Without this check the test could press the card at a place where a user would hit
    // something else.
    ASSERT_EQ(target->childAt(at), nullptr);

    QTest::mouseClick(target, row.button, {}, at);
    // A press handled by both the label and the card would toggle twice and end unticked, so the
    // left button rows fail here if the label lets its press through.
    EXPECT_EQ(d.chk_confirm->isChecked(), row.toggles);
    EXPECT_EQ(d.btn_reset->isEnabled(), row.toggles);

    // The second press ends unticked in every row: a left press takes back the first one, and the
    // other buttons have changed nothing.
    QTest::mouseClick(target, row.button, {}, at);
    EXPECT_FALSE(d.chk_confirm->isChecked());
    EXPECT_FALSE(d.btn_reset->isEnabled());
}

// The row's name becomes the end of the test's name. GoogleTest wants these names unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Presses, FactoryResetPress,
                         ::testing::Values(PressRow{"label_left", "label", Qt::LeftButton, true},
                                           PressRow{"label_right", "label", Qt::RightButton, false},
                                           PressRow{"label_middle", "label", Qt::MiddleButton, false},
                                           PressRow{"card_left", "card", Qt::LeftButton, true},
                                           PressRow{"card_right", "card", Qt::RightButton, false},
                                           PressRow{"card_middle", "card", Qt::MiddleButton, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(FactoryReset, TheBoxItselfAndItsKeyEnableTheResetButton)
{
    FactoryResetDialog d(m_db);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    QTest::mouseClick(d.chk_confirm, Qt::LeftButton, {}, d.chk_confirm->rect().center());
    EXPECT_TRUE(d.btn_reset->isEnabled());
    d.chk_confirm->setFocus();
    // Space toggles the box that the mouse has just ticked, so it goes off again and the button
    // has to follow the key as it followed the mouse.
    QTest::keyClick(d.chk_confirm, Qt::Key_Space);
    EXPECT_FALSE(d.chk_confirm->isChecked());
    EXPECT_FALSE(d.btn_reset->isEnabled());
}

TEST_F(FactoryReset, TheBackupChoiceLeavesTheResetButtonAlone)
{
    FactoryResetDialog d(m_db);
    // The backup choice is changed once before the confirmation and twice after it, so the button
    // is seen to keep both its states, disabled first and enabled later.
    d.chk_backup->setChecked(false);
    EXPECT_FALSE(d.btn_reset->isEnabled());
    d.chk_confirm->setChecked(true);
    d.chk_backup->setChecked(true);
    d.chk_backup->setChecked(false);
    EXPECT_TRUE(d.btn_reset->isEnabled());
}

// The window's colours are the warning's own under every theme: nothing of
// it is recoloured.
TEST_F(FactoryReset, EveryThemePaintsTheWindowTheSame)
{
    QImage looks[2];
    int index = 0;
    for (const QLatin1StringView theme : {ui::styles::LIQUID_GLASS, ui::styles::MICA_DARK}) {
        ui::styles::set_active_theme(QString(theme));
        FactoryResetDialog d(m_db);
        // The second pass ticks the box and the next line unticks it again, while the first pass
        // leaves it as it was made. Equal pictures thus also show that the enabled look of the
        // button leaves no trace once the confirmation is taken back.
        d.chk_confirm->setChecked(index == 1);
        d.chk_confirm->setChecked(false);
        looks[index++] = d.grab().toImage();
    }
    // The active theme is shared by the whole process, so it is put back before a later test
    // builds its windows.
    ui::styles::set_active_theme(std::nullopt);
    // Two null images compare equal, so without this check a failed grab would pass as the same
    // look.
    ASSERT_FALSE(looks[0].isNull());
    EXPECT_EQ(looks[0], looks[1]);
}

struct ButtonLookRow
{
    const char *name;
    bool enabled;
    QRgb fill;
};

class FactoryResetButtonLook : public FactoryReset, public ::testing::WithParamInterface<ButtonLookRow>
{
};

// Inside its border, away from the text: the red of a reset that may go,
// the dimmed one of a reset that may not, over the window's #0B1120. A
// hover over the dimmed button changes nothing.
TEST_P(FactoryResetButtonLook, TheResetButtonIsFilledAsItsStateSays)
{
    const ButtonLookRow row = GetParam();
    ui::styles::set_active_theme(QString(ui::styles::MICA_DARK));
    FactoryResetDialog d(m_db);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    d.chk_confirm->setChecked(row.enabled);
    // Not under the pointer, which a case before may have left where this
    // window's button now is.
    d.btn_reset->setAttribute(Qt::WA_UnderMouse, false);
    // Clearing the attribute alone does not tell the button that the pointer has gone. The Leave
    // event makes it drop a hover look before the first pixel is read.
    QEvent left(QEvent::Leave);
    QCoreApplication::sendEvent(d.btn_reset, &left);
    const QPoint inside(4, d.btn_reset->height() / 2);
    // Takes a new picture at every call, so the same point can be read before and after the hover.
    const auto pixel = [&] { return d.grab().toImage().pixelColor(d.btn_reset->mapTo(&d, inside)); };
    const QColor before = pixel();
    QTest::mouseMove(d.btn_reset, inside);
    const QPointF local(inside);
    // The counterpart of the Leave event above. Moving the pointer may not bring an Enter event on
    // every platform, so one is also sent straight to the button.
    QEnterEvent enter(local, local, QPointF(d.btn_reset->mapToGlobal(inside)));
    QCoreApplication::sendEvent(d.btn_reset, &enter);
    const QColor hovered = pixel();
    ui::styles::set_active_theme(std::nullopt);

    const QColor expected = QColor::fromRgb(row.fill);
    // One step of difference is allowed for the rounding of the blend. Red of the dimmed button is
    // 0.70 * 69 + 0.30 * 11 = 51.6, which may be painted as 51 or 52.
    EXPECT_LE(std::abs(before.red() - expected.red()), 1) << before.name().toStdString();
    EXPECT_LE(std::abs(before.green() - expected.green()), 1) << before.name().toStdString();
    EXPECT_LE(std::abs(before.blue() - expected.blue()), 1) << before.name().toStdString();
    // An enabled button is free to change under the pointer, so its hovered pixel is not compared.
    if (!row.enabled) {
        EXPECT_EQ(hovered, before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    States, FactoryResetButtonLook,
    // 0.70 of (69, 26, 26) over (11, 17, 32).
    ::testing::Values(ButtonLookRow{"enabled", true, qRgb(0xDC, 0x26, 0x26)},
                      ButtonLookRow{"disabled", false, qRgb(52, 23, 28)}),
    [](const auto &info) { return std::string(info.param.name); });

// "Open folder" makes the backups folder and hands it to the desktop's
// opener, found on the search path; without one it still makes the folder
// and starts nothing. Either way the window stays as it was.
TEST_F(FactoryReset, OpenFolderCreatesTheBackupsFolderAndLeavesTheWindowAlone)
{
    const QString tools = test::makeTempDir(QStringLiteral("opener"));
    const QString opener = tools + QStringLiteral("/xdg-open");
    ASSERT_TRUE(test::writeFile(opener, "#!/bin/sh\n"));
    ASSERT_TRUE(QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray path_before = qgetenv("PATH");
    // PATH belongs to the whole process. The guard puts it back on every way out, also when an
    // ASSERT ends the test early.
    const auto restore_path = qScopeGuard([&] { qputenv("PATH", path_before); });
    struct Row
    {
        const char *name;
        QString search_path;
        QList<platform::native::StandInProcessLauncher::Start> starts;
    };
    const QString folder = core::get_backups_dir(false);
    // The second row searches a new, empty folder instead of an empty PATH, so the search has a
    // place to look and finds nothing there.
    const Row rows[] = {
        {"with an opener", tools, {{opener, {folder}}}},
        {"without one", test::makeTempDir(QStringLiteral("no-opener")), {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The folder has to be gone in each round, or the one made in the first round would
        // satisfy the check of the second.
        QDir(folder).removeRecursively();
        qputenv("PATH", QFile::encodeName(row.search_path));
        // A new launcher for each row starts with an empty record, so the row without an opener
        // cannot see the start of the row before.
        auto launcher = std::make_shared<platform::native::StandInProcessLauncher>();
        platform::native::set_process_launcher_api(launcher);
        const auto restore = qScopeGuard([] { platform::native::set_process_launcher_api(nullptr); });
        ASSERT_FALSE(QFileInfo::exists(folder));
        FactoryResetDialog d(m_db);
        QSignalSpy finished(&d, &QDialog::finished);

        d.btn_open_folder->click();

        EXPECT_TRUE(QFileInfo(folder).isDir());
        EXPECT_EQ(launcher->starts(), row.starts);
        EXPECT_EQ(finished.count(), 0);
        EXPECT_TRUE(d.chk_backup->isChecked());
        EXPECT_FALSE(d.chk_confirm->isChecked());
    }
}

struct EndRow
{
    const char *name;
    int how;  // 0 Cancel, 1 Esc, 2 the window's close
};

class FactoryResetEnd : public FactoryReset, public ::testing::WithParamInterface<EndRow>
{
};

TEST_P(FactoryResetEnd, EndingTheWindowRequestsNothing)
{
    // The confirmation is already ticked here, so a reset would be possible. That nothing is
    // requested is owed to the way the window ended.
    auto d = dialog();
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    switch (GetParam().how) {
    case 0:
        d->btn_cancel->click();
        break;
    case 1:
        QTest::keyClick(d.get(), Qt::Key_Escape);
        break;
    default:
        d->close();
    }
    // Rejected is also the result of a QDialog that has not ended yet, so this line proves little
    // alone; the hidden window in the next check shows that it did end.
    EXPECT_EQ(d->result(), int(QDialog::Rejected));
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(test::reset_marker_written());
    EXPECT_TRUE(m_login.switches.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Ways, FactoryResetEnd,
                         ::testing::Values(EndRow{"cancel", 0}, EndRow{"escape", 1}, EndRow{"close", 2}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- the reset ----------------------------------------------------------------------

TEST_F(FactoryReset, WithoutTheConfirmationTheResetAsksAndChangesNothing)
{
    auto d = dialog(false);
    // Called directly because a click on the disabled button would do nothing. This reaches the
    // check that `_on_reset` makes for itself.
    d->_on_reset();
    EXPECT_TRUE(m_script->asked().isEmpty());
    EXPECT_FALSE(test::reset_marker_written());
    EXPECT_TRUE(m_login.switches.isEmpty());
    EXPECT_FALSE(d->backup_running());
}

struct WarningRow
{
    const char *name;
    bool with_backup;
    const QString *line;
};

class FactoryResetWarning : public FactoryReset, public ::testing::WithParamInterface<WarningRow>
{
};

// The last warning names what happens to the backup; No leaves everything
// as it was.
TEST_P(FactoryResetWarning, NoOnTheFinalWarningChangesNothing)
{
    const WarningRow row = GetParam();
    auto d = dialog();
    d->chk_backup->setChecked(row.with_backup);
    QSignalSpy finished(d.get(), &QDialog::finished);
    m_script->expect(PromptKind::Warning, PromptAnswer::press(QMessageBox::No));

    d->_on_reset();

    ASSERT_EQ(m_script->asked().size(), 1);
    const ui::AskedPrompt &asked = m_script->asked().constFirst();
    EXPECT_EQ(asked.title, kFinalTitle);
    EXPECT_EQ(asked.text, kFinalQuestion + *row.line);
    EXPECT_EQ(asked.buttons, QMessageBox::Yes | QMessageBox::No);
    // With No as the default, pressing Enter without reading does not wipe the setup.
    EXPECT_EQ(asked.default_button, QMessageBox::No);
    EXPECT_FALSE(d->backup_running());
    EXPECT_TRUE(before_reset_backups().isEmpty());
    EXPECT_FALSE(test::reset_marker_written());
    EXPECT_TRUE(m_login.switches.isEmpty());
    EXPECT_EQ(m_canvas->restarts, 0);
    EXPECT_EQ(finished.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Lines, FactoryResetWarning,
                         ::testing::Values(WarningRow{"with_backup", true, &kBackupYesLine},
                                           WarningRow{"without_backup", false, &kBackupNoLine}),
                         [](const auto &info) { return std::string(info.param.name); });

// The whole road: backup, login start off before the request, request,
// the window accepted before the restart.
TEST_F(FactoryReset, AConfirmedResetSavesTheBackupRequestsTheResetAndRestarts)
{
    test::CategoryLog log("kestrune.ui.dialogs.factory_reset_dlg");
    m_login.enabled = true;
    auto d = dialog();
    m_script->expect(PromptKind::Warning, PromptAnswer::press(QMessageBox::Yes));

    d->_on_reset();
    // The call has returned but the backup is still being written. Nothing that leads to the reset
    // may have happened yet, because a failed backup must still be able to stop it.
    EXPECT_TRUE(d->backup_running());
    EXPECT_FALSE(test::reset_marker_written());
    EXPECT_TRUE(m_login.switches.isEmpty());
    wait_for_backup(*d);

    const QStringList backups = before_reset_backups();
    ASSERT_EQ(backups.size(), 1);
    const QString backup = core::get_backups_dir(false) + QLatin1Char('/') + backups.constFirst();
    // Reading the file back into a second database shows that it is a usable backup, not just a
    // file with the right name, and leaves the database under test alone.
    EXPECT_TRUE(core::BackupManager(std::make_shared<core::DatabaseManager>(m_dir + QStringLiteral("/other.db")))
                    .import_backup_json(backup));
    // The recorder notes with each switch whether the marker was there yet. Had the request been
    // written first, the text of this entry would be different.
    EXPECT_EQ(m_login.switches, QStringList{QStringLiteral("off before request")});
    EXPECT_FALSE(m_login.enabled);
    EXPECT_TRUE(test::reset_marker_written());
    EXPECT_EQ(m_canvas->restarts, 1);
    // The recorder reads this while the restart is being asked for. A window accepted after that
    // point would still show Rejected here.
    EXPECT_EQ(m_canvas->result_at_restart, int(QDialog::Accepted));
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("info: Pre-reset backup saved: ") + backup});
}

// While the backup is written the button shows it and takes no second
// click; afterwards it reads as before.
TEST_F(FactoryReset, TheResetButtonShowsTheBackupWhileItIsWritten)
{
    auto d = dialog();
    // A backup that fails keeps the window open, so its button can be looked at again afterwards.
    // A saved one would go straight on to the restart.
    block_backups_folder();
    m_script->expect(PromptKind::Warning, PromptAnswer::press(QMessageBox::Yes));
    d->_on_reset();
    EXPECT_EQ(d->btn_reset->text(), QStringLiteral("Saving backup..."));
    EXPECT_FALSE(d->btn_reset->isEnabled());
    EXPECT_FALSE(d->chk_confirm->isEnabled());
    // Stands for a second click during the backup. It has to return without a prompt, so the count
    // of prompts stays at 1.
    d->_on_reset();
    EXPECT_EQ(m_script->asked().size(), 1);

    // Queued only now, so that the repeated call above had no answer to use up. It is meant for
    // the question that follows the failed backup.
    m_script->expect(PromptKind::Warning, PromptAnswer::press(QMessageBox::No));
    wait_for_backup(*d);
    EXPECT_EQ(d->btn_reset->text(), QStringLiteral("Reset && Restart"));
    EXPECT_TRUE(d->btn_reset->isEnabled());
    EXPECT_TRUE(d->chk_confirm->isEnabled());
}

struct BackupFailureRow
{
    const char *name;
    QMessageBox::StandardButton answer;
    bool resets;
};

class FactoryResetBackupFailure : public FactoryReset, public ::testing::WithParamInterface<BackupFailureRow>
{
};

TEST_P(FactoryResetBackupFailure, AFailedBackupAsksWhetherToResetWithoutOne)
{
    const BackupFailureRow row = GetParam();
    test::CategoryLog log("kestrune.ui.dialogs.factory_reset_dlg");
    block_backups_folder();
    m_login.enabled = true;
    auto d = dialog();
    // Two answers in the order of the prompts: Yes to the final warning, then the row's answer to
    // the question about the failed backup.
    m_script->expect(PromptKind::Warning, PromptAnswer::press(QMessageBox::Yes));
    m_script->expect(PromptKind::Warning, PromptAnswer::press(row.answer));

    d->_on_reset();
    wait_for_backup(*d);

    ASSERT_EQ(m_script->asked().size(), 2);
    const ui::AskedPrompt &question = m_script->asked().at(1);
    EXPECT_EQ(question.title, kTitle);
    EXPECT_EQ(question.text, kBackupFailed);
    EXPECT_EQ(question.default_button, QMessageBox::No);
    ASSERT_FALSE(log.lines().isEmpty());
    EXPECT_EQ(log.lines().constFirst(), QStringLiteral("critical: Pre-reset backup failed: Cannot create the folder ")
                                            + core::get_backups_dir(false));
    // The row's flag decides all that follows. After Yes there is a marker, one restart and the
    // login switched off; after No there is none of these, which shows that the login is left
    // alone until this question is answered.
    EXPECT_EQ(test::reset_marker_written(), row.resets);
    EXPECT_EQ(m_canvas->restarts, row.resets ? 1 : 0);
    EXPECT_EQ(m_login.switches,
              row.resets ? QStringList{QStringLiteral("off before request")} : QStringList{});
    EXPECT_EQ(m_login.enabled, !row.resets);
}

INSTANTIATE_TEST_SUITE_P(Answers, FactoryResetBackupFailure,
                         ::testing::Values(BackupFailureRow{"yes", QMessageBox::Yes, true},
                                           BackupFailureRow{"no", QMessageBox::No, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// Without the backup nothing is tried, so an unusable folder asks nothing.
TEST_F(FactoryReset, WithoutTheBackupNoneIsTriedAndTheResetGoesOn)
{
    // The blocked folder works as a tripwire: an attempt to save would fail and ask a second
    // question, so a single prompt shows that no backup was tried.
    block_backups_folder();
    auto d = dialog();
    d->chk_backup->setChecked(false);
    m_script->expect(PromptKind::Warning, PromptAnswer::press(QMessageBox::Yes));

    // Without a backup there is no worker to wait for. The reset runs to its end inside this call
    // and can be checked at once.
    d->_on_reset();

    EXPECT_FALSE(d->backup_running());
    EXPECT_EQ(m_script->asked().size(), 1);
    EXPECT_TRUE(test::reset_marker_written());
    EXPECT_EQ(m_canvas->restarts, 1);
}

struct StopRow
{
    const char *name;
    bool no_canvas;  // else the request cannot be written
    bool login_was_on;
};

class FactoryResetStop : public FactoryReset, public ::testing::WithParamInterface<StopRow>
{
};

// A reset that stops after start at login went off puts it back as it was,
// so "nothing was reset" holds; the window stays open.
TEST_P(FactoryResetStop, AResetThatCannotGoOnLeavesNothingChanged)
{
    const StopRow row = GetParam();
    m_login.enabled = row.login_was_on;
    // The canvas is dropped, or the marker's path is taken, before the window is made, since
    // `dialog()` looks at the canvas. A folder with something in it at the marker's path can be
    // neither written as a file nor replaced by one.
    if (row.no_canvas)
        m_canvas.reset();
    else
        ASSERT_TRUE(QDir().mkpath(core::reset_marker_path() + QStringLiteral("/in-the-way")));
    auto d = dialog();
    d->chk_backup->setChecked(false);
    QSignalSpy finished(d.get(), &QDialog::finished);
    m_script->expect(PromptKind::Warning, PromptAnswer::press(QMessageBox::Yes));
    m_script->expect(PromptKind::Critical);

    d->_on_reset();

    ASSERT_EQ(m_script->asked().size(), 2);
    const ui::AskedPrompt &box = m_script->asked().at(1);
    EXPECT_EQ(box.title, kTitle);
    EXPECT_EQ(box.buttons, QMessageBox::Ok);
    // The marker's absence can be checked in these rows alone. In the others a folder stands at
    // that path on purpose, so it does exist.
    if (row.no_canvas) {
        EXPECT_EQ(box.text, kRestartFailed);
        EXPECT_FALSE(QFileInfo::exists(core::reset_marker_path()));
    } else {
        // Only the beginning is compared, because the reason given after the path may differ
        // between systems.
        EXPECT_TRUE(test::shown_prompts(m_script).at(1).startsWith(
            kTitle + QStringLiteral("|Cannot write ") + core::reset_marker_path()))
            << test::shown_prompts(m_script).at(1).toStdString();
    }
    // Switching off is recorded even when the login was off already. With it on before, the list
    // reads off, then on, both before a request; with it off, the single entry stays and nothing
    // is switched on.
    QStringList switches{QStringLiteral("off before request")};
    if (row.login_was_on)
        switches << QStringLiteral("on before request");
    EXPECT_EQ(m_login.switches, switches);
    EXPECT_EQ(m_login.enabled, row.login_was_on);
    if (m_canvas) {
        EXPECT_EQ(m_canvas->restarts, 0);
    }
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(d->btn_reset->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Stops, FactoryResetStop,
                         ::testing::Values(StopRow{"no_canvas_login_on", true, true},
                                           StopRow{"no_canvas_login_off", true, false},
                                           StopRow{"request_error_login_on", false, true},
                                           StopRow{"request_error_login_off", false, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// Start at login that cannot be switched off is logged and the reset goes on.
TEST_F(FactoryReset, ALoginSwitchThatFailsIsLoggedAndTheResetGoesOn)
{
    test::CategoryLog log("kestrune.ui.dialogs.factory_reset_dlg");
    m_login.throws = true;
    auto d = dialog();
    d->chk_backup->setChecked(false);
    m_script->expect(PromptKind::Warning, PromptAnswer::press(QMessageBox::Yes));

    d->_on_reset();

    EXPECT_EQ(log.lines(),
              QStringList{QStringLiteral("debug: Could not remove the start-at-login entry: login items are not available")});
    EXPECT_TRUE(test::reset_marker_written());
    EXPECT_EQ(m_canvas->restarts, 1);
}

struct MidBackupRow
{
    const char *name;
    bool destroyed;  // else rejected
};

class FactoryResetMidBackup : public FactoryReset, public ::testing::WithParamInterface<MidBackupRow>
{
};

// A window that ends while its backup is written asks for no reset, and
// the backup it stopped leaves no file; gone altogether, it takes nothing
// further.
TEST_P(FactoryResetMidBackup, AWindowEndedDuringTheBackupRequestsNoReset)
{
    // The backup waits on its worker until the window's end stops it.
    ui::dialogs::PreResetBackup::set_gate([](const std::function<bool()> &stopped) {
        // The bound lets the worker go on even if the stop does not arrive, so a mistake in the
        // window's end fails the test instead of hanging it.
        const QDeadlineTimer bound(20000);
        while (!stopped() && !bound.hasExpired())
            QThread::msleep(1);
    });
    // The gate is shared by all backups of the process. Left in place it would hold up the backup
    // of a later test for the full 20 seconds.
    const auto open_gate = qScopeGuard([] { ui::dialogs::PreResetBackup::set_gate({}); });
    auto d = dialog();
    m_script->expect(PromptKind::Warning, PromptAnswer::press(QMessageBox::Yes));
    d->_on_reset();
    ASSERT_TRUE(d->backup_running());
    if (GetParam().destroyed) {
        d.reset();
    } else {
        d->reject();
        // The window counts as no longer backing up as soon as it is rejected, though the worker
        // may still be on its way out.
        EXPECT_FALSE(d->backup_running());
    }
    // The worker has to be finished before the folder is looked at, or a file written late would
    // be missed. The events run next deliver what it may have posted, which is the moment a reset
    // could still start by mistake.
    ASSERT_TRUE(ui::dialogs::PreResetBackup::wait_for_workers(20000));
    QCoreApplication::processEvents();

    EXPECT_TRUE(before_reset_backups().isEmpty());
    EXPECT_FALSE(test::reset_marker_written());
    EXPECT_TRUE(m_login.switches.isEmpty());
    EXPECT_EQ(m_canvas->restarts, 0);
}

INSTANTIATE_TEST_SUITE_P(Ends, FactoryResetMidBackup,
                         ::testing::Values(MidBackupRow{"rejected", false}, MidBackupRow{"destroyed", true}),
                         [](const auto &info) { return std::string(info.param.name); });

// After a reset that stopped, the same button runs the whole flow again.
TEST_F(FactoryReset, AStoppedResetCanBeStartedAgain)
{
    auto d = dialog();
    m_script->expect(PromptKind::Warning, PromptAnswer::press(QMessageBox::No));
    d->_on_reset();
    m_script->expect(PromptKind::Warning, PromptAnswer::press(QMessageBox::Yes));
    d->_on_reset();
    wait_for_backup(*d);
    // Exactly one file: the first run ended at the warning before a backup was begun, and the
    // second saved its own.
    EXPECT_EQ(before_reset_backups().size(), 1);
    EXPECT_EQ(m_canvas->restarts, 1);
}

// Every restore made in the backup manager is passed on at once, while the
// manager is still open.
TEST_F(FactoryReset, EachRestoreInTheBackupManagerIsPassedOnAtOnce)
{
    const QString folder = core::get_backups_dir(true);
    // Saved before the manager opens, as both rounds restore this same file.
    ASSERT_TRUE(core::BackupManager(m_db).export_backup_json(folder + QStringLiteral("/kestrune_backup_saved.json")));
    auto d = dialog(false);
    QSignalSpy passed_on(d.get(), &FactoryResetDialog::backup_restored);
    QList<int> seen_at_each_restore;
    bool ran = false;
    // Takes the place of the modal loop, so the manager can be driven from here while
    // `_open_backups_manager` has not returned.
    const ui::dialogs::ScopedModalRunner runner(test::driving([&](QDialog &shown) {
        // Casting a reference throws when the type does not match, so another dialog opened here
        // fails the test at once.
        auto &manager = dynamic_cast<ui::dialogs::BackupManagerDialog &>(shown);
        ran = true;
        EXPECT_EQ(manager.parentWidget(), d.get());
        EXPECT_EQ(manager.backups_dir(), folder);
        QSignalSpy restored(&manager, &ui::dialogs::BackupManagerDialog::backup_restored);
        const QString saved = folder + QStringLiteral("/kestrune_backup_saved.json");
        for (int round = 1; round <= 2; ++round) {
            manager._do_restore(saved, QStringLiteral("saved"));
            ASSERT_TRUE(test::run_events_until([&] { return restored.count() == round; }, 20000));
            // Read while the manager is open. Restores passed on at once give 1 and 2, whereas
            // passing them on at the close would give 0 and 0. A wait that fails leaves the list
            // short, which the comparison at the end catches.
            seen_at_each_restore << int(passed_on.count());
        }
        manager.reject();
    }));

    d->_open_backups_manager();

    EXPECT_TRUE(ran);
    EXPECT_EQ(seen_at_each_restore, (QList<int>{1, 2}));
    EXPECT_EQ(passed_on.count(), 2);
    EXPECT_FALSE(d->chk_confirm->isChecked());
    EXPECT_TRUE(d->chk_backup->isChecked());
}

// ---- the helpers around it ----------------------------------------------------------

struct FillRow
{
    const char *name;
    const char *body;
    const char *line;
    // The texts hold bullets and dashes, so the test reads them as UTF-8.
    const char *filled;
};

class FactoryResetFill : public ::testing::TestWithParam<FillRow>
{
};

// Only the one placeholder is filled, whatever else a translated text holds.
TEST_P(FactoryResetFill, TheBackupLineGoesIntoItsPlaceholderOnly)
{
    const FillRow row = GetParam();
    EXPECT_EQ(ui::dialogs::fill_backup_line(QString::fromUtf8(row.body), QString::fromUtf8(row.line)),
              QString::fromUtf8(row.filled));
}

// Two rows mark the edges. A line that itself holds `{backup_line}` goes in as it is and is not
// filled again, and a text without the placeholder comes back unchanged, with the line left out.
INSTANTIATE_TEST_SUITE_P(
    Texts, FactoryResetFill,
    ::testing::Values(FillRow{"english", "Sure?\n\n{backup_line}", "• A backup", "Sure?\n\n• A backup"},
                      FillRow{"other_braces", "{Achtung} {0} sicher?\n{backup_line}", "• Sicherung",
                              "{Achtung} {0} sicher?\n• Sicherung"},
                      FillRow{"line_first", "{backup_line} — sure?", "• None", "• None — sure?"},
                      FillRow{"line_with_braces", "Sure? {backup_line}", "{backup_line} {name}",
                              "Sure? {backup_line} {name}"},
                      FillRow{"no_placeholder", "Sure?", "• A backup", "Sure?"}),
    [](const auto &info) { return std::string(info.param.name); });

// The least that counts as a window able to restart. The inherited constructors let it be made
// with a parent or without one, which is the difference the test below is about.
class RestartChild final : public QWidget, public ui::RestartHost
{
public:
    using QWidget::QWidget;
    void restart_application() override {}
    core::VirtualEngine *engine() const override { return nullptr; }
};

// Only a top-level window that restarts counts, shown or not; a plain
// window, or a restarting widget inside another window, does not.
TEST(FactoryResetCanvas, TheCanvasIsTheTopLevelWindowThatRestarts)
{
    // A plain TEST and not the fixture, whose canvas would be found here. The first search needs a
    // process without such a window.
    EXPECT_EQ(ui::dialogs::_find_canvas(), nullptr);
    QWidget plain;
    QWidget holder;
    // Declared after its parent, so it is destroyed first and takes itself out of `holder`. The
    // other way round, the parent would delete a widget that lives on the stack.
    RestartChild inside(&holder);
    EXPECT_EQ(ui::dialogs::_find_canvas(), nullptr);
    RestartChild hidden;
    EXPECT_EQ(ui::dialogs::_find_canvas(), &hidden);
}

// The settings window opens the reset window over itself, passes its
// restores on, and closes unsaved once a reset is under way.
TEST_F(FactoryReset, TheSettingsWindowClosesUnsavedOnlyAfterAnAcceptedReset)
{
    for (const int result : {int(QDialog::Rejected), int(QDialog::Accepted)}) {
        ui::dialogs::DockSettingsDialog settings(m_db);
        QSignalSpy restored(&settings, &ui::dialogs::DockSettingsDialog::backup_restored);
        QSignalSpy previewed(&settings, &ui::dialogs::DockSettingsDialog::theme_preview);
        QSignalSpy finished(&settings, &QDialog::finished);
        // Turns null when the dialog is destroyed, so the check after the call shows that the
        // settings window does not keep the reset window.
        QPointer<QDialog> shown;
        const ui::dialogs::ScopedModalRunner runner([&](QDialog &d) {
            shown = &d;
            auto &reset = dynamic_cast<FactoryResetDialog &>(d);
            EXPECT_EQ(reset.parentWidget(), &settings);
            // The runner sends the signal and returns the result itself, so the link between the
            // two windows is tested without a restore or a reset.
            Q_EMIT reset.backup_restored();
            return result;
        });

        settings._open_factory_reset();

        EXPECT_EQ(restored.count(), 1);
        EXPECT_TRUE(shown.isNull());
        // A rejected reset leaves the settings open, with no finish and no theme preview. An
        // accepted one ends them once, and the result read below is Rejected, which is what
        // closing unsaved means here.
        EXPECT_EQ(finished.count(), result == QDialog::Accepted ? 1 : 0);
        EXPECT_EQ(previewed.count(), result == QDialog::Accepted ? 1 : 0);
        if (result == QDialog::Accepted) {
            EXPECT_EQ(settings.result(), int(QDialog::Rejected));
        }
    }
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune
