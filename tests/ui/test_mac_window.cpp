// The window layer's AppKit messages, checked against the recording
// Objective-C runtime under the mac profile, and what the other profiles
// answer when there is no X11 desktop (the tests run offscreen).

#include "platform/mac/mac_window.h"
#include "platform/native/mac/objc_runtime_standin.h"
#include "base/profile.h"
#include "support/logs/category_log.h"

#include <gtest/gtest.h>

#include <QWindow>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using namespace platform::mac_window;
using platform::PlatformProfile;
using platform::ScopedProfile;
using platform::native::ObjcHandle;
using platform::native::ObjcType;
using platform::native::ObjcValue;
using platform::native::RecordingObjcRuntime;

// Calls the window functions with a recording Objective-C runtime in place of the real one and
// checks which messages reached which receiver, in which order and with which arguments. The
// fixture sets the mac profile, ties one QWindow to VIEW and NS_WINDOW and installs the recorder
// as the process-wide runtime; a test then calls a function and reads back the sends, the open
// count and the log lines. Failures are provoked on the recorder, by a load error, a refused
// selector or a removed class. The installed runtime is shared state, so whoever installs one must
// reset it to null afterwards.
constexpr ObjcHandle VIEW = 0x5000;
constexpr ObjcHandle NS_WINDOW = 0x6000;
// This lies 45 above the lowest 32-bit int, so the sums with + 1 and + 2 that the tests expect
// stay in range: -2147483602 for the desktop layer and -2147483601 for a panel that does not
// float.
constexpr int DESKTOP_ICON_LEVEL = -2147483603;
constexpr int FLOATING_LEVEL = 3;

const QString CATEGORY = QStringLiteral("kestrune.platform.mac_window");

// gtest builds a new fixture for each test, so the sends, the open count and the provoked failures
// of one test never reach the next.
class MacWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_runtime = std::make_shared<RecordingObjcRuntime>();
        // The expected setLevel: arguments are computed from the same two constants, so they hold
        // whatever levels a real desktop would report.
        m_runtime->set_level_for_key(kCGDesktopIconWindowLevelKey, DESKTOP_ICON_LEVEL);
        m_runtime->set_level_for_key(kCGFloatingWindowLevelKey, FLOATING_LEVEL);
        // Pairs the address of m_window with the two handles. A QWindow that was not added this
        // way has no native view, as `unknown` in NoWindowWhereTheWayEnds shows.
        m_runtime->add_window(&m_window, VIEW, NS_WINDOW);
        platform::native::set_objc_runtime(m_runtime);
    }
    // A recorder left behind would load without error, and the last test of this file, which
    // installs none and expects _load() to fail, would then depend on the order of the tests.
    void TearDown() override { platform::native::set_objc_runtime(nullptr); }

    // The messages that look the window up go to VIEW, so filtering by receiver leaves just the
    // settings applied to the window, in the order sent.
    QList<QByteArray> window_selectors() const { return m_runtime->selectors_sent_to(NS_WINDOW); }
    // The single argument of the first send of `selector` to the window.
    ObjcValue window_argument(const QByteArray &selector) const
    {
        for (const auto &send : m_runtime->sends()) {
            if (send.receiver == NS_WINDOW && send.selector == selector)
                return send.args.at(0);
        }
        // A selector that was never sent gives an empty value, which differs from the expected
        // argument, so the comparison in the test fails.
        return {};
    }

    // Built before SetUp() runs and destroyed after TearDown(), so the mac profile holds while the
    // recorder is installed and while it is taken out.
    ScopedProfile m_profile{PlatformProfile::mac};
    std::shared_ptr<RecordingObjcRuntime> m_runtime;
    QWindow m_window;
};

// ---- the Objective-C layer ---------------------------------------------

TEST_F(MacWindowTest, LoadsOnceAndKeepsTheLoadedRuntime)
{
    EXPECT_TRUE(_load());
    EXPECT_TRUE(_load());
    // Two successes but one open: the second call finds the runtime that the first one loaded.
    EXPECT_EQ(m_runtime->open_count(), 1);
}

