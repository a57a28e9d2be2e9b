// Global hot keys: the Carbon side against the stand-in event manager under
// the mac profile, and what the other profiles answer without an X11
// desktop. The real X11 grabs are tested under Xvfb (tests/x11).

#include "platform/mac/mac_hotkeys.h"
#include "platform/native/mac/carbon_events_standin.h"
#include "base/profile.h"
#include "support/logs/category_log.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using namespace platform::mac_hotkeys;
using platform::MacHotkeys;
using platform::PlatformProfile;
using platform::ScopedProfile;
using platform::native::EventHotKeyID;
using platform::native::StandInCarbonEvents;

// The tests that expect silence depend on this name too: listening to another category, they would
// find no lines whatever was logged.
const QString CATEGORY = QStringLiteral("kestrune.platform.mac_hotkeys");

// Runs what the event loop has queued, as returning to it would.
void run_posted()
{
    // The second round delivers what handlers of the first one posted in turn.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

TEST(HotkeyConstants, FourCharacterCodesAreBigEndianAscii)
{
    struct Row
    {
        const char *code;
        std::uint32_t value;
    };
    // The first character lands in the highest byte: k is 0x6B, e 0x65, y 0x79 and b 0x62, which
    // makes 0x6B657962.
    const Row rows[] = {{"keyb", 0x6B657962}, {"----", 0x2D2D2D2D}, {"hkid", 0x686B6964}, {"KzHk", 0x4B7A486B}};
    for (const Row &row : rows)
        EXPECT_EQ(_fourcc(row.code), row.value) << row.code;
    EXPECT_EQ(kEventClassKeyboard, 0x6B657962u);
    EXPECT_EQ(kEventParamDirectObject, 0x2D2D2D2Du);
    EXPECT_EQ(typeEventHotKeyID, 0x686B6964u);
    EXPECT_EQ(SIGNATURE, 0x4B7A486Bu);
    // The accented letter is two bytes in UTF-8, neither of them ASCII, so the code is refused
    // rather than cut or packed.
    EXPECT_THROW(_fourcc("k\xC3\xA9yb"), std::invalid_argument);
}

TEST(HotkeyConstants, KeyAndModifierTables)
{
    // The key codes do not rise with the digits: 5 is 23 but 6 is 22, and 9 is 25 but 7 is 26.
    // They have to come from the table and can't be computed from the digit.
    const std::pair<int, int> digits[] = {{1, 18}, {2, 19}, {3, 20}, {4, 21}, {5, 23},
                                          {6, 22}, {7, 26}, {8, 28}, {9, 25}};
    for (std::size_t index = 0; index < 9; ++index)
        EXPECT_EQ(KEY_DIGITS[index], digits[index]);
    EXPECT_EQ(std::tuple(KEY_T, KEY_D, KEY_F5, KEY_LEFT, KEY_RIGHT), std::tuple(17, 2, 96, 123, 124));
    EXPECT_EQ(std::tuple(CMD, SHIFT, OPTION, CONTROL), std::tuple(256, 512, 2048, 4096));
    // 4096 + 512 = 4608, which is 0x1200; the modifiers are separate bits and combine with OR.
    EXPECT_EQ(CONTROL | SHIFT, 0x1200);
}

TEST(HotkeyConstants, KeysAndModifiersOnX11)
{
    struct Row
    {
        const char *name;
        int key_code;
        std::uint32_t keysym;
    };
    // Letters map to the lower-case keysym even when Shift will be part of the combination. A key
    // code without a counterpart gives 0.
    const Row rows[] = {{"digit 1", 18, '1'}, {"digit 5", 23, '5'}, {"digit 6", 22, '6'}, {"digit 9", 25, '9'},
                        {"T", KEY_T, 't'},    {"D", KEY_D, 'd'},    {"F5", KEY_F5, 0xffc2},
                        {"left", KEY_LEFT, 0xff51}, {"right", KEY_RIGHT, 0xff53}, {"unknown", 99, 0}};
    for (const Row &row : rows)
        EXPECT_EQ(x11_keysym_for_key_code(row.key_code), row.keysym) << row.name;
    EXPECT_EQ(x11_modifiers_for(SHIFT), 0x1);
    // Each modifier is translated by itself and the results are joined: Control gives 0x4 and
    // Shift 0x1, together 0x5.
    EXPECT_EQ(x11_modifiers_for(CONTROL | SHIFT), 0x5);
    EXPECT_EQ(x11_modifiers_for(OPTION), 0x8);
    EXPECT_EQ(x11_modifiers_for(CMD), 0x40);
}

class MacHotkeysTest : public ::testing::Test
{
protected:
    void SetUp() override { platform::native::set_carbon_events(m_carbon); }
    void TearDown() override { platform::native::set_carbon_events(nullptr); }

    // The callback captures the fixture, so the returned object must not outlive it.
    MacHotkeys make() { return MacHotkeys([this](int id) { m_pressed.push_back(id); }); }

    ScopedProfile m_profile{PlatformProfile::mac};
    std::shared_ptr<StandInCarbonEvents> m_carbon = std::make_shared<StandInCarbonEvents>();
    // The ids handed to the callback, in the order of delivery.
    std::vector<int> m_pressed;
};

TEST_F(MacHotkeysTest, ConstructionTouchesNothing)
{
    MacHotkeys hotkeys = make();
    // Carbon is loaded on first use, not by the constructor.
    EXPECT_EQ(m_carbon->load_count(), 0);
    EXPECT_TRUE(hotkeys.registered_ids().empty());
}

TEST_F(MacHotkeysTest, RegistersWithSignatureAndOneHandler)
{
    MacHotkeys hotkeys([](int) {});
    ASSERT_TRUE(hotkeys.register_hotkey(1, KEY_T, CONTROL | SHIFT));
    ASSERT_TRUE(hotkeys.register_hotkey(0x12, KEY_DIGITS[0].second, CMD));
    // One handler serves both keys; the id carried by the event tells them apart.
    EXPECT_EQ(m_carbon->install_count(), 1);
    const auto types = m_carbon->handler_event_types();
    ASSERT_EQ(types.size(), 1u);
    EXPECT_EQ(types[0].eventClass, kEventClassKeyboard);
    EXPECT_EQ(types[0].eventKind, 5u);
    const auto keys = m_carbon->registered();
    ASSERT_EQ(keys.size(), 2);
    EXPECT_EQ(keys[0].key_code, 17u);
    EXPECT_EQ(keys[0].modifiers, 0x1200u);
    EXPECT_EQ(keys[0].id.signature, SIGNATURE);
    EXPECT_EQ(keys[0].id.id, 1u);
    EXPECT_EQ(keys[0].options, 0u);
    EXPECT_EQ(keys[1].id.id, 0x12u);
    EXPECT_EQ(hotkeys.registered_ids(), (std::set<int>{1, 0x12}));
    // Two registrations but one load: once loaded, the interface is kept.
    EXPECT_EQ(m_carbon->load_count(), 1);
}

TEST_F(MacHotkeysTest, ReRegisteringDropsTheOldRegistrationFirst)
{
    MacHotkeys hotkeys = make();
    ASSERT_TRUE(hotkeys.register_hotkey(1, KEY_T, CMD));
    ASSERT_TRUE(hotkeys.register_hotkey(2, KEY_D, CMD));
    // Id 1 is taken away and added again behind id 2, so the new key is found at index 1 below,
    // with KEY_LEFT's code 123.
    ASSERT_TRUE(hotkeys.register_hotkey(1, KEY_LEFT, CMD));
    ASSERT_EQ(m_carbon->registered().size(), 2);
    EXPECT_EQ(m_carbon->registered()[1].key_code, 123u);

    // Refused: the id is gone, the others and the handler stay.
    const test::CategoryLog log(CATEGORY);
    m_carbon->refuse_key(KEY_F5, -9878);
    // The old registration is dropped before the new one is tried, so a refusal leaves id 1 with
    // no key at all, not with its former one.
    EXPECT_FALSE(hotkeys.register_hotkey(1, KEY_F5, CMD));
    EXPECT_EQ(hotkeys.registered_ids(), std::set<int>{2});
    EXPECT_EQ(m_carbon->registered().size(), 1);
    EXPECT_TRUE(m_carbon->handler_installed());
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("info: Hotkey 0x0001 not registered (status -9878)")});
}

