// The folders the Save-As monitor is asked to watch.

#include "core/watcher.h"

#include "core/netpath.h"
#include "core/textnum.h"

#include <QDir>

namespace kestrune::core {

bool SaveAsMonitorService::watch_folder(const QString &folder, qint64 workspace_id, const QString &original_filename,
                                        std::optional<qint64> virtual_folder_id)
{
    const QString path = textnum::strip(folder);
    // Watching a share would hold its server's attention for as long as the
    // watch lasts, and a dead server would stall the watcher. An address or
    // a relative text names no folder of this machine at all.
    if (path.isEmpty() || is_network_path(path) || !QDir::isAbsolutePath(path))
        return false;
    const std::lock_guard lock(m_watches_mutex);
    SaveAsWatch watch{path, workspace_id, original_filename, virtual_folder_id};
    for (SaveAsWatch &existing : m_watches) {
        if (existing.folder == path) {
            existing = std::move(watch);
            return true;
        }
    }
    m_watches << std::move(watch);
    return true;
}

QList<SaveAsWatch> SaveAsMonitorService::watches() const
{
    const std::lock_guard lock(m_watches_mutex);
    return m_watches;
}

} // namespace kestrune::core
