#include "app/single_instance.h"

#include "app/channel_answer_writer.h"
#include "app/console.h"
#include "base/config.h"
#include "base/entry_guard.h"
#include "base/netpath.h"
#include "base/plain_text.h"
#include "base/textnum.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QDateTime>
#include <QFileInfo>
#include <QLockFile>
#include <QLoggingCategory>
#include <QMetaMethod>
#include <QPointer>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>

#include <dirent.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

Q_LOGGING_CATEGORY(lcSingleInstance, "kestrune.app.single_instance")

namespace kestrune::app {

namespace {

// Sub-folder of the base folder that holds the socket and its lock. Our own
// folder, so its mode can be set and checked without touching the base.
constexpr auto IPC_FOLDER_NAME = "kestrune-ipc";

// Candidates for the short folder: another user may already hold a name in
// the shared temporary folder, and a name there cannot be taken back.
constexpr int SHORT_FOLDER_CANDIDATES = 4;

// Connections taken per wake-up of the listener, so a flood cannot keep the
// GUI thread in the accept loop.
constexpr int ACCEPTS_PER_WAKE = 64;

constexpr int LISTEN_BACKLOG = 128;

QString errno_text(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

void set_error(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

QString base_folder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(QString::fromLocal8Bit(runtime)))
        return QString::fromLocal8Bit(runtime);
    return config::get_app_data_dir();
}

// A socket address holds the path and its terminating zero.
bool fits_socket_address(const QString &path)
{
    return QFile::encodeName(path).size() < qsizetype(sizeof(sockaddr_un::sun_path));
}

// The folder must be ours alone: a real directory (not a link to one), owned
// by this user, with no permission bits for group or others.
bool folder_is_private(const QByteArray &path, QString *error)
{
    struct stat info{};
    if (::lstat(path.constData(), &info) != 0) {
        set_error(error, QStringLiteral("cannot examine %1: %2").arg(QString::fromLocal8Bit(path), errno_text(errno)));
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        set_error(error, QStringLiteral("%1 is not a folder").arg(QString::fromLocal8Bit(path)));
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        set_error(error, QStringLiteral("%1 is owned by another user").arg(QString::fromLocal8Bit(path)));
        return false;
    }
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        set_error(error, QStringLiteral("%1 is open to other users (mode %2)")
                             .arg(QString::fromLocal8Bit(path))
                             .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0')));
        return false;
    }
    return true;
}

// Moves whatever stands at `path` out of the way without following it: a
// link or file is removed, a folder is renamed (its contents are not ours
// to delete).
bool move_aside(const QByteArray &path, const struct stat &info)
{
    if (!S_ISDIR(info.st_mode))
        return ::unlink(path.constData()) == 0;
    const QByteArray aside =
        path + ".foreign-" + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    return ::rename(path.constData(), aside.constData()) == 0;
}

// While our folder was open to others they could have put entries into it
// (a socket of their own under our channel's name, a lock that names some
// live process). Those go; our own entries stay.
void clear_foreign_entries(const QByteArray &folder)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        const QByteArray path = folder + '/' + entry->d_name;
        struct stat info{};
        if (::lstat(path.constData(), &info) != 0 || info.st_uid == ::geteuid())
            continue;
        if (!move_aside(path, info))
            qCWarning(lcSingleInstance).noquote()
                << "Cannot remove a foreign entry from the channel folder:" << QString::fromLocal8Bit(path);
    }
    ::closedir(dir);
}

// A channel name becomes one file name inside the folder: nothing that could
// lead out of it or name the lock file of another channel.
bool is_safe_channel_name(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_') && c != QLatin1Char('-')
            && c != QLatin1Char('.'))
            return false;
    }
    return true;
}

// The peer's user must be ours: on the server so no other user hands over
// requests, on the client so no other user's socket receives our paths.
bool peer_is_same_user(int fd)
{
    ucred cred{};
    socklen_t length = sizeof(cred);
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
        return false;
    return cred.uid == ::geteuid();
}

// An answer line never carries a line break of its own: the reason may
// quote a path.
QByteArray answer_line(const QString &reason = QString(), bool ok = true)
{
    if (ok)
        return QByteArrayLiteral("OK\n");
    QByteArray text = reason.toUtf8();
    text.replace('\n', ' ');
    return "ERR|" + text + '\n';
}

QByteArray refusal(const QString &reason)
{
    return answer_line(reason, false);
}

