#pragma once

// The canvas's wallpaper behind its paint: which local file a stored value
// names (catalog pictures found on disk or fetched on a thread of their own),
// the tables of decoded pictures, the decode worker, the pre-warm of the
// first workspaces' pictures and the threads all of them stop. Also the
// small wallpaper facts the paint, the resolution and the reload share.

#include "base/models.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

class QThread;
class QWidget;

namespace kestrune::core {
class VirtualEngine;
} // namespace kestrune::core

namespace kestrune::ui::desktop {

class WallpaperDecoder;
class WallpaperPictureTables;

// A canvas-sized picture: (local file, its modification time in seconds,
// canvas width, canvas height). The same file at another size, or after it
// changed on disk, is another picture.
using PictureKey = std::tuple<QString, double, int, int>;

// Whether the workspace shows a picture (type "IMAGE", any letter case).
bool is_image(const core::Workspace &workspace);

// Whether the value is a catalog reference ("builtin://", any letter case).
bool is_builtin_reference(const QString &value);

// The file's modification time in seconds, with the precision the file
// system keeps; no value when the file cannot be examined. The paint and
// the pre-warm both build picture keys with it, so their keys compare equal.
std::optional<double> modified_seconds(const QString &path);

// Whether a local file exists at `path`.
bool wallpaper_file_exists(const QString &path);

// The picture key of `path` for a canvas of w x h; no value when the file's
// modification time cannot be read.
std::optional<PictureKey> picture_key(const QString &path, int w, int h);

// How many times the two file tests above ran in this process. A wallpaper
// on another machine must be painted without any of them.
int wallpaper_file_probes();

// What the wallpaper asks of the canvas it paints behind.
class WallpaperCanvas
{
public:
    virtual core::VirtualEngine &wallpaper_engine() = 0;
    // The shown workspace; a fetched catalog picture rewrites its value.
    virtual core::Workspace &wallpaper_workspace() = 0;
    // The shown workspace's fetched picture is on disk now: the held one
    // goes and the canvas paints again.
    virtual void wallpaper_fetched() = 0;
    // From the fetch thread: queues the result to the GUI thread, where
    // CanvasWallpaper::on_resolved takes it.
    virtual void report_wallpaper_resolved(qint64 ws_id, const QString &name, const QString &path) = 0;
    // On the GUI thread, with a decode worker's result (null: no picture).
    virtual void _on_wallpaper_decoded(const PictureKey &key, const QImage &image) = 0;

protected:
    ~WallpaperCanvas() = default;
};

class CanvasWallpaper
{
public:
    // Turns (file, width, height) into a canvas-sized image, off the GUI thread.
    using ImageLoader = std::function<std::optional<QImage>(const QString &, int, int)>;

    // `widget` is the canvas itself: its size, and the receiver of the
    // workers' queued results.
    CanvasWallpaper(QWidget &widget, WallpaperCanvas &canvas);
    ~CanvasWallpaper();
    CanvasWallpaper(const CanvasWallpaper &) = delete;
    CanvasWallpaper &operator=(const CanvasWallpaper &) = delete;

    // ---- which file a value names ------------------------------------------
    // The local picture file to paint for the "IMAGE" value of workspace
    // ws_id; empty for none (a catalog picture not on disk is fetched).
    QString choose_file(qint64 ws_id, const QString &value);
    QString resolve_or_fetch(qint64 ws_id, const QString &value);
    void on_resolved(qint64 ws_id, const QString &name, const QString &resolved_path);
    // A new choice: names resolved or failed before are asked again.
    void forget_resolutions();
    // Another workspace shown: a failed fetch may be tried again at once.
    void forget_failed_fetches() { m_failed_retry_after.clear(); }
    const QSet<QString> &pending_fetches() const { return m_pending_fetches; }
    const QHash<QString, QString> &resolved_paths() const { return m_resolved_paths; }
    const QHash<QString, double> &failed_retry_after() const { return m_failed_retry_after; }
    double retry_cooldown_sec() const { return m_retry_cooldown_sec; }
    // The monotonic clock of the fetch cool-down, in seconds (tests).
    void set_clock(std::function<double()> clock) { m_clock = std::move(clock); }
    // Fetch threads started since construction.
    int fetches_started() const { return m_fetches_started; }

    // ---- decoded pictures ----------------------------------------------------
    WallpaperPictureTables &pictures();
    // The painted-picture cache, oldest chosen first, and the pre-warmed images.
    QList<PictureKey> cache_keys() const;
    QList<PictureKey> prewarmed_keys() const;
    // Decodes the first workspaces' pictures at the canvas's size, once.
    void prewarm();

    // ---- the paint's decode worker ---------------------------------------------
    // An empty loader puts the cover-image loader back.
    void set_decode_loader(ImageLoader loader);
    // Asks the worker for the picture unless it is asked already.
    void request_decode(const PictureKey &key);
    // Takes a worker's result: whether it gave a picture, now pre-warmed.
    bool take_decoded(const PictureKey &key, const QImage &image);
    // Whether a decode was asked for and its result has not arrived yet.
    bool decode_pending() const { return m_decode_requested.has_value(); }
    // Waits up to `timeout_ms` for the decode worker to finish, its result
    // then posted to the canvas; false when it still decodes.
    bool wait_for_decode(int timeout_ms);
    int decodes_requested() const { return m_decodes_requested; }
    // Whether the picture key's decode gave no picture (paints do not ask again).
    bool decode_failed(const PictureKey &key) const { return m_failed_decodes.count(key) != 0; }

    // ---- threads -----------------------------------------------------------------
    // Waits until every fetch, the pre-warm and the decode worker are idle;
    // false when one still runs after `timeout_ms` (tests).
    bool wait_for_threads(int timeout_ms);
    // Joins them all; later requests run with a fresh stop flag.
    void stop_threads();

private:
    double clock_now() const;
    void start_fetch(qint64 ws_id, const QString &name);
    void reap_finished_fetches();
    // Whether workspace ws_id still shows the catalog picture `name`.
    bool still_shows_catalog_picture(qint64 ws_id, const QString &name) const;
    WallpaperDecoder &decoder();

    QWidget &m_widget;
    WallpaperCanvas &m_canvas;
    QSet<QString> m_pending_fetches;
    QHash<QString, QString> m_resolved_paths;
    QHash<QString, double> m_failed_retry_after;
    double m_retry_cooldown_sec = 30.0;
    // Empty: the steady clock.
    std::function<double()> m_clock;
    // One thread per catalog name being fetched; finished ones are reaped.
    std::vector<std::unique_ptr<QThread>> m_fetch_threads;
    int m_fetches_started = 0;
    bool m_prewarm_started = false;
    // The painted pictures and the pre-warmed images; the pre-warm worker
    // holds a share while it runs.
    std::shared_ptr<WallpaperPictureTables> m_pictures;
    std::unique_ptr<QThread> m_prewarm_thread;
    // Made on the first miss; connected to the canvas, stopped with the
    // other threads.
    std::shared_ptr<WallpaperDecoder> m_decoder;
    std::optional<PictureKey> m_decode_requested;
    std::set<PictureKey> m_failed_decodes;
    int m_decodes_requested = 0;
    // The pre-warm stops between pictures once this is set.
    std::shared_ptr<std::atomic_bool> m_stop_threads;
};

} // namespace kestrune::ui::desktop
