#pragma once

// Canvas-sized pictures that wait on disk instead of in memory: the
// pre-warm decodes the pictures of workspaces not shown yet, and each would
// hold several megabytes for as long as its workspace is not switched to.
// Written as raw pixels, a picture comes back exactly as it went, in a
// read of its bytes and no decode.
//
// A file holds a short header (a tag, then width, height, pixel format,
// bytes per line and the size of the colour profile as 32-bit numbers), the
// profile and the lines. Its name is a digest of the picture's key, so a
// changed file or another canvas size has another name, and no part of a
// path the user chose ends up in a file name.

#include "ui/desktop/canvas/wallpaper/canvas_wallpaper.h"

#include <QImage>
#include <QString>

#include <optional>

namespace kestrune::ui::desktop {

// The folder below which the canvas's spill folders are made: the user's
// cache folder.
QString spill_parent();

// The name pattern of a spill folder below its parent (QTemporaryDir's).
QString spill_folder_template();

// Removes the spill folders a run that ended without its destructors (a
// kill, a crash) left below `parent`. Only while no other instance runs.
void remove_spill_leftovers(const QString &parent);

// The file name of `key`'s picture within a spill folder.
QString spilled_picture_name(const PictureKey &key);

// Whether `image` comes back whole from a file: no colour table, one pixel
// per device pixel.
bool can_spill(const QImage &image);

// Writes `image` (one can_spill takes) to `file`, which only its owner may
// read; the colour profile goes with the lines.
bool write_spilled_picture(const QString &file, const QImage &image);

// The picture in `file` when it holds one of `size`; nothing for a missing,
// short or foreign file.
std::optional<QImage> read_spilled_picture(const QString &file, const QSize &size);

} // namespace kestrune::ui::desktop
