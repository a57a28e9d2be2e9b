#pragma once

// Lets the GUI thread's write blocks go first when a worker writes many
// short blocks in a row (the file index's scan batches).
//
// SQLite has one write lock per database. A GUI write that finds it taken
// sleeps in the busy handler, whose steps (1, 2, 5, 10 ms and longer) rarely
// land in the short gaps between two batches, so a rename during a scan
// could wait a hundred milliseconds. Here a batch starts only while no GUI
// write waits or has just run, and a GUI write waits at most for the batch
// under way. Both waits are bounded, so neither side can starve the other.
// Only the writers that ask take part: every other write block is unchanged
// and still meets the busy handler.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kestrune::core {

class WriteTurnstile
{
public:
    // How long a batch waits after the last GUI write, so that the GUI's
    // next block of the same event (a relink, then its history row) finds
    // the lock free too.
    static constexpr std::chrono::milliseconds kLinger{3};
    // The longest a batch gives way in one go, and the longest a GUI write
    // waits for the batch under way.
    static constexpr std::chrono::milliseconds kMaxBackgroundWait{250};
    static constexpr std::chrono::milliseconds kMaxForegroundWait{100};

    // A GUI-thread write block; does nothing on any other thread.
    class ForegroundTurn
    {
    public:
        explicit ForegroundTurn(WriteTurnstile &turnstile);
        ~ForegroundTurn();
        ForegroundTurn(const ForegroundTurn &) = delete;
        ForegroundTurn &operator=(const ForegroundTurn &) = delete;

    private:
        WriteTurnstile *m_turnstile = nullptr;
    };

    // A worker's batch; does nothing on the GUI thread, which has nobody
    // to give way to.
    class BackgroundTurn
    {
    public:
        explicit BackgroundTurn(WriteTurnstile &turnstile);
        ~BackgroundTurn();
        BackgroundTurn(const BackgroundTurn &) = delete;
        BackgroundTurn &operator=(const BackgroundTurn &) = delete;

    private:
        WriteTurnstile *m_turnstile = nullptr;
    };

    // For tests: GUI writes waiting or running, batches running, batches
    // giving way; and longer bounds, so a slow machine cannot end a wait
    // the test is watching.
    int _foreground_count() const;
    int _background_count() const;
    int _waiting_background_count() const;
    void _set_max_waits(std::chrono::milliseconds foreground, std::chrono::milliseconds background);

private:
    void enter_foreground();
    void leave_foreground();
    void enter_background();
    void leave_background();

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_foreground = 0;
    int m_background = 0;
    int m_waiting_background = 0;
    std::chrono::milliseconds m_max_foreground_wait = kMaxForegroundWait;
    std::chrono::milliseconds m_max_background_wait = kMaxBackgroundWait;
    std::chrono::steady_clock::time_point m_last_foreground_end{};
};

} // namespace kestrune::core
