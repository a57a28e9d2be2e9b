// The canvas's wallpaper: catalog pictures found on disk at once or fetched
// on a thread of their own (with a cool-down after a failure), stored values
// rewritten to their normal "builtin://" form, the decoded-picture tables and
// the decode worker, and the pre-warm that decodes the first workspaces'
// pictures before they are first shown.

#include "ui/desktop/canvas/wallpaper/canvas_wallpaper.h"

#include "core/engine/engine.h"
#include "base/entry_guard.h"
#include "base/netpath.h"
#include "core/storage/wallpaper_catalog.h"
#include "core/net/wallpaper_guards.h"
#include "core/wallpaper/wallpaper_refs.h"
#include "core/wallpaper/wallpaper_resolve.h"
#include "core/wallpaper/wallpaper_tier_pictures.h"
#include "ui/desktop/canvas/wallpaper/wallpaper_decoder.h"
#include "ui/desktop/canvas/wallpaper/wallpaper_image_loader.h"
#include "ui/desktop/canvas/wallpaper/wallpaper_picture_tables.h"
#include "ui/desktop/canvas/wallpaper/wallpaper_spill.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QLoggingCategory>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <utility>

#include <sys/stat.h>

Q_DECLARE_LOGGING_CATEGORY(lcCanvas)

