// The inotify observer: one inotify descriptor for every watch, read by one
// delivery thread that also listens to an eventfd for its stop. The state
// both sides touch lives in a shared pointer that the thread holds too, so
// a thread let go of at stop never reads freed memory.

#include "platform/fswatch.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcFsWatch, "kestrune.platform.fswatch")

namespace kestrune::platform::fswatch {

namespace {

// Entries appearing, going and moving; the folder itself going. Changes of
// content and attributes are not asked for.
constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF
                                | IN_ONLYDIR | IN_EXCL_UNLINK;
// The kernel queues the two halves of a rename one after the other; a read
// may fall between them, so a trailing IN_MOVED_FROM waits this long for
// its other half before it counts as a deletion.
constexpr int kMovePairWaitMs = 10;
constexpr int kMaxPairWaits = 4;

[[noreturn]] void throw_errno(int error, const char *what)
{
    throw std::system_error(error, std::generic_category(), what);
}

struct Watch
{
    WatchHandle handle = 0;
    QString folder;
    std::shared_ptr<FsEventHandler> handler;
};

struct Record
{
    int wd = -1;
    uint32_t mask = 0;
    uint32_t cookie = 0;
    QByteArray name;
    bool consumed = false;
};

enum class Call { Created, Deleted, Moved, Overflow };

struct Delivery
{
    std::shared_ptr<FsEventHandler> handler;
    Call call = Call::Created;
    FsEvent event;
};

QString folder_text(const QString &folder)
{
    QString text = folder;
    while (text.size() > 1 && text.endsWith(u'/'))
        text.chop(1);
    return text;
}

QString joined(const QString &folder, const QByteArray &name)
{
    const QString decoded = QFile::decodeName(name);
    return folder.endsWith(u'/') ? folder + decoded : folder + u'/' + decoded;
}

void close_fd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// What the delivery thread and the observer share.
class InotifyState
{
public:
    InotifyState()
    {
        m_inotify_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_inotify_fd < 0)
            throw_errno(errno, "inotify_init1");
        m_wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        int feed[2] = {-1, -1};
        if (m_wake_fd < 0 || ::pipe2(feed, O_NONBLOCK | O_CLOEXEC) != 0) {
            const int error = errno;
            close_fd(m_inotify_fd);
            close_fd(m_wake_fd);
            throw_errno(error, "eventfd");
        }
        m_feed_read_fd = feed[0];
        m_feed_write_fd = feed[1];
    }
    ~InotifyState()
    {
        // Closing the inotify descriptor ends every watch on it.
        close_fd(m_inotify_fd);
        close_fd(m_wake_fd);
        close_fd(m_feed_read_fd);
        close_fd(m_feed_write_fd);
    }
    InotifyState(const InotifyState &) = delete;
    InotifyState &operator=(const InotifyState &) = delete;

    WatchHandle add(std::shared_ptr<FsEventHandler> handler, const QString &folder);
    void remove(WatchHandle handle);
    std::optional<int> wd_of(WatchHandle handle) const;
    bool feed(const QByteArray &bytes);

    void wake();
    bool stopping() const { return m_stopping.load(); }
    // The delivery thread's loop; returns when woken or when reading fails.
    void run();

private:
    // Appends one read of `fd` to `records`; false when reading failed.
    bool read_into(int fd, std::vector<Record> &records);
    void read_batch(int fd);
    bool ends_on_lone_from(const std::vector<Record> &records) const;
    void process(std::vector<Record> &records);
    QList<Delivery> deliveries_for(std::vector<Record> &records, std::size_t at);
    QList<Delivery> plain(const Record &record, Call call) const;
    QList<Delivery> moved(const Record &from, const Record &to) const;
    QList<Delivery> overflow() const;
    void deliver(const QList<Delivery> &deliveries) const;

    int m_inotify_fd = -1;
    int m_wake_fd = -1;
    int m_feed_read_fd = -1;
    int m_feed_write_fd = -1;
    std::atomic_bool m_stopping{false};

