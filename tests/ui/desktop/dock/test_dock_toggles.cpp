// The dock's behaviour switches: Esc, icon-only density, open at login,
// always on top under each platform profile, the show-desktop behaviour and
// the desktop switch of a dock without a canvas.

#include "platform/linux/xdg_autostart.h"
#include "base/profile.h"
#include "support/test_env.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/dock/dock_stage.h"
#include "ui/desktop/session/desktop_session.h"

#include <QFile>
#include <QKeyEvent>
#include <QShortcut>
#include <QSignalSpy>

#include <optional>
#include <string>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using platform::PlatformProfile;
using ui::KestruneDock;

// Shared base of the fixtures below. GoogleTest does not let TEST_F and TEST_P share one fixture
// class, so each parameterised group derives its own from this one.
class DockToggles : public test::DockStage
{
protected:
    // Counts toggle_virtual_desktop and notes the visibility the dock had
    // recorded when it was emitted.
    struct Toggles
    {
        // The lambda keeps the address of this object and of the dock. The QObject member makes
        // the struct non-copyable, so that address stays valid, and as the connection's context it
        // ends the connection when the counter goes.
        explicit Toggles(KestruneDock &dock)
        {
            QObject::connect(&dock, &KestruneDock::toggle_virtual_desktop, &context, [this, &dock] {
                ++count;
                visible_at_emit = dock.is_virtual_desktop_visible();
            });
        }
        QObject context;
        int count = 0;
        // Empty until the first emission. An empty optional equals neither true nor false, so a
        // comparison with an expected state also fails when the signal never came.
        std::optional<bool> visible_at_emit;
    };
};

// ---- Esc ---------------------------------------------------------------------

class DockEscape : public DockToggles, public ::testing::WithParamInterface<bool>
{
};

// The shortcut takes the press while it may; otherwise the key handler
// does. Either way one press switches once.
TEST_P(DockEscape, OnePressSwitchesTheDesktopOnce)
{
    const bool shortcut_enabled = GetParam();
    KestruneDock &d = dock();
    d.shortcut_esc()->setEnabled(shortcut_enabled);
    d.show();
    d.activateWindow();
    // A window shortcut fires only in the active window. Without this wait the press could miss
    // the shortcut and the enabled case would fail at random.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    // The switch count is 1 on both routes, so only this spy tells which of them took the key.
    QSignalSpy shortcut_fired(d.shortcut_esc(), &QShortcut::activated);
    const Toggles toggles(d);

    QTest::keyClick(&d, Qt::Key_Escape);

    EXPECT_EQ(toggles.count, 1);
    EXPECT_EQ(shortcut_fired.count(), shortcut_enabled ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Shortcut, DockEscape, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? "shortcut_on" : "shortcut_off"; });

TEST_F(DockToggles, TheKeyHandlerTakesEscAndPassesEveryOtherKey)
{
    const Toggles toggles(dock());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // A new QKeyEvent starts out accepted. Ignoring it first means that the accepted state checked
    // below can only come from the handler. sendEvent also goes straight to the dock, past the
    // shortcut lookup.
    esc.ignore();
    QCoreApplication::sendEvent(&dock(), &esc);
    EXPECT_TRUE(esc.isAccepted());
    EXPECT_EQ(toggles.count, 1);

    // Left accepted here, the opposite of the Esc event, so that the check below proves somebody
    // ignored it.
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(&dock(), &other);
    EXPECT_FALSE(other.isAccepted()) << "the base class ignores it, so it travels on";
    EXPECT_EQ(toggles.count, 1);
}

// ---- density -----------------------------------------------------------------

