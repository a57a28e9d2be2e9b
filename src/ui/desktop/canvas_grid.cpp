// The canvas's grid, hit tests, selection, undo and rubber band.

#include "ui/desktop/canvas.h"

#include "core/engine.h"
#include "core/i18n.h"
#include "core/textnum.h"
#include "ui/desktop/desktop_icon.h"
#include "ui/desktop/fence.h"

#include <QMouseEvent>
#include <QRubberBand>

#include <algorithm>
#include <cstdlib>

using namespace kestrune;

namespace {

constexpr int kSlotReach = 40;      // an occupied position this close blocks a slot
constexpr int kRubberThreshold = 4; // Manhattan length before a press becomes a band
constexpr int kUndoDepth = 30;

QVariantMap item_to_map(const core::DesktopItem &item)
{
    return {{QStringLiteral("item_type"), item.item_type}, {QStringLiteral("name"), item.name},
            {QStringLiteral("target_path"), item.target_path}, {QStringLiteral("pos_x"), item.pos_x},
            {QStringLiteral("pos_y"), item.pos_y}};
}

} // namespace

QPoint kestrune::ui::desktop::next_free_grid_slot(const QList<QPoint> &occupied)
{
    constexpr int rows = 8;
    for (int column = 0;; ++column) {
        for (int row = 0; row < rows; ++row) {
            const QPoint slot(40 + 90 * column, 80 + 96 * row);
            const bool blocked = std::any_of(occupied.cbegin(), occupied.cend(), [&](const QPoint &p) {
                return std::abs(p.x() - slot.x()) < kSlotReach && std::abs(p.y() - slot.y()) < kSlotReach;
            });
            if (!blocked)
                return slot;
        }
    }
}

KestruneCanvas::Positions KestruneCanvas::get_occupied_positions(std::optional<qint64> workspace_id) const
{
    Positions positions;
    const std::optional<qint64> ws = workspace_id ? workspace_id : m_active_workspace.id;
    if (!ws)
        return positions;
    for (const core::DesktopItem &item : m_engine->get_desktop_items(*ws))
        positions.emplace(int(item.pos_x), int(item.pos_y));
    return positions;
}

namespace {

// Two icon corners closer than this on both axes at once put the icons on
// top of each other (the tiles are 102 x 108).
constexpr int kCollisionReachX = 100;
constexpr int kCollisionReachY = 104;

// The grid that the nearest-place search walks: slot (column c, row r) at
// x = 40 + 112 c, y = 80 + 116 r, so that neighbouring slots never collide.
constexpr int kNearestGridX = 40;
constexpr int kNearestGridY = 80;
constexpr int kNearestPitchX = 112;
constexpr int kNearestPitchY = 116;

// Virtual folders and workspace shortcuts never go into a virtual folder.
bool is_folder_or_workspace_shortcut(const core::DesktopItem &item)
{
    const QString type = item.item_type.toUpper();
    return type == QLatin1String("VIRTUAL_FOLDER") || type == QLatin1String("VIRTUAL_WORKSPACE")
           || type == QLatin1String("WORKSPACE") || item.target_path.startsWith(QLatin1String("virtual://"))
           || item.target_path.startsWith(QLatin1String("workspace://"));
}

bool is_web_address(const QString &target)
{
    const QString lowered = target.trimmed().toLower();
    return lowered.startsWith(QLatin1String("http://")) || lowered.startsWith(QLatin1String("https://"));
}

} // namespace

bool KestruneCanvas::is_slot_occupied(int x, int y, const Positions &occupied_positions) const
{
    return std::any_of(occupied_positions.begin(), occupied_positions.end(), [&](const auto &p) {
        return std::abs(p.first - x) < kCollisionReachX && std::abs(p.second - y) < kCollisionReachY;
    });
}

bool KestruneCanvas::_overlaps_any_fence(int x, int y) const
{
    const QRect tile(x, y, ui::desktop::DraggableDesktopIcon::TILE_WIDTH, ui::desktop::DraggableDesktopIcon::TILE_HEIGHT);
    return std::any_of(m_fence_widgets.begin(), m_fence_widgets.end(),
                       [&](const DesktopFenceWidget *fence) { return fence->geometry().intersects(tile); });
}

KestruneCanvas::DesktopFenceWidget *KestruneCanvas::_find_fence_at(const QPoint &pos) const
{
    for (auto it = m_fence_widgets.crbegin(); it != m_fence_widgets.crend(); ++it) {
        if ((*it)->isVisible() && (*it)->geometry().contains(pos))
            return *it;
    }
    return nullptr;
}

