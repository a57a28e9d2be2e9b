/*
 * Paints the picker's swatches, its mock monitor and the grid's picture cards, and fetches the
 * previews the last two show. Monitor and card follow the same path: a new picture withdraws the
 * ticket and clears the old pixmap, a cached preview is taken at once, and otherwise the ticket
 * asks the queue and a callback stores the result and emits picture_ready. The withdrawal has to
 * come before the new request, so that an answer for an earlier picture does not land on a later
 * one. The fixed rectangles give both the size asked for and the place painted, so previews are
 * drawn unscaled.
 */
#include "ui/dialogs/wallpaper/wallpaper_dialog_widgets.h"

#include "base/netpath.h"
#include "core/wallpaper/wallpaper_resolve.h"
#include "ui/widgets/laid_out_text.h"
#include "ui/widgets/rounded_look_layers.h"
#include "ui/styles/palette.h"
#include "ui/thumbs/wallpaper_thumbs.h"

#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace kestrune::ui::dialogs::wallpaper_dlg {

namespace {

// Lies 4 pixels inside the 240×134 frame that paintEvent draws at (5, 4): 9 - 5 on the left, 245 -
// 241 on the right. Changing its size also changes the size of the preview asked for.
constexpr QRect kScreenRect(9, 8, 232, 126);

// Whether a picture file may be read at all: never one on another machine.
bool readable_here(const QString &file)
{
    return !file.isEmpty() && !core::is_network_path(file);
}

QColor screen_fill(const QString &value)
{
    return QColor::isValidColorName(value) ? QColor::fromString(value) : QColor(DEFAULT_BACKGROUND);
}

void draw_overlay(QPainter &p)
{
    const QRect s = kScreenRect;
    const int bottom = s.y() + s.height() - 1;
    p.setPen(QPen(QColor(255, 255, 255, 90), 1));
    p.setBrush(styles::theme_qcolor(QColor(20, 22, 34, 230)));
    p.drawRoundedRect(QRect(s.x() + (s.width() - 76) / 2, s.y() + 4, 76, 8), 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 130));
    for (int i = 0; i < 3; ++i)
        p.drawRoundedRect(QRect(s.x() + 8, s.y() + 18 + 16 * i, 10, 10), 2, 2);
    p.setBrush(QColor(15, 15, 20, 220));
    p.drawRect(QRect(s.x(), bottom - 7, s.width(), 8));
    p.setBrush(QColor(255, 255, 255, 160));
    const int c = s.x() + s.width() / 2;
    for (int i = -3; i <= 3; ++i)
        p.drawEllipse(QRect(c + 6 * i, bottom - 5, 3, 3));
}

} // namespace

// ---- swatch ---------------------------------------------------------------

ColorSwatchButton::ColorSwatchButton(const QString &hex, const QString &name, bool is_active, QWidget *parent)
    : QPushButton(parent)
    , color_hex(hex)
    , color_name(name.isEmpty() ? hex : name)
    , m_active(is_active)
{
    setFixedSize(44, 44);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("%1 (%2)").arg(color_name, color_hex));
    update_style();
}

void ColorSwatchButton::set_active(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    update_style();
}

QString ColorSwatchButton::check_mark_color(const QString &hex)
{
    const QColor c(hex);
    // Perceived brightness on a scale of 0 to 255, green weighing most. #1E3A8A gives about 9 + 34
    // + 16 = 59 and so a white mark; the mark turns black only above 160.
    const double luminance = 0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue();
    return luminance > 160.0 ? QStringLiteral("#000000") : QStringLiteral("#FFFFFF");
}

void ColorSwatchButton::update_style()
{
    setText(m_active ? QStringLiteral("✓") : QString());
    QFont font(QStringLiteral("Segoe UI"), 13);
    font.setBold(true);
    setFont(font);
    // The fill is the user's colour exactly, whatever the theme recolours.
    const QString fill = color_hex + QLatin1Char(' ') + QString(styles::KEEP_COLOR);
    if (m_active) {
        setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; border: 2px solid #60CDFF; "
                                     "border-radius: 8px; }")
                          .arg(fill, check_mark_color(color_hex)));
    } else {
        setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: transparent; "
                                     "border: 1px solid rgba(255, 255, 255, 0.20); border-radius: 8px; }"
                                     "QPushButton:hover { border: 2px solid #60CDFF; }")
                          .arg(fill));
    }
}

// ---- monitor preview --------------------------------------------------------

DesktopMonitorPreview::DesktopMonitorPreview(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(250, 158);
}

DesktopMonitorPreview::~DesktopMonitorPreview() = default;

bool DesktopMonitorPreview::is_loading() const
{
    return m_ticket.waiting();
}

void DesktopMonitorPreview::set_wallpaper(const QString &wtype, const QString &wval)
{
    m_wallpaper_type = wtype;
    m_wallpaper_value = wval;
    // A new choice drops the old picture at once, and with the ticket's
    // withdrawal any picture still on its way for an older choice. The
    // screen keeps showing the old picture only while the new one is read.
    if (!m_cached_pixmap.isNull())
        m_interim_pixmap = m_cached_pixmap;
    // If the earlier choice was itself still loading, its pixmap was null and the interim one
    // stays as it was: going quickly from A to B to C keeps A on the screen until C arrives.
    m_cached_pixmap = QPixmap();
    m_ticket.withdraw();
    const QString file = picture_file(wtype, wval);
    if (file.isEmpty()) {
        // Dropping the interim picture matters for the choice after this one: a picture picked
        // after a colour loads over the default background, not over a picture from before the
        // colour.
        m_interim_pixmap = QPixmap();
        update();
        return;
    }
    m_cached_pixmap = cached_wallpaper_preview_pixmap(file, kScreenRect.width(), kScreenRect.height());
    if (!m_cached_pixmap.isNull()) {
        // Served from the cache, the choice is complete on return and picture_ready is not
        // emitted; a caller has to look at is_loading() to know whether to wait for it.
        m_interim_pixmap = QPixmap();
        update();
        return;
    }
    const double ratio = wallpaper_preview_ratio();
    m_ticket.ask(file, kScreenRect.size(), ratio,
                 [this, file, ratio](const QImage &image) { take_picture(file, image, ratio); });
    update();
}

QString DesktopMonitorPreview::picture_file(const QString &wtype, const QString &wval)
{
    if (wtype != QLatin1String("IMAGE"))
        return {};
    // A network path is never touched, not even to look for the file;
    // locating a local one is a few stats.
    if (!readable_here(wval))
        return {};
    const QString file = core::resolve_wallpaper_file(wval);
    // Checked again because resolving can lead to another path than the value. The order counts:
    // the network test runs before exists() would touch the file.
    if (!readable_here(file) || !QFileInfo::exists(file))
        return {};
    return file;
}

void DesktopMonitorPreview::take_picture(const QString &file, const QImage &image, double ratio)
{
    m_cached_pixmap = wallpaper_preview_from_worker(file, kScreenRect.width(), kScreenRect.height(), ratio, image);
    // Dropped even when no preview could be made, so the screen then turns to the default
    // background instead of showing the former picture as if it were the choice. The signal is
    // sent in both cases.
    m_interim_pixmap = QPixmap();
    update();
    Q_EMIT picture_ready();
}

const QPixmap &DesktopMonitorPreview::shown_pixmap() const
{
    if (m_wallpaper_type != QLatin1String("IMAGE"))
        return m_cached_pixmap;
    return m_cached_pixmap.isNull() && is_loading() ? m_interim_pixmap : m_cached_pixmap;
}