QByteArray without_carriage_return(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

// An ADD_ITEM whose sender's withdrawal arrived with it, before it was
// begun; the withdrawal line is taken from `rest`.
bool withdrawn(const QByteArray &record, QByteArray &rest)
{
    if (!record.trimmed().startsWith("ADD_ITEM|"))
        return false;
    const qsizetype end = rest.indexOf('\n');
    if (end < 0 || rest.left(end).trimmed() != CHANNEL_WITHDRAW_LINE)
        return false;
    rest.remove(0, end + 1);
    return true;
}

// The next complete line of `buffer`, taken from it, without its line end;
// nothing while the buffer holds no line feed within the size cap.
std::optional<QByteArray> take_line(QByteArray &buffer)
{
    const qsizetype end = buffer.indexOf('\n');
    if (end < 0 || end > MAX_IPC_LINE_BYTES)
        return std::nullopt;
    // A line ended by CR LF ends before its CR (a launch sends its paths
    // trimmed of blanks, so none ends in one).
    QByteArray line = without_carriage_return(buffer.left(end));
    buffer.remove(0, end + 1);
    return line;
}

void print_read_error(const QString &text)
{
    print_console_line(QStringLiteral("IPC read error: ") + text);
}

// The launch's end of a connection: plain blocking calls with time-outs, no
// event loop. A server at its cap answers and closes before reading; the
// write then fails with EPIPE but the answer is still there to read, which
// a QLocalSocket would throw away with its aborted connection.
class ClientConnection
{
public:
    ClientConnection() = default;
    ClientConnection(const ClientConnection &) = delete;
    ClientConnection &operator=(const ClientConnection &) = delete;
    ~ClientConnection()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // False when nobody listens at `path` or the queue stays full.
    bool connect_to(const QString &path, int timeout_ms)
    {
        const QByteArray encoded = QFile::encodeName(path);
        if (encoded.size() >= qsizetype(sizeof(sockaddr_un::sun_path)))
            return false;
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0)
            return false;
        // A full listen queue blocks connect() for at most this long.
        timeval limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
        ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()) + 1);
        int result = 0;
        do
            result = ::connect(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address));
        while (result != 0 && errno == EINTR);
        return result == 0;
    }

    int fd() const { return m_fd; }

    // Writes what it can; a peer that closed early is not an error here.
    void send_all(const QByteArray &bytes)
    {
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(m_fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            sent += n;
        }
    }

    // One line from the peer; nothing when it closes first or time runs out.
    std::optional<QByteArray> read_line(int timeout_ms)
    {
        const QDeadlineTimer deadline(timeout_ms);
        QByteArray received;
        while (true) {
            const qsizetype end = received.indexOf('\n');
            if (end >= 0)
                return received.left(end);
            if (received.size() > MAX_IPC_LINE_BYTES || deadline.hasExpired())
                return std::nullopt;
            pollfd wait{m_fd, POLLIN, 0};
            const int ready = ::poll(&wait, 1, int(qMin<qint64>(deadline.remainingTime(), 1000)));
            if (ready < 0 && errno != EINTR)
                return std::nullopt;
            if (ready <= 0)
                continue;
            char chunk[4096];
            const ssize_t n = ::recv(m_fd, chunk, sizeof(chunk), 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return std::nullopt;
            received.append(chunk, n);
        }
    }

private:
    int m_fd = -1;
};

enum class Attempt { Answered, Busy, Refused, Lost };

// One connection: connect, check the peer, write, read the answer.
Attempt attempt_request(const QString &path, const QByteArray &line, const ChannelTimings &timings,
                        ChannelAnswer &answer)
{
    ClientConnection connection;
    if (!connection.connect_to(path, timings.connect_ms))
        return Attempt::Refused;
    if (!peer_is_same_user(connection.fd())) {
        qCWarning(lcSingleInstance) << "The channel socket belongs to another user; nothing was sent";
        return Attempt::Refused;
    }
    connection.send_all(line);
    std::optional<QByteArray> reply = connection.read_line(timings.answer_ms);
    if (!reply && line.startsWith("ADD_ITEM|")) {
        // The instance may still be busy with earlier requests and carry
        // this one out after we gave up, while we report it as not handed
        // over. Withdrawn, it is dropped unless it was begun already; then
        // its answer is on its way and still counts.
        connection.send_all(QByteArray(CHANNEL_WITHDRAW_LINE) + '\n');
        reply = connection.read_line(timings.answer_ms);
    }
    if (!reply)
        return Attempt::Lost;
    QString text = QString::fromUtf8(*reply);
    if (text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    if (text == QLatin1String("OK")) {
        answer = {ChannelAnswer::Status::Answered, true, QString()};
        return Attempt::Answered;
    }
    const QString reason = text.startsWith(QLatin1String("ERR|")) ? text.mid(4) : text;
    if (reason == QLatin1String(CHANNEL_BUSY_REASON))
        return Attempt::Busy;
    if (reason == QLatin1String(CHANNEL_WITHDRAWN_REASON))
        return Attempt::Lost;
    answer = {ChannelAnswer::Status::Answered, false, reason};
    return Attempt::Answered;
}

} // namespace

