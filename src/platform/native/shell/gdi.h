#pragma once

// The gdi32 and user32 calls that turn Windows bitmaps and icons into
// images, as one small interface. Handles are pointer-sized integers and are
// passed whole, so a 64-bit handle is never cut. The program is built on
// Linux, where these calls do not exist: the default implementation answers
// "nothing there", and an in-process stand-in (gdi_standin.h) lets the
// Windows conversion logic run in tests.

#include <QImage>

#include <cstdint>
#include <memory>

namespace kestrune::platform::native {

// A Win32 handle (HBITMAP, HICON, HDC, HWND, HANDLE); 0 is no handle.
using Handle = std::uintptr_t;

// The BITMAP record GetObjectW fills, with the published field widths.
struct BitmapRecord
{
    std::int32_t bmType = 0;
    std::int32_t bmWidth = 0;
    std::int32_t bmHeight = 0; // negative for a top-down bitmap
    std::int32_t bmWidthBytes = 0;
    std::uint16_t bmPlanes = 0;
    std::uint16_t bmBitsPixel = 0;
    void *bmBits = nullptr;
};

// The BITMAPINFOHEADER record given to GetDIBits, without a colour table.
struct BitmapInfoHeader
{
    std::uint32_t biSize = 40;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0; // negative asks for rows top-down
    std::uint16_t biPlanes = 0;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = 0;
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};

inline constexpr std::uint32_t kBI_RGB = 0;
inline constexpr unsigned kDIB_RGB_COLORS = 0;

class GdiApi
{
public:
    virtual ~GdiApi() = default;

    // GetObjectW for a bitmap: the number of bytes stored in `record`, 0
    // when the handle is no bitmap.
    virtual int get_object(Handle object, BitmapRecord *record) = 0;
    // GetDC / ReleaseDC; window 0 is the whole screen.
    virtual Handle get_dc(Handle window) = 0;
    virtual int release_dc(Handle window, Handle dc) = 0;
    // GetDIBits: the number of lines copied into `bits`, 0 on failure.
    virtual int get_dib_bits(Handle dc, Handle bitmap, unsigned start_line, unsigned line_count, void *bits,
                             BitmapInfoHeader *info, unsigned usage) = 0;
    // DeleteObject / DestroyIcon.
    virtual bool delete_object(Handle object) = 0;
    virtual bool destroy_icon(Handle icon) = 0;
    // Qt's own conversions, QImage::fromHBITMAP and QImage::fromHICON (Qt
    // for Windows only); a null image when they fail.
    virtual QImage image_from_hbitmap(Handle bitmap) = 0;
    virtual QImage image_from_hicon(Handle icon) = 0;
};

// The implementation in use; nullptr restores the default one for this
// desktop, which has no GDI objects. Safe to call from any thread.
std::shared_ptr<GdiApi> gdi_api();
void set_gdi_api(std::shared_ptr<GdiApi> api);

} // namespace kestrune::platform::native
