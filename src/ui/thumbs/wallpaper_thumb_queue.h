#pragma once

// The decoding of wallpaper previews for the widgets that show them. A
// widget that waits for a picture holds a ticket; the queue's own worker
// threads take the tickets' requests in order (pictures the user chose
// before grid cards, and a grid's cards by the rank the grid gives them, the
// rows on screen first), and a request withdrawn or replaced before a worker
// took it is simply forgotten. A grid scrolled past a thousand rows
// therefore leaves a queue no longer than the rows near its view.
//
// Nothing else waits behind the queue: the fetch of a chosen picture runs
// on the picker's own workers, and shutting down drops what is queued and
// stops the decodes in progress at their next read.

#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QImage;
class QThread;

namespace kestrune::ui {

class WallpaperThumbQueue;

namespace detail {
struct ThumbTicketState;
}

// The preview one widget waits for. GUI thread.
class WallpaperThumbTicket
{
public:
    // The preview at the asked size and ratio; null when the file has none.
    using Ready = std::function<void(const QImage &image)>;
    // Pictures the user chose go before the cards of a grid.
    enum class Lane { Chosen = 0, Cards = 1 };

    // Answers are called while `receiver` lives. Without a queue, the
    // process's.
    WallpaperThumbTicket(QObject *receiver, Lane lane, WallpaperThumbQueue *queue = nullptr);
    // Withdraws what it asked.
    ~WallpaperThumbTicket();
    WallpaperThumbTicket(const WallpaperThumbTicket &) = delete;
    WallpaperThumbTicket &operator=(const WallpaperThumbTicket &) = delete;

    // Asks for the preview of `file_path` at `logical` size and `ratio` in
    // place of what the ticket asked before; `ready` is called once, on the
    // GUI thread. An ask the ticket replaced or withdrew is never answered.
    void ask(const QString &file_path, const QSize &logical, double ratio, Ready ready, int rank = 0);
    // Places a request not yet taken among the others of its lane: lower
    // ranks first, and among equal ranks the older ask.
    void set_rank(int rank);
    void withdraw();
    // Whether an answer is still to come.
    bool waiting() const;

private:
    WallpaperThumbQueue &m_queue;
    std::shared_ptr<detail::ThumbTicketState> m_state;
};

class WallpaperThumbQueue
{
public:
    // Two decodes side by side keep a page of cards coming while one large
    // photograph is read.
    static constexpr int kDefaultWorkers = 2;

    // The process's queue, shut down when the application quits.
    static WallpaperThumbQueue &instance();

    // Made on the GUI thread; the workers start with the first request.
    explicit WallpaperThumbQueue(int workers = kDefaultWorkers);
    ~WallpaperThumbQueue();
    WallpaperThumbQueue(const WallpaperThumbQueue &) = delete;
    WallpaperThumbQueue &operator=(const WallpaperThumbQueue &) = delete;

    // Forgets every queued request (none is answered), stops the decodes in
    // progress at their next read and joins the workers. Requests made
    // afterwards are forgotten as they come. Idempotent.
    void shutdown();

    // The pictures queued, in the order the workers would take them.
    QStringList queued_paths() const;
    qsizetype queued() const;
    // Requests the workers have taken since the queue was made.
    int taken() const;
    // Waits until nothing is queued or being decoded and every answer is
    // posted; false when `timeout_ms` passed first (negative: no limit). A
    // held queue with requests never becomes idle.
    bool wait_until_idle(int timeout_ms = -1);
    // Keeps the workers from taking requests while held, so a test can look
    // at the queue as the widgets left it.
    void hold(bool held);

private:
    friend class WallpaperThumbTicket;
    using State = detail::ThumbTicketState;

    void enqueue(const std::shared_ptr<State> &state, const QString &file_path, const QSize &logical, double ratio,
                 int lane, int rank);
    void dequeue(const std::shared_ptr<State> &state);
    void rerank(const std::shared_ptr<State> &state, int rank);
    void start_workers();
    void work();
    // The next request by lane, rank and age; the lock is held.
    std::vector<std::shared_ptr<State>>::iterator next_locked();
    void post_answer(const std::weak_ptr<State> &ticket, quint64 generation, const QImage &image);

    const int m_worker_count;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::vector<std::shared_ptr<State>> m_pending;
    int m_running = 0;
    int m_taken = 0;
    quint64 m_sequence = 0;
    quint64 m_generation = 0;
    bool m_held = false;
    std::atomic<bool> m_stopping{false};
    std::vector<std::unique_ptr<QThread>> m_threads;
    // Lives on the GUI thread; the answers are posted to it.
    std::unique_ptr<QObject> m_context;
};

} // namespace kestrune::ui
