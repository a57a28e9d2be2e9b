#pragma once

// A fence: one virtual folder shown open on the canvas as a translucent box
// of tiles. Two widgets live here, with the tile of fence_tile.h:
//
//   DesktopFenceWidget   the box: header (glyph, title, count, hover actions),
//                        the scrolling tile grid, moving and resizing by the
//                        mouse, its context menu and its painting, and the
//                        drops it takes (tiles reordered or moved between
//                        fences, files and web addresses linked);
//   FenceItemTile        (fence_tile.h) one entry of the folder: icon,
//                        two-line caption, hover and drop-slot boxes, drag,
//                        opening and menu;
//   FenceOpacityPopover  the slider that sets one opacity for all fences.
//
// Everything runs on the GUI thread. The one input from another thread, a
// favicon arriving, comes in through a queued connection. A fence and its
// tiles are never deleted at once: their signals fire inside their own
// handlers and modal menus, and the handlers reload the grid.
//
// The fence reaches the canvas only through FenceHost, found on its parent
// widget; a fence without one (no parent, a test) skips those steps.
//
// The files: fence_widget.cpp (construction and disposal), fence_layout.cpp
// (the widget tree), fence_header.cpp (hover actions, title), fence_grid.cpp
// (tiles and their placement), fence_geometry.cpp (moving and resizing),
// fence_paint.cpp (the frame), fence_menu.cpp (context menu and rename),
// fence_opacity.cpp (the percent and the popover), fence_actions.cpp (what
// the tiles and the add menu ask for), fence_tile.cpp and
// fence_tile_input.cpp (the tile), fence_tile_pool.cpp (tiles kept for the
// next fence built on the same widget).

#include "base/models.h"
#include "ui/widgets/window_shape.h"
#include "ui/desktop/fence/fence_tile.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QMetaObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QScrollArea>
#include <QSet>
#include <QVariant>

#include <memory>
#include <optional>
#include <utility>

class QGridLayout;
class QMimeData;
class QPainter;
class QPushButton;
class QSlider;
class QTimer;

namespace kestrune::core {
class DatabaseManager;
class VirtualEngine;
} // namespace kestrune::core

namespace kestrune::platform {
class WindowsIntegration;
} // namespace kestrune::platform

namespace kestrune::ui::desktop {

class FenceHost;
class FenceTilePool;
class KeptCaption;

// ---- the drag format of a tile ------------------------------------------------

// The only format of a tile's drag: the UTF-8 text "<folder id>:<file id>"
// in plain decimal digits, offered with the move action only.
inline constexpr char FENCE_TILE_MIME[] = "application/x-kestrune-fence-tile";

// The (folder id, file id) a drag's data carries, read by the rule of
// parse_fence_tile_payload (drop_plan.h); nothing when the format is absent.
std::optional<std::pair<qint64, qint64>> parse_fence_tile_mime(const QMimeData *md);
// The payload a tile writes.
QByteArray fence_tile_payload(qint64 folder_id, qint64 file_id);

// ---- the shared opacity percent -------------------------------------------------

inline constexpr int DEFAULT_FENCE_OPACITY = 77;
inline constexpr int MIN_FENCE_OPACITY = 20;
inline constexpr int MAX_FENCE_OPACITY = 95;

// Any value as a percent of 20..95: a number, or a text that is wholly a
// decimal number apart from blanks around it, rounded to the nearest whole
// number (halves to even) and clamped; 77 for anything that gives no finite
// number.
int clamp_fence_opacity(const QVariant &raw);

// The alphas a fence paints with at `pct` percent.
struct FenceAlphas
{
    int fill = 0;
    int header = 0;
    int border = 0;
};
FenceAlphas fence_alphas(int pct);

// ---- the opacity popover ------------------------------------------------------------

class FenceOpacityPopover : public QFrame, public ShapedWindow
{
    Q_OBJECT

public:
    static constexpr int WIDTH = 218;

    explicit FenceOpacityPopover(int initial_pct, QWidget *parent = nullptr);
    ~FenceOpacityPopover() override;

    // The rounded card the popover is made of.
    QPainterPath window_body() const override;

    int initial_pct() const { return m_initial_pct; }
    int committed_pct() const { return m_committed_pct; }
    QLabel *val_lbl() const { return m_val_lbl; }
    QSlider *slider() const { return m_slider; }
    QPushButton *btn_reset() const { return m_btn_reset; }

