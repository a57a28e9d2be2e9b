#pragma once

// Reads workspace files and backups for the import and the restore on a
// worker: a file may be up to the size cap and parsing it scales with it,
// which must not stall the GUI thread. The result comes back by a queued
// signal to the reader's own thread, where the caller's next step runs,
// unless the object that asked has gone meanwhile.
//
// The reader owns its worker: going away, it asks a running read (and the
// caller's step after it, through the read's watch) to stop and joins it,
// so no read outlives it.

#include "core/sharing/import_file.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QThreadPool;

namespace kestrune::core {

class WorkWatch;

class ImportFileReader : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(const QString &path, const ImportRead &read)>;
    // Runs on the worker after a successful read; it must touch no widget
    // and use a database connection of its own. An error it throws is
    // handed back as an unreadable file, so `done` still runs.
    using Prepare = std::function<void(const QString &path, ImportRead &read)>;
    using Progress = std::function<void(int percent)>;

    explicit ImportFileReader(QObject *parent = nullptr);
    ~ImportFileReader() override;

    // Starts reading `path` and returns at once; `done` runs later on this
    // object's thread, if `context` is still there then.
    //
    // A long `prepare` takes the read's `watch`: it looks at the stop there
    // and reports how far it got, which reaches `progress` on this object's
    // thread. A read whose watch was stopped (by the one waiting, or by the
    // reader going away) is not handed back.
    void read(const QString &path, QObject *context, Done done, Prepare prepare = {},
              std::shared_ptr<WorkWatch> watch = {}, Progress progress = {});

Q_SIGNALS:
    // Emitted on the worker; taken on this object's thread through a
    // queued connection.
    void read_done(quint64 ticket, const QString &path, std::shared_ptr<const kestrune::core::ImportRead> result);
    void read_progress(quint64 ticket, int percent);

private:
    struct Waiting
    {
        QPointer<QObject> context;
        Done done;
        std::shared_ptr<WorkWatch> watch;
        Progress progress;
    };
    void deliver(quint64 ticket, const QString &path, const std::shared_ptr<const ImportRead> &result);
    void pass_progress(quint64 ticket, int percent);

    std::unique_ptr<QThreadPool> m_pool;
    std::shared_ptr<std::atomic_bool> m_stop;
    QHash<quint64, Waiting> m_waiting;
    quint64 m_next_ticket = 1;
};

} // namespace kestrune::core

Q_DECLARE_METATYPE(std::shared_ptr<const kestrune::core::ImportRead>)
