// The canvas's desktop states on a real X server with a real window manager
// (a private Xvfb with openbox): where the canvas and the dock are stacked
// beside an ordinary window, and how the canvas comes back, or gives way to
// the native desktop, when another client iconifies or unmaps it. What the
// window manager did is read back from the server: _NET_CLIENT_LIST_STACKING,
// WM_STATE, _NET_WM_STATE and _NET_ACTIVE_WINDOW.

#include "core/storage/database.h"
#include "platform/linux/x11_connection.h"
#include "base/profile.h"
#include "support/event_wait.h"
#include "support/logs/flight_log.h"
#include "support/test_env.h"
#include "support/x11/x11_client.h"
#include "support/x11/x11_session.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/canvas/shared/desktop_states.h"
#include "ui/desktop/dock/dock.h"
#include "ui/styles/palette.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

namespace kestrune {
namespace {

namespace x11 = platform::native::x11;
using test::wait_until;

using test::ForeignClient;
using test::NORMAL_STATE;

// Works over two X connections: the program's own, used to read the server, and a second one
// through which another client acts on the windows. A case normally calls start(), then
// focused_other_window(), lets things settle, acts, and compares the server's view with the
// widgets' own state.
class X11CanvasStates : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KESTRUNE_REQUIRE_X11_SESSION();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        m_connection = x11::qt_x11_connection();
        // The root of the first screen; active_window() reads its property from this window.
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_dir = test::makeTempDir(QStringLiteral("x11-canvas-states"));
        m_db = std::make_shared<core::DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        // A separate connection to the same display, so its requests reach the window manager as
        // another program's and not as the canvas's own.
        m_other = std::make_unique<ForeignClient>(test::x11_session()->display());
        ASSERT_TRUE(m_other->connected());
    }
    void TearDown() override
    {
        // The canvas goes first, while the database and the other client still exist. This also
        // runs after a failed ASSERT in SetUp, when the pointers may still be null; reset()
        // accepts that. Clearing the theme keeps a picture case's choice from reaching the next
        // test.
        m_canvas.reset();
        m_other.reset();
        ui::styles::set_active_theme(std::nullopt);
    }

    // Builds and shows the canvas as the application does, and waits until
    // the window manager has taken canvas and dock on.
    KestruneCanvas &start()
    {
        m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
        m_canvas->show();
        // Mapping is asynchronous, so show() returning proves nothing about the window manager.
        // EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // that returns a reference.
        EXPECT_TRUE(wait_until([&] {
            const auto order = stacking();
            return contains(order, canvas_id()) && contains(order, dock_id());
        }));
        return *m_canvas;
    }

    // Valid only after start(): windowHandle() is null until the widget has a native window. The
    // same holds for the dock's id below.
    xcb_window_t canvas_id() const { return static_cast<xcb_window_t>(m_canvas->windowHandle()->winId()); }
    xcb_window_t dock_id() const { return static_cast<xcb_window_t>(m_canvas->dock()->windowHandle()->winId()); }

    std::uint32_t atom(const char *name) const { return x11::intern_atoms(m_connection, {name})[0]; }

    std::vector<std::uint32_t> property(xcb_window_t window, const char *name) const
    {
        return test::window_property(window, name);
    }

    // Each call is a snapshot. A condition that waits for a change must call it again inside the
    // lambda, while several checks on one moment should share one result.
    static std::vector<std::uint32_t> stacking() { return test::stacking(); }

    static bool contains(const std::vector<std::uint32_t> &list, std::uint32_t item)
    {
        return std::find(list.begin(), list.end(), item) != list.end();
    }

    static bool below(const std::vector<std::uint32_t> &order, std::uint32_t lower, std::uint32_t upper)
    {
        return test::below(order, lower, upper);
    }

    static std::uint32_t wm_state(xcb_window_t window) { return test::wm_state(window); }