TEST_F(MacHotkeysTest, RegisteredIdsIsACopy)
{
    MacHotkeys hotkeys = make();
    ASSERT_TRUE(hotkeys.register_hotkey(7, KEY_T, CMD));
    std::set<int> ids = hotkeys.registered_ids();
    // Emptying the returned set must not reach the object's own record, which later unregistering
    // relies on.
    ids.clear();
    EXPECT_EQ(hotkeys.registered_ids(), std::set<int>{7});
}

TEST_F(MacHotkeysTest, UnregisteringAnUnknownIdCallsNothing)
{
    MacHotkeys hotkeys = make();
    ASSERT_TRUE(hotkeys.register_hotkey(7, KEY_T, CMD));
    hotkeys.unregister(8);
    // An id that was not registered is stopped before the system call.
    EXPECT_EQ(m_carbon->unregister_count(), 0);
    hotkeys.unregister(7);
    EXPECT_EQ(m_carbon->unregister_count(), 1);
    EXPECT_TRUE(m_carbon->registered().isEmpty());
}

TEST_F(MacHotkeysTest, UnregisterAllRemovesTheHandlerAndARegistrationInstallsItAgain)
{
    MacHotkeys hotkeys = make();
    ASSERT_TRUE(hotkeys.register_hotkey(7, KEY_T, CMD));
    hotkeys.unregister(7);
    // Removing the last key leaves the handler in place; it goes with unregister_all.
    EXPECT_TRUE(m_carbon->handler_installed());
    hotkeys.unregister_all();
    EXPECT_FALSE(m_carbon->handler_installed());
    EXPECT_EQ(m_carbon->remove_count(), 1);

    ASSERT_TRUE(hotkeys.register_hotkey(7, KEY_T, CMD));
    // The second install shows that the object noticed the removal. Otherwise the key would be
    // registered with nothing to receive its events.
    EXPECT_EQ(m_carbon->install_count(), 2);
    EXPECT_EQ(m_carbon->press({SIGNATURE, 7}), 0);
    run_posted();
    EXPECT_EQ(m_pressed, std::vector<int>{7});
}