TEST_F(MacWindowTest, AFailedLoadWarnsAtEveryAttempt)
{
    const test::CategoryLog log(CATEGORY);
    m_runtime->set_load_error(QStringLiteral("image not found"));
    EXPECT_FALSE(_load());
    // When the load fails, a level and a class both come back as 0 instead of an exception.
    EXPECT_EQ(window_level_for_key(kCGDesktopIconWindowLevelKey), 0);
    EXPECT_EQ(_cls("NSView"), 0u);
    // _load(), window_level_for_key() and _cls() each try the load again, because a failure is not
    // remembered. That makes three opens and, below, three equal warnings.
    EXPECT_EQ(m_runtime->open_count(), 3);
    EXPECT_EQ(log.lines(), QStringList(3, QStringLiteral("warning: Objective-C runtime unavailable: image not found")));

    // With the error cleared the same runtime loads, so earlier failures do not bar a later
    // success.
    m_runtime->set_load_error(std::nullopt);
    EXPECT_TRUE(_load());
}

TEST_F(MacWindowTest, SendToNilSendsNothingAndLoadsNothing)
{
    EXPECT_TRUE(_send(0, "window").is_none());
    // A nil receiver answers with the empty value of the result type, here false, so callers can
    // chain messages without testing each handle first.
    EXPECT_FALSE(_send(0, "isKindOfClass:", ObjcType::boolean, {ObjcValue::pointer(1)}).as_bool());
    // No open at all shows that the nil check comes before the load.
    EXPECT_EQ(m_runtime->open_count(), 0);
    EXPECT_TRUE(m_runtime->sends().isEmpty());
}

TEST_F(MacWindowTest, SendAnswersInItsResultType)
{
    struct Row
    {
        const char *name;
        ObjcHandle receiver;
        const char *selector;
        ObjcType result;
        std::initializer_list<ObjcValue> args;
        ObjcValue expected;
    };
    // VIEW + 1 was never added to the recorder, so its `window` message answers nil, and that
    // comes back equal to an empty value. The last row asks for no result and gets none, although
    // the message goes out.
    const Row rows[] = {
        {"pointer result", RecordingObjcRuntime::ns_application_class, "sharedApplication", ObjcType::pointer, {},
         ObjcValue::pointer(RecordingObjcRuntime::shared_application)},
        {"nil pointer is none", VIEW + 1, "window", ObjcType::pointer, {}, {}},
        {"boolean result", RecordingObjcRuntime::shared_application, "setActivationPolicy:", ObjcType::boolean,
         {ObjcValue::signed_long(1)}, ObjcValue::boolean(true)},
        {"none result even when sent", NS_WINDOW, "setLevel:", ObjcType::none, {ObjcValue::signed_long(4)}, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(_send(row.receiver, row.selector, row.result, row.args), row.expected);
    }
    // Each of the four rows reaches the recorder, also the one with an unknown receiver; a nil
    // receiver would have been dropped before this point.
    EXPECT_EQ(m_runtime->sends().size(), 4);
}

TEST_F(MacWindowTest, SendLeavesAFailureToItsCaller)
{
    m_runtime->fail_on("setLevel:");
    // _send() lets the ObjcError through. Turning it into false and a log line is left to
    // functions such as configure_desktop_layer_window().
    EXPECT_THROW(_send(NS_WINDOW, "setLevel:", ObjcType::none, {ObjcValue::signed_long(1)}),
                 platform::native::ObjcError);
}

TEST_F(MacWindowTest, UnknownClassIsNone)
{
    EXPECT_EQ(_cls("NSView"), RecordingObjcRuntime::ns_view_class);
    // 0 is also the nil handle, so a message to a class that was not found simply sends nothing.
    EXPECT_EQ(_cls("NSNoSuchThing"), 0u);
}

TEST_F(MacWindowTest, FindsTheWindowOfAView)
{
    EXPECT_EQ(ns_window_for_widget(&m_window), NS_WINDOW);
    // The view is asked for its class before it is asked for its window; an object that is no
    // NSView never gets the second message.
    EXPECT_EQ(m_runtime->selectors_sent_to(VIEW), (QList<QByteArray>{"isKindOfClass:", "window"}));
    ASSERT_FALSE(m_runtime->sends().isEmpty());
    ASSERT_EQ(m_runtime->sends().first().args.size(), 1);
    EXPECT_EQ(m_runtime->sends().first().args.at(0), ObjcValue::pointer(RecordingObjcRuntime::ns_view_class));
}

TEST_F(MacWindowTest, NoWindowWhereTheWayEnds)
{
    QWindow in_no_window, not_a_view, unknown;
    m_runtime->add_window(&in_no_window, VIEW + 1, 0);
    // The trailing false makes the recorder deny that this object is an NSView. NS_WINDOW is
    // registered for it all the same, and must not come back.
    m_runtime->add_window(&not_a_view, VIEW + 2, NS_WINDOW, false);
    EXPECT_EQ(ns_window_for_widget(nullptr), 0u);
    EXPECT_EQ(ns_window_for_widget(&in_no_window), 0u);
    EXPECT_EQ(ns_window_for_widget(&not_a_view), 0u);
    EXPECT_EQ(ns_window_for_widget(&unknown), 0u); // no native view
    // m_window is the one window here that can be found, so the 0 below comes from the provoked
    // failure, which is caught and not passed on.
    m_runtime->fail_on("isKindOfClass:");
    EXPECT_EQ(ns_window_for_widget(&m_window), 0u);
    m_runtime->remove_class("NSView");
    EXPECT_EQ(ns_window_for_widget(&m_window), 0u);
}

TEST_F(MacWindowTest, OtherQtPlatformsHaveNoWindow)
{
    // The profile is still mac and the window is still registered; the platform name alone stops
    // the lookup, and does so before the runtime is opened.
    m_runtime->set_platform_name(QStringLiteral("offscreen"));
    EXPECT_EQ(ns_window_for_widget(&m_window), 0u);
    EXPECT_FALSE(configure_desktop_layer_window(&m_window));
    EXPECT_EQ(m_runtime->open_count(), 0);
    EXPECT_TRUE(m_runtime->sends().isEmpty());
}

// ---- window levels, panels and activation --------------------------------

TEST_F(MacWindowTest, DesktopLayerSequence)
{
    EXPECT_TRUE(configure_desktop_layer_window(&m_window));
    // The lists are compared element by element, so the order counts as well as the set of
    // messages.
    EXPECT_EQ(window_selectors(), (QList<QByteArray>{"setLevel:", "setCollectionBehavior:", "setHidesOnDeactivate:",
                                                     "setCanHide:", "setAnimationBehavior:"}));
    EXPECT_EQ(window_argument("setLevel:"), ObjcValue::signed_long(DESKTOP_ICON_LEVEL + 1));
    // The value is a bit mask, 64 + 16 + 1 = 81. The floating panel expects the same bits plus
    // 256, which gives 337.
    EXPECT_EQ(window_argument("setCollectionBehavior:"), ObjcValue::unsigned_long(81));
    EXPECT_EQ(window_argument("setHidesOnDeactivate:"), ObjcValue::boolean(false));
    EXPECT_EQ(window_argument("setCanHide:"), ObjcValue::boolean(false));
    EXPECT_EQ(window_argument("setAnimationBehavior:"), ObjcValue::signed_long(2));
    for (const auto &send : m_runtime->sends()) {
        // The messages to the view do read an answer, so they are left out; those to the window
        // must ask for no result.
        if (send.receiver == NS_WINDOW) {
            EXPECT_EQ(send.result, ObjcType::none) << send.selector.constData();
        }
    }
}

TEST_F(MacWindowTest, PanelSequenceAndLevels)
{
    struct Row
    {
        const char *name;
        // nullopt stands for a call without the argument, so that row checks the function's own
        // default.
        std::optional<bool> always_on_top;
        int level;
    };
    const Row rows[] = {
        {"default floats", std::nullopt, FLOATING_LEVEL},
        {"always on top", true, FLOATING_LEVEL},
        {"just above the desktop layer", false, DESKTOP_ICON_LEVEL + 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one recorder. Without this the second row would see ten selectors instead
        // of five, and window_argument() would return the level of the first row.
        m_runtime->clear_sends();
        EXPECT_TRUE(row.always_on_top ? configure_floating_panel(&m_window, *row.always_on_top)
                                      : configure_floating_panel(&m_window));
        EXPECT_EQ(window_selectors(), (QList<QByteArray>{"setLevel:", "setCollectionBehavior:",
                                                         "setHidesOnDeactivate:", "setHasShadow:",
                                                         "setAnimationBehavior:"}));
        EXPECT_EQ(window_argument("setLevel:"), ObjcValue::signed_long(row.level));
        EXPECT_EQ(window_argument("setCollectionBehavior:"), ObjcValue::unsigned_long(337));
        EXPECT_EQ(window_argument("setHasShadow:"), ObjcValue::boolean(false));
    }
}

TEST_F(MacWindowTest, ApplyingTwiceSendsTheSameSettings)
{
    ASSERT_TRUE(configure_desktop_layer_window(&m_window));
    // A copy, because the recorder's own list is emptied on the next line.
    const auto first = m_runtime->sends();
    m_runtime->clear_sends();
    ASSERT_TRUE(configure_desktop_layer_window(&m_window));
    // An ASSERT, since the loop below indexes both lists by the length of the first.
    ASSERT_EQ(m_runtime->sends().size(), first.size());
    for (qsizetype index = 0; index < first.size(); ++index) {
        EXPECT_EQ(m_runtime->sends().at(index).selector, first.at(index).selector);
        EXPECT_EQ(m_runtime->sends().at(index).args, first.at(index).args);
    }
}

TEST_F(MacWindowTest, FailureMidSequenceKeepsEarlierSettingsAndLogsOnce)
{
    struct Row
    {
        const char *name;
        bool panel;
        QByteArray failing;
        // The refused selector is the last entry, because the recorder notes a message before it
        // refuses it.
        QList<QByteArray> sent;
        QString line;
    };
    const Row rows[] = {
        {"desktop layer", false, "setHidesOnDeactivate:",
         {"setLevel:", "setCollectionBehavior:", "setHidesOnDeactivate:"},
         QStringLiteral("debug: configure_desktop_layer_window failed: setHidesOnDeactivate: refused")},
        {"panel", true, "setHasShadow:",
         {"setLevel:", "setCollectionBehavior:", "setHidesOnDeactivate:", "setHasShadow:"},
         QStringLiteral("debug: configure_floating_panel failed: setHasShadow: refused")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A recorder of its own keeps the refused selector and the sends of one row away from the
        // next. It replaces the fixture's, and TearDown() resets whichever is installed.
        auto runtime = std::make_shared<RecordingObjcRuntime>();
        runtime->add_window(&m_window, VIEW, NS_WINDOW);
        runtime->fail_on(row.failing);
        platform::native::set_objc_runtime(runtime);
        const test::CategoryLog log(CATEGORY);
        EXPECT_FALSE(row.panel ? configure_floating_panel(&m_window) : configure_desktop_layer_window(&m_window));
        // The sequence stops at the refusal: for the desktop layer three of the five messages went
        // out, and nothing is sent to undo the first two.
        EXPECT_EQ(runtime->selectors_sent_to(NS_WINDOW), row.sent);
        EXPECT_EQ(log.lines(), QStringList{row.line});
    }
}

TEST_F(MacWindowTest, WindowOfNoViewSendsNothingToAnyWindow)
{
    QWindow in_no_window;
    m_runtime->add_window(&in_no_window, VIEW + 1, 0);
    const test::CategoryLog log(CATEGORY);
    EXPECT_FALSE(configure_desktop_layer_window(&in_no_window));
    EXPECT_FALSE(configure_floating_panel(&in_no_window, false));
    EXPECT_EQ(m_runtime->selectors_sent_to(0), QList<QByteArray>{});
    // The lookup still talks to the view, so the list need not be empty; no other receiver may
    // appear in it.
    for (const auto &send : m_runtime->sends())
        EXPECT_EQ(send.receiver, VIEW + 1) << send.selector.constData();
    // Finding no window is an ordinary answer, false without a log line, unlike a refused message.
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(MacWindowTest, ActivationPolicy)
{
    struct Row
    {
        const char *name;
        bool accessory;
        bool answer;
        std::int64_t policy;
    };
    // In the last row the message is sent as usual and the application declines. The function
    // returns that answer, not whether the message went out.
    const Row rows[] = {
        {"accessory accepted", true, true, 1},
        {"regular accepted", false, true, 0},
        {"refused", true, false, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        m_runtime->clear_sends();
        m_runtime->set_policy_answer(row.answer);
        const test::CategoryLog log(CATEGORY);
        EXPECT_EQ(set_activation_policy(row.accessory), row.answer);
        const auto sent = m_runtime->sends();
        ASSERT_EQ(sent.size(), 2);
        EXPECT_EQ(sent.at(0).selector, "sharedApplication");
        EXPECT_EQ(sent.at(1).receiver, RecordingObjcRuntime::shared_application);
        EXPECT_EQ(sent.at(1).selector, "setActivationPolicy:");
        EXPECT_EQ(sent.at(1).result, ObjcType::boolean);
        ASSERT_EQ(sent.at(1).args.size(), 1);
        EXPECT_EQ(sent.at(1).args.at(0), ObjcValue::signed_long(row.policy));
        EXPECT_TRUE(log.lines().isEmpty());
    }
}

TEST_F(MacWindowTest, ActivationPolicyFailures)
{
    const test::CategoryLog log(CATEGORY);
    m_runtime->fail_on("setActivationPolicy:");
    EXPECT_FALSE(set_activation_policy(true));
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("debug: set_activation_policy failed: setActivationPolicy: refused")});

    m_runtime->remove_class("NSApplication");
    m_runtime->clear_sends();
    EXPECT_FALSE(set_activation_policy(true));
    // Without the class the first receiver is already nil, so nothing is sent, the refusal is
    // never met, and the log keeps its one line from above.
    EXPECT_TRUE(m_runtime->sends().isEmpty());
    EXPECT_EQ(log.lines().size(), 1);
}

TEST_F(MacWindowTest, ActivateApp)
{
    activate_app();
    ASSERT_EQ(m_runtime->sends().size(), 2);
    EXPECT_EQ(m_runtime->sends().at(1).selector, "activateIgnoringOtherApps:");
    ASSERT_EQ(m_runtime->sends().at(1).args.size(), 1);
    EXPECT_EQ(m_runtime->sends().at(1).args.at(0), ObjcValue::boolean(true));

    // A failure is nobody's business.
    const test::CategoryLog log(CATEGORY);
    // set_activation_policy() writes a debug line for the same kind of refusal; activate_app()
    // swallows it silently.
    m_runtime->fail_on("activateIgnoringOtherApps:");
    activate_app();
    EXPECT_TRUE(log.lines().isEmpty());
}

// ---- off macOS -----------------------------------------------------------

TEST(MacWindowOffMac, NothingIsLoadedSentOrLogged)
{
    auto runtime = std::make_shared<RecordingObjcRuntime>();
    platform::native::set_objc_runtime(runtime);
    QWindow window;
    // Registered so that the lookup would succeed under the mac profile; the zeros and falses
    // below therefore come from the profile.
    runtime->add_window(&window, VIEW, NS_WINDOW);
    for (const PlatformProfile profile : {PlatformProfile::windows, PlatformProfile::linux}) {
        SCOPED_TRACE(platform::profile_name(profile).toStdString());
        const ScopedProfile scoped(profile);
        const test::CategoryLog log(CATEGORY);
        // Off mac this is a plain false, without the warning that a failed load writes under mac.
        EXPECT_FALSE(_load());
        EXPECT_EQ(window_level_for_key(kCGDesktopIconWindowLevelKey), 0);
        EXPECT_EQ(ns_window_for_widget(&window), 0u);
        EXPECT_FALSE(set_activation_policy(true));
        // Offscreen there is no X11 desktop either.
        EXPECT_FALSE(configure_desktop_layer_window(&window));
        EXPECT_FALSE(configure_floating_panel(&window));
        activate_app();
        EXPECT_TRUE(log.lines().isEmpty());
    }
    EXPECT_EQ(runtime->open_count(), 0);
    EXPECT_TRUE(runtime->sends().isEmpty());
    // There is no fixture here whose TearDown() would do this.
    platform::native::set_objc_runtime(nullptr);
}

TEST(MacWindowOffMac, TheDefaultRuntimeOfThisDesktopDoesNotLoad)
{
    // No runtime is installed in this test, so _load() falls back to the default one.
    const ScopedProfile scoped(PlatformProfile::mac);
    const test::CategoryLog log(CATEGORY);
    QWindow window;
    EXPECT_FALSE(_load());
    EXPECT_EQ(ns_window_for_widget(&window), 0u); // "offscreen", not "cocoa"
    // The single line comes from _load(). The window lookup stops at the platform name and does
    // not try the load a second time.
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().startsWith(QStringLiteral("warning: Objective-C runtime unavailable: ")));
}

} // namespace
} // namespace kestrune