    // _NET_WM_STATE is a list of atoms, so hidden is one entry among possible others and is looked
    // up by its number.
    bool net_hidden(xcb_window_t window) const
    {
        return contains(property(window, "_NET_WM_STATE"), atom("_NET_WM_STATE_HIDDEN"));
    }

    // Gives 0 when the property is empty. No window has that id, so a comparison with a real
    // window simply fails.
    xcb_window_t active_window() const
    {
        const auto active = property(m_root, "_NET_ACTIVE_WINDOW");
        return active.empty() ? 0 : active.front();
    }

    // Shown, not iconified, in the eyes of the window manager.
    bool shown_by_the_window_manager(xcb_window_t window) const
    {
        // Both records must agree: a window with a normal WM_STATE that still carries the hidden
        // atom does not count as shown.
        return wm_state(window) == NORMAL_STATE && !net_hidden(window);
    }

    // Runs the event loop for the span, so late restores show up too.
    static void settle(int ms) { test::run_events_for(ms); }

    // An ordinary window of another application, focused.
    xcb_window_t focused_other_window()
    {
        const xcb_window_t window = m_other->open_window();
        // The window manager can only activate a window it already manages, so the request waits
        // for the window to be listed.
        EXPECT_TRUE(wait_until([&] { return contains(stacking(), window); }));
        m_other->activate(window);
        // Later checks that the focus did not move rest on this window really being active first.
        EXPECT_TRUE(wait_until([&] { return active_window() == window; }));
        return window;
    }

    // Borrowed from Qt, so it is not disconnected here.
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    QString m_dir;
    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<ForeignClient> m_other;
    std::unique_ptr<KestruneCanvas> m_canvas;
};

TEST_F(X11CanvasStates, TheCanvasLiesBelowAnOrdinaryWindowAndTheDockAboveTheCanvas)
{
    KestruneCanvas &canvas = start();
    const xcb_window_t window = focused_other_window();
    // Gives late restacking time to finish before the single snapshot that the next checks share.
    settle(300);

    const auto order = stacking();
    EXPECT_TRUE(below(order, canvas_id(), window));
    EXPECT_TRUE(below(order, canvas_id(), dock_id()));
    EXPECT_FALSE(canvas.dock()->is_always_on_top());
    EXPECT_TRUE(below(order, dock_id(), window)) << "a dock not on top stays in the desktop's layers";

    // The expected order, bottom first, goes from canvas, dock, window to canvas, window, dock:
    // only the dock moves.
    canvas.desktop_states().toggle_dock_always_on_top();
    ASSERT_TRUE(wait_until([&] { return below(stacking(), window, dock_id()); }));
    EXPECT_TRUE(below(stacking(), canvas_id(), window));
    EXPECT_EQ(active_window(), window) << "pinning takes no focus";
}

// Both texts are compared with whole log entries, so they must match what the canvas logs
// character for character.
const QString kRestoring = QStringLiteral("CANVAS|Restoring canvas from unexpected shell hideEvent");
const QString kPreserving = QStringLiteral("WIN_D|Preserving virtual desktop after Win+D (restoring canvas)");

enum class Outcome
{
    // The canvas is brought back and the virtual desktop stays.
    brought_back,
    // The canvas gives way to the native desktop; the dock stays.
    native_desktop,
    // The window manager refuses: a desktop window is not iconified.
    refused,
};

