// The start-up and the channel's lock: a launch never becomes a second full
// instance while a live process holds the lock, whether it held it before
// the start or took it while this launch was starting.

#include "app/single_instance.h"
#include "app/startup.h"

#include "app/channel_test_helpers.h"
#include "support/prompts/prompt_script.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLockFile>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

using namespace kestrune;

namespace {

const QString kChannel = QStringLiteral("Kestrune_Test_StartupLock");

QByteArray capture_stdout(const std::function<void()> &body)
{
    testing::internal::CaptureStdout();
    body();
    return QByteArray::fromStdString(testing::internal::GetCapturedStdout());
}

} // namespace

TEST(StartupChannelLock, ALiveHolderKeepsTheLaunchFromStarting)
{
    struct Row
    {
        const char *name;
        bool held_before_start; // else taken while the launch starts
        int status;
        const char *says;
        QList<bool> probes;
    };
    const QList<Row> rows{
        {"held before the start", true, 3, "Kestrune is already running but does not answer", {true}},
        {"taken while starting", false, 0, "Another instance of Kestrune started at the same time", {true, true}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        test::remove_default_database();
        const std::optional<QString> path = app::ipc_socket_path(kChannel);
        ASSERT_TRUE(path);
        QLockFile lock(*path + ".lock");
        if (row.held_before_start) {
            ASSERT_TRUE(lock.tryLock(0));
        }

        app::StartupServices services;
        QList<bool> probes;
        services.probe = [&](bool activate) {
            probes << activate;
            return false;
        };
        int resets = 0;
        // The step between the lock check and the application's channel is
        // where another launch can take the lock.
        services.apply_pending_factory_reset = [&] {
            ++resets;
            if (!row.held_before_start)
                lock.tryLock(0);
            return false;
        };
        // No box may be shown: the script expects none and fails on any.
        test::PromptScript prompts;
        services.app_options.packaged = false;
        services.app_options.tray_available = [] { return false; };
        services.app_options.ipc_name = kChannel;

        int argc = 1;
        char program[] = "kestrune";
        char *argv[] = {program, nullptr};
        // Should the launch go on to the event loop, it is ended there, so a
        // failure shows as a status instead of a test that never ends.
        QTimer stop;
        stop.setSingleShot(true);
        QObject::connect(&stop, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        stop.start(3000);
        int status = -1;
        const QByteArray out = capture_stdout([&] { status = app::run(argc, argv, services); });

        EXPECT_EQ(status, row.status);
        EXPECT_TRUE(out.contains(row.says)) << out.toStdString();
        EXPECT_EQ(probes, row.probes);
        EXPECT_EQ(resets, row.held_before_start ? 0 : 1);
        EXPECT_TRUE(prompts.asked().isEmpty());
        for (QWidget *widget : QApplication::topLevelWidgets())
            EXPECT_FALSE(widget->isVisible());
        lock.unlock();
    }
}
