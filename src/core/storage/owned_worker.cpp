#include "core/storage/owned_worker.h"

#include "base/entry_guard.h"

#include <QLoggingCategory>
#include <QThreadPool>

namespace kestrune::core {

// The backups' category, which the worker's jobs have always logged under;
// declared here so that the journal, which sits below the backups, can own
// a worker too.
Q_DECLARE_LOGGING_CATEGORY(lcBackup)

OwnedWorker::OwnedWorker(QObject *parent)
    : QObject(parent)
    , m_pool(std::make_unique<QThreadPool>())
{
    qRegisterMetaType<std::shared_ptr<const std::any>>();
    m_pool->setObjectName(QStringLiteral("Kestrune-OwnedWorker"));
    // One job at a time: a restore must never overlap a backup of the
    // same database.
    m_pool->setMaxThreadCount(1);
    connect(this, &OwnedWorker::job_done, this,
            guard_entry(lcBackup(), "taking a worker's result",
                        [this](quint64 ticket, const std::shared_ptr<const std::any> &result) {
                            deliver(ticket, result);
                        }),
            Qt::QueuedConnection);
}

OwnedWorker::~OwnedWorker()
{
    m_pool->clear();
    m_pool->waitForDone();
}

void OwnedWorker::run(QObject *context, Work work, Done done)
{
    const quint64 ticket = m_next_ticket++;
    m_waiting.insert(ticket, Waiting{context, std::move(done)});
    m_pool->start([this, ticket, work = std::move(work)] {
        auto result = std::make_shared<std::any>();
        guarded(lcBackup(), "a worker's job", [&] { *result = work(); });
        // The owner waits for this job before it goes, so it is there.
        Q_EMIT job_done(ticket, std::move(result));
    });
}

void OwnedWorker::wait_for_started_jobs()
{
    m_pool->waitForDone();
}

void OwnedWorker::deliver(quint64 ticket, const std::shared_ptr<const std::any> &result)
{
    const Waiting waiting = m_waiting.take(ticket);
    // `done` may close the window that owns this worker.
    const QPointer<OwnedWorker> self(this);
    if (waiting.context && waiting.done && result)
        waiting.done(*result);
    if (self && m_waiting.isEmpty())
        Q_EMIT idle();
}

} // namespace kestrune::core
