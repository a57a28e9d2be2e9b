// The canvas's global hot keys: registration against the stand-in Carbon
// event manager (mac profile), the offscreen case, giving them back, the
// dispatcher and the show-desktop reaction. The real X11 grabs are tested
// under Xvfb (tests/x11).

#include "base/blackbox.h"
#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/sync/target_sync.h"
#include "core/sync/watcher.h"
#include "platform/mac/mac_hotkeys.h"
#include "platform/native/mac/carbon_events_standin.h"
#include "platform/native/process_spawn.h"
#include "base/profile.h"
#include "support/logs/category_log.h"
#include "support/test_env.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/canvas/shared/canvas_hotkeys.h"
#include "ui/desktop/canvas/shared/canvas_lifecycle.h"
#include "ui/desktop/canvas/shared/desktop_states.h"
#include "ui/desktop/canvas/shared/canvas_toast.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <QShortcut>
#include <QTimer>

#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using core::DatabaseManager;
using core::VirtualEngine;
using platform::PlatformProfile;
using platform::ScopedProfile;
using platform::native::CarbonEvents;
using platform::native::EventHotKeyID;
using platform::native::StandInCarbonEvents;
using namespace platform::mac_hotkeys;

// Checks the global hot keys from registration to effect: which keys the canvas takes and gives
// back, what it logs when Cocoa is absent, and what an arriving id does. CanvasHotkeys installs a
// faulty event manager before the canvas is built, because construction does the registering.
// CanvasDispatch hands ids straight to handle_global_hotkey, with a process launcher that only
// records. Both note the length of the flight log and later read only what was added, so log lines
// serve as evidence next to the canvas's state.
struct Record
{
    QString category;
    QString text;
};

// With no log path the list lookup gives an empty string instead of failing on the index.
QString flight_log_path()
{
    return core::BlackboxLogger::get_instance().get_log_paths().value(0);
}

// The flight-log records written since `from` bytes.
QList<Record> records_since(qsizetype from)
{
    // Splits a line into category and text and leaves the padding inside the bracket out: "[time]
    // [EVENT  ] Restored" gives "EVENT" and "Restored". Lines of another shape, such as the empty
    // piece after the last newline, are skipped by the caller.
    static const QRegularExpression line(QStringLiteral("^\\[[^\\]]*\\] \\[(\\S+)\\s*\\] (.*)$"));
    QList<Record> records;
    // The cut is made on raw bytes before decoding, because from is a byte count; after decoding,
    // characters of several bytes would shift it.
    for (const QByteArray &raw : test::readFile(flight_log_path()).mid(from).split('\n')) {
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(raw));
        if (match.hasMatch())
            records << Record{match.captured(1), match.captured(2)};
    }
    return records;
}

// The stand-in with two faults it cannot raise itself: an error from the
// registration of one key code, and an error from giving a hot key back.
class FaultyCarbon final : public CarbonEvents
{
public:
    // Does the real bookkeeping. Tests reach through to it to refuse keys, press them and see what
    // is still registered.
    std::shared_ptr<StandInCarbonEvents> inner = std::make_shared<StandInCarbonEvents>();
    // The key code whose registration throws; empty lets all of them through.
    std::optional<std::uint32_t> throw_on_key;
    bool throw_on_unregister = false;

