// The canvas's rubber band on a real X server with openbox, drawn with the
// real pointer, before and after a dialog of the canvas has been open: what
// the server shows over the band's area must be what the canvas's widgets
// paint afresh there (the wallpaper, the icons and fence inside the band,
// the band over them), in every step of a drag that grows the band and
// shrinks it again. A dialog that made the canvas's children native windows
// of their own left a band that smeared, hid or never showed.

#include "base/profile.h"
#include "platform/linux/compositor.h"
#include "support/doubles/paint_counter.h"
#include "support/event_wait.h"
#include "support/shots.h"
#include "support/x11/x11_client.h"
#include "support/x11/x11_session.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/canvas/adding/item_pickers.h"
#include "ui/desktop/canvas/items/selection_band.h"
#include "ui/desktop/fence/fence.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/desktop/session/desktop_session.h"
#include "ui/styles/palette.h"
#include "x11/colour_desktop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QProcess>
#include <QRubberBand>
#include <QScreen>
#include <QStandardPaths>
#include <QWindow>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace kestrune {
namespace {

using test::wait_until;
using ui::desktop::DesktopFenceWidget;
using ui::desktop::SelectionBand;

constexpr std::uint32_t XK_Escape = 0xff1b;

// The wallpaper the desk is painted with (colour_desktop.h).
constexpr QRgb kWallpaper = 0xFF202020;

// Presses Escape through the server as soon as a dialog window becomes
// active: the user closing it from inside its modal loop.
class EscapeOnDialog : public QObject
{
public:
    EscapeOnDialog()
        : m_keyboard(test::x11_session()->display())
    {
        qApp->installEventFilter(this);
    }
    ~EscapeOnDialog() override { qApp->removeEventFilter(this); }
    bool pressed = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (!pressed && dialog && dialog->isWindow() && event->type() == QEvent::WindowActivate) {
            pressed = true;
            m_keyboard.press({XK_Escape});
        }
        return false;
    }

private:
    test::OtherClient m_keyboard;
};

// xcompmgr on the session's display for as long as it lives.
class Compositor
{
public:
    bool start()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("xcompmgr"));
        if (program.isEmpty())
            return false;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(test::x11_session()->display()));
        m_process.setProcessEnvironment(env);
        m_process.start(program, {});
        return m_process.waitForStarted();
    }
    ~Compositor()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
};

QImage on_screen(const QRect &area)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The widget and its children painted anew over `area`, as the screen
// should show them.
QImage painted_afresh(QWidget &widget, const QRect &area)
{
    return widget.grab(area).toImage().convertToFormat(QImage::Format_RGB32);
}

