// The folders the Save-As monitor is asked to watch.

#include "core/sync/watcher.h"

#include "core/workspace/canonical_path.h"
#include "core/sync/mount_kind.h"
#include "base/netpath.h"
#include "base/plain_text.h"
#include "core/sync/save_as_inotify.h"
#include "base/textnum.h"
#include "platform/windows.h"

#include <QFileInfo>

namespace kestrune::core {

bool SaveAsMonitorService::refused_drive(const QString &path) const
{
    // The profile's drive rules (drive letters under windows), then what
    // this machine's mounts say about the folder.
    if (platform::windows::is_removable_or_network_drive(path))
        return true;
    return m_drive_test ? m_drive_test(path) : is_on_network_or_removable_mount(path);
}

bool SaveAsMonitorService::watch_folder(const QString &folder, qint64 workspace_id, const QString &original_filename,
                                        std::optional<qint64> virtual_folder_id)
{
    try {
        const QString path = textnum::strip(folder);
        // Watching a share would hold its server's attention for as long
        // as the watch lasts, and a dead server would stall the watcher:
        // the text test comes before anything touches the path.
        if (path.isEmpty() || is_network_path(path) || refused_drive(path))
            return false;
        const std::optional<QString> resolved = canonical_path(path);
        // A link can lead onto another drive; the same path needs no second look.
        if (!resolved || is_network_path(*resolved) || (*resolved != path && refused_drive(*resolved)))
            return false;
        if (!QFileInfo(*resolved).isDir())
            return false;

        if (!m_loop || !watching())
            start_watcher();
        auto handler = std::make_shared<SaveAsEventHandler>();
        handler->folder = *resolved;
        handler->workspace_id = workspace_id;
        handler->original_filename = original_filename;
        handler->original_lower = original_filename.toLower();
        handler->virtual_folder_id = virtual_folder_id;
        handler->expires_at = m_loop->now() + std::chrono::seconds(SAVE_AS_WATCH_SECONDS);
        m_loop->watch(std::move(handler));

        QString line = QStringLiteral("SaveAsMonitorService: Watching folder '%1' for workspace %2")
                           .arg(escape_line_breaks(*resolved))
                           .arg(workspace_id);
        if (virtual_folder_id && *virtual_folder_id != 0)
            line += QStringLiteral(" (virtual folder %1)").arg(*virtual_folder_id);
        qCInfo(lcSaveAsMonitor).noquote() << line;
        return true;
    } catch (const std::exception &error) {
        qCWarning(lcSaveAsMonitor).noquote() << QStringLiteral("SaveAsMonitorService failed to watch '%1': %2")
                                                    .arg(escape_line_breaks(folder), QString::fromUtf8(error.what()));
    } catch (...) {
        qCWarning(lcSaveAsMonitor).noquote()
            << QStringLiteral("SaveAsMonitorService failed to watch '%1': unknown error")
                   .arg(escape_line_breaks(folder));
    }
    return false;
}

QList<SaveAsWatch> SaveAsMonitorService::watches() const
{
    return m_loop ? m_loop->watches() : QList<SaveAsWatch>{};
}

} // namespace kestrune::core
