// Painting the canvas's background: the active workspace's colour, or its
// picture scaled to cover the window and cut at the centre, then a faint
// watermark with the workspace's name. The painted pictures are kept
// canvas-sized so an ordinary repaint draws one pixmap, and a picture not
// decoded yet is decoded by a worker: a paint never decodes.

#include "ui/desktop/canvas/wallpaper/wallpaper_painter.h"

#include "base/entry_guard.h"
#include "base/netpath.h"
#include "base/textnum.h"
#include "ui/desktop/canvas/wallpaper/canvas_wallpaper.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/canvas/wallpaper/wallpaper_image_loader.h"
#include "ui/desktop/canvas/wallpaper/wallpaper_picture_tables.h"

#include <QColor>
#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <stdexcept>

Q_DECLARE_LOGGING_CATEGORY(lcCanvas)


namespace kestrune::ui::desktop {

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

WallpaperPainter::WallpaperPainter(QWidget &widget, core::Workspace &workspace,
                                   const std::unique_ptr<core::VirtualEngine> &engine,
                                   const std::unique_ptr<ui::KestruneDock> &dock, ResolvedReport report_resolved)
    : m_widget(widget)
    , m_workspace(workspace)
    , m_engine(engine)
    , m_dock(dock)
    , m_report_resolved(std::move(report_resolved))
{
}

void WallpaperPainter::paint(QPainter &painter)
{
    paint_wallpaper(painter);
    paint_watermark(painter);
}

void WallpaperPainter::forget_picture(bool with_path)
{
    m_cached_pixmap = QPixmap();
    if (with_path)
        m_cached_pixmap_path.clear();
}

void WallpaperPainter::paint_wallpaper(QPainter &painter)
{
    const int w = m_widget.width();
    const int h = m_widget.height();
    const QString type = m_workspace.wallpaper_type;
    const QString value = m_workspace.wallpaper_value;
    const bool image = is_image(m_workspace);
    const QString chosen = image && !value.isEmpty() ? choose_wallpaper_file(value) : QString();

    bool picture_ready = true;
    if (image && !chosen.isEmpty() && wallpaper_file_exists(chosen)) {
        picture_ready = update_cached_pixmap(chosen, w, h);
        if (!m_cached_pixmap.isNull())
            painter.drawPixmap(int(textnum::floor_div(w - m_cached_pixmap.width(), 2)),
                               int(textnum::floor_div(h - m_cached_pixmap.height(), 2)), m_cached_pixmap);
        else
            painter.fillRect(m_widget.rect(), QColor::fromString(kFallbackColor));
    } else {
        painter.fillRect(m_widget.rect(), wallpaper_colour(value));
    }

    BackgroundKey key{m_workspace.id.value_or(0), type, chosen.isEmpty() ? value : chosen};
    if (m_last_bg_key != key) {
        // The first background of this canvas: the dock's glass so far was
        // made over nothing the user saw, so it is replaced, not faded from;
        // and only when it was not made over this background already.
        const bool first = !m_last_bg_key;
        m_last_bg_key = std::move(key);
        m_backdrop_waits_for_picture = !picture_ready;
        request_backdrop_refresh(!first, first);
    } else if (m_backdrop_waits_for_picture && picture_ready) {
        // The dock took its backdrop while the picture was still decoding.
        m_backdrop_waits_for_picture = false;
        request_backdrop_refresh();
    }
}

void WallpaperPainter::request_backdrop_refresh(bool fade, bool unless_current)
{
    if (!m_dock)
        return;
    ++m_backdrop_refresh_requests;
    // Not from inside this paint: taking the backdrop may grab the canvas,
    // which would paint it again.
    QTimer::singleShot(0, m_dock.get(),
                       core::guard_entry(lcCanvas(), "dock backdrop", [dock = m_dock.get(), fade, unless_current] {
                           if (!unless_current || !dock->glass_shows_current_backdrop())
                               dock->refresh_backdrop(fade);
                       }));
}

QString WallpaperPainter::choose_wallpaper_file(const QString &value)
{
    return m_wallpaper.choose_file(m_workspace.id.value_or(0), value);
}

bool WallpaperPainter::update_cached_pixmap(const QString &path, int w, int h)
{
    if (!m_cached_pixmap.isNull() && m_cached_pixmap_path == path && m_cached_pixmap.width() == w
        && m_cached_pixmap.height() == h)
        return true;
    const std::optional<PictureKey> key = picture_key(path, w, h);
    if (!key)
        throw std::runtime_error("the wallpaper file cannot be examined");
    WallpaperPictureTables &pictures = m_wallpaper.pictures();
    std::optional<QPixmap> picture = pictures.take_cached(*key);
    if (!picture) {
        if (const std::optional<QImage> warm = pictures.take_prewarmed(*key); warm && !warm->isNull())
            picture = QPixmap::fromImage(*warm);
    }
    if (!picture) {
        // A large picture decodes for longer than many frames: the worker
        // does it and a later paint takes the result from the pre-warmed
        // images. Until then the last picture that did load stays on show.
        if (!m_wallpaper.decode_failed(*key))
            m_wallpaper.request_decode(*key);
        return false;
    }
    pictures.put_cached(*key, *picture);
    m_cached_pixmap = *picture;
    m_cached_pixmap_path = path;
    return true;
}

void WallpaperPainter::paint_watermark(QPainter &painter) const
{
    painter.setPen(QColor(255, 255, 255, 30));
    QFont font(QStringLiteral("Segoe UI"), kWatermarkPointSize);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.drawText(QPoint(m_widget.width() - kWatermarkRightInset, m_widget.height() - kWatermarkBottomInset),
                     QStringLiteral("Kestrune \u2014 ") + m_workspace.name);
}

// ---- what the wallpaper asks of the canvas ------------------------------------

void WallpaperPainter::wallpaper_fetched()
{
    m_cached_pixmap = QPixmap();
    m_widget.update();
}

void WallpaperPainter::report_wallpaper_resolved(qint64 ws_id, const QString &name, const QString &path)
{
    // Queued to the GUI thread, where the canvas's set-up connected it.
    m_report_resolved(ws_id, name, path);
}

// ---- the decode worker ------------------------------------------------------

void WallpaperPainter::start_first_decode()
{
    // The worker decodes while the icons and the dock are made, so the first
    // paint already has the picture: no frame of the plain colour, and the
    // dock's glass is made once over the picture instead of fading from the
    // colour to it. A paint asks for the same key only once, so nothing is
    // decoded twice. Tests swap the loader after construction: offscreen,
    // the first paint asks, as it always did.
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen") || !is_image(m_workspace)
        || m_workspace.wallpaper_value.isEmpty())
        return;
    core::guarded(lcCanvas(), "early wallpaper decode", [&] {
        const QString chosen = choose_wallpaper_file(m_workspace.wallpaper_value);
        if (!chosen.isEmpty() && wallpaper_file_exists(chosen))
            update_cached_pixmap(chosen, m_widget.width(), m_widget.height());
    });
}

