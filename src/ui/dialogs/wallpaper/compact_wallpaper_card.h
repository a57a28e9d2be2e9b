#pragma once

// One picture of the workspace editor's background grid: a 126 x 82 card
// that paints its frame, the thumbnail in a rounded window and a one-line
// caption, with a normal, a hovered and an active look. It carries no style
// sheet and no child widget. The thumbnail arrives later when memory does
// not hold it (the thumbnail queue makes it off the GUI thread); until then
// the card paints a placeholder. The grid hands the card of a row that left
// the view to a row coming into it.

#include "ui/thumbs/wallpaper_thumb_queue.h"

#include <QFrame>
#include <QPixmap>
#include <QString>

class QEnterEvent;

namespace kestrune::ui::dialogs {

class CompactWallpaperCard : public QFrame
{
    Q_OBJECT

public:
    static constexpr int kWidth = 126;
    static constexpr int kHeight = 82;
    static constexpr int kThumbWidth = 116;
    static constexpr int kThumbHeight = 56;

    explicit CompactWallpaperCard(const QString &label, const QString &file_path, bool is_active = false,
                                  QWidget *parent = nullptr);

    const QString &label_text() const { return m_label_text; }
    const QString &file_path() const { return m_file_path; }
    // The path trimmed, with forward slashes, lower-cased: how the editor
    // compares it with the chosen background.
    const QString &norm_path() const { return m_norm_path; }
    bool is_active() const { return m_is_active; }
    bool is_hovered() const { return m_hovered; }
    const QPixmap &thumbnail() const { return m_pixmap; }
    const QString &elided_text() const { return m_elided_text; }

    // Repaints only when the state changes.
    void set_active(bool active);
    void update_style();
    void set_thumbnail(const QPixmap &pixmap);

    // Shows another picture, without its thumbnail until load_thumbnail.
    void show_picture(const QString &label, const QString &file_path, bool is_active);
    // Takes the thumbnail from memory, or asks the queue for it at `rank`
    // among the grid's (lower first); false when it was in memory.
    bool load_thumbnail(int rank);
    // Orders the thumbnail still to come among the grid's.
    void set_rank(int rank) { m_ticket.set_rank(rank); }
    // Lets the thumbnail go and withdraws the request for it.
    void release();
    bool is_loading() const { return m_ticket.waiting(); }

    // The comparable form of a picture path.
    static QString normalised_path(const QString &path);

Q_SIGNALS:
    // On a left press: the path, then the whole caption.
    void clicked(const QString &file_path, const QString &label);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QString m_label_text;
    QString m_file_path;
    QString m_norm_path;
    bool m_is_active = false;
    bool m_hovered = false;
    QPixmap m_pixmap;
    QString m_elided_text;
    WallpaperThumbTicket m_ticket{this, WallpaperThumbTicket::Lane::Cards};
};

} // namespace kestrune::ui::dialogs
