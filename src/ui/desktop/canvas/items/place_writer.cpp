// The moved places of a load, stored on the canvas's own worker.

#include "ui/desktop/canvas/items/place_writer.h"

#include "core/engine/engine.h"
#include "core/storage/owned_worker.h"
#include "ui/desktop/canvas/shared/editing_canvas.h"

#include "base/entry_guard.h"

#include <any>
#include <condition_variable>
#include <mutex>

namespace kestrune::ui::desktop {

// Shared by the writer, its worker and the readers that wait on it.
struct PlaceWriter::Progress
{
    std::mutex mutex;
    std::condition_variable changed;
    // Raised before a block reaches the worker, so `stored` never passes it. Neither count ever
    // goes down.
    quint64 handed = 0;
    // Counted on the worker as each block ends, written or failed.
    quint64 stored = 0;
    // Threads now blocked in Stored::wait(); a held block may go ahead while this is above zero.
    int readers = 0;
    bool hold = false;
    // The writer is gone: nothing is left to wait for.
    bool gone = false;
};

namespace {

// Counts the block as ended however its write ends.
class BlockEnd
{
public:
    explicit BlockEnd(std::mutex &mutex, std::condition_variable &changed, quint64 &stored)
        : m_mutex(mutex)
        , m_changed(changed)
        , m_stored(stored)
    {
    }
    // Runs on a normal return and on an exception alike, so a failed write still releases those
    // waiting for it.
    ~BlockEnd()
    {
        {
            const std::lock_guard lock(m_mutex);
            ++m_stored;
        }
        m_changed.notify_all();
    }
    BlockEnd(const BlockEnd &) = delete;
    BlockEnd &operator=(const BlockEnd &) = delete;

private:
    std::mutex &m_mutex;
    std::condition_variable &m_changed;
    quint64 &m_stored;
};

} // namespace

PlaceWriter::Stored::Stored(std::shared_ptr<Progress> progress, quint64 blocks)
    : m_progress(std::move(progress))
    , m_blocks(blocks)
{
}

// Waits for a count, not for an idle worker: a Stored taken when 3 blocks were handed over sleeps
// while `stored` is 2 and returns at 3, even if a fourth has been handed over since.
void PlaceWriter::Stored::wait() const
{
    Progress &progress = *m_progress;
    std::unique_lock lock(progress.mutex);
    const auto ended = [&] { return progress.gone || progress.stored >= m_blocks; };
    if (ended())
        return;
    ++progress.readers;
    // Wakes a block held in store()'s task, which sleeps on the same condition until it sees a
    // reader. Without this, both sides would sleep on.
    progress.changed.notify_all();
    progress.changed.wait(lock, ended);
    --progress.readers;
}

PlaceWriter::PlaceWriter()
    : m_progress(std::make_shared<Progress>())
    , m_worker(std::make_unique<core::OwnedWorker>())
{
}

PlaceWriter::~PlaceWriter()
{
    // The worker drops a block that has not started when it goes.
    core::guarded(lcCanvas(), "storing moved places", [this] { wait(); });
    {
        // Set even if the wait above failed, so a Stored that outlives the writer doesn't sleep
        // for a count that may never be reached.
        const std::lock_guard lock(m_progress->mutex);
        m_progress->gone = true;
    }
    m_progress->changed.notify_all();
}

void PlaceWriter::store(const std::shared_ptr<core::DatabaseManager> &db, QList<core::DesktopItemMove> moves,
                        QObject *context)
{
    if (moves.isEmpty() || !db)
        return;
    ++m_blocks;
    {
        // Counted before run(), so a wait() straight after store() already covers this block.
        const std::lock_guard lock(m_progress->mutex);
        ++m_progress->handed;
    }
    // Read here because the capture below moves the list away.
    const qsizetype count = moves.size();
    m_worker->run(
        context,
        [db, moves = std::move(moves), progress = m_progress]() -> std::any {
            // Declared ahead of the hold and the write, so that it counts the block whichever of
            // them ends it.
            const BlockEnd end(progress->mutex, progress->changed, progress->stored);
            {
                // The scope frees the mutex before the write: readers can register meanwhile, and
                // BlockEnd can lock it again afterwards.
                std::unique_lock lock(progress->mutex);
                progress->changed.wait(lock, [&] { return !progress->hold || progress->readers > 0; });
            }
            return core::VirtualEngine(db).move_desktop_items(moves);
        },
        [count](const std::any &stored) {
            const int *moved = std::any_cast<int>(&stored);
            if (moved && *moved != count)
                qCInfo(lcCanvas).noquote() << QStringLiteral("Stored %1 of %2 moved places; the others had moved meanwhile")
                                                  .arg(*moved)
                                                  .arg(count);
        });
}

void PlaceWriter::wait() const
{
    stored_so_far().wait();
}

PlaceWriter::Stored PlaceWriter::stored_so_far() const
{
    const std::lock_guard lock(m_progress->mutex);
    return Stored(m_progress, m_progress->handed);
}

bool PlaceWriter::busy() const
{
    return m_worker->busy();
}

void PlaceWriter::_hold_blocks_until_awaited(bool hold)
{
    {
        const std::lock_guard lock(m_progress->mutex);
        m_progress->hold = hold;
    }
    // A block already held rechecks `hold` only when woken, so clearing the flag needs this to let
    // it go.
    m_progress->changed.notify_all();
}

} // namespace kestrune::ui::desktop
