#pragma once

// ScanLog: writes a scan's batches so that a GUI-thread write never waits
// for the disk to be flushed.
//
// With the database's write-ahead log and synchronous=NORMAL, SQLite
// flushes at two moments only: when it copies the log back into the
// database file (a checkpoint), and in the first commit after a copy that
// emptied the log: that commit starts the log afresh and flushes its header
// inside the write lock. Left alone, a commit that finds the log long
// copies it while still inside its write block (a batch the GUI waits for,
// or a GUI write itself), and the header's flush rides on whichever write
// comes next.
//
// While a scan writes, no commit of its connection copies anything, and a
// reader of its own holds the log where it last started afresh: nobody can
// start it afresh meanwhile, and a GUI-thread commit that finds the log long
// finds nothing it may copy. The scan lets the log grow to a bound and then,
// between batches, starts it afresh itself: it copies the log back outside
// any write block and takes the header's flush in a write block of its own
// that carries no batch, right after another connection's write (the GUI's
// come in short bursts, which the batches already wait out) unless the log
// has grown far; and so as the scan ends, and as it starts unless the log
// then holds something not yet copied back.

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kestrune::core {

class Connection;
class DatabaseManager;

class ScanLog
{
public:
    // Log pages at which the log starts afresh after another connection's
    // write, and at which it does whatever came before (16 MiB of 4 KiB pages).
    static constexpr int kAfreshAfterOthersPages = 1024;
    static constexpr int kAfreshAnywayPages = 4096;

    // `root_id`: the scanned root's row, which the write that starts the
    // log afresh touches and leaves as it was.
    ScanLog(DatabaseManager &db, std::optional<qint64> root_id);
    // Lets go of the log, copies it back and starts it afresh, and gives
    // this thread's connection back its own copying.
    ~ScanLog();
    ScanLog(const ScanLog &) = delete;
    ScanLog &operator=(const ScanLog &) = delete;

    // Runs `batch` as a write block of its own that gives way to the GUI
    // thread's writes, then starts the log afresh when it is time.
    void write(const std::function<void(Connection &)> &batch);

private:
    void startAfresh();
    void copyAndStartAfresh();
    bool startWithOwnWrite();
    void finish();
    void hold();
    void letGo();
    bool othersWrote();

    DatabaseManager &m_db;
    std::optional<qint64> m_rootId;
    std::unique_ptr<Connection> m_holder;
    std::optional<qint64> m_dataVersion;
    bool m_onDisk = true;
    bool m_started = false;
};

} // namespace kestrune::core