namespace kestrune::ui::desktop {

namespace {

std::atomic<int> g_file_probes{0};

} // namespace

bool is_image(const core::Workspace &workspace)
{
    return workspace.wallpaper_type.compare(QLatin1String("IMAGE"), Qt::CaseInsensitive) == 0;
}

bool is_builtin_reference(const QString &value)
{
    return value.startsWith(QLatin1String(core::BUILTIN_WALLPAPER_SCHEME), Qt::CaseInsensitive);
}

std::optional<double> modified_seconds(const QString &path)
{
    ++g_file_probes;
    struct stat info {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return double(info.st_mtim.tv_sec) + double(info.st_mtim.tv_nsec) / 1e9;
}

bool wallpaper_file_exists(const QString &path)
{
    ++g_file_probes;
    struct stat info {};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<PictureKey> picture_key(const QString &path, int w, int h)
{
    const std::optional<double> mtime = modified_seconds(path);
    if (!mtime)
        return std::nullopt;
    return PictureKey{path, *mtime, w, h};
}

int wallpaper_file_probes()
{
    return g_file_probes.load();
}

namespace {

constexpr int kPrewarmWorkspaces = 8;
constexpr int kPrewarmMinSide = 100;
const QString kWallpaperTier = QStringLiteral("auto");
const QString kImageType = QStringLiteral("IMAGE");

// A picture waiting for a switch to its workspace is opaque: kept in three
// bytes a pixel instead of four it takes a quarter less memory while it
// waits, and the paint that takes it makes its pixmap from it as from any
// other image.
QImage compact_while_waiting(const QImage &image)
{
    return image.hasAlphaChannel() ? image : image.convertToFormat(QImage::Format_RGB888);
}

QString normal_reference(const QString &name)
{
    return QLatin1String(core::BUILTIN_WALLPAPER_SCHEME) + name;
}

double fetch_clock_seconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The picture a workspace would show, if it is on this machine's disk now.
// Nothing is downloaded here.
QString prewarm_file_of(const core::Workspace &workspace)
{
    const QString value = workspace.wallpaper_value;
    if (!is_image(workspace) || value.isEmpty() || core::is_network_path(value))
        return QString();
    if (!is_builtin_reference(value) && wallpaper_file_exists(value))
        return value;
    const QString path = core::resolve_wallpaper_file(value, kWallpaperTier);
    return wallpaper_file_exists(path) ? path : QString();
}

} // namespace

CanvasWallpaper::CanvasWallpaper(QWidget &widget, WallpaperCanvas &canvas)
    : m_widget(widget)
    , m_canvas(canvas)
    , m_stop_threads(std::make_shared<std::atomic_bool>(false))
{
}

CanvasWallpaper::~CanvasWallpaper() = default;

double CanvasWallpaper::clock_now() const
{
    return m_clock ? m_clock() : fetch_clock_seconds();
}

QString CanvasWallpaper::choose_file(qint64 ws_id, const QString &value)
{
    // A picture on another machine is never opened: no file test at all.
    if (core::is_network_path(value))
        return QString();
    const QString resolved = m_resolved_paths.value(value);
    if (!resolved.isEmpty() && wallpaper_file_exists(resolved))
        return resolved;
    if (!is_builtin_reference(value) && wallpaper_file_exists(value))
        return value;
    return resolve_or_fetch(ws_id, value);
}

void CanvasWallpaper::forget_resolutions()
{
    m_resolved_paths.clear();
    m_failed_retry_after.clear();
}

QString CanvasWallpaper::resolve_or_fetch(qint64 ws_id, const QString &wallpaper_value)
{
    const QString &value = wallpaper_value;
    // A picture on another machine is neither examined nor fetched.
    if (core::is_network_path(value) || !core::is_kestrune_wallpaper_reference(value))
        return QString();
    const QString name = core::extract_builtin_wallpaper_name(value);
    if (name.isEmpty())
        return QString();

    const QString local = core::resolve_wallpaper_file(value, kWallpaperTier);
    if (!local.isEmpty() && wallpaper_file_exists(local)) {
        const QString normal = normal_reference(name);
        m_resolved_paths.insert(value, local);
        m_resolved_paths.insert(normal, local);
        m_failed_retry_after.remove(name);
        if (value != normal && ws_id != 0) {
            m_canvas.wallpaper_engine().update_workspace_wallpaper(ws_id, kImageType, normal);
            core::Workspace &shown = m_canvas.wallpaper_workspace();
            if (shown.id == ws_id)
                shown.wallpaper_value = normal;
        }
        return local;
    }

    if (m_pending_fetches.contains(name)
        || clock_now() < m_failed_retry_after.value(name, 0.0))
        return QString();
    // The name becomes part of a download address and a cache path.
    if (!core::_is_safe_wallpaper_filename(name))
        return QString();
    start_fetch(ws_id, name);
    return QString();
}

void CanvasWallpaper::start_fetch(qint64 ws_id, const QString &name)
{
    reap_finished_fetches();
    m_pending_fetches.insert(name);
    ++m_fetches_started;
    std::unique_ptr<QThread> thread(QThread::create([this, ws_id, name] {
        QString result;
        core::guarded(lcCanvas(), "wallpaper fetch",
                      [&] { result = core::ensure_wallpaper_for_tier(name, kWallpaperTier); });
        // Exactly once, whatever happened. The canvas joins this thread
        // before it goes, so it is alive here; the signal is queued to the
        // GUI thread and dropped there if the canvas is gone by then.
        m_canvas.report_wallpaper_resolved(ws_id, name, result);
    }));
    thread->setObjectName(QStringLiteral("Kestrune-WallpaperFetch"));
    thread->start(QThread::LowPriority);
    m_fetch_threads.push_back(std::move(thread));
}

void CanvasWallpaper::reap_finished_fetches()
{
    std::erase_if(m_fetch_threads, [](const std::unique_ptr<QThread> &thread) { return thread->isFinished(); });
}

bool CanvasWallpaper::still_shows_catalog_picture(qint64 ws_id, const QString &name) const
{
    const std::optional<core::Workspace> stored = m_canvas.wallpaper_engine().get_workspace(ws_id);
    if (!stored || !is_image(*stored))
        return false;
    return core::normalize_wallpaper_value(kImageType, stored->wallpaper_value) == normal_reference(name);
}

void CanvasWallpaper::on_resolved(qint64 ws_id, const QString &fname, const QString &resolved_path)
{
    reap_finished_fetches();
    if (!fname.isEmpty())
        m_pending_fetches.remove(fname);
    if (resolved_path.isEmpty() || !wallpaper_file_exists(resolved_path)) {
        // The next paint after the cool-down tries again; nothing is shown.
        if (!fname.isEmpty())
            m_failed_retry_after.insert(fname, clock_now() + m_retry_cooldown_sec);
        return;
    }
    m_failed_retry_after.remove(fname);
    const QString normal = core::normalize_wallpaper_value(kImageType, resolved_path);
    // The download can outlast the choice that asked for it: a workspace
    // given another wallpaper meanwhile keeps the newer choice.
    const bool still_wanted = still_shows_catalog_picture(ws_id, fname);
    if (still_wanted)
        m_canvas.wallpaper_engine().update_workspace_wallpaper(ws_id, kImageType, normal);
    m_resolved_paths.insert(normal, resolved_path);
    m_resolved_paths.insert(resolved_path, resolved_path);
    core::Workspace &shown = m_canvas.wallpaper_workspace();
    if (!still_wanted || shown.id != ws_id)
        return;
    shown.wallpaper_type = kImageType;
    shown.wallpaper_value = normal;
    m_canvas.wallpaper_fetched();
}

// ---- pre-warm ---------------------------------------------------------------

void CanvasWallpaper::prewarm()
{
    const int w = m_widget.width();
    const int h = m_widget.height();
    // Once per canvas: a canvas too small now is not tried again later.
    if (std::exchange(m_prewarm_started, true) || w <= kPrewarmMinSide || h <= kPrewarmMinSide)
        return;
    WallpaperPictureTables &tables = pictures();
    // Bounded work on the GUI thread: a few file tests for each of at most
    // eight workspaces. The decoding runs on the worker.
    QList<PictureKey> tasks;
    const bool listed = core::guarded(lcCanvas(), "wallpaper pre-warm", [&] {
        const QList<core::Workspace> workspaces = m_canvas.wallpaper_engine().list_workspaces();
        for (qsizetype index = 0; index < workspaces.size() && index < kPrewarmWorkspaces; ++index) {
            const QString path = prewarm_file_of(workspaces[index]);
            if (path.isEmpty())
                continue;
            const std::optional<PictureKey> key = picture_key(path, w, h);
            if (key && !tables.holds(*key))
                tasks << *key;
        }
    });
    if (!listed || tasks.isEmpty())
        return;
    // The worker shares the tables, never the canvas: it stores images and
    // the paint turns them into pixmaps on the GUI thread.
    std::shared_ptr<WallpaperPictureTables> pictures = m_pictures;
    std::shared_ptr<std::atomic_bool> stop = m_stop_threads;
    m_prewarm_thread.reset(QThread::create([pictures, stop, tasks] {
        for (const PictureKey &key : tasks) {
            if (stop->load())
                return;
            // A picture shared by several workspaces is decoded once.
            if (pictures->holds(key))
                continue;
            const auto &[path, mtime, w, h] = key;
            const std::optional<QImage> image = load_cover_image(path, w, h);
            if (image && !image->isNull())
                pictures->put_waiting(key, compact_while_waiting(*image));
        }
    }));
    m_prewarm_thread->setObjectName(QStringLiteral("Kestrune-WallpaperPrewarm"));
    m_prewarm_thread->start(QThread::LowPriority);
}

// ---- threads at shut-down ---------------------------------------------------

bool CanvasWallpaper::wait_for_threads(int timeout_ms)
{
    const QDeadlineTimer deadline(timeout_ms);
    if (m_prewarm_thread && !m_prewarm_thread->wait(deadline))
        return false;
    for (const std::unique_ptr<QThread> &thread : m_fetch_threads) {
        if (!thread->wait(deadline))
            return false;
    }
    return !m_decoder || m_decoder->wait_idle(int(deadline.remainingTime()));
}

void CanvasWallpaper::stop_threads()
{
    // The pre-warm stops before its next picture, the paint's decode after
    // the picture it decodes; a fetch ends within its download time-out.
    // None may outlive the canvas.
    m_stop_threads->store(true);
    if (m_decoder)
        m_decoder->stop();
    // Its result will not come: a paint of a canvas shown again asks anew.
    m_decode_requested.reset();
    if (m_prewarm_thread) {
        m_prewarm_thread->wait();
        m_prewarm_thread.reset();
    }
    for (const std::unique_ptr<QThread> &thread : m_fetch_threads)
        thread->wait();
    m_fetch_threads.clear();
    // Later requests (a canvas shown again) run with a fresh flag.
    m_stop_threads = std::make_shared<std::atomic_bool>(false);
}

// ---- decoded pictures and the decode worker ---------------------------------

WallpaperPictureTables &CanvasWallpaper::pictures()
{
    if (!m_pictures) {
        m_pictures = std::make_shared<WallpaperPictureTables>();
        // The pre-warmed pictures of the other workspaces wait on disk: a
        // few megabytes each, for as long as their workspace is not shown.
        m_pictures->set_spill_parent(spill_parent());
    }
    return *m_pictures;
}

QList<PictureKey> CanvasWallpaper::cache_keys() const
{
    return m_pictures ? m_pictures->cached_keys() : QList<PictureKey>();
}

QList<PictureKey> CanvasWallpaper::prewarmed_keys() const
{
    return m_pictures ? m_pictures->prewarmed_keys() : QList<PictureKey>();
}

WallpaperDecoder &CanvasWallpaper::decoder()
{
    if (!m_decoder) {
        m_decoder = std::make_shared<WallpaperDecoder>(&load_cover_image);
        // Emitted on the worker's thread, so delivered queued to the GUI
        // one; dropped with the canvas if it is gone by then.
        QObject::connect(m_decoder.get(), &WallpaperDecoder::decoded, &m_widget,
                         core::guard_entry(lcCanvas(), "wallpaper decoded",
                                           [canvas = &m_canvas](const QString &path, double mtime, int w, int h,
                                                                const QImage &image) {
                                               canvas->_on_wallpaper_decoded(PictureKey{path, mtime, w, h}, image);
                                           }));
    }
    return *m_decoder;
}

void CanvasWallpaper::set_decode_loader(ImageLoader loader)
{
    decoder().set_loader(loader ? std::move(loader) : ImageLoader(&load_cover_image));
}

void CanvasWallpaper::request_decode(const PictureKey &key)
{
    // Paints come far more often than results: ask once per picture.
    if (m_decode_requested == key)
        return;
    m_decode_requested = key;
    ++m_decodes_requested;
    decoder().request(key);
}

bool CanvasWallpaper::wait_for_decode(int timeout_ms)
{
    return !m_decoder || m_decoder->wait_idle(timeout_ms);
}

bool CanvasWallpaper::take_decoded(const PictureKey &key, const QImage &image)
{
    if (m_decode_requested == key)
        m_decode_requested.reset();
    if (image.isNull()) {
        // The colour stays; a paint asks again only once the file changed
        // (its modification time is part of the key).
        m_failed_decodes.insert(key);
        return false;
    }
    // Kept even when the canvas wants another picture by now (another
    // workspace or size): the paint takes it only under its own key.
    pictures().put_prewarmed(key, image);
    return true;
}

} // namespace kestrune::ui::desktop
