#pragma once

// One running instance per user. The running instance listens on a local
// socket; a later launch connects, hands over one line of text, reads the
// one-line answer and ends.
//
// The socket lives at a full path inside a per-user folder that only its
// owner can enter ($XDG_RUNTIME_DIR, else the data folder; a short folder
// in the temporary folder when that path would not fit a socket address).
// A bare socket name would land in the shared /tmp, where another local
// user could take the name first and receive every path this user's
// launches hand over. Which process is the first instance is decided by a
// lock file next to the socket, never by who manages to bind first: only
// the lock holder removes a stale socket file.
//
// Requests: "ACTIVATE", "IMPORT|<path>", "ADD_ITEM|<workspace id>|<path>",
// UTF-8, each ended by a line feed or by CR LF (the only line ends: a path
// keeps every other character, '|' included). Each request line is answered with
// "OK" or "ERR|<reason>" and a line feed. A sender that closes without
// reading the answers still has every whole line it sent carried out, in
// order.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QLocalSocket;
class QLockFile;
class QSocketNotifier;
class QTimer;

namespace kestrune::app {

class ChannelAnswerWriter;

inline constexpr auto IPC_NAME_PREFIX = "Kestrune_SingleInstance_IPC_";

// The longest request line the server buffers. A peer that sends more
// without a line feed loses its connection.
inline constexpr qsizetype MAX_IPC_LINE_BYTES = 64 * 1024;

// The answer a server at its connection cap gives before it closes; the
// sender tries again.
inline constexpr auto CHANNEL_BUSY_REASON = "busy";

// A launch whose answer time ran out after it sent ADD_ITEM sends this line
// before it reports the item as not handed over. An instance that reads
// the request and this line together has not begun the request and drops
// it, answering CHANNEL_WITHDRAWN_REASON; one that began it before answers
// as always, and the launch still takes that answer.
inline constexpr auto CHANNEL_WITHDRAW_LINE = "WITHDRAW";
inline constexpr auto CHANNEL_WITHDRAWN_REASON = "withdrawn by the sender";

// How long a launch waits for the running instance.
struct ChannelTimings
{
    // One connection attempt.
    int connect_ms = 300;
    // From the written request to the answer line.
    int answer_ms = 10000;
    // While the lock shows a live instance that does not take connections
    // (or says it is busy), attempts go on for this long.
    int retry_window_ms = 6000;
    int retry_pause_ms = 200;
};

// What the server side allows.
struct ChannelLimits
{
    // Connections open at once; further ones get "ERR|busy" and are closed.
    // A file manager sends a selection of files as one launch per file, all
    // at once: a selection of a few dozen is taken without turning any away.
    int max_connections = 64;
    // A connection that completes no request line for this long is closed.
    int idle_timeout_ms = 3000;
    // After accept() fails for want of file handles, the pause before the
    // next attempt (the channel keeps listening meanwhile).
    int accept_pause_ms = 200;
    // How often the server checks that its socket file is still the one it
    // listens on; one removed or replaced (a cleaner of old files, a
    // careless script) is made again.
    int socket_check_ms = 5000;
};

// The login name the system reports for this process: LOGNAME, USER, LNAME,
// USERNAME, then the user database; nothing when none is known.
std::optional<QString> current_login_name();

// "Kestrune_SingleInstance_IPC_" + the first 12 lower-case hex digits of the
// SHA-256 of the login name in UTF-8 ("default" when it is unknown).
QString get_default_ipc_name();
QString ipc_name_for_login(const std::optional<QString> &login_name);

// Makes `path` a private folder: created 0700 when missing; a symbolic
// link, a file or a folder of another user in its place is moved out of
// the way and a new folder made; our own folder with a wider mode is set
// back to 0700 and cleared of entries that are not ours. Nothing more is
// removed, so a running instance's socket and lock survive a repair. False,
// with `error` set, when the folder cannot be made private.
bool ensure_private_folder(const QString &path, QString *error = nullptr);

// The per-user folder that holds the socket and its lock file, made private
// as above. Nothing (and `error` set) when that fails.
std::optional<QString> ipc_folder(QString *error = nullptr);

// The short private folder in the temporary folder that holds the socket
// when the usual path is too long for a socket address: "kestrune-ipc-<uid>"
// (then "-1", "-2", ... when another user holds the name).
std::optional<QString> short_ipc_folder(QString *error = nullptr);

// Full socket path for a channel name; an empty name means the default
// name. Both the instance and a launch compute it the same way. Nothing
// when no folder is usable or the name could step out of it.
std::optional<QString> ipc_socket_path(const QString &ipc_name = QString(), QString *error = nullptr);

// True when a live process holds the channel's lock: an instance runs,
// whether or not it answers.
bool channel_lock_held(const QString &ipc_name = QString());

// The outcome of one request to the running instance.
struct ChannelAnswer
{
    enum class Status {
        Answered,   // the instance answered; `ok` and `reason` say how
        NotRunning, // nobody holds the lock: no instance runs
        NoAnswer,   // an instance runs but gave no answer in time
    };
    Status status = Status::NotRunning;
    bool ok = false;
    QString reason;
};

// Connects, writes `line` (one request ending in a line feed) and waits for
// the answer. While the lock shows a live instance, a refused connection or
// a busy answer is retried until the retry window ends.
ChannelAnswer request_running_instance(const QByteArray &line, const ChannelTimings &timings = ChannelTimings(),
                                       const QString &ipc_name = QString());

// The start-up probe. With `activate`, true when an instance took
// "ACTIVATE". Without it, true when an instance accepts a connection; nothing
// is written.
bool check_already_running(const QString &ipc_name = QString(), bool activate = true,
                           const ChannelTimings &timings = ChannelTimings());
inline bool probe_running_instance() { return check_already_running(QString(), true); }

// What a handler of a request answers; untouched means the request was
// carried out.
class ChannelReply
{
public:
    void refuse(const QString &reason) { m_refused = true; m_reason = reason; }
    bool refused() const { return m_refused; }
    const QString &reason() const { return m_reason; }

private:
    bool m_refused = false;
    QString m_reason;
};

// The running instance's side. Requests arrive as signals on the GUI
// thread, connected directly (the answer is written once the emission
// returns). A handler that throws is caught, the request is answered as
// failed and the connection's next lines are still handled.
class SingleInstanceServer : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstanceServer(const QString &ipc_name = QString(), QObject *parent = nullptr,
                                  ChannelLimits limits = ChannelLimits());
    ~SingleInstanceServer() override;

