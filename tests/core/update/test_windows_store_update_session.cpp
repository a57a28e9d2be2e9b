// The polled Store download session against the Windows Runtime stand-in:
// each way it ends, what it gives back and in which order, cancel in each
// phase and a new start over a running session.

#include "core/update/store_update_session.h"
#include "support/logs/category_log.h"
#include "support/worlds/store_update_world.h"

#include <gtest/gtest.h>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using core::StorePackageUpdateState;
using core::StoreUpdateInstallResult;
using core::store::StoreSessionPoll;
using core::store::StoreUpdateDownloadSession;
using platform::native::HResult;
using State = StorePackageUpdateState;

// The same category as the blocking check uses, so both Store paths log in one place.
constexpr const char *kCategory = "kestrune.platform.store_updates";
constexpr std::intptr_t kWindow = 0x4A0001;

const QString kQueryOp = QStringLiteral("Release(QueryOperation)");
const QString kContext = QStringLiteral("Release(StoreContext)");
const QString kList = QStringLiteral("Release(UpdateList)");
const QString kIterable = QStringLiteral("Release(UpdateIterable)");
const QString kInstallOp = QStringLiteral("Release(InstallOperation)");
const QString kResult = QStringLiteral("Release(UpdateResult)");

// The session has no clock and no waiting loop. start() begins the query, and each poll() then
// takes one step: it reads the pending operation's status and, once that has ended, moves on to
// the install or to the result. A test therefore decides by its number of polls how far a session
// gets.
class StoreSession : public ::testing::Test
{
protected:
    // With one entry a completed query leads on to an install. With an empty list the first poll
    // would already end the session as up to date.
    StoreSession() { m_world.script().entries = {platform::native::StandInUpdateEntry{}}; }

    // Started, with the given number of polls behind it.
    void started(int polls = 0)
    {
        // A failed ASSERT leaves only this helper, not the test that called it. It also needs the
        // helper to return void.
        ASSERT_EQ(m_session.start(kWindow), (std::pair<bool, QString>{true, QString()}));
        // With the default script the first poll finds the query completed and starts the install,
        // and the second finds the install completed and ends the session.
        for (int i = 0; i < polls; ++i)
            (void)m_session.poll();
    }
    QStringList releases() const { return m_world.held_releases(); }

    test::StoreUpdateWorld m_world;
    StoreUpdateDownloadSession m_session;
};

// Nothing touches the Runtime before start(), so there is no initialisation that cancel() or
// cleanup() could wrongly undo.
TEST_F(StoreSession, ANewSessionIsIdleAndItsCancelAndCleanupCallNothing)
{
    EXPECT_EQ(m_session.poll().phase, QStringLiteral("idle"));
    EXPECT_FALSE(m_session.poll().result);
    m_session.cancel();
    m_session.cleanup();
    EXPECT_EQ(m_world.calls(), QStringList());
    EXPECT_EQ(m_session.phase(), QStringLiteral("idle"));
}

TEST_F(StoreSession, TheTwoInputRefusalsLeaveARunningSessionAsItWas)
{
    started(1);
    ASSERT_EQ(m_session.phase(), QStringLiteral("installing"));
    // The mark for the whole test: the three refused starts below must not add a single Runtime
    // call.
    const qsizetype before = m_world.calls().size();
    // The handle is checked before the running session is touched. An accepted start, by contrast,
    // gives up the running session first, as a later test shows.
    for (const std::intptr_t hwnd : {std::intptr_t{0}, std::intptr_t{-5}}) {
        EXPECT_EQ(m_session.start(hwnd),
                  (std::pair<bool, QString>{
                      false, QStringLiteral("A valid top-level window handle (HWND) is required to download Store updates.")}));
    }
    {
        const platform::ScopedProfile desktop(platform::PlatformProfile::linux);
        EXPECT_EQ(m_session.start(kWindow),
                  (std::pair<bool, QString>{
                      false, QStringLiteral("Store package updates are only available in the Microsoft Store MSIX version.")}));
    }
    EXPECT_EQ(m_world.calls().size(), before);
    EXPECT_EQ(m_session.phase(), QStringLiteral("installing"));
    EXPECT_GT(m_world.winrt->live_objects(), 0);
}

