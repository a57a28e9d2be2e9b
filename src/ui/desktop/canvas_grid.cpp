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
constexpr int kUndoDepth = 50;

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

bool KestruneCanvas::is_slot_occupied(int x, int y, const Positions &occupied_positions) const
{
    return std::any_of(occupied_positions.begin(), occupied_positions.end(), [&](const auto &p) {
        return std::abs(p.first - x) < kSlotReach && std::abs(p.second - y) < kSlotReach;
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

void KestruneCanvas::highlight_fence_drop_target(const QPoint &, const QList<DraggableDesktopIcon *> &)
{
    // Drop highlights on fences arrive with icon dragging.
}

void KestruneCanvas::clear_fence_drop_highlights()
{
    // Drop highlights on fences arrive with icon dragging.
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
    if (!is_slot_occupied(target_x, target_y, occupied))
        return {target_x, target_y};
    // Searching around the target arrives with icon dragging; the first
    // free slot is never occupied.
    return find_next_free_slot(occupied);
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

bool KestruneCanvas::_move_icons_into_virtual_folder(const QList<DraggableDesktopIcon *> &, qint64, const QString &)
{
    // Moving icons into a virtual folder arrives with icon dragging.
    return false;
}

bool KestruneCanvas::try_drop_icons_into_virtual_folder(const QList<DraggableDesktopIcon *> &, DraggableDesktopIcon *)
{
    // Arrives with icon dragging.
    return false;
}

void KestruneCanvas::adjust_icon_if_overlapping(DraggableDesktopIcon *)
{
    // Arrives with icon dragging.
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

void KestruneCanvas::_record_move_undo(const QList<std::tuple<qint64, int, int>> &)
{
    // Moves are recorded once icons can be dragged.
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

bool KestruneCanvas::_undo_move_items(qint64, const UndoEntry &)
{
    // Moves are undone once icons can be dragged.
    return false;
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
