#include "platform/windows/windows_gdi.h"

#include "platform/native/shell/gdi.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <vector>

namespace kestrune::platform::windows {

namespace {

// Far above any icon the shell hands out; a bitmap record claiming more is
// treated as broken rather than allocated.
constexpr std::size_t kMaxBitmapBytes = std::size_t(256) << 20;

struct ScreenDc
{
    native::GdiApi &gdi;
    native::Handle dc;
    ~ScreenDc()
    {
        if (dc)
            gdi.release_dc(0, dc);
    }
};

// Steps that read the bitmap's own pixels; absent sends the caller to Qt's
// own conversion.
std::optional<QImage> convert_32bit(native::GdiApi &gdi, native::Handle handle)
{
    native::BitmapRecord record;
    if (gdi.get_object(handle, &record) == 0)
        return std::nullopt;
    const std::int64_t width = record.bmWidth;
    const std::int64_t height = std::abs(std::int64_t(record.bmHeight));
    if (width <= 0 || height <= 0 || record.bmBitsPixel != 32)
        return std::nullopt;
    const std::size_t pixel_count = std::size_t(width) * std::size_t(height);
    if (pixel_count > kMaxBitmapBytes / 4)
        return std::nullopt;

    native::BitmapInfoHeader request;
    request.biSize = sizeof(native::BitmapInfoHeader);
    request.biWidth = std::int32_t(width);
    request.biHeight = -std::int32_t(height); // top-down rows
    request.biPlanes = 1;
    request.biBitCount = 32;
    request.biCompression = native::kBI_RGB;
    std::vector<unsigned char> buffer(pixel_count * 4, 0);

    int lines = 0;
    {
        const ScreenDc screen{gdi, gdi.get_dc(0)};
        lines = gdi.get_dib_bits(screen.dc, handle, 0, unsigned(height), buffer.data(), &request,
                                 native::kDIB_RGB_COLORS);
    }
    if (lines <= 0)
        return std::nullopt;

    const std::optional<QImage::Format> format = _choose_alpha_format(buffer.data(), pixel_count);
    if (!format)
        return std::nullopt;
    // copy(): the image must own its pixels once the buffer is gone.
    return QImage(buffer.data(), int(width), int(height), int(width * 4), *format).copy();
}

} // namespace

// The release helpers report nothing: their owners call them once per
// handle on every path, also on error paths, so they must not throw.
void _delete_gdi_object(std::uintptr_t handle)
{
    if (!handle)
        return;
    try {
        native::gdi_api()->delete_object(handle);
    } catch (const std::exception &) {
    }
}

void _destroy_hicon(std::uintptr_t handle)
{
    if (!handle)
        return;
    try {
        native::gdi_api()->destroy_icon(handle);
    } catch (const std::exception &) {
    }
}

std::optional<QImage::Format> _choose_alpha_format(const unsigned char *bgra, std::size_t pixel_count)
{
    const unsigned char *end = bgra + pixel_count * 4;
    bool any_alpha = false;
    for (const unsigned char *pixel = bgra; pixel != end && !any_alpha; pixel += 4)
        any_alpha = pixel[3] != 0;
    if (!any_alpha)
        return std::nullopt;

    bool partial_seen = false;
    for (const unsigned char *pixel = bgra; pixel != end; pixel += 4) {
        const unsigned char alpha = pixel[3];
        if (alpha == 0 || alpha == 255)
            continue;
        partial_seen = true;
        if (std::max({pixel[0], pixel[1], pixel[2]}) > alpha)
            return QImage::Format_ARGB32;
    }
    return partial_seen ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32;
}

QImage _hbitmap_to_qimage(std::uintptr_t hbmp_val)
{
    if (!hbmp_val)
        return {};
    const auto gdi = native::gdi_api();
    try {
        if (std::optional<QImage> image = convert_32bit(*gdi, hbmp_val))
            return *image;
    } catch (const std::exception &) {
        // Unreachable function, failed allocation, invalid handle: the
        // conversion quietly falls back to Qt's own.
    }
    try {
        return gdi->image_from_hbitmap(hbmp_val);
    } catch (const std::exception &) {
        return {};
    }
}

} // namespace kestrune::platform::windows