void DesktopMonitorPreview::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setPen(QPen(QColor("#27272A"), 1));
    p.setBrush(QColor("#18181B"));
    p.drawRoundedRect(QRect(5, 4, 240, 134), 8, 8);

    p.save();
    // Keeps picture and overlay off the frame. restore() has to lift the clip before the stand is
    // drawn, since that starts at y = 138, below the screen's last row.
    p.setClipRect(kScreenRect);
    if (const QPixmap &shown = shown_pixmap(); m_wallpaper_type == QLatin1String("IMAGE") && !shown.isNull())
        p.drawPixmap(kScreenRect.topLeft(), shown);
    else
        p.fillRect(kScreenRect, screen_fill(m_wallpaper_value));
    draw_overlay(p);
    p.restore();

    p.setPen(QPen(QColor("#3F3F46"), 1));
    p.setBrush(QColor("#27272A"));
    p.drawRect(QRect(119, 138, 12, 10));
    p.drawRoundedRect(QRect(95, 148, 60, 4), 2, 2);
}

} // namespace kestrune::ui::dialogs::wallpaper_dlg

namespace kestrune::ui::dialogs {

WallpaperCardView::~WallpaperCardView() = default;

} // namespace kestrune::ui::dialogs

namespace kestrune::ui::dialogs::wallpaper_dlg {

namespace {

constexpr QRect kCardPictureRect(5, 5, 132, 74);
constexpr QRect kCaptionRect(7, 83, 128, 16);

struct CardLook
{
    const char *fill;
    QColor border;
    double width;
    const char *caption;
    bool bold;
};

// Active wins over hovered, so the chosen card does not change its look under the mouse. The table
// is built once and lives on, which lets callers keep the reference.
const CardLook &card_look(bool active, bool hovered)
{
    static const CardLook looks[] = {
        {"#1E293B", QColor("#38BDF8"), 2.0, "#60CDFF", true},
        {"#27272A", QColor("#60CDFF"), 1.0, "#CBD5E1", false},
        {"#18181B", QColor(255, 255, 255, 31), 1.0, "#CBD5E1", false},
    };
    return active ? looks[0] : hovered ? looks[1] : looks[2];
}

QFont caption_font(QFont font, bool bold)
{
    font.setPixelSize(10);
    if (bold)
        font.setBold(true);
    return font;
}

} // namespace

WallpaperThumbnailCard::WallpaperThumbnailCard(const QString &label, const QString &file_path, bool is_active,
                                               QWidget *parent)
    : QFrame(parent)
    , m_caption(std::make_unique<LaidOutText>())
{
    setFixedSize(142, 104);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    show_picture(label, file_path, is_active);
}

// Must stay in this file: the header only forward-declares LaidOutText, and destroying the
// unique_ptr needs the full type.
WallpaperThumbnailCard::~WallpaperThumbnailCard() = default;

void WallpaperThumbnailCard::show_picture(const QString &label, const QString &file_path, bool is_active, int rank)
{
    m_active = is_active;
    if (label != m_label_text || file_path != m_file_path) {
        // Catalogue titles and paths are outside text: shown as plain text.
        setToolTip(Qt::convertFromPlainText(label + QLatin1Char('\n') + file_path, Qt::WhiteSpaceNormal));
        if (label != m_label_text || m_elided_text.isNull())
            fit_caption(label);
        m_label_text = label;
        m_file_path = file_path;
    }
    // Runs even when label and path are unchanged: release() keeps both but drops the pixmap, so a
    // card given its former picture again must fetch it again.
    load_picture(rank);
    update();
}

void WallpaperThumbnailCard::release()
{
    m_ticket.withdraw();
    m_pixmap = QPixmap();
    // A card taken from under the mouse may be handed to another row without a leave event; left
    // set, the flag would paint that row as hovered.
    m_hovered = false;
}

void WallpaperThumbnailCard::load_picture(int rank)
{
    m_ticket.withdraw();
    m_pixmap = QPixmap();
    // A picture on another machine is never read.
    if (!readable_here(m_file_path))
        return;
    m_pixmap = cached_wallpaper_preview_pixmap(m_file_path, kCardPictureRect.width(), kCardPictureRect.height());
    if (!m_pixmap.isNull())
        return;
    const QString file = m_file_path;
    const double ratio = wallpaper_preview_ratio();
    // File and ratio are captured as asked, so the pixmap is built with the same values as the
    // request. A null result needs no repaint, as the placeholder fill is already showing, but
    // picture_ready is still emitted.
    const auto take = [this, file, ratio](const QImage &image) {
        const QSize size = kCardPictureRect.size();
        m_pixmap = wallpaper_preview_from_worker(file, size.width(), size.height(), ratio, image);
        if (!m_pixmap.isNull())
            update();
        Q_EMIT picture_ready();
    };
    m_ticket.ask(file, kCardPictureRect.size(), ratio, take, rank);
}

void WallpaperThumbnailCard::fit_caption(const QString &label)
{
    // Once per picture for each look. The active look's bold caption is
    // wider than the regular one: a name that fits only in the regular
    // weight is shown whole in it, on the active look's colours, and only
    // a name too long for that is cut short with an ellipsis.
    const int room = kCaptionRect.width();
    const QFontMetrics regular(caption_font(font(), false));
    const QFontMetrics bold(caption_font(font(), true));
    m_elided_text = regular.elidedText(label, Qt::ElideRight, room);
    // With 128 pixels of room, a name 120 wide in regular and 133 in bold is shown whole in
    // regular. One of 110 and 122 is shown whole in bold, and one of 135 and 149 is cut in both
    // weights.
    m_active_in_regular = bold.horizontalAdvance(label) > room && regular.horizontalAdvance(label) <= room;
    m_active_caption = m_active_in_regular ? label : bold.elidedText(label, Qt::ElideRight, room);
}

const QString &WallpaperThumbnailCard::shown_caption() const
{
    return card_look(m_active, m_hovered).bold ? m_active_caption : m_elided_text;
}

QFont WallpaperThumbnailCard::shown_caption_font() const
{
    // Has to make the same choice as shown_caption(): a caption fitted in regular but drawn in
    // bold would overrun the 128 pixels.
    return caption_font(font(), card_look(m_active, m_hovered).bold && !m_active_in_regular);
}

QRect WallpaperThumbnailCard::caption_rect()
{
    return kCaptionRect;
}

void WallpaperThumbnailCard::set_active(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    update();
}

void WallpaperThumbnailCard::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QFrame::enterEvent(event);
}

