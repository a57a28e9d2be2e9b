#pragma once

// Icon sources the platform object takes from outside the core library.
// The object lives in kestrune_core, which has no widgets and no SVG
// renderer: the file icon provider with the widget style's fallbacks and the
// icon set's glyphs belong to the UI library, which installs them at start.
// Tests install their own.

#include <QIcon>
#include <QString>

#include <functional>
#include <memory>

class QAbstractFileIconProvider;

namespace kestrune::platform {

// Makes the file icon provider of each new platform object.
using FileIconProviderFactory = std::function<std::unique_ptr<QAbstractFileIconProvider>()>;
// Draws the icon set's glyph `name` in `color` ("#RRGGBB") at `size` pixels;
// may throw when drawing fails.
using GlyphIconProvider = std::function<QIcon(const QString &name, const QString &color, int size)>;

// An empty factory restores the default: Qt's theme-based provider, which
// answers null icons while no QGuiApplication exists.
void set_file_icon_provider_factory(FileIconProviderFactory factory);
std::unique_ptr<QAbstractFileIconProvider> make_file_icon_provider();

// Empty (the default) means no glyph can be drawn.
void set_glyph_icon_provider(GlyphIconProvider provider);
GlyphIconProvider glyph_icon_provider();

} // namespace kestrune::platform