TEST_F(MacHotkeysTest, DestructionLeavesNothingWithTheSystem)
{
    {
        MacHotkeys hotkeys = make();
        ASSERT_TRUE(hotkeys.register_hotkey(7, KEY_T, CMD));
        ASSERT_TRUE(hotkeys.register_hotkey(8, KEY_D, CMD));
    }
    EXPECT_TRUE(m_carbon->registered().isEmpty());
    EXPECT_FALSE(m_carbon->handler_installed());
}

TEST_F(MacHotkeysTest, CallbackRunsAfterTheHandlerReturned)
{
    MacHotkeys hotkeys = make();
    ASSERT_TRUE(hotkeys.register_hotkey(0x2A, KEY_F5, CONTROL));
    // The handler answers 0, meaning handled, before the callback has run.
    EXPECT_EQ(m_carbon->press({SIGNATURE, 0x2A}), 0);
    EXPECT_TRUE(m_pressed.empty()); // posted, not run inside the dispatch
    run_posted();
    EXPECT_EQ(m_pressed, std::vector<int>{0x2A});
    const auto request = m_carbon->parameter_requests().last();
    EXPECT_EQ(request.name, kEventParamDirectObject);
    EXPECT_EQ(request.desired_type, typeEventHotKeyID);
    // Room for two 32-bit fields, signature and id: 4 + 4 = 8 bytes.
    EXPECT_EQ(request.buffer_size, 8u);
}