std::optional<QString> current_login_name()
{
    for (const char *variable : {"LOGNAME", "USER", "LNAME", "USERNAME"}) {
        const QByteArray value = qgetenv(variable);
        if (!value.isEmpty())
            return QString::fromLocal8Bit(value);
    }
    if (const passwd *entry = ::getpwuid(::getuid()); entry && entry->pw_name && *entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return std::nullopt;
}

QString ipc_name_for_login(const std::optional<QString> &login_name)
{
    QString name = login_name.value_or(QStringLiteral("default"));
    // Lone surrogates cannot be encoded as UTF-8; they are dropped rather
    // than turned into replacement characters.
    QString encodable;
    encodable.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            encodable.append(c);
            encodable.append(name.at(++i));
        } else if (!c.isSurrogate()) {
            encodable.append(c);
        }
    }
    const QByteArray digest = QCryptographicHash::hash(encodable.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QLatin1String(IPC_NAME_PREFIX) + QString::fromLatin1(digest.left(12));
}

QString get_default_ipc_name()
{
    return ipc_name_for_login(current_login_name());
}

bool ensure_private_folder(const QString &path, QString *error)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info{};
    if (::lstat(encoded.constData(), &info) != 0) {
        if (errno != ENOENT) {
            set_error(error, QStringLiteral("cannot examine %1: %2").arg(path, errno_text(errno)));
            return false;
        }
        if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST) {
            set_error(error, QStringLiteral("cannot create %1: %2").arg(path, errno_text(errno)));
            return false;
        }
    } else if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        qCWarning(lcSingleInstance).noquote() << "Replacing a channel folder that is not ours:" << path;
        if (!move_aside(encoded, info)) {
            set_error(error, QStringLiteral("cannot move %1 out of the way: %2").arg(path, errno_text(errno)));
            return false;
        }
        if (::mkdir(encoded.constData(), 0700) != 0) {
            set_error(error, QStringLiteral("cannot create %1: %2").arg(path, errno_text(errno)));
            return false;
        }
    } else if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        // Our own folder, opened up by someone: closed again in place, so a
        // running instance's socket and lock inside it stay where later
        // launches look for them.
        qCWarning(lcSingleInstance).noquote() << "Closing a channel folder that was open to others:" << path;
        if (::chmod(encoded.constData(), 0700) != 0) {
            set_error(error, QStringLiteral("cannot restrict %1: %2").arg(path, errno_text(errno)));
            return false;
        }
        clear_foreign_entries(encoded);
    }
    // The umask may have taken owner bits off a new folder.
    if (::lstat(encoded.constData(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & 0777) != 0700
        && info.st_uid == ::geteuid())
        ::chmod(encoded.constData(), 0700);
    return folder_is_private(encoded, error);
}

std::optional<QString> ipc_folder(QString *error)
{
    QString base;
    try {
        base = base_folder();
    } catch (const std::exception &e) {
        set_error(error, QStringLiteral("no folder for the channel: %1").arg(QString::fromLocal8Bit(e.what())));
        return std::nullopt;
    }
    const QString folder = QDir(base).filePath(QLatin1String(IPC_FOLDER_NAME));
    if (!ensure_private_folder(folder, error))
        return std::nullopt;
    return folder;
}

std::optional<QString> short_ipc_folder(QString *error)
{
    QString base = QDir::tempPath();
    // A temporary folder deep enough to defeat the purpose is not used.
    if (!fits_socket_address(base + QStringLiteral("/kestrune-ipc-4294967295-9/") + get_default_ipc_name()))
        base = QStringLiteral("/tmp");
    const QString stem = QStringLiteral("kestrune-ipc-%1").arg(::geteuid());
    for (int candidate = 0; candidate < SHORT_FOLDER_CANDIDATES; ++candidate) {
        const QString name = candidate == 0 ? stem : stem + QStringLiteral("-%1").arg(candidate);
        if (ensure_private_folder(QDir(base).filePath(name), error))
            return QDir(base).filePath(name);
    }
    return std::nullopt;
}