void KestruneCanvas::highlight_fence_drop_target(const QPoint &pos, const QList<DraggableDesktopIcon *> &dragged_icons)
{
    // A group that holds a folder or a workspace shortcut promises no drop.
    const bool refused = std::any_of(dragged_icons.begin(), dragged_icons.end(), [](const DraggableDesktopIcon *icon) {
        return icon && is_folder_or_workspace_shortcut(icon->item());
    });
    const DesktopFenceWidget *target = refused ? nullptr : _find_fence_at(pos);
    for (DesktopFenceWidget *fence : std::as_const(m_fence_widgets))
        fence->set_drop_hovered(fence == target);
}

void KestruneCanvas::clear_fence_drop_highlights()
{
    for (DesktopFenceWidget *fence : std::as_const(m_fence_widgets))
        fence->set_drop_hovered(false);
}

std::pair<int, int> KestruneCanvas::find_next_free_slot(const std::optional<Positions> &occupied_positions,
                                                        std::optional<qint64> workspace_id) const
{
    const Positions occupied = occupied_positions ? *occupied_positions : get_occupied_positions(workspace_id);
    QList<QPoint> points;
    for (const auto &[x, y] : occupied)
        points << QPoint(x, y);
    const QPoint slot = ui::desktop::next_free_grid_slot(points);
    return {slot.x(), slot.y()};
}

std::pair<int, int> KestruneCanvas::find_nearest_non_overlapping_pos(int target_x, int target_y,
                                                                     const std::optional<Positions> &occupied_positions,
                                                                     std::optional<qint64> workspace_id) const
{
    const Positions occupied = occupied_positions ? *occupied_positions : get_occupied_positions(workspace_id);
    const int width_px = std::max(400, width());
    const int height_px = std::max(300, _icon_area_height());
    // The wanted place is first kept on the canvas; a free one is used as
    // it is, without a snap to the grid.
    const int tx = std::max(20, std::min(target_x, width_px - 110));
    const int ty = std::max(70, std::min(target_y, height_px - 115));
    if (!is_slot_occupied(tx, ty, occupied) && !_overlaps_any_fence(tx, ty))
        return {tx, ty};

    const int rows = std::max(1, (height_px - kNearestGridY - 40) / kNearestPitchY);
    // Two columns more than fit, so a full screen still finds a place.
    const int columns = std::max(1, (width_px - kNearestGridX - 40) / kNearestPitchX) + 2;
    // First a slot clear of fences too; failing that one clear of icons.
    for (const bool respect_fences : {true, false}) {
        std::optional<std::pair<int, int>> best;
        long long best_distance = 0;
        for (int column = 0; column < columns; ++column) {
            for (int row = 0; row < rows; ++row) {
                const int x = kNearestGridX + kNearestPitchX * column;
                const int y = kNearestGridY + kNearestPitchY * row;
                if (is_slot_occupied(x, y, occupied) || (respect_fences && _overlaps_any_fence(x, y)))
                    continue;
                const long long dx = x - tx;
                const long long dy = y - ty;
                const long long distance = dx * dx + dy * dy;
                // Strictly nearer only: on a tie the slot visited first wins.
                if (!best || distance < best_distance) {
                    best = std::pair(x, y);
                    best_distance = distance;
                }
            }
        }
        if (best)
            return *best;
    }
    return find_next_free_slot(occupied, workspace_id);
}

KestruneCanvas::DraggableDesktopIcon *KestruneCanvas::_find_virtual_folder_at(
    const QPoint &pos, const QSet<DraggableDesktopIcon *> *exclude_icons) const
{
    for (DraggableDesktopIcon *icon : m_icon_widgets) {
        if (exclude_icons && exclude_icons->contains(icon))
            continue;
        if (icon->item().item_type == QLatin1String("VIRTUAL_FOLDER") && icon->geometry().contains(pos))
            return icon;
    }
    return nullptr;
}

bool KestruneCanvas::_move_icons_into_virtual_folder(const QList<DraggableDesktopIcon *> &dragged_icons, qint64 vf_id,
                                                     const QString &folder_name)
{
    int moved = 0;
    for (DraggableDesktopIcon *icon : dragged_icons) {
        if (!icon || is_folder_or_workspace_shortcut(icon->item()))
            continue;
        const core::DesktopItem &item = icon->item();
        const std::optional<qint64> entry =
            item.item_type == QLatin1String("LINK") && is_web_address(item.target_path)
                ? m_engine->link_url_to_virtual_folder(vf_id, item.target_path, item.name)
                : m_engine->link_path_to_virtual_folder(vf_id, item.target_path, item.name);
        // A refused link leaves the item on the desktop.
        if (!entry)
            continue;
        if (item.id && *item.id != 0)
            m_engine->delete_desktop_item(*item.id);
        ++moved;
    }
    if (moved == 0)
        return false;
    load_workspace_icons();
    show_toast(QStringLiteral("Moved to Virtual Folder"),
               QStringLiteral("Moved %1 item(s) into '%2'.").arg(moved).arg(folder_name));
    return true;
}

