#pragma once

// The worker behind drops of files onto the canvas and into a fence: what
// grows with the dropped files (resolving, fingerprinting, reading the
// tracked items) runs on a thread of this service's own pool, and the
// result comes back to the GUI thread by a queued call, where the drop is
// carried out. Drops are read one after the other, each only once the one
// before was carried out, so a drop reads what the one before it wrote.
//
// The service is a child of the widget it serves; going, it tells a
// running read to stop and joins its thread, so nothing it started
// outlives it and no result reaches a widget that is gone. A read must not
// touch widgets or the widget's engine object: it gets the shared database
// and makes an engine of its own.

#include <QList>
#include <QObject>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

namespace kestrune::ui::desktop {

class DropPreparer : public QObject
{
    Q_OBJECT

public:
    // True once the read should end early (the service is going).
    using StopAsked = std::function<bool()>;

    explicit DropPreparer(QObject *parent = nullptr);
    ~DropPreparer() override;

    // Queues a drop: `read` runs on the pool, then `apply` with its result
    // on this object's thread. A read that throws is logged and its drop
    // left out. The drop's id.
    template<class Result>
    quint64 submit(std::function<Result(const StopAsked &)> read, std::function<void(const Result &)> apply)
    {
        auto result = std::make_shared<std::optional<Result>>();
        return _submit([read = std::move(read), result](const StopAsked &stop) { *result = read(stop); },
                       [apply = std::move(apply), result] {
                           if (*result)
                               apply(**result);
                       });
    }

    // Called from a drop's apply: the drop goes on with one more step on
    // the pool (its write, say) and `apply` with that step's result, before
    // the next drop is read. The drop stays pending until then, but is no
    // longer waiting.
    template<class Result>
    void follow_up(std::function<Result(const StopAsked &)> read, std::function<void(const Result &)> apply)
    {
        auto result = std::make_shared<std::optional<Result>>();
        _follow_up([read = std::move(read), result](const StopAsked &stop) { *result = read(stop); },
                   [apply = std::move(apply), result] {
                       if (*result)
                           apply(**result);
                   });
    }

    // For drops whose read does all of their work (their write among it),
    // as the owner goes without waiting for their applies: the drops of
    // `ids` still pending are read to their end, in order, for at most
    // `budget` in all; past it the read under way is told to stop and the
    // rest are left unread. The others are left unread at once, and no
    // apply runs any more. The service is as one that is going afterwards.
    // Returns once no read runs.
    void finish_reads(const QList<quint64> &ids, std::chrono::milliseconds budget);

    // Whether the drop of that id is still queued or being read.
    bool is_waiting(quint64 id) const;
    // Drops queued, being read or being carried out.
    qsizetype pending() const { return qsizetype(m_queue.size()); }

Q_SIGNALS:
    // A drop has been carried out (or left out when its read failed).
    void carried_out(quint64 id);

private:
    struct Job
    {
        quint64 id = 0;
        std::function<void(const StopAsked &)> read;
        std::function<void()> apply;
        // Past its first apply: carried out in steps.
        bool following = false;
    };

    quint64 _submit(std::function<void(const StopAsked &)> read, std::function<void()> apply);
    void _follow_up(std::function<void(const StopAsked &)> read, std::function<void()> apply);
    void _start_head();
    void _on_read(bool ok);

    std::unique_ptr<QThreadPool> m_pool;
    std::shared_ptr<std::atomic_bool> m_stop;
    std::deque<Job> m_queue;
    quint64 m_next_id = 1;
    bool m_reading = false;
    bool m_applying = false;
    // The next step of the drop being applied, when its apply asked for one.
    std::optional<Job> m_next_step;
};

} // namespace kestrune::ui::desktop
