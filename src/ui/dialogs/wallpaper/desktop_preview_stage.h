#pragma once

// The strip at the foot of the workspace editor that previews the chosen
// background, a picture or a solid colour, darkened a little and with
// rounded corners. The editor lays its name pill on top.
//
// The class sits outside the program's namespaces on purpose: its style
// sheet selects it by its meta-object class name, "DesktopPreviewStage",
// which a namespaced class would not have.

#include "ui/thumbs/wallpaper_thumb_queue.h"

#include <QFrame>
#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QString>

#include <optional>

class QImage;

class DesktopPreviewStage : public QFrame
{
    Q_OBJECT

public:
    static constexpr int kPictureWidth = 560;
    static constexpr int kPictureHeight = 50;

    explicit DesktopPreviewStage(QWidget *parent = nullptr);

    const QString &wallpaper_type() const { return m_wallpaper_type; }
    const QString &wallpaper_value() const { return m_wallpaper_value; }
    const std::optional<QPixmap> &pixmap() const { return m_pixmap; }
    const std::optional<QString> &pixmap_path() const { return m_pixmap_path; }
    // The picture being made off the GUI thread, if any.
    const QString &pending_path() const { return m_pending_path; }
    // Pictures asked of the thumbnail queue since construction.
    int load_requests() const { return m_load_requests; }

    // Shows a background: a picture is loaded only when its resolved file
    // differs from the one shown; a colour drops the picture.
    void set_wallpaper(const QString &wp_type, const QString &wp_val);

    // Where a picture of `logical` size goes in a `widget` rectangle:
    // centred, rounded down, so negative when the picture is wider.
    static QPoint picture_origin(const QSize &widget, const QSize &logical);
    // A picture's size in logical pixels, halves to the even neighbour.
    static QSize logical_size(const QPixmap &pixmap);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void take_picture(const QString &path, const QImage &image, double ratio);

    QString m_wallpaper_type;
    QString m_wallpaper_value;
    std::optional<QPixmap> m_pixmap;
    std::optional<QString> m_pixmap_path;
    QString m_pending_path;
    int m_load_requests = 0;
    // The chosen picture goes before the grid's cards.
    kestrune::ui::WallpaperThumbTicket m_ticket{this, kestrune::ui::WallpaperThumbTicket::Lane::Chosen};
};