std::optional<QString> ipc_socket_path(const QString &ipc_name, QString *error)
{
    const QString name = ipc_name.isEmpty() ? get_default_ipc_name() : ipc_name;
    if (!is_safe_channel_name(name)) {
        set_error(error, QStringLiteral("unusable channel name '%1'").arg(name));
        return std::nullopt;
    }
    if (const std::optional<QString> folder = ipc_folder(error)) {
        const QString path = QDir(*folder).filePath(name);
        if (fits_socket_address(path))
            return path;
    }
    const std::optional<QString> folder = short_ipc_folder(error);
    if (!folder)
        return std::nullopt;
    const QString path = QDir(*folder).filePath(name);
    if (!fits_socket_address(path)) {
        set_error(error, QStringLiteral("the channel path %1 is too long for a socket").arg(path));
        return std::nullopt;
    }
    return path;
}

namespace {

// How long a lock file may stay without its holder's name in it. QLockFile
// writes the name right after making the file, so only a process that died
// in between leaves one empty for longer.
constexpr qint64 UNNAMED_LOCK_GRACE_MS = 1000;

// Takes the channel's lock. A live holder keeps it for as long as it runs;
// one that is gone is recognised by its process id, never by the lock's age.
// A lock file that names no holder was left by a process that died while
// making it, and would otherwise shut every later launch out for good: once
// past the grace time it is taken over, unless a live process still holds
// the file open with its own lock.
bool try_channel_lock(QLockFile &lock, const QString &lock_path)
{
    lock.setStaleLockTime(0);
    if (lock.tryLock(0))
        return true;
    if (lock.error() != QLockFile::LockFailedError)
        return false;
    qint64 pid = 0;
    QString host;
    QString application;
    if (lock.getLockInfo(&pid, &host, &application))
        return false;
    const QDateTime made = QFileInfo(lock_path).lastModified();
    if (made.isValid() && made.msecsTo(QDateTime::currentDateTime()) < UNNAMED_LOCK_GRACE_MS)
        return false;
    qCWarning(lcSingleInstance).noquote() << "Taking over a channel lock that names no holder:"
                                          << core::escape_line_breaks(lock_path);
    return lock.removeStaleLockFile() && lock.tryLock(0);
}

// A launch tests the lock by taking it and letting go at once, so for a
// moment the file names that launch. Only a lock still held after a short
// while is an instance's: an instance that gave up at the first refusal
// would run without its channel, and a start would take a mere test for a
// running instance.
constexpr int PROBED_LOCK_WAIT_MS = 300;
constexpr int PROBED_LOCK_PAUSE_MS = 5;

bool take_channel_lock(QLockFile &lock, const QString &lock_path)
{
    const QDeadlineTimer deadline(PROBED_LOCK_WAIT_MS);
    while (!try_channel_lock(lock, lock_path)) {
        if (lock.error() != QLockFile::LockFailedError || deadline.hasExpired())
            return false;
        QThread::msleep(PROBED_LOCK_PAUSE_MS);
    }
    return true;
}

} // namespace

bool channel_lock_held(const QString &ipc_name)
{
    const std::optional<QString> path = ipc_socket_path(ipc_name);
    if (!path)
        return false;
    QLockFile lock(*path + QStringLiteral(".lock"));
    if (take_channel_lock(lock, *path + QStringLiteral(".lock"))) {
        lock.unlock();
        return false;
    }
    return lock.error() == QLockFile::LockFailedError;
}

ChannelAnswer request_running_instance(const QByteArray &line, const ChannelTimings &timings,
                                       const QString &ipc_name)
{
    const QDeadlineTimer window(timings.retry_window_ms);
    while (true) {
        ChannelAnswer answer;
        const std::optional<QString> path = ipc_socket_path(ipc_name);
        const Attempt attempt = path ? attempt_request(*path, line, timings, answer) : Attempt::Refused;
        switch (attempt) {
        case Attempt::Answered:
            return answer;
        case Attempt::Lost:
            // The request may have been carried out: sending it again could
            // add an item twice.
            return {ChannelAnswer::Status::NoAnswer, false, QStringLiteral("no answer")};
        case Attempt::Refused:
            if (!channel_lock_held(ipc_name))
                return {ChannelAnswer::Status::NotRunning, false, QString()};
            break;
        case Attempt::Busy:
            break;
        }
        if (window.hasExpired())
            return {ChannelAnswer::Status::NoAnswer, false, QStringLiteral("no answer")};
        QThread::msleep(static_cast<unsigned long>(qMin<qint64>(timings.retry_pause_ms, window.remainingTime())));
    }
}

