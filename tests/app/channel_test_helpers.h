#pragma once

// Helpers for tests that run the channel's server in this process: the
// server answers from the event loop of this thread, so a launch's blocking
// request runs on a thread of its own while this one keeps serving.

#include "app/single_instance.h"

#include "base/config.h"
#include "support/event_wait.h"
#include "support/test_env.h"

#include <QFile>
#include <QStringList>
#include <QThread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>

namespace kestrune::test {

inline bool pump_until(const std::function<bool()> &done, int timeout_ms = 3000)
{
    return run_events_until(done, timeout_ms);
}

inline void pump_for(int ms)
{
    run_events_for(ms);
}

// Runs `work` on its own thread and serves this thread's events until it
// returns; gives its result.
template <typename Work>
auto off_thread(Work work) -> decltype(work())
{
    std::optional<decltype(work())> result;
    std::unique_ptr<QThread> thread(QThread::create([&] { result.emplace(work()); }));
    thread->start();
    pump_until([&] { return thread->isFinished(); }, 60000);
    thread->wait();
    return std::move(*result);
}

inline app::ChannelAnswer request_off_thread(const QByteArray &line, const QString &name,
                                             const app::ChannelTimings &timings = app::ChannelTimings())
{
    return off_thread([&] { return app::request_running_instance(line, timings, name); });
}

// Records every request the server emits, in order, as short texts; an
// added item is taken (the answer stays "OK").
struct Recorder
{
    explicit Recorder(app::SingleInstanceServer &server)
    {
        QObject::connect(&server, &app::SingleInstanceServer::activate_requested, [this] { events << "activate"; });
        QObject::connect(&server, &app::SingleInstanceServer::import_requested,
                         [this](const QString &path) { events << "import:" + path; });
        QObject::connect(&server, &app::SingleInstanceServer::add_item_requested,
                         [this](int id, const QString &path) { events << QStringLiteral("add:%1:%2").arg(id).arg(path); });
    }
    QStringList events;
};

// A bare client socket connected to `path`, or -1. Blocking, so a full
// listen queue waits (at most two seconds) instead of failing.
inline int raw_connect(const QString &path)
{
    const QByteArray encoded = path.toLocal8Bit();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    timeval limit{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, encoded.constData(), sizeof(address.sun_path) - 1);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Removes the default database of this process's sandbox, so a test that
// looks at it starts from none whatever ran before.
inline void remove_default_database()
{
    const QString path = config::get_default_db_path();
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

} // namespace kestrune::test
