// The canvas window fitted to the primary screen, through a made-up screen
// source: resolution changes, changes of the available area alone, a new
// primary screen, and the height of the icon area.

#include "core/storage/database.h"
#include "support/deferred_calls.h"
#include "support/event_wait.h"
#include "support/test_env.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/canvas/shared/desktop_states.h"
#include "ui/desktop/screens.h"
#include "ui/desktop/canvas/shared/canvas_toast.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPointer>
#include <QResizeEvent>

#include <memory>
#include <ostream>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using core::DatabaseManager;
using ui::desktop::CanvasScreens;

// A screen as the canvas sees one: two geometries and their signals.
class FakeScreen : public QObject
{
    Q_OBJECT

public:
    FakeScreen(QRect full, QRect available) : m_full(full), m_available(available) {}

    QRect full() const { return m_full; }
    QRect available() const { return m_available; }

    // Stores both geometries first and then emits one signal for each that differs, so equal
    // arguments emit nothing and a change of the available area alone emits
    // availableGeometryChanged only.
    void change(QRect full, QRect available)
    {
        // The comparisons have to come before the members are overwritten. Both members are then
        // set before the first signal, so a slot of geometryChanged that reads the available area
        // already gets the new one.
        const bool full_changed = full != m_full;
        const bool available_changed = available != m_available;
        m_full = full;
        m_available = available;
        if (full_changed)
            Q_EMIT geometryChanged(full);
        if (available_changed)
            Q_EMIT availableGeometryChanged(available);
    }

    // Changes the geometry without a signal, as a display that went
    // unreported; only a fit of the canvas's own accord notices it.
    void change_silently(QRect full)
    {
        m_full = full;
        m_available = full;
    }

    // receivers() is a protected member of QObject, so the count has to be taken inside the class.
    // It covers every connection to the signal, whoever made it, which is why the cases compare
    // counts instead of expecting a fixed number.
    int geometry_listeners() const { return receivers(SIGNAL(geometryChanged(QRect))); }
    int available_listeners() const { return receivers(SIGNAL(availableGeometryChanged(QRect))); }

Q_SIGNALS:
    void geometryChanged(const QRect &geometry);
    void availableGeometryChanged(const QRect &geometry);

private:
    QRect m_full;
    QRect m_available;
};

class FakeScreens : public CanvasScreens
{
    Q_OBJECT

public:
    // Becomes null by itself when the screen is destroyed. Some cases make a local screen primary,
    // and it goes before TearDown() destroys the canvas; primary() then gives null and not a
    // dangling pointer.
    QPointer<FakeScreen> primary_screen;

    QObject *primary() const override { return primary_screen.data(); }
    QRect geometry(const QObject *screen) const override
    {
        // The cast gives null for a null pointer as well as for an object of another class, and
        // both are answered with an empty rectangle.
        const auto *fake = qobject_cast<const FakeScreen *>(screen);
        return fake ? fake->full() : QRect();
    }
    QRect available_geometry(const QObject *screen) const override
    {
        const auto *fake = qobject_cast<const FakeScreen *>(screen);
        return fake ? fake->available() : QRect();
    }

    // Read while the canvas is being built, so a case that wants it false sets it before build().
    bool application = true;
    bool has_application() const override { return application; }

    void make_primary(FakeScreen *screen)
    {
        // Set before the signal goes out, so a slot that asks primary() gets the new screen. The
        // signal is emitted even when the screen is already the primary one, which lets a case
        // announce the same screen twice.
        primary_screen = screen;
        Q_EMIT primary_changed(screen);
    }

    int primary_listeners() const { return receivers(SIGNAL(primary_changed(QObject *))); }
};

// Counts the canvas's resizes.
class ResizeCounter : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            ++count;
        // False passes the event on, so the canvas still handles the resize that was counted.
        return false;
    }
};

const QRect kLaptop(0, 0, 1280, 800);
// 25 pixels are taken at the top and 75 at the bottom: the area ends at 25 + 700 = 725 on a screen
// 800 high.
const QRect kLaptopAvailable(0, 25, 1280, 700);

