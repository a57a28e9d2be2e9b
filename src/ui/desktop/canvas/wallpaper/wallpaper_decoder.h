#pragma once

// Decodes the canvas's wallpaper pictures on a thread of its own. A large
// picture takes hundreds of milliseconds to decode, far more than a frame,
// so the paint asks for it here, paints without it and takes the result on
// a later paint.

#include "ui/desktop/canvas/wallpaper/canvas_wallpaper.h"

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QWaitCondition>

#include <functional>
#include <memory>
#include <optional>

class QThread;

namespace kestrune::ui::desktop {

class WallpaperDecoder : public QObject
{
    Q_OBJECT

public:
    // Turns (file, width, height) into a canvas-sized image; runs on the
    // decoder's thread and must touch no widget and no pixmap.
    using Loader = std::function<std::optional<QImage>(const QString &path, int w, int h)>;

    explicit WallpaperDecoder(Loader loader, QObject *parent = nullptr);
    ~WallpaperDecoder() override;

    // Asks for the picture of `key`. At most one picture decodes and at most
    // one waits: a newer request takes the waiting one's place, since only
    // the picture wanted last matters; asking for the one that decodes now
    // drops the waiting one. The thread starts on the first request.
    void request(const PictureKey &key);
    // Used by decodes that start from now on.
    void set_loader(Loader loader);
    // Drops the waiting request, lets a running decode end without sending
    // its result and joins the thread; the thread is asked to stop
    // (QThread::isInterruptionRequested) for a loader that can end early.
    // A later request starts it again.
    void stop();
    // Whether a picture decodes or waits.
    bool busy() const;
    // Waits until nothing decodes or waits, the last result already sent;
    // false when still busy after `timeout_ms`.
    bool wait_idle(int timeout_ms) const;

Q_SIGNALS:
    // Sent from the decoder's thread, so a receiver on another thread gets
    // it queued. `image` is null when the file gave no picture.
    void decoded(const QString &path, double mtime, int w, int h, const QImage &image);

private:
    void run();

    mutable QMutex m_mutex;
    mutable QWaitCondition m_changed;
    Loader m_loader;
    std::optional<PictureKey> m_waiting;
    std::optional<PictureKey> m_running;
    bool m_stopping = false;
    std::unique_ptr<QThread> m_thread;
};

} // namespace kestrune::ui::desktop
