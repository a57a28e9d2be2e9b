// The Store's update window: a handed-over result against one it checks
// for itself, the "Required" badge, what each state shows, installs over
// the Windows Runtime stand-in (refused, polled, failed, cancelled by
// closing) and checks that answer after the window has gone.

#include "core/update/store_update_records.h"
#include "core/update/store_update_session.h"
#include "support/event_wait.h"
#include "support/worlds/store_update_world.h"
#include "ui/dialogs/update/store_update_dialog.h"
#include "ui/dialogs/update/update_service.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using core::StoreUpdateCheckResult;
using ui::dialogs::StoreUpdateDialog;
using ui::dialogs::StoreUpdateDialogOptions;
using ui::dialogs::UpdateService;
using ui::dialogs::UpdateSteps;

// The expected wordings are written out in full here, so a changed text in the window has to be
// changed here as well.
const QString kChecking = QStringLiteral("Checking Microsoft Store...");
const QString kConnecting = QStringLiteral("Connecting to Microsoft Store to check for new Kestrune updates...");
const QString kAvailable = QStringLiteral("Microsoft Store Update Available");
const QString kAvailableBody =
    QStringLiteral("A newer version of Kestrune is ready to download and install directly through the Microsoft Store.");
const QString kUnavailable = QStringLiteral("Microsoft Store Check Unavailable");
const QString kUpToDate = QStringLiteral("Kestrune is Up to Date");
const QString kUpToDateBody = QStringLiteral("Kestrune is already up to date in the Microsoft Store.");
const QString kInstalling = QStringLiteral("Downloading and installing update from Microsoft Store...");
const QString kInstalled = QStringLiteral("Update Installed");
const QString kInstallCancel = QStringLiteral("AsyncInfo(InstallOperation).Cancel");

QString error_body(const QString &error)
{
    return QStringLiteral("Could not reach Microsoft Store updates right now (") + error
           + QStringLiteral("). You can check directly in the Microsoft Store app.");
}

// A Store check that answers what it is told, or holds until released.
struct StoreCheckScript
{
    // Guards hold between the test's thread and the one a check waits on. The counters are atomic
    // because tests read them without taking this lock.
    std::mutex mutex;
    std::condition_variable released_cv;
    // Set it directly only before a check starts; while one is waiting, release() clears it under
    // the lock.
    bool hold = false;
    // A held check that does not listen to a stop, as a Store call that
    // cannot be cancelled; it still gives up after a generous while, so a
    // window that waits for it fails the test instead of hanging it.
    bool deaf = false;
    // May be changed while a check is held, as long as release() comes afterwards: the check reads
    // it only after seeing hold cleared under the same mutex.
    StoreUpdateCheckResult answer{};
    // Counts checks begun, while answered counts checks ended; a check is still held as long as
    // the two differ.
    std::atomic<int> checks{0};
    std::atomic<int> answered{0};
    std::atomic<double> timeout{0.0};

    void release()
    {
        const std::lock_guard lock(mutex);
        hold = false;
        released_cv.notify_all();
    }

    UpdateSteps steps()
    {
        UpdateSteps steps;
        steps.store_check = [this](double timeout_s, const core::CheckStop &stop) {
            ++checks;
            timeout = timeout_s;
            std::unique_lock lock(mutex);
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            // A stop request does not signal the condition variable, so the wait runs in slices of
            // 10 ms and looks at the stop between them. A deaf check skips that look and ends only
            // by release() or the deadline.
            while (hold && (deaf || !stop.requested()) && std::chrono::steady_clock::now() < give_up)
                released_cv.wait_for(lock, std::chrono::milliseconds(10));
            // A stopped check is counted and returns its answer too, so this says that the call
            // has ended, not that a window received anything.
            ++answered;
            return answer;
        };
        return steps;
    }
};

// What a window shows, read off its widgets.
struct Shown
{
    // The expected states below fill these fields by position. Most are bools, so swapping two of
    // them would still compile and silently change what each row means.
    QString title;
    QString status;
    bool badge = false;
    bool action_shown = false;
    bool action_enabled = false;
    bool store_page = false;
    bool busy = false;
    QString close;
    bool polling = false;

