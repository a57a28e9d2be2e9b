// Test entry point for the tests against a real X server: the sandbox of
// the other tests, a private Xvfb with openbox, and a QApplication on
// Qt's X11 platform. Without Xvfb or openbox the application runs
// offscreen and the tests skip.

#include "support/test_reset.h"
#include "support/test_sandbox.h"
#include "support/x11/x11_session.h"
#include "ui/tray_presence.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cstring>
#include <optional>

int main(int argc, char **argv)
{
    const std::string sandbox = kestrune::test::enterSandbox();
    int result = 0;
    {
        bool listing_only = false;
        for (int index = 1; index < argc; ++index)
            listing_only = listing_only || std::strcmp(argv[index], "--gtest_list_tests") == 0;
        std::optional<kestrune::test::X11Session> session;
        if (!listing_only)
            session.emplace();
        kestrune::test::set_x11_session(session ? &*session : nullptr);
        if (session && session->running()) {
            qputenv("DISPLAY", session->display());
            qputenv("QT_QPA_PLATFORM", "xcb");
        } else {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        {
            // A QApplication, so the tests can build widget windows (the canvas).
            QApplication app(argc, argv);
            // The session has no tray host; the cases about a missing tray
            // say so, the others run as on a desktop with one.
            kestrune::ui::set_system_tray_check([] { return true; });
            ::testing::InitGoogleTest(&argc, argv);
            ::testing::UnitTest::GetInstance()->listeners().Append(kestrune::test::newIsolationListener());
            result = RUN_ALL_TESTS();
        }
        kestrune::test::set_x11_session(nullptr);
    }
    kestrune::test::leaveSandbox(sandbox);
    return result;
}