bool check_already_running(const QString &ipc_name, bool activate, const ChannelTimings &timings)
{
    if (activate)
        return request_running_instance("ACTIVATE\n", timings, ipc_name).status == ChannelAnswer::Status::Answered;
    const std::optional<QString> path = ipc_socket_path(ipc_name);
    if (!path)
        return false;
    ClientConnection connection;
    return connection.connect_to(*path, timings.connect_ms) && peer_is_same_user(connection.fd());
}

SingleInstanceServer::SingleInstanceServer(const QString &ipc_name, QObject *parent, ChannelLimits limits)
    : QObject(parent)
    , m_ipcName(ipc_name.isEmpty() ? get_default_ipc_name() : ipc_name)
    , m_limits(limits)
{
}

SingleInstanceServer::~SingleInstanceServer()
{
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        disconnect(it.key(), nullptr, this, nullptr);
        it.key()->abort();
        delete it.key();
    }
    m_connections.clear();
    close_listener();
    // The lock is released by its destructor after the socket file is gone,
    // so a successor never sees a lock-free folder with our socket in it.
}

void SingleInstanceServer::close_listener()
{
    delete m_socketCheck;
    m_socketCheck = nullptr;
    delete m_acceptNotifier;
    m_acceptNotifier = nullptr;
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
        // Only our own socket file is removed, never one put in its place.
        struct stat info{};
        const QByteArray encoded = QFile::encodeName(m_socketPath);
        if (::lstat(encoded.constData(), &info) == 0 && quint64(info.st_dev) == m_socketDevice
            && quint64(info.st_ino) == m_socketInode)
            ::unlink(encoded.constData());
    }
}

bool SingleInstanceServer::listen(QString *error)
{
    QString problem;
    const auto fail = [&](const QString &text) {
        qCWarning(lcSingleInstance).noquote() << "Single-instance channel unavailable:" << text;
        set_error(error, text);
        return false;
    };
    if (is_listening())
        return true;

    const std::optional<QString> path = ipc_socket_path(m_ipcName, &problem);
    if (!path)
        return fail(problem);

    auto lock = std::make_unique<QLockFile>(*path + QStringLiteral(".lock"));
    if (!take_channel_lock(*lock, *path + QStringLiteral(".lock"))) {
        if (lock->error() == QLockFile::LockFailedError)
            return fail(QStringLiteral("another instance holds %1.lock").arg(*path));
        return fail(QStringLiteral("cannot create %1.lock").arg(*path));
    }

    m_lock = std::move(lock);
    m_socketPath = *path;
    if (!bind_listener(&problem)) {
        m_lock.reset();
        m_socketPath.clear();
        return fail(problem);
    }
    m_socketCheck = new QTimer(this);
    m_socketCheck->setInterval(m_limits.socket_check_ms);
    connect(m_socketCheck, &QTimer::timeout, this, [this] {
        core::guarded(lcSingleInstance(), "checking the channel socket", [this] { check_socket_file(); });
    });
    m_socketCheck->start();
    return true;
}

// Our own listening socket rather than QLocalServer: QLocalServer stops
// listening and deletes the socket file on the first failed accept (out of
// file handles), after which every launch would start a second instance.
bool SingleInstanceServer::bind_listener(QString *error)
{
    const QByteArray encoded = QFile::encodeName(m_socketPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()) + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        set_error(error, QStringLiteral("cannot make a socket: %1").arg(errno_text(errno)));
        return false;
    }
    // We hold the lock, so whatever socket file is left belongs to an
    // instance that ended without cleaning up.
    ::unlink(encoded.constData());
    struct stat info{};
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0
        || ::chmod(encoded.constData(), 0600) != 0 || ::listen(fd, LISTEN_BACKLOG) != 0
        || ::lstat(encoded.constData(), &info) != 0) {
        const int code = errno;
        ::close(fd);
        ::unlink(encoded.constData());
        set_error(error, QStringLiteral("cannot listen on %1: %2").arg(m_socketPath, errno_text(code)));
        return false;
    }
    m_listenFd = fd;
    m_socketDevice = quint64(info.st_dev);
    m_socketInode = quint64(info.st_ino);
    m_acceptNotifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(m_acceptNotifier, &QSocketNotifier::activated, this,
            [this] { core::guarded(lcSingleInstance(), "accepting a channel connection", [this] { on_accept_ready(); }); });
    return true;
}