    // Compares every field, so a new one joins all comparisons by itself, but it must also be read
    // in shown() and printed by the operator below to be of use.
    bool operator==(const Shown &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Shown &s)
{
    return out << "{title=" << s.title.toStdString() << " status=" << s.status.toStdString() << " badge=" << s.badge
               << " action=" << s.action_shown << "/" << s.action_enabled << " store_page=" << s.store_page
               << " busy=" << s.busy << " close=" << s.close.toStdString() << " polling=" << s.polling << "}";
}

// Asks isHidden() rather than isVisible(): most tests never show the window, and then no child
// counts as visible, while isHidden() still tells what the dialog itself has hidden.
Shown shown(const StoreUpdateDialog &window)
{
    return {window.title_label()->text(),
            window.status_label()->text(),
            !window.badge_label()->isHidden(),
            !window.btn_action()->isHidden(),
            window.btn_action()->isEnabled(),
            !window.btn_open_store()->isHidden(),
            !window.progress_bar()->isHidden(),
            window.btn_close()->text(),
            window.poll_timer()->isActive()};
}

// While checking, the install button is present but disabled, and the progress bar stays hidden:
// it belongs to installs, not to checks.
const Shown kCheckingState{kChecking, kConnecting, false, true, false, false, false, QStringLiteral("Close"), false};
// During an install the bar runs, the poll timer is active and the close button reads "Cancel",
// since closing now ends the install.
const Shown kInstallingState{kAvailable, kInstalling, false, true, false, false, true, QStringLiteral("Cancel"), true};

StoreUpdateCheckResult found(const QString &version, bool mandatory = false, const QString &error = {})
{
    return {.update_available = true, .mandatory = mandatory, .latest_version = version, .error = error};
}

StoreUpdateCheckResult not_found(const QString &error = {}, bool mandatory = false)
{
    return {.update_available = false, .mandatory = mandatory, .error = error};
}

class StoreUpdateDialogTest : public ::testing::Test
{
protected:
    // The options point to this fixture's service and capture the fixture, so a dialog must not
    // outlive the test. Addresses the dialog wants opened are only noted in m_opened.
    StoreUpdateDialogOptions options()
    {
        StoreUpdateDialogOptions options;
        options.service = &m_service;
        options.open_url = [this](const QUrl &url) { m_opened << url.toString(); };
        return options;
    }
    // Without a result the window starts a check of its own on construction, so m_script has to be
    // set up before this call; with one, no check is made.
    std::unique_ptr<StoreUpdateDialog> dialog(std::optional<StoreUpdateCheckResult> preloaded = {})
    {
        return std::make_unique<StoreUpdateDialog>(nullptr, std::move(preloaded), options());
    }
    // A window showing an update it can install.
    std::unique_ptr<StoreUpdateDialog> offering() { return dialog(found(QString())); }
    // Polls until the install has ended (or `limit` polls went by).
    static void poll_to_the_end(StoreUpdateDialog &window, int limit = 10)
    {
        // Polls by hand without running the event loop, so the timer cannot fire in between.
        // Reaching the limit is no failure here; the caller's checks on the window have to notice
        // it.
        for (int i = 0; i < limit && window.poll_timer()->isActive(); ++i)
            window._on_poll_install();
    }

    void TearDown() override
    {
        // Comes before the shutdown so that no check is still held then; a deaf one would
        // otherwise hold on until its deadline of 30 seconds, for instance after an ASSERT left a
        // test early.
        m_script.release();
        m_service.shutdown();
    }

