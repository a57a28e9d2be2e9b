#pragma once

// In-process stand-in for the GDI calls: a table of bitmap and icon handles
// made by the test. Bitmaps keep their rows in memory order (bottom-up when
// their height is positive, as GDI keeps them) and GetDIBits hands rows out
// in the order its request asks for, so a caller that asks wrongly sees
// flipped images. Handles are issued above 2^32 to show that none is cut to
// 32 bits. Every call is counted and every release recorded.

#include "platform/native/shell/gdi.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <mutex>
#include <optional>

namespace kestrune::platform::native {

struct StandInBitmap
{
    std::int32_t width = 0;
    std::int32_t height = 0; // positive: rows stored bottom-up
    std::uint16_t bits_pixel = 32;
    QByteArray bits;         // width * |height| * 4 bytes (B, G, R, A) at 32 bits
};

class StandInGdiApi final : public GdiApi
{
public:
    Handle add_bitmap(const StandInBitmap &bitmap);
    // An icon whose conversion gives `image` (a null image: the conversion fails).
    Handle add_icon(const QImage &image);

    // Handles made but neither deleted nor destroyed.
    QList<Handle> live_handles() const;
    QList<Handle> deleted_objects() const;
    QList<Handle> destroyed_icons() const;
    QList<Handle> qt_bitmap_conversions() const;
    int calls() const;
    int dcs_taken() const;
    int dcs_released() const;

    // GetDC answers no context.
    void set_screen_dc_available(bool available);
    // GetDIBits copies at most this many lines (absent: all asked for).
    void set_dib_line_limit(std::optional<int> lines);
    // Every call throws NativeError, as a function that cannot be reached.
    void set_unreachable(bool unreachable);

    int get_object(Handle object, BitmapRecord *record) override;
    Handle get_dc(Handle window) override;
    int release_dc(Handle window, Handle dc) override;
    int get_dib_bits(Handle dc, Handle bitmap, unsigned start_line, unsigned line_count, void *bits,
                     BitmapInfoHeader *info, unsigned usage) override;
    bool delete_object(Handle object) override;
    bool destroy_icon(Handle icon) override;
    QImage image_from_hbitmap(Handle bitmap) override;
    QImage image_from_hicon(Handle icon) override;

private:
    void count_call();
    Handle issue();

    mutable std::mutex m_mutex;
    Handle m_next = (Handle(1) << 32) + 0x10;
    QHash<Handle, StandInBitmap> m_bitmaps;
    QHash<Handle, QImage> m_icons;
    QList<Handle> m_deleted;
    QList<Handle> m_destroyed;
    QList<Handle> m_qtConversions;
    int m_calls = 0;
    int m_dcsTaken = 0;
    int m_dcsReleased = 0;
    bool m_dcAvailable = true;
    bool m_unreachable = false;
    std::optional<int> m_lineLimit;
};

} // namespace kestrune::platform::native
