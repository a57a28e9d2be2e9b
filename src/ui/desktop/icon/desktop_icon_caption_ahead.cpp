#include "ui/desktop/icon/desktop_icon_caption_ahead.h"

#include "base/entry_guard.h"

#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QPainter>
#include <QThreadPool>

namespace kestrune::ui::desktop {

namespace {

Q_LOGGING_CATEGORY(lcCaptionAhead, "kestrune.ui.desktop.icon.caption")

// Captions laid out ahead on a worker, waiting for the GUI thread to ask.
// Only names of icons about to be painted come here, and each is taken
// once; the bound only catches names whose icons were never painted.
constexpr qsizetype kPrelaidBound = 4096;

// A caption's picture in the plain look, drawn ahead at a pixel ratio.
struct PrelaidPicture
{
    QSize size;
    qreal ratio = 1.0;
    QImage image;
};

struct PrelaidCaptions
{
    QMutex mutex;
    QHash<QString, IconCaption> made;
    // By caption text; what one rebuild's icons did not take goes with the
    // next rebuild's request.
    QHash<QString, PrelaidPicture> pictures;
};

PrelaidCaptions &prelaid()
{
    static PrelaidCaptions instance;
    return instance;
}

} // namespace

void prelay_captions(QThreadPool &pool, const QStringList &names, qreal ratio)
{
    QStringList due;
    for (const QString &name : names) {
        if (!caption_kept(name))
            due << name;
    }
    if (due.isEmpty())
        return;
    {
        PrelaidCaptions &ahead = prelaid();
        const QMutexLocker lock(&ahead.mutex);
        if (ahead.made.size() >= kPrelaidBound)
            ahead.made.clear();
        ahead.pictures.clear();
    }
    pool.start([due = std::move(due), ratio] {
        core::guarded(lcCaptionAhead(), "captions ahead", [&due, ratio] {
            for (const QString &name : due) {
                IconCaption caption = laid_out_caption(name);
                QImage image = plain_caption_image(caption.text, caption.normal, ratio);
                PrelaidCaptions &ahead = prelaid();
                const QMutexLocker lock(&ahead.mutex);
                ahead.pictures.insert(caption.text, PrelaidPicture{caption.normal, ratio, std::move(image)});
                ahead.made.insert(name, std::move(caption));
            }
        });
    });
}

std::optional<QImage> take_prelaid_caption_picture(const QString &text, const QSize &size, qreal ratio)
{
    PrelaidCaptions &ahead = prelaid();
    const QMutexLocker lock(&ahead.mutex);
    const auto found = ahead.pictures.find(text);
    if (found == ahead.pictures.end() || found->size != size || found->ratio != ratio)
        return std::nullopt;
    QImage image = std::move(found->image);
    ahead.pictures.erase(found);
    return image;
}

QImage plain_caption_image(const QString &text, const QSize &size, qreal ratio)
{
    if (size.isEmpty())
        return QImage();
    // The format a transparent-filled pixmap of the raster platforms holds.
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        paint_caption(painter, size, text, false, true);
    }
    return image;
}

qsizetype _prelaid_caption_count()
{
    PrelaidCaptions &ahead = prelaid();
    const QMutexLocker lock(&ahead.mutex);
    return ahead.made.size();
}

std::optional<IconCaption> take_prelaid_caption(const QString &name)
{
    PrelaidCaptions &ahead = prelaid();
    const QMutexLocker lock(&ahead.mutex);
    const auto found = ahead.made.constFind(name);
    if (found == ahead.made.cend())
        return std::nullopt;
    IconCaption caption = *found;
    ahead.made.erase(found);
    return caption;
}

} // namespace kestrune::ui::desktop
