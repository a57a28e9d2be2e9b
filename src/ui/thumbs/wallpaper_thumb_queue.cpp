/*
 * Decodes wallpaper previews on worker threads and hands each result back on the GUI thread. A
 * ticket and the queue share one state object: asking fills it in and puts it in the pending list,
 * a worker takes the best entry, copies its fields and decodes without the lock, and the result
 * returns as a queued call. Each ask gets a new generation number, and an answer is delivered only
 * if the ticket still awaits that number. One mutex guards the pending list and the counters;
 * shutdown is final, and later asks are dropped.
 */
#include "ui/thumbs/wallpaper_thumb_queue.h"

#include "base/entry_guard.h"
#include "ui/thumbs/wallpaper_thumbs.h"

#include <QCoreApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <tuple>

#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#include <unistd.h>
#endif

Q_LOGGING_CATEGORY(lcThumbQueue, "kestrune.ui.wallpaper_thumbs")

namespace kestrune::ui {

namespace detail {

struct ThumbTicketState
{
    // Under the queue's lock.
    QString path;
    QSize logical;
    double ratio = 0.0;
    int lane = 0;
    int rank = 0;
    // Age of the ask; breaks ties between equal lanes and ranks.
    quint64 sequence = 0;
    quint64 generation = 0;
    // True exactly while the state is in the pending list; enqueue relies on it to avoid a second
    // entry, and dequeue to know that its search will succeed.
    bool queued = false;

