#include "app/single_instance.h"

#include "app/console.h"
#include "core/config.h"
#include "core/netpath.h"
#include "core/textnum.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QStringDecoder>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <limits>

Q_LOGGING_CATEGORY(lcSingleInstance, "kestrune.app.single_instance")

namespace kestrune::app {

namespace {

// Sub-folder of the base folder that holds the socket and its lock. Our own
// folder, so its mode can be set and checked without touching the base.
constexpr auto IPC_FOLDER_NAME = "kestrune-ipc";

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

// Python's str.splitlines() separators: LF, CR (and CR LF), VT, FF, the
// file/group/record separators, NEL and the Unicode line and paragraph
// separators.
bool is_line_break(QChar c)
{
    switch (c.unicode()) {
    case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x1C: case 0x1D: case 0x1E: case 0x85: case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

QStringList split_lines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!is_line_break(text.at(i)))
            continue;
        lines.append(text.mid(start, i - start));
        if (text.at(i) == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

// A request line that cannot be handled; its text ends up in the console's
// read-error line.
struct IpcLineError : std::exception
{
    explicit IpcLineError(QString text) : message(std::move(text)), utf8(message.toUtf8()) {}
    const char *what() const noexcept override { return utf8.constData(); }
    QString message;
    QByteArray utf8;
};

// Only a peer running as this user may hand requests over. The folder's
// mode already keeps others out; this closes the gap should the socket be
// reachable some other way (a folder whose mode was changed under us).
bool peer_is_same_user(QLocalSocket *socket)
{
    ucred cred{};
    socklen_t length = sizeof(cred);
    const int fd = static_cast<int>(socket->socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
        return false;
    return cred.uid == ::geteuid();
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
    const QByteArray encoded = QFile::encodeName(folder);
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST) {
        set_error(error, QStringLiteral("cannot create %1: %2").arg(folder, errno_text(errno)));
        return std::nullopt;
    }
    if (!folder_is_private(encoded, error))
        return std::nullopt;
    return folder;
}

std::optional<QString> ipc_socket_path(const QString &ipc_name, QString *error)
{
    const QString name = ipc_name.isEmpty() ? get_default_ipc_name() : ipc_name;
    if (!is_safe_channel_name(name)) {
        set_error(error, QStringLiteral("unusable channel name '%1'").arg(name));
        return std::nullopt;
    }
    const std::optional<QString> folder = ipc_folder(error);
    if (!folder)
        return std::nullopt;
    return QDir(*folder).filePath(name);
}

bool check_already_running(const QString &ipc_name, bool activate)
{
    const std::optional<QString> path = ipc_socket_path(ipc_name);
    if (!path)
        return false;
    QLocalSocket socket;
    socket.connectToServer(*path);
    if (!socket.waitForConnected(PROBE_CONNECT_TIMEOUT_MS))
        return false;
    if (activate) {
        socket.write("ACTIVATE\n");
        socket.flush();
        socket.waitForBytesWritten(PROBE_WRITE_TIMEOUT_MS);
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(PROBE_WRITE_TIMEOUT_MS);
    return true;
}

bool send_to_running_instance(const QByteArray &line, int timeout_ms, const QString &ipc_name)
{
    const std::optional<QString> path = ipc_socket_path(ipc_name);
    if (!path)
        return false;
    QLocalSocket socket;
    socket.connectToServer(*path);
    if (!socket.waitForConnected(timeout_ms))
        return false;
    if (socket.write(line) != line.size())
        return false;
    socket.flush();
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(timeout_ms))
            return false;
    }
    // A clean close after the last byte left us means the peer held the
    // connection open until the whole line was delivered to it.
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState && !socket.waitForDisconnected(timeout_ms))
        return false;
    return socket.error() == QLocalSocket::UnknownSocketError
        || socket.error() == QLocalSocket::PeerClosedError;
}

SingleInstanceServer::SingleInstanceServer(const QString &ipc_name, QObject *parent)
    : QObject(parent)
    , m_ipcName(ipc_name.isEmpty() ? get_default_ipc_name() : ipc_name)
{
}

SingleInstanceServer::~SingleInstanceServer()
{
    if (m_server)
        m_server->close();
    // The lock is released by its destructor after the socket file is gone,
    // so a successor never sees a lock-free folder with our socket in it.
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
    // A live holder keeps the lock for as long as it runs; a crashed one is
    // recognised by its process id, never by the lock's age.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError)
            return fail(QStringLiteral("another instance holds %1.lock").arg(*path));
        return fail(QStringLiteral("cannot create %1.lock").arg(*path));
    }

    // We hold the lock, so whatever socket file is left belongs to an
    // instance that ended without cleaning up.
    QLocalServer::removeServer(*path);
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(*path)) {
        const QString text = server->errorString();
        delete server;
        return fail(QStringLiteral("cannot listen on %1: %2").arg(*path, text));
    }
    connect(server, &QLocalServer::newConnection, this, &SingleInstanceServer::on_new_connection);
    m_server = server;
    m_lock = std::move(lock);
    m_socketPath = *path;
    return true;
}