struct OutsideRow
{
    // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char *name;
    // Stored as the win_d_behavior setting before the canvas is built.
    const char *mode;
    // What another client does to the canvas window.
    void (ForeignClient::*act)(xcb_window_t);
    Outcome outcome;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the row type's namespace;
// otherwise failures print the row's raw bytes.
void PrintTo(const OutsideRow &row, std::ostream *os)
{
    *os << row.name;
}

// Uses WithParamInterface because the fixture already derives from Test; TestWithParam would add a
// second Test base.
class X11CanvasOutside : public X11CanvasStates, public ::testing::WithParamInterface<OutsideRow>
{
};

TEST_P(X11CanvasOutside, FollowsTheSettingWithoutTakingTheFocus)
{
    const OutsideRow &row = GetParam();
    m_db->set_setting(QStringLiteral("win_d_behavior"), QString::fromLatin1(row.mode));
    KestruneCanvas &canvas = start();
    const xcb_window_t window = focused_other_window();
    settle(300);
    ASSERT_TRUE(shown_by_the_window_manager(canvas_id()));
    test::FlightLogReader log;

    (m_other.get()->*row.act)(canvas_id());

    switch (row.outcome) {
    case Outcome::brought_back:
        // The log entry shows that the hide was noticed. Without it, the wait for a shown window
        // below could succeed on the state from before the unmap.
        ASSERT_TRUE(wait_until([&] { return log.lines().contains(kPreserving); })) << log.lines().join('\n').toStdString();
        EXPECT_TRUE(log.lines().contains(kRestoring));
        ASSERT_TRUE(wait_until([&] { return shown_by_the_window_manager(canvas_id()); }));
        // Looks again after a pause, so a canvas that returns and then vanishes fails.
        settle(600);
        EXPECT_TRUE(shown_by_the_window_manager(canvas_id()));
        EXPECT_TRUE(canvas.isVisible());
        EXPECT_TRUE(canvas.desktop_states().virtual_desktop_active());
        EXPECT_TRUE(canvas.dock()->isVisible());
        EXPECT_TRUE(below(stacking(), canvas_id(), window)) << "back below the ordinary window";
        EXPECT_TRUE(below(stacking(), canvas_id(), dock_id()));
        break;
    case Outcome::native_desktop:
        // Waits for the program's own switch first, then leaves the server time to follow before
        // its records are read.
        ASSERT_TRUE(wait_until([&] { return !canvas.desktop_states().virtual_desktop_active(); }));
        settle(300);
        EXPECT_FALSE(canvas.isVisible());
        EXPECT_NE(wm_state(canvas_id()), NORMAL_STATE);
        EXPECT_FALSE(contains(stacking(), canvas_id()));
        EXPECT_TRUE(canvas.dock()->isVisible()) << "the native desktop keeps the dock";
        EXPECT_FALSE(canvas.dock()->is_virtual_desktop_visible());
        break;
    case Outcome::refused:
        // Nothing is expected to change, so there is no condition to wait for: wait_until would
        // succeed at once. Only a fixed span gives a wrong reaction time to appear.
        settle(600);
        EXPECT_EQ(wm_state(canvas_id()), NORMAL_STATE);
        EXPECT_FALSE(net_hidden(canvas_id()));
        EXPECT_TRUE(canvas.isVisible());
        EXPECT_TRUE(canvas.desktop_states().virtual_desktop_active());
        EXPECT_FALSE(log.lines().contains(kPreserving));
        break;
    }
    EXPECT_EQ(active_window(), window) << "the ordinary window keeps the focus";
}

// Iconifying is refused under either mode; the setting decides the outcome only when the window is
// unmapped.
INSTANTIATE_TEST_SUITE_P(
    Rows, X11CanvasOutside,
    ::testing::Values(
        OutsideRow{"iconified_preserve_virtual", "preserve_virtual", &ForeignClient::iconify, Outcome::refused},
        OutsideRow{"iconified_switch_to_native", "switch_to_native", &ForeignClient::iconify, Outcome::refused},
        OutsideRow{"unmapped_preserve_virtual", "preserve_virtual", &ForeignClient::unmap, Outcome::brought_back},
        OutsideRow{"unmapped_switch_to_native", "switch_to_native", &ForeignClient::unmap, Outcome::native_desktop}),
    [](const auto &info) { return std::string(info.param.name); });

// Notes that the watched widget was minimised, however briefly.
class MinimiseWitness : public QObject
{
public:
    // Latches: once true, a later restore does not clear it.
    bool minimised = false;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowStateChange)
            minimised = minimised || static_cast<QWidget *>(watched)->isMinimized();
        // Lets the event through, so the dock still handles it and can restore itself.
        return false;
    }
};

TEST_F(X11CanvasStates, AnIconifiedDockComesBackWithoutTheFocus)
{
    KestruneCanvas &canvas = start();
    const xcb_window_t window = focused_other_window();
    settle(300);

    // The dock may be back before a look at the server sees it iconified;
    // its own events tell that it was.
    MinimiseWitness witness;
    // Installed before the request, or a quick minimise and restore could pass unseen.
    canvas.dock()->installEventFilter(&witness);
    m_other->iconify(dock_id());
    ASSERT_TRUE(wait_until([&] { return witness.minimised; })) << "the window manager iconified the dock";
    ASSERT_TRUE(wait_until([&] { return shown_by_the_window_manager(dock_id()); }));
    settle(400);
    EXPECT_TRUE(shown_by_the_window_manager(dock_id()));
    EXPECT_FALSE(canvas.dock()->isMinimized());
    EXPECT_TRUE(below(stacking(), canvas_id(), dock_id()));
    EXPECT_EQ(active_window(), window);
    canvas.dock()->removeEventFilter(&witness);
}

TEST_F(X11CanvasStates, TheTrayKeepsBothWindowsWithdrawn)
{
    KestruneCanvas &canvas = start();
    canvas.desktop_states().minimize_to_tray();
    ASSERT_TRUE(wait_until([&] { return !contains(stacking(), canvas_id()) && !contains(stacking(), dock_id()); }));
    // Here the program withdrew the windows itself, so the restore that follows an outside unmap
    // must not happen; the pause would reveal a late one.
    settle(600);
    EXPECT_FALSE(contains(stacking(), canvas_id()));
    EXPECT_FALSE(contains(stacking(), dock_id()));

    canvas.switch_to_virtual_desktop();
    ASSERT_TRUE(wait_until([&] { return below(stacking(), canvas_id(), dock_id()); }));
    EXPECT_TRUE(shown_by_the_window_manager(canvas_id()));
}

// ---- pictures of the virtual desktop, for a look by eye ----------------------

struct ThemeRow
{
    const char *name;
    const char *theme;
};

void PrintTo(const ThemeRow &row, std::ostream *os)
{
    *os << row.name;
}

class X11CanvasPicture : public X11CanvasStates, public ::testing::WithParamInterface<ThemeRow>
{
};

TEST_P(X11CanvasPicture, CanvasWithItsDock)
{
    const QString folder = qEnvironmentVariable("KESTRUNE_SHOTS_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "set KESTRUNE_SHOTS_DIR to keep the pictures";
    // Set before start(), so the canvas and dock are built under this theme.
    ui::styles::set_active_theme(QString::fromLatin1(GetParam().theme));
    KestruneCanvas &canvas = start();
    settle(500);
    // Renders the widget itself, not the screen. The dock is a window of its own and is missing
    // from this image, so it is painted in below.
    QImage shot = canvas.grab().toImage();
    ui::KestruneDock &dock = *canvas.dock();
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&shot);
        // Both positions are in screen coordinates; the difference is the place within the canvas.
        // With the canvas at (100, 50) and the dock at (400, 58), the dock is drawn at (300, 8).
        painter.drawPixmap(dock.geometry().topLeft() - canvas.geometry().topLeft(), dock.grab());
    }
    // The glass row writes canvas_with_dock_glass.png. The folder must already exist, since save()
    // does not create it and the check would fail.
    EXPECT_TRUE(shot.save(QDir(folder).filePath(QStringLiteral("canvas_with_dock_%1.png")
                                                    .arg(QString::fromLatin1(GetParam().name)))));
}

INSTANTIATE_TEST_SUITE_P(Themes, X11CanvasPicture,
                         ::testing::Values(ThemeRow{"glass", "liquid_glass"}, ThemeRow{"mica_dark", "mica_dark"}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrune
