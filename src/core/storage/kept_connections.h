#pragma once

// The connections a database manager keeps open between its blocks: one per
// thread, so a block pays neither the open and its set-up statements nor the
// write-ahead log's creation and removal. A connection is handed out to one
// block at a time; a block nested inside another on the same thread gets a
// connection of its own for its duration, as every block once did. A thread's
// connection is closed when that thread ends, all of them when the owner
// asks (before its database file is removed or replaced) or is destroyed,
// and one whose file was removed or replaced on disk is never used again.

#include <QByteArray>

#include <cstddef>
#include <functional>
#include <memory>

namespace kestrune::core {

class Connection;

class KeptConnections
{
public:
    // Shared with the threads that hold a connection; defined in the source.
    struct State;

    using Opener = std::function<Connection()>;

    // `fileName` is the database file as the file system names it, empty for
    // a database that lives only in memory; `open` makes a prepared
    // connection and throws DatabaseError when it cannot.
    KeptConnections(QByteArray fileName, Opener open);
    ~KeptConnections();

    KeptConnections(const KeptConnections &) = delete;
    KeptConnections &operator=(const KeptConnections &) = delete;

    // One block's use of the calling thread's connection. On release an
    // open transaction is rolled back; a connection that cannot be rolled
    // back, or that the block gave up on, is closed rather than kept.
    class Lease
    {
    public:
        ~Lease();
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;

        Connection &connection() { return *m_connection; }
        // Closes the connection when the lease ends: whatever the failed
        // block left behind (a half-done set-up, a changed pragma) goes with it.
        void discard() { m_discard = true; }

    private:
        friend class KeptConnections;
        Lease(std::shared_ptr<State> state, Connection *kept, std::unique_ptr<Connection> own);

        std::shared_ptr<State> m_state;
        std::unique_ptr<Connection> m_own; // a nested block's connection
        Connection *m_connection;
        bool m_discard = false;
    };

    // Throws DatabaseError when a connection has to be opened and cannot be.
    Lease acquire();

    // Closes every kept connection; one in use by a block closes when that
    // block ends. The next block opens a fresh one.
    void close_all();

    // Open kept connections, over all threads.
    std::size_t open_count() const;

private:
    std::shared_ptr<State> m_state;
};

} // namespace kestrune::core