bool KestruneCanvas::try_drop_icons_into_virtual_folder(const QList<DraggableDesktopIcon *> &dragged_icons,
                                                        DraggableDesktopIcon *primary_icon)
{
    if (!primary_icon || is_folder_or_workspace_shortcut(primary_icon->item()))
        return false;
    // Only where the grabbed icon's centre lies decides.
    const QPoint centre = primary_icon->geometry().center();
    if (const DesktopFenceWidget *fence = _find_fence_at(centre)) {
        const std::optional<qint64> folder_id = fence->folder_id();
        if (folder_id && *folder_id > 0)
            return _move_icons_into_virtual_folder(dragged_icons, *folder_id, fence->folder().name);
    }
    // No dragged icon can be its own target.
    const QSet<DraggableDesktopIcon *> excluded(dragged_icons.begin(), dragged_icons.end());
    const DraggableDesktopIcon *folder_icon = _find_virtual_folder_at(centre, &excluded);
    if (!folder_icon || !folder_icon->item().target_path.startsWith(QLatin1String("virtual://")))
        return false;
    const std::optional<qint64> folder_id =
        ui::desktop::parse_item_id(QStringView(folder_icon->item().target_path).mid(int(qstrlen("virtual://"))));
    if (!folder_id)
        return false;
    return _move_icons_into_virtual_folder(dragged_icons, *folder_id, folder_icon->item().name);
}

void KestruneCanvas::adjust_icon_if_overlapping(DraggableDesktopIcon *moved_icon)
{
    if (!moved_icon)
        return;
    // The icons as they stand now, not their stored places.
    Positions occupied;
    for (const DraggableDesktopIcon *icon : findChildren<DraggableDesktopIcon *>(Qt::FindDirectChildrenOnly)) {
        if (icon != moved_icon && icon->isVisible())
            occupied.emplace(icon->x(), icon->y());
    }
    const int x = moved_icon->x();
    const int y = moved_icon->y();
    if (!is_slot_occupied(x, y, occupied) && !_overlaps_any_fence(x, y))
        return;
    const auto [free_x, free_y] = find_nearest_non_overlapping_pos(x, y, occupied);
    moved_icon->move(free_x, free_y);
    moved_icon->update();
}

QList<KestruneCanvas::DraggableDesktopIcon *> KestruneCanvas::get_selected_icons() const
{
    QList<DraggableDesktopIcon *> selected;
    for (DraggableDesktopIcon *icon : m_icon_widgets) {
        if (icon->_is_selected())
            selected << icon;
    }
    return selected;
}

void KestruneCanvas::_rename_selected_icon()
{
    QList<DraggableDesktopIcon *> icons = get_selected_icons();
    if (icons.isEmpty()) {
        const auto focused = std::find_if(m_icon_widgets.cbegin(), m_icon_widgets.cend(),
                                          [](const DraggableDesktopIcon *icon) { return icon->hasFocus(); });
        if (focused != m_icon_widgets.cend())
            icons << *focused;
    }
    if (icons.size() == 1)
        icons.constFirst()->_rename_item();
}

void KestruneCanvas::deselect_all_icons(DraggableDesktopIcon *except_icon)
{
    for (DraggableDesktopIcon *icon : m_icon_widgets) {
        if (icon != except_icon)
            icon->set_selected(false);
    }
}

void KestruneCanvas::select_all_icons()
{
    for (DraggableDesktopIcon *icon : m_icon_widgets)
        icon->set_selected(true);
}

QHash<QString, QVariantMap> KestruneCanvas::_capture_orphaning_vf_snapshots(const QList<DesktopItem> &) const
{
    // Snapshots of virtual folders whose last link goes arrive with the
    // virtual-folder deletion workflow.
    return {};
}

void KestruneCanvas::_push_undo_entry(std::optional<qint64> workspace_id, const UndoEntry &entry)
{
    const std::optional<qint64> ws = workspace_id ? workspace_id : m_active_workspace.id;
    if (!ws)
        return;
    QList<UndoEntry> &stack = m_undo_stacks[*ws];
    stack.append(entry);
    while (stack.size() > kUndoDepth)
        stack.removeFirst();
}

void KestruneCanvas::_record_move_undo(const QList<std::tuple<qint64, int, int>> &moved_entries)
{
    if (!m_active_workspace.id || moved_entries.isEmpty())
        return;
    QVariantList moves;
    moves.reserve(moved_entries.size());
    for (const auto &[item_id, x, y] : moved_entries)
        moves.append(QVariant(QVariantList{item_id, x, y}));
    _push_undo_entry(m_active_workspace.id,
                     {{QStringLiteral("kind"), QStringLiteral("move_items")}, {QStringLiteral("moves"), moves}});
}

void KestruneCanvas::_record_rename_undo(std::optional<qint64> item_id, const QString &old_name,
                                        const QString &new_name, std::optional<qint64> vf_id)
{
    if (!m_active_workspace.id || old_name == new_name)
        return;
    const auto id_value = [](const std::optional<qint64> &id) { return id ? QVariant(*id) : QVariant(); };
    _push_undo_entry(m_active_workspace.id,
                     {{QStringLiteral("kind"), QStringLiteral("rename_item")},
                      {QStringLiteral("label"), core::t(QStringLiteral("canvas.undo_rename"),
                                                        QStringLiteral("Undo Rename '{name}'"),
                                                        {{QStringLiteral("name"), new_name}})},
                      {QStringLiteral("item_id"), id_value(item_id)},
                      {QStringLiteral("vf_id"), id_value(vf_id)},
                      {QStringLiteral("old_name"), old_name},
                      {QStringLiteral("new_name"), new_name}});
}

bool KestruneCanvas::can_undo_workspace_action(std::optional<qint64> workspace_id) const
{
    const std::optional<qint64> ws = workspace_id ? workspace_id : m_active_workspace.id;
    if (!ws)
        return false;
    const auto found = m_undo_stacks.find(*ws);
    return found != m_undo_stacks.end() && !found->second.isEmpty();
}

QString KestruneCanvas::get_undo_action_label(std::optional<qint64> workspace_id) const
{
    const std::optional<qint64> ws = workspace_id ? workspace_id : m_active_workspace.id;
    if (!ws || !can_undo_workspace_action(ws))
        return QString();
    return m_undo_stacks.at(*ws).last().value(QStringLiteral("label")).toString();
}

bool KestruneCanvas::undo_last_workspace_action()
{
    if (!m_active_workspace.id || !can_undo_workspace_action())
        return false;
    const qint64 ws = *m_active_workspace.id;
    const UndoEntry entry = m_undo_stacks[ws].takeLast();
    const QString kind = entry.value(QStringLiteral("kind")).toString();
    if (kind == QLatin1String("delete_items"))
        return _undo_delete_items(ws, entry);
    if (kind == QLatin1String("move_items"))
        return _undo_move_items(ws, entry);
    if (kind == QLatin1String("rename_item"))
        return _undo_rename_item(ws, entry);
    return false;
}

bool KestruneCanvas::_undo_delete_items(qint64 ws, const UndoEntry &entry)
{
    for (const QVariant &value : entry.value(QStringLiteral("items")).toList()) {
        const QVariantMap item = value.toMap();
        m_engine->add_desktop_item(ws, item.value(QStringLiteral("item_type")).toString(),
                                   item.value(QStringLiteral("name")).toString(),
                                   item.value(QStringLiteral("target_path")).toString(),
                                   item.value(QStringLiteral("pos_x")).toLongLong(),
                                   item.value(QStringLiteral("pos_y")).toLongLong());
    }
    load_workspace_icons();
    return true;
}

bool KestruneCanvas::_undo_move_items(qint64, const UndoEntry &entry)
{
    const QVariantList moves = entry.value(QStringLiteral("moves")).toList();
    for (const QVariant &value : moves) {
        const QVariantList move = value.toList();
        if (move.size() != 3)
            continue;
        // An item removed since changes no row; the others go back.
        m_engine->update_desktop_item_pos(move[0].toLongLong(), move[1].toLongLong(), move[2].toLongLong());
    }
    if (moves.isEmpty())
        return false;
    load_workspace_icons();
    return true;
}

bool KestruneCanvas::_undo_rename_item(qint64, const UndoEntry &entry)
{
    const QString name = textnum::strip(entry.value(QStringLiteral("old_name")).toString());
    if (name.isEmpty())
        return false;
    const QVariant vf_id = entry.value(QStringLiteral("vf_id"));
    const QVariant item_id = entry.value(QStringLiteral("item_id"));
    const bool has_item = item_id.isValid() && !item_id.isNull();
    if (vf_id.isValid() && !vf_id.isNull() && vf_id.toLongLong() != 0) {
        try {
            m_engine->rename_virtual_folder(vf_id.toLongLong(), name);
        } catch (const std::exception &error) {
            // The folder store refuses the old name now (a sibling took
            // it): the shortcut alone gets it back.
            qCInfo(lcCanvas).noquote() << "Restoring the folder name failed, restoring the item's:" << error.what();
            if (has_item)
                m_engine->update_desktop_item(item_id.toLongLong(), name);
        }
    } else if (has_item) {
        m_engine->update_desktop_item(item_id.toLongLong(), name);
    }
    load_workspace_icons();
    ui::desktop::ShowToastOptions options;
    options.timeout_ms = 2500;
    show_toast(core::t(QStringLiteral("canvas.undone_title"), QStringLiteral("Undone")),
               QStringLiteral("Restored name '%1'.").arg(name), options);
    return true;
}

void KestruneCanvas::delete_selected_icons()
{
    const QList<DraggableDesktopIcon *> selected = get_selected_icons();
    if (selected.isEmpty() || !m_active_workspace.id)
        return;
    // The confirmation before the last link to a virtual folder goes arrives
    // with the virtual-folder workflow; such links are left in place.
    QVariantList removed;
    for (DraggableDesktopIcon *icon : selected) {
        const core::DesktopItem &item = icon->item();
        if (item.item_type == QLatin1String("VIRTUAL_FOLDER") || !item.id)
            continue;
        if (m_engine->delete_desktop_item(*item.id))
            removed << item_to_map(item);
    }
    if (removed.isEmpty())
        return;
    _push_undo_entry(m_active_workspace.id,
                     {{QStringLiteral("kind"), QStringLiteral("delete_items")},
                      {QStringLiteral("label"), removed.size() == 1 ? QStringLiteral("Delete Item")
                                                                     : QStringLiteral("Delete Items")},
                      {QStringLiteral("items"), removed}});
    load_workspace_icons();
}

void KestruneCanvas::_cancel_rubber_band()
{
    m_is_rubber_banding = false;
    m_rubber_drag_started = false;
    m_rubber_press_active = false;
    m_rubber_band->hide();
}

void KestruneCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && !childAt(event->position().toPoint())) {
        if (!(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)))
            deselect_all_icons();
        m_rubber_origin = event->position().toPoint();
        m_rubber_press_active = true;
        m_rubber_drag_started = false;
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void KestruneCanvas::mouseMoveEvent(QMouseEvent *event)
{
    // Expanding an auto-hidden dock near the top edge arrives with the
    // dock's auto-hide.
    if (m_rubber_press_active && (event->buttons() & Qt::LeftButton)) {
        const QPoint pos = event->position().toPoint();
        if (!m_rubber_drag_started && (pos - m_rubber_origin).manhattanLength() >= kRubberThreshold) {
            m_rubber_drag_started = true;
            m_is_rubber_banding = true;
            m_rubber_band->show();
        }
        if (m_is_rubber_banding) {
            const QRect band = QRect(m_rubber_origin, pos).normalized();
            m_rubber_band->setGeometry(band);
            for (DraggableDesktopIcon *icon : std::as_const(m_icon_widgets))
                icon->set_selected(band.intersects(icon->geometry()));
        }
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void KestruneCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_rubber_press_active && event->button() == Qt::LeftButton) {
        _cancel_rubber_band();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void KestruneCanvas::keyPressEvent(QKeyEvent *event)
{
    // Arrow-key selection arrives with the icon feature.
    QWidget::keyPressEvent(event);
}

bool KestruneCanvas::is_workspace_auto_sort_enabled(std::optional<qint64>) const
{
    // Auto-sort arrives with the sorting feature.
    return false;
}

QString KestruneCanvas::get_workspace_sort_by(std::optional<qint64>) const
{
    return QStringLiteral("NAME");
}

bool KestruneCanvas::toggle_workspace_auto_sort(std::optional<qint64>)
{
    // Arrives with the sorting feature.
    return false;
}

bool KestruneCanvas::_compute_and_persist_sorted_positions(qint64, const QString &, bool)
{
    // Arrives with the sorting feature.
    return false;
}

void KestruneCanvas::_align_icons_to_grid(const QString &, bool)
{
    // Arrives with the sorting feature.
}
