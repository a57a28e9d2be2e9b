#pragma once

// Work the user waits for while it runs on a worker, and then its outcome.
//
// While the work runs its owner is busy: the owner's callback hears `true`
// at the start and `false` at the end, so its actions can wait. With a
// text, a moving bar also shows, window-modal over the owner's window, once
// the work has taken longer than a moment.
//
// Ending takes the bar down for good before anything else happens: its own
// show timer is stopped and the box is deleted there and then. A box that
// was only hidden and deleted later could still come up inside the message
// box that tells the outcome, cover it and take its keys, and nothing would
// take input until someone closed it from the window manager. A completion
// wrapped by `finishing` ends the work before its own first step, so a
// refusal, a failure or an error thrown by that step ends it as a success
// does.
//
// A run the user may give up on gets a Cancel button (and Esc) on its bar,
// and a run that can say how far it got shows that instead of a moving bar.
//
// One object per run, made with `new` as a child of its owner: it deletes
// itself once it has ended, and goes with the owner otherwise. The workers
// that run the work hand their completion back only while the owner is
// there, so a run always ends while its owner lives.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <utility>

class QProgressBar;
class QProgressDialog;
class QWidget;

namespace kestrune::ui {

class WorkInProgress final : public QObject
{
    Q_OBJECT

public:
    using BusyChanged = std::function<void(bool busy)>;

    // How long the work runs before its bar shows: 400 ms unless a test
    // set another span; at 0 the bar shows as the work starts.
    static int progress_delay_ms();
    static void set_progress_delay_ms(int ms);

    // Starts at once: `busy_changed(true)` runs before this returns. With
    // an empty `progress_text` no bar shows; the owner shows the busy state
    // itself.
    WorkInProgress(QWidget *owner, const QString &progress_text, BusyChanged busy_changed = {});
    // Takes the bar down without telling the owner, which is going itself.
    ~WorkInProgress() override;

    bool running() const { return m_running; }
    // The bar while it is up; null before it shows and once the work ended.
    QProgressDialog *progress_box() const;

    // The bar is closed and deleted, then the owner hears `false`. Only the
    // first call does anything.
    void end();

    // Gives the bar a Cancel button. Pressed, the run ends (as end() does)
    // and then `cancelled` runs; the worker is the caller's to stop there.
    void allow_cancel(std::function<void()> cancelled);
    // From now on the bar shows `percent` of 100.
    void set_percent(int percent);

    // `done` with the work ended before it runs, whatever it does then.
    template<class Done>
    auto finishing(Done done)
    {
        return [self = QPointer<WorkInProgress>(this), done = std::move(done)](auto &&...args) mutable {
            if (self)
                self->end();
            done(std::forward<decltype(args)>(args)...);
        };
    }

private:
    void show_progress();
    void take_progress_down();
    void offer_cancel(QProgressDialog &box);
    void cancel();

    QPointer<QWidget> m_window;
    QString m_text;
    BusyChanged m_busy_changed;
    QTimer m_delay;
    QPointer<QProgressDialog> m_progress;
    QPointer<QProgressBar> m_bar;
    std::function<void()> m_cancelled;
    int m_percent = -1;
    bool m_running = true;
};

} // namespace kestrune::ui