    std::optional<QString> load() override { return inner->load(); }
    void *GetApplicationEventTarget() override { return inner->GetApplicationEventTarget(); }
    std::int32_t InstallEventHandler(void *target, platform::native::EventHandlerProc handler, unsigned long count,
                                     const platform::native::EventTypeSpec *list, void *user_data,
                                     void **out_ref) override
    {
        return inner->InstallEventHandler(target, handler, count, list, user_data, out_ref);
    }
    std::int32_t RemoveEventHandler(void *handler_ref) override { return inner->RemoveEventHandler(handler_ref); }
    std::int32_t RegisterEventHotKey(std::uint32_t key_code, std::uint32_t modifiers, EventHotKeyID id, void *target,
                                     std::uint32_t options, void **out_ref) override
    {
        // An empty optional never equals a key code, so nothing throws by default. The throw comes
        // before the call is passed on, so inner never learns of this key but keeps the ones
        // registered earlier.
        if (throw_on_key == key_code)
            throw std::runtime_error("the event manager went away");
        return inner->RegisterEventHotKey(key_code, modifiers, id, target, options, out_ref);
    }
    std::int32_t UnregisterEventHotKey(void *hotkey_ref) override
    {
        // Throws before inner is told, so the key stays registered there, as if the system had not
        // taken it back.
        if (throw_on_unregister)
            throw std::runtime_error("cannot give the hot key back");
        return inner->UnregisterEventHotKey(hotkey_ref);
    }
    std::int32_t GetEventParameter(void *event, std::uint32_t name, std::uint32_t desired_type,
                                   std::uint32_t *actual_type, unsigned long buffer_size, unsigned long *actual_size,
                                   void *data) override
    {
        return inner->GetEventParameter(event, name, desired_type, actual_type, buffer_size, actual_size, data);
    }
    // Names the platform the registration is meant for; a canvas that is not on Cocoa logs the
    // keys as unavailable instead of registering them.
    QString platform_name() override { return QStringLiteral("cocoa"); }
};

class CanvasHotkeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = test::makeTempDir(QStringLiteral("canvas-hotkeys"));
        m_db = std::make_shared<DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        m_log_start = test::readFile(flight_log_path()).size();
        // Has to happen before build(), since the canvas asks for its keys while it is being
        // constructed.
        platform::native::set_carbon_events(m_carbon);
    }
    void TearDown() override
    {
        // The canvas goes first, so that keys given back at its end reach the same event manager
        // they were registered with.
        m_canvas.reset();
        platform::native::set_carbon_events(nullptr);
    }

    // Kept out of SetUp so that a test can arrange refusals and faults before the registration
    // runs.
    void build() { m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db); }

    // The texts of this test's flight-log records of one category.
    QStringList logged(const QString &category) const
    {
        QStringList texts;
        for (const Record &record : records_since(m_log_start)) {
            if (record.category == category)
                texts << record.text;
        }
        return texts;
    }

    QString m_dir;
    std::shared_ptr<DatabaseManager> m_db;
    // Length of the flight log in bytes when the test began. The log is shared by the whole
    // process, so without this mark lines of earlier tests would be counted too.
    qsizetype m_log_start = 0;
    // As a member it is in force before SetUp runs and until after TearDown, so the canvas is both
    // built and destroyed under the mac profile.
    ScopedProfile m_profile{PlatformProfile::mac};
    std::shared_ptr<FaultyCarbon> m_carbon = std::make_shared<FaultyCarbon>();
    std::unique_ptr<KestruneCanvas> m_canvas;
};

// The nine digits take 0x301 to 0x309, and the next id is 0x310, so 0x30A to 0x30F are unused. The
// dispatcher also knows 0x325, which the mac registration does not claim.
const std::set<int> kAllIds{0x301, 0x302, 0x303, 0x304, 0x305, 0x306, 0x307, 0x308, 0x309, 0x310, 0x311, 0x320, 0x330};

TEST_F(CanvasHotkeys, ThirteenControlShiftKeysInTableOrder)
{
    build();
    // Compares the whole list, so a second EVENT line during construction would fail as well.
    EXPECT_EQ(logged(QStringLiteral("EVENT")), QStringList{QStringLiteral("macOS global hotkeys registered: 13/13")});
    EXPECT_EQ(m_canvas->hotkeys().registered_global_hotkeys(), kAllIds);
    ASSERT_NE(m_canvas->hotkeys().mac_hotkeys(), nullptr);
    const auto keys = m_carbon->inner->registered();
    // Must stop the test on a different size, because the loop below indexes thirteen entries.
    ASSERT_EQ(keys.size(), 13);
    // Mac key codes do not follow the digits: 5 is 23 and 6 is 22, so the fifth and sixth entries
    // look swapped but are right. The order has to match the ids below entry by entry.
    const std::uint32_t codes[] = {18, 19, 20, 21, 23, 22, 26, 28, 25, 123, 124, 17, 96};
    const std::uint32_t ids[] = {0x301, 0x302, 0x303, 0x304, 0x305, 0x306, 0x307,
                                 0x308, 0x309, 0x310, 0x311, 0x320, 0x330};
    for (int index = 0; index < 13; ++index) {
        EXPECT_EQ(keys[index].key_code, codes[index]) << index;
        EXPECT_EQ(keys[index].id.id, ids[index]) << index;
        EXPECT_EQ(keys[index].modifiers, std::uint32_t(CONTROL | SHIFT)) << "Control, not Command";
    }
}

struct RefusalRow
{
    const char *name;
    std::vector<std::uint32_t> refused_codes;
    QString line;
    // The ids belonging to refused_codes, taken out of kAllIds to get what the canvas should still
    // hold.
    std::set<int> missing;
};

void PrintTo(const RefusalRow &row, std::ostream *os)
{
    *os << row.name;
}

// Carries the event manager and log helpers of CanvasHotkeys over to the rows; the extra base only
// adds GetParam.
class CanvasHotkeyRefusals : public CanvasHotkeys, public ::testing::WithParamInterface<RefusalRow>
{
};

TEST_P(CanvasHotkeyRefusals, SummaryNamesTheRefusedIdsInTableOrder)
{
    const RefusalRow &row = GetParam();
    // A refusal is a status returned for one key and not an exception, so the keys after it are
    // still tried. It has to be in place before build().
    for (const std::uint32_t code : row.refused_codes)
        m_carbon->inner->refuse_key(code, -9878);
    build();
    EXPECT_EQ(logged(QStringLiteral("EVENT")), QStringList{row.line});
    std::set<int> expected = kAllIds;
    for (const int id : row.missing)
        expected.erase(id);
    EXPECT_EQ(m_canvas->hotkeys().registered_global_hotkeys(), expected);
}

// The second row refuses 96 before 18, yet its line names 0x0301 before 0x0330: the order comes
// from the key table and not from the refusals. Two of thirteen refused leaves 11/13.
INSTANTIATE_TEST_SUITE_P(
    Rows, CanvasHotkeyRefusals,
    ::testing::Values(
        RefusalRow{"t_held_elsewhere", {17}, QStringLiteral("macOS global hotkeys registered: 12/13 (refused: 0x0320)"),
                   {0x320}},
        RefusalRow{"digit_one_and_f5", {96, 18},
                   QStringLiteral("macOS global hotkeys registered: 11/13 (refused: 0x0301, 0x0330)"),
                   {0x301, 0x330}}),
    [](const auto &info) { return std::string(info.param.name); });

// An exception ends the registration where it stands, unlike a refusal. The digits 1 to 3 come
// before 4 in the table, so exactly their three ids are held, and the canvas still has to come up
// with a visible dock.
TEST_F(CanvasHotkeys, AnErrorMidRegistrationIsLoggedAndConstructionCompletes)
{
    m_carbon->throw_on_key = 21; // the digit 4
    build();
    EXPECT_EQ(logged(QStringLiteral("ERROR")),
              QStringList{QStringLiteral("Failed to register macOS global hotkeys: the event manager went away")});
    EXPECT_TRUE(logged(QStringLiteral("EVENT")).isEmpty()) << "no summary after the error";
    EXPECT_EQ(m_canvas->hotkeys().registered_global_hotkeys(), (std::set<int>{0x301, 0x302, 0x303}));
    EXPECT_EQ(m_carbon->inner->registered().size(), 3) << "keys taken before the error stay registered";
    ASSERT_NE(m_canvas->dock(), nullptr);
    EXPECT_TRUE(m_canvas->dock()->isVisible());
}

TEST_F(CanvasHotkeys, UnregisteringTwiceIsHarmless)
{
    build();
    // Remembered so the last check can show that unregistering keeps the same service object and
    // does not replace it.
    platform::MacHotkeys *service = m_canvas->hotkeys().mac_hotkeys();
    m_canvas->hotkeys().unregister_global_hotkeys();
    EXPECT_TRUE(m_canvas->hotkeys().registered_global_hotkeys().empty());
    EXPECT_TRUE(m_carbon->inner->registered().isEmpty());
    EXPECT_FALSE(m_carbon->inner->handler_installed());
    // Read after the first round, so an unchanged count shows that the second round handed nothing
    // back again.
    const int given_back = m_carbon->inner->unregister_count();
    m_canvas->hotkeys().unregister_global_hotkeys();
    EXPECT_TRUE(m_canvas->hotkeys().registered_global_hotkeys().empty());
    EXPECT_EQ(m_carbon->inner->unregister_count(), given_back);
    EXPECT_EQ(m_canvas->hotkeys().mac_hotkeys(), service) << "kept for the canvas's life";
}