bool SingleInstanceServer::is_listening() const
{
    return m_server && m_server->isListening();
}

QString SingleInstanceServer::socket_path() const
{
    return m_socketPath;
}

void SingleInstanceServer::on_new_connection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (!peer_is_same_user(socket)) {
            qCWarning(lcSingleInstance) << "Refused a channel connection from another user";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_buffers.insert(socket, QByteArray());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { on_ready_read(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { on_disconnected(socket); });
        if (socket->bytesAvailable() > 0)
            on_ready_read(socket);
    }
}

void SingleInstanceServer::on_ready_read(QLocalSocket *socket)
{
    auto it = m_buffers.find(socket);
    if (it == m_buffers.end())
        return;
    it->append(socket->readAll());

    QPointer<SingleInstanceServer> self(this);
    QPointer<QLocalSocket> alive(socket);
    while (true) {
        it = m_buffers.find(socket);
        if (it == m_buffers.end())
            return;
        const qsizetype end = it->indexOf('\n');
        if (end < 0)
            break;
        if (end > MAX_IPC_LINE_BYTES)
            break; // handled below as an oversized line
        const QByteArray record = it->left(end);
        it->remove(0, end + 1);
        handle_record(record);
        if (!self || !alive)
            return;
    }
    it = m_buffers.find(socket);
    if (it != m_buffers.end() && it->size() > MAX_IPC_LINE_BYTES) {
        qCWarning(lcSingleInstance) << "Dropped a channel connection whose line exceeds" << MAX_IPC_LINE_BYTES
                                    << "bytes";
        m_buffers.erase(it);
        socket->abort();
        socket->deleteLater();
    }
}

void SingleInstanceServer::on_disconnected(QLocalSocket *socket)
{
    auto it = m_buffers.find(socket);
    if (it == m_buffers.end())
        return;
    if (socket->bytesAvailable() > 0)
        on_ready_read(socket);
    it = m_buffers.find(socket);
    if (it == m_buffers.end())
        return;
    // A last line without its line feed still counts once the peer has
    // closed: nothing more can follow it.
    const QByteArray rest = *it;
    m_buffers.erase(it);
    socket->deleteLater();
    if (!rest.isEmpty())
        handle_record(rest);
}

void SingleInstanceServer::handle_record(const QByteArray &record)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder.decode(record);
    if (decoder.hasError()) {
        print_console_line(QStringLiteral("IPC read error: the request is not valid UTF-8"));
        return;
    }
    for (const QString &line : split_lines(text)) {
        try {
            handle_line(line);
        } catch (const IpcLineError &e) {
            print_console_line(QStringLiteral("IPC read error: ") + e.message);
        } catch (const std::exception &e) {
            print_console_line(QStringLiteral("IPC read error: ") + QString::fromUtf8(e.what()));
        } catch (...) {
            print_console_line(QStringLiteral("IPC read error: unknown error"));
        }
    }
}

void SingleInstanceServer::handle_line(const QString &raw_line)
{
    const QString line = textnum::strip(raw_line);
    if (line.isEmpty())
        return;
    if (line == QLatin1String("ACTIVATE")) {
        qCInfo(lcSingleInstance) << "Received channel request: ACTIVATE";
        Q_EMIT activate_requested();
        return;
    }
    if (line.startsWith(QLatin1String("IMPORT|"))) {
        const QString path = textnum::strip(QStringView(line).mid(7));
        if (core::is_network_path(path)) {
            qCWarning(lcSingleInstance).noquote() << "Refused a network path for import:" << path;
            return;
        }
        qCInfo(lcSingleInstance).noquote() << "Received channel request: IMPORT" << path;
        Q_EMIT import_requested(path);
        return;
    }
    const qsizetype first = line.indexOf(QLatin1Char('|'));
    const qsizetype second = first < 0 ? -1 : line.indexOf(QLatin1Char('|'), first + 1);
    if (second < 0 || line.left(first) != QLatin1String("ADD_ITEM"))
        return;
    const QString id_text = line.mid(first + 1, second - first - 1);
    const QString path = line.mid(second + 1);
    const std::optional<long long> id = textnum::parse_int(id_text);
    if (!id || *id < std::numeric_limits<int>::min() || *id > std::numeric_limits<int>::max())
        throw IpcLineError(QStringLiteral("invalid workspace id '%1'").arg(id_text));
    if (core::is_network_path(path)) {
        qCWarning(lcSingleInstance).noquote() << "Refused a network path for workspace" << *id << ":" << path;
        return;
    }
    qCInfo(lcSingleInstance).noquote() << "Received channel request: ADD_ITEM" << *id << path;
    Q_EMIT add_item_requested(static_cast<int>(*id), path);
}

} // namespace kestrune::app