TEST_F(MacHotkeysTest, EventsThatAreNotOursAreLeftToOthers)
{
    MacHotkeys hotkeys = make();
    ASSERT_TRUE(hotkeys.register_hotkey(1, KEY_T, CMD));
    const test::CategoryLog log(CATEGORY);
    // The id matches a registered key but the signature does not, so the id alone must not be
    // enough. The returned status lets the event go on to other handlers.
    EXPECT_EQ(m_carbon->press({_fourcc("Othr"), 1}), eventNotHandledErr);
    EXPECT_EQ(m_carbon->press_unreadable(), eventNotHandledErr);
    run_posted();
    EXPECT_TRUE(m_pressed.empty());
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(MacHotkeysTest, ACallbackPostedBeforeDestructionFindsNothing)
{
    // Held by pointer so that the test can destroy it between the key press and the event loop.
    auto hotkeys = std::make_unique<MacHotkeys>([this](int id) { m_pressed.push_back(id); });
    ASSERT_TRUE(hotkeys->register_hotkey(1, KEY_T, CMD));
    EXPECT_EQ(m_carbon->press({SIGNATURE, 1}), 0);
    hotkeys.reset();
    run_posted();
    // The posted call is still delivered after the object has gone, and must then do nothing.
    EXPECT_TRUE(m_pressed.empty());
}

TEST_F(MacHotkeysTest, FailedHandlerInstallIsTriedAgain)
{
    MacHotkeys hotkeys = make();
    const test::CategoryLog log(CATEGORY);
    m_carbon->set_install_status(-50);
    EXPECT_FALSE(hotkeys.register_hotkey(1, KEY_T, CMD));
    // The handler is installed before the key is registered, so a failed install leaves no key
    // behind.
    EXPECT_TRUE(m_carbon->registered().isEmpty());
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("warning: InstallEventHandler failed: -50")});
    m_carbon->set_install_status(0);
    EXPECT_TRUE(hotkeys.register_hotkey(1, KEY_T, CMD));
    // Failed attempts are counted as well: one with status -50, one that succeeded.
    EXPECT_EQ(m_carbon->install_count(), 2);
}

TEST_F(MacHotkeysTest, WithoutCarbonEveryCallTriesAgainAndWarns)
{
    m_carbon->set_load_error(QStringLiteral("image not found"));
    MacHotkeys hotkeys = make();
    const test::CategoryLog log(CATEGORY);
    EXPECT_FALSE(MacHotkeys::available());
    EXPECT_FALSE(hotkeys.register_hotkey(1, KEY_T, CMD));
    hotkeys.unregister(1);
    hotkeys.unregister_all();
    // One attempt each for available, register_hotkey, unregister and unregister_all. The failure
    // is not remembered, so Carbon is asked again each time, with one warning per attempt.
    EXPECT_EQ(m_carbon->load_count(), 4);
    EXPECT_EQ(log.lines(), QStringList(4, QStringLiteral("warning: Carbon hotkey API unavailable: image not found")));
}

TEST_F(MacHotkeysTest, OtherQtPlatformsRefuseSilently)
{
    m_carbon->set_platform_name(QStringLiteral("offscreen"));
    MacHotkeys hotkeys = make();
    const test::CategoryLog log(CATEGORY);
    EXPECT_FALSE(MacHotkeys::available());
    EXPECT_FALSE(hotkeys.register_hotkey(1, KEY_T, CMD));
    // The Qt platform is checked before Carbon is loaded, which is why no warning appears either.
    EXPECT_EQ(m_carbon->load_count(), 0);
    EXPECT_FALSE(m_carbon->handler_installed());
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(MacHotkeysOffMac, WithoutAnX11DesktopNothingIsRegistered)
{
    // Installed although these profiles must not use it: its load count is the proof at the end.
    auto carbon = std::make_shared<StandInCarbonEvents>();
    platform::native::set_carbon_events(carbon);
    for (const PlatformProfile profile : {PlatformProfile::linux, PlatformProfile::windows}) {
        SCOPED_TRACE(platform::profile_name(profile).toStdString());
        const ScopedProfile scoped(profile);
        const test::CategoryLog log(CATEGORY);
        MacHotkeys hotkeys([](int) {});
        EXPECT_FALSE(MacHotkeys::available());
        EXPECT_FALSE(hotkeys.register_hotkey(1, KEY_T, CMD));
        hotkeys.unregister(1);
        hotkeys.unregister_all();
        EXPECT_TRUE(hotkeys.registered_ids().empty());
        EXPECT_TRUE(log.lines().isEmpty());
    }
    EXPECT_EQ(carbon->load_count(), 0);
    platform::native::set_carbon_events(nullptr);
}

} // namespace
} // namespace kestrune
