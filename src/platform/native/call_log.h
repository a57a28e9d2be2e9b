#pragma once

// An ordered record of the native calls the stand-ins saw, shared between
// stand-ins so a test can check the order across them (an interface released
// before COM is uninitialised, a menu destroyed before a handler runs).

#include <QHash>
#include <QStringList>

#include <mutex>

namespace kestrune::platform::native {

class CallLog
{
public:
    void append(const QString &call)
    {
        const std::lock_guard lock(m_mutex);
        // Benchmarks make millions of calls; the order of the first ones is
        // all a test reads, the counts stay exact.
        if (m_calls.size() < kMaxKept)
            m_calls.append(call);
        ++m_counts[call];
    }
    QStringList calls() const
    {
        const std::lock_guard lock(m_mutex);
        return m_calls;
    }
    int count(const QString &call) const
    {
        const std::lock_guard lock(m_mutex);
        return m_counts.value(call);
    }
    void clear()
    {
        const std::lock_guard lock(m_mutex);
        m_calls.clear();
        m_counts.clear();
    }

private:
    mutable std::mutex m_mutex;
    static constexpr qsizetype kMaxKept = 10000;
    QStringList m_calls;
    QHash<QString, int> m_counts;
};

} // namespace kestrune::platform::native
