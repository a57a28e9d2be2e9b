// Desktop entries that are no files: a pipe, a terminal or a device named
// "*.desktop" in an application folder, or a link to one, must never hold
// the caller (the programs picker, the icon filler, a drop) on a read.

#include "base/profile.h"
#include "platform/linux/desktop_entries.h"
#include "platform/macos.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using platform::PlatformProfile;
using platform::ScopedProfile;
using platform::desktop::EntryProblem;

constexpr char kGoodEntry[] = "[Desktop Entry]\nType=Application\nName=Good Tool\nExec=true\n";

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// A terminal for one case: the master end stays open while it lives, so a
// read of the other end would wait for typing.
class Terminal
{
public:
    Terminal()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master >= 0 && (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0))
            close();
    }
    ~Terminal() { close(); }
    Terminal(const Terminal &) = delete;
    Terminal &operator=(const Terminal &) = delete;

    bool open() const { return m_master >= 0; }
    QString slave() const { return QString::fromLocal8Bit(::ptsname(m_master)); }
    // Hangs the terminal up, which ends a read of its other end.
    void close()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

private:
    int m_master = -1;
};

// An application folder of its own, searched alone: the user's folder in a
// fresh data home, and no system folder beside it.
class EntryFolder : public ::testing::Test
{
protected:
    EntryFolder()
        : m_home(test::makeTempDir(QStringLiteral("data_home")))
        , m_system(test::makeTempDir(QStringLiteral("data_dirs")))
        , m_outside(test::makeTempDir(QStringLiteral("outside")))
        , m_dataHome("XDG_DATA_HOME", native(m_home))
        , m_dataDirs("XDG_DATA_DIRS", native(m_system))
    {
        QDir().mkpath(apps());
    }

    QString apps() const { return m_home + QStringLiteral("/applications"); }
    QString entry(const QString &name) const { return apps() + QLatin1Char('/') + name; }

    QString pipe(const QString &path)
    {
        EXPECT_EQ(::mkfifo(native(path).constData(), 0600), 0) << path.toStdString();
        m_pipes.append(path);
        return path;
    }

    void link(const QString &target, const QString &name)
    {
        EXPECT_EQ(::symlink(native(target).constData(), native(entry(name)).constData()), 0) << name.toStdString();
    }

    // What would end a read that waits: each pipe gets a writer that goes
    // again, which lets a waiting open through and then reads as the end,
    // and the terminal is hung up.
    void releaseWaitingReads()
    {
        for (const QString &path : std::as_const(m_pipes)) {
            const int fd = ::open(native(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        }
        m_terminal.close();
    }

    // Runs `work` on a thread of its own; true when it came back by itself.
    // Past a generous deadline the reads it waits on are released, so a
    // fault fails the case instead of hanging the run.
    bool returnsByItself(const std::function<void()> &work)
    {
        std::mutex lock;
        std::condition_variable ended;
        bool done = false;
        std::thread worker([&] {
            work();
            const std::lock_guard guard(lock);
            done = true;
            ended.notify_all();
        });
        std::unique_lock guard(lock);
        const bool byItself = ended.wait_for(guard, std::chrono::seconds(30), [&] { return done; });
        while (!done) {
            guard.unlock();
            releaseWaitingReads();
            guard.lock();
            ended.wait_for(guard, std::chrono::milliseconds(100), [&] { return done; });
        }
        guard.unlock();
        worker.join();
        return byItself;
    }

    QString m_home;
    QString m_system;
    QString m_outside;
    test::ScopedEnv m_dataHome;
    test::ScopedEnv m_dataDirs;
    Terminal m_terminal;
    QStringList m_pipes;
};

TEST_F(EntryFolder, PipesTerminalsAndDevicesAreRefusedWithoutAWait)
{
    const QString good = entry(QStringLiteral("good.desktop"));
    ASSERT_TRUE(test::writeFile(good, kGoodEntry));
    pipe(entry(QStringLiteral("pipe.desktop")));
    link(pipe(m_outside + QStringLiteral("/elsewhere")), QStringLiteral("linked-pipe.desktop"));
    link(QStringLiteral("/dev/zero"), QStringLiteral("device.desktop"));
    QStringList special{QStringLiteral("pipe.desktop"), QStringLiteral("linked-pipe.desktop"),
                        QStringLiteral("device.desktop")};
    if (m_terminal.open()) {
        link(m_terminal.slave(), QStringLiteral("terminal.desktop"));
        special.append(QStringLiteral("terminal.desktop"));
    }

    const ScopedProfile profile(PlatformProfile::linux);
    QList<std::pair<QString, QString>> listed;
    qsizetype picked = -1;
    QList<platform::desktop::EntryReading> readings;
    QList<std::optional<QString>> names;
    QList<bool> found;
    EXPECT_TRUE(returnsByItself([&] {
        listed = platform::desktop::listed_applications();
        // What the programs picker asks for as it opens.
        picked = platform::MacIntegration().get_installed_applications({}).size();
        for (const QString &name : std::as_const(special)) {
            readings.append(platform::desktop::read_desktop_entry(entry(name)));
            names.append(platform::desktop::launcher_name(entry(name)));
            found.append(platform::desktop::find_listed_application(name).has_value());
        }
    })) << "a read waited on a file that is no regular file";

    // The regular entry beside them is still listed.
    EXPECT_EQ(listed, (QList<std::pair<QString, QString>>{{QStringLiteral("Good Tool"), good}}));
    EXPECT_EQ(picked, 1);
    ASSERT_EQ(readings.size(), special.size());
    for (qsizetype i = 0; i < special.size(); ++i) {
        EXPECT_FALSE(readings.at(i).entry.has_value()) << special.at(i).toStdString();
        EXPECT_EQ(readings.at(i).problem, EntryProblem::unreadable) << special.at(i).toStdString();
        EXPECT_EQ(readings.at(i).reason.toStdString(), "not a regular file") << special.at(i).toStdString();
        EXPECT_FALSE(names.at(i).has_value()) << special.at(i).toStdString();
        EXPECT_FALSE(found.at(i)) << special.at(i).toStdString();
    }
}

TEST_F(EntryFolder, ReadingStopsAtTheCap)
{
    const qsizetype cap = 256 * 1024;
    const QByteArray head = kGoodEntry;
    struct Row
    {
        const char *name;
        qsizetype size;
        EntryProblem problem;
    };
    const Row rows[] = {
        {"at the cap", cap, EntryProblem::none},
        {"a byte past it", cap + 1, EntryProblem::malformed},
    };
    for (const Row &row : rows) {
        const QString path = entry(QString::fromLatin1(row.name) + QStringLiteral(".desktop"));
        ASSERT_TRUE(test::writeFile(path, head + QByteArray(row.size - head.size(), '\n')));
        const platform::desktop::EntryReading reading = platform::desktop::read_desktop_entry(path);
        EXPECT_EQ(reading.problem, row.problem) << row.name;
        EXPECT_EQ(reading.entry.has_value(), row.problem == EntryProblem::none) << row.name;
        if (row.problem == EntryProblem::malformed) {
            EXPECT_EQ(reading.reason.toStdString(), "larger than 262144 bytes") << row.name;
        }
    }
}

} // namespace KESTRUNE_TEST_FILE