TEST_F(DockToggles, DensityGoesIconOnlyAndBackWithTheBarRebuiltEachTime)
{
    KestruneDock &d = dock();
    // The order matters: each pass toggles from the density the pass before left, so the first
    // must end in icon_only and the second back in standard.
    for (const auto &[stored, icon_only] : {std::pair{"icon_only", true}, std::pair{"standard", false}}) {
        SCOPED_TRACE(stored);
        // The old grip lives on until the event loop turns, so its address
        // cannot come back for the new one.
        const void *old_handle = d.brand_handle();
        d._toggle_density_mode();
        EXPECT_EQ(setting(QStringLiteral("dock_density")), QString::fromLatin1(stored));
        EXPECT_EQ(d.dock_density(), QString::fromLatin1(stored));
        EXPECT_EQ(d.is_icon_only(), icon_only);
        EXPECT_NE(static_cast<const void *>(d.brand_handle()), old_handle) << "the bar was not rebuilt";
    }
}

// A density the dock does not know counts as standard: the toggle makes it
// icon-only.
TEST_F(DockToggles, AnUnknownDensityTogglesToIconOnly)
{
    set(QStringLiteral("dock_density"), QStringLiteral("compact"));
    dock()._toggle_density_mode();
    EXPECT_EQ(setting(QStringLiteral("dock_density")), QStringLiteral("icon_only"));
    EXPECT_TRUE(dock().is_icon_only());
}

// ---- open at login -------------------------------------------------------------

TEST_F(DockToggles, OpenAtLoginAsksTheSystemAndRecordsTheRequest)
{
    const QString entry = platform::xdg::autostart_path();
    // An entry that was already there would let the existence check below pass without the toggle
    // having written anything.
    ASSERT_FALSE(QFile::exists(entry));

    dock()._toggle_autostart();
    EXPECT_TRUE(QFile::exists(entry));
    EXPECT_TRUE(platform::xdg::is_autostart_enabled());
    EXPECT_EQ(setting(QStringLiteral("dock_autostart")), QStringLiteral("true"));

    dock()._toggle_autostart();
    // Only the enabled state is checked after switching off, not whether the file itself is gone.
    EXPECT_FALSE(platform::xdg::is_autostart_enabled());
    EXPECT_EQ(setting(QStringLiteral("dock_autostart")), QStringLiteral("false"));
}

// The entry cannot be written (its folder would sit below a file); the
// request is recorded all the same and nothing is reported.
TEST_F(DockToggles, OpenAtLoginRecordsTheRequestEvenWhenTheSystemRefuses)
{
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    const QString blocker = test::makeTempDir(QStringLiteral("config-blocker")) + QStringLiteral("/not-a-folder");
    ASSERT_TRUE(test::writeFile(blocker, "a file"));
    // Nothing between here and the restore below may leave the test early, so no ASSERT stands
    // there; the changed variable would otherwise reach later tests in this process.
    qputenv("XDG_CONFIG_HOME", blocker.toLocal8Bit());

    EXPECT_NO_THROW(dock()._toggle_autostart());
    // Read while XDG_CONFIG_HOME still points below the file, and kept so that the expectation can
    // wait until the variable is restored.
    const bool enabled = platform::xdg::is_autostart_enabled();
    qputenv("XDG_CONFIG_HOME", previous);

    EXPECT_FALSE(enabled);
    EXPECT_EQ(setting(QStringLiteral("dock_autostart")), QStringLiteral("true"));
}

// ---- always on top -------------------------------------------------------------

struct OnTopRow
{
    const char *name;
    PlatformProfile profile;
    bool in_tray;
    // Whether WindowStaysOnTopHint changes with the toggle. Where it is false, the flag must keep
    // its starting value while the setting and the dock's own state still flip.
    bool flag_follows;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// OnTopRow. A failure then names the row instead of dumping its bytes.
void PrintTo(const OnTopRow &row, std::ostream *os)
{
    *os << row.name;
}

// Notes each hide of the dock and whether it came under the suppression
// that keeps the recovery away.
class HideWatch : public QObject
{
public:
    explicit HideWatch(KestruneDock &dock)
        : m_dock(dock)
    {
        dock.installEventFilter(this);
    }

    int hides = 0;
    int unsuppressed_hides = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide) {
            ++hides;
            // An event filter runs before the dock's own handling, so this reads the suppression
            // as it stands when the hide arrives.
            unsuppressed_hides += m_dock._suppress_hide_restore() ? 0 : 1;
        }
        // Returning false passes the event on; the watch must not change how the dock reacts.
        return false;
    }