TEST_F(CanvasHotkeys, APressReachesTheDispatcherOnTheEventLoop)
{
    build();
    // A separate engine over the same database supplies the ids to compare with; index 4 is the
    // workspace of the digit 5.
    const QList<core::Workspace> workspaces = VirtualEngine(m_db).list_workspaces();
    ASSERT_GE(workspaces.size(), 5);
    m_canvas->show();

    // Runs the installed handler during the call. The handler has to report 0 and put the work
    // off, so no log line may exist yet.
    EXPECT_EQ(m_carbon->inner->press({SIGNATURE, 0x305}), 0);
    EXPECT_TRUE(logged(QStringLiteral("EVENT")).filter(QStringLiteral("Global hotkey received")).isEmpty())
        << "posted, not run inside the system's dispatch";
    // Delivers the posted call; only now may the workspace change.
    QCoreApplication::processEvents();

    EXPECT_TRUE(logged(QStringLiteral("EVENT")).contains(QStringLiteral("Global hotkey received: 0x0305")));
    EXPECT_EQ(m_canvas->active_workspace().id, workspaces[4].id);
}

TEST_F(CanvasHotkeys, AFailingHotKeyReleaseStillStopsEveryService)
{
    build();
    // Gets the watcher and its sync timer going, so that closing has something to stop.
    m_canvas->changes()._start_target_watcher();
    m_canvas->outside_items()._schedule_watcher_sync();
    // Without a running timer the later check that it is inactive would pass for no reason.
    ASSERT_TRUE(m_canvas->changes()._watcher_sync_timer()->isActive());
    m_carbon->throw_on_unregister = true;
    test::CategoryLog log("kestrune.ui.desktop.canvas");

    // The throwing release must not cut the shutdown short: the close is still accepted, the
    // services below are stopped, and the error ends up in the canvas's log category.
    EXPECT_TRUE(m_canvas->close());

    EXPECT_FALSE(m_canvas->dock()->isVisible());
    EXPECT_TRUE(m_canvas->changes().save_as_monitor()->stopped());
    EXPECT_TRUE(m_canvas->changes().target_sync()->stopped());
    EXPECT_FALSE(m_canvas->changes()._watcher_init_timer()->isActive());
    EXPECT_FALSE(m_canvas->changes()._watcher_sync_timer()->isActive());
    EXPECT_TRUE(log.captured().join('\n').contains(QStringLiteral("cannot give the hot key back")))
        << log.captured().join('\n').toStdString();
    // Cleared before TearDown destroys the canvas; a release that throws out of a destructor would
    // end the whole test process.
    m_carbon->throw_on_unregister = false;
}

// ---- without Cocoa -------------------------------------------------------

TEST(CanvasHotkeysOffscreen, OneUnavailableLineAndNothingRegistered)
{
    // No event manager is installed here, so the canvas has to find out by itself that the keys
    // are unavailable.
    ScopedProfile linux(PlatformProfile::linux);
    const QString dir = test::makeTempDir(QStringLiteral("canvas-offscreen"));
    auto db = std::make_shared<DatabaseManager>(dir + QStringLiteral("/kestrune.db"));
    const qsizetype start = test::readFile(flight_log_path()).size();

    const std::unique_ptr<KestruneCanvas> canvas_owner = kestrune::ui::desktop::DesktopSession::build_canvas(db);

    KestruneCanvas &canvas = *canvas_owner;

    // The dock built with the canvas writes lines of its own.
    QStringList lines;
    for (const Record &record : records_since(start)) {
        if (record.category != QLatin1String("DOCK"))
            lines << record.category + QLatin1Char('|') + record.text;
    }
    // The full comparison proves that, apart from the dock's lines, building writes this single
    // line and no error or summary.
    EXPECT_EQ(lines, QStringList{QStringLiteral("EVENT|macOS global hotkeys unavailable (not running on the Cocoa platform)")});
    EXPECT_TRUE(canvas.hotkeys().registered_global_hotkeys().empty());
    EXPECT_EQ(canvas.hotkeys().mac_hotkeys(), nullptr);
    // There is no service object in this case, so both calls have to cope with the null pointer
    // checked above.
    canvas.hotkeys().unregister_global_hotkeys();
    canvas.hotkeys().unregister_global_hotkeys();
    EXPECT_TRUE(canvas.hotkeys().registered_global_hotkeys().empty());
}

// ---- the dispatcher and the show-desktop reaction --------------------------

class CanvasDispatch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = test::makeTempDir(QStringLiteral("canvas-dispatch"));
        m_db = std::make_shared<DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        platform::native::set_process_spawn_api(m_launcher);
        m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
        // A delay of an hour and an empty callback keep a restart's hard end from cutting the test
        // run short.
        m_canvas->lifecycle().set_restart_hard_end(std::chrono::hours(1), [] {});
        // Only the program name, so the restart test can expect --restart as the sole argument of
        // the new instance.
        m_canvas->lifecycle().set_restart_arguments(QStringList{QStringLiteral("kestrune")});
        m_workspaces = VirtualEngine(m_db).list_workspaces();
        // Guards the index used below; a fatal failure in SetUp also keeps the test body from
        // running.
        ASSERT_GE(m_workspaces.size(), 5);
        m_canvas->show();
        // Starts on the third workspace, so that previous, next, the first and the fifth all lead
        // somewhere else, and an id without effect shows as index 2 still being active.
        m_canvas->navigator()._switch_to_workspace(*m_workspaces[2].id);
        // Taken last, so the lines from building, showing and switching stay out of the results.
        m_log_start = test::readFile(flight_log_path()).size();
    }
    void TearDown() override
    {
        m_canvas.reset();
        platform::native::set_process_spawn_api(nullptr);
    }

    // Unlike the version in CanvasHotkeys this returns all categories but the dock's, with the
    // category in front, so rows can also notice lines they did not expect.
    QStringList logged() const
    {
        QStringList texts;
        // The dock logs what it is told on its own; these rows are the canvas's.
        for (const Record &record : records_since(m_log_start)) {
            if (record.category != QLatin1String("DOCK"))
                texts << record.category + QLatin1Char('|') + record.text;
        }
        return texts;
    }

    QString m_dir;
    std::shared_ptr<DatabaseManager> m_db;
    std::shared_ptr<platform::native::StandInProcessSpawner> m_launcher =
        std::make_shared<platform::native::StandInProcessSpawner>();
    std::unique_ptr<KestruneCanvas> m_canvas;
    QList<core::Workspace> m_workspaces;
    qsizetype m_log_start = 0;
};

struct DispatchRow
{
    const char *name;
    int id;
    // Brings the canvas into the starting state of the row; null means the state SetUp left.
    std::function<void(KestruneCanvas &)> arrange;
    std::function<void(KestruneCanvas &, const QList<core::Workspace> &, const QStringList &log)> check;
};

void PrintTo(const DispatchRow &row, std::ostream *os)
{
    *os << row.name;
}

class CanvasDispatchRows : public CanvasDispatch, public ::testing::WithParamInterface<DispatchRow>
{
};

TEST_P(CanvasDispatchRows, LogsTheIdThenActs)
{
    const DispatchRow &row = GetParam();
    // Calling an empty std::function would throw, so rows without a preparation are skipped here.
    if (row.arrange)
        row.arrange(*m_canvas);
    // Marked again after the preparation, whose own lines would otherwise come before the hot
    // key's.
    m_log_start = test::readFile(flight_log_path()).size();
    m_canvas->hotkeys().handle_global_hotkey(row.id);
    const QStringList log = logged();
    ASSERT_FALSE(log.isEmpty());
    // The id is padded to four hexadecimal digits, and letters come out in lower case: 0x30A is
    // logged as 0x030a.
    EXPECT_EQ(log.first(), QStringLiteral("EVENT|Global hotkey received: 0x%1").arg(row.id, 4, 16, QLatin1Char('0')));
    row.check(*m_canvas, m_workspaces, log);
}

