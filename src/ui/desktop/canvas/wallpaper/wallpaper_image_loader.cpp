#include "ui/desktop/canvas/wallpaper/wallpaper_image_loader.h"

#include "base/textnum.h"
#include "core/net/wallpaper_guards.h"

#include <QImageReader>
#include <QString>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <utility>

namespace kestrune::ui::desktop {
namespace {

constexpr qint64 kBytesPerPixel = 4;
// A decoded image may differ from the canvas by this much on each side and
// still be cut rather than scaled again.
constexpr int kCutTolerance = 2;

std::atomic<int> g_decodes_started{0};

// The reader's limit is process-wide. Keep any stricter limit another part
// chose; never lift it (0 would mean no limit at all).
void limit_image_allocations()
{
    static const bool applied = [] {
        const int current = QImageReader::allocationLimit();
        if (current == 0 || current > core::IMAGE_ALLOCATION_LIMIT_MIB)
            QImageReader::setAllocationLimit(core::IMAGE_ALLOCATION_LIMIT_MIB);
        return true;
    }();
    Q_UNUSED(applied);
}

// Stored wallpaper paths can come from imported files and backups: a small
// file may announce enormous dimensions. What counts is what the decode
// allocates, `decoded`: the reduced size for a format that scales while
// decoding (JPEG, PNG), the whole picture for any other.
bool declares_too_much(const QSize &source, const QSize &decoded)
{
    if (source.width() > core::IMAGE_MAX_SIDE_PIXELS || source.height() > core::IMAGE_MAX_SIDE_PIXELS)
        return true;
    const qint64 bytes = qint64(decoded.width()) * qint64(decoded.height()) * kBytesPerPixel;
    return bytes > qint64(QImageReader::allocationLimit()) * 1024 * 1024;
}

bool needs_rescale(const QImage &image, int w, int h)
{
    if (image.width() < w || image.height() < h)
        return true;
    return std::abs(image.width() - w) > kCutTolerance && std::abs(image.height() - h) > kCutTolerance;
}

QImage cut_centre(const QImage &image, int w, int h)
{
    if (image.width() <= w && image.height() <= h)
        return image;
    const int left = std::max<long long>(0, textnum::floor_div(image.width() - w, 2));
    const int top = std::max<long long>(0, textnum::floor_div(image.height() - h, 2));
    return image.copy(left, top, std::min(w, image.width()), std::min(h, image.height()));
}

std::optional<QImage> load(const QString &path, int w, int h)
{
    limit_image_allocations();
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize source = reader.size();
    if (source.isValid() && source.width() > 0 && source.height() > 0) {
        const QSize target = cover_decode_size(source, w, h);
        const bool reduces = target.width() < source.width() || target.height() < source.height();
        const bool scales = reduces && reader.supportsOption(QImageIOHandler::ScaledSize);
        if (declares_too_much(source, scales ? target : source))
            return std::nullopt;
        if (reduces)
            reader.setScaledSize(target);
    }
    ++g_decodes_started;
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    image = cover_cut_image(std::move(image), w, h);
    if (image.isNull())
        return std::nullopt;
    return image;
}

// Scaled whole, a long strip covers the canvas at many times its area (a
// 16000x100 strip on 1440x900 would make 144000x900 pixels). Past twice the
// canvas's area only the part the canvas shows is scaled, with a pixel to
// spare on each side for the filter.
QImage frame_part(const QImage &image, int w, int h)
{
    const double scale = std::max(double(w) / image.width(), double(h) / image.height());
    const double covered = double(image.width()) * image.height() * scale * scale;
    if (covered <= 2.0 * double(w) * double(h))
        return image;
    const int part_w = std::min<int>(image.width(), int(std::ceil(w / scale)) + 2);
    const int part_h = std::min<int>(image.height(), int(std::ceil(h / scale)) + 2);
    return cut_centre(image, part_w, part_h);
}

} // namespace

QImage cover_cut_image(QImage image, int w, int h)
{
    if (needs_rescale(image, w, h))
        image = frame_part(image, w, h).scaled(w, h, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return cut_centre(image, w, h);
}

QSize cover_decode_size(const QSize &source, int w, int h)
{
    const double scale = std::max(double(w) / source.width(), double(h) / source.height());
    const long long width = textnum::round_half_even_to_int(source.width() * scale);
    const long long height = textnum::round_half_even_to_int(source.height() * scale);
    return QSize(int(std::max<long long>(w, width)), int(std::max<long long>(h, height)));
}

std::optional<QImage> load_cover_image(const QString &path, int w, int h)
{
    if (w <= 0 || h <= 0 || path.isEmpty())
        return std::nullopt;
    // Runs on the pre-warm worker too: whatever goes wrong means "no
    // picture", never an error leaving the thread or the paint.
    try {
        return load(path, w, h);
    } catch (const std::exception &) {
        return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

int cover_decodes_started()
{
    return g_decodes_started.load();
}

} // namespace kestrune::ui::desktop
