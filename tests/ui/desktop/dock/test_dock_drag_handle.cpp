// The grip at the left of the dock's bar: its look, its lock look, the drag
// it hands to the dock it sits in, and the dock's menu it opens.

#include "ui/desktop/dock/dock_drag_handle.h"
#include "ui/desktop/dock/dock_drag_stage.h"
#include "ui/styles/palette.h"

#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTimer>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

// Checks the dock's handle at three levels. A bare handle is built first and inspected for its
// layout, pixels and cursors. The handle inside a real dock then gets mouse events, and the
// outcome is read from the dock: its drag flag, its position, the stored settings and the override
// cursor. The mouse helpers return whether the handle took the event, which separates "consumed
// but did nothing" from "passed on". Points are global and taken before a drag, because the handle
// travels with the dock.
class DockDragHandleTest : public test::DockDragStage
{
protected:
    ui::DockDragHandle &handle_of(ui::KestruneDock &dock)
    {
        EXPECT_TRUE(dock.brand_handle());
        return *dock.brand_handle();
    }
    // A point on the grip, in global coordinates.
    static QPoint on_grip(const ui::DockDragHandle &handle) { return handle.mapToGlobal(QPoint(6, 16)); }
};

TEST_F(DockDragHandleTest, GripAndMonogramSideBySideOnAFixed32PixelStrip)
{
    ui::DockDragHandle handle;
    EXPECT_EQ(handle.height(), 32);
    EXPECT_EQ(handle.minimumHeight(), 32);
    EXPECT_EQ(handle.maximumHeight(), 32);
    EXPECT_EQ(handle.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(handle.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);

    auto *layout = qobject_cast<QHBoxLayout *>(handle.layout());
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->contentsMargins(), QMargins(4, 2, 4, 2));
    EXPECT_EQ(layout->spacing(), 6);
    EXPECT_EQ(layout->alignment(), Qt::AlignCenter);
    ASSERT_EQ(layout->count(), 2);
    EXPECT_EQ(layout->itemAt(0)->widget(), handle.grip_lbl());
    EXPECT_EQ(layout->itemAt(1)->widget(), handle.logo_lbl());

    const QPixmap grip = handle.grip_lbl()->pixmap();
    EXPECT_EQ(grip.deviceIndependentSize(), QSizeF(13, 13));
    // At ratio 1 one image pixel is one layout unit, so the pixel lookups below can index the 13 x
    // 13 image directly.
    EXPECT_EQ(grip.devicePixelRatio(), 1.0);
    EXPECT_EQ(handle.logo_lbl()->pixmap().deviceIndependentSize(), QSizeF(24, 24));
    // Margins, the grip, the spacing and the monogram.
    EXPECT_EQ(handle.sizeHint().width(), 4 + 13 + 6 + 24 + 4);

    // The grip is six dots of the grey in two columns of three: the centre
    // of each dot is that grey, the gap between the columns is empty.
    const QImage dots = grip.toImage().convertToFormat(QImage::Format_ARGB32);
    // Dot centres are given on a 24-unit grid and scaled to 13 pixels, with int() cutting the
    // fraction. Columns 8 and 16 become pixels 4 and 8 (4.33 and 8.67); rows 6, 12 and 18 become
    // 3, 6 and 9. The gap at 12 becomes column 6.
    for (const double vy : {6.0, 12.0, 18.0}) {
        for (const double vx : {8.0, 16.0}) {
            const QColor colour = dots.pixelColor(int(vx * 13 / 24), int(vy * 13 / 24));
            EXPECT_GT(colour.alpha(), 0) << vx << "," << vy;
            // Rebuilding the colour from red, green and blue leaves alpha out, so a dot pixel that
            // is only partly covered still compares equal to the grey.
            EXPECT_EQ(QColor(colour.red(), colour.green(), colour.blue()), QColor(0x9C, 0xA3, 0xAF));
        }
        EXPECT_EQ(dots.pixelColor(int(12.0 * 13 / 24), int(vy * 13 / 24)).alpha(), 0);
    }

    for (QWidget *widget : {static_cast<QWidget *>(&handle), static_cast<QWidget *>(handle.grip_lbl()),
                            static_cast<QWidget *>(handle.logo_lbl())}) {
        EXPECT_EQ(widget->styleSheet(), QStringLiteral("background: transparent; border: none;"));
        EXPECT_EQ(widget->cursor().shape(), Qt::SizeAllCursor) << "before any set_locked";
    }
    // With this policy Qt emits customContextMenuRequested instead of calling the widget's
    // contextMenuEvent().
    EXPECT_EQ(handle.contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_TRUE(handle.toolTip().isEmpty());
    // Without tracking, Qt delivers move events only while a button is held, so plain hovering
    // sends the handle none.
    EXPECT_FALSE(handle.hasMouseTracking());
}

TEST_F(DockDragHandleTest, LockShowsTheArrowOnHandleAndBothLabels)
{
    const struct
    {
        // The rows run in order on one handle: lock from the initial state, unlock, then lock
        // again, so the change is checked in both directions.
        bool locked;
        Qt::CursorShape shape;
    } cases[] = {{true, Qt::ArrowCursor}, {false, Qt::SizeAllCursor}, {true, Qt::ArrowCursor}};
    ui::DockDragHandle handle;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locked ? "locked" : "unlocked");
        handle.set_locked(c.locked);
        EXPECT_EQ(handle.cursor().shape(), c.shape);
        // A label with a cursor of its own does not follow its parent's, so a lock that changed
        // the handle alone would leave the move cursor over most of the strip.
        EXPECT_EQ(handle.grip_lbl()->cursor().shape(), c.shape);
        EXPECT_EQ(handle.logo_lbl()->cursor().shape(), c.shape);
        EXPECT_FALSE(handle.grip_lbl()->pixmap().isNull());
        EXPECT_FALSE(handle.logo_lbl()->pixmap().isNull());
        EXPECT_TRUE(handle.toolTip().isEmpty());
    }
}

