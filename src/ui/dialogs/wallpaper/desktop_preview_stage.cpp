/*
 * Picks the background the strip shows and paints it. set_wallpaper resolves a picture value to a
 * file, then keeps the picture it holds, takes one from memory, or asks the queue through the
 * ticket, whose answer lands in take_picture. m_pixmap and m_pixmap_path are set and reset
 * together, and m_pending_path names the file being waited for. paintEvent reads just this stored
 * state, so each change ends in update().
 */
#include "ui/dialogs/wallpaper/desktop_preview_stage.h"

#include "base/entry_guard.h"
#include "base/textnum.h"
#include "core/wallpaper/wallpaper_resolve.h"
#include "ui/thumbs/wallpaper_thumbs.h"

#include <QColor>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

Q_LOGGING_CATEGORY(lcPreviewStage, "kestrune.ui.dialogs.preview_stage")

const QString kDefaultStageColor = QStringLiteral("#0D0F18");

bool is_colour_name(const QString &text)
{
    return QColor::isValidColorName(text);
}

} // namespace

DesktopPreviewStage::DesktopPreviewStage(QWidget *parent)
    : QFrame(parent)
    , m_wallpaper_type(QStringLiteral("COLOR"))
    , m_wallpaper_value(kDefaultStageColor)
{
    setFixedHeight(50);
    setStyleSheet(QStringLiteral("DesktopPreviewStage { border: 1px solid #374151; border-radius: 8px; }"));
}

void DesktopPreviewStage::set_wallpaper(const QString &wp_type, const QString &wp_val)
{
    m_wallpaper_type = wp_type;
    m_wallpaper_value = wp_val;
    QString path;
    if (wp_type == QLatin1StringView("IMAGE")) {
        // A wallpaper cache that cannot be made leaves the preview plain.
        kestrune::core::guarded(lcPreviewStage(), "resolving the preview picture",
                                [&] { path = kestrune::core::resolve_wallpaper_file(wp_val); });
    }
    if (!path.isEmpty() && kestrune::ui::is_regular_local_file(path)) {
        const bool held = m_pixmap && m_pixmap_path == path;
        // A file already held or on its way needs no new work. Going from A to B and back to A
        // before B arrives does load A again, because starting on B dropped it.
        if (!held && m_pending_path != path) {
            m_pixmap.reset();
            m_pixmap_path.reset();
            ++m_load_requests;
            const QPixmap warm = kestrune::ui::cached_wallpaper_preview_pixmap(path, kPictureWidth, kPictureHeight);
            if (!warm.isNull()) {
                m_ticket.withdraw();
                m_pending_path.clear();
                m_pixmap = warm;
                m_pixmap_path = path;
            } else {
                // Walking the grid asks for a picture per step: asking
                // again replaces one the queue has not begun, which is no
                // longer wanted and would only hold this one up.
                m_pending_path = path;
                // The same ratio goes to the queue and into the callback, so the answer is read at
                // the ratio it was asked for even if the screen's ratio changes meanwhile.
                const double ratio = kestrune::ui::wallpaper_preview_ratio();
                m_ticket.ask(path, QSize(kPictureWidth, kPictureHeight), ratio,
                             [this, path, ratio](const QImage &image) { take_picture(path, image, ratio); });
            }
        }
    } else {
        // Withdrawing matters for an IMAGE value without a usable file too: a late answer for the
        // previous picture would otherwise be painted under the new value.
        m_ticket.withdraw();
        m_pixmap.reset();
        m_pixmap_path.reset();
        m_pending_path.clear();
    }
    update();
}

void DesktopPreviewStage::take_picture(const QString &path, const QImage &image, double ratio)
{
    // An answer for a background the user has since left never comes: the
    // ticket was asked again or withdrawn.
    m_pending_path.clear();
    const QPixmap pixmap =
        kestrune::ui::wallpaper_preview_from_worker(path, kPictureWidth, kPictureHeight, ratio, image);
    // A failed picture leaves nothing held and nothing pending, so the next set_wallpaper with the
    // same path tries again.
    if (pixmap.isNull()) {
        m_pixmap.reset();
        m_pixmap_path.reset();
    } else {
        m_pixmap = pixmap;
        m_pixmap_path = path;
    }
    update();
}

QSize DesktopPreviewStage::logical_size(const QPixmap &pixmap)
{
    double ratio = pixmap.devicePixelRatio();
    if (ratio == 0.0)
        ratio = 1.0;
    // At ratio 2.0 a width of 1121 gives 560.5 and becomes 560, while 1123 gives 561.5 and becomes
    // 562.
    return {static_cast<int>(kestrune::textnum::round_half_even_to_int(pixmap.width() / ratio)),
            static_cast<int>(kestrune::textnum::round_half_even_to_int(pixmap.height() / ratio))};
}

QPoint DesktopPreviewStage::picture_origin(const QSize &widget, const QSize &logical)
{
    // Dividing by 2.0 and flooring keeps the rounding downward for negative values: 501 - 560 =
    // -59 gives -30, where integer division would give -29.
    return {static_cast<int>(std::floor((widget.width() - logical.width()) / 2.0)),
            static_cast<int>(std::floor((widget.height() - logical.height()) / 2.0))};
}

void DesktopPreviewStage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 8, 8);
    painter.setClipPath(clip);
    if (m_wallpaper_type == QLatin1StringView("IMAGE") && m_pixmap) {
        painter.drawPixmap(picture_origin(size(), logical_size(*m_pixmap)), *m_pixmap);
    } else {
        // While a picture is still loading or has failed, the value is a picture reference and not
        // a colour name, so the default colour fills the strip.
        const QString colour = is_colour_name(m_wallpaper_value) ? m_wallpaper_value : kDefaultStageColor;
        painter.fillRect(rect(), QColor::fromString(colour));
    }
    painter.fillRect(rect(), QColor(0, 0, 0, 45));
}
