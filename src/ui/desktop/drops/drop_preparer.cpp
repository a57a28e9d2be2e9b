#include "ui/desktop/drops/drop_preparer.h"

#include "base/entry_guard.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QThreadPool>

#include <exception>
#include <utility>

namespace kestrune::ui::desktop {

namespace {

Q_LOGGING_CATEGORY(lcDropPreparer, "kestrune.ui.desktop.drop_preparer")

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
        bool ok = true;
        try {
            read([stop] { return stop->load(); });
        } catch (const std::exception &error) {
            ok = false;
            qCWarning(lcDropPreparer).noquote() << "A drop could not be read:" << QString::fromUtf8(error.what());
        } catch (...) {
            ok = false;
            qCWarning(lcDropPreparer) << "A drop could not be read";
        }
        if (stop->load())
            return;
        QMetaObject::invokeMethod(
            this, core::guard_entry(lcDropPreparer(), "drop read result", [this, ok] { _on_read(ok); }),
            Qt::QueuedConnection);
    });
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