TEST_F(DockDragHandleTest, FindsTheDockUpTheParentChainAcrossOwnedWindows)
{
    ui::KestruneDock &d = dock();
    EXPECT_EQ(handle_of(d)._find_top_dock(), &d);

    // A dialog is a window of its own, yet its parentWidget() is still the dock. A search that
    // stopped at window() would end at the dialog and miss it. Being on the stack, the dialog goes
    // before the dock does and takes the inner widgets with it.
    QDialog owned(&d);
    auto *inner = new QWidget(&owned);
    auto *in_dialog = new ui::DockDragHandle(inner);
    EXPECT_EQ(in_dialog->_find_top_dock(), &d);

    ui::DockDragHandle orphan;
    EXPECT_EQ(orphan._find_top_dock(), nullptr);
    QWidget plain;
    auto *in_plain = new ui::DockDragHandle(&plain);
    EXPECT_EQ(in_plain->_find_top_dock(), nullptr);
}

TEST_F(DockDragHandleTest, LeftPressMoveAndReleaseDragTheDock)
{
    set(QStringLiteral("dock_pos_x"), QStringLiteral("300"));
    set(QStringLiteral("dock_pos_y"), QStringLiteral("200"));
    ui::KestruneDock &d = unlocked_dock();
    ui::DockDragHandle &h = handle_of(d);
    const QPoint start = on_grip(h);

    EXPECT_TRUE(press(&h, start));
    EXPECT_TRUE(d._is_dragging());
    EXPECT_EQ(d._drag_start_global(), start);
    EXPECT_EQ(override_shape(), Qt::SizeAllCursor);
    EXPECT_TRUE(move_to(&h, start + QPoint(120, 80)));
    // The dock moves by the pointer's whole distance, threshold included: 300 + 120 and 200 + 80.
    // That is far enough from the centre for the release to store the place instead of snapping.
    EXPECT_EQ(d.pos(), QPoint(420, 280));
    EXPECT_TRUE(release(&h, start + QPoint(120, 80)));
    EXPECT_FALSE(d._is_dragging());
    EXPECT_EQ(setting(QStringLiteral("dock_pos_x")), QStringLiteral("420"));
    EXPECT_EQ(setting(QStringLiteral("dock_pos_y")), QStringLiteral("280"));
    EXPECT_EQ(pop_override_cursors(), 0);
}

