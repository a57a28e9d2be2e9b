#include "core/sync/save_as_inotify.h"

#include "base/netpath.h"
#include "base/plain_text.h"
#include "core/sync/save_as_names.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrune::core {

namespace {

// A creation, a move or rename that ends in the folder, and a writer
// closing a file; and the folder itself moving away. Deletions, in-place
// changes and moves that leave the folder are not asked for.
constexpr uint32_t kWatchMask =
    IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;
// A busy folder (a download folder) must not grow a handler without end.
constexpr qsizetype kMaxCreatedNames = 4096;

[[noreturn]] void throw_errno(const char *what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

} // namespace

SaveAsInotifyLoop::SaveAsInotifyLoop(SaveAsMonitorService::AnyCallback callback, SteadyNow now)
    : m_callback(std::move(callback))
    , m_now(now ? std::move(now) : SteadyNow([] { return std::chrono::steady_clock::now(); }))
{
    m_inotify_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotify_fd < 0)
        throw_errno("inotify_init1");
    m_wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wake_fd < 0) {
        const int error = errno;
        ::close(m_inotify_fd);
        errno = error;
        throw_errno("eventfd");
    }
}

SaveAsInotifyLoop::~SaveAsInotifyLoop()
{
    // Closing the descriptor ends every watch on it.
    ::close(m_inotify_fd);
    ::close(m_wake_fd);
}

void SaveAsInotifyLoop::watch(std::shared_ptr<SaveAsEventHandler> handler)
{
    const QByteArray native = QFile::encodeName(handler->folder);
    struct stat folder_stat {};
    if (::stat(native.constData(), &folder_stat) != 0)
        throw_errno("stat");
    handler->device = folder_stat.st_dev;
    handler->inode = folder_stat.st_ino;
    const int wd = ::inotify_add_watch(m_inotify_fd, native.constData(), kWatchMask);
    if (wd < 0)
        throw_errno("inotify_add_watch");
    const std::lock_guard lock(m_mutex);
    // The folder's path may now name another folder (the old one was
    // replaced): its old watch goes.
    const auto old = m_wd_by_folder.constFind(handler->folder);
    if (old != m_wd_by_folder.cend() && *old != wd) {
        ::inotify_rm_watch(m_inotify_fd, *old);
        m_by_wd.remove(*old);
    }
    // Another key that reaches the same folder (a bind mount) gives way.
    if (const auto earlier = m_by_wd.constFind(wd); earlier != m_by_wd.cend() && (*earlier)->folder != handler->folder)
        m_wd_by_folder.remove((*earlier)->folder);
    m_wd_by_folder.insert(handler->folder, wd);
    m_by_wd.insert(wd, std::move(handler));
}

QList<SaveAsWatch> SaveAsInotifyLoop::watches() const
{
    const std::lock_guard lock(m_mutex);
    QList<SaveAsWatch> result;
    for (const std::shared_ptr<SaveAsEventHandler> &handler : m_by_wd)
        result << SaveAsWatch{handler->folder, handler->workspace_id, handler->original_filename,
                              handler->virtual_folder_id};
    std::sort(result.begin(), result.end(),
              [](const SaveAsWatch &a, const SaveAsWatch &b) { return a.folder < b.folder; });
    return result;
}

void SaveAsInotifyLoop::wake()
{
    m_stopping = true;
    const uint64_t one = 1;
    // A full counter already wakes the loop; nothing else can fail here.
    (void)!::write(m_wake_fd, &one, sizeof one);
}

void SaveAsInotifyLoop::run()
{
    pollfd fds[2] = {{m_inotify_fd, POLLIN, 0}, {m_wake_fd, POLLIN, 0}};
    while (!m_stopping) {
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            qCWarning(lcSaveAsMonitor) << "Save-As watcher stops: poll failed:" << std::strerror(errno);
            return;
        }
        if (m_stopping || (fds[1].revents & POLLIN))
            return;
        if (fds[0].revents & POLLIN)
            read_events();
    }
}