// Installs the fake screen source before any canvas exists. A case can still alter the screen or
// the source before it calls build(), which makes the canvas and its first fit.
class CanvasWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = test::makeTempDir(QStringLiteral("canvas-window"));
        m_db = std::make_shared<DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        m_screens->primary_screen = &m_screen;
        ui::desktop::set_canvas_screens(m_screens);
    }
    void TearDown() override
    {
        // The canvas goes while its screens, the event filter and the installed source still
        // exist; the source is taken out only afterwards.
        m_canvas.reset();
        ui::desktop::set_canvas_screens(nullptr);
    }

    KestruneCanvas &build()
    {
        m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
        // Installed after the canvas is built, so the resizes of the first fit are not counted.
        m_canvas->installEventFilter(&m_resizes);
        return *m_canvas;
    }

    // A wallpaper picture, so that a paint leaves a scaled pixmap behind.
    void use_picture_wallpaper(KestruneCanvas &canvas)
    {
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        const QString path = m_dir + QStringLiteral("/wall.png");
        ASSERT_TRUE(picture.save(path));
        canvas.pickers()._apply_wallpaper(QStringLiteral("IMAGE"), path, false);
        // Each round paints again, because the pixmap is made by a paint and the picture may
        // become ready only after some events have run.
        ASSERT_TRUE(test::run_events_until([&] {
            canvas.repaint();
            return !canvas.painter().cached_pixmap().isNull();
        }));
    }

    QString m_dir;
    std::shared_ptr<DatabaseManager> m_db;
    FakeScreen m_screen{kLaptop, kLaptopAvailable};
    std::shared_ptr<FakeScreens> m_screens = std::make_shared<FakeScreens>();
    ResizeCounter m_resizes;
    // Declared last, so that it would be destroyed before the screens and the counter even without
    // TearDown().
    std::unique_ptr<KestruneCanvas> m_canvas;
};

TEST_F(CanvasWindow, CoversTheFullGeometryOfThePrimaryScreen)
{
    KestruneCanvas &canvas = build();
    EXPECT_EQ(canvas.geometry(), kLaptop) << "the full geometry, not the available one";
    EXPECT_EQ(canvas.windowFlags(), Qt::Window | Qt::FramelessWindowHint);
    EXPECT_TRUE(canvas.testAttribute(Qt::WA_OpaquePaintEvent));
}

TEST_F(CanvasWindow, AResolutionChangeResizesOnceOnTheNextTurn)
{
    KestruneCanvas &canvas = build();
    canvas.show();
    use_picture_wallpaper(canvas);
    canvas.show_toast(QStringLiteral("Title"), QStringLiteral("Text"));
    ui::desktop::KestruneToast &toast = *canvas.toasts().widget();
    ASSERT_TRUE(toast.isVisible());
    // Drops the resizes caused by showing the canvas, so that only those of the resolution change
    // are left to count.
    m_resizes.count = 0;

    const QRect bigger(0, 0, 1600, 900);
    m_screen.change(bigger, QRect(0, 25, 1600, 820));
    EXPECT_EQ(canvas.geometry(), kLaptop) << "not inside the screen's signal";
    test::run_events_for(10);

    EXPECT_EQ(canvas.geometry(), bigger);
    EXPECT_EQ(m_resizes.count, 1) << "two signals queue two fits; the second finds nothing to do";
    // Either outcome is right: no paint has come since the fit and the pixmap is null, or one has
    // and the pixmap was made anew for 1600 x 900.
    EXPECT_TRUE(canvas.painter().cached_pixmap().isNull() || canvas.painter().cached_pixmap().size() == bigger.size())
        << "the wallpaper scaled for the old size is dropped";
    const ui::KestruneDock &dock = *canvas.dock();
    // A dock 600 wide would stand at (1600 - 600) / 2 = 500. The lower limit of 10 takes over once
    // the dock is wider than 1580.
    EXPECT_EQ(dock.x(), std::max(10, (1600 - dock.width()) / 2)) << "the dock is centred on the new screen";
    EXPECT_EQ(dock.y(), 25 + ui::_menu_bar_gap());
    // The toast keeps 28 pixels from the right edge, so one 300 wide would stand at 1272, and it
    // never goes left of 12.
    EXPECT_EQ(toast.x(), std::max(12, 1600 - toast.width() - 28));
    // 845 is the lower edge of the new available area, 25 + 820. A toast 100 high would stand at
    // 845 - 100 - 28 = 717.
    EXPECT_EQ(toast.y(), std::max(60, 845 - toast.height() - 28)) << "above the bottom of the icon area";
}

TEST_F(CanvasWindow, AHiddenToastIsLeftWhereItIs)
{
    KestruneCanvas &canvas = build();
    canvas.show_toast(QStringLiteral("Title"), QStringLiteral("Text"));
    canvas.toasts().widget()->hide();
    // Taken after hide(), so the comparison covers the screen change alone.
    const QPoint before = canvas.toasts().widget()->pos();
    m_screen.change(QRect(0, 0, 1600, 900), QRect(0, 0, 1600, 900));
    test::run_events_for(10);
    EXPECT_EQ(canvas.toasts().widget()->pos(), before);
}