struct StartRow
{
    const char *name;
    void (*script)(platform::native::StandInWinRtScript &);
    QString message;
    // Has no default, so each row has to say whether its RoInitialize needs balancing.
    int uninitialize;
    // True where getting the context or tying it to the window fails. A refusal by RoInitialize or
    // by the query call only returns its text.
    bool logged;
};

TEST_F(StoreSession, EachRefusedStartHasItsTextAndEndsIdleWithNothingHeld)
{
    // -2147024891 is 0x80070005 as an unsigned value. The three "query_denied" rows differ in what
    // RoInitialize answers: 0 and 1 are balanced by one RoUninitialize, while -2147417850 (another
    // mode) lets the start go on but is never balanced. A null operation is refused even though
    // its code is 0.
    const std::vector<StartRow> rows{
        {"init_failed", [](auto &s) { s.ro_initialize = -2147467259; },
         QStringLiteral("Failed to initialize Windows Runtime on the UI thread."), 0, false},
        {"query_denied", [](auto &s) { s.query_start = -2147024891; },
         QStringLiteral("Could not query Microsoft Store updates (0x80070005)."), 1, false},
        {"query_denied_s_false", [](auto &s) { s.ro_initialize = 1; s.query_null = true; },
         QStringLiteral("Could not query Microsoft Store updates (0x00000000)."), 1, false},
        {"query_denied_other_mode", [](auto &s) { s.ro_initialize = -2147417850; s.query_start = -2147024891; },
         QStringLiteral("Could not query Microsoft Store updates (0x80070005)."), 0, false},
        {"no_context", [](auto &s) { s.get_default = platform::native::kE_FAIL; },
         QStringLiteral("StoreContext.GetDefault() failed: 0x80004005"), 1, true},
        {"no_window_interface", [](auto &s) { s.with_window_query = static_cast<HResult>(0x80004002u); s.with_window_null = true; },
         QStringLiteral("QueryInterface(3E68D4BD-7135-4D10-8018-9FB6D9F33FA1) failed with HRESULT 0x80004002"), 1, true},
        {"initialize_failed", [](auto &s) { s.initialize = platform::native::kE_FAIL; },
         QStringLiteral("IInitializeWithWindow::Initialize failed: 0x80004005"), 1, true},
    };
    for (const StartRow &row : rows) {
        SCOPED_TRACE(row.name);
        test::StoreUpdateWorld world;
        const test::CategoryLog log(kCategory);
        row.script(world.script());
        StoreUpdateDownloadSession session;
        EXPECT_EQ(session.start(kWindow), (std::pair<bool, QString>{false, row.message}));
        EXPECT_EQ(session.phase(), QStringLiteral("idle"));
        // 0 asks for the single-threaded mode, which suits the UI thread that start() and poll()
        // run on.
        EXPECT_EQ(world.calls().first(), QStringLiteral("RoInitialize(0)"));
        EXPECT_EQ(world.winrt->count(QStringLiteral("RoUninitialize")), row.uninitialize);
        // The log line is the returned text behind a fixed prefix, so the caller and the log tell
        // the same story.
        EXPECT_EQ(log.captured(), row.logged ? QStringList{QStringLiteral("StoreUpdateDownloadSession.start failed: ") + row.message}
                                             : QStringList());
        EXPECT_TRUE(world.all_given_back());
    }
}

TEST_F(StoreSession, WithoutCombaseStartFailsWithItsText)
{
    // Takes the function table away after the world has installed it, so start() has nothing to
    // call and must come back idle.
    platform::native::set_combase_api(nullptr);
    EXPECT_EQ(m_session.start(kWindow),
              (std::pair<bool, QString>{false, QStringLiteral("Windows Runtime StoreContext is only supported on Windows.")}));
    EXPECT_EQ(m_session.phase(), QStringLiteral("idle"));
}

