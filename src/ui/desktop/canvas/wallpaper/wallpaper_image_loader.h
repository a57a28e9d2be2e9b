#pragma once

// Decodes a picture file into an image that covers a canvas of a given size,
// cut at the centre. Touches no widget and no pixmap, so the paint and the
// pre-warm worker both use it; safe on any thread.

#include <QImage>

#include <optional>

class QString;

namespace kestrune::ui::desktop {

// The picture at `path` scaled to cover w x h and cut to exactly w x h at its
// centre. A picture larger than the cover size is decoded at that size by
// the reader; a smaller one is decoded at its own size and scaled smoothly.
// No value for an empty path, a side of 0 or less, or a picture that cannot
// be read; a picture whose decode would pass the allocation limit (its
// reduced size for a format that scales while decoding, its whole size for
// any other) or a side of 16 384 is refused before any pixel is read.
std::optional<QImage> load_cover_image(const QString &path, int w, int h);

// The size a picture of `source` pixels is asked to decode at to cover
// w x h: each side scaled by the larger ratio, rounded half to even, never
// below the target side.
QSize cover_decode_size(const QSize &source, int w, int h);

// The decoded picture made to cover exactly w x h: scaled smoothly when it
// is smaller than the target on a side, or off by more than 2 pixels on both
// sides; then cut at its centre (offsets rounded down).
QImage cover_cut_image(QImage image, int w, int h);

// How many pictures load_cover_image has started to decode in this process
// (the pre-warm must not decode a shared picture twice).
int cover_decodes_started();

} // namespace kestrune::ui::desktop