    void _on_value_changed(int value);
    // Sends the slider's percent when it differs from the last one sent.
    void _commit_current();
    void _reset_default();

Q_SIGNALS:
    void opacity_changed(int percent);
    void opacity_committed(int percent);
    void closed();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    int m_initial_pct = DEFAULT_FENCE_OPACITY;
    int m_committed_pct = DEFAULT_FENCE_OPACITY;
    QLabel *m_val_lbl = nullptr;
    QSlider *m_slider = nullptr;
    QPushButton *m_btn_reset = nullptr;
};

// opacity: where a fence's popover opens, in global coordinates.
struct FencePopoverAnchor
{
    QPoint button_top_right;  // the opacity button's top-right corner
    int below_button_y = 0;   // 4 px below the button's bottom edge
    int fence_top = 0;        // the fence's top edge
    int width = FenceOpacityPopover::WIDTH;
    int height = 0;
};
// Right-aligned with the button, 6 px above the fence; kept 8 px inside the
// screen's sides, and below the button when the fence leaves no room above
// it. Without a screen the first placement stands.
QPoint fence_popover_position(const FencePopoverAnchor &anchor, const std::optional<QRect> &screen_area);

// ---- the fence --------------------------------------------------------------------------

class DesktopFenceWidget : public QFrame
{
    Q_OBJECT

public:
    static constexpr int HEADER_HEIGHT = 38;
    static constexpr int MIN_W = 240;
    static constexpr int MIN_H = 170;
    static constexpr int MAX_W = 1200;
    static constexpr int MAX_H = 900;
    static constexpr int EDGE_GRIP = 14;
    static constexpr int EDGE_MARGIN = 7;
    // The size of a folder that has none stored.
    static constexpr int DEFAULT_W = 360;
    static constexpr int DEFAULT_H = 270;
    // Delay before the header actions hide once the pointer has left.
    static constexpr int HOVER_HIDE_MS = 120;
    // Below this width the count badge gives way to the header actions.
    static constexpr int BADGE_MIN_FENCE_WIDTH = 280;

    // `engine` and `win_integration` belong to the canvas and outlive every
    // fence it makes; either may be null in a test (no entries, no icons).
    DesktopFenceWidget(std::shared_ptr<core::DatabaseManager> db_manager, core::VirtualEngine *engine,
                       platform::WindowsIntegration *win_integration, const core::DesktopItem &desktop_item,
                       const core::VirtualFolder &virtual_folder, QWidget *parent = nullptr);
    ~DesktopFenceWidget() override;

    // ---- the records and what the owner reads --------------------------------
    const std::shared_ptr<core::DatabaseManager> &db() const { return m_db; }
    core::VirtualEngine *engine() const { return m_engine; }
    platform::WindowsIntegration *win() const { return m_win; }
    qint64 folder_id() const { return m_folder_id; }
    const QString &folder_name() const { return m_folder_name; }
    const core::DesktopItem &desktop_item() const { return m_desktop_item; }
    core::DesktopItem &desktop_item() { return m_desktop_item; }
    const core::VirtualFolder &virtual_folder() const { return m_virtual_folder; }

    // ---- operations the owner calls --------------------------------------------
    // Lets go of the popover, the timers and the favicon hub before the
    // owner hides, detaches and deletes the fence later. Harmless twice.
    void cleanup_signals();
    // Reads the folder and its entries again and shows them (set_items).
    void reload_items();
    // Whether the fence may show another folder now: it is not taken down,
    // and nothing of it waits on the user or runs a loop of its own (a move
    // or resize, a menu, a dialog, the popover, a tile's drag or handler).
    bool can_show_another_folder() const;
    // Shows another folder's item as a fence built for it shows it: place
    // and size, name, entries (their tiles are this fence's own, handed to
    // the new entries in place), the opacity stored, the header at rest
    // and the grid scrolled to the top. A workspace switch spares building
    // every fence again with this.
    void show_folder(const core::DesktopItem &desktop_item, const core::VirtualFolder &virtual_folder);
    // Shows `files` as the folder's entries, in that order: the tile of an
    // entry already shown (same file id) is kept and follows a change of
    // name or target in place, tiles are made only for new entries (taken
    // from the pool of the fence's parent when it has one) and only the
    // tiles of entries gone are retired. Safe inside a tile's own handler.
    void set_items(const QList<core::FileRecord> &files);
    void set_drop_hovered(bool hovered);
    void set_move_order_enabled(bool can_up, bool can_down);
    // Clamps the percent; repaints only when it changed.
    void set_opacity_pct(int pct);
    int get_opacity_pct() const { return m_opacity_pct; }

    // ---- state a caller or a test reads -----------------------------------------
    bool disposed() const { return m_disposed; }
    bool drop_hovered() const { return m_is_drop_hovered; }
    bool header_popup_open() const { return m_header_popup_open; }
    const QList<FenceItemTile *> &tiles() const { return m_tiles; }
    const QList<core::FileRecord> &cached_files() const { return m_cached_files; }
    int last_cols() const { return m_last_cols; }
    FenceItemTile *reorder_hovered_tile() const { return m_reorder_hovered_tile; }
    QLabel *empty_label() const { return m_empty_lbl; }
    FenceOpacityPopover *opacity_popover() const { return m_opacity_popover; }
    QTimer *hover_hide_timer() const { return m_hover_hide_timer; }
    QTimer *reflow_timer() const { return m_reflow_timer; }
    const std::optional<QString> &drag_mode() const { return m_drag_mode; }
    // The entries' names in grid order.
    QStringList entry_names() const;

    // ---- the widgets of the header and the tile area ------------------------------
    QWidget *header_widget() const { return m_header_widget; }
    QLabel *title_label() const { return m_title_label; }
    QLabel *count_badge() const { return m_count_badge; }
    QWidget *actions_container() const { return m_actions_container; }
    // The actions' buttons and separator, made on first use.
    QPushButton *btn_move_up() const;
    QPushButton *btn_move_down() const;
    QFrame *hdr_sep() const;
    QPushButton *btn_opacity() const;
    QPushButton *btn_add() const;
    QPushButton *btn_send_right() const;
    QPushButton *btn_open_window() const;
    QPushButton *btn_collapse() const;
    QScrollArea *scroll_area() const { return m_scroll_area; }
    QWidget *grid_container() const { return m_grid_container; }
    QGridLayout *grid_layout() const { return m_grid_layout; }

    // ---- lifecycle ------------------------------------------------------------------
    // False once disposed, or once the scroll area that was built is gone.
    bool _is_alive() const;

    // ---- header behaviour -----------------------------------------------------------
    void set_header_actions_visible(bool visible);
    void _on_hover_hide_timeout();
    void _update_title_elision();

    // ---- context menu and rename -------------------------------------------------------
    void _show_fence_context_menu(const QPoint &pos);
    void _rename_fence();

    // ---- moving and resizing ---------------------------------------------------------
    // "top_left", "top_right", "bottom_left", "bottom_right", "left",
    // "right", "top", "bottom" or nothing.
    std::optional<QString> _resize_hit_test(const QPoint &pos) const;
    Qt::CursorShape _cursor_for_hit(const std::optional<QString> &hit, const QPoint &pos) const;
    void _cancel_parent_marquee();
    void _begin_drag_or_resize(const QString &mode, QMouseEvent *event);
    void _apply_drag_or_resize(QMouseEvent *event);
    void _finish_drag_or_resize();

    // ---- the opacity popover -----------------------------------------------------------
    void _show_opacity_popover();
    void _on_opacity_popover_closed();

    // ---- the tile grid --------------------------------------------------------------------
    void _on_favicon_ready(const QString &domain);
    int _compute_grid_columns() const;
    void _reflow_grid(bool force = false);