void SingleInstanceServer::check_socket_file()
{
    if (m_listenFd < 0)
        return;
    struct stat info{};
    const QByteArray encoded = QFile::encodeName(m_socketPath);
    if (::lstat(encoded.constData(), &info) == 0 && quint64(info.st_dev) == m_socketDevice
        && quint64(info.st_ino) == m_socketInode)
        return;
    qCWarning(lcSingleInstance).noquote() << "The channel socket file went away; listening again at" << m_socketPath;
    // The folder may have gone with it.
    QString problem;
    if (!ensure_private_folder(QFileInfo(m_socketPath).path(), &problem)) {
        qCWarning(lcSingleInstance).noquote() << "Cannot make the channel folder again:" << problem;
        return;
    }
    // Open connections stay; only the listener is made anew. The lock file
    // may have gone with the folder: a successor then takes it, so it is
    // taken again here first.
    if (!QFileInfo::exists(m_socketPath + QStringLiteral(".lock"))) {
        // The old lock object removes its file by name when it goes, so it
        // goes before the new file exists.
        m_lock.reset();
        auto lock = std::make_unique<QLockFile>(m_socketPath + QStringLiteral(".lock"));
        if (!try_channel_lock(*lock, m_socketPath + QStringLiteral(".lock"))) {
            qCWarning(lcSingleInstance) << "Another instance took the channel; not listening again";
            close_listener();
            return;
        }
        m_lock = std::move(lock);
    }
    delete m_acceptNotifier;
    m_acceptNotifier = nullptr;
    ::close(m_listenFd);
    m_listenFd = -1;
    if (!bind_listener(&problem))
        qCWarning(lcSingleInstance).noquote() << "Cannot listen again:" << problem;
}

bool SingleInstanceServer::is_listening() const
{
    return m_listenFd >= 0;
}

QString SingleInstanceServer::socket_path() const
{
    return m_socketPath;
}

int SingleInstanceServer::connection_count() const
{
    return int(m_connections.size());
}

void SingleInstanceServer::on_accept_ready()
{
    for (int taken = 0; taken < ACCEPTS_PER_WAKE && m_listenFd >= 0; ++taken) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            adopt(fd);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return;
        // Out of file handles or memory: the waiting connection stays queued
        // and the listener sleeps a moment instead of spinning; it never
        // stops listening.
        qCWarning(lcSingleInstance).noquote() << "Accepting a channel connection failed:" << errno_text(errno);
        m_acceptNotifier->setEnabled(false);
        QTimer::singleShot(m_limits.accept_pause_ms, this, [notifier = QPointer<QSocketNotifier>(m_acceptNotifier)] {
            if (notifier)
                notifier->setEnabled(true);
        });
        return;
    }
}

void SingleInstanceServer::adopt(int fd)
{
    if (!peer_is_same_user(fd)) {
        qCWarning(lcSingleInstance) << "Refused a channel connection from another user";
        ::close(fd);
        return;
    }
    if (m_connections.size() >= m_limits.max_connections) {
        // Told at once, so a waiting launch tries again instead of waiting
        // for an answer that will not come.
        const QByteArray busy = refusal(QLatin1String(CHANNEL_BUSY_REASON));
        [[maybe_unused]] const ssize_t sent = ::send(fd, busy.constData(), size_t(busy.size()), MSG_NOSIGNAL);
        ::close(fd);
        return;
    }
    auto *socket = new QLocalSocket(this);
    if (!socket->setSocketDescriptor(fd, QLocalSocket::ConnectedState, QIODevice::ReadWrite)) {
        ::close(fd);
        delete socket;
        return;
    }
    auto *idle = new QTimer(socket);
    idle->setSingleShot(true);
    idle->setInterval(m_limits.idle_timeout_ms);
    m_connections.insert(socket, Connection{QByteArray(), idle, new ChannelAnswerWriter(fd, socket)});
    connect(idle, &QTimer::timeout, this, [this, socket] {
        core::guarded(lcSingleInstance(), "closing an idle channel connection", [&] { on_idle(socket); });
    });
    connect(socket, &QLocalSocket::readyRead, this,
            core::guard_entry(lcSingleInstance(), "reading a channel request", [this, socket] { on_ready_read(socket); }));
    connect(socket, &QLocalSocket::disconnected, this,
            core::guard_entry(lcSingleInstance(), "ending a channel connection", [this, socket] { on_disconnected(socket); }));
    idle->start();
    if (socket->bytesAvailable() > 0)
        on_ready_read(socket);
}

