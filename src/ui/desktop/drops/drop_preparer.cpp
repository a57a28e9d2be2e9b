#include "ui/desktop/drops/drop_preparer.h"

#include "base/entry_guard.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

namespace kestrune::ui::desktop {

namespace {

Q_LOGGING_CATEGORY(lcDropPreparer, "kestrune.ui.desktop.drop_preparer")

// Runs one read on the pool; false when it threw, which is logged.
bool run_drop_read(const std::function<void(const DropPreparer::StopAsked &)> &read,
                   const std::shared_ptr<std::atomic_bool> &stop)
{
    try {
        read([stop] { return stop->load(); });
        return true;
    } catch (const std::exception &error) {
        qCWarning(lcDropPreparer).noquote() << "A drop could not be read:" << QString::fromUtf8(error.what());
    } catch (...) {
        qCWarning(lcDropPreparer) << "A drop could not be read";
    }
    return false;
}

} // namespace

DropPreparer::DropPreparer(QObject *parent)
    : QObject(parent)
    , m_pool(std::make_unique<QThreadPool>())
    , m_stop(std::make_shared<std::atomic_bool>(false))
{
    m_pool->setMaxThreadCount(1);
    m_pool->setObjectName(QStringLiteral("Kestrune-DropPreparer"));
}

DropPreparer::~DropPreparer()
{
    // The read in progress posts to this object: it ends before the object
    // does, at its next path.
    m_stop->store(true);
    m_pool->clear();
    m_pool->waitForDone();
}

quint64 DropPreparer::_submit(std::function<void(const StopAsked &)> read, std::function<void()> apply)
{
    const quint64 id = m_next_id++;
    m_queue.push_back(Job{id, std::move(read), std::move(apply)});
    if (!m_reading && !m_applying)
        _start_head();
    return id;
}

bool DropPreparer::is_waiting(quint64 id) const
{
    for (std::size_t i = 0; i < m_queue.size(); ++i) {
        // The head is no longer waiting once it is being carried out.
        if (m_queue[i].id == id)
            return !(i == 0 && (m_applying || m_queue[i].following));
    }
    return false;
}

void DropPreparer::_follow_up(std::function<void(const StopAsked &)> read, std::function<void()> apply)
{
    // Only the drop being applied can go on.
    if (!m_applying || m_queue.empty())
        return;
    m_next_step = Job{m_queue.front().id, std::move(read), std::move(apply), true};
}

void DropPreparer::_start_head()
{
    m_reading = true;
    m_pool->start([this, read = m_queue.front().read, stop = m_stop] {
        const bool ok = run_drop_read(read, stop);
        if (stop->load())
            return;
        QMetaObject::invokeMethod(
            this, core::guard_entry(lcDropPreparer(), "drop read result", [this, ok] { _on_read(ok); }),
            Qt::QueuedConnection);
    });
}

void DropPreparer::finish_reads(const QList<quint64> &ids, std::chrono::milliseconds budget)
{
    const QDeadlineTimer deadline(budget);
    // The head's read runs or has run (its apply is still to come); every
    // drop behind it waits for its turn, which now comes without an apply.
    std::vector<std::function<void(const StopAsked &)>> rest;
    for (std::size_t i = 1; i < m_queue.size(); ++i) {
        if (ids.contains(m_queue[i].id))
            rest.push_back(m_queue[i].read);
    }
    // A result of the head that arrives later finds nothing to apply.
    m_queue.clear();
    m_next_step.reset();
    if (!rest.empty()) {
        m_pool->start([rest = std::move(rest), stop = m_stop] {
            for (const auto &read : rest) {
                if (stop->load())
                    return;
                run_drop_read(read, stop);
            }
        });
    }
    if (!m_pool->waitForDone(int(std::max<qint64>(0, deadline.remainingTime()))))
        qCWarning(lcDropPreparer) << "Drops still being read after" << budget.count() << "ms: stopping them";
    m_stop->store(true);
    m_pool->waitForDone();
}

void DropPreparer::_on_read(bool ok)
{
    m_reading = false;
    if (m_queue.empty())
        return;
    m_applying = true;
    // Taken off the queue's head first: the apply may queue more drops.
    const Job job = m_queue.front();
    // The apply may ask the user: the widget, and this object with it, may
    // be gone when it returns.
    const QPointer<DropPreparer> self(this);
    m_next_step.reset();
    if (ok)
        core::guarded(lcDropPreparer(), "drop carried out", [&] { job.apply(); });
    if (!self)
        return;
    m_applying = false;
    if (m_next_step) {
        // The same drop, its next step: it keeps the queue's head.
        m_queue.front() = *std::exchange(m_next_step, std::nullopt);
        _start_head();
        return;
    }
    m_queue.pop_front();
    Q_EMIT carried_out(job.id);
    if (!m_queue.empty() && !m_reading)
        _start_head();
}

} // namespace kestrune::ui::desktop
