#pragma once

// One running instance per user. The running instance listens on a local
// socket; a later launch connects, hands over one line of text and ends.
//
// The socket lives at a full path inside a per-user folder that only its
// owner can enter ($XDG_RUNTIME_DIR, else the data folder). A bare socket
// name would land in the shared /tmp, where another local user could take
// the name first and receive every path this user's launches hand over.
// Which process is the first instance is decided by a lock file next to the
// socket, never by who manages to bind first: only the lock holder removes
// a stale socket file.
//
// Lines: "ACTIVATE", "IMPORT|<path>", "ADD_ITEM|<workspace id>|<path>",
// UTF-8, each ended by a line feed. The server never answers.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;
class QLockFile;

namespace kestrune::app {

inline constexpr auto IPC_NAME_PREFIX = "Kestrune_SingleInstance_IPC_";

// The longest request line the server buffers. A peer that sends more
// without a line feed loses its connection.
inline constexpr qsizetype MAX_IPC_LINE_BYTES = 64 * 1024;

// Time-outs of the start-up probe and of the command-line client.
inline constexpr int PROBE_CONNECT_TIMEOUT_MS = 300;
inline constexpr int PROBE_WRITE_TIMEOUT_MS = 1000;
inline constexpr int CLIENT_TIMEOUT_MS = 1000;

// The login name the system reports for this process: LOGNAME, USER, LNAME,
// USERNAME, then the user database; nothing when none is known.
std::optional<QString> current_login_name();

// "Kestrune_SingleInstance_IPC_" + the first 12 lower-case hex digits of the
// SHA-256 of the login name in UTF-8 ("default" when it is unknown).
QString get_default_ipc_name();
QString ipc_name_for_login(const std::optional<QString> &login_name);

// The per-user folder that holds the socket and its lock file, created 0700
// when missing. Nothing (and `error` set) when it cannot be created, is not
// a real folder, is not owned by this user or grants any access to group or
// others.
std::optional<QString> ipc_folder(QString *error = nullptr);

// Full socket path for a channel name inside ipc_folder(); an empty name
// means the default name. Nothing when the folder is unusable or the name
// could step out of it.
std::optional<QString> ipc_socket_path(const QString &ipc_name = QString(), QString *error = nullptr);

// The start-up probe: true when an instance accepts a connection within
// 300 ms. With `activate` it then sends "ACTIVATE"; without it nothing is
// written. Send errors are ignored: true only says that someone listens.
bool check_already_running(const QString &ipc_name = QString(), bool activate = true);
inline bool probe_running_instance() { return check_already_running(QString(), true); }

// The command-line client: connects within `timeout_ms`, writes `line` and
// reports true only when every byte was written to the peer and the
// connection was then closed cleanly. A false result means the request may
// not have arrived and the caller must fall back.
bool send_to_running_instance(const QByteArray &line, int timeout_ms = CLIENT_TIMEOUT_MS,
                              const QString &ipc_name = QString());

// The running instance's side. Requests arrive as signals on the GUI
// thread; handlers must not throw (a throw is caught, reported on the
// console and the connection's next lines are still handled).
class SingleInstanceServer : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstanceServer(const QString &ipc_name = QString(), QObject *parent = nullptr);
    ~SingleInstanceServer() override;

    // Takes the lock, removes a stale socket file and listens. False, with a
    // description in `error` and a warning in the log, when the folder is
    // unusable, another live instance holds the lock or listening fails.
    bool listen(QString *error = nullptr);
    bool is_listening() const;

    // The full socket path (empty before a successful listen()).
    QString socket_path() const;

Q_SIGNALS:
    void activate_requested();
    void import_requested(const QString &path);
    void add_item_requested(int workspace_id, const QString &path);

private:
    void on_new_connection();
    void on_ready_read(QLocalSocket *socket);
    void on_disconnected(QLocalSocket *socket);
    void handle_record(const QByteArray &record);
    void handle_line(const QString &line);

    QString m_ipcName;
    QString m_socketPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    QHash<QLocalSocket *, QByteArray> m_buffers;
};

} // namespace kestrune::app
