#pragma once

// The canvas's icon grid: the places its items hold, and the free-slot
// searches over a picture of the canvas taken at the moment (its size, the
// icon area's height and the fences on show). The searches themselves
// (icon_places.h) need no canvas.

#include "base/models.h"
#include "ui/desktop/canvas/items/icon_places.h"

#include <QList>

#include <optional>
#include <utility>

class QWidget;

namespace kestrune::core {
class VirtualEngine;
} // namespace kestrune::core

namespace kestrune::ui::desktop {

class DesktopFenceWidget;

// What the grid reads of the canvas.
class IconGridHost
{
public:
    virtual kestrune::core::VirtualEngine *engine() const = 0;
    virtual const core::Workspace &active_workspace() const = 0;
    virtual int _icon_area_height() const = 0;
    virtual const QList<DesktopFenceWidget *> &_fence_widgets() const = 0;

protected:
    ~IconGridHost() = default;
};

class IconGrid
{
public:
    using Positions = IconPositions;

    IconGrid(const QWidget &canvas, const IconGridHost &host);

    // The stored places of every item of the workspace (the active one
    // when none or 0 is given), shown or not: an expanded folder's item
    // holds the place of its fence.
    Positions get_occupied_positions(std::optional<qint64> workspace_id = std::nullopt) const;
    bool is_slot_occupied(int x, int y, const Positions &occupied_positions) const;
    bool overlaps_any_fence(int x, int y) const;
    std::pair<int, int> find_next_free_slot(const std::optional<Positions> &occupied_positions = std::nullopt,
                                            std::optional<qint64> workspace_id = std::nullopt) const;
    std::pair<int, int> find_nearest_non_overlapping_pos(int target_x, int target_y,
                                                         const std::optional<Positions> &occupied_positions = std::nullopt,
                                                         std::optional<qint64> workspace_id = std::nullopt) const;
    // The same searches over a set the caller keeps (placing a batch): the
    // set is read where it is, not copied into an optional on every call.
    std::pair<int, int> find_next_free_slot(const Positions &occupied_positions) const;
    std::pair<int, int> find_nearest_non_overlapping_pos(int target_x, int target_y,
                                                         const Positions &occupied_positions) const;
    // The canvas as the free-place searches see it now.
    IconPlaces icon_places() const;

private:
    const QWidget &m_canvas;
    const IconGridHost &m_host;
};

} // namespace kestrune::ui::desktop