    // GUI thread only.
    QPointer<QObject> receiver;
    WallpaperThumbTicket::Ready ready;
    // The ask whose answer is still to come; 0 for none.
    quint64 awaited = 0;
};

} // namespace detail

namespace {

// Decoding a page of card pictures takes the cores for a while just as a
// dialog paints; the workers run below the GUI thread (the lowest level:
// at 10 they still took one turn in ten from the paint). Linux weighs a
// thread of the normal policy by its own nice value.
void run_below_the_gui_thread()
{
#if defined(Q_OS_LINUX)
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
#endif
}

// Both quit hooks may call this in one run; the second call finds no threads left to join.
void shut_down_process_queue()
{
    WallpaperThumbQueue::instance().shutdown();
}

} // namespace

// ---- the ticket -------------------------------------------------------------

WallpaperThumbTicket::WallpaperThumbTicket(QObject *receiver, Lane lane, WallpaperThumbQueue *queue)
    : m_queue(queue ? *queue : WallpaperThumbQueue::instance())
    , m_state(std::make_shared<detail::ThumbTicketState>())
{
    m_state->receiver = receiver;
    m_state->lane = static_cast<int>(lane);
}

WallpaperThumbTicket::~WallpaperThumbTicket()
{
    withdraw();
}

void WallpaperThumbTicket::ask(const QString &file_path, const QSize &logical, double ratio, Ready ready, int rank)
{
    // Replacing the callback before the new generation is set cannot misdirect an older answer,
    // because answers run from the GUI thread's event loop and not in the middle of this call.
    m_state->ready = std::move(ready);
    m_queue.enqueue(m_state, file_path, logical, ratio, m_state->lane, rank);
}

void WallpaperThumbTicket::set_rank(int rank)
{
    m_queue.rerank(m_state, rank);
}

void WallpaperThumbTicket::withdraw()
{
    // Clearing this turns away an answer already posted or still being decoded; dequeue only
    // removes a request no worker has taken.
    m_state->awaited = 0;
    m_queue.dequeue(m_state);
}

bool WallpaperThumbTicket::waiting() const
{
    return m_state->awaited != 0;
}

// ---- the queue --------------------------------------------------------------

WallpaperThumbQueue &WallpaperThumbQueue::instance()
{
    // The initialiser runs once, so the quit hooks are registered once, however often the queue is
    // asked for.
    static WallpaperThumbQueue *queue = [] {
        static WallpaperThumbQueue process;
        // Stopped while the application and its image plugins still exist:
        // aboutToQuit for a normal quit, the post routine for an application
        // object destroyed without one.
        if (QCoreApplication *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, app, &shut_down_process_queue);
        qAddPostRoutine(&shut_down_process_queue);
        return &process;
    }();
    return *queue;
}

WallpaperThumbQueue::WallpaperThumbQueue(int workers)
    : m_worker_count(std::max(1, workers))
    , m_context(std::make_unique<QObject>())
{
}

WallpaperThumbQueue::~WallpaperThumbQueue()
{
    shutdown();
}

void WallpaperThumbQueue::enqueue(const std::shared_ptr<State> &state, const QString &file_path,
                                  const QSize &logical, double ratio, int lane, int rank)
{
    {
        const std::lock_guard lock(m_mutex);
        // Shut down: the ask is forgotten as it comes, and nothing waits.
        state->awaited = 0;
        if (m_stopping)
            return;
        state->path = file_path;
        state->logical = logical;
        state->ratio = ratio;
        state->lane = lane;
        state->rank = rank;
        // A ticket asked again while queued keeps its single entry but takes a new age. Asking for
        // A and then B before a worker is free leaves one entry, for B, behind older asks of equal
        // lane and rank.
        state->sequence = ++m_sequence;
        state->generation = ++m_generation;
        state->awaited = state->generation;
        if (!state->queued) {
            state->queued = true;
            m_pending.push_back(state);
        }
        // Called with the lock held, so the new workers block on the mutex until this request is
        // fully in place.
        if (m_threads.empty())
            start_workers();
    }
    m_wake.notify_one();
}

void WallpaperThumbQueue::dequeue(const std::shared_ptr<State> &state)
{
    const std::lock_guard lock(m_mutex);
    if (!state->queued)
        return;
    state->queued = false;
    m_pending.erase(std::find(m_pending.begin(), m_pending.end(), state));
    // Removing the last request can be what makes the queue idle, so a waiter has to be told here
    // as well as in work().
    if (m_pending.empty() && m_running == 0)
        m_idle.notify_all();
}

void WallpaperThumbQueue::rerank(const std::shared_ptr<State> &state, int rank)
{
    const std::lock_guard lock(m_mutex);
    // No wake is needed: the order is worked out when a worker takes a request, not when one is
    // stored.
    state->rank = rank;
}

void WallpaperThumbQueue::start_workers()
{
    for (int i = 0; i < m_worker_count; ++i) {
        std::unique_ptr<QThread> thread(QThread::create([this] { work(); }));
        thread->setObjectName(QStringLiteral("Kestrune-Thumbs-%1").arg(i + 1));
        thread->start(QThread::LowestPriority);
        m_threads.push_back(std::move(thread));
    }
}

std::vector<std::shared_ptr<WallpaperThumbQueue::State>>::iterator WallpaperThumbQueue::next_locked()
{
    // Compares lane first, then rank, then age: (0, 5, 9) goes before (1, 0, 2). The list is
    // unsorted and searched each time, since ranks change while requests wait.
    return std::min_element(m_pending.begin(), m_pending.end(), [](const auto &a, const auto &b) {
        return std::tie(a->lane, a->rank, a->sequence) < std::tie(b->lane, b->rank, b->sequence);
    });
}

void WallpaperThumbQueue::work()
{
    run_below_the_gui_thread();
    const DecodeStop stop = [this] { return m_stopping.load(); };
    for (;;) {
        // Held weakly, so a decode in progress does not keep the state of a destroyed ticket
        // alive.
        std::weak_ptr<State> ticket;
        QString path;
        QSize logical;
        double ratio = 0.0;
        quint64 generation = 0;
        {
            std::unique_lock lock(m_mutex);
            // Stopping is tested before the hold, so a held queue can still be shut down.
            m_wake.wait(lock, [this] { return m_stopping || (!m_held && !m_pending.empty()); });
            if (m_stopping)
                return;
            const auto next = next_locked();
            // This copy keeps the state alive once erase has dropped the list's own reference. The
            // fields are copied under the lock because a new ask may rewrite them during the
            // decode.
            const std::shared_ptr<State> state = *next;
            m_pending.erase(next);
            state->queued = false;
            ticket = state;
            path = state->path;
            logical = state->logical;
            ratio = state->ratio;
            generation = state->generation;
            // Counted under the same lock as the removal; otherwise wait_until_idle could see an
            // empty list and no running work between the two.
            ++m_running;
            ++m_taken;
        }
        // Stays null if the path is refused below; the null is posted too, so the ticket stops
        // waiting.
        QImage made;
        core::guarded(lcThumbQueue(), "wallpaper thumbnail", [&] {
            // A pipe or a device would block its reader for ever.
            if (is_regular_local_file(path))
                made = prepare_wallpaper_preview_image(path, logical.width(), logical.height(), ratio, stop);
        });
        // Posted before the running count drops, so an idle queue has posted its answers, though
        // the GUI thread may not have run them yet.
        if (!m_stopping)
            post_answer(ticket, generation, made);
        const std::lock_guard lock(m_mutex);
        --m_running;
        if (m_pending.empty() && m_running == 0)
            m_idle.notify_all();
    }
}

void WallpaperThumbQueue::post_answer(const std::weak_ptr<State> &ticket, quint64 generation, const QImage &image)
{
    QMetaObject::invokeMethod(
        m_context.get(),
        [ticket, generation, image] {
            const std::shared_ptr<State> state = ticket.lock();
            // A ticket gone, asked again or withdrawn meanwhile, or one whose
            // widget went: the answer reaches nothing.
            if (!state || state->awaited != generation || !state->receiver)
                return;
            // Cleared before the callback runs, because the callback may ask again; clearing it
            // afterwards would wipe out the new ask.
            state->awaited = 0;
            // The callback may withdraw or destroy the ticket: it runs on a copy.
            const WallpaperThumbTicket::Ready ready = state->ready;
            core::guarded(lcThumbQueue(), "wallpaper thumbnail ready", [&] { ready(image); });
        },
        Qt::QueuedConnection);
}

void WallpaperThumbQueue::shutdown()
{
    std::vector<std::unique_ptr<QThread>> threads;
    {
        const std::lock_guard lock(m_mutex);
        // Set under the lock so that a worker about to sleep cannot miss the wake that follows.
        m_stopping = true;
        for (const std::shared_ptr<State> &state : m_pending)
            state->queued = false;
        m_pending.clear();
        // The threads are moved out and joined without the lock, which a worker still needs to
        // finish its last round. A second call gets an empty list.
        threads.swap(m_threads);
    }
    m_wake.notify_all();
    for (const std::unique_ptr<QThread> &thread : threads)
        thread->wait();
    m_idle.notify_all();
}

QStringList WallpaperThumbQueue::queued_paths() const
{
    std::vector<std::shared_ptr<State>> order;
    {
        const std::lock_guard lock(m_mutex);
        order = m_pending;
    }
    // Must use the same order as next_locked, or the list shown would differ from the order of
    // taking.
    std::sort(order.begin(), order.end(), [](const auto &a, const auto &b) {
        return std::tie(a->lane, a->rank, a->sequence) < std::tie(b->lane, b->rank, b->sequence);
    });
    QStringList paths;
    for (const std::shared_ptr<State> &state : order)
        paths << state->path;
    return paths;
}

qsizetype WallpaperThumbQueue::queued() const
{
    const std::lock_guard lock(m_mutex);
    return static_cast<qsizetype>(m_pending.size());
}

int WallpaperThumbQueue::taken() const
{
    const std::lock_guard lock(m_mutex);
    return m_taken;
}

bool WallpaperThumbQueue::wait_until_idle(int timeout_ms)
{
    std::unique_lock lock(m_mutex);
    // After a shutdown only the running count matters.
    const auto idle = [this] { return m_running == 0 && (m_pending.empty() || m_stopping); };
    if (timeout_ms < 0) {
        m_idle.wait(lock, idle);
        return true;
    }
    return m_idle.wait_for(lock, std::chrono::milliseconds(timeout_ms), idle);
}

void WallpaperThumbQueue::hold(bool held)
{
    {
        const std::lock_guard lock(m_mutex);
        m_held = held;
    }
    // Wakes all workers, as several requests may have gathered during the hold. A decode already
    // started is not affected by holding.
    m_wake.notify_all();
}

} // namespace kestrune::ui