void SingleInstanceServer::on_idle(QLocalSocket *socket)
{
    // While the GUI thread was busy, the request may have arrived without
    // its read having run yet: the time-out and the read then wait side by
    // side, and the time-out must not throw away a whole request. What the
    // system holds is read first; only a connection still without a whole
    // line is closed.
    const QPointer<QLocalSocket> alive(socket);
    const auto it = m_connections.constFind(socket);
    if (it == m_connections.constEnd())
        return;
    const QPointer<QTimer> idle(it->idle);
    if (socket->bytesAvailable() == 0)
        socket->waitForReadyRead(0); // a read it makes is handled through readyRead
    if (alive && m_connections.contains(socket))
        on_ready_read(socket);
    if (alive && m_connections.contains(socket) && idle && !idle->isActive())
        drop(socket);
}

void SingleInstanceServer::drop(QLocalSocket *socket)
{
    if (m_connections.remove(socket) == 0)
        return;
    disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    socket->deleteLater();
}

void SingleInstanceServer::on_ready_read(QLocalSocket *socket)
{
    const auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    it->buffer.append(socket->readAll());
    if (!it->handling)
        handle_lines(socket);
}

void SingleInstanceServer::on_disconnected(QLocalSocket *socket)
{
    const auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    if (socket->bytesAvailable() > 0)
        it->buffer.append(socket->readAll());
    it->ended = true;
    // Ended while one of its lines is handled (by a handler that runs an
    // event loop of its own): the pass under way handles the rest.
    if (!it->handling)
        handle_lines(socket);
}

// Handles the connection's complete lines one after the other, once each,
// including those that arrive meanwhile; then, when the peer has closed,
// the last line that lacks its line feed. A line never starts while another
// of the same connection is handled (a handler may run an event loop of its
// own).
void SingleInstanceServer::handle_lines(QLocalSocket *socket)
{
    QPointer<SingleInstanceServer> self(this);
    QPointer<QLocalSocket> alive(socket);
    if (const auto it = m_connections.find(socket); it != m_connections.end())
        it->handling = true;
    while (true) {
        const auto it = m_connections.find(socket);
        if (it == m_connections.end())
            return;
        // The socket does not report a read while its report is handled:
        // what came during a handler's own event loop is taken here.
        if (socket->bytesAvailable() > 0)
            it->buffer.append(socket->readAll());
        const std::optional<QByteArray> record = take_line(it->buffer);
        if (!record)
            break;
        if (withdrawn(*record, it->buffer)) {
            qCInfo(lcSingleInstance) << "A channel request was withdrawn by its sender before it was begun";
            write_answer(socket, refusal(QLatin1String(CHANNEL_WITHDRAWN_REASON)));
            continue;
        }
        // Only a finished request keeps a connection alive: a peer that
        // trickles bytes without ever ending a line still times out. The
        // clock stands still while the request is handled, so a handler that
        // runs an event loop of its own does not lose the answer.
        QTimer *idle = it->idle;
        idle->stop();
        handle_record(socket, *record);
        if (!self || !alive)
            return;
        if (m_connections.contains(socket))
            idle->start();
    }
    const auto it = m_connections.find(socket);
    it->handling = false;
    if (it->buffer.size() > MAX_IPC_LINE_BYTES) {
        qCWarning(lcSingleInstance) << "Dropped a channel connection whose line exceeds" << MAX_IPC_LINE_BYTES
                                    << "bytes";
        drop(socket);
    } else if (it->ended) {
        finish(socket);
    }
}

void SingleInstanceServer::finish(QLocalSocket *socket)
{
    // A last line without its line feed still counts once the peer has
    // closed: nothing more can follow it. A CR before the end is a line end
    // whose line feed never came.
    const QByteArray rest = without_carriage_return(m_connections.take(socket).buffer);
    socket->deleteLater();
    if (!rest.isEmpty())
        handle_record(socket, rest);
}