void SaveAsInotifyLoop::read_events()
{
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(m_inotify_fd, buffer, sizeof buffer);
        if (got <= 0) {
            if (got < 0 && errno == EINTR)
                continue;
            return; // EAGAIN: all read
        }
        for (ssize_t at = 0; at < got && !m_stopping;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            handle(*event);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

void SaveAsInotifyLoop::handle(const inotify_event &event)
{
    if (event.mask & IN_Q_OVERFLOW) {
        // Lost events are lost offers, nothing worse: the next save is seen.
        qCDebug(lcSaveAsMonitor) << "Save-As watcher: event queue overflowed";
        return;
    }
    std::shared_ptr<SaveAsEventHandler> handler;
    {
        const std::lock_guard lock(m_mutex);
        if (event.mask & IN_IGNORED) {
            // The folder went away (deleted, unmounted): its watch ended.
            if (const auto gone = m_by_wd.constFind(event.wd); gone != m_by_wd.cend()) {
                m_wd_by_folder.remove((*gone)->folder);
                m_by_wd.erase(gone);
            }
            return;
        }
        handler = m_by_wd.value(event.wd);
        if (!handler)
            return;
        // An expired watch offers nothing more: its kernel watch goes, so
        // a busy folder stops waking this thread. Before anything else, so
        // it costs no file-system work.
        if (m_now() > handler->expires_at) {
            drop_watch_locked(event.wd);
            return;
        }
        // The watch follows the folder, but what is saved in it now is no
        // longer beside the opened document's path. A folder armed again
        // under its new path (or moved back) keeps its watch.
        if ((event.mask & IN_MOVE_SELF) && moved_away_locked(*handler)) {
            drop_watch_locked(event.wd);
            return;
        }
    }
    if (!handler || event.len == 0 || (event.mask & IN_ISDIR))
        return;
    const QString name = QFile::decodeName(event.name);
    const bool on_close = (event.mask & (IN_CREATE | IN_MOVED_TO)) == 0;
    check_and_notify(*handler, name, on_close);
}

void SaveAsInotifyLoop::drop_watch_locked(int wd)
{
    ::inotify_rm_watch(m_inotify_fd, wd);
    if (const auto handler = m_by_wd.constFind(wd); handler != m_by_wd.cend()) {
        if (m_wd_by_folder.value((*handler)->folder, -1) == wd)
            m_wd_by_folder.remove((*handler)->folder);
        m_by_wd.erase(handler);
    }
}

bool SaveAsInotifyLoop::moved_away_locked(const SaveAsEventHandler &handler) const
{
    struct stat now {};
    if (::stat(QFile::encodeName(handler.folder).constData(), &now) != 0)
        return true;
    return static_cast<quint64>(now.st_dev) != handler.device || static_cast<quint64>(now.st_ino) != handler.inode;
}

void SaveAsInotifyLoop::check_and_notify(SaveAsEventHandler &handler, const QString &name, bool on_close)
{
    // The expiry comes first: an expired watch costs no file-system work.
    if (m_now() > handler.expires_at)
        return;
    // Only an entry whose new place is the armed folder itself counts; a
    // move's source is never looked at, so a file that leaves the folder
    // is no report.
    const std::optional<QString> entry = save_as_entry_path(handler.folder, name);
    if (!entry)
        return;
    const QString &path = *entry;
    try {
        if (is_ignored_save_as_name(name, handler.original_lower))
            return;
        if (on_close) {
            // Only a file created under this arming: one merely rewritten
            // in place is not new.
            if (!handler.created.contains(name))
                return;
        } else if (handler.created.size() < kMaxCreatedNames) {
            handler.created.insert(name);
        }
        const QFileInfo info(path);
        if (!info.isFile())
            return;
        const QString resolved = info.canonicalFilePath();
        if (resolved.isEmpty() || is_network_path(resolved) || handler.reported.contains(resolved))
            return;
        handler.reported.insert(resolved);
        const QString folder_text =
            handler.virtual_folder_id ? QString::number(*handler.virtual_folder_id) : QStringLiteral("None");
        qCInfo(lcSaveAsMonitor).noquote() << QStringLiteral("SaveAsEventHandler: Detected newly saved file '%1' for "
                                                            "workspace %2 (virtual_folder_id=%3)")
                                                 .arg(escape_line_breaks(resolved))
                                                 .arg(handler.workspace_id)
                                                 .arg(folder_text);
        // After stop() nobody is listening any more.
        if (m_stopping)
            return;
        call_save_as_callback(m_callback, resolved, handler.workspace_id, handler.virtual_folder_id);
    } catch (const std::exception &error) {
        qCDebug(lcSaveAsMonitor).noquote() << QStringLiteral("SaveAsEventHandler error evaluating '%1': %2")
                                                  .arg(escape_line_breaks(path), QString::fromUtf8(error.what()));
    } catch (...) {
        qCDebug(lcSaveAsMonitor).noquote()
            << QStringLiteral("SaveAsEventHandler error evaluating '%1': unknown error").arg(escape_line_breaks(path));
    }
}

} // namespace kestrune::core