// Builds a check for the table. The index is captured by value because the lambda is stored in the
// row and outlives this call.
auto is_workspace(int index)
{
    return [index](KestruneCanvas &canvas, const QList<core::Workspace> &workspaces, const QStringList &) {
        EXPECT_EQ(canvas.active_workspace().id, workspaces[index].id);
    };
}

// Starting from index 2, the previous id leads to 1 and the next id to 3. The digit 9 must change
// nothing, so that row relies on a new database having fewer than nine workspaces. The ids 0x300
// and 0x30A lie just outside the digits and leave only the line that they were received.
INSTANTIATE_TEST_SUITE_P(
    Rows, CanvasDispatchRows,
    ::testing::Values(
        DispatchRow{"digit_1", 0x301, nullptr, is_workspace(0)},
        DispatchRow{"digit_5", 0x305, nullptr, is_workspace(4)},
        DispatchRow{"digit_9_beyond_the_list", 0x309, nullptr, is_workspace(2)},
        DispatchRow{"previous", 0x310, nullptr, is_workspace(1)},
        DispatchRow{"next", 0x311, nullptr, is_workspace(3)},
        DispatchRow{"dock_on_top", 0x320, nullptr,
                    [](KestruneCanvas &canvas, const QList<core::Workspace> &, const QStringList &) {
                        EXPECT_TRUE(canvas.dock()->is_always_on_top());
                        EXPECT_EQ(canvas.toasts().text(),
                                  QStringLiteral("Dock Always On Top\nKestrune Top Dock is now in Always On Top "
                                                 "(Pinned)."));
                    }},
        DispatchRow{"tray_restore", 0x325, [](KestruneCanvas &canvas) { canvas.desktop_states().minimize_to_tray(); },
                    [](KestruneCanvas &canvas, const QList<core::Workspace> &, const QStringList &log) {
                        // 0x325 has two effects: with the canvas in the tray it restores it and
                        // logs this line, otherwise it acts as the dock's toggle, as in the next
                        // row.
                        EXPECT_TRUE(log.contains(QStringLiteral("EVENT|Restored from tray via Ctrl+Alt+D")));
                        EXPECT_TRUE(canvas.isVisible());
                        EXPECT_FALSE(canvas.desktop_states().minimized_to_tray());
                        EXPECT_TRUE(canvas.dock()->isVisible());
                    }},
        // The dock's key: without auto-hide it goes to the native desktop,
        // and the dock stays in front of it.
        DispatchRow{"dock_toggle", 0x325, nullptr,
                    [](KestruneCanvas &canvas, const QList<core::Workspace> &, const QStringList &) {
                        EXPECT_TRUE(canvas.dock()->isVisible());
                        EXPECT_FALSE(canvas.dock()->is_virtual_desktop_visible());
                        // The canvas itself is hidden while the dock remains, so the two must not
                        // be shown and hidden as one.
                        EXPECT_FALSE(canvas.isVisible());
                        EXPECT_FALSE(canvas.desktop_states().virtual_desktop_active());
                    }},
        DispatchRow{"below_the_digits", 0x300, nullptr,
                    [](KestruneCanvas &canvas, const QList<core::Workspace> &workspaces, const QStringList &log) {
                        EXPECT_EQ(log.size(), 1);
                        EXPECT_EQ(canvas.active_workspace().id, workspaces[2].id);
                    }},
        DispatchRow{"above_the_digits", 0x30A, nullptr,
                    [](KestruneCanvas &canvas, const QList<core::Workspace> &workspaces, const QStringList &log) {
                        EXPECT_EQ(log.size(), 1);
                        EXPECT_EQ(canvas.active_workspace().id, workspaces[2].id);
                    }},
        DispatchRow{"tray_restore_with_the_dock_hidden", 0x325,
                    [](KestruneCanvas &canvas) {
                        // Minimised first; then the dock loses the attribute that lets it appear
                        // without being activated, so the restore has to bring it back without
                        // relying on it.
                        canvas.desktop_states().minimize_to_tray();
                        canvas.dock()->setAttribute(Qt::WA_ShowWithoutActivating, false);
                    },
                    [](KestruneCanvas &canvas, const QList<core::Workspace> &, const QStringList &log) {
                        EXPECT_TRUE(log.contains(QStringLiteral("EVENT|Restored from tray via Ctrl+Alt+D")));
                        EXPECT_TRUE(canvas.desktop_states().virtual_desktop_active());
                        EXPECT_TRUE(canvas.dock()->isVisible());
                        EXPECT_FALSE(canvas.dock()->_is_minimized_to_tray());
                    }},
        DispatchRow{"unknown", 0x999, nullptr,
                    [](KestruneCanvas &canvas, const QList<core::Workspace> &workspaces, const QStringList &log) {
                        // One line means the id was logged and then matched no action.
                        EXPECT_EQ(log.size(), 1);
                        EXPECT_EQ(canvas.active_workspace().id, workspaces[2].id);
                        EXPECT_TRUE(canvas.isVisible());
                    }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CanvasDispatch, TwoOnTopPressesShowTwoToastsAndPutTheSettingBack)
{
    // The starting state is read and not assumed, so the test holds whether the dock begins pinned
    // or not.
    const std::optional<QString> first_setting = m_db->get_setting(QStringLiteral("dock_always_on_top"));
    const bool first = m_canvas->dock()->is_always_on_top();
    const QString prefix = QStringLiteral("Dock Always On Top\nKestrune Top Dock is now in ");
    const QString pinned = prefix + QStringLiteral("Always On Top (Pinned).");
    const QString standard = prefix + QStringLiteral("Standard Desktop Layer.");

    EXPECT_EQ(m_canvas->desktop_states().toggle_dock_always_on_top(), !first);
    EXPECT_EQ(m_canvas->toasts().text(), first ? standard : pinned);
    // The setting is stored as text on the press itself, so the choice is in the database before
    // the canvas closes.
    EXPECT_EQ(m_db->get_setting(QStringLiteral("dock_always_on_top")),
              first ? QStringLiteral("false") : QStringLiteral("true"));

    // The second press comes through the keyboard shortcut instead of the direct call, which shows
    // that both routes flip the same state.
    Q_EMIT m_canvas->shortcuts().shortcut_on_top()->activated();
    EXPECT_EQ(m_canvas->dock()->is_always_on_top(), first);
    EXPECT_EQ(m_canvas->toasts().text(), first ? pinned : standard);
    const std::optional<QString> setting = m_db->get_setting(QStringLiteral("dock_always_on_top"));
    // A setting that was absent at first may now be stored as false; treating both as false lets
    // them compare equal.
    EXPECT_EQ(setting.value_or(QStringLiteral("false")), first_setting.value_or(QStringLiteral("false")));
}

TEST_F(CanvasDispatch, TheOnTopToastStaysThreeSecondsAndOffersNoAction)
{
    m_canvas->desktop_states().toggle_dock_always_on_top();
    ui::desktop::KestruneToast *toast = m_canvas->toasts().widget();
    ASSERT_TRUE(toast->isVisible());
    QList<int> running;
    // Collects the intervals of the running timers only. Comparing the whole list proves that one
    // timer of 3000 ms is active and no second one could close the toast earlier.
    for (const QTimer *timer : toast->findChildren<QTimer *>()) {
        if (timer->isActive())
            running << timer->interval();
    }
    EXPECT_EQ(running, QList<int>{3000});
    // Turns true for a visible button other than the header's; hidden buttons do not count, as the
    // user cannot press them.
    bool offers_a_button = false;
    // The header's close button is on every toast; actions are not.
    for (const QWidget *child : toast->findChildren<QWidget *>())
        offers_a_button = offers_a_button
                          || (child->inherits("QAbstractButton") && child->isVisible()
                              && child->objectName() != QLatin1String("ToastCloseBtn"));
    EXPECT_FALSE(offers_a_button);
    EXPECT_EQ(toast->severity(), QStringLiteral("info"));
}

TEST_F(CanvasDispatch, RestartIdStartsTheNewInstanceOnce)
{
    m_canvas->hotkeys().handle_global_hotkey(0x330);
    m_canvas->hotkeys().handle_global_hotkey(0x330); // a restart under way ignores the second
    // Stops the test unless there is exactly one spawn, which also covers the index in the next
    // check.
    ASSERT_EQ(m_launcher->spawns().size(), 1);
    EXPECT_EQ(m_launcher->spawns()[0].arguments, QStringList{QStringLiteral("--restart")});
    EXPECT_TRUE(m_canvas->lifecycle().restarting());
}

struct WindRow
{
    const char *name;
    // Empty leaves win_d_behavior unset in the database, which is different from storing an empty
    // text.
    std::optional<QString> setting;
    std::function<void(KestruneCanvas &)> arrange;
    // The exact lines expected, in order; an empty list demands that the handler stays silent.
    QStringList log;
    bool canvas_visible;
};

void PrintTo(const WindRow &row, std::ostream *os)
{
    *os << row.name;
}

class CanvasWindRows : public CanvasDispatch, public ::testing::WithParamInterface<WindRow>
{
};

TEST_P(CanvasWindRows, FollowsTheSetting)
{
    const WindRow &row = GetParam();
    if (row.setting)
        m_db->set_setting(QStringLiteral("win_d_behavior"), *row.setting);
    // The gesture minimised the canvas.
    m_canvas->hide();
    // Runs after the hide, so the rows for the native desktop and the tray start from a canvas
    // that is already hidden.
    if (row.arrange)
        row.arrange(*m_canvas);
    m_log_start = test::readFile(flight_log_path()).size();

    // Called directly in place of the gesture, so the rows need no system event.
    m_canvas->_on_wind_hotkey_detected();

    EXPECT_EQ(logged(), row.log);
    EXPECT_EQ(m_canvas->isVisible(), row.canvas_visible);
}

const QString kRestoring = QStringLiteral("WIN_D|Preserving virtual desktop after Win+D (restoring canvas)");
// Every show of the canvas, the restoring one too, is logged.
const QString kShown = QStringLiteral("CANVAS|showEvent");

// Without a setting the mode is preserve_virtual and the canvas comes back. Text that is not
// recognised is logged as it stands and treated the same way. Only switch_to_native leaves the
// canvas hidden after logging the mode. When the native desktop is already shown or the canvas is
// in the tray, the handler does nothing and writes no line.
INSTANTIATE_TEST_SUITE_P(
    Rows, CanvasWindRows,
    ::testing::Values(
        WindRow{"absent_preserves", std::nullopt, nullptr,
                {QStringLiteral("WIN_D|_on_wind_hotkey_detected (mode=preserve_virtual)"), kRestoring, kShown}, true},
        WindRow{"switch_to_native", QStringLiteral("switch_to_native"), nullptr,
                {QStringLiteral("WIN_D|_on_wind_hotkey_detected (mode=switch_to_native)")}, false},
        WindRow{"unknown_value_logged_verbatim", QStringLiteral("Sw1tch <odd>"), nullptr,
                {QStringLiteral("WIN_D|_on_wind_hotkey_detected (mode=Sw1tch <odd>)"), kRestoring, kShown}, true},
        WindRow{"native_desktop_shown", std::nullopt,
                [](KestruneCanvas &canvas) { canvas.switch_to_native_desktop(); }, {}, false},
        WindRow{"in_tray", std::nullopt, [](KestruneCanvas &canvas) { canvas.desktop_states().minimize_to_tray(); }, {}, false}),
    [](const auto &info) { return std::string(info.param.name); });

// The rows above look only at the canvas and its log. Here the state object and the dock must
// agree, since the dock keeps its own flag for whether the virtual desktop is visible.
TEST_F(CanvasDispatch, SwitchToNativeTellsTheDock)
{
    m_db->set_setting(QStringLiteral("win_d_behavior"), QStringLiteral("switch_to_native"));
    m_canvas->_on_wind_hotkey_detected();
    EXPECT_FALSE(m_canvas->desktop_states().virtual_desktop_active());
    EXPECT_FALSE(m_canvas->dock()->is_virtual_desktop_visible());
}

} // namespace
} // namespace kestrune