    QStringList m_opened;
    StoreCheckScript m_script;
    // Must be declared after m_script: its steps hold a pointer to the script, and members are
    // destroyed in reverse order, so the service goes first.
    UpdateService m_service{m_script.steps()};
};

// ---- a handed-over result against a check of the window's own ---------------

struct ResultRow
{
    const char *name;
    StoreUpdateCheckResult result;
    Shown expected;
};

// The same rows serve both tests below, since a result must look the same whether it was handed
// over or fetched. A version "1.2.3" adds " (v1.2.3)" to the title, an empty one adds nothing. The
// badge needs an update that is both found and mandatory: a mandatory flag without an update
// leaves it hidden.
std::vector<ResultRow> result_rows()
{
    const QString close = QStringLiteral("Close");
    return {
        {"available_with_version", found(QStringLiteral("1.2.3")),
         {kAvailable + QStringLiteral(" (v1.2.3)"), kAvailableBody, false, true, true, false, false, close, false}},
        {"available_without_version", found(QString()),
         {kAvailable, kAvailableBody, false, true, true, false, false, close, false}},
        {"required_update", found(QStringLiteral("2.0.0.0"), true),
         {kAvailable + QStringLiteral(" (v2.0.0.0)"), kAvailableBody, true, true, true, false, false, close, false}},
        // An error beside a found update is not news of its own.
        {"available_with_error", found(QStringLiteral("2.0.0.0"), false, QStringLiteral("late reply")),
         {kAvailable + QStringLiteral(" (v2.0.0.0)"), kAvailableBody, false, true, true, false, false, close, false}},
        {"up_to_date", not_found(), {kUpToDate, kUpToDateBody, false, false, false, true, false, close, false}},
        {"up_to_date_marked_required", not_found(QString(), true),
         {kUpToDate, kUpToDateBody, false, false, false, true, false, close, false}},
        {"check_error", not_found(QStringLiteral("Timed out")),
         {kUnavailable, error_body(QStringLiteral("Timed out")), false, false, false, true, false, close, false}},
        {"check_error_marked_required", not_found(QStringLiteral("0x80070005"), true),
         {kUnavailable, error_body(QStringLiteral("0x80070005")), false, false, false, true, false, close, false}},
        // Texts from the Store stay text.
        {"markup_in_version", found(QStringLiteral("<i>9</i>")),
         {kAvailable + QStringLiteral(" (v<i>9</i>)"), kAvailableBody, false, true, true, false, false, close, false}},
    };
}

// WithParamInterface adds only the parameter. TestWithParam would bring in ::testing::Test a
// second time beside the fixture's own base.
class StoreUpdateDialogResults : public StoreUpdateDialogTest, public ::testing::WithParamInterface<ResultRow>
{
};

TEST_P(StoreUpdateDialogResults, AHandedOverResultIsShownAtOnceWithoutACheck)
{
    const ResultRow &row = GetParam();
    const auto window = dialog(row.result);
    EXPECT_FALSE(window->check_started());
    EXPECT_FALSE(window->is_checking());
    EXPECT_EQ(shown(*window), row.expected);
    EXPECT_EQ(window->store_result(), row.result);
    EXPECT_EQ(window->preloaded_result(), row.result);
    // Nor one started later, from the event loop.
    ASSERT_TRUE(test::run_posted_events());
    ASSERT_TRUE(m_service.wait_until_idle(std::chrono::seconds(5)));
    EXPECT_EQ(m_script.checks, 0);
}

TEST_P(StoreUpdateDialogResults, AWindowWithoutOneChecksAndShowsTheAnswer)
{
    const ResultRow &row = GetParam();
    // Holding the check keeps the window in its checking state long enough to be read; otherwise
    // the answer could already be on its way.
    m_script.hold = true;
    m_script.answer = row.result;
    const auto window = dialog();
    EXPECT_TRUE(window->check_started());
    EXPECT_EQ(shown(*window), kCheckingState);
    // The window's own answer goes into store_result() only; preloaded_result() stays empty, so
    // the two ways can still be told apart afterwards.
    EXPECT_FALSE(window->preloaded_result());
    m_script.release();
    // The answer reaches the window through the event loop, so waiting without running events
    // would never see the check end.
    ASSERT_TRUE(test::run_events_until([&] { return !window->is_checking(); }));
    EXPECT_EQ(shown(*window), row.expected);
    EXPECT_EQ(window->store_result(), row.result);
    EXPECT_EQ(m_script.checks, 1);
    EXPECT_EQ(m_script.timeout, 15.0);
}

INSTANTIATE_TEST_SUITE_P(Results, StoreUpdateDialogResults, ::testing::ValuesIn(result_rows()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(StoreUpdateDialogTest, TheWindowFrameAndFixedTextsHoldInEveryState)
{
    m_script.hold = true;
    const auto window = dialog();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Kestrune Software Update"));
    EXPECT_EQ(window->subtitle_label()->text(), QStringLiteral("Installed version: v" KESTRUNE_VERSION " (Microsoft Store)"));
    EXPECT_EQ(window->badge_label()->text(), QStringLiteral("Required"));
    // One literal ampersand and no keyboard mnemonic.
    EXPECT_EQ(window->btn_action()->text(), QStringLiteral("Download && Install"));
    EXPECT_EQ(window->btn_open_store()->text(), QStringLiteral("Open in Microsoft Store"));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window->isModal());
    // An equal minimum and maximum of 0 makes a QProgressBar show endless activity instead of a
    // percentage.
    EXPECT_EQ(window->progress_bar()->minimum(), 0);
    EXPECT_EQ(window->progress_bar()->maximum(), 0);
    EXPECT_EQ(window->poll_timer()->interval(), 150);
    EXPECT_TRUE(window->status_label()->wordWrap());
    // With automatic text detection a version such as "<i>9</i>" would be drawn as markup; plain
    // text shows it letter by letter.
    for (const QLabel *label : {window->title_label(), window->status_label(), window->subtitle_label()})
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(window->size(), QSize(440, 305));
    m_script.answer = found(QStringLiteral("2.0.0.0"), true);
    m_script.release();
    ASSERT_TRUE(test::run_events_until([&] { return !window->is_checking(); }));
    // The size is read while checking and again after a required update has brought in the badge
    // and the longer title, so neither may stretch the window.
    EXPECT_EQ(window->size(), QSize(440, 305));
}

// A check that ends without an answer (the program quitting under it) is
// an error, never "up to date".
TEST_F(StoreUpdateDialogTest, ACheckThatEndsWithoutAnAnswerIsShownAsAnError)
{
    // The service is stopped before the window exists, so the window's check can bring no result.
    // TearDown shuts the same service down again, so shutdown() has to bear a second call.
    m_service.shutdown();
    const auto window = dialog();
    ASSERT_TRUE(test::run_events_until([&] { return !window->is_checking(); }));
    EXPECT_EQ(window->title_label()->text(), kUnavailable);
    EXPECT_TRUE(window->btn_action()->isHidden());
    EXPECT_FALSE(window->btn_open_store()->isHidden());
}

TEST_F(StoreUpdateDialogTest, TheStorePageButtonOpensTheProductPageAndChangesNothing)
{
    const auto window = dialog(not_found(QStringLiteral("offline")));
    const Shown before = shown(*window);
    window->btn_open_store()->click();
    EXPECT_EQ(m_opened, QStringList{core::STORE_PDP_URI});
    // Only the start of the address is pinned; the product id after it is left open.
    EXPECT_TRUE(core::STORE_PDP_URI.startsWith(QStringLiteral("ms-windows-store://pdp/?ProductId=")));
    EXPECT_EQ(shown(*window), before);
}

// ---- installs over the Windows Runtime stand-in -----------------------------

struct RefusalRow
{
    const char *name;
    bool store_build;
    // A plain function pointer, so the lambdas in the rows cannot capture anything and must do all
    // their work on the script they are given.
    void (*script)(platform::native::StandInWinRtScript &);
    QString reason;
};

TEST_F(StoreUpdateDialogTest, ARefusedStartShowsTheReasonAndLeavesTheInstallOffered)
{
    // HRESULTs are written here as signed numbers, while the message shows the same 32 bits in
    // hexadecimal: -2147024891 is 0x80070005.
    const std::vector<RefusalRow> rows{
        {"not_a_store_build", false, [](auto &) {},
         QStringLiteral("Store package updates are only available in the Microsoft Store MSIX version.")},
        {"runtime_unavailable", true, [](auto &s) { s.ro_initialize = -2147467259; },
         QStringLiteral("Failed to initialize Windows Runtime on the UI thread.")},
        {"query_denied", true, [](auto &s) { s.query_start = -2147024891; },
         QStringLiteral("Could not query Microsoft Store updates (0x80070005).")},
    };
    for (const RefusalRow &row : rows) {
        SCOPED_TRACE(row.name);
        // Stays empty for the row that is not a Store build. It is declared before the window, so
        // the window and its session are destroyed while the world still stands.
        std::optional<test::StoreUpdateWorld> world;
        if (row.store_build) {
            world.emplace();
            row.script(world->script());
        }
        const auto window = offering();
        // click() does nothing on a disabled button, so the second round also proves that a
        // refusal leaves the install button usable.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            window->btn_action()->click();
            EXPECT_EQ(shown(*window), (Shown{kAvailable, row.reason, false, true, true, true, false,
                                             QStringLiteral("Close"), false}))
                << attempt;
        }
        if (world) {
            // Each attempt was a session of its own, given back whole.
            EXPECT_EQ(world->winrt->count(QStringLiteral("RoInitialize(0)")), 2);
            // The window is still alive at this point, so the session must be given back by the
            // refusal itself and not by the window's destructor.
            EXPECT_TRUE(world->all_given_back());
        }
    }
}

TEST_F(StoreUpdateDialogTest, PollsBeforeTheEndChangeNothingOnScreen)
{
    test::StoreUpdateWorld world;
    world.script().entries = {platform::native::StandInUpdateEntry{}};
    // Status 0 means still running. The list has one entry but answers all the polls below, so its
    // last entry goes on being reported.
    world.script().install.statuses = {0};
    const auto window = offering();
    window->btn_action()->click();
    EXPECT_EQ(shown(*window), kInstallingState);
    for (int i = 0; i < 4; ++i) {
        window->_on_poll_install();
        EXPECT_EQ(shown(*window), kInstallingState) << i;
    }
    // The query and the install look the same on screen, so only the session's phase shows that
    // the polls moved on from one to the other.
    EXPECT_EQ(window->session()->phase(), QStringLiteral("installing"));
    // The timer itself drives the polls.
    world.script().install.statuses = {1};
    // No poll is made by hand here: the event loop has to fire the timer, which must also stop
    // itself once the install has ended.
    ASSERT_TRUE(test::run_events_until([&] { return !window->poll_timer()->isActive(); }));
    EXPECT_EQ(window->title_label()->text(), kInstalled);
}

struct EndingRow
{
    const char *name;
    void (*script)(platform::native::StandInWinRtScript &);
    Shown expected;
};

TEST_F(StoreUpdateDialogTest, EachEndOfAnInstallIsShownAndEndsTheBusyState)
{
    using State = core::StorePackageUpdateState;
    // Expected messages come from the same formatter as the window's, so these rows check which
    // state was chosen, not how it is worded.
    const auto message = [](State state) { return core::format_store_update_state_message(state); };
    const QString close = QStringLiteral("Close");
    // An install can fail in two ways: the operation completes but reports a bad overall state (5
    // or 8), or the operation itself ends as cancelled (status 2) or in error (status 3). Both
    // must offer the install and the Store page again. An empty entry list counts as a success
    // with the up-to-date text, and hides both buttons.
    const std::vector<EndingRow> rows{
        {"installed", [](auto &) {}, {kInstalled, message(State::COMPLETED), false, false, false, false, false, close, false}},
        {"nothing_to_install", [](auto &s) { s.entries = {}; },
         {kInstalled, kUpToDateBody, false, false, false, false, false, close, false}},
        {"install_failed", [](auto &s) { s.overall_state = 5; },
         {kAvailable, message(State::OTHER_ERROR), false, true, true, true, false, close, false}},
        {"wifi_required", [](auto &s) { s.overall_state = 8; },
         {kAvailable, message(State::ERROR_WIFI_REQUIRED), false, true, true, true, false, close, false}},
        {"cancelled_in_the_store", [](auto &s) { s.install.statuses = {2}; s.install.error_code = -2147023673; },
         {kAvailable, message(State::CANCELED), false, true, true, true, false, close, false}},
        {"install_error", [](auto &s) { s.install.statuses = {3}; s.install.error_code = -2147024891; },
         {kAvailable, message(State::OTHER_ERROR), false, true, true, true, false, close, false}},
    };
    for (const EndingRow &row : rows) {
        SCOPED_TRACE(row.name);
        test::StoreUpdateWorld world;
        world.script().entries = {platform::native::StandInUpdateEntry{}};
        // Runs after the default entry is set, so that a row can replace it, as
        // "nothing_to_install" does, and before the click that starts the session.
        row.script(world.script());
        const auto window = offering();
        window->btn_action()->click();
        // poll_to_the_end does nothing when the timer is idle, so a start that was refused is
        // caught here instead of as a puzzling state later.
        ASSERT_TRUE(window->poll_timer()->isActive());
        poll_to_the_end(*window);
        EXPECT_EQ(shown(*window), row.expected);
        EXPECT_EQ(window->size(), QSize(440, 305));
    }
}

// A status that cannot be read ends the install as a failure that says
// why, and the install can be tried again.
TEST_F(StoreUpdateDialogTest, AnUnreadableStatusEndsTheBusyStateAndSaysWhy)
{
    // The same failure is tried in both phases: an unreadable status while asking for updates,
    // then one while installing.
    for (const bool in_install : {false, true}) {
        SCOPED_TRACE(in_install ? "install" : "query");
        test::StoreUpdateWorld world;
        world.script().entries = {platform::native::StandInUpdateEntry{}};
        if (in_install)
            world.script().install.statuses = {7}; // no status the runtime knows
        else
            world.script().query.info_query = static_cast<platform::native::HResult>(0x80004002u);
        auto window = offering();
        window->btn_action()->click();
        poll_to_the_end(*window);
        const Shown now = shown(*window);
        EXPECT_FALSE(now.busy);
        EXPECT_FALSE(now.polling);
        EXPECT_EQ(now.close, QStringLiteral("Close"));
        EXPECT_TRUE(now.action_shown && now.action_enabled);
        EXPECT_TRUE(now.store_page);
        // The status text is the general message, a line break and then the particular reason;
        // what follows this prefix must not be blank.
        const QString general =
            core::format_store_update_state_message(core::StorePackageUpdateState::OTHER_ERROR) + QLatin1Char('\n');
        ASSERT_TRUE(now.status.startsWith(general)) << now.status.toStdString();
        EXPECT_FALSE(now.status.mid(general.size()).trimmed().isEmpty()) << "the reason is kept";
        // Only the query fails with an error code, so only there can the reason be checked for its
        // number.
        if (!in_install) {
            EXPECT_TRUE(now.status.contains(QStringLiteral("0x80004002"))) << now.status.toStdString();
        }
        window.reset();
        EXPECT_TRUE(world.all_given_back());
    }
}

TEST_F(StoreUpdateDialogTest, ASecondAttemptAfterAFailureIsANewSessionAndKeepsTheStorePage)
{
    test::StoreUpdateWorld world;
    world.script().entries = {platform::native::StandInUpdateEntry{}};
    world.script().overall_state = 5;
    const auto window = offering();
    window->btn_action()->click();
    poll_to_the_end(*window);
    ASSERT_FALSE(window->btn_open_store()->isHidden());
    world.script().overall_state = 3;
    world.script().install.statuses = {0};
    window->btn_action()->click();
    EXPECT_EQ(world.winrt->count(QStringLiteral("RoInitialize(0)")), 2);
    // The Store page button appeared with the first failure and stays during the retry, unlike in
    // a first install; only success hides it again.
    Shown installing = kInstallingState;
    installing.store_page = true;
    EXPECT_EQ(shown(*window), installing);
    world.script().install.statuses = {1};
    poll_to_the_end(*window);
    EXPECT_EQ(window->title_label()->text(), kInstalled);
    EXPECT_TRUE(window->btn_open_store()->isHidden());
}

// ---- closing ----------------------------------------------------------------

struct CloseRow
{
    const char *name;
    void (*close)(StoreUpdateDialog &);
};

// Built once and shared by the install and the check tests, so that every way of closing is tried
// against both.
const std::vector<CloseRow> &close_rows()
{
    static const std::vector<CloseRow> rows{
        {"cancel_button", [](StoreUpdateDialog &w) { w.btn_close()->click(); }},
        {"escape", [](StoreUpdateDialog &w) {
             // sendEvent delivers at once and does not take ownership, so the event may live on
             // the stack; postEvent would need one from the heap.
             QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(&w, &press);
         }},
        // The window's close control: the close event, whose base handling
        // rejects again.
        {"close_control", [](StoreUpdateDialog &w) { w.close(); }},
    };
    return rows;
}

TEST_F(StoreUpdateDialogTest, ClosingDuringAnInstallCancelsItOnceAndGivesEverythingBack)
{
    for (const CloseRow &row : close_rows()) {
        SCOPED_TRACE(row.name);
        test::StoreUpdateWorld world;
        world.script().entries = {platform::native::StandInUpdateEntry{}};
        world.script().install.statuses = {0};
        auto window = offering();
        window->show();
        window->btn_action()->click();
        // One poll takes the session from the query to the install. Without it the close would
        // cancel the query, and no install cancel would be counted.
        window->_on_poll_install();
        ASSERT_EQ(window->session()->phase(), QStringLiteral("installing"));
        row.close(*window);
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(window->result(), QDialog::Rejected);
        EXPECT_EQ(world.winrt->count(kInstallCancel), 1);
        // The session is dropped by the close itself, while the window object still exists; the
        // checks on what was given back rely on that.
        EXPECT_EQ(window->session(), nullptr);
        EXPECT_FALSE(window->poll_timer()->isActive());
        EXPECT_TRUE(world.all_given_back());
        EXPECT_EQ(world.winrt->count(QStringLiteral("RoUninitialize")), 1);
        window.reset();
        // Destroying the window after it was closed must not cancel a second time.
        EXPECT_EQ(world.winrt->count(kInstallCancel), 1);
    }
}

TEST_F(StoreUpdateDialogTest, ClosingMidCheckReturnsAtOnceAndTheLateAnswerReachesNothing)
{
    for (const CloseRow &row : close_rows()) {
        SCOPED_TRACE(row.name);
        m_script.hold = true;
        m_script.deaf = true;
        m_script.answer = found(QStringLiteral("9.9.9.9"), true);
        // The script and its counters are shared by all rows, so each row measures from where the
        // last one ended.
        const int answered_before = m_script.answered;
        const auto window = dialog();
        window->show();
        // Every earlier check has been answered by now, so a larger count means that this row's
        // check has begun. In the second row, answered is 1 and the wait lasts until checks is 2.
        ASSERT_TRUE(test::run_events_until([&] { return m_script.checks > answered_before; }));
        row.close(*window);
        // Closed while the check still holds: the window did not wait for it.
        EXPECT_EQ(m_script.answered, answered_before);
        EXPECT_FALSE(window->isVisible());
        // The window counts itself as done with the check although the call is still held on the
        // other side.
        EXPECT_FALSE(window->is_checking());
        m_script.release();
        ASSERT_TRUE(test::run_events_until([&] { return m_script.answered == answered_before + 1; }));
        ASSERT_TRUE(m_service.wait_until_idle(std::chrono::seconds(5)));
        // The late answer was handed to the event loop; it changes nothing.
        ASSERT_TRUE(test::run_posted_events());
        // The closed window keeps the face it had while checking: the late answer changes neither
        // its texts nor its stored result.
        EXPECT_EQ(shown(*window), kCheckingState);
        EXPECT_FALSE(window->store_result());
    }
}

TEST_F(StoreUpdateDialogTest, AWindowDeletedWhileItsCheckRunsLeavesTheAnswerNowhere)
{
    m_script.hold = true;
    m_script.answer = found(QStringLiteral("9.9.9.9"));
    // A raw pointer watched by QPointer, which turns null when the object is deleted, so the end
    // of the test can confirm that the window is gone.
    QPointer<StoreUpdateDialog> window = new StoreUpdateDialog(nullptr, std::nullopt, options());
    // The check must be running before the delete, or the test would not cover an answer that
    // arrives for a window already destroyed.
    ASSERT_TRUE(test::run_events_until([&] { return m_script.checks == 1; }));
    delete window.data();
    m_script.release();
    ASSERT_TRUE(m_service.wait_until_idle(std::chrono::seconds(5)));
    ASSERT_TRUE(test::run_posted_events());
    // Deferred deletions are not handled by ordinary event processing outside a running loop, so
    // they are asked for by type; objects waiting for deleteLater() are destroyed here, within the
    // test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(m_script.answered, 1);
}

TEST_F(StoreUpdateDialogTest, AWindowDeletedDuringAnInstallCancelsItAndGivesEverythingBack)
{
    test::StoreUpdateWorld world;
    world.script().entries = {platform::native::StandInUpdateEntry{}};
    world.script().install.statuses = {0};
    auto window = offering();
    window->btn_action()->click();
    window->_on_poll_install();
    // The window goes without any close event or reject, so its destructor alone has to cancel the
    // install and give the session back.
    window.reset();
    EXPECT_EQ(world.winrt->count(kInstallCancel), 1);
    EXPECT_TRUE(world.all_given_back());
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune
