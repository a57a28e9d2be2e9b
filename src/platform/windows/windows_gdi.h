#pragma once

// Between the Windows shell's icon sources and Qt images: a bitmap handle
// becomes a QImage with its alpha channel kept, and icon and bitmap handles
// are released once converted. The system calls go through
// native/gdi.h; every decision here is portable and tested on stand-ins.

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace kestrune::platform::windows {

// Deletes a GDI object (DeleteObject); 0 is no handle and is left alone.
void _delete_gdi_object(std::uintptr_t handle);
// Destroys an icon handle (DestroyIcon); 0 is no handle and is left alone.
void _destroy_hicon(std::uintptr_t handle);

// The image of a bitmap handle. The handle stays the caller's to delete. A
// 32-bit bitmap keeps its alpha, straight or premultiplied as its pixels
// show; anything else, and every failure, goes to Qt's own conversion. An
// empty handle gives a null image without a system call.
QImage _hbitmap_to_qimage(std::uintptr_t hbmp_val);

// The alpha format of `pixel_count` pixels stored as B, G, R, A bytes:
// absent when every alpha byte is 0 (the bitmap carries no alpha at all);
// straight ARGB32 as soon as a partly transparent pixel has a colour byte
// above its alpha, which premultiplied data cannot hold; premultiplied when
// partial alpha was seen without such a pixel; else ARGB32.
std::optional<QImage::Format> _choose_alpha_format(const unsigned char *bgra, std::size_t pixel_count);

} // namespace kestrune::platform::windows
