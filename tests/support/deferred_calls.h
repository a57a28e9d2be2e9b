#pragma once

// Stands in for the timers of a widget that takes a deferred runner: keeps
// every timed call with its name and delay and runs it when the test says.
// A test then sees which call is due after which delay, and what each one
// does, without racing the clock of a busy machine.

#include <QList>
#include <QString>

#include <functional>
#include <vector>

namespace kestrune::test {

class DeferredCalls
{
public:
    using Runner = std::function<void(const char *what, int delay_ms, std::function<void()> call)>;

    // What the widget's _set_deferred_runner takes; it must not outlive this.
    Runner runner()
    {
        return [this](const char *what, int delay_ms, std::function<void()> call) {
            m_calls.push_back({QString::fromLatin1(what), delay_ms, std::move(call)});
        };
    }

    // The delays of the pending calls named `what`, in the order they came.
    QList<int> delays(const QString &what) const
    {
        QList<int> found;
        for (const Call &call : m_calls) {
            if (call.what == what)
                found << call.delay_ms;
        }
        return found;
    }

    // Runs the pending calls named `what` that are due after `delay_ms`, in
    // the order they came, and drops them; calls they make wait for the
    // next run. Returns how many ran.
    int run(const QString &what, int delay_ms)
    {
        return run_where([&](const Call &call) { return call.what == what && call.delay_ms == delay_ms; });
    }

    // Runs the first pending call named `what`; false when there is none.
    bool run_first(const QString &what)
    {
        bool taken = false;
        return run_where([&](const Call &call) {
                   if (taken || call.what != what)
                       return false;
                   taken = true;
                   return true;
               })
            == 1;
    }

    // Runs every pending call named `what`, in the order they came.
    int run_all(const QString &what)
    {
        return run_where([&](const Call &call) { return call.what == what; });
    }

private:
    struct Call
    {
        QString what;
        int delay_ms = 0;
        std::function<void()> run;
    };

    int run_where(const std::function<bool(const Call &)> &match)
    {
        std::vector<Call> due;
        for (auto it = m_calls.begin(); it != m_calls.end();) {
            if (match(*it)) {
                due.push_back(std::move(*it));
                it = m_calls.erase(it);
            } else {
                ++it;
            }
        }
        for (Call &call : due)
            call.run();
        return int(due.size());
    }

    std::vector<Call> m_calls;
};

} // namespace kestrune::test