void SingleInstanceServer::handle_record(QLocalSocket *socket, const QByteArray &record)
{
    // A handler may run an event loop of its own, in which the connection
    // can end and be deleted.
    const QPointer<QLocalSocket> alive(socket);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString line = decoder.decode(record);
    QByteArray answer;
    if (decoder.hasError()) {
        print_read_error(QStringLiteral("the request is not valid UTF-8"));
        answer = refusal(QStringLiteral("the request is not valid UTF-8"));
    } else if (!core::guarded(lcSingleInstance(), "handling a channel request",
                              [&] { answer = handle_line(line); })) {
        answer = refusal(QStringLiteral("the request failed in the running instance"));
    }
    if (!answer.isEmpty() && alive)
        write_answer(socket, answer);
}

void SingleInstanceServer::write_answer(QLocalSocket *socket, const QByteArray &answer)
{
    // A sender that closed without reading gets no answer; its request has
    // been carried out all the same. The answer is written through at once:
    // left in a buffer it would wait for the event loop, behind whatever
    // work the store queued, while the sender's answer time runs out and it
    // reports the stored item as not handed over. While the socket is
    // connected its descriptor is open.
    const auto it = m_connections.constFind(socket);
    if (it != m_connections.constEnd() && socket->state() == QLocalSocket::ConnectedState)
        it->answers->write(answer);
}

QByteArray SingleInstanceServer::handle_line(const QString &line)
{
    // Fields are split at '|' only as far as the command has fields: the
    // last one, a path, keeps every other character. The command word
    // itself is trimmed of blanks.
    const qsizetype first = line.indexOf(QLatin1Char('|'));
    const QString command = textnum::strip(first < 0 ? QStringView(line) : QStringView(line).left(first));
    if (command.isEmpty() && first < 0)
        return QByteArray(); // a blank line is no request
    if (command == QLatin1String(CHANNEL_WITHDRAW_LINE) && first < 0)
        return QByteArray(); // its request was begun already and answered
    if (command == QLatin1String("ACTIVATE") && first < 0) {
        qCInfo(lcSingleInstance) << "Received channel request: ACTIVATE";
        Q_EMIT activate_requested();
        return answer_line();
    }
    if (command == QLatin1String("IMPORT") && first >= 0) {
        const QString path = line.mid(first + 1);
        if (path.isEmpty() || path.contains(QChar(0)))
            return refusal(QStringLiteral("IMPORT needs a path"));
        if (core::is_network_path(path)) {
            qCWarning(lcSingleInstance).noquote() << "Refused a network path for import:" << core::escape_line_breaks(path);
            return refusal(QStringLiteral("network paths are not accepted"));
        }
        qCInfo(lcSingleInstance).noquote() << "Received channel request: IMPORT" << core::escape_line_breaks(path);
        Q_EMIT import_requested(path);
        return answer_line();
    }
    if (command == QLatin1String("ADD_ITEM") && first >= 0) {
        const qsizetype second = line.indexOf(QLatin1Char('|'), first + 1);
        if (second < 0)
            return refusal(QStringLiteral("ADD_ITEM needs a workspace id and a path"));
        const QString id_text = line.mid(first + 1, second - first - 1);
        const QString path = line.mid(second + 1);
        const std::optional<long long> id = textnum::parse_int(id_text);
        if (!id || *id < std::numeric_limits<int>::min() || *id > std::numeric_limits<int>::max()) {
            print_read_error(QStringLiteral("invalid workspace id '%1'").arg(id_text));
            return refusal(QStringLiteral("invalid workspace id '%1'").arg(id_text));
        }
        if (path.isEmpty() || path.contains(QChar(0)))
            return refusal(QStringLiteral("ADD_ITEM needs a path"));
        if (core::is_network_path(path)) {
            qCWarning(lcSingleInstance).noquote() << "Refused a network path for workspace" << *id << ":"
                                                    << core::escape_line_breaks(path);
            return refusal(QStringLiteral("network paths are not accepted"));
        }
        qCInfo(lcSingleInstance).noquote() << "Received channel request: ADD_ITEM" << *id
                                           << core::escape_line_breaks(path);
        if (!isSignalConnected(QMetaMethod::fromSignal(&SingleInstanceServer::add_item_requested)))
            return refusal(QStringLiteral("the running instance cannot add items"));
        ChannelReply reply;
        Q_EMIT add_item_requested(static_cast<int>(*id), path, &reply);
        return reply.refused() ? refusal(reply.reason()) : answer_line();
    }
    qCWarning(lcSingleInstance).noquote() << "Ignored an unknown channel request:" << core::escape_line_breaks(command);
    return refusal(QStringLiteral("unknown request"));
}

} // namespace kestrune::app
