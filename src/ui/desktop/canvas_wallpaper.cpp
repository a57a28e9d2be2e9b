// Wallpaper resolution: catalog pictures found on disk or fetched, and the
// pre-warm of the first workspaces' pictures.

#include "ui/desktop/canvas.h"

#include "core/engine.h"
#include "core/entry_guard.h"
#include "core/netpath.h"
#include "core/wallpaper_resolve.h"
#include "ui/desktop/canvas_wallpaper.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

using namespace kestrune;

namespace kestrune::ui::desktop {

bool is_image(const core::Workspace &workspace)
{
    return workspace.wallpaper_type.compare(QLatin1String("IMAGE"), Qt::CaseInsensitive) == 0;
}

// Dividing by 1000.0 rather than 1000 keeps the milliseconds: 1500 ms gives 1.5, so two saves
// within one second can still yield different keys.
double modified_seconds(const QString &path)
{
    return QFileInfo(path).lastModified().toMSecsSinceEpoch() / 1000.0;
}

} // namespace kestrune::ui::desktop

using kestrune::ui::desktop::is_image;
using kestrune::ui::desktop::modified_seconds;

namespace {

constexpr int kPrewarmWorkspaces = 8;
// A canvas with a side of 100 or less is not pre-warmed; pictures scaled to that size would not
// match the keys of a larger one.
constexpr int kPrewarmMinSide = 100;

// Counts from its first call and does not follow changes to the system date, so only comparisons
// between its own values mean anything.
double monotonic_seconds()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return clock.nsecsElapsed() / 1e9;
}

} // namespace

// The map is keyed by the trimmed value, the same key active_wallpaper_file() uses. Painting only
// reads that map, so a picture is shown only after its path has been entered.
QString KestruneCanvas::_resolve_or_fetch_wallpaper(qint64 ws_id, const QString &wallpaper_value)
{
    Q_UNUSED(ws_id);
    const QString value = wallpaper_value.trimmed();
    if (value.isEmpty() || core::is_network_path(value))
        return QString();
    if (const auto known = m_resolved_wallpaper_paths.constFind(value); known != m_resolved_wallpaper_paths.cend())
        return *known;
    QString path;
    // If the lookup yields nothing, path stays empty and nothing is stored, so a later call looks
    // again.
    core::guarded(lcCanvas(), "wallpaper resolve", [&] { path = core::resolve_wallpaper_file(value); });
    // Fetching a missing built-in picture arrives with the wallpaper
    // download; until then an absent picture paints the colour.
    if (!path.isEmpty())
        m_resolved_wallpaper_paths.insert(value, path);
    return path;
}

void KestruneCanvas::_on_wallpaper_resolved(qint64 ws_id, const QString &fname, const QString &resolved_path)
{
    m_pending_wallpaper_fetches.remove(fname);
    if (resolved_path.isEmpty() || !QFileInfo::exists(resolved_path)) {
        // With the clock at 40 and a cooldown of 30, the stored time is 70.
        m_failed_wallpaper_retry_after.insert(fname, monotonic_seconds() + m_wallpaper_retry_cooldown_sec);
        return;
    }
    m_failed_wallpaper_retry_after.remove(fname);
    m_engine->update_workspace_wallpaper(ws_id, QStringLiteral("IMAGE"), resolved_path);
    // The path is entered as its own key because it has just become the workspace's wallpaper
    // value, and painting looks that value up here.
    m_resolved_wallpaper_paths.insert(resolved_path, resolved_path);
    if (m_active_workspace.id && *m_active_workspace.id == ws_id) {
        if (auto workspace = m_engine->get_workspace(ws_id))
            m_active_workspace = *workspace;
    }
    m_cached_pixmap = QPixmap();
    update();
}

void KestruneCanvas::_prewarm_workspace_wallpapers_async()
{
    if (width() <= kPrewarmMinSide || height() <= kPrewarmMinSide)
        return;
    // The thread object outlives its run, so further calls do nothing until
    // stop_wallpaper_threads() resets it.
    if (m_prewarm_thread)
        return;
    // Resolving is a stat per workspace, bounded by the eight; the decoding
    // runs on the pre-warm thread, whose images come back queued.
    QStringList paths;
    const QList<core::Workspace> workspaces = m_engine->list_workspaces();
    for (qsizetype index = 0; index < workspaces.size() && index < kPrewarmWorkspaces; ++index) {
        const core::Workspace &workspace = workspaces[index];
        if (!is_image(workspace) || !workspace.id)
            continue;
        const QString path = _resolve_or_fetch_wallpaper(*workspace.id, workspace.wallpaper_value);
        // Workspaces that share a picture cause one decode.
        if (!path.isEmpty() && !paths.contains(path))
            paths << path;
    }
    if (paths.isEmpty())
        return;
    // The worker keeps its own reference to the flag: stop_wallpaper_threads() sets this one and
    // later puts a fresh one in the member.
    const std::shared_ptr<std::atomic_bool> stop = m_stop_wallpaper_threads;
    const int w = width(), h = height();
    m_prewarm_thread.reset(QThread::create([this, stop, paths, w, h] {
        for (const QString &path : paths) {
            if (*stop)
                return;
            // Read before decoding, so a file replaced meanwhile has a newer time than the key and
            // the old picture is not matched.
            const double mtime = modified_seconds(path);
            const std::optional<QImage> image = _load_scaled_wallpaper_image(path, w, h);
            if (!image || *stop)
                continue;
            // The map is changed on the canvas's thread, not here, so it needs no lock. A QImage
            // is passed because turning it into a QPixmap belongs on the GUI thread.
            QMetaObject::invokeMethod(this,
                                      core::guard_entry(lcCanvas(), "wallpaper pre-warmed",
                                                        [this, key = WallpaperKey{path, mtime, w, h}, image = *image] {
                                                            m_prewarmed_wallpaper_images[key] = image;
                                                        }),
                                      Qt::QueuedConnection);
        }
    }));
    m_prewarm_thread->setObjectName(QStringLiteral("Kestrune-WallpaperPrewarm"));
    m_prewarm_thread->start(QThread::LowPriority);
}

// ---- switching and loading -------------------------------------------------