TEST_F(CanvasWindow, AChangeOfTheAvailableAreaAloneResizesNothing)
{
    KestruneCanvas &canvas = build();
    canvas.show();
    m_resizes.count = 0;
    EXPECT_EQ(canvas._icon_area_height(), 725);

    // The system dock at the bottom grows.
    m_screen.change(kLaptop, QRect(0, 25, 1280, 640));
    test::run_events_for(10);

    EXPECT_EQ(m_resizes.count, 0);
    EXPECT_EQ(canvas.geometry(), kLaptop);
    // The lower edge moved from 25 + 700 to 25 + 640. The full geometry passed is the old one, so
    // only the signal for the available area was emitted, and the new height is there without a
    // resize.
    EXPECT_EQ(canvas._icon_area_height(), 665);
}

TEST_F(CanvasWindow, ASecondSetUpConnectsNothingTwice)
{
    KestruneCanvas &canvas = build();
    ASSERT_TRUE(canvas.window_fit().screen_signals_connected());
    // The counts after build() are the reference. The canvas need not be the only listener, so the
    // checks below ask for at least one and then for no growth.
    const int primary = m_screens->primary_listeners();
    const int geometry = m_screen.geometry_listeners();
    const int available = m_screen.available_listeners();
    EXPECT_GE(geometry, 1);
    EXPECT_GE(available, 1);

    canvas.window_fit().configure_window();

    EXPECT_EQ(m_screens->primary_listeners(), primary);
    EXPECT_EQ(m_screen.geometry_listeners(), geometry);
    EXPECT_EQ(m_screen.available_listeners(), available);
    EXPECT_EQ(canvas.window_fit().watched_screens().size(), 1);
}

TEST_F(CanvasWindow, ANewPrimaryScreenIsWatchedOnceAndTakenOver)
{
    KestruneCanvas &canvas = build();
    // Placed to the right of the first screen, so the fit has to take over the position as well as
    // the size.
    FakeScreen second(QRect(1280, 0, 1920, 1080), QRect(1280, 0, 1920, 1040));

    m_screens->make_primary(&second);
    test::run_events_for(10);
    // The dock watches the primary screen too, so the count is taken after
    // the first change and must not grow with the second.
    const int listeners = second.geometry_listeners();
    EXPECT_GE(listeners, 1);
    // Announces the same screen again; a second connection to it would show as a higher listener
    // count.
    m_screens->make_primary(&second);
    test::run_events_for(10);

    EXPECT_EQ(canvas.geometry(), second.full());
    EXPECT_EQ(canvas.window_fit().watched_screens().size(), 2);
    EXPECT_EQ(second.geometry_listeners(), listeners);

    // The former primary stays watched; its changes cause fits that take
    // the current primary screen.
    m_screen.change(QRect(0, 0, 1024, 768), QRect(0, 0, 1024, 768));
    test::run_events_for(10);
    EXPECT_EQ(canvas.geometry(), second.full());
}

TEST_F(CanvasWindow, WithoutAPrimaryScreenTheGeometryStays)
{
    KestruneCanvas &canvas = build();
    // With no primary screen the source answers with empty rectangles, which must not shrink the
    // canvas.
    m_screens->make_primary(nullptr);
    test::run_events_for(10);
    EXPECT_EQ(canvas.geometry(), kLaptop);
    // Without an available area nothing cuts the icon area short, so it takes all 800 pixels of
    // the canvas and not the 725 of the laptop screen.
    EXPECT_EQ(canvas._icon_area_height(), kLaptop.height());
}

TEST_F(CanvasWindow, AScreenWithoutSizeIsNotFollowed)
{
    KestruneCanvas &canvas = build();
    // One side of zero is enough: QRect::isEmpty() is true here, while isNull() is false because
    // the height is 800.
    m_screen.change(QRect(0, 0, 0, 800), QRect(0, 0, 0, 800));
    test::run_events_for(10);
    EXPECT_EQ(canvas.geometry(), kLaptop);
}

TEST_F(CanvasWindow, WithoutAnApplicationTheCanvasIsFittedOnceAndWatchesNothing)
{
    // Has to come before build(), since the signals are connected while the canvas is built.
    m_screens->application = false;
    KestruneCanvas &canvas = build();
    EXPECT_EQ(canvas.geometry(), kLaptop);
    EXPECT_FALSE(canvas.window_fit().screen_signals_connected());
    EXPECT_TRUE(canvas.window_fit().watched_screens().isEmpty());
    EXPECT_EQ(m_screens->primary_listeners(), 0);
}

TEST_F(CanvasWindow, ARemovedScreenIsForgotten)
{
    KestruneCanvas &canvas = build();
    auto second = std::make_unique<FakeScreen>(QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1080));
    m_screens->make_primary(second.get());
    // Checked without running events: the new screen is watched as soon as primary_changed has
    // been emitted.
    ASSERT_EQ(canvas.window_fit().watched_screens().size(), 2);
    // Put back without a signal and before the second screen is destroyed, so that a fit running
    // later finds a living primary screen.
    m_screens->primary_screen = &m_screen;
    second.reset();
    EXPECT_EQ(canvas.window_fit().watched_screens().size(), 1);
    test::run_events_for(10);
    EXPECT_EQ(canvas.geometry(), kLaptop) << "fitted to the primary screen left";
}

