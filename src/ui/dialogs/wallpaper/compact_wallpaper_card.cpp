/*
 * Paints a small clickable card with a wallpaper's thumbnail above its caption. A card can be
 * reused: show_picture() resets it to another file, load_thumbnail() then fills the picture from
 * the cache or through a request held by m_ticket, and release() drops both picture and request.
 * State changes only set members and ask for a repaint; paintEvent() derives the whole look from
 * them.
 */
#include "ui/dialogs/wallpaper/compact_wallpaper_card.h"

#include "base/textnum.h"
#include "ui/styles/palette.h"
#include "ui/thumbs/wallpaper_thumbs.h"

#include <QEnterEvent>
#include <QImage>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>

namespace kestrune::ui::dialogs {

namespace {

struct CardLook
{
    QColor background;
    QColor border;
    qreal pen_width;
    QColor caption;
    bool bold;
};

// Active wins over hovered, so the active card looks the same under the mouse.
CardLook card_look(bool active, bool hovered)
{
    if (active)
        return {QColor(0x1E, 0x3A, 0x8A), QColor(0x60, 0xA5, 0xFA), 2.0, QColor(0xFF, 0xFF, 0xFF), true};
    if (hovered)
        return {styles::theme_qcolor(QColor(0x26, 0x2A, 0x40)), QColor(0x60, 0xA5, 0xFA), 1.2,
                QColor(0xF8, 0xFA, 0xFC), false};
    return {styles::theme_qcolor(QColor(0x1A, 0x1C, 0x2A)), styles::theme_qcolor(QColor(0x37, 0x41, 0x51)), 1.0,
            QColor(0xE2, 0xE8, 0xF0), false};
}

QFont card_caption_font(const QFont &base, bool bold)
{
    QFont font = base;
    font.setPixelSize(10);
    font.setBold(bold);
    return font;
}

} // namespace

// Gives a form for comparing, not for opening: C:\Pics\A.PNG becomes c:/pics/a.png, which a
// case-sensitive file system may not find. m_file_path keeps the path as given.
QString CompactWallpaperCard::normalised_path(const QString &path)
{
    QString text = textnum::strip(path);
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return text.toLower();
}

CompactWallpaperCard::CompactWallpaperCard(const QString &label, const QString &file_path, bool is_active,
                                           QWidget *parent)
    : QFrame(parent)
{
    setFixedSize(kWidth, kHeight);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    show_picture(label, file_path, is_active);
}

void CompactWallpaperCard::show_picture(const QString &label, const QString &file_path, bool is_active)
{
    // Withdrawn first, since the answer to an earlier request carries the old file's picture and
    // set_thumbnail() doesn't check which file it is for.
    m_ticket.withdraw();
    m_pixmap = QPixmap();
    m_is_active = is_active;
    // Measured in bold, the wider face, so one elided text fits both states and set_active() need
    // not measure again. The isNull() test covers the first call, when an empty label equals the
    // still empty m_label_text.
    if (label != m_label_text || m_elided_text.isNull())
        m_elided_text = QFontMetrics(card_caption_font(font(), true)).elidedText(label, Qt::ElideRight, kThumbWidth);
    m_label_text = label;
    m_file_path = file_path;
    m_norm_path = normalised_path(file_path);
    // Captions and paths come from file names: never read as markup.
    setToolTip(Qt::convertFromPlainText(label + QLatin1Char('\n') + file_path, Qt::WhiteSpaceNormal));
    update();
}

// Returns true when a request was made and the picture comes later, false when the cache supplied
// it at once.
bool CompactWallpaperCard::load_thumbnail(int rank)
{
    m_pixmap = cached_wallpaper_preview_pixmap(m_file_path, kThumbWidth, kThumbHeight);
    if (!m_pixmap.isNull()) {
        update();
        return false;
    }
    const QString file = m_file_path;
    // Read once, so the request and the conversion of its answer use the same ratio even if it
    // changes in between.
    const double ratio = wallpaper_preview_ratio();
    m_ticket.ask(file, QSize(kThumbWidth, kThumbHeight), ratio, [this, file, ratio](const QImage &image) {
        set_thumbnail(wallpaper_preview_from_worker(file, kThumbWidth, kThumbHeight, ratio, image));
    }, rank);
    return true;
}

void CompactWallpaperCard::release()
{
    m_ticket.withdraw();
    m_pixmap = QPixmap();
    // A card put away under the mouse may get no leave event and would otherwise come back painted
    // as hovered.
    m_hovered = false;
}

void CompactWallpaperCard::set_active(bool active)
{
    if (active == m_is_active)
        return;
    m_is_active = active;
    update();
}

void CompactWallpaperCard::update_style()
{
    // Colours are looked up at each paint, so a repaint is enough to pick up a changed theme.
    update();
}

void CompactWallpaperCard::set_thumbnail(const QPixmap &pixmap)
{
    m_pixmap = pixmap;
    update();
}

void CompactWallpaperCard::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QFrame::enterEvent(event);
}

void CompactWallpaperCard::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QFrame::leaveEvent(event);
}

void CompactWallpaperCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const CardLook look = card_look(m_is_active, m_hovered);

    // A pen is centred on its path, so the frame is inset by half its width to stay inside the
    // widget. The active pen of 2.0 gives an inset of 1.0 and a radius of 7.0, which keeps the
    // outer corner at 8.
    const qreal half = look.pen_width / 2.0;
    painter.setPen(QPen(look.border, look.pen_width));
    painter.setBrush(look.background);
    painter.drawRoundedRect(QRectF(0, 0, kWidth, kHeight).adjusted(half, half, -half, -half), 8.0 - half, 8.0 - half);

    const QRectF window(5.0, 5.0, kThumbWidth, kThumbHeight);
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(window, 5.0, 5.0);
    painter.setClipPath(clip);
    if (!m_pixmap.isNull())
        painter.drawPixmap(5, 5, m_pixmap);
    else
        painter.fillRect(window, QColor(0x1E, 0x29, 0x3B));
    // Lifts the rounded clip, which would otherwise still apply to the caption.
    painter.restore();

    painter.setFont(card_caption_font(font(), look.bold));
    painter.setPen(look.caption);
    painter.drawText(QRect(5, 63, kThumbWidth, 16), Qt::AlignHCenter | Qt::AlignVCenter, m_elided_text);
}

void CompactWallpaperCard::mousePressEvent(QMouseEvent *event)
{
    // Acts on the press, not the release; other buttons do nothing.
    if (event->button() == Qt::LeftButton)
        Q_EMIT clicked(m_file_path, m_label_text);
}

} // namespace kestrune::ui::dialogs
