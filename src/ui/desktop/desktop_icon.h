#pragma once

// One desktop item on the canvas: a 102 x 108 tile with the item's image
// above its caption. The canvas builds one per item at every load of the
// workspace and retires them all at the next load.
//
// The implementation is split by concern: desktop_icon.cpp (construction,
// caption, tooltip, fence button, selection style, hover, flash),
// desktop_icon_paint.cpp (the tile, its labels' look included),
// desktop_icon_caption.{h,cpp}, desktop_icon_image.cpp (the image and its cache),
// desktop_icon_input.cpp (selection, group drag, keys),
// desktop_icon_launch.cpp, desktop_icon_menu.cpp and
// desktop_icon_rename.cpp.
//
// The icon reaches the canvas only through its parent widget (host()). A
// reload of the canvas may run inside one of the icon's own nested loops (a
// menu, a message box, an input box): the icon then loses its parent and is
// deleted only once control is back in the main loop, but every method
// that runs such a loop must still check a QPointer to itself before it
// touches the icon again.

#include "core/models.h"
#include "ui/desktop/icon_pixmap_cache.h"

#include <QFrame>
#include <QPoint>
#include <QPointer>

#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QMenu;
class QPainter;
class QPushButton;

namespace kestrune::platform {
class WindowsIntegration;
} // namespace kestrune::platform

namespace kestrune::ui::desktop {

class IconHost;

class DraggableDesktopIcon : public QFrame
{
    Q_OBJECT

public:
    static constexpr int TILE_WIDTH = 102;
    static constexpr int TILE_HEIGHT = 108;
    // The image's side in device-independent pixels, in a 48 x 48 label.
    static constexpr int IMAGE_SIZE = 44;
    static constexpr int IMAGE_LABEL_SIZE = 48;
    static constexpr int CAPTION_MAX_WIDTH = 78;
    static constexpr int CAPTION_LABEL_MAX_WIDTH = 94;
    static constexpr int FLASH_MS = 1400;
    // Manhattan distance from the press point at which a press becomes a drag.
    static constexpr int DRAG_THRESHOLD = 3;

    // An icon with its dragged-from position, in the order of the drag.
    using InitialPositions = std::vector<std::pair<QPointer<DraggableDesktopIcon>, QPoint>>;

    // Does not show the widget. `win_integration` is the canvas's platform
    // object (may be null in tests: no system images, no launching).
    DraggableDesktopIcon(const core::DesktopItem &item, platform::WindowsIntegration *win_integration,
                         QWidget *parent = nullptr, std::optional<int> missing_child_count = 0);
    ~DraggableDesktopIcon() override;

    // ---- fields ----------------------------------------------------------
    const core::DesktopItem &item() const { return m_item; }
    core::DesktopItem &item() { return m_item; }
    platform::WindowsIntegration *win() const { return m_win; }
    bool _is_dragging() const { return m_is_dragging; }
    bool _is_selected() const { return m_is_selected; }
    bool _is_hovered() const { return m_is_hovered; }
    bool _has_moved() const { return m_has_moved; }
    bool _flash_highlighted() const { return m_flash_highlighted; }
    QPoint _drag_start_global() const { return m_drag_start_global; }
    const InitialPositions &_initial_positions() const { return m_initial_positions; }
    bool _is_missing() const { return m_is_missing; }
    int _missing_child_count() const { return m_missing_child_count; }
    QLabel *icon_label() const { return m_icon_label; }
    QLabel *name_label() const { return m_name_label; }
    QPushButton *_fence_btn() const { return m_fence_btn; }
    std::optional<qint64> _dock_drop_target_ws_id() const { return m_dock_drop_target_ws_id; }
    // How many caption looks are drawn and kept.
    int _caption_picture_count() const { return m_caption_pictures.size(); }

    // The canvas this icon sits on, when its parent offers one.
    IconHost *host() const;

    // ---- widget, selection, hover, flash (desktop_icon.cpp) ---------------
    void flash_highlight();
    void _clear_flash_highlight();
    void set_selected(bool selected);
    void _update_style();

    // ---- image (desktop_icon_image.cpp) -----------------------------------
    IconCacheKey _icon_cache_key() const;
    void _on_favicon_domain_ready(const QString &domain);
    QPixmap _load_icon_pixmap();
    QPixmap _load_raw_icon_pixmap() const;

    // ---- launching (desktop_icon_launch.cpp) -------------------------------
    void _launch_item();
    void _locate_missing_item();

    // ---- context menu (desktop_icon_menu.cpp) ------------------------------
    QMenu *_build_context_menu(const QPoint &pos);
    void _show_context_menu(const QPoint &pos);
    void _open_windows_native_menu(const QPoint &pos);
    void _copy_path();

    // ---- renaming (desktop_icon_rename.cpp) --------------------------------
    void _rename_virtual_folder();
    void _handle_native_rename(const QString &target);
    void _rename_link_item();
    void _rename_item();

Q_SIGNALS:
    void moved(qint64 item_id, int pos_x, int pos_y);
    void deleted(qint64 item_id);
    void open_virtual_folder(qint64 folder_id, const QString &folder_name);
    void open_workspace(qint64 workspace_id);
    void toggle_fence(qint64 folder_id);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Watches the two labels for changes that alter their look.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _init_ui();
    // The labels' look, drawn where they lie (desktop_icon_paint.cpp).
    void _paint_labels(QPainter &painter);
    QPixmap _caption_picture(qreal ratio);

    core::DesktopItem m_item;
    platform::WindowsIntegration *m_win = nullptr;
    bool m_is_dragging = false;
    bool m_is_selected = false;
    bool m_is_hovered = false;
    bool m_has_moved = false;
    bool m_flash_highlighted = false;
    QPoint m_drag_start_global;
    InitialPositions m_initial_positions;
    bool m_is_missing = false;
    int m_missing_child_count = 0;
    QLabel *m_icon_label = nullptr;
    QLabel *m_name_label = nullptr;
    QPushButton *m_fence_btn = nullptr;
    std::optional<qint64> m_dock_drop_target_ws_id;
    CaptionPictures m_caption_pictures;
    // Set while the icon swaps its caption's own sheet: those style changes
    // are part of the pictures' keys, every other one empties the cache.
    bool m_restyling_caption = false;
};

// Reads a virtual-folder or workspace id the way stored targets carry it:
// optional white space and sign around decimal digits; anything else is
// nothing.
std::optional<qint64> parse_item_id(QStringView text);

} // namespace kestrune::ui::desktop
