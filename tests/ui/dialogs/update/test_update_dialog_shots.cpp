// Pictures of the direct update window in each of its states, under the
// glass theme and a recolouring one: the size, the dark ground and the
// accent must hold under both.

#include "support/event_wait.h"
#include "support/shots.h"
#include "ui/dialogs/update/update_kestrune_dialog.h"
#include "ui/dialogs/update/update_service.h"
#include "ui/styles/palette.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProgressBar>
#include <QPushButton>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::dialogs::UpdateKestruneDialog;
using ui::dialogs::UpdateService;
using ui::dialogs::UpdateSteps;

// Held by the installation step until the pictures are taken.
struct InstallHold
{
    std::mutex mutex;
    std::condition_variable released_cv;
    bool held = true;

    void release()
    {
        const std::lock_guard lock(mutex);
        held = false;
        released_cv.notify_all();
    }
};

// Steps that never finish on their own: the window stays in the state the
// test put it in until the service shuts down (the installation until it
// is released).
UpdateSteps held_steps(InstallHold &hold)
{
    UpdateSteps steps;
    steps.check = [](const QString &, const core::CheckStop &stop) -> core::UpdateInfo {
        while (!stop.wait_for(10)) {
        }
        throw std::runtime_error("stopped");
    };
    steps.download = [](const core::UpdateInfo &, const std::function<void(qint64, qint64)> &report,
                        const core::CheckStop &) -> QString {
        for (;;) {
            QThread::msleep(10);
            report(0, 0);
        }
    };
    steps.apply = [&hold](const core::UpdateInfo &, const QString &) {
        std::unique_lock lock(hold.mutex);
        hold.released_cv.wait(lock, [&hold] { return !hold.held; });
        return core::ApplyResult{};
    };
    return steps;
}

core::UpdateInfo record(bool newer, const QString &mode)
{
    core::UpdateInfo info;
    info.current_version = QStringLiteral("1.9.2");
    info.latest_version = newer ? QStringLiteral("2.0.0") : QStringLiteral("1.9.2");
    info.changelog = {QStringLiteral("Fences remember their scroll position"),
                      QStringLiteral("The dock opens <b>faster</b> on large desktops")};
    info.mode = mode;
    info.update_available = newer;
    info.from_verified_manifest = true;
    return info;
}

QColor at(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y);
}

// Pixels where two pictures of one state differ.
int differing_pixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

TEST(UpdateDialogShots, EachStateUnderTwoThemes)
{
    // The window keeps its own dark colours under every theme.
    std::map<std::string, QImage> first_theme;
    for (const QLatin1StringView theme : {ui::styles::LIQUID_GLASS, ui::styles::MICA_DARK}) {
        ui::styles::set_active_theme(QString(theme));
        InstallHold hold;
        UpdateService service(held_steps(hold));
        ui::dialogs::UpdateDialogOptions options;
        options.service = &service;

        struct Shot
        {
            const char *name;
            std::unique_ptr<UpdateKestruneDialog> window;
        };
        std::vector<Shot> shots;
        shots.push_back({"checking", std::make_unique<UpdateKestruneDialog>(nullptr, std::nullopt, options)});
        auto failed = std::make_unique<UpdateKestruneDialog>(nullptr, record(true, QStringLiteral("files")), options);
        failed->_on_check_finished(std::nullopt, QString());
        shots.push_back({"check_failed", std::move(failed)});
        auto offline = std::make_unique<UpdateKestruneDialog>(nullptr, std::nullopt, options);
        offline->_on_check_finished(std::nullopt, QStringLiteral("Could not resolve host: updates.kestrune.example"));
        shots.push_back({"check_failed_offline", std::move(offline)});
        shots.push_back({"up_to_date", std::make_unique<UpdateKestruneDialog>(nullptr, record(false, QStringLiteral("files")), options)});
        shots.push_back({"available_patch", std::make_unique<UpdateKestruneDialog>(nullptr, record(true, QStringLiteral("files")), options)});
        shots.push_back({"available_reinstall", std::make_unique<UpdateKestruneDialog>(nullptr, record(true, QStringLiteral("reinstall")), options)});
        auto third = std::make_unique<UpdateKestruneDialog>(nullptr, record(true, QStringLiteral("files")), options);
        third->btn_action()->click();
        third->_on_download_progress(1, 3);
        shots.push_back({"downloading_33", std::move(third)});
        auto busy = std::make_unique<UpdateKestruneDialog>(nullptr, record(true, QStringLiteral("files")), options);
        busy->btn_action()->click();
        busy->_on_download_progress(10, 0);
        shots.push_back({"downloading_busy", std::move(busy)});
        // Installing, after a refused close: the window says why it stays.
        auto installing = std::make_unique<UpdateKestruneDialog>(nullptr, record(true, QStringLiteral("files")), options);
        installing->btn_action()->click();
        installing->_on_download_finished(QStringLiteral("/staging/Kestrune-2.0.0.zip"), QString());
        installing->reject();
        EXPECT_TRUE(installing->installing());
        shots.push_back({"installing_refused_close", std::move(installing)});

        for (Shot &shot : shots) {
            SCOPED_TRACE(std::string(shot.name) + " " + std::string(theme.data(), theme.size()));
            // A report already queued from the held download must not
            // move the 33 % picture.
            if (QString::fromLatin1(shot.name) == QLatin1String("downloading_33"))
                shot.window->_on_download_progress(1, 3);
            const QImage image = shot.window->grab().toImage();
            EXPECT_EQ(image.size(), QSize(460, 380));
            // The ground beside the text, left of the text box.
            EXPECT_EQ(at(image, 12, 200), QColor(0x12, 0x14, 0x1F));
            if (!shot.window->progress_bar()->isHidden() && shot.window->progress_bar()->maximum() == 100) {
                const QRect bar = shot.window->progress_bar()->geometry();
                EXPECT_EQ(at(image, bar.left() + 20, bar.center().y()), QColor(0x25, 0x63, 0xEB));
            }
            if (shot.window->btn_action()->isEnabled() && !shot.window->btn_action()->isHidden()) {
                const QRect button = shot.window->btn_action()->geometry();
                EXPECT_EQ(at(image, button.left() + 6, button.center().y()), QColor(0x25, 0x63, 0xEB));
            }
            if (const auto seen = first_theme.find(shot.name); seen != first_theme.end()) {
                // The busy bar moves with the clock.
                if (std::string(shot.name) != "downloading_busy") {
                    EXPECT_EQ(differing_pixels(seen->second, image), 0);
                }
            } else {
                first_theme.emplace(shot.name, image);
            }
            test::save_shot(image, QStringLiteral("update_dialog_%1_%2").arg(QString::fromLatin1(shot.name), QString(theme)));
        }
        hold.release();
        shots.clear();
        service.shutdown();
    }
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune
