#include "platform/native/shell/gdi_standin.h"

#include "platform/native/shell/shell_links.h"

#include <algorithm>
#include <cstring>
#include <cstdlib>

namespace kestrune::platform::native {

namespace {

constexpr Handle kScreenDc = 0x5C0EE4;

// The whole bitmap, top row first, as Qt's own conversion would give it:
// colour kept, alpha dropped.
QImage opaque_copy(const StandInBitmap &bitmap)
{
    const int height = std::abs(bitmap.height);
    if (bitmap.width <= 0 || height <= 0)
        return {};
    if (qint64(bitmap.width) * height > 4096 * 4096)
        return {};
    QImage image(bitmap.width, height, QImage::Format_RGB32);
    const qsizetype row_bytes = qsizetype(bitmap.width) * 4;
    for (int row = 0; row < height; ++row) {
        const int stored = bitmap.height > 0 ? height - 1 - row : row;
        if (bitmap.bits_pixel == 32 && bitmap.bits.size() >= (stored + 1) * row_bytes)
            std::memcpy(image.scanLine(row), bitmap.bits.constData() + stored * row_bytes, row_bytes);
        else
            std::memset(image.scanLine(row), 0x80, row_bytes);
    }
    return image;
}

} // namespace

Handle StandInGdiApi::issue()
{
    return m_next += 0x10;
}

void StandInGdiApi::count_call()
{
    ++m_calls;
    if (m_unreachable)
        throw NativeError("gdi32 cannot be reached");
}

Handle StandInGdiApi::add_bitmap(const StandInBitmap &bitmap)
{
    const std::lock_guard lock(m_mutex);
    const Handle handle = issue();
    m_bitmaps.insert(handle, bitmap);
    return handle;
}

Handle StandInGdiApi::add_icon(const QImage &image)
{
    const std::lock_guard lock(m_mutex);
    const Handle handle = issue();
    m_icons.insert(handle, image);
    return handle;
}

QList<Handle> StandInGdiApi::live_handles() const
{
    const std::lock_guard lock(m_mutex);
    QList<Handle> live = m_bitmaps.keys() + m_icons.keys();
    std::sort(live.begin(), live.end());
    return live;
}

QList<Handle> StandInGdiApi::deleted_objects() const
{
    const std::lock_guard lock(m_mutex);
    return m_deleted;
}

QList<Handle> StandInGdiApi::destroyed_icons() const
{
    const std::lock_guard lock(m_mutex);
    return m_destroyed;
}

QList<Handle> StandInGdiApi::qt_bitmap_conversions() const
{
    const std::lock_guard lock(m_mutex);
    return m_qtConversions;
}

int StandInGdiApi::calls() const
{
    const std::lock_guard lock(m_mutex);
    return m_calls;
}

int StandInGdiApi::dcs_taken() const
{
    const std::lock_guard lock(m_mutex);
    return m_dcsTaken;
}

int StandInGdiApi::dcs_released() const
{
    const std::lock_guard lock(m_mutex);
    return m_dcsReleased;
}

void StandInGdiApi::set_screen_dc_available(bool available)
{
    const std::lock_guard lock(m_mutex);
    m_dcAvailable = available;
}

void StandInGdiApi::set_dib_line_limit(std::optional<int> lines)
{
    const std::lock_guard lock(m_mutex);
    m_lineLimit = lines;
}

void StandInGdiApi::set_unreachable(bool unreachable)
{
    const std::lock_guard lock(m_mutex);
    m_unreachable = unreachable;
}

int StandInGdiApi::get_object(Handle object, BitmapRecord *record)
{
    const std::lock_guard lock(m_mutex);
    count_call();
    const auto it = m_bitmaps.constFind(object);
    if (it == m_bitmaps.constEnd() || !record)
        return 0;
    *record = BitmapRecord{};
    record->bmWidth = it->width;
    record->bmHeight = it->height;
    record->bmWidthBytes = it->width * it->bits_pixel / 8;
    record->bmPlanes = 1;
    record->bmBitsPixel = it->bits_pixel;
    return int(sizeof(BitmapRecord));
}

Handle StandInGdiApi::get_dc(Handle window)
{
    const std::lock_guard lock(m_mutex);
    count_call();
    if (window != 0 || !m_dcAvailable)
        return 0;
    ++m_dcsTaken;
    return kScreenDc;
}

int StandInGdiApi::release_dc(Handle window, Handle dc)
{
    const std::lock_guard lock(m_mutex);
    count_call();
    if (window != 0 || dc != kScreenDc)
        return 0;
    ++m_dcsReleased;
    return 1;
}

int StandInGdiApi::get_dib_bits(Handle, Handle bitmap, unsigned start_line, unsigned line_count, void *bits,
                                BitmapInfoHeader *info, unsigned usage)
{
    const std::lock_guard lock(m_mutex);
    count_call();
    const auto it = m_bitmaps.constFind(bitmap);
    if (it == m_bitmaps.constEnd() || !bits || !info || usage != kDIB_RGB_COLORS)
        return 0;
    // Only the request this stand-in understands: 32-bit BI_RGB rows of the
    // bitmap's own width, no colour table.
    if (info->biSize != sizeof(BitmapInfoHeader) || info->biPlanes != 1 || info->biBitCount != 32
        || info->biCompression != kBI_RGB || info->biWidth != it->width || it->bits_pixel != 32)
        return 0;
    const int height = std::abs(it->height);
    if (std::abs(info->biHeight) != height || start_line >= unsigned(height))
        return 0;
    int lines = int(std::min<unsigned>(line_count, unsigned(height) - start_line));
    if (m_lineLimit)
        lines = std::min(lines, *m_lineLimit);
    const qsizetype row_bytes = qsizetype(it->width) * 4;
    auto *out = static_cast<unsigned char *>(bits);
    for (int i = 0; i < lines; ++i) {
        // Logical rows count from the top; the request names its own order.
        const int logical = info->biHeight < 0 ? int(start_line) + i : height - 1 - int(start_line) - i;
        const int stored = it->height > 0 ? height - 1 - logical : logical;
        if (it->bits.size() >= (stored + 1) * row_bytes)
            std::memcpy(out + i * row_bytes, it->bits.constData() + stored * row_bytes, row_bytes);
    }
    return lines;
}

bool StandInGdiApi::delete_object(Handle object)
{
    const std::lock_guard lock(m_mutex);
    count_call();
    m_deleted.append(object);
    return m_bitmaps.remove(object) > 0;
}

bool StandInGdiApi::destroy_icon(Handle icon)
{
    const std::lock_guard lock(m_mutex);
    count_call();
    m_destroyed.append(icon);
    return m_icons.remove(icon) > 0;
}

QImage StandInGdiApi::image_from_hbitmap(Handle bitmap)
{
    const std::lock_guard lock(m_mutex);
    count_call();
    m_qtConversions.append(bitmap);
    const auto it = m_bitmaps.constFind(bitmap);
    return it == m_bitmaps.constEnd() ? QImage() : opaque_copy(*it);
}

QImage StandInGdiApi::image_from_hicon(Handle icon)
{
    const std::lock_guard lock(m_mutex);
    count_call();
    return m_icons.value(icon);
}

} // namespace kestrune::platform::native
