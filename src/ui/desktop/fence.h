#pragma once

// A fence: one virtual folder shown open on the canvas as a framed panel.
// A header with the folder's name and its buttons (move up and down within
// the column, send to the right edge, open the folder's window, collapse)
// above the list of the folder's entries. Moving and resizing by the mouse
// and the tiles' own actions belong to the full fence.

#include "core/models.h"

#include <QFrame>
#include <QPoint>
#include <QVariant>

#include <memory>

class QLabel;
class QListWidget;
class QToolButton;

namespace kestrune::core {
class DatabaseManager;
} // namespace kestrune::core

namespace kestrune::ui::desktop {

// The drag format of a tile dragged out of a fence: its only format, with
// the UTF-8 payload "<folder id>:<file id>", started with the move action.
inline constexpr char FENCE_TILE_MIME[] = "application/x-kestrune-fence-tile";

inline constexpr int DEFAULT_FENCE_OPACITY = 77;
inline constexpr int MIN_FENCE_OPACITY = 20;
inline constexpr int MAX_FENCE_OPACITY = 95;

// The percent rounded (halves to even) and limited to 20..95; 77 for
// anything that is not a number.
int clamp_fence_opacity(const QVariant &raw);

class DesktopFenceWidget : public QFrame
{
    Q_OBJECT

public:
    // The size limits of a fence, in pixels.
    static constexpr int MIN_W = 240;
    static constexpr int MAX_W = 1200;
    static constexpr int MIN_H = 170;
    static constexpr int MAX_H = 900;
    // The size of a folder that has none stored.
    static constexpr int DEFAULT_W = 360;
    static constexpr int DEFAULT_H = 270;

    // Reads its entries and opacity through the database of the canvas it
    // is made on; a parent that is no canvas gives a fence without entries
    // at the default opacity.
    DesktopFenceWidget(const core::DesktopItem &item, const core::VirtualFolder &folder, QWidget *parent);
    DesktopFenceWidget(std::shared_ptr<core::DatabaseManager> db, const core::DesktopItem &item,
                       const core::VirtualFolder &folder, QWidget *parent);
    ~DesktopFenceWidget() override;

    std::optional<qint64> folder_id() const { return m_folder.id; }
    const core::DesktopItem &item() const { return m_item; }
    int opacity_pct() const { return m_opacity_pct; }
    // The folder's name when the fence was made.
    const QString &folder_name() const { return m_folder.name; }
    // The fence's desktop item; its position is the fence's top-left corner.
    const core::DesktopItem &desktop_item() const { return m_item; }
    core::DesktopItem &desktop_item() { return m_item; }
    // Clamps the percent; repaints only when it changed.
    void set_opacity_pct(int pct);
    void set_fence_opacity(int pct) { set_opacity_pct(pct); }
    // Shows the move-up and move-down buttons when either may be used and
    // enables each by its own flag; hides both when neither may.
    void set_move_order_enabled(bool can_up, bool can_down);
    bool can_move_up() const { return m_can_move_up; }
    bool can_move_down() const { return m_can_move_down; }
    // Re-reads the folder and rebuilds the fence's entries.
    void reload_items();
    // The entries' names as listed, top to bottom.
    QStringList entry_names() const;
    // Ends a rubber band the canvas has under way (a press on the fence, a
    // move or resize beginning).
    void _cancel_parent_marquee();

    // Before the canvas lets its fences go at shut-down: marks the fence
    // disposed and cuts it off from the favicon hub, so a favicon arriving
    // from a worker during shut-down reaches no fence. Harmless when
    // repeated.
    void cleanup_signals();
    bool disposed() const { return m_disposed; }
    // The folder shown, and the drop border shown while desktop icons
    // dragged over the fence would drop into it (repaints only on a change).
    const core::VirtualFolder &folder() const { return m_folder; }
    void set_drop_hovered(bool hovered);
    bool drop_hovered() const { return m_drop_hovered; }

Q_SIGNALS:
    void collapse_requested(qint64 folder_id);
    void open_window_requested(qint64 folder_id, const QString &folder_name);
    void send_to_right_requested(qint64 folder_id);
    // -1 up, +1 down.
    void move_order_requested(qint64 folder_id, int direction);
    // After a move by the mouse; the fence's item already holds the place.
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
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build_header();
    QToolButton *header_button(const char *object_name, const QString &tip);
    void schedule_title_elide();
    void elide_title();
    // Tile drags out of the entry list: a press remembers the entry, a move
    // past the drag distance drags it.
    bool filter_entry_mouse(QEvent *event);
    void start_tile_drag(qint64 file_id);

    std::shared_ptr<core::DatabaseManager> m_db;
    core::DesktopItem m_item;
    core::VirtualFolder m_folder;
    int m_opacity_pct = DEFAULT_FENCE_OPACITY;
    bool m_disposed = false;
    bool m_drop_hovered = false;
    bool m_can_move_up = false;
    bool m_can_move_down = false;
    bool m_elide_pending = false;
    QPoint m_tile_press;
    qint64 m_tile_press_file = 0;

    QWidget *m_header = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_count = nullptr;
    QToolButton *m_btn_move_up = nullptr;
    QToolButton *m_btn_move_down = nullptr;
    QFrame *m_hdr_sep = nullptr;
    QListWidget *m_entries = nullptr;
};

} // namespace kestrune::ui::desktop
