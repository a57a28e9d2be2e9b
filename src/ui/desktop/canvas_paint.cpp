// Painting the wallpaper: the workspace's colour or its picture, decoded
// off the GUI thread and kept scaled to the canvas.

#include "ui/desktop/canvas.h"

#include "core/entry_guard.h"
#include "core/netpath.h"
#include "ui/desktop/canvas_wallpaper.h"

#include <QColor>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <cmath>

using namespace kestrune;
using kestrune::ui::desktop::is_image;
using kestrune::ui::desktop::modified_seconds;

namespace {

constexpr auto kDefaultWallpaperColor = "#0D0F18";

QColor wallpaper_color(const core::Workspace &workspace)
{
    const QString value = workspace.wallpaper_value.trimmed();
    // Only #RRGGBB / #AARRGGBB from stored data; anything else is the default.
    static const QRegularExpression hex(QStringLiteral("^#([0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$"));
    if (workspace.wallpaper_type.compare(QLatin1String("COLOR"), Qt::CaseInsensitive) == 0
        && hex.match(value).hasMatch())
        return QColor::fromString(value);
    return QColor::fromString(kDefaultWallpaperColor);
}

} // namespace

void KestruneCanvas::paintEvent(QPaintEvent *)
{
    ++m_paint_count;
    QPainter painter(this);
    const QString path = is_image(m_active_workspace) ? active_wallpaper_file() : QString();
    if (!path.isEmpty()) {
        const bool fits = !m_cached_pixmap.isNull() && m_cached_pixmap_path == path
                          && m_cached_pixmap.deviceIndependentSize().toSize() == size();
        if (!fits) {
            const WallpaperKey key{path, modified_seconds(path), width(), height()};
            if (const auto cached = m_wallpaper_cache.find(key); cached != m_wallpaper_cache.end()) {
                m_cached_pixmap = cached->second;
                m_cached_pixmap_path = cached->second.isNull() ? QString() : path;
            } else if (const auto warm = m_prewarmed_wallpaper_images.find(key);
                       warm != m_prewarmed_wallpaper_images.end()) {
                m_cached_pixmap = QPixmap::fromImage(warm->second);
                m_cached_pixmap_path = path;
                m_wallpaper_cache[key] = m_cached_pixmap;
                m_prewarmed_wallpaper_images.erase(warm);
            } else {
                request_wallpaper_pixmap(path, size());
            }
        }
        if (!m_cached_pixmap.isNull() && m_cached_pixmap_path == path) {
            painter.drawPixmap(0, 0, m_cached_pixmap);
            return;
        }
    }
    painter.fillRect(rect(), wallpaper_color(m_active_workspace));
}

QString KestruneCanvas::active_wallpaper_file() const
{
    if (!m_active_workspace.id)
        return QString();
    const QString value = m_active_workspace.wallpaper_value.trimmed();
    return m_resolved_wallpaper_paths.value(value);
}

void KestruneCanvas::request_wallpaper_pixmap(const QString &path, const QSize &size)
{
    const QString request = QStringLiteral("%1|%2x%3").arg(path).arg(size.width()).arg(size.height());
    if (m_decode_thread && !m_decode_thread->isFinished()) {
        // One decode at a time; the paint after it asks again if still needed.
        return;
    }
    if (m_decode_pending_key == request)
        return;
    if (m_decode_thread) {
        m_decode_thread->wait();
        m_decode_thread.reset();
    }
    m_decode_pending_key = request;
    const std::shared_ptr<std::atomic_bool> stop = m_stop_wallpaper_threads;
    const int w = size.width(), h = size.height();
    const double mtime = modified_seconds(path);
    m_decode_thread.reset(QThread::create([this, stop, path, w, h, mtime] {
        const std::optional<QImage> image = _load_scaled_wallpaper_image(path, w, h);
        if (*stop)
            return;
        // Joined before the canvas goes, so `this` is alive while posting;
        // a post still queued at destruction is dropped with the canvas.
        QMetaObject::invokeMethod(
            this,
            core::guard_entry(lcCanvas(), "wallpaper decoded",
                              [this, path, w, h, mtime, image = image.value_or(QImage())] {
                                  m_decode_pending_key.clear();
                                  m_wallpaper_cache[WallpaperKey{path, mtime, w, h}] =
                                      image.isNull() ? QPixmap() : QPixmap::fromImage(image);
                                  update();
                              }),
            Qt::QueuedConnection);
    }));
    m_decode_thread->setObjectName(QStringLiteral("Kestrune-WallpaperDecode"));
    m_decode_thread->start(QThread::LowPriority);
}

void KestruneCanvas::stop_wallpaper_threads()
{
    m_stop_wallpaper_threads->store(true);
    for (std::unique_ptr<QThread> *thread : {&m_prewarm_thread, &m_decode_thread}) {
        if (*thread) {
            (*thread)->wait();
            thread->reset();
        }
    }
    // Later requests (a canvas shown again) run with a fresh flag.
    m_stop_wallpaper_threads = std::make_shared<std::atomic_bool>(false);
}

// ---- wallpaper -----------------------------------------------------------

std::optional<QImage> KestruneCanvas::_load_scaled_wallpaper_image(const QString &path, int w, int h)
{
    if (w <= 0 || h <= 0 || path.isEmpty() || core::is_network_path(path))
        return std::nullopt;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize source = reader.size();
    if (source.isValid() && !source.isEmpty()) {
        // Cover: scale until both sides are covered, decode at that size.
        const double scale = std::max(double(w) / source.width(), double(h) / source.height());
        reader.setScaledSize(QSize(std::max(w, int(std::ceil(source.width() * scale))),
                                   std::max(h, int(std::ceil(source.height() * scale)))));
    }
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    if (image.width() < w || image.height() < h)
        image = image.scaled(w, h, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const int x = (image.width() - w) / 2, y = (image.height() - h) / 2;
    return image.copy(x, y, w, h).convertToFormat(QImage::Format_RGB32);
}

std::optional<QPixmap> KestruneCanvas::_load_scaled_wallpaper_pixmap(const QString &path, int w, int h)
{
    const std::optional<QImage> image = _load_scaled_wallpaper_image(path, w, h);
    if (!image)
        return std::nullopt;
    return QPixmap::fromImage(*image);
}