TEST_F(StoreSession, WhileTheQueryRunsPollOnlyReadsItsStatus)
{
    m_world.script().query.statuses = {0};
    started();
    // The handle is recorded in decimal: 0x4A0001 becomes 4849665. The context is tied to the
    // window once, during start(), before any install can ask for a dialog.
    EXPECT_EQ(m_world.winrt->count(QStringLiteral("WithWindow.Initialize(%1)").arg(kWindow)), 1);
    // Taken after start(), so the count below covers the polls alone: three polls of three calls
    // make 9.
    const qsizetype before = m_world.calls().size();
    for (int i = 0; i < 3; ++i) {
        const StoreSessionPoll answer = m_session.poll();
        EXPECT_EQ(answer.phase, QStringLiteral("querying"));
        EXPECT_FALSE(answer.result);
    }
    // One QueryInterface, one get_Status and one Release each time.
    EXPECT_EQ(m_world.calls().size(), before + 9);
    // The pointer fetched for a status read is given back within the same poll. held_releases()
    // leaves such short-lived pointers out, so the list stays empty.
    EXPECT_EQ(releases(), QStringList());
}

struct EndingRow
{
    const char *name;
    void (*script)(platform::native::StandInWinRtScript &);
    // Exact, not a limit. For "install_completed" the first poll ends the query and starts the
    // install, the second and third read 0, and the fourth reads 1, hence 4.
    int polls; // until "done"
    StoreUpdateInstallResult result;
    QStringList releases;
    // The one line expected in the log; empty means that nothing may be logged.
    QString log;
};

// Takes the message from the same formatter as the session, so these rows test which state is
// chosen. The wording itself is tested with the records.
StoreUpdateInstallResult result_of(State state, bool succeeded, bool canceled, std::int32_t hresult)
{
    return {state, succeeded, canceled, core::format_store_update_state_message(state), hresult};
}