    // Takes the lock, removes a stale socket file and listens. False, with a
    // description in `error` and a warning in the log, when the folder is
    // unusable, another live instance holds the lock or listening fails.
    bool listen(QString *error = nullptr);
    bool is_listening() const;

    // The full socket path (empty before a successful listen()).
    QString socket_path() const;

    // Connections open right now.
    int connection_count() const;

Q_SIGNALS:
    void activate_requested();
    void import_requested(const QString &path);
    void add_item_requested(int workspace_id, const QString &path, kestrune::app::ChannelReply *reply);

private:
    struct Connection
    {
        QByteArray buffer;
        QTimer *idle = nullptr;
        // A child of the socket.
        ChannelAnswerWriter *answers = nullptr;
        // One of its lines is being handled right now.
        bool handling = false;
        // The peer has closed; what it sent is still handled.
        bool ended = false;
    };

    void on_accept_ready();
    void adopt(int fd);
    void on_ready_read(QLocalSocket *socket);
    void on_disconnected(QLocalSocket *socket);
    void handle_lines(QLocalSocket *socket);
    void finish(QLocalSocket *socket);
    void write_answer(QLocalSocket *socket, const QByteArray &answer);
    void on_idle(QLocalSocket *socket);
    void drop(QLocalSocket *socket);
    void handle_record(QLocalSocket *socket, const QByteArray &record);
    QByteArray handle_line(const QString &line);
    bool bind_listener(QString *error);
    void close_listener();
    void check_socket_file();

    QString m_ipcName;
    ChannelLimits m_limits;
    QString m_socketPath;
    std::unique_ptr<QLockFile> m_lock;
    int m_listenFd = -1;
    // The socket file we bound, to tell it from one put in its place.
    quint64 m_socketDevice = 0;
    quint64 m_socketInode = 0;
    QSocketNotifier *m_acceptNotifier = nullptr;
    QTimer *m_socketCheck = nullptr;
    QHash<QLocalSocket *, Connection> m_connections;
};

} // namespace kestrune::app
