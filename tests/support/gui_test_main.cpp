// Test entry point for widget and program tests: the same sandbox as the
// core tests, with a QApplication (offscreen unless a display is asked for).

#include "support/test_reset.h"
#include "support/test_sandbox.h"

#include "ui/glass/glass_backdrop.h"
#include "ui/icons/icons.h"
#include "ui/widgets/smooth_corners.h"
#include "ui/styles/palette.h"
#include "ui/tray_presence.h"
#include "ui/thumbs/wallpaper_thumb_queue.h"
#include "ui/thumbs/wallpaper_thumbs.h"
#include "ui/icons/web_tiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QCursor>

namespace {

// Where the pointer rests when the program starts, away from every window.
QPoint g_pointer_rest;

// The interface layer's process-wide state: the active theme and the
// caches of painted pictures. A case that switched the theme or filled a
// cache must not decide what the next case paints or counts.
void resetInterfaceState()
{
    kestrune::ui::styles::set_active_theme(std::nullopt);
    // The application sheet a case set, and the base the re-theming kept of it.
    qApp->setStyleSheet(QString());
    kestrune::ui::smooth_corners_state().app_base_sheet.reset();
    // Tests read the generated "smooth<N>" names from 1.
    kestrune::ui::smooth_corners_state().counter = 0;
    kestrune::ui::styles::_clear_map_rgba_cache();
    kestrune::ui::_reset_wallpaper_prewarm();
    // Pictures still being made for the last case's widgets are done before
    // the next case's folders and caches are in place.
    kestrune::ui::WallpaperThumbQueue::instance().hold(false);
    kestrune::ui::WallpaperThumbQueue::instance().wait_until_idle();
    kestrune::ui::_clear_wallpaper_thumb_memory_caches();
    kestrune::ui::_reset_icon_caches();
    kestrune::ui::_reset_monogram_cache();
    kestrune::ui::clear_pixmap_cache();
    // The glass's wallpaper sheets and the system picture it decoded last.
    kestrune::ui::_reset_glass_state_for_tests();
    // A case in a language written right to left leaves the next one laid
    // out left to right.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    // Cases run as on a desktop with a tray; those about a missing one say so.
    kestrune::ui::set_system_tray_check([] { return true; });
    // A case that moved the pointer over a window would open the next case's
    // window at that spot under the pointer, hovered.
    if (QCursor::pos() != g_pointer_rest) {
        QCursor::setPos(g_pointer_rest);
        QCoreApplication::processEvents();
    }
}

class InterfaceIsolation : public testing::EmptyTestEventListener
{
    void OnTestStart(const testing::TestInfo &) override { resetInterfaceState(); }
    void OnTestEnd(const testing::TestInfo &) override { resetInterfaceState(); }
};

} // namespace

int main(int argc, char **argv)
{
    // A canvas restarts the program it runs in with "--restart" at the end.
    // In a test that program is the test itself: a restart that escaped its
    // test's stand-in would run the whole suite again, and again. End here.
    if (argc > 1 && std::strcmp(argv[argc - 1], "--restart") == 0) {
        std::fprintf(stderr, "A test restarted its own program; a stand-in spawner was missing.\n");
        return 3;
    }
    const std::string sandbox = kestrune::test::enterSandbox();
    int result = 0;
    {
        QApplication app(argc, argv);
        g_pointer_rest = QCursor::pos();
        ::testing::InitGoogleTest(&argc, argv);
        auto &listeners = ::testing::UnitTest::GetInstance()->listeners();
        listeners.Append(kestrune::test::newIsolationListener());
        listeners.Append(new InterfaceIsolation);
        result = RUN_ALL_TESTS();
    }
    kestrune::test::leaveSandbox(sandbox);
    return result;
}