    // ---- item actions, the add menu, reordering (what the tiles ask for) ---------------
    void _relink_item(const QString &old_path, const QString &extension = QString());
    void _launch_item(const QString &path);
    void _rename_item(qint64 file_id, const QString &current_name);
    void _remove_item(qint64 file_id);
    std::pair<QSet<QString>, QSet<QString>> _collect_existing_targets_and_names() const;
    void _show_add_menu();
    void _add_files();
    void _add_folder();
    void _add_apps();
    void _add_website();
    void _add_search();
    void _link_paths(const QStringList &paths);
    void _clear_reorder_hover();
    std::optional<std::pair<qint64, qint64>> _parse_tile_mime(const QMimeData *md) const;
    // opacity: the pickers' answers, linked under the names they carry
    void _on_apps_selected(const QList<std::pair<QString, QString>> &apps);
    void _on_search_items_added(const QList<std::tuple<QString, QString, QString>> &items_list);
    // launch: points the entries of `old_path` at the confirmed `new_path`,
    // settles the old path's history, reloads and announces.
    void _retarget_entry(const QString &old_path, const QString &new_path);
    // drops: where a tile dropped on the fence goes, and its move there
    int _target_index_for_pos(const QPoint &pos_in_fence) const;
    bool reorder_tile(qint64 file_id, qint64 target_index);
    // Moves an entry still in the source folder into this one; rebuilds
    // this fence and every fence of the source folder. `drag_source` is the
    // dragged tile while a real drag runs, else null.
    void _take_tile_from(qint64 source_folder_id, qint64 file_id, const QObject *drag_source = nullptr);

Q_SIGNALS:
    void collapse_requested(qint64 folder_id);
    void open_window_requested(qint64 folder_id, const QString &folder_name);
    void send_to_right_requested(qint64 folder_id);
    // -1 up, +1 down.
    void move_order_requested(qint64 folder_id, int direction);
    // After a finished move; desktop_item() already holds the place.
    void moved(qint64 desktop_item_id, int x, int y);
    void resized(qint64 folder_id, int width, int height);
    void deleted(qint64 desktop_item_id);
    void delete_folder_requested(qint64 folder_id, const QString &folder_name);
    void move_out_requested(qint64 folder_id, qint64 file_id, const QString &name, const QString &original_path,
                            const QString &extension);
    void items_changed(qint64 folder_id);
    void opacity_changed(int percent);
    void opacity_committed(int percent);

protected:
    void closeEvent(QCloseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *obj, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void _init_ui();
    // Makes the header's action buttons and separator, once, showing the
    // move order set so far.
    void build_header_actions();
    // One of the header's action widgets, made with the others on first
    // need (most fences are never hovered); an accessor of a const fence
    // may make them, which changes nothing a caller can see.
    template <typename Widget>
    Widget *header_action(Widget *DesktopFenceWidget::*member) const
    {
        auto *self = const_cast<DesktopFenceWidget *>(this);
        self->build_header_actions();
        return self->*member;
    }
    void apply_move_order();
    // The place and size the item and folder store, within the limits.
    void apply_stored_geometry();
    void read_stored_opacity();
    QPushButton *make_header_button(const QString &icon_key, const QString &color, int glyph, const QString &tip);
    FenceHost *host() const;
    // Raises the fence, then the canvas's toast over it.
    void raise_with_toast();
    void connect_tile(FenceItemTile *tile);
    void retire_grid_widget(QWidget *widget);
    // A tile for `file`: one of `spare` (this fence's own tiles that lost
    // their entries) when there is one, else from the pool when it holds
    // one, else new.
    FenceItemTile *make_tile(const core::FileRecord &file, QList<FenceItemTile *> &spare);
    // Out of the grid: into the pool, or deleted later.
    void retire_tile(FenceItemTile *tile);
    // The viewport's width, or the fence's estimate of it before the scroll
    // area is laid out; nothing when the viewport is gone.
    std::optional<int> grid_available_width() const;
    void fit_empty_label(QLabel *empty) const;
    // opacity: the add flows (fence_actions.cpp)
    // Links (target, name) pairs, a blank name keeping the engine's own;
    // reloads and reports once when anything was linked.
    void link_named_targets(const QList<std::pair<QString, QString>> &targets);
    // Lets the canvas watch an opened document's folder for a copy saved
    // beside it.
    void watch_for_save_as(const QString &opened_path);

    std::shared_ptr<core::DatabaseManager> m_db;
    core::VirtualEngine *m_engine = nullptr;
    platform::WindowsIntegration *m_win = nullptr;
    core::DesktopItem m_desktop_item;
    core::VirtualFolder m_virtual_folder;
    qint64 m_folder_id = 0;
    QString m_folder_name;

    QList<FenceItemTile *> m_tiles;
    QList<core::FileRecord> m_cached_files;
    // Under the parent widget; gone tiles wait there for the next fence.
    QPointer<FenceTilePool> m_tile_pool;
    int m_last_cols = 0;
    bool m_is_drop_hovered = false;
    bool m_disposed = false;
    QPointer<FenceItemTile> m_reorder_hovered_tile;
    QPointer<QLabel> m_empty_lbl;
    int m_opacity_pct = DEFAULT_FENCE_OPACITY;
    QPointer<FenceOpacityPopover> m_opacity_popover;
    bool m_header_popup_open = false;
    QTimer *m_hover_hide_timer = nullptr;
    QTimer *m_reflow_timer = nullptr;
    std::optional<QString> m_drag_mode;
    QPoint m_drag_start_global;
    QRect m_orig_geom;
    QMetaObject::Connection m_favicon_connection;

    QWidget *m_header_widget = nullptr;
    QLabel *m_title_label = nullptr;
    QLabel *m_count_badge = nullptr;
    QWidget *m_actions_container = nullptr;
    // The move order the canvas set, kept for buttons not made yet.
    bool m_can_move_up = false;
    bool m_can_move_down = false;
    QPushButton *m_btn_move_up = nullptr;
    QPushButton *m_btn_move_down = nullptr;
    QFrame *m_hdr_sep = nullptr;
    QPushButton *m_btn_opacity = nullptr;
    QPushButton *m_btn_add = nullptr;
    QPushButton *m_btn_send_right = nullptr;
    QPushButton *m_btn_open_window = nullptr;
    QPushButton *m_btn_collapse = nullptr;
    QPointer<QScrollArea> m_scroll_area;
    bool m_scroll_area_built = false;
    QWidget *m_grid_container = nullptr;
    QGridLayout *m_grid_layout = nullptr;
};

} // namespace kestrune::ui::desktop
