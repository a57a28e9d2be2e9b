#include "ui/desktop/icon/desktop_icon_caption.h"

#include "ui/common.h"
#include "ui/desktop/icon/caption_table.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/desktop/icon/desktop_icon_caption_ahead.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <algorithm>
#include <optional>

namespace kestrune::ui::desktop {

namespace {

using Icon = DraggableDesktopIcon;

constexpr int kPadX = 4;
constexpr int kPadY = 2;
constexpr qreal kPlateRadius = 4.0;
// The column's margins and the gap between image and caption.
constexpr int kColumnMargin = 4;
constexpr int kColumnSpacing = 4;

// rgba(0, 0, 0, 0.45) as a style sheet reads it: the alpha cut to 114.
QColor plate_colour()
{
    return QColor(0, 0, 0, int(0.45 * 255));
}

// The column holding image and caption is as wide as the wider of the two
// plus its margins, centred in the tile; each sits centred in it. The
// integer halvings are those of the layout that used to place them.
int column_left(int content_width)
{
    const int column = std::max(Icon::IMAGE_LABEL_SIZE, content_width) + 2 * kColumnMargin;
    return (Icon::TILE_WIDTH - column) / 2 + kColumnMargin;
}

int centred_left(int content_width, int width)
{
    const int inner = std::max(Icon::IMAGE_LABEL_SIZE, content_width);
    return column_left(content_width) + (inner - width) / 2;
}

CaptionTable<IconCaption> &caption_table()
{
    static CaptionTable<IconCaption> table;
    return table;
}

} // namespace

QFont caption_font(bool selected)
{
    QFont font(QStringLiteral("Segoe UI"), 9);
    font.setPixelSize(11);
    font.setWeight(selected ? QFont::DemiBold : QFont::Medium);
    return font;
}

QSize caption_size(const QString &text, bool selected)
{
    // The heavier text of the selected look widens the caption.
    const QFontMetrics metrics(caption_font(selected));
    const QRect bounds = metrics.boundingRect(0, 0, 2000 - 2 * kPadX, 2000, 0, text);
    const int width = std::min(bounds.width() + 2 * kPadX, Icon::CAPTION_LABEL_MAX_WIDTH);
    return {width, bounds.height() + 2 * kPadY};
}

IconCaption measured_caption(const QString &text)
{
    return {text, caption_size(text, false), caption_size(text, true)};
}

IconCaption laid_out_caption(const QString &name)
{
    return measured_caption(format_desktop_label(name, QFontMetrics(caption_font(false)), Icon::CAPTION_MAX_WIDTH, 2));
}

IconCaption caption_for_name(const QString &name)
{
    return caption_table().entry_for(name, [](const QString &shown) {
        if (std::optional<IconCaption> ahead = take_prelaid_caption(shown))
            return *std::move(ahead);
        return laid_out_caption(shown);
    });
}

bool caption_kept(const QString &name)
{
    return caption_table().contains(name);
}

QRect caption_rect_in_tile(const QSize &size)
{
    const int top = kColumnMargin + Icon::IMAGE_LABEL_SIZE + kColumnSpacing;
    return {centred_left(size.width(), size.width()), top, size.width(), size.height()};
}

QRect image_rect_in_tile(const QSize &caption_size)
{
    const int side = Icon::IMAGE_LABEL_SIZE;
    return {centred_left(caption_size.width(), side), kColumnMargin, side, side};
}

void paint_caption(QPainter &painter, const QSize &size, const QString &text, bool selected, bool enabled)
{
    Q_UNUSED(enabled) // white in every state, as the caption always was
    const QRect rect(QPoint(0, 0), size);
    if (!selected) {
        const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath plate;
        plate.addRoundedRect(QRectF(rect), kPlateRadius, kPlateRadius);
        painter.fillPath(plate, plate_colour());
        painter.setRenderHint(QPainter::Antialiasing, antialiased);
    }
    painter.setFont(caption_font(selected));
    painter.setPen(QColor(0xFF, 0xFF, 0xFF));
    const QRect contents = rect.adjusted(kPadX, kPadY, -kPadX, -kPadY);
    const int direction = text.isRightToLeft() ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
    painter.drawText(contents, int(Qt::AlignCenter) | direction, text);
}

} // namespace kestrune::ui::desktop