    mutable std::mutex m_mutex;
    // ---- under m_mutex
    QHash<int, QList<Watch>> m_by_wd;
    QHash<WatchHandle, int> m_wd_by_handle;
    WatchHandle m_next_handle = 1;
};

WatchHandle InotifyState::add(std::shared_ptr<FsEventHandler> handler, const QString &folder)
{
    if (!handler)
        throw std::invalid_argument("a watch needs a handler");
    const QString text = folder_text(folder);
    const QByteArray native = QFile::encodeName(text);
    // Added under the mutex so that a removal of the same descriptor by
    // another thread cannot fall between the kernel's answer and the table.
    const std::lock_guard lock(m_mutex);
    const int wd = ::inotify_add_watch(m_inotify_fd, native.constData(), kWatchMask);
    if (wd < 0)
        throw_errno(errno, "inotify_add_watch");
    const WatchHandle handle = m_next_handle++;
    m_by_wd[wd].append(Watch{handle, text, std::move(handler)});
    m_wd_by_handle.insert(handle, wd);
    return handle;
}

void InotifyState::remove(WatchHandle handle)
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_wd_by_handle.constFind(handle);
    if (found == m_wd_by_handle.cend())
        return;
    const int wd = *found;
    m_wd_by_handle.erase(found);
    QList<Watch> &watches = m_by_wd[wd];
    watches.removeIf([handle](const Watch &watch) { return watch.handle == handle; });
    if (!watches.isEmpty())
        return;
    m_by_wd.remove(wd);
    // A descriptor the kernel already dropped (its folder went) answers
    // EINVAL; nothing is left to end then.
    (void)::inotify_rm_watch(m_inotify_fd, wd);
}

std::optional<int> InotifyState::wd_of(WatchHandle handle) const
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_wd_by_handle.constFind(handle);
    return found == m_wd_by_handle.cend() ? std::nullopt : std::optional<int>(*found);
}

bool InotifyState::feed(const QByteArray &bytes)
{
    // One write of at most PIPE_BUF bytes arrives whole, as one read.
    if (bytes.size() > PIPE_BUF)
        return false;
    return ::write(m_feed_write_fd, bytes.constData(), std::size_t(bytes.size())) == bytes.size();
}

void InotifyState::wake()
{
    m_stopping = true;
    const uint64_t one = 1;
    // A full counter already wakes the loop; nothing else can fail here.
    (void)!::write(m_wake_fd, &one, sizeof one);
}

void InotifyState::run()
{
    pollfd fds[3] = {{m_inotify_fd, POLLIN, 0}, {m_feed_read_fd, POLLIN, 0}, {m_wake_fd, POLLIN, 0}};
    while (!m_stopping) {
        const int ready = ::poll(fds, 3, -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            qCWarning(lcFsWatch) << "File watcher stops: poll failed:" << std::strerror(errno);
            return;
        }
        if (m_stopping || (fds[2].revents & POLLIN))
            return;
        if ((fds[0].revents | fds[1].revents) & (POLLERR | POLLNVAL)) {
            qCWarning(lcFsWatch) << "File watcher stops: its descriptor failed";
            return;
        }
        // Fed records were queued before anything the kernel reports in
        // the same wake-up, so they go first.
        if (fds[1].revents & POLLIN)
            read_batch(m_feed_read_fd);
        if (fds[0].revents & POLLIN)
            read_batch(m_inotify_fd);
    }
}

bool InotifyState::read_into(int fd, std::vector<Record> &records)
{
    // One read per batch: a folder that never falls quiet still gets its
    // events delivered as they come.
    alignas(inotify_event) char buffer[64 * 1024];
    ssize_t got = -1;
    do
        got = ::read(fd, buffer, sizeof buffer);
    while (got < 0 && errno == EINTR);
    if (got <= 0)
        return got == 0 || errno == EAGAIN || errno == EWOULDBLOCK;
    for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
        const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
        records.push_back(
            Record{event->wd, event->mask, event->cookie, event->len ? QByteArray(event->name) : QByteArray(), false});
        at += ssize_t(sizeof(inotify_event) + event->len);
    }
    return true;
}

bool InotifyState::ends_on_lone_from(const std::vector<Record> &records) const
{
    return !records.empty() && (records.back().mask & IN_MOVED_FROM);
}

void InotifyState::read_batch(int fd)
{
    std::vector<Record> records;
    if (!read_into(fd, records))
        qCWarning(lcFsWatch) << "File watcher could not read its events:" << std::strerror(errno);
    for (int wait = 0; wait < kMaxPairWaits && ends_on_lone_from(records) && !m_stopping; ++wait) {
        pollfd more{fd, POLLIN, 0};
        if (::poll(&more, 1, kMovePairWaitMs) <= 0 || !read_into(fd, records))
            break;
    }
    process(records);
}

void InotifyState::process(std::vector<Record> &records)
{
    for (std::size_t at = 0; at < records.size() && !m_stopping; ++at) {
        if (records[at].consumed)
            continue;
        deliver(deliveries_for(records, at));
    }
}