// Every ending: what it reports and the order it gives its pointers back in.
TEST_F(StoreSession, EveryEndingReportsOnceAndGivesBackInOrder)
{
    // The query operation goes first because it is given back as soon as the install is accepted,
    // long before the end. The others follow from newest to oldest, the context last.
    const QStringList after_install{kQueryOp, kInstallOp, kIterable, kList, kContext};
    // Reported as COMPLETED but with a text of its own, so result_of() cannot build it.
    const StoreUpdateInstallResult up_to_date(State::COMPLETED, true, false,
                                              QStringLiteral("Kestrune is already up to date in the Microsoft Store."), 0);
    // If no install was accepted, the query operation is still held and goes after the list. A
    // size that cannot be read counts as an empty list. An overall state of 9 becomes OTHER_ERROR,
    // while 1 is passed on as DOWNLOADING without success. For "install_results_s_false" the code
    // 1 is a success code, so the update succeeded and the 1 is kept as its code. Failures in the
    // step from query to install are logged and carry code 0.
    const std::vector<EndingRow> rows{
        {"query_canceled", [](auto &s) { s.query.statuses = {2}; s.query.error_code = -2147023673; }, 1,
         result_of(State::CANCELED, false, true, -2147023673), {kQueryOp, kContext}, {}},
        {"query_error", [](auto &s) { s.query.statuses = {0, 3}; s.query.error_code = -2147012867; }, 2,
         result_of(State::OTHER_ERROR, false, false, -2147012867), {kQueryOp, kContext}, {}},
        {"empty_list", [](auto &s) { s.entries = {}; }, 1, up_to_date, {kList, kQueryOp, kContext}, {}},
        {"size_unreadable", [](auto &s) { s.size_read = platform::native::kE_FAIL; }, 1, up_to_date,
         {kList, kQueryOp, kContext}, {}},
        {"query_results_failed", [](auto &s) { s.query.results = platform::native::kE_FAIL; }, 1,
         result_of(State::OTHER_ERROR, false, false, 0), {kQueryOp, kContext},
         QStringLiteral("StoreUpdateDownloadSession transition to install failed: GetResults on Store query failed: 0x80004005")},
        {"no_iterable", [](auto &s) { s.iterable_query = static_cast<HResult>(0x80004002u); s.iterable_null = true; }, 1,
         result_of(State::OTHER_ERROR, false, false, 0), {kList, kQueryOp, kContext},
         QStringLiteral("StoreUpdateDownloadSession transition to install failed: QueryInterface("
                        "6b076c51-849e-5ec5-aed5-9b0585591902) failed with HRESULT 0x80004002")},
        {"install_refused", [](auto &s) { s.install_start = -2147024891; }, 1,
         result_of(State::OTHER_ERROR, false, false, 0), {kIterable, kList, kQueryOp, kContext},
         QStringLiteral("StoreUpdateDownloadSession transition to install failed: "
                        "RequestDownloadAndInstallStorePackageUpdatesAsync failed: 0x80070005")},
        {"install_completed", [](auto &s) { s.install.statuses = {0, 0, 1}; }, 4,
         result_of(State::COMPLETED, true, false, 0), {kQueryOp, kResult, kInstallOp, kIterable, kList, kContext}, {}},
        {"install_canceled", [](auto &s) { s.install.statuses = {2}; s.install.error_code = -2147023673; }, 2,
         result_of(State::CANCELED, false, true, -2147023673), after_install, {}},
        {"install_error", [](auto &s) { s.install.statuses = {3}; s.install.error_code = -2147024891; }, 2,
         result_of(State::OTHER_ERROR, false, false, -2147024891), after_install, {}},
        {"wifi_required", [](auto &s) { s.overall_state = 8; }, 2,
         result_of(State::ERROR_WIFI_REQUIRED, false, false, 0), {kQueryOp, kResult, kInstallOp, kIterable, kList, kContext}, {}},
        {"overall_canceled", [](auto &s) { s.overall_state = 4; }, 2, result_of(State::CANCELED, false, true, 0),
         {kQueryOp, kResult, kInstallOp, kIterable, kList, kContext}, {}},
        {"overall_downloading", [](auto &s) { s.overall_state = 1; }, 2, result_of(State::DOWNLOADING, false, false, 0),
         {kQueryOp, kResult, kInstallOp, kIterable, kList, kContext}, {}},
        {"overall_out_of_range", [](auto &s) { s.overall_state = 9; }, 2, result_of(State::OTHER_ERROR, false, false, 0),
         {kQueryOp, kResult, kInstallOp, kIterable, kList, kContext}, {}},
        {"overall_unreadable", [](auto &s) { s.overall_state_read = platform::native::kE_FAIL; }, 2,
         result_of(State::OTHER_ERROR, false, false, 0), {kQueryOp, kResult, kInstallOp, kIterable, kList, kContext}, {}},
        {"install_results_failed", [](auto &s) { s.install.results = -2147467259; }, 2,
         result_of(State::OTHER_ERROR, false, false, 0), after_install, {}},
        {"install_results_s_false", [](auto &s) { s.install.results = 1; }, 2, result_of(State::COMPLETED, true, false, 1),
         {kQueryOp, kResult, kInstallOp, kIterable, kList, kContext}, {}},
    };
    for (const EndingRow &row : rows) {
        SCOPED_TRACE(row.name);
        test::StoreUpdateWorld world;
        const test::CategoryLog log(kCategory);
        row.script(world.script());
        // The fixture's constructor filled only m_world, so this local world starts empty and
        // needs an entry to reach the install. The "empty_list" row is told apart by name, since
        // its script leaves the list looking like the default. Going through std::string compares
        // the characters, not the pointers.
        if (world.script().entries.isEmpty() && std::string(row.name) != "empty_list")
            world.script().entries = {platform::native::StandInUpdateEntry{}};
        StoreUpdateDownloadSession session;
        ASSERT_TRUE(session.start(kWindow).first);
        StoreSessionPoll answer;
        for (int i = 0; i < row.polls; ++i) {
            answer = session.poll();
            // Before the last poll neither "done" nor a result may appear, so a session that ends
            // too early fails here.
            if (i + 1 < row.polls) {
                EXPECT_NE(answer.phase, QStringLiteral("done")) << i;
                EXPECT_FALSE(answer.result);
            }
        }
        EXPECT_EQ(answer.phase, QStringLiteral("done"));
        ASSERT_TRUE(answer.result);
        EXPECT_EQ(*answer.result, row.result);
        // Filled only when a status can no longer be read; the endings in this table leave it
        // empty.
        EXPECT_EQ(answer.failure, QString());
        // The result is handed out once. The poll after it is already idle, so a caller must keep
        // the answer that says "done".
        EXPECT_EQ(session.poll().phase, QStringLiteral("idle"));
        EXPECT_EQ(world.held_releases(), row.releases);
        // The thread leaves the Runtime only after the last pointer has been released.
        EXPECT_EQ(world.calls().last(), QStringLiteral("RoUninitialize"));
        EXPECT_EQ(world.winrt->count(QStringLiteral("RoUninitialize")), 1);
        EXPECT_EQ(log.captured(), row.log.isEmpty() ? QStringList() : QStringList{row.log});
        // The iterable is the argument of the install request, so the request is made once where
        // an iterable was obtained and otherwise not at all. "install_refused" counts as 1: the
        // call was made, then turned down.
        EXPECT_EQ(world.winrt->count(QStringLiteral("StoreContext.RequestDownloadAndInstallStorePackageUpdatesAsync("
                                                    "UpdateIterable)")),
                  row.releases.contains(kIterable) ? 1 : 0);
        EXPECT_TRUE(world.all_given_back());
    }
}

