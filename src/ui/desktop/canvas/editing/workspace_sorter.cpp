// Sorting a workspace's icons and the sort commands.
//
// The order and the slots come from core::arrange_icons; this file reads the
// workspace's records, asks the platform object for the standard folders,
// writes the positions that changed and keeps the two per-workspace
// settings (the sort key and the auto-sort switch).

#include "ui/desktop/canvas/editing/workspace_sorter.h"

#include "ui/desktop/canvas/shared/editing_canvas.h"

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/workspace/icon_arranger.h"
#include "base/textnum.h"
#include "platform/windows.h"

#include <QDir>

using namespace kestrune;

namespace {

QString sort_by_key(qint64 workspace_id)
{
    return QStringLiteral("ws_sort_by_") + QString::number(workspace_id);
}

QString auto_sort_key(qint64 workspace_id)
{
    return QStringLiteral("ws_auto_sort_") + QString::number(workspace_id);
}

bool is_sort_key(const QString &key)
{
    return key == QLatin1String("NAME") || key == QLatin1String("SIZE") || key == QLatin1String("TYPE")
        || key == QLatin1String("DATE");
}

// Trimmed and upper-cased; an empty text is "NAME".
QString normal_sort_key(const QString &text)
{
    const QString key = textnum::strip(text).toUpper();
    return key.isEmpty() ? QStringLiteral("NAME") : key;
}

} // namespace

std::optional<qint64> ui::desktop::WorkspaceSorter::sort_workspace_id(std::optional<qint64> workspace_id) const
{
    if (workspace_id)
        return workspace_id;
    return m_canvas.active_workspace().id;
}

bool ui::desktop::WorkspaceSorter::is_workspace_auto_sort_enabled(std::optional<qint64> workspace_id) const
{
    const std::optional<qint64> id = sort_workspace_id(workspace_id);
    if (!id)
        return false;
    // Only the exact text counts: "True" from a hand edit is off.
    return m_canvas.db()->get_setting(auto_sort_key(*id), QStringLiteral("false")) == QStringLiteral("true");
}

QString ui::desktop::WorkspaceSorter::get_workspace_sort_by(std::optional<qint64> workspace_id) const
{
    const std::optional<qint64> id = sort_workspace_id(workspace_id);
    if (!id)
        return QStringLiteral("NAME");
    const QString key =
        normal_sort_key(m_canvas.db()->get_setting(sort_by_key(*id), QStringLiteral("NAME")).value_or(QString()));
    return is_sort_key(key) ? key : QStringLiteral("NAME");
}

bool ui::desktop::WorkspaceSorter::toggle_workspace_auto_sort(std::optional<qint64> workspace_id)
{
    const std::optional<qint64> id = sort_workspace_id(workspace_id);
    if (!id)
        return false;
    const bool enabled = !is_workspace_auto_sort_enabled(*id);
    m_canvas.db()->set_setting(auto_sort_key(*id), enabled ? QStringLiteral("true") : QStringLiteral("false"));
    if (!enabled)
        return false;
    // Another workspace is arranged when it is next shown.
    if (m_canvas.active_workspace().id.value_or(0) == *id)
        _align_icons_to_grid(get_workspace_sort_by(*id), false);
    return true;
}

bool ui::desktop::WorkspaceSorter::_compute_and_persist_sorted_positions(qint64 workspace_id, const QString &sort_by, bool reverse)
{
    core::ArrangeRequest request;
    request.items = m_canvas.engine()->get_desktop_items(workspace_id);
    if (request.items.isEmpty())
        return false;
    request.folders = m_canvas.engine()->get_virtual_folders(workspace_id);
    request.icon_area_height = m_canvas._icon_area_height();
    request.sort_by = sort_by;
    request.reverse = reverse;
    request.system_folders = [this] {
        return core::system_folder_keys(QDir::homePath(),
                                        [this](const QString &key) { return m_canvas.win()->get_known_folder_path(key); });
    };
    bool changed = false;
    // Only positions that differ are written, so the pass that auto-sort
    // runs at every reload costs no write when the icons are in place.
    for (const core::ArrangedPlace &place : core::arrange_icons(request, sort_file_facts())) {
        if (!place.moved() || !place.item.id)
            continue;
        m_canvas.engine()->update_desktop_item_pos(*place.item.id, place.x, place.y);
        changed = true;
    }
    return changed;
}

void ui::desktop::WorkspaceSorter::_align_icons_to_grid(const QString &sort_by, bool reverse)
{
    const std::optional<qint64> id = m_canvas.active_workspace().id;
    if (!id)
        return;
    const QString key = normal_sort_key(sort_by);
    // An unknown key arranges by name but leaves the stored choice alone.
    if (is_sort_key(key))
        m_canvas.db()->set_setting(sort_by_key(*id), key);
    _compute_and_persist_sorted_positions(*id, key, reverse);
    m_canvas.load_workspace_icons();
}

const core::FileFacts &ui::desktop::WorkspaceSorter::sort_file_facts() const
{
    return m_sort_file_facts ? *m_sort_file_facts : core::disk_file_facts();
}
