#pragma once

// FenceItemTile: one entry of a fence's folder, the icon with its two-line
// caption, the hover and drop-slot boxes, the drag, the opening and the
// menu. The fence (fence.h) lays its tiles out and listens to their
// signals; fence_tile.cpp paints a tile and fence_tile_input.cpp takes its
// pointer input. Like the fence, a tile lives on the GUI thread only.

#include "base/models.h"

#include <QFont>
#include <QFrame>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>

class QPainter;

namespace kestrune::platform {
class WindowsIntegration;
} // namespace kestrune::platform

namespace kestrune::ui::desktop {

class KeptCaption;

class FenceItemTile : public QFrame
{
    Q_OBJECT

public:
    static constexpr int TILE_WIDTH = 88;
    static constexpr int MIN_TILE_HEIGHT = 70;
    static constexpr int MAX_TILE_HEIGHT = 92;
    // Manhattan distance from the press at which a drag starts.
    static constexpr int DRAG_THRESHOLD = 8;

    FenceItemTile(const core::FileRecord &file_record, platform::WindowsIntegration *win_integration,
                  QWidget *parent = nullptr, qint64 folder_id = 0);
    ~FenceItemTile() override;

    const core::FileRecord &file_record() const { return m_file_record; }
    qint64 file_id() const { return m_file_id; }
    qint64 folder_id() const { return m_folder_id; }
    const QString &name() const { return m_name; }
    const QString &target_path() const { return m_target_path; }
    const QString &extension() const { return m_extension; }
    platform::WindowsIntegration *win() const { return m_win; }
    bool is_web() const { return m_is_web; }
    bool is_missing() const { return m_is_missing; }
    const std::optional<QPoint> &press_pos() const { return m_press_pos; }
    bool reorder_hovered() const { return m_reorder_hovered; }
    bool is_hovered() const { return m_is_hovered; }
    // What the tile paints: the picture and where it goes, the caption as
    // shown (at most two lines, elided), its font and the box it is
    // centred in. All in the tile's own coordinates.
    const QPixmap &icon_pixmap() const { return m_icon; }
    QRect icon_rect() const;
    const QString &caption_text() const { return m_caption; }
    static QFont caption_font();
    QRect caption_rect() const { return m_caption_rect; }
    // The lower-case host of a web tile's address without "www."; empty for
    // other tiles. Kept so a favicon announcement is matched without
    // parsing every tile's address again.
    const QString &web_domain() const { return m_web_domain; }
    // Whether the tile's own drag runs (its loop has not returned yet).
    bool dragging() const { return m_dragging; }
    // Whether one of the tile's own handlers is on the stack: its drag,
    // its menu or a signal it sent. Such a tile is never handed to another
    // entry, only deleted later.
    bool busy() const { return m_busy > 0 || m_dragging; }

    // Shows `file_record` instead of the entry shown so far: the caption,
    // picture and tool tip follow a change of name or target; whether the
    // target is missing is asked again either way.
    void set_file_record(const core::FileRecord &file_record);
    // Forgets the pointer: no hover, no drop slot, no press.
    void clear_pointer_state();
    // Makes the tile a tile of another fence's folder.
    void set_folder_id(qint64 folder_id) { m_folder_id = folder_id; }
    void set_reorder_hovered(bool hovered);
    QRectF hover_box_rect() const;
    void refresh_icon();
    void _show_context_menu(const QPoint &pos);

Q_SIGNALS:
    void double_clicked(const QString &target_path);
    void rename_requested(qint64 file_id, const QString &current_name);
    void remove_requested(qint64 file_id);
    void move_out_requested(qint64 file_id, const QString &name, const QString &target_path,
                            const QString &extension);
    void relink_requested(const QString &target_path, const QString &extension);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    // The parts of the record that decide what the tile shows.
    void _read_record();
    void _layout_caption();
    void _paint_box(QPainter &painter) const;
    void _paint_badge(QPainter &painter) const;
    void _start_drag();

    core::FileRecord m_file_record;
    qint64 m_file_id = 0;
    qint64 m_folder_id = 0;
    QString m_name;
    QString m_target_path;
    QString m_extension;
    platform::WindowsIntegration *m_win = nullptr;
    bool m_is_web = false;
    bool m_is_missing = false;
    QString m_web_domain;
    std::optional<QPoint> m_press_pos;
    bool m_reorder_hovered = false;
    bool m_is_hovered = false;
    bool m_dragging = false;
    int m_busy = 0;
    QPixmap m_icon;
    QString m_caption;
    QRect m_caption_rect;
    // The caption laid out, shared by the tiles of the same name.
    std::shared_ptr<KeptCaption> m_kept_caption;
    // Where the icon's 42 px box sits; it follows the caption's width.
    int m_icon_box_x = 0;
};

} // namespace kestrune::ui::desktop