void WallpaperPainter::await_first_picture(int timeout_ms)
{
    if (m_last_bg_key || !m_cached_pixmap.isNull() || !m_wallpaper.decode_pending())
        return;
    // Once idle, the worker has posted its result to the canvas: delivered
    // now rather than from the event loop, after the first paint.
    if (m_wallpaper.wait_for_decode(timeout_ms))
        QCoreApplication::sendPostedEvents(&m_widget, QEvent::MetaCall);
}

void WallpaperPainter::_on_wallpaper_decoded(const PictureKey &key, const QImage &image)
{
    if (!m_wallpaper.take_decoded(key, image))
        return;
    if (!m_last_bg_key)
        core::guarded(lcCanvas(), "first wallpaper", [&] { take_first_picture(key); });
    m_widget.update();
}

void WallpaperPainter::take_first_picture(const PictureKey &key)
{
    // The dock makes its first glass from the picture the canvas holds; a
    // picture still waiting in the tables would have it cut the glass from
    // a grab of the whole canvas, every icon painted, only to make it again
    // once the first paint takes the picture. So the first one is taken as
    // soon as it is decoded, as that paint would take it.
    const auto &[path, mtime, w, h] = key;
    const QString value = m_workspace.wallpaper_value;
    if (!is_image(m_workspace) || value.isEmpty() || w != m_widget.width() || h != m_widget.height())
        return;
    if (choose_wallpaper_file(value) == path)
        update_cached_pixmap(path, w, h);
}

// ---- loaders ----------------------------------------------------------------

std::optional<QImage> WallpaperPainter::_load_scaled_wallpaper_image(const QString &path, int w, int h)
{
    return load_cover_image(path, w, h);
}

std::optional<QPixmap> WallpaperPainter::_load_scaled_wallpaper_pixmap(const QString &path, int w, int h)
{
    const std::optional<QImage> image = _load_scaled_wallpaper_image(path, w, h);
    if (!image || image->isNull())
        return std::nullopt;
    QPixmap pixmap = QPixmap::fromImage(*image);
    if (pixmap.isNull())
        return std::nullopt;
    return pixmap;
}

} // namespace kestrune::ui::desktop
