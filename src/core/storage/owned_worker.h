#pragma once

// One worker thread owned by a window or the dock, for work that scales
// with the user's data (writing a backup, restoring one, applying an
// import): it runs there with the thread's own database connection while
// the GUI thread keeps painting. The outcome comes back by a queued signal
// to the owner's thread, where `done` runs, unless the object that asked
// has gone meanwhile.
//
// Going away, the worker waits for the job that runs, so no job outlives
// its owner; a job that has not started yet is dropped.

#include <QHash>
#include <QObject>
#include <QPointer>

#include <any>
#include <functional>
#include <memory>

class QThreadPool;

namespace kestrune::core {

class OwnedWorker : public QObject
{
    Q_OBJECT
public:
    // Runs on the worker: it must touch no widget. What it returns is
    // handed to `done`; an error it throws is logged and hands over an
    // empty value.
    using Work = std::function<std::any()>;
    using Done = std::function<void(const std::any &result)>;

    explicit OwnedWorker(QObject *parent = nullptr);
    ~OwnedWorker() override;

    // Starts `work` and returns at once; jobs run one after another.
    void run(QObject *context, Work work, Done done);
    // A job has been started whose `done` has not run yet.
    bool busy() const { return !m_waiting.isEmpty(); }
    // Waits here until every job started so far has run on the worker
    // (their `done` still comes through the event loop). For a caller about
    // to read what the jobs write.
    void wait_for_started_jobs();

Q_SIGNALS:
    // Emitted on the worker, taken on the owner's thread.
    void job_done(quint64 ticket, std::shared_ptr<const std::any> result);
    // Every job started so far has been delivered (or dropped).
    void idle();

private:
    struct Waiting
    {
        QPointer<QObject> context;
        Done done;
    };
    void deliver(quint64 ticket, const std::shared_ptr<const std::any> &result);

    std::unique_ptr<QThreadPool> m_pool;
    QHash<quint64, Waiting> m_waiting;
    quint64 m_next_ticket = 1;
};

} // namespace kestrune::core

Q_DECLARE_METATYPE(std::shared_ptr<const std::any>)
