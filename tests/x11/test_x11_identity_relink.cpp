// The real program on a real X server, under the linux profile it takes on
// this host: a desktop item whose file was renamed while the program was
// closed is relinked at the next start with a "renamed" history row, and a
// file moved while it runs into a folder it does not watch (Documents to
// Music) is relinked with a "moved" row. The items are stored beforehand
// by this process, as an earlier session of the program would have stored
// them, identity included.

#include "base/config.h"
#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/storage/sqlite.h"
#include "support/test_env.h"
#include "support/x11/x11_session.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <sys/stat.h>

#include <functional>
#include <memory>

namespace kestrune {
namespace {

#ifdef KESTRUNE_PROGRAM_PATH
const QString kProgram = QStringLiteral(KESTRUNE_PROGRAM_PATH);
#else
const QString kProgram;
#endif

// Waits without running this process's event loop: the program under test
// is another process.
bool wait_for(const std::function<bool()> &done, int timeout_ms)
{
    const QDeadlineTimer deadline(timeout_ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

// Whether process `pid` holds an inotify watch on the folder `folder`: the
// kernel lists every watch of an inotify descriptor with the inode it is on.
bool watches_folder(qint64 pid, const QString &folder)
{
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return false;
    const QByteArray inode = "ino:" + QByteArray::number(qulonglong(info.st_ino), 16) + ' ';
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString &fd : QDir(fds).entryList(QDir::System | QDir::NoDotAndDotDot)) {
        const QByteArray fdinfo = test::readFile(QStringLiteral("/proc/%1/fdinfo/%2").arg(pid).arg(fd));
        if (fdinfo.contains("inotify wd:") && fdinfo.contains(inode))
            return true;
    }
    return false;
}

class X11IdentityRelink : public ::testing::Test
{
protected:
    QString home(const QString &relative) const { return QDir::homePath() + QLatin1Char('/') + relative; }

    // Items stored as the program stores them, on a workspace of the
    // program's own database.
    void seed(const QStringList &relatives)
    {
        auto db = std::make_shared<core::DatabaseManager>(config::get_default_db_path());
        core::VirtualEngine engine(db);
        const qint64 workspace = db->transaction([](core::Connection &conn) {
            return conn.query_one(QStringLiteral("SELECT id FROM workspaces ORDER BY id LIMIT 1"))
                ->value(u"id")
                .toLongLong();
        });
        for (const QString &relative : relatives) {
            ASSERT_TRUE(test::writeFile(home(relative), "content of " + relative.toUtf8()));
            const auto item =
                engine.add_desktop_item(workspace, QStringLiteral("FILE"), QFileInfo(relative).fileName(), home(relative));
            ASSERT_TRUE(item.id);
            ASSERT_TRUE(db->transaction([&](core::Connection &conn) {
                return !conn.query_one(QStringLiteral("SELECT vol_serial FROM workspace_desktop_items WHERE id = ?"),
                                       {*item.id})
                            ->value(u"vol_serial")
                            .isNull();
            })) << "the identity is stored with the item";
        }
    }

    void move(const QString &from, const QString &to) const
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(home(to)).absolutePath()));
        ASSERT_TRUE(QFile::rename(home(from), home(to)));
    }

    // The history row of `kind` from `from` to `to`, read from a connection
    // of this process while the program runs.
    bool has_row(const QString &kind, const QString &from, const QString &to) const
    {
        try {
            core::Connection conn = core::Connection::open(config::get_default_db_path());
            const auto row = conn.query_one(QStringLiteral("SELECT COUNT(*) AS n FROM file_change_events "
                                                           "WHERE kind = ? AND old_path = ? AND new_path = ?"),
                                            {kind, home(from), home(to)});
            return row && row->value(u"n").toInt() == 1;
        } catch (const std::exception &) {
            return false; // busy with the program's own write: asked again
        }
    }

    QString target_named(const QString &name) const
    {
        core::Connection conn = core::Connection::open(config::get_default_db_path());
        const auto row =
            conn.query_one(QStringLiteral("SELECT target_path FROM workspace_desktop_items WHERE name = ?"), {name});
        return row ? row->value(u"target_path").toString() : QString();
    }

    void start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_program.setProcessEnvironment(env);
        m_program.setProcessChannelMode(QProcess::ForwardedChannels);
        m_program.start(kProgram, {QStringLiteral("-platform"), QStringLiteral("xcb")});
        ASSERT_TRUE(m_program.waitForStarted(10000));
    }

    void TearDown() override
    {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.terminate();
            if (!m_program.waitForFinished(10000)) {
                m_program.kill();
                m_program.waitForFinished(5000);
            }
        }
    }

    QProcess m_program;
};

TEST_F(X11IdentityRelink, RenamedWhileClosedAndMovedToMusicWhileRunningAreBothRelinked)
{
    KESTRUNE_REQUIRE_X11_SESSION();
    if (kProgram.isEmpty())
        GTEST_SKIP() << "built without the program";
    seed({QStringLiteral("Documents/report.txt"), QStringLiteral("Documents/song.ogg")});
    ASSERT_FALSE(HasFatalFailure());

    move(QStringLiteral("Documents/report.txt"), QStringLiteral("Documents/report-final.txt"));
    start();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(wait_for(
        [this] {
            return has_row(QStringLiteral("renamed"), QStringLiteral("Documents/report.txt"),
                           QStringLiteral("Documents/report-final.txt"));
        },
        60000))
        << "no \"renamed\" row for the file renamed while the program was closed";
    EXPECT_EQ(target_named(QStringLiteral("report-final.txt")), home(QStringLiteral("Documents/report-final.txt")));

    // Music is no folder of a tracked target: its arrival there is never
    // seen, only the departure from Documents.
    ASSERT_TRUE(wait_for([this] { return watches_folder(m_program.processId(), home(QStringLiteral("Documents"))); },
                         30000))
        << "the program never watched Documents";
    move(QStringLiteral("Documents/song.ogg"), QStringLiteral("Music/song.ogg"));
    ASSERT_TRUE(wait_for(
        [this] {
            return has_row(QStringLiteral("moved"), QStringLiteral("Documents/song.ogg"),
                           QStringLiteral("Music/song.ogg"));
        },
        60000))
        << "no \"moved\" row for the file moved to Music while the program ran";
    EXPECT_EQ(target_named(QStringLiteral("song.ogg")), home(QStringLiteral("Music/song.ogg")));
    EXPECT_EQ(m_program.state(), QProcess::Running);
}

} // namespace
} // namespace kestrune
