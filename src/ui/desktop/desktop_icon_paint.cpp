// The icon's own painting: the frame, the flash and the badges, then the
// labels' look on top, as the widget system would paint the labels after
// their parent. Every layer opens and ends its own painter, so no pen,
// brush or font of one layer leaks into the next; all colours and sizes of
// the icon's own layers are fixed, whatever the theme.
//
// The labels themselves are hidden: painting 1 000 label widgets (their
// styled backgrounds, their text shaped anew each time) took most of a
// repaint of a full desktop. The image is drawn straight from its shared
// pixmap; the caption from a picture drawn once per look and dropped on
// every change that could alter it.

#include "ui/desktop/desktop_icon.h"

#include "core/entry_guard.h"
#include "core/i18n.h"
#include "ui/desktop/desktop_icon_caption.h"

#include <QCoreApplication>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QLoggingCategory>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QStyle>
#include <QStyleOption>

namespace kestrune::ui::desktop {

namespace {

Q_LOGGING_CATEGORY(lcIconPaint, "kestrune.ui.desktop.icon.paint")

// The frame never shrinks below this, however high the caption sits.
constexpr qreal kFrameMinHeight = 40.0;
constexpr qreal kFrameRadius = 6.0;
constexpr qreal kFlashRadius = 8.0;
const QRectF kBadgeRect(66.0, 6.0, 16.0, 16.0);
const QRectF kPillRect(4.0, 4.0, 68.0, 16.0);

struct FrameColours
{
    QColor fill;
    QColor border;
};

FrameColours frame_colours(bool selected, bool hovered)
{
    if (selected && hovered)
        return {QColor(37, 99, 235, 100), QColor(147, 197, 253, 230)};
    if (selected)
        return {QColor(37, 99, 235, 75), QColor(96, 165, 250, 180)};
    return {QColor(255, 255, 255, 20), QColor(255, 255, 255, 40)};
}

QFont badge_font(int point_size)
{
    QFont font(QStringLiteral("Segoe UI"), point_size);
    font.setWeight(QFont::Bold);
    return font;
}

struct FrameKey
{
    bool selected;
    bool hovered;
    QSizeF size;
    qreal ratio;

    bool operator==(const FrameKey &) const = default;
};

size_t qHash(const FrameKey &key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.selected, key.hovered, key.size.width(), key.size.height(), key.ratio);
}

// The frame drawn once per state, size and pixel ratio. Raster fills of
// antialiased shapes this tall are split across Qt's worker threads, and
// handing them over costs far more than the fill itself: a canvas with every
// icon selected repainted several times slower than one with none. A
// finished picture is copied in one blend instead.
QPixmap frame_picture(const FrameKey &key)
{
    // Pixmaps must not outlive the application: the pictures go with it.
    static QHash<FrameKey, QPixmap> &pictures = *[] {
        auto *made = new QHash<FrameKey, QPixmap>;
        QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [made] { made->clear(); });
        return made;
    }();
    if (const auto found = pictures.constFind(key); found != pictures.constEnd())
        return *found;
    // Few sizes occur (one per caption height); this only bounds odd cases.
    if (pictures.size() >= 64)
        pictures.clear();
    const QSizeF outer(key.size.width() + 2.0, key.size.height() + 2.0);
    QPixmap picture((outer * key.ratio).toSize());
    picture.setDevicePixelRatio(key.ratio);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        const FrameColours colours = frame_colours(key.selected, key.hovered);
        painter.setBrush(colours.fill);
        painter.setPen(QPen(colours.border, 1.0));
        painter.drawRoundedRect(QRectF(QPointF(1.0, 1.0), key.size), kFrameRadius, kFrameRadius);
    }
    pictures.insert(key, picture);
    return picture;
}

// Bottom of the image and caption plus a small margin; the whole tile
// while the caption has no geometry yet.
qreal content_bottom(const QWidget &icon, const QLabel *caption)
{
    if (caption && caption->geometry().bottom() > 0)
        return caption->geometry().bottom() + 6;
    return icon.height() - 1;
}

} // namespace

void DraggableDesktopIcon::paintEvent(QPaintEvent *event)
{
    if (m_is_selected || m_is_hovered) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal bottom = content_bottom(*this, m_name_label);
        const QSizeF frame(width() - 2, qMax(kFrameMinHeight, qMin(qreal(height() - 2), bottom)));
        painter.drawPixmap(QPointF(0.0, 0.0),
                           frame_picture(FrameKey{m_is_selected, m_is_hovered, frame, devicePixelRatioF()}));
    }

    QFrame::paintEvent(event);

    if (m_flash_highlighted) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(56, 189, 248, 38));
        painter.setPen(QPen(QColor(QStringLiteral("#38BDF8")), 2.0));
        painter.drawRoundedRect(QRectF(2.0, 2.0, width() - 4, height() - 4), kFlashRadius, kFlashRadius);
    }

    if (m_is_missing) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(QStringLiteral("#64748B")));
        painter.setPen(QPen(QColor(QStringLiteral("#0F172A")), 1.5));
        painter.drawEllipse(kBadgeRect);
        painter.setPen(QPen(QColor(QStringLiteral("#F8FAFC")), 1.0));
        painter.setFont(badge_font(9));
        painter.drawText(kBadgeRect, Qt::AlignCenter, QStringLiteral("!"));
    } else if (m_item.item_type == QLatin1String("VIRTUAL_FOLDER") && m_missing_child_count > 0) {
        // (A missing folder's own state says more than its entries' count.)
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(QStringLiteral("#475569")));
        painter.setPen(QPen(QColor(QStringLiteral("#0F172A")), 1.2));
        painter.drawRoundedRect(kPillRect, 8.0, 8.0);
        painter.setPen(QPen(QColor(QStringLiteral("#F8FAFC")), 1.0));
        painter.setFont(badge_font(8));
        const QString text = core::t(QStringLiteral("sync.missing_badge_count"), QStringLiteral("{count} missing"),
                                     {{QStringLiteral("count"), m_missing_child_count}});
        painter.drawText(kPillRect, Qt::AlignCenter, text);
    }

    // Drawing the caption's picture allocates; nothing may leave the event.
    core::guarded(lcIconPaint(), "icon labels paint", [this] {
        QPainter painter(this);
        _paint_labels(painter);
    });
}

void DraggableDesktopIcon::_paint_labels(QPainter &painter)
{
    if (m_icon_label) {
        // What a label with a pixmap draws: the pixmap aligned in its
        // contents, through the label's style.
        QPixmap pixmap = m_icon_label->pixmap();
        if (!pixmap.isNull()) {
            QStyle *style = m_icon_label->style();
            if (!m_icon_label->isEnabled()) {
                QStyleOption option;
                option.initFrom(m_icon_label);
                pixmap = style->generatedIconPixmap(QIcon::Disabled, pixmap, &option);
            }
            const QRect contents = m_icon_label->contentsRect().translated(m_icon_label->pos());
            const int margin = m_icon_label->margin();
            style->drawItemPixmap(&painter, contents.adjusted(margin, margin, -margin, -margin),
                                  int(QStyle::visualAlignment(m_icon_label->layoutDirection(),
                                                              m_icon_label->alignment())),
                                  pixmap);
        }
    }
    if (m_name_label) {
        // The picture is drawn at the pixel ratio of what is painted on:
        // a grab or a render into a picture may differ from the screen.
        const QPaintDevice *target = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
        const QPixmap caption = _caption_picture(target ? target->devicePixelRatioF() : devicePixelRatioF());
        if (!caption.isNull())
            painter.drawPixmap(m_name_label->pos(), caption);
    }
}

QPixmap DraggableDesktopIcon::_caption_picture(qreal ratio)
{
    m_name_label->ensurePolished();
    const CaptionPictureKey key{m_name_label->text(), m_name_label->styleSheet(), m_name_label->size(), ratio,
                                m_name_label->isEnabled()};
    if (QPixmap hit = m_caption_pictures.find(key); !hit.isNull())
        return hit;
    if (key.size.isEmpty())
        return QPixmap();
    QPixmap picture((QSizeF(key.size) * ratio).toSize());
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        static_cast<const CaptionLabel *>(m_name_label)->paint_look(painter);
    }
    m_caption_pictures.insert(key, picture);
    return picture;
}

bool DraggableDesktopIcon::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_name_label && watched != m_icon_label)
        return QFrame::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::LocaleChange:
    case QEvent::ContentsRectChange:
        // The caption's own sheet is part of its pictures' key, and with it
        // the font, palette and padding that sheet brings; any other such
        // change (a theme, a sheet or font set from outside) may reach the
        // caption through inheritance.
        if (watched == m_name_label && !m_restyling_caption)
            m_caption_pictures.clear();
        update();
        break;
    case QEvent::EnabledChange:
    case QEvent::Move:
    case QEvent::Resize:
        update();
        break;
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace kestrune::ui::desktop