void WallpaperThumbnailCard::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QFrame::leaveEvent(event);
}

void WallpaperThumbnailCard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT clicked(m_file_path);
    QFrame::mousePressEvent(event);
}

void WallpaperThumbnailCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const CardLook &look = card_look(m_active, m_hovered);
    // The active look's border of 2.0 gives h = 1.0 and 8.0 - h = 7.0, the other looks' 1.0 gives
    // 0.5 and 7.5. The two add up to 8 in each look and must be changed together.
    const double h = look.width / 2.0;
    // The cards of a look share their border: its sides come from the
    // picture the first of them left.
    paint_rounded_look(p, RoundedLook{size(), h, 8.0 - h, styles::theme_qcolor(QColor(look.fill)), look.border, look.width});

    p.save();
    QPainterPath clip;
    clip.addRoundedRect(QRectF(kCardPictureRect), 5.0, 5.0);
    p.setClipPath(clip);
    if (!m_pixmap.isNull())
        p.drawPixmap(kCardPictureRect.topLeft(), m_pixmap);
    else
        p.fillRect(kCardPictureRect, QColor("#1E293B"));
    // Lifts the rounded clip: the picture area ends at y = 79 and the caption starts at 83, so
    // under the clip the caption would vanish.
    p.restore();

    p.setFont(shown_caption_font());
    p.setPen(QColor(look.caption));
    m_caption->draw(p, kCaptionRect, Qt::AlignCenter, shown_caption());
}

} // namespace kestrune::ui::dialogs::wallpaper_dlg
