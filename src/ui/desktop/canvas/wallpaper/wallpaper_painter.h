#pragma once

// The canvas's background paint: the active workspace's colour or picture,
// the watermark over it, the canvas-sized picture it holds for the next
// paint, and the dock's backdrop refresh when what it shows changes. It
// answers the wallpaper's questions for the canvas (WallpaperCanvas) and
// owns that wallpaper.

#include "base/models.h"
#include "ui/desktop/canvas/wallpaper/canvas_wallpaper.h"

#include <QImage>
#include <QPixmap>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <tuple>

// QWidget and core::VirtualEngine are declared by canvas_wallpaper.h.
class QPainter;

namespace kestrune::ui {
class KestruneDock;
} // namespace kestrune::ui

namespace kestrune::ui::desktop {

class WallpaperPainter final : public WallpaperCanvas
{
public:
    // (workspace id, wallpaper type, chosen file or the value) of the last paint.
    using BackgroundKey = std::tuple<qint64, QString, QString>;
    // Queues a fetch thread's result to the GUI thread.
    using ResolvedReport = std::function<void(qint64 ws_id, const QString &name, const QString &path)>;

    // `widget` is the canvas: its size, its repaints and the receiver of the
    // workers' results. The engine and the dock are read when used, so
    // they may be made after this.
    WallpaperPainter(QWidget &widget, core::Workspace &workspace, const std::unique_ptr<core::VirtualEngine> &engine,
                     const std::unique_ptr<ui::KestruneDock> &dock, ResolvedReport report_resolved);
    WallpaperPainter(const WallpaperPainter &) = delete;
    WallpaperPainter &operator=(const WallpaperPainter &) = delete;

    CanvasWallpaper &wallpaper() { return m_wallpaper; }
    const CanvasWallpaper &wallpaper() const { return m_wallpaper; }

    // The background and the watermark; may throw (the caller guards).
    void paint(QPainter &painter);
    // Asks the worker for the active workspace's picture at the window's
    // size before the first paint.
    void start_first_decode();
    // At the canvas's first show, before its first paint: while the worker
    // still decodes the picture that paint takes, waits up to `timeout_ms`
    // for it and takes it at once. The first frame then shows the picture, and the
    // dock cuts its first glass from it, not from a grab of the canvas over
    // the plain colour that a second glass replaces a moment later.
    void await_first_picture(int timeout_ms);
    // The held picture was scaled for another size or workspace: the next
    // paint takes it again. `with_path` forgets which file it was as well.
    void forget_picture(bool with_path = false);

    const QPixmap &cached_pixmap() const { return m_cached_pixmap; }
    const QString &cached_pixmap_path() const { return m_cached_pixmap_path; }
    const std::optional<BackgroundKey> &_last_bg_key() const { return m_last_bg_key; }
    // How many times a paint asked the dock to refresh its backdrop.
    int _backdrop_refresh_requests() const { return m_backdrop_refresh_requests; }

    // Thread-safe: touches no widget and makes an image, never a pixmap.
    static std::optional<QImage> _load_scaled_wallpaper_image(const QString &path, int w, int h);
    // GUI thread: the image above as a pixmap.
    static std::optional<QPixmap> _load_scaled_wallpaper_pixmap(const QString &path, int w, int h);

    // ---- WallpaperCanvas -------------------------------------------------------
    core::VirtualEngine &wallpaper_engine() override { return *m_engine; }
    core::Workspace &wallpaper_workspace() override { return m_workspace; }
    void wallpaper_fetched() override;
    void report_wallpaper_resolved(qint64 ws_id, const QString &name, const QString &path) override;
    // A null image is a picture that gave none.
    void _on_wallpaper_decoded(const PictureKey &key, const QImage &image) override;

private:
    // The local picture file to paint for an "IMAGE" value; empty for none.
    QString choose_wallpaper_file(const QString &value);
    // Replaces the held pixmap when it is not the chosen file at w x h, from
    // the tables only; a picture in neither goes to the decode worker.
    // Whether the chosen picture is held now.
    bool update_cached_pixmap(const QString &path, int w, int h);
    void paint_wallpaper(QPainter &painter);
    void paint_watermark(QPainter &painter) const;
    // `fade`: the dock cross-fades from the glass it showed before;
    // `unless_current`: nothing when its glass shows this backdrop already.
    void request_backdrop_refresh(bool fade = true, bool unless_current = false);
    // Holds the decoded picture at once when it is the one the first paint
    // will take.
    void take_first_picture(const PictureKey &key);

    QWidget &m_widget;
    core::Workspace &m_workspace;
    const std::unique_ptr<core::VirtualEngine> &m_engine;
    const std::unique_ptr<ui::KestruneDock> &m_dock;
    ResolvedReport m_report_resolved;
    QPixmap m_cached_pixmap;
    QString m_cached_pixmap_path;
    CanvasWallpaper m_wallpaper{m_widget, *this};
    std::optional<BackgroundKey> m_last_bg_key;
    int m_backdrop_refresh_requests = 0;
    // The background key changed while its picture was still decoding: the
    // dock takes its backdrop again once the picture is painted.
    bool m_backdrop_waits_for_picture = false;
};

} // namespace kestrune::ui::desktop