QList<Delivery> InotifyState::deliveries_for(std::vector<Record> &records, std::size_t at)
{
    const Record &record = records[at];
    const std::lock_guard lock(m_mutex);
    if (record.mask & IN_Q_OVERFLOW)
        return overflow();
    if (record.mask & IN_IGNORED) {
        // The kernel ended the watch (its folder went, or it was removed):
        // the descriptor is no more, and may be handed out again.
        for (const Watch &watch : m_by_wd.take(record.wd))
            m_wd_by_handle.remove(watch.handle);
        return {};
    }
    if (record.mask & (IN_DELETE_SELF | IN_MOVE_SELF))
        return plain(record, Call::Deleted);
    if (record.mask & IN_CREATE)
        return plain(record, Call::Created);
    if (record.mask & IN_DELETE)
        return plain(record, Call::Deleted);
    if (record.mask & IN_MOVED_TO)
        return plain(record, Call::Created); // its IN_MOVED_FROM was not ours
    if (record.mask & IN_MOVED_FROM) {
        for (std::size_t next = at + 1; next < records.size(); ++next) {
            Record &to = records[next];
            if (!to.consumed && (to.mask & IN_MOVED_TO) && to.cookie == record.cookie) {
                to.consumed = true;
                return moved(record, to);
            }
        }
        return plain(record, Call::Deleted); // moved out of every watched folder
    }
    return {};
}

QList<Delivery> InotifyState::plain(const Record &record, Call call) const
{
    QList<Delivery> result;
    const bool self = (record.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) != 0;
    for (const Watch &watch : m_by_wd.value(record.wd)) {
        FsEvent event;
        event.kind = call == Call::Created ? FsEvent::Kind::Created : FsEvent::Kind::Deleted;
        event.src_path = self ? watch.folder : joined(watch.folder, record.name);
        event.is_directory = self || (record.mask & IN_ISDIR) != 0;
        if (!is_recursive_event(watch.folder, event))
            result.append(Delivery{watch.handler, call, event});
    }
    return result;
}

QList<Delivery> InotifyState::moved(const Record &from, const Record &to) const
{
    const QList<Watch> sources = m_by_wd.value(from.wd);
    const QList<Watch> dests = m_by_wd.value(to.wd);
    if (sources.isEmpty())
        return plain(to, Call::Created);
    if (dests.isEmpty())
        return plain(from, Call::Deleted);
    // Each handler sees the move once per watch of its own, with its own
    // folder texts where it watches that end too.
    const auto folder_for = [](const QList<Watch> &side, const FsEventHandler *handler) {
        for (const Watch &watch : side) {
            if (watch.handler.get() == handler)
                return watch.folder;
        }
        return side.constFirst().folder;
    };
    const auto make = [&](const Watch &watch, const QString &src_folder, const QString &dest_folder) {
        FsEvent event{FsEvent::Kind::Moved, joined(src_folder, from.name), joined(dest_folder, to.name),
                      (from.mask & IN_ISDIR) != 0};
        if (is_recursive_event(watch.folder, event))
            return std::optional<Delivery>();
        return std::optional<Delivery>(Delivery{watch.handler, Call::Moved, event});
    };
    QList<Delivery> result;
    for (const Watch &watch : sources) {
        if (auto delivery = make(watch, watch.folder, folder_for(dests, watch.handler.get())))
            result.append(*delivery);
    }
    for (const Watch &watch : dests) {
        const bool heard = std::any_of(sources.cbegin(), sources.cend(),
                                       [&watch](const Watch &source) { return source.handler == watch.handler; });
        if (heard)
            continue;
        if (auto delivery = make(watch, sources.constFirst().folder, watch.folder))
            result.append(*delivery);
    }
    return result;
}

QList<Delivery> InotifyState::overflow() const
{
    QList<Delivery> result;
    QList<const FsEventHandler *> told;
    for (const QList<Watch> &watches : m_by_wd) {
        for (const Watch &watch : watches) {
            if (told.contains(watch.handler.get()))
                continue;
            told.append(watch.handler.get());
            result.append(Delivery{watch.handler, Call::Overflow, {}});
        }
    }
    return result;
}

