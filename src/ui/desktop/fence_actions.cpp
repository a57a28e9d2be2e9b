// What a fence's tiles and its add menu ask of it: launching, relinking,
// renaming and removing entries, and adding new ones.

#include "ui/desktop/fence.h"

namespace kestrune::ui::desktop {

void DesktopFenceWidget::_relink_item(const QString &, const QString &) {}
void DesktopFenceWidget::_launch_item(const QString &) {}
void DesktopFenceWidget::_rename_item(qint64, const QString &) {}
void DesktopFenceWidget::_remove_item(qint64) {}
std::pair<QSet<QString>, QSet<QString>> DesktopFenceWidget::_collect_existing_targets_and_names() const { return {}; }
void DesktopFenceWidget::_show_add_menu() {}
void DesktopFenceWidget::_add_files() {}
void DesktopFenceWidget::_add_folder() {}
void DesktopFenceWidget::_add_apps() {}
void DesktopFenceWidget::_add_website() {}
void DesktopFenceWidget::_add_search() {}
void DesktopFenceWidget::_link_paths(const QStringList &) {}
void DesktopFenceWidget::_clear_reorder_hover() {}
std::optional<std::pair<qint64, qint64>> DesktopFenceWidget::_parse_tile_mime(const QMimeData *md) const
{
    return parse_fence_tile_mime(md);
}

} // namespace kestrune::ui::desktop