TEST_F(StoreSession, AnAcceptedInstallGivesTheQueryBackAndHoldsTheList)
{
    // Keeps the install running for ever, so the polls below see a steady state.
    m_world.script().install.statuses = {0};
    started();
    EXPECT_EQ(m_session.poll().phase, QStringLiteral("installing"));
    // Once the install has been accepted the query's operation has no further use, while the list
    // and its iterable stay held for as long as the install runs.
    EXPECT_EQ(releases(), QStringList{kQueryOp});
    // Further polls only read the status; they must not give anything back a second time.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_session.poll().phase, QStringLiteral("installing"));
    EXPECT_EQ(releases(), QStringList{kQueryOp});
    EXPECT_EQ(m_world.winrt->live_objects(), 4); // context, list, iterable, install
}

TEST_F(StoreSession, CancelStopsOnlyWhatIsPendingAndGivesEverythingBack)
{
    for (const bool installing : {false, true}) {
        SCOPED_TRACE(installing);
        test::StoreUpdateWorld world;
        world.script().entries = {platform::native::StandInUpdateEntry{}};
        // A completed query (1) lets the first poll move on to the install; a started one (0)
        // keeps the session in the query phase.
        world.script().query.statuses = {installing ? 1 : 0};
        world.script().install.statuses = {0};
        StoreUpdateDownloadSession session;
        ASSERT_TRUE(session.start(kWindow).first);
        EXPECT_EQ(session.poll().phase, installing ? QStringLiteral("installing") : QStringLiteral("querying"));
        session.cancel();
        // Cancel goes to the pending operation alone. In the install phase the query has already
        // completed and been given back, so it must not be called again.
        EXPECT_EQ(world.winrt->count(QStringLiteral("AsyncInfo(QueryOperation).Cancel")), installing ? 0 : 1);
        EXPECT_EQ(world.winrt->count(QStringLiteral("AsyncInfo(InstallOperation).Cancel")), installing ? 1 : 0);
        EXPECT_EQ(world.winrt->count(QStringLiteral("RoUninitialize")), 1);
        EXPECT_EQ(session.poll().phase, QStringLiteral("idle"));
        EXPECT_TRUE(world.all_given_back());
        // After a cancel the session holds nothing. Calling cleanup() and cancel() again must add
        // no calls, above all no second RoUninitialize.
        const qsizetype before = world.calls().size();
        session.cleanup();
        session.cancel();
        EXPECT_EQ(world.calls().size(), before);
    }
}