// A show pins the canvas again after 0, 1500 and 4000 ms, and every pin
// fits it to the screen: a display change that no signal reported is
// caught up by the next of them.
TEST_F(CanvasWindow, AShowPinsAgainAfterTheWindowManagerHasSettled)
{
    const QString pin = QStringLiteral("canvas pin");
    KestruneCanvas &canvas = build();
    test::DeferredCalls later;
    // Set before show(), so that the pins are collected here and run when the case asks for them,
    // without waiting for real time.
    canvas._set_deferred_runner(later.runner());
    canvas.show();
    EXPECT_EQ(later.delays(pin), (QList<int>{0, 1500, 4000}));
    // The immediate pin is used up first, so that it cannot be the one that notices the silent
    // change below.
    EXPECT_EQ(later.run(pin, 0), 1);

    const QRect second(0, 0, 1440, 900);
    m_screen.change_silently(second);
    // Gives anything still queued its chance to run, so the unchanged geometry shows that the fit
    // really comes from the next pin.
    QCoreApplication::processEvents();
    EXPECT_EQ(canvas.geometry(), kLaptop) << "no signal told of the change";
    ASSERT_EQ(later.run(pin, 1500), 1);
    EXPECT_TRUE(test::run_events_until([&] { return canvas.geometry() == second; }, 60000))
        << "caught up by the pin after 1500 ms";

    const QRect third(0, 0, 1680, 1050);
    m_screen.change_silently(third);
    ASSERT_EQ(later.run(pin, 4000), 1);
    EXPECT_TRUE(test::run_events_until([&] { return canvas.geometry() == third; }, 60000))
        << "caught up by the pin after 4000 ms";
    EXPECT_TRUE(later.delays(pin).isEmpty()) << "the pins make no pins";
}

TEST_F(CanvasWindow, TheSwitchToTheVirtualDesktopFitsBeforeItShows)
{
    KestruneCanvas &canvas = build();
    // The canvas has to be hidden first, so that the switch below makes it visible and reports
    // that.
    canvas.desktop_states().minimize_to_tray();
    const QRect second(0, 0, 1440, 900);
    m_screen.change_silently(second);
    // A null rectangle stands for "not shown yet", so only the first report of visibility is kept.
    QRect shown_at;
    // The geometry is read inside the signal: a fit made after it would leave the old 1280 x 800
    // here.
    QObject::connect(&canvas, &KestruneCanvas::desktop_visibility_changed,
                     [&](bool visible) { if (visible && shown_at.isNull()) shown_at = canvas.geometry(); });

    canvas.switch_to_virtual_desktop();

    EXPECT_EQ(shown_at, second);
}

// ---- the icon area's height ---------------------------------------------------

struct IconAreaRow
{
    const char *name;
    QRect full;
    QRect available;
    int expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in messages in
// place of its raw bytes.
void PrintTo(const IconAreaRow &row, std::ostream *os)
{
    *os << row.name;
}

class CanvasIconArea : public CanvasWindow, public ::testing::WithParamInterface<IconAreaRow>
{
};

TEST_P(CanvasIconArea, EndsAtTheLowerEdgeOfTheAvailableArea)
{
    const IconAreaRow &row = GetParam();
    // Done before build(), so the very first fit already sees the row's geometries and no events
    // have to run.
    m_screen.change(row.full, row.available);
    KestruneCanvas &canvas = build();
    ASSERT_EQ(canvas.geometry(), row.full);
    EXPECT_EQ(canvas._icon_area_height(), row.expected);
}

// The expected height is the lower edge of the available area minus the top of the canvas, kept
// between 0 and the canvas height. A lower edge at 900 is cut to 800; one at 800 under a canvas
// starting at 1000 gives -200 and so 0; a screen starting at 200 gives 200 + 760 - 200 = 760.
INSTANTIATE_TEST_SUITE_P(
    Rows, CanvasIconArea,
    ::testing::Values(
        // The menu bar at the top is not taken off.
        IconAreaRow{"dock_at_the_bottom", kLaptop, kLaptopAvailable, 725},
        IconAreaRow{"whole_screen_available", kLaptop, kLaptop, 800},
        IconAreaRow{"available_reaches_below", kLaptop, QRect(0, 0, 1280, 900), 800},
        IconAreaRow{"canvas_below_the_available_area", QRect(0, 1000, 1280, 800), QRect(0, 0, 1280, 800), 0},
        IconAreaRow{"screen_not_at_the_origin", QRect(0, 200, 1280, 800), QRect(0, 200, 1280, 760), 760}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrune

#include "test_canvas_window.moc"
