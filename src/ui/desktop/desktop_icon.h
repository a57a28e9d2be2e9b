#pragma once

// One desktop item on the canvas. For now the tile with its name and the
// five signals through which the canvas hears of it; loading the item's
// icon, dragging, launching and renaming arrive with the icon feature.

#include "core/models.h"

#include <QFrame>

namespace kestrune::ui::desktop {

class DraggableDesktopIcon : public QFrame
{
    Q_OBJECT

public:
    static constexpr int TILE_WIDTH = 80;
    static constexpr int TILE_HEIGHT = 88;

    DraggableDesktopIcon(const core::DesktopItem &item, QWidget *parent);

    const core::DesktopItem &item() const { return m_item; }
    bool is_selected() const { return m_selected; }
    void set_selected(bool selected);

Q_SIGNALS:
    void moved(qint64 item_id, int pos_x, int pos_y);
    void deleted(qint64 item_id);
    void open_virtual_folder(qint64 folder_id, const QString &folder_name);
    void open_workspace(qint64 workspace_id);
    void toggle_fence(qint64 folder_id);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    core::DesktopItem m_item;
    bool m_selected = false;
};

} // namespace kestrune::ui::desktop
