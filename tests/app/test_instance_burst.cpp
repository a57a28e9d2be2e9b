// A burst of --send-to-workspace launches, forty at a time, into a real
// running instance that shows a workspace of a thousand items. Each launch
// must end saying it handed its item over, and every item must be stored
// exactly once: a send costs the instance one stored row and one new icon,
// not a rebuild of the thousand icons while the other launches wait.

#include "base/config.h"
#include "core/storage/database.h"
#include "core/engine/engine.h"

#include "app/single_instance.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QThread>

#include <list>
#include <memory>

using namespace kestrune;

namespace {

#ifdef KESTRUNE_PROGRAM_PATH
// The build supplies the path of the program. Without it the name stays empty and the test is
// skipped, not failed.
const QString kProgram = QStringLiteral(KESTRUNE_PROGRAM_PATH);
#else
const QString kProgram;
#endif

constexpr int kShownItems = 1000;
// With forty at once this makes at least five rounds, and 1000 + 200 = 1200 rows are expected at
// the end.
constexpr int kSends = 200;
constexpr int kAtOnce = 40;

QProcessEnvironment offscreen()
{
    // Starting from this process's environment keeps the children on the same home folders, and so
    // on the same database and channel. The offscreen platform lets them run without a display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// The active workspace of the default database filled with items whose
// targets exist; its id.
qint64 fill_active_workspace(const QString &folder)
{
    // Has to run before the program starts, so that the instance loads a full workspace.
    auto db = std::make_shared<core::DatabaseManager>(config::get_default_db_path());
    const core::VirtualEngine engine(db);
    const qint64 workspace = *engine.get_active_workspace().id;
    // One transaction for all rows saves a commit for each insert.
    db->transaction([&](core::Connection &conn) {
        for (int i = 0; i < kShownItems; ++i) {
            const QString path = folder + QStringLiteral("/shown-%1.txt").arg(i);
            test::writeFile(path, "x");
            // Items fill columns of ten. Number 37 is in column 3, row 7, at x = 40 + 90 * 3 = 310
            // and y = 40 + 100 * 7 = 740.
            conn.execute(QStringLiteral("INSERT INTO workspace_desktop_items (workspace_id, item_type, name, target_path,"
                                        " pos_x, pos_y) VALUES (?, 'FILE', ?, ?, ?, ?)"),
                         {workspace, QFileInfo(path).fileName(), path, 40 + 90 * (i / 10), 40 + 100 * (i % 10)});
        }
    });
    return workspace;
}

TEST(InstanceBurst, FortyLaunchesAtATimeAreAllHandedOverAndStoredOnce)
{
    if (kProgram.isEmpty() || !QFileInfo(kProgram).isExecutable())
        GTEST_SKIP() << "the program is not built";
    const QString files = test::makeTempDir(QStringLiteral("burst"));
    const qint64 workspace = fill_active_workspace(files);

    QProcess first;
    first.setProcessEnvironment(offscreen());
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(kProgram, QStringList());
    const QDeadlineTimer listening(60000);
    // Starting the process returns before it listens, so it is polled for up to a minute. The
    // assertion afterwards tells success from a timeout.
    while (!app::check_already_running(QString(), false) && !listening.hasExpired())
        QThread::msleep(50);
    ASSERT_TRUE(app::check_already_running(QString(), false));

    QStringList sent;
    for (int i = 0; i < kSends; ++i) {
        sent << files + QStringLiteral("/sent-%1.txt").arg(i);
        ASSERT_TRUE(test::writeFile(sent.last(), "y"));
    }
    // A QProcess can be neither copied nor moved; holding it by pointer lets the entry move into
    // the list.
    struct Running
    {
        QString path;
        std::unique_ptr<QProcess> process;
        QElapsedTimer clock;
    };
    std::list<Running> running;
    QStringList not_handed_over;
    int next = 0;
    const QDeadlineTimer burst(240000);
    while ((next < kSends || !running.empty()) && !burst.hasExpired()) {
        while (next < kSends && int(running.size()) < kAtOnce) {
            Running launch{sent.at(next++), std::make_unique<QProcess>(), QElapsedTimer()};
            launch.process->setProcessEnvironment(offscreen());
            launch.clock.start();
            launch.process->start(kProgram,
                                  {QStringLiteral("--send-to-workspace"), QString::number(workspace), launch.path});
            running.push_back(std::move(launch));
        }
        for (auto it = running.begin(); it != running.end();) {
            QProcess &process = *it->process;
            // Each wait lasts at most 5 ms, so a pass over forty busy launches takes about 200 ms.
            // The state is tested first because waitForFinished() returns false for a process that
            // has already ended, which would keep its entry in the list.
            if (process.state() != QProcess::NotRunning && !process.waitForFinished(5)) {
                ++it;
                continue;
            }
            const QByteArray out = process.readAllStandardOutput();
            // Exit code 0 is not enough: a launch that found no instance and wrote the database
            // itself also ends with 0, but prints "Added" instead of "Sent".
            if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || !out.contains("[Kestrune] Sent '"))
                not_handed_over << QStringLiteral("after %1 ms: ").arg(it->clock.elapsed()) + QString::fromUtf8(out).trimmed();
            it = running.erase(it);
        }
    }
    EXPECT_TRUE(running.empty()) << "launches still running after four minutes";
    EXPECT_TRUE(not_handed_over.isEmpty()) << not_handed_over.join(QLatin1Char('\n')).toStdString();

    auto db = std::make_shared<core::DatabaseManager>(config::get_default_db_path());
    QList<QString> targets;
    for (const core::DesktopItem &item : core::VirtualEngine(db).get_desktop_items(workspace))
        targets << item.target_path;
    // The total reveals stray rows, and the count for each path below reveals a lost or doubled
    // one.
    EXPECT_EQ(targets.size(), kShownItems + kSends);
    for (const QString &path : sent)
        EXPECT_EQ(targets.count(QFileInfo(path).canonicalFilePath()), 1) << path.toStdString();

    // Asked to quit first, and killed only if it is still there after ten seconds.
    first.terminate();
    if (!first.waitForFinished(10000)) {
        first.kill();
        first.waitForFinished(5000);
    }
}

} // namespace
