// Pictures of the Store's update window in each of its states, under the
// glass theme and a recolouring one: the size, the dark ground, the accent
// of the install button and the amber of the "Required" badge must hold
// under both, pixel for pixel.

#include "support/event_wait.h"
#include "support/shots.h"
#include "support/worlds/store_update_world.h"
#include "ui/dialogs/update/store_update_dialog.h"
#include "ui/dialogs/update/update_service.h"
#include "ui/styles/palette.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <map>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using core::StoreUpdateCheckResult;
using ui::dialogs::StoreUpdateDialog;
using ui::dialogs::UpdateService;
using ui::dialogs::UpdateSteps;

// A Store check that never answers on its own: the checking window stays so.
UpdateSteps held_store_check()
{
    UpdateSteps steps;
    // The timeout argument is ignored. The loop leaves only once wait_for(10) returns true, so the
    // step holds its worker until it is told to stop, and then answers with an error instead of
    // throwing.
    steps.store_check = [](double, const core::CheckStop &stop) {
        while (!stop.wait_for(10)) {
        }
        return StoreUpdateCheckResult{.error = QStringLiteral("stopped")};
    };
    return steps;
}

// Counts the positions whose pixels differ, so 0 means the pictures match. Pictures of unequal
// size count as wholly different: a 440 x 305 picture against any other size gives 134200.
int pixels_differing(const QImage &a, const QImage &b)
{
    // Must come first, because the loops use the bounds of `a` to read `b`, and pixel() needs a
    // position inside its image.
    if (a.size() != b.size())
        return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

// Whether `colour` is found anywhere inside `area` of `image`.
bool holds_colour(const QImage &image, const QRect &area, const QColor &colour)
{
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence <=. An
    // area with top 10 and height 20 ends at row 29. The match is exact, so a pixel blended by
    // antialiasing does not count, but a single solid one is enough.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

// The geometry of `widget` in the window's coordinates.
QRect in_window(const QWidget *widget, const QWidget *window)
{
    // geometry() would be relative to the direct parent, which is wrong for a widget nested
    // deeper. mapTo() needs `window` to be an ancestor of `widget`.
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

struct Shot
{
    // Also the key under which the two themes' pictures are paired and part of the saved file's
    // name, so it must be unique within one pass.
    const char *name;
    std::unique_ptr<StoreUpdateDialog> window;
};

// Opens a window on a finished result, so it starts past the checking state. The window is given
// only a pointer to `service`, which has to outlive it.
std::unique_ptr<StoreUpdateDialog> showing(const StoreUpdateCheckResult &result, UpdateService &service)
{
    ui::dialogs::StoreUpdateDialogOptions options;
    options.service = &service;
    return std::make_unique<StoreUpdateDialog>(nullptr, result, options);
}

TEST(StoreUpdateDialogShots, EachStateUnderTwoThemes)
{
    // Lives outside the theme loop: the first pass fills it and the second compares against it.
    std::map<std::string, QImage> first_theme;
    for (const QLatin1StringView theme : {ui::styles::LIQUID_GLASS, ui::styles::MICA_DARK}) {
        ui::styles::set_active_theme(QString(theme));
        UpdateService service(held_store_check());
        ui::dialogs::StoreUpdateDialogOptions options;
        options.service = &service;
        const StoreUpdateCheckResult available{.update_available = true, .latest_version = QStringLiteral("2.1.0.0")};
        StoreUpdateCheckResult required = available;
        required.mandatory = true;

        // Made anew for each theme, so the script changes below do not leak into the next pass.
        // Within a pass they add up: each window is driven under whatever the lines above it have
        // set.
        test::StoreUpdateWorld world;
        world.script().entries = {platform::native::StandInUpdateEntry{}};

        std::vector<Shot> shots;
        shots.push_back({"checking", std::make_unique<StoreUpdateDialog>(nullptr, std::nullopt, options)});
        shots.push_back({"available", showing(available, service)});
        shots.push_back({"required", showing(required, service)});
        shots.push_back({"up_to_date", showing(StoreUpdateCheckResult{}, service)});
        shots.push_back({"check_error",
                         showing(StoreUpdateCheckResult{.error = QStringLiteral("No answer from the Store within 15 s")},
                                 service)});
        world.script().install.statuses = {0};
        auto installing = showing(required, service);
        installing->btn_action()->click();
        // With the timer stopped no later poll can move this window out of its installing state
        // before the picture is taken.
        installing->poll_timer()->stop();
        shots.push_back({"installing", std::move(installing)});
        world.script().install.statuses = {1};
        world.script().overall_state = 5;
        auto failed = showing(required, service);
        failed->btn_action()->click();
        // Polls by hand instead of waiting for timer ticks. The window ends the loop by stopping
        // its own timer, so the scripted state has to be one that finishes the installation.
        while (failed->poll_timer()->isActive())
            failed->_on_poll_install();
        shots.push_back({"install_failed", std::move(failed)});
        // Only the overall state changes here. The install status of 1 set for the failed window
        // still applies.
        world.script().overall_state = 3;
        auto installed = showing(available, service);
        installed->btn_action()->click();
        while (installed->poll_timer()->isActive())
            installed->_on_poll_install();
        shots.push_back({"installed", std::move(installed)});
        // Set last because the script is shared. The click alone must bring this window to its
        // state, as no polling follows.
        world.script().query_start = -2147024891;
        auto refused = showing(available, service);
        refused->btn_action()->click();
        shots.push_back({"start_refused", std::move(refused)});

        for (Shot &shot : shots) {
            SCOPED_TRACE(std::string(shot.name) + " " + std::string(theme.data(), theme.size()));
            StoreUpdateDialog &window = *shot.window;
            const QImage image = window.grab().toImage();
            EXPECT_EQ(image.size(), QSize(440, 305));
            // The ground left of the status card.
            EXPECT_EQ(image.pixelColor(10, 150), QColor(0x12, 0x14, 0x1F));
            // isHidden() reports the widget's own flag, whereas isVisible() would be false for
            // every child of a window that is not on screen. A disabled button is left out, since
            // only the enabled one is expected to carry the accent.
            if (!window.btn_action()->isHidden() && window.btn_action()->isEnabled()) {
                const QRect button = in_window(window.btn_action(), &window);
                // Sampled 6 pixels in from the left edge at mid height, on the button's fill and
                // away from a label in its middle.
                EXPECT_EQ(image.pixelColor(button.left() + 6, button.center().y()), QColor(0x25, 0x63, 0xEB));
            }
            if (!window.badge_label()->isHidden()) {
                EXPECT_TRUE(holds_colour(image, in_window(window.badge_label(), &window), QColor(0xFB, 0xBF, 0x24)));
            }
            if (const auto seen = first_theme.find(shot.name); seen != first_theme.end()) {
                // The busy bar moves with the clock.
                if (window.progress_bar()->isHidden()) {
                    EXPECT_EQ(pixels_differing(seen->second, image), 0);
                }
            } else {
                first_theme.emplace(shot.name, image);
            }
            // The checks above are EXPECTs and do not leave the loop, so the picture is saved even
            // when one of them fails.
            test::save_shot(image, QStringLiteral("store_update_dialog_%1_%2").arg(QString::fromLatin1(shot.name), QString(theme)));
        }
        // The windows go before the service they point to. The held check ends only when it is
        // stopped, and by then its window is gone.
        shots.clear();
        service.shutdown();
    }
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune
