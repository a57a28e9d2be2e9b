// Painting the canvas's background: the active workspace's colour, or its
// picture scaled to cover the window and cut at the centre, then a faint
// watermark with the workspace's name. The painted pictures are kept
// canvas-sized so an ordinary repaint draws one pixmap and decodes nothing.

#include "ui/desktop/canvas.h"

#include "core/entry_guard.h"
#include "core/netpath.h"
#include "core/textnum.h"
#include "ui/desktop/canvas_wallpaper.h"
#include "ui/desktop/dock.h"
#include "ui/desktop/wallpaper_image_loader.h"
#include "ui/desktop/wallpaper_picture_tables.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QTimer>

#include <stdexcept>

using namespace kestrune;
using kestrune::ui::desktop::is_builtin_reference;
using kestrune::ui::desktop::is_image;
using kestrune::ui::desktop::picture_key;
using kestrune::ui::desktop::wallpaper_file_exists;
using kestrune::ui::desktop::WallpaperPictureTables;

namespace {

constexpr auto kFallbackColor = "#0D0F18";
constexpr int kWatermarkRightInset = 320;
constexpr int kWatermarkBottomInset = 25;
constexpr int kWatermarkPointSize = 12;

QColor wallpaper_colour(const QString &value)
{
    return QColor::isValidColorName(value) ? QColor::fromString(value) : QColor::fromString(kFallbackColor);
}

} // namespace

void KestruneCanvas::paintEvent(QPaintEvent *)
{
    ++m_paint_count;
    QPainter painter(this);
    // A failure (a file removed between its tests, a database write while
    // resolving a catalog picture) ends this paint where it happened; the
    // next paint starts afresh.
    core::guarded(lcCanvas(), "wallpaper paint", [&] {
        paint_wallpaper(painter);
        paint_watermark(painter);
    });
}

void KestruneCanvas::paint_wallpaper(QPainter &painter)
{
    const int w = width();
    const int h = height();
    const QString type = m_active_workspace.wallpaper_type;
    const QString value = m_active_workspace.wallpaper_value;
    const bool image = is_image(m_active_workspace);
    const QString chosen = image && !value.isEmpty() ? choose_wallpaper_file(value) : QString();

    if (image && !chosen.isEmpty() && wallpaper_file_exists(chosen)) {
        update_cached_pixmap(chosen, w, h);
        if (!m_cached_pixmap.isNull())
            painter.drawPixmap(int(textnum::floor_div(w - m_cached_pixmap.width(), 2)),
                               int(textnum::floor_div(h - m_cached_pixmap.height(), 2)), m_cached_pixmap);
        else
            painter.fillRect(rect(), QColor::fromString(kFallbackColor));
    } else {
        painter.fillRect(rect(), wallpaper_colour(value));
    }

    BackgroundKey key{m_active_workspace.id.value_or(0), type, chosen.isEmpty() ? value : chosen};
    if (m_last_bg_key != key) {
        m_last_bg_key = std::move(key);
        if (m_dock) {
            ++m_backdrop_refresh_requests;
            // Not from inside this paint: taking the backdrop may grab the
            // canvas, which would paint it again.
            QTimer::singleShot(0, m_dock.get(),
                               core::guard_entry(lcCanvas(), "dock backdrop", [dock = m_dock.get()] {
                                   dock->refresh_backdrop();
                               }));
        }
    }
}

QString KestruneCanvas::choose_wallpaper_file(const QString &value)
{
    // A picture on another machine is never opened: no file test at all.
    if (core::is_network_path(value))
        return QString();
    const QString resolved = m_resolved_wallpaper_paths.value(value);
    if (!resolved.isEmpty() && wallpaper_file_exists(resolved))
        return resolved;
    if (!is_builtin_reference(value) && wallpaper_file_exists(value))
        return value;
    return _resolve_or_fetch_wallpaper(m_active_workspace.id.value_or(0), value);
}

void KestruneCanvas::update_cached_pixmap(const QString &path, int w, int h)
{
    if (!m_cached_pixmap.isNull() && m_cached_pixmap_path == path && m_cached_pixmap.width() == w
        && m_cached_pixmap.height() == h)
        return;
    const std::optional<ui::desktop::PictureKey> key = picture_key(path, w, h);
    if (!key)
        throw std::runtime_error("the wallpaper file cannot be examined");
    WallpaperPictureTables &pictures = wallpaper_pictures();
    std::optional<QPixmap> picture = pictures.take_cached(*key);
    if (!picture) {
        if (const std::optional<QImage> warm = pictures.take_prewarmed(*key); warm && !warm->isNull())
            picture = QPixmap::fromImage(*warm);
    }
    if (!picture)
        picture = _load_scaled_wallpaper_pixmap(path, w, h);
    if (!picture)
        return; // the last picture that did load stays on show
    pictures.put_cached(*key, *picture);
    m_cached_pixmap = *picture;
    m_cached_pixmap_path = path;
}

void KestruneCanvas::paint_watermark(QPainter &painter) const
{
    painter.setPen(QColor(255, 255, 255, 30));
    QFont font(QStringLiteral("Segoe UI"), kWatermarkPointSize);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.drawText(QPoint(width() - kWatermarkRightInset, height() - kWatermarkBottomInset),
                     QStringLiteral("Kestrune \u2014 ") + m_active_workspace.name);
}

WallpaperPictureTables &KestruneCanvas::wallpaper_pictures()
{
    if (!m_wallpaper_pictures)
        m_wallpaper_pictures = std::make_shared<WallpaperPictureTables>();
    return *m_wallpaper_pictures;
}

QList<KestruneCanvas::WallpaperKey> KestruneCanvas::_wallpaper_cache_keys() const
{
    return m_wallpaper_pictures ? m_wallpaper_pictures->cached_keys() : QList<WallpaperKey>();
}

QList<KestruneCanvas::WallpaperKey> KestruneCanvas::_prewarmed_wallpaper_keys() const
{
    return m_wallpaper_pictures ? m_wallpaper_pictures->prewarmed_keys() : QList<WallpaperKey>();
}

// ---- loaders ----------------------------------------------------------------

std::optional<QImage> KestruneCanvas::_load_scaled_wallpaper_image(const QString &path, int w, int h)
{
    return ui::desktop::load_cover_image(path, w, h);
}

std::optional<QPixmap> KestruneCanvas::_load_scaled_wallpaper_pixmap(const QString &path, int w, int h)
{
    const std::optional<QImage> image = _load_scaled_wallpaper_image(path, w, h);
    if (!image || image->isNull())
        return std::nullopt;
    QPixmap pixmap = QPixmap::fromImage(*image);
    if (pixmap.isNull())
        return std::nullopt;
    return pixmap;
}
