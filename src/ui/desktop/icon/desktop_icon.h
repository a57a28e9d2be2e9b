#pragma once

// One desktop item on the canvas: a 102 x 108 tile with the item's image
// above its caption. The icon has no child widgets, no style sheet and no
// frame of a style's: it paints its frame, image, caption and, on folder
// references, the fence zone (a painted button that opens the folder as a
// fence) from pictures it keeps, so it is a plain widget that the style
// never polishes. The canvas keeps an icon while its item stays and updates it
// in place (set_item), and hands an icon whose item went to another item.
//
// The implementation is split by concern: desktop_icon.cpp (construction,
// the item, caption, tooltip, selection, hover, flash),
// desktop_icon_paint.cpp (the tile), desktop_icon_caption.{h,cpp} (the
// caption's geometry and look), desktop_icon_fence_zone.cpp (the fence
// zone: hit test, hover, tool tip, click), desktop_icon_accessible.{h,cpp}
// (what screen readers see of the fence zone), desktop_icon_image.cpp (the
// image and its cache), desktop_icon_input.cpp (selection, group drag,
// keys), desktop_icon_launch.cpp, desktop_icon_menu.cpp and
// desktop_icon_rename.cpp.
//
// The icon reaches the canvas only through the services its parent widget
// provides (selection(), drops(), actions(); icon_services.h). A
// reload of the canvas may run inside one of the icon's own nested loops (a
// menu, a message box, an input box): an icon that is handling an event is
// never changed or handed to another item by a reload; it loses its parent
// and is deleted only once control is back in the main loop, but every
// method that runs such a loop must still check a QPointer to itself
// before it touches the icon again.

#include "base/models.h"
#include "ui/desktop/icon/desktop_icon_caption.h"
#include "ui/desktop/icon/icon_pixmap_cache.h"

#include <QWidget>
#include <QPoint>
#include <QRect>
#include <QPointer>

#include <array>
#include <optional>
#include <utility>
#include <vector>

class QMenu;
class QPainter;

namespace kestrune::platform {
class WindowsIntegration;
} // namespace kestrune::platform

namespace kestrune::ui::desktop {

class IconActions;
class IconDrops;
class IconSelection;

class DraggableDesktopIcon : public QWidget
{
    Q_OBJECT

public:
    static constexpr int TILE_WIDTH = 102;
    static constexpr int TILE_HEIGHT = 108;
    // The image's side in device-independent pixels, centred in a 48 x 48
    // place.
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
    // The picture drawn as the image (null for none) and its place.
    const QPixmap &_image() const { return m_image; }
    void _set_image(const QPixmap &pixmap);
    QRect _image_rect() const;
    // The caption as drawn (the name cut to two lines) and its place.
    const QString &caption_text() const
    {
        _settle_caption();
        return m_caption;
    }
    void _set_caption_text(const QString &text);
    QRect _caption_rect() const
    {
        _settle_caption();
        return m_caption_rect;
    }
    // Puts the caption elsewhere until its text next changes (tests of
    // the frame's height).
    void _set_caption_rect(const QRect &rect)
    {
        _settle_caption();
        m_caption_rect = rect;
        update();
    }
    // The painted button of a folder reference that opens it as a fence;
    // an empty rectangle on every other icon.
    QRect _fence_zone() const;
    bool _fence_zone_hovered() const { return m_fence_zone_hovered; }
    static QString _fence_zone_tooltip();
    // What a click on the fence zone does (also the accessible press).
    void _press_fence_zone();
    // True while the icon handles an event or runs one of its own steps
    // that may open a nested loop (a menu, a prompt), and while it is
    // pressed or dragged: a reload then retires it rather than change it.
    bool _is_busy() const { return m_event_depth > 0 || m_is_dragging; }
    std::optional<qint64> _dock_drop_target_ws_id() const { return m_dock_drop_target_ws_id; }
    // How many caption looks are drawn and kept.
    int _caption_picture_count() const { return m_caption_pictures.size(); }
    // Lets go of the caption pictures (an icon put aside shows nothing).
    void _drop_caption_pictures() { m_caption_pictures.clear(); }

    // What the canvas this icon sits on offers it, when its parent is one.
    IconSelection *selection() const;
    IconDrops *drops() const;
    IconActions *actions() const;

    // ---- the item (desktop_icon.cpp) ---------------------------------------
    // Shows `item` in place of the current one: place, caption, tooltip,
    // image, missing state and fence zone follow; selection, hover, flash
    // and drag state are kept only while the item id stays the same.
    void set_item(const core::DesktopItem &item, std::optional<int> missing_child_count = 0);

    // ---- widget, selection, hover, flash (desktop_icon.cpp) ---------------
    void flash_highlight();
    void _clear_flash_highlight();
    // Selects or unselects the icon, and its item on the canvas.
    void set_selected(bool selected);
    // Shows the item's selection without telling the canvas (the canvas
    // itself keeps it).
    void _show_selected(bool selected);
    void _update_style();

    // ---- image (desktop_icon_image.cpp) -----------------------------------
    IconCacheKey _icon_cache_key() const;
    // Where the item's picture comes from, and that picture's key.
    IconSource _icon_source() const;
    IconPictureKey _icon_picture_key() const;
    // The picture of the cache the icon shows; none without a cache.
    const std::optional<IconPictureKey> &_picture_key() const { return m_picture_key; }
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
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Marks the icon busy for a scope; harmless if the icon goes meanwhile.
    class BusyScope
    {
    public:
        explicit BusyScope(DraggableDesktopIcon *icon)
            : m_icon(icon)
        {
            ++icon->m_event_depth;
        }
        ~BusyScope()
        {
            if (m_icon)
                --m_icon->m_event_depth;
        }
        BusyScope(const BusyScope &) = delete;
        BusyScope &operator=(const BusyScope &) = delete;

    private:
        QPointer<DraggableDesktopIcon> m_icon;
    };

    // Caption, tooltip, accessible name and fence zone from m_item.
    void _apply_item_texts();
    void _set_caption(const IconCaption &caption);
    // Cuts and measures the item's name when it changed since the last use.
    void _settle_caption() const;
    QSize _caption_size() const { return m_caption_sizes[m_is_selected ? 1 : 0]; }
    void _reset_transient_state();
    void _paint_image(QPainter &painter);
    void _paint_caption(QPainter &painter);
    void _paint_fence_zone(QPainter &painter);
    QPixmap _caption_picture(qreal ratio);
    // The selected items a press gathered that had no widget, given one
    // each for the drag (desktop_icon_input.cpp).
    void _take_group_items(IconSelection &canvas);
    // desktop_icon_fence_zone.cpp
    bool _fence_zone_event(QEvent *event);
    void _set_fence_zone_hovered(bool hovered);

    core::DesktopItem m_item;
    platform::WindowsIntegration *m_win = nullptr;
    bool m_is_dragging = false;
    bool m_is_selected = false;
    bool m_is_hovered = false;
    bool m_has_moved = false;
    bool m_flash_highlighted = false;
    QPoint m_drag_start_global;
    InitialPositions m_initial_positions;
    std::vector<qint64> m_group_items_to_take;
    bool m_is_missing = false;
    int m_missing_child_count = 0;
    QPixmap m_image;
    std::optional<IconPictureKey> m_picture_key;
    // The caption is cut and measured when it is first painted or asked
    // for, not when the item arrives: most icons of a large workspace
    // start off screen, and shaping all their names held up the first
    // paint. Kept as a cache, hence mutable.
    mutable QString m_caption;
    // The caption's size at rest and selected.
    mutable std::array<QSize, 2> m_caption_sizes;
    mutable QRect m_caption_rect;
    // The name changed and the caption above is not yet its own.
    mutable bool m_caption_due = false;
    // The folder the fence zone opens; 0 for an icon without the zone.
    qint64 m_fence_folder_id = 0;
    bool m_fence_zone_hovered = false;
    bool m_fence_zone_pressed = false;
    bool m_listens_for_favicons = false;
    int m_event_depth = 0;
    // Moves on whenever the icon is handed to another item, so that a flash
    // started for the last item does not end on this one.
    quint64 m_flash_generation = 0;
    std::optional<qint64> m_dock_drop_target_ws_id;
    CaptionPictures m_caption_pictures;
};

// Reads a virtual-folder or workspace id the way stored targets carry it:
// optional white space and sign around decimal digits; anything else is
// nothing.
std::optional<qint64> parse_item_id(QStringView text);

} // namespace kestrune::ui::desktop