TEST_F(StoreSession, StartingOverAnInstallGivesItBackUncancelledAndBeginsAfresh)
{
    m_world.script().install.statuses = {0};
    started(1);
    ASSERT_EQ(m_session.phase(), QStringLiteral("installing"));
    // An accepted start over a running install first gives up everything the old session held,
    // then begins again with a new context and query. The old install is not sent a Cancel.
    ASSERT_TRUE(m_session.start(kWindow).first);
    EXPECT_EQ(m_world.winrt->count(QStringLiteral("AsyncInfo(InstallOperation).Cancel")), 0);
    // Two initialisations against one RoUninitialize is right at this point: the first pair is
    // closed, and the second stays open until the cancel below.
    EXPECT_EQ(m_world.calls_starting(QStringLiteral("RoInitialize")).size(), 2);
    EXPECT_EQ(m_world.winrt->count(QStringLiteral("RoUninitialize")), 1);
    // The same order as when an install ends by itself, with nothing yet from the new session.
    EXPECT_EQ(releases(), (QStringList{kQueryOp, kInstallOp, kIterable, kList, kContext}));
    EXPECT_EQ(m_session.phase(), QStringLiteral("querying"));
    EXPECT_EQ(m_world.winrt->count(QStringLiteral("Factory.GetDefault")), 2);
    m_session.cancel();
    EXPECT_TRUE(m_world.all_given_back());
}

TEST_F(StoreSession, AnOtherModeThreadIsNeverUninitialised)
{
    m_world.script().ro_initialize = -2147417850;
    // Two polls take the default script through query and install to the end, so the count below
    // covers a whole session and not just a start.
    started(2);
    EXPECT_EQ(m_session.phase(), QStringLiteral("idle"));
    EXPECT_EQ(m_world.winrt->count(QStringLiteral("RoUninitialize")), 0);
}

// A pending operation whose state cannot be read any more would keep the
// window busy for good: the session ends as a failure, says why, and gives
// everything back.
TEST_F(StoreSession, AnUnreadableStatusEndsTheSessionCleanly)
{
    for (const bool installing : {false, true}) {
        SCOPED_TRACE(installing);
        test::StoreUpdateWorld world;
        world.script().entries = {platform::native::StandInUpdateEntry{}};
        StoreUpdateDownloadSession session;
        ASSERT_TRUE(session.start(kWindow).first);
        if (installing) {
            ASSERT_EQ(session.poll().phase, QStringLiteral("installing"));
            world.script().install.statuses = {7};
        } else {
            // The other way to lose the status: the interface it is read through is refused with
            // 0x80004002, "no such interface".
            world.script().query.info_query = static_cast<HResult>(0x80004002u);
        }
        const StoreSessionPoll answer = session.poll();
        EXPECT_EQ(answer.phase, QStringLiteral("done"));
        ASSERT_TRUE(answer.result);
        EXPECT_EQ(*answer.result, result_of(State::OTHER_ERROR, false, false, 0));
        // The result holds only the general failure with code 0, so the reason is carried here.
        EXPECT_FALSE(answer.failure.isEmpty());
        EXPECT_EQ(session.phase(), QStringLiteral("idle"));
        EXPECT_EQ(world.winrt->count(QStringLiteral("RoUninitialize")), 1);
        EXPECT_TRUE(world.all_given_back());
    }
}

TEST_F(StoreSession, ASessionThatGoesGivesBackWhatItHeld)
{
    m_world.script().install.statuses = {0};
    {
        // The inner block destroys the session while its install is still pending, so the checks
        // after it see what the destructor did without cancel() or cleanup() being called by the
        // test.
        StoreUpdateDownloadSession session;
        ASSERT_TRUE(session.start(kWindow).first);
        ASSERT_EQ(session.poll().phase, QStringLiteral("installing"));
    }
    EXPECT_EQ(m_world.winrt->count(QStringLiteral("RoUninitialize")), 1);
    EXPECT_TRUE(m_world.all_given_back());
}

} // namespace KESTRUNE_TEST_FILE