private:
    KestruneDock &m_dock;
};

class DockAlwaysOnTop : public DockToggles, public ::testing::WithParamInterface<OnTopRow>
{
};

TEST_P(DockAlwaysOnTop, FlipsStoresAndShowsUnlessInTheTray)
{
    const OnTopRow &row = GetParam();
    const platform::ScopedProfile profile(row.profile);
    KestruneDock &d = dock();
    // The baseline for rows whose flag does not follow, taken before anything is toggled.
    const Qt::WindowFlags at_start = d.windowFlags();
    d.show();
    if (row.in_tray) {
        // Recorded before the hide, so the dock already counts as minimised to the tray when its
        // hide event comes.
        d.set_minimized_to_tray(true);
        d.hide();
    }
    // Installed after the tray row's own hide(), which would otherwise be counted as one of the
    // toggle's.
    HideWatch watch(d);

    // The dock starts with the option off, so the first toggle must return true and the second
    // false. For "mac" the hint reads true, then false; for "linux" it equals the starting flag
    // both times.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        EXPECT_EQ(d.toggle_always_on_top(), on);
        EXPECT_EQ(d.is_always_on_top(), on);
        EXPECT_EQ(setting(QStringLiteral("dock_always_on_top")), on ? QStringLiteral("true") : QStringLiteral("false"));
        const bool flag = d.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        EXPECT_EQ(flag, row.flag_follows ? on : at_start.testFlag(Qt::WindowStaysOnTopHint));
        // A shown dock must be visible again after the flags change, and a dock in the tray must
        // not be brought back by it.
        EXPECT_EQ(d.isVisible(), !row.in_tray);
        // The suppression must end with the toggle, or it would still cover later hides that have
        // nothing to do with it.
        EXPECT_FALSE(d._suppress_hide_restore());
    }
    EXPECT_EQ(watch.unsuppressed_hides, 0) << "a hide outside the suppression would start the recovery";
    if (!row.flag_follows) {
        // Qt hides a visible window when its flags are set, so no hide at all means they were left
        // alone.
        EXPECT_EQ(watch.hides, 0) << "the shown dock's flags were changed";
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, DockAlwaysOnTop,
                         ::testing::Values(OnTopRow{"mac", PlatformProfile::mac, false, true},
                                           OnTopRow{"mac_in_tray", PlatformProfile::mac, true, true},
                                           OnTopRow{"windows", PlatformProfile::windows, false, true},
                                           OnTopRow{"windows_in_tray", PlatformProfile::windows, true, true},
                                           OnTopRow{"linux", PlatformProfile::linux, false, false},
                                           OnTopRow{"linux_in_tray", PlatformProfile::linux, true, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DockToggles, TheMenuFormOfAlwaysOnTopFlipsToo)
{
    dock()._toggle_always_on_top();
    EXPECT_TRUE(dock().is_always_on_top());
    EXPECT_EQ(setting(QStringLiteral("dock_always_on_top")), QStringLiteral("true"));
}

// ---- the show-desktop behaviour ----------------------------------------------

struct WinDStoreRow
{
    const char *name;
    const char *given;
    const char *stored;
};

class DockWinDSetter : public DockToggles, public ::testing::WithParamInterface<WinDStoreRow>
{
};

TEST_P(DockWinDSetter, StoresOneOfTheTwoBehaviours)
{
    const WinDStoreRow &row = GetParam();
    dock().set_win_d_behavior(QString::fromUtf8(row.given));
    EXPECT_EQ(setting(QStringLiteral("win_d_behavior")), QString::fromLatin1(row.stored));
    EXPECT_EQ(dock().win_d_behavior(), QString::fromLatin1(row.stored));

    // The second name does the same.
    set(QStringLiteral("win_d_behavior"), QStringLiteral("unset"));
    // The stored value was overwritten with "unset" just before, so a match can only come from
    // this call and not from the first setter.
    dock()._set_wind_behavior(QString::fromUtf8(row.given));
    EXPECT_EQ(setting(QStringLiteral("win_d_behavior")), QString::fromLatin1(row.stored));
}

// Matching is exact: "switch_to_native " with its trailing space, another case and the empty
// string all store "preserve_virtual".
INSTANTIATE_TEST_SUITE_P(
    Values, DockWinDSetter,
    ::testing::Values(WinDStoreRow{"switch_to_native", "switch_to_native", "switch_to_native"},
                      WinDStoreRow{"preserve_virtual", "preserve_virtual", "preserve_virtual"},
                      WinDStoreRow{"empty", "", "preserve_virtual"},
                      WinDStoreRow{"other_case", "Switch_To_Native", "preserve_virtual"},
                      WinDStoreRow{"padded", "switch_to_native ", "preserve_virtual"},
                      WinDStoreRow{"unknown", "minimise_all", "preserve_virtual"}),
    [](const auto &info) { return std::string(info.param.name); });

// Only the setter limits the value. The getter returns a stored text unchanged, so its callers can
// meet something other than the two known names.
TEST_F(DockToggles, TheBehaviourReadsTheDefaultOrWhateverIsStored)
{
    EXPECT_EQ(dock().win_d_behavior(), QStringLiteral("preserve_virtual"));
    set(QStringLiteral("win_d_behavior"), QStringLiteral("something else"));
    EXPECT_EQ(dock().win_d_behavior(), QStringLiteral("something else"));
}

// ---- the desktop switch without and with a canvas ------------------------------

struct SwitchRow
{
    const char *name;
    // A pointer to member lets both directions run through the same two tests; an operation added
    // here must take no arguments and return void.
    void (KestruneDock::*operation)();
    bool visible_before;
    bool visible_after;
};

class DockDesktopSwitch : public DockToggles, public ::testing::WithParamInterface<SwitchRow>
{
};

// Without a canvas the dock records the new state before it asks for the
// switch, so a listener reads the state it is switching to.
TEST_P(DockDesktopSwitch, WithoutACanvasRecordsTheStateThenEmitsOnce)
{
    const SwitchRow &row = GetParam();
    // Done before the counter is connected, so a signal sent by this preparation is not counted.
    dock().set_virtual_desktop_visibility(row.visible_before);
    const Toggles toggles(dock());

    (dock().*row.operation)();

    EXPECT_EQ(toggles.count, 1);
    EXPECT_EQ(toggles.visible_at_emit, row.visible_after);
    EXPECT_EQ(dock().is_virtual_desktop_visible(), row.visible_after);
}

// With a canvas the switch is the canvas's; the dock emits nothing itself.
TEST_P(DockDesktopSwitch, WithACanvasLeavesTheSwitchToIt)
{
    const SwitchRow &row = GetParam();
    // The canvas brings its own dock, so this test works on canvas.dock() and not on the fixture's
    // dock(). The owner is declared before the counter and therefore outlives it.
    const std::unique_ptr<::KestruneCanvas> canvas_owner = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
    ::KestruneCanvas &canvas = *canvas_owner;
    canvas.show();
    KestruneDock *d = canvas.dock();
    ASSERT_NE(d, nullptr);
    // The canvas was just shown, so only the "to_virtual" row has to leave it first to get its
    // starting state.
    if (!row.visible_before)
        canvas.switch_to_native_desktop();
    const Toggles toggles(*d);

    (d->*row.operation)();

    EXPECT_EQ(toggles.count, 0);
    // The window itself and the dock's record are checked separately, since either could change
    // without the other.
    EXPECT_EQ(canvas.isVisible(), row.visible_after);
    EXPECT_EQ(d->is_virtual_desktop_visible(), row.visible_after);
}

// In each row the state after differs from the state before, so an operation that does nothing
// fails. "to_native" starts at true, and a listener must already read false during the signal.
INSTANTIATE_TEST_SUITE_P(
    Operations, DockDesktopSwitch,
    ::testing::Values(SwitchRow{"to_native", &KestruneDock::switch_to_native_desktop, true, false},
                      SwitchRow{"to_virtual", &KestruneDock::switch_to_virtual_desktop, false, true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrune
