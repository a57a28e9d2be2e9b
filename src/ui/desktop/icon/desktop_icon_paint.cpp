// The icon's own painting: the frame, the flash and the badges, then the
// image, the caption and the fence zone on top. One painter serves every
// layer, and each layer starts from the state the painter began with
// (saved and restored around it), so no pen, brush or font of one layer
// leaks into the next; all colours and sizes of the icon's layers are
// fixed, whatever the theme.
//
// Nothing here is a widget: painting 1 000 label widgets (their styled
// backgrounds, their text shaped anew each time) took most of a repaint of
// a full desktop. The image is drawn straight from its shared pixmap; the
// caption from a picture drawn once per look.

#include "ui/desktop/icon/desktop_icon.h"

#include "base/entry_guard.h"
#include "core/text/i18n.h"
#include "ui/desktop/icon/desktop_icon_caption_ahead.h"
#include "ui/icons/icons.h"

#include <QCoreApplication>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QLoggingCategory>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QStyle>
#include <QStyleOption>

#include <cmath>

namespace kestrune::ui::desktop {

namespace {

Q_LOGGING_CATEGORY(lcIconPaint, "kestrune.ui.desktop.icon.paint")

// The frame never shrinks below this, however high the caption sits.
constexpr qreal kFrameMinHeight = 40.0;
constexpr qreal kFrameRadius = 6.0;
constexpr qreal kFlashRadius = 8.0;
const QRectF kBadgeRect(66.0, 6.0, 16.0, 16.0);
const QRectF kPillRect(4.0, 4.0, 68.0, 16.0);
constexpr int kZoneGlyph = 13;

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
// while the caption has no geometry.
qreal content_bottom(const QWidget &icon, const QRect &caption)
{
    if (caption.bottom() > 0)
        return caption.bottom() + 6;
    return icon.height() - 1;
}

// The fence zone's circle by state: its plate, its ring and the glyph.
struct ZoneColours
{
    QColor fill;
    QColor ring;
};

ZoneColours zone_colours(bool hovered)
{
    if (hovered)
        return {QColor(0x25, 0x63, 0xEB), QColor(0x93, 0xC5, 0xFD)};
    // rgba(…, 0.78) and rgba(…, 0.45) as a style sheet reads them.
    return {QColor(15, 23, 42, int(0.78 * 255)), QColor(147, 197, 253, int(0.45 * 255))};
}

// The missing badge's circle as its two layers, each drawn once onto a
// clear picture: the fill, then the ring over it. Drawing it took half of
// an icon's paint, and after a switch every icon of a desktop whose files
// are gone paints it. The raster engine lays an opaque colour of coverage c
// onto a pixel as colour x c plus pixel x (1 - c), each term rounded on its
// own; a layer drawn onto a clear picture holds the first term exactly, and
// laying that layer over a pixel adds the second, rounded the same way. So
// the two layers, laid in the order they were drawn, give the pixels of the
// circle drawn in place, as long as the circle meets the pixel grid the
// same way: at a whole-pixel offset, unscaled, on 32-bit raster pixels.
// Anything else draws the circle.
struct BadgeLayers
{
    QImage fill;
    QImage ring;
};

// The layers' place in the icon: a whole-pixel square round the circle and
// its ring.
const QPoint kBadgeLayerOrigin(64, 4);
constexpr int kBadgeLayerSide = 20;

void draw_badge_circle(QPainter &painter, const QBrush &brush, const QPen &pen)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(brush);
    painter.setPen(pen);
    painter.drawEllipse(kBadgeRect);
}

QBrush badge_fill()
{
    return QColor(QStringLiteral("#64748B"));
}

QPen badge_ring()
{
    return QPen(QColor(QStringLiteral("#0F172A")), 1.5);
}

QImage badge_layer(const QBrush &brush, const QPen &pen)
{
    QImage layer(kBadgeLayerSide, kBadgeLayerSide, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    QPainter painter(&layer);
    // The circle keeps its own coordinates, so it is flattened and stroked
    // exactly as on the icon; only the whole-pixel shift differs.
    painter.translate(-kBadgeLayerOrigin);
    draw_badge_circle(painter, brush, pen);
    return layer;
}

const BadgeLayers &badge_layers()
{
    static const BadgeLayers layers{badge_layer(badge_fill(), Qt::NoPen), badge_layer(Qt::NoBrush, badge_ring())};
    return layers;
}

bool is_whole(qreal value)
{
    return value == std::floor(value);
}

// Whether the painter lays pictures onto 32-bit raster pixels at a
// whole-pixel offset, unscaled, plainly: where the badge's layers give the
// drawn circle's pixels.
bool takes_badge_layers(const QPainter &painter)
{
    const QPaintEngine *engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || painter.opacity() != 1.0
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const QTransform device = painter.deviceTransform();
    if (device.type() > QTransform::TxTranslate || !is_whole(device.dx()) || !is_whole(device.dy()))
        return false;
    const QPaintDevice *target = engine->paintDevice();
    if (!target)
        return false;
    if (target->devType() == QInternal::Image) {
        const QImage::Format format = static_cast<const QImage *>(target)->format();
        return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
    }
    return target->devType() == QInternal::Pixmap && target->depth() == 32;
}

const QIcon &zone_glyph()
{
    // One glyph for every icon; pixmaps must not outlive the application.
    static QIcon *glyph = [] {
        auto *made = new QIcon(render_svg_icon(QStringLiteral("expand_fence"), QStringLiteral("#93C5FD"), 13));
        QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [made] { *made = QIcon(); });
        return made;
    }();
    return *glyph;
}

// A "!" on a slate circle with a dark ring, top right.
void paint_missing_badge(QPainter &painter)
{
    if (takes_badge_layers(painter)) {
        const BadgeLayers &layers = badge_layers();
        painter.drawImage(kBadgeLayerOrigin, layers.fill);
        painter.drawImage(kBadgeLayerOrigin, layers.ring);
        // The painter as drawing the circle leaves it, for the text.
        painter.setBrush(badge_fill());
    } else {
        draw_badge_circle(painter, badge_fill(), badge_ring());
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(QStringLiteral("#F8FAFC")), 1.0));
    painter.setFont(badge_font(9));
    painter.drawText(kBadgeRect, Qt::AlignCenter, QStringLiteral("!"));
}

} // namespace

void DraggableDesktopIcon::paintEvent(QPaintEvent *event)
{
    // Opening a painter on a widget costs more than the layers of an idle
    // icon: one is opened for all of them.
    QPainter painter(this);
    core::guarded(lcIconPaint(), "icon caption layout", [this] { _settle_caption(); });
    if (m_is_selected || m_is_hovered) {
        const qreal bottom = content_bottom(*this, m_caption_rect);
        const QSizeF frame(width() - 2, qMax(kFrameMinHeight, qMin(qreal(height() - 2), bottom)));
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawPixmap(QPointF(0.0, 0.0),
                           frame_picture(FrameKey{m_is_selected, m_is_hovered, frame, devicePixelRatioF()}));
        painter.restore();
    }

    if (m_flash_highlighted) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(56, 189, 248, 38));
        painter.setPen(QPen(QColor(QStringLiteral("#38BDF8")), 2.0));
        painter.drawRoundedRect(QRectF(2.0, 2.0, width() - 4, height() - 4), kFlashRadius, kFlashRadius);
        painter.restore();
    }

    if (m_is_missing) {
        painter.save();
        paint_missing_badge(painter);
        painter.restore();
    } else if (m_item.item_type == QLatin1String("VIRTUAL_FOLDER") && m_missing_child_count > 0) {
        // (A missing folder's own state says more than its entries' count.)
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(QStringLiteral("#475569")));
        painter.setPen(QPen(QColor(QStringLiteral("#0F172A")), 1.2));
        painter.drawRoundedRect(kPillRect, 8.0, 8.0);
        painter.setPen(QPen(QColor(QStringLiteral("#F8FAFC")), 1.0));
        painter.setFont(badge_font(8));
        const QString text = core::t(QStringLiteral("sync.missing_badge_count"), QStringLiteral("{count} missing"),
                                     {{QStringLiteral("count"), m_missing_child_count}});
        painter.drawText(kPillRect, Qt::AlignCenter, text);
        painter.restore();
    }

    // Drawing the caption's picture allocates; nothing may leave the event.
    core::guarded(lcIconPaint(), "icon labels paint", [this, &painter] {
        _paint_image(painter);
        _paint_caption(painter);
        _paint_fence_zone(painter);
    });
}