// The pixels of `seen` that differ from `expected` by more than rounding.
int differing_pixels(const QImage &seen, const QImage &expected)
{
    if (seen.size() != expected.size())
        return seen.width() * seen.height();
    int differing = 0;
    for (int y = 0; y < seen.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(seen.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(expected.constScanLine(y));
        for (int x = 0; x < seen.width(); ++x) {
            if (std::abs(qRed(a[x]) - qRed(b[x])) > 2 || std::abs(qGreen(a[x]) - qGreen(b[x])) > 2
                || std::abs(qBlue(a[x]) - qBlue(b[x])) > 2)
                ++differing;
        }
    }
    return differing;
}

// The band's fill once over the wallpaper, as a source-over blend paints it.
QRgb band_over_wallpaper()
{
    const QRgb fill = SelectionBand::FILL;
    const int alpha = qAlpha(fill);
    const auto blend = [alpha](int over, int under) { return (over * alpha + under * (255 - alpha) + 127) / 255; };
    return qRgb(blend(qRed(fill), qRed(kWallpaper)), blend(qGreen(fill), qGreen(kWallpaper)),
                blend(qBlue(fill), qBlue(kWallpaper)));
}

struct BandCase
{
    const char *name;
    const char *theme;
    // Opens one of the canvas's dialogs and returns when it has closed.
    void (*open_dialog)(KestruneCanvas &canvas);
    bool composited;
};

std::ostream &operator<<(std::ostream &out, const BandCase &row)
{
    return out << row.name;
}

void new_virtual_folder(KestruneCanvas &canvas)
{
    canvas.pickers()._add_virtual_folder(QPoint(100, 100));
}

void add_from_computer(KestruneCanvas &canvas)
{
    canvas.pickers()._open_search_add_dialog();
}

class X11CanvasBand : public ::testing::TestWithParam<BandCase>
{
protected:
    void SetUp() override
    {
        KESTRUNE_REQUIRE_X11_SESSION();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // The manager of an earlier case may still be leaving.
        ASSERT_TRUE(wait_until([] { return !platform::is_compositing(); }));
        if (GetParam().composited) {
            if (!m_compositor.start())
                GTEST_SKIP() << "xcompmgr is not installed";
            ASSERT_TRUE(wait_until([] { return platform::is_compositing(); }));
        }
        ui::styles::set_active_theme(QString::fromLatin1(GetParam().theme));
        m_desk = test::open_colour_desktop(QStringLiteral("x11-canvas-band"));
        m_desk.db->set_setting(QStringLiteral("dock_theme"), QString::fromLatin1(GetParam().theme));
        const qint64 fenced = *m_desk.engine->create_virtual_folder(m_desk.workspace, QStringLiteral("Docs")).id;
        m_desk.engine->set_virtual_folder_fence_state(fenced, true, 300, 220);
        m_desk.engine->add_desktop_item(m_desk.workspace, QStringLiteral("VIRTUAL_FOLDER"), QStringLiteral("Docs"),
                                        QStringLiteral("virtual://%1").arg(fenced), 560, 300);
        const qint64 plain = *m_desk.engine->create_virtual_folder(m_desk.workspace, QStringLiteral("Plans")).id;
        m_desk.engine->add_desktop_item(m_desk.workspace, QStringLiteral("VIRTUAL_FOLDER"), QStringLiteral("Plans"),
                                        QStringLiteral("virtual://%1").arg(plain), 320, 330);

        m_canvas = ui::desktop::DesktopSession::build_canvas(m_desk.db);
        m_canvas->show();
        ASSERT_TRUE(wait_until([&] {
            return m_canvas->windowHandle() && m_canvas->windowHandle()->isExposed() && m_canvas->_paint_count() > 0
                && m_canvas->_fence_widgets().size() == 1 && m_canvas->_fence_widgets().constFirst()->isVisible()
                && m_canvas->_icon_widgets().size() == 1 && m_canvas->_icon_widgets().constFirst()->isVisible();
        }));
        // The server shows the canvas's first frame.
        ASSERT_TRUE(wait_until([&] { return on_screen(QRect(kFrom, QSize(1, 1))).pixel(0, 0) == kWallpaper; }));
        m_canvas->_rubber_band()->installEventFilter(&m_band_paints);
        m_canvas->installEventFilter(&m_canvas_paints);
    }

    void TearDown() override
    {
        m_canvas.reset();
        ui::styles::set_active_theme(std::nullopt);
    }

    QString shot_name(const char *when) const
    {
        return QStringLiteral("x11_canvas_band_%1_%2")
            .arg(QString::fromLatin1(GetParam().name), QString::fromLatin1(when));
    }

    // Moves the pointer there and waits for the band to take the step and
    // paint it.
    ::testing::AssertionResult band_step(test::OtherClient &mouse, QPoint at)
    {
        QRubberBand *band = m_canvas->_rubber_band();
        const int painted = m_band_paints.paints;
        mouse.move_to(at);
        if (wait_until([&] {
                return band->isVisible() && band->geometry() == QRect(kFrom, at) && m_band_paints.paints > painted;
            }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the band did not reach " << at.x() << "," << at.y() << ": it is at "
                                             << band->x() << "," << band->y() << " " << band->width() << "x"
                                             << band->height();
    }

    // What the server shows over `area` once it matches the canvas painted
    // last, or after two seconds when it never does. A compositor puts the
    // frame on the screen a little after the canvas painted it, once it gets
    // the CPU; without one, an area a closed dialog left is shown afresh only
    // once the canvas has had the server's expose and painted it, which on a
    // loaded machine comes after the band's own step.
    QImage shown_once_caught_up(const QRect &area) const
    {
        const QImage expected = painted_afresh(*m_canvas, area);
        QImage seen;
        test::run_events_until(
            [&] {
                seen = on_screen(area);
                return differing_pixels(seen, expected) == 0;
            },
            2000);
        return seen;
    }

    // Draws a band from kFrom down to kFarCorner's row, across to it, back
    // to kNearCorner, and compares what the server shows at every step with
    // the canvas painted afresh. Leaves the band let go.
    void draw_and_compare(const char *when)
    {
        test::OtherClient mouse(test::x11_session()->display());
        ASSERT_TRUE(mouse.connected());
        // Over the bare wallpaper, where no icon or fence takes the hover.
        mouse.move_to(kFrom);
        ASSERT_TRUE(wait_until([&] {
            if (!m_canvas->underMouse())
                return false;
            for (QWidget *child : m_canvas->findChildren<QWidget *>())
                if (child->underMouse())
                    return false;
            return true;
        }));
        mouse.button(true);
        std::vector<QPoint> path;
        for (int step = 1; step <= 4; ++step)
            path.emplace_back(kFrom.x(), kFrom.y() + (kFarCorner.y() - kFrom.y()) * step / 4);
        for (int step = 1; step <= 4; ++step)
            path.emplace_back(kFrom.x() + (kFarCorner.x() - kFrom.x()) * step / 4, kFarCorner.y());
        path.push_back(kNearCorner);
        const QRect swept = QRect(kFrom, kFarCorner).adjusted(-kMargin, -kMargin, kMargin, kMargin);
        QImage last;
        for (const QPoint &at : path) {
            ASSERT_TRUE(band_step(mouse, at));
            const QImage seen = shown_once_caught_up(swept);
            EXPECT_EQ(differing_pixels(seen, painted_afresh(*m_canvas, swept)), 0)
                << when << ": the screen differs from the canvas painted afresh with the band to " << at.x() << ","
                << at.y();
            last = seen;
        }
        test::save_shot(on_screen(m_canvas->geometry()), shot_name(when));

        // The band's own fill lies once over the wallpaper, and the icon it
        // covers shows through, selected.
        const QRect band = QRect(kFrom, kNearCorner).translated(-swept.topLeft());
        EXPECT_EQ(last.pixel(band.topLeft() + QPoint(20, 20)) & 0xFFFFFF, band_over_wallpaper() & 0xFFFFFF) << when;
        EXPECT_EQ(last.pixel(band.topLeft()) & 0xFFFFFF, SelectionBand::RIM & 0xFFFFFF) << when;
        ui::desktop::DraggableDesktopIcon *icon = m_canvas->_icon_widgets().constFirst();
        EXPECT_TRUE(icon->_is_selected()) << when;

        const int painted = m_canvas_paints.paints;
        mouse.button(false);
        ASSERT_TRUE(
            wait_until([&] { return m_canvas->_rubber_band()->isHidden() && m_canvas_paints.paints > painted; }));
        EXPECT_EQ(differing_pixels(shown_once_caught_up(swept), painted_afresh(*m_canvas, swept)), 0)
            << when << ": the band's area is painted again once it is let go";
    }

    static constexpr QPoint kFrom{250, 250};
    // Over the icon and half of the fence; the pointer's way passes neither.
    static constexpr QPoint kFarCorner{760, 600};
    static constexpr QPoint kNearCorner{640, 470};
    static constexpr int kMargin = 6;

    Compositor m_compositor;
    test::ColourDesktop m_desk;
    std::unique_ptr<KestruneCanvas> m_canvas;
    test::PaintCounter m_band_paints;
    test::PaintCounter m_canvas_paints;
};

TEST_P(X11CanvasBand, PaintsExactlyItsAreaBeforeAndAfterADialog)
{
    platform::ScopedProfile linux(platform::PlatformProfile::linux);
    draw_and_compare("before");

    {
        const EscapeOnDialog escape;
        GetParam().open_dialog(*m_canvas);
        ASSERT_TRUE(escape.pressed) << "the dialog was shown and closed";
    }
    ASSERT_EQ(QApplication::activeModalWidget(), nullptr);
    for (QWidget *child : m_canvas->findChildren<QWidget *>())
        EXPECT_FALSE(child->internalWinId()) << "a native window of its own: " << child->metaObject()->className();

    draw_and_compare("after");
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, X11CanvasBand,
    ::testing::Values(BandCase{"new_folder_liquid_glass", "liquid_glass", new_virtual_folder, false},
                      BandCase{"new_folder_mica_dark", "mica_dark", new_virtual_folder, false},
                      BandCase{"add_from_computer_liquid_glass", "liquid_glass", add_from_computer, false},
                      BandCase{"add_from_computer_mica_dark", "mica_dark", add_from_computer, false},
                      BandCase{"new_folder_mica_dark_composited", "mica_dark", new_virtual_folder, true},
                      BandCase{"add_from_computer_liquid_glass_composited", "liquid_glass", add_from_computer, true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrune
