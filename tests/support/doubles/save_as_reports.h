#pragma once

// Collects what a Save-As monitor reports on its watcher thread, and waits
// for it. Absence is proven with a sentinel: inotify hands one folder's
// events over in order, so once a file made last is reported, everything
// made before it has been looked at.

#include "core/sync/watcher.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

namespace kestrune::test {

struct SaveAsReport
{
    QString path;
    qint64 workspace_id = 0;
    std::optional<qint64> virtual_folder_id;

    bool operator==(const SaveAsReport &) const = default;
};

inline void PrintTo(const SaveAsReport &report, std::ostream *os)
{
    *os << report.path.toStdString() << " ws " << report.workspace_id << " vf "
        << (report.virtual_folder_id ? std::to_string(*report.virtual_folder_id) : std::string("none"));
}

class SaveAsReports
{
public:
    core::SaveAsMonitorService::Callback callback()
    {
        return [this](const QString &path, qint64 workspace_id, std::optional<qint64> virtual_folder_id) {
            const std::lock_guard lock(m_mutex);
            m_reports.push_back({path, workspace_id, virtual_folder_id});
            m_changed.notify_all();
        };
    }

    // Waits until `count` reports have come (up to `timeout`); the reports.
    std::vector<SaveAsReport> wait_for(std::size_t count,
                                       std::chrono::milliseconds timeout = std::chrono::milliseconds(5000))
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, timeout, [&] { return m_reports.size() >= count; });
        return m_reports;
    }

    // Waits until a report of `path` has come; every report up to then.
    std::vector<SaveAsReport> wait_for_path(const QString &path,
                                            std::chrono::milliseconds timeout = std::chrono::milliseconds(5000))
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, timeout, [&] {
            for (const SaveAsReport &report : m_reports) {
                if (report.path == path)
                    return true;
            }
            return false;
        });
        return m_reports;
    }

    std::vector<SaveAsReport> reports() const
    {
        const std::lock_guard lock(m_mutex);
        return m_reports;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<SaveAsReport> m_reports;
};

} // namespace kestrune::test