TEST_F(DockDragHandleTest, LockedDockTakesTheLeftPressAndDoesNothing)
{
    ui::KestruneDock &d = dock();
    ASSERT_TRUE(d.is_lock_center_enabled());
    ui::DockDragHandle &h = handle_of(d);
    EXPECT_EQ(h.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(h.grip_lbl()->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(h.logo_lbl()->cursor().shape(), Qt::ArrowCursor);
    const QPoint before = d.pos();
    const QPoint start = on_grip(h);

    // Taking the press depends on a dock being found, not on a drag starting; compare the handle
    // outside a dock, which lets the same press through.
    EXPECT_TRUE(press(&h, start)) << "the press is consumed";
    EXPECT_FALSE(d._is_dragging());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // With no drag under way the moves and the release are not the
    // handle's: they pass on.
    EXPECT_FALSE(move_to(&h, start + QPoint(100, 100)));
    EXPECT_FALSE(release(&h, start + QPoint(100, 100)));
    EXPECT_EQ(d.pos(), before);
}

TEST_F(DockDragHandleTest, OtherButtonsPassOnButAnyReleaseEndsADrag)
{
    set(QStringLiteral("dock_pos_x"), QStringLiteral("300"));
    set(QStringLiteral("dock_pos_y"), QStringLiteral("200"));
    ui::KestruneDock &d = unlocked_dock();
    ui::DockDragHandle &h = handle_of(d);
    const QPoint start = on_grip(h);

    EXPECT_FALSE(press(&h, start, Qt::RightButton));
    EXPECT_FALSE(d._is_dragging());
    EXPECT_FALSE(release(&h, start, Qt::RightButton));

    press(&h, start);
    move_to(&h, start + QPoint(60, 0));
    // The result follows the drag, not the button: the right release above had no drag to end and
    // passed on, while this middle release ends one and is taken.
    EXPECT_TRUE(release(&h, start + QPoint(60, 0), Qt::MiddleButton));
    EXPECT_FALSE(d._is_dragging());
    EXPECT_EQ(d.pos(), QPoint(360, 200));
    EXPECT_EQ(pop_override_cursors(), 0);
}

TEST_F(DockDragHandleTest, HandleOutsideADockIsAnInertPicture)
{
    QWidget host;
    host.setGeometry(100, 100, 200, 60);
    auto *h = new ui::DockDragHandle(&host);
    const QPoint start = on_grip(*h);
    EXPECT_FALSE(press(h, start));
    EXPECT_FALSE(move_to(h, start + QPoint(40, 40)));
    EXPECT_FALSE(release(h, start + QPoint(40, 40)));
    EXPECT_EQ(host.pos(), QPoint(100, 100));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    h->_show_context_menu(QPoint(5, 5));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(DockDragHandleTest, ContextRequestOnTheHandleOrItsLabelsOpensTheDocksMenuAtTheClick)
{
    ui::KestruneDock &d = dock();
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    ui::DockDragHandle &h = handle_of(d);
    // The monogram starts 4 + 13 + 6 = 23 pixels into the handle, so a click at its x of 3 is x 26
    // of the handle. Using the label's own x as the handle's would open the menu 23 pixels too far
    // left.
    for (QWidget *target : {static_cast<QWidget *>(&h), static_cast<QWidget *>(h.logo_lbl())}) {
        SCOPED_TRACE(target == &h ? "handle" : "monogram");
        const QPoint local(3, 5);
        const QPoint global = target->mapToGlobal(local);
        bool shown = false;
        QPoint shown_at;
        // The menu runs its own loop; look at it from inside and close it.
        QTimer probe;
        probe.setInterval(20);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                shown = true;
                shown_at = menu->pos();
                menu->close();
            }
        });
        // Must run before the event is sent: a menu opened with exec() blocks inside sendEvent(),
        // and only the timer firing in that loop can close it.
        probe.start();
        QContextMenuEvent event(QContextMenuEvent::Mouse, local, global);
        QApplication::sendEvent(target, &event);
        // A menu run with exec() has come and gone by now; one opened with
        // popup(), or a moment later, is caught while the wait lasts.
        static_cast<void>(QTest::qWaitFor([&] { return shown; }, 1000));
        probe.stop();
        ASSERT_TRUE(shown) << "the dock's context menu shows";
        // Only x is compared, since QMenu may shift itself vertically to fit on the screen.
        EXPECT_EQ(shown_at.x(), global.x()) << "the menu opens at the click's x";
    }
}

// Pictures of the handle for a person to look at: set KESTRUNE_SHOTS to a
// folder. The handle is transparent, so it is drawn over the dock's bar.
TEST_F(DockDragHandleTest, KeepsItsSizeOnEveryThemeAndDrawsPicturesOfIt)
{
    const QString shots = qEnvironmentVariable("KESTRUNE_SHOTS");
    for (const QString &theme : {QStringLiteral("liquid_glass"), QStringLiteral("mica_dark")}) {
        SCOPED_TRACE(theme.toStdString());
        set(QStringLiteral("dock_theme"), theme);
        // Drops the dock of the previous round so that dock() builds one after the theme is
        // stored. References into the old dock end here, which is why d and h are taken anew in
        // the loop.
        m_dock.reset();
        ui::KestruneDock &d = dock();
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        ui::DockDragHandle &h = handle_of(d);
        EXPECT_EQ(h.height(), 32);
        // The same sum as the size hint: 4 + 13 + 6 + 24 + 4.
        EXPECT_EQ(h.width(), 51);
        const QImage alone = h.grab().toImage();
        // The handle with 8 pixels of bar on each side, 67 x 48 for a 51 x 32 handle.
        const QRect on_bar(h.mapTo(&d, QPoint(0, 0)) - QPoint(8, 8), h.size() + QSize(16, 16));
        QImage bar(d.grab(on_bar).toImage().size(), QImage::Format_ARGB32);
        bar.fill(QColor(0x1E, 0x29, 0x3B));
        {
            // The inner block ends the painter before the image is scaled and saved.
            QPainter painter(&bar);
            painter.drawImage(0, 0, d.grab(on_bar).toImage());
        }
        // With the variable unset nothing is written, but the size checks and the drawing above
        // have still run for both themes.
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            EXPECT_TRUE(alone.save(shots + QStringLiteral("/drag_handle_%1.png").arg(theme)));
            EXPECT_TRUE(bar.scaled(bar.size() * 4).save(shots + QStringLiteral("/drag_handle_on_bar_%1.png").arg(theme)));
        }
    }
}

} // namespace
} // namespace kestrune