void DraggableDesktopIcon::_paint_image(QPainter &painter)
{
    QPixmap pixmap = m_image;
    if (pixmap.isNull())
        return;
    if (!isEnabled()) {
        // Greyed against a clear background, as the image always was: the
        // style ramps the picture towards its background colour.
        QStyleOption option;
        option.initFrom(this);
        option.palette.setColor(QPalette::Window, Qt::transparent);
        pixmap = style()->generatedIconPixmap(QIcon::Disabled, pixmap, &option);
    }
    // Centred in the image's place, as a label with a pixmap draws it.
    const QRect place = _image_rect();
    const qreal scale = pixmap.devicePixelRatio();
    const QRect aligned = QStyle::alignedRect(layoutDirection(), Qt::AlignCenter, (pixmap.size() / scale), place);
    const QRect shown = aligned.intersected(place);
    painter.drawPixmap(shown.x(), shown.y(), pixmap, shown.x() - aligned.x(), shown.y() - aligned.y(),
                       qRound(shown.width() * scale), qRound(shown.height() * scale));
}

void DraggableDesktopIcon::_paint_caption(QPainter &painter)
{
    // The picture is drawn at the pixel ratio of what is painted on: a
    // grab or a render into a picture may differ from the screen.
    const QPaintDevice *target = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
    const QPixmap caption = _caption_picture(target ? target->devicePixelRatioF() : devicePixelRatioF());
    if (!caption.isNull())
        painter.drawPixmap(m_caption_rect.topLeft(), caption);
}

void DraggableDesktopIcon::_paint_fence_zone(QPainter &painter)
{
    const QRect zone = _fence_zone();
    if (zone.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const ZoneColours colours = zone_colours(m_fence_zone_hovered);
    painter.setPen(QPen(colours.ring, 1.0));
    painter.setBrush(colours.fill);
    painter.drawEllipse(QRectF(zone).adjusted(0.5, 0.5, -0.5, -0.5));
    // Where a push button of that size puts a 13-pixel icon: centred in
    // its contents inside the 1-pixel ring.
    const QIcon &glyph = zone_glyph();
    if (!glyph.isNull()) {
        const int inset = 1 + (zone.width() - 2 - kZoneGlyph) / 2;
        const QPaintDevice *target = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
        const qreal ratio = target ? target->devicePixelRatioF() : devicePixelRatioF();
        painter.drawPixmap(zone.topLeft() + QPoint(inset, inset), glyph.pixmap(QSize(kZoneGlyph, kZoneGlyph), ratio));
    }
    painter.restore();
}

QPixmap DraggableDesktopIcon::_caption_picture(qreal ratio)
{
    const CaptionPictureKey key{m_caption, m_is_selected ? QStringLiteral("selected") : QStringLiteral("plain"),
                                m_caption_rect.size(), ratio, isEnabled()};
    if (QPixmap hit = m_caption_pictures.find(key); !hit.isNull())
        return hit;
    if (key.size.isEmpty())
        return QPixmap();
    if (!m_is_selected && key.enabled) {
        if (std::optional<QImage> ahead = take_prelaid_caption_picture(m_caption, key.size, ratio)) {
            const QPixmap picture = QPixmap::fromImage(*std::move(ahead));
            m_caption_pictures.insert(key, picture);
            return picture;
        }
    }
    QPixmap picture((QSizeF(key.size) * ratio).toSize());
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        paint_caption(painter, key.size, m_caption, m_is_selected, key.enabled);
    }
    m_caption_pictures.insert(key, picture);
    return picture;
}

} // namespace kestrune::ui::desktop