void InotifyState::deliver(const QList<Delivery> &deliveries) const
{
    for (const Delivery &delivery : deliveries) {
        // Once stopped, nothing more reaches anybody.
        if (m_stopping)
            return;
        try {
            switch (delivery.call) {
            case Call::Created: delivery.handler->on_created(delivery.event); break;
            case Call::Deleted: delivery.handler->on_deleted(delivery.event); break;
            case Call::Moved: delivery.handler->on_moved(delivery.event); break;
            case Call::Overflow: delivery.handler->on_overflow(); break;
            }
        } catch (const std::exception &error) {
            qCWarning(lcFsWatch).noquote() << "File watch handler failed:" << QString::fromUtf8(error.what());
        } catch (...) {
            qCWarning(lcFsWatch) << "File watch handler failed: unknown error";
        }
    }
}

class InotifyObserver final : public FsObserver
{
public:
    ~InotifyObserver() override { stop(kDestroyWaitMs); }

    void start() override
    {
        if (is_alive())
            return;
        release_thread(0);
        auto state = std::make_shared<InotifyState>();
        std::unique_ptr<QThread> thread(QThread::create([state] {
            try {
                state->run();
            } catch (const std::exception &error) {
                qCWarning(lcFsWatch).noquote() << "File watcher failed:" << QString::fromUtf8(error.what());
            } catch (...) {
                qCWarning(lcFsWatch) << "File watcher failed: unknown error";
            }
        }));
        thread->setObjectName(QStringLiteral("Kestrune-FileWatcher"));
        thread->start();
        m_state = std::move(state);
        m_thread = std::move(thread);
    }

    bool is_alive() const override { return m_thread && m_thread->isRunning(); }

    bool stop(int timeout_ms) override
    {
        if (m_state)
            m_state->wake();
        const bool ended = release_thread(timeout_ms);
        m_state.reset();
        return ended;
    }

    WatchHandle schedule(std::shared_ptr<FsEventHandler> handler, const QString &folder) override
    {
        return live_state("inotify_add_watch").add(std::move(handler), folder);
    }

    void unschedule(WatchHandle handle) override
    {
        if (m_state)
            m_state->remove(handle);
    }

    std::optional<int> wd_of(WatchHandle handle) const { return m_state ? m_state->wd_of(handle) : std::nullopt; }
    bool feed(const QByteArray &bytes) { return m_state && m_state->feed(bytes); }

private:
    static constexpr int kDestroyWaitMs = 1500;

    InotifyState &live_state(const char *what) const
    {
        if (!m_state || m_state->stopping())
            throw_errno(EBADF, what);
        return *m_state;
    }

    // Waits for the thread at most `timeout_ms`; one that does not end is
    // let go of (a running QThread is never destroyed), holding its own
    // share of the state, silenced by the wake-up.
    bool release_thread(int timeout_ms)
    {
        if (!m_thread)
            return true;
        const bool ended = m_thread->wait(QDeadlineTimer(timeout_ms));
        if (!ended) {
            qCWarning(lcFsWatch) << "File watcher did not stop within" << timeout_ms << "ms";
            // Deleted by the owner's event loop once it has ended; it may
            // have ended just now, before the connection was made.
            QThread *lost = m_thread.release();
            QObject::connect(lost, &QThread::finished, lost, &QObject::deleteLater);
            if (lost->isFinished())
                lost->deleteLater();
        }
        m_thread.reset();
        return ended;
    }

    std::shared_ptr<InotifyState> m_state;
    std::unique_ptr<QThread> m_thread;
};

} // namespace

std::unique_ptr<FsObserver> make_inotify_observer()
{
    return std::make_unique<InotifyObserver>();
}

bool _feed_inotify_records(FsObserver &observer, const QList<RawInotifyRecord> &records)
{
    auto *inotify = dynamic_cast<InotifyObserver *>(&observer);
    if (!inotify)
        return false;
    QByteArray bytes;
    for (const RawInotifyRecord &record : records) {
        int wd = -1;
        if (record.handle != 0) {
            const std::optional<int> found = inotify->wd_of(record.handle);
            if (!found)
                return false;
            wd = *found;
        }
        // The kernel pads a name with NULs to keep the next record aligned.
        uint32_t len = 0;
        if (!record.name.isEmpty())
            len = uint32_t((record.name.size() + 1 + sizeof(inotify_event) - 1) / sizeof(inotify_event)
                           * sizeof(inotify_event));
        inotify_event head{};
        head.wd = wd;
        head.mask = record.mask;
        head.cookie = record.cookie;
        head.len = len;
        bytes.append(reinterpret_cast<const char *>(&head), sizeof head);
        QByteArray name = record.name;
        name.resize(len, '\0');
        bytes.append(name);
    }
    return inotify->feed(bytes);
}

} // namespace kestrune::platform::fswatch
