#pragma once

// The places a load moved icons to (an icon stored on top of an earlier
// one), stored on a worker of the canvas's own in one write block once the
// load has shown them there: a workspace of a hundred thousand overlapping
// places (another machine's grid, a restored backup) is not written on the
// GUI thread. The canvas's engine waits for a block under way before it is
// used (wait()), and a reader on another thread (a drop placed on the drop
// worker) waits through stored_so_far(), so nobody reads a stored place
// that a load gave up, and a write that follows a load lands after its
// moves.

#include <QList>

#include <memory>

class QObject;

namespace kestrune::core {
class DatabaseManager;
class OwnedWorker;
struct DesktopItemMove;
} // namespace kestrune::core

namespace kestrune::ui::desktop {

class PlaceWriter
{
    struct Progress;

public:
    // The blocks handed over until it was taken, for a reader on another
    // thread: wait() returns once they are stored. It may outlive the
    // writer, whose going releases it.
    class Stored
    {
    public:
        void wait() const;

    private:
        friend class PlaceWriter;
        Stored(std::shared_ptr<Progress> progress, quint64 blocks);

        std::shared_ptr<Progress> m_progress;
        quint64 m_blocks = 0;
    };

    PlaceWriter();
    // Waits for every block handed over, so no move is lost.
    ~PlaceWriter();
    PlaceWriter(const PlaceWriter &) = delete;
    PlaceWriter &operator=(const PlaceWriter &) = delete;

    // Stores the moves in one block on the worker, after any handed over
    // before; an item no longer where the load read it keeps what it has.
    // What comes back is logged while `context` lives.
    void store(const std::shared_ptr<core::DatabaseManager> &db, QList<core::DesktopItemMove> moves,
               QObject *context);
    // Returns once every block handed over so far is stored; at once when
    // none is under way. Never from the worker itself.
    void wait() const;
    Stored stored_so_far() const;
    // A block has been handed over whose end has not been told yet.
    bool busy() const;
    // Blocks handed over so far.
    int _blocks() const { return m_blocks; }
    // Tests: each block waits, before it is written, until somebody waits
    // for it (wait(), or a Stored's wait()).
    void _hold_blocks_until_awaited(bool hold);

private:
    std::shared_ptr<Progress> m_progress;
    std::unique_ptr<core::OwnedWorker> m_worker;
    int m_blocks = 0;
};

} // namespace kestrune::ui::desktop
