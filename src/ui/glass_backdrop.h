#pragma once

// What lies behind a glass surface at the moment it is shown: the pixels
// under the surface, asked how light they are and turned into the softened
// image the glass body shows. Rectangles are in the surface's own logical
// coordinates, (0, 0) at its top-left corner.

#include <QImage>
#include <QPixmap>
#include <QString>

#include <map>
#include <memory>
#include <tuple>
#include <utility>

class QRect;
class QRectF;

namespace kestrune::core {
struct Workspace;
}

namespace kestrune::ui {

// What the glass reads of the canvas window: the workspace it shows and the
// wallpaper as it paints it. The glass finds the canvas among the top-level
// widgets by its class name and reaches it through this interface.
class CanvasGlassSource
{
public:
    virtual ~CanvasGlassSource() = default;
    // The workspace on show; null when the canvas shows none.
    virtual const core::Workspace *glass_active_workspace() const = 0;
    // The image wallpaper cover-fitted to the canvas; null before it loads.
    virtual QPixmap glass_cached_pixmap() const = 0;
    // The file that pixmap was made from; empty before.
    virtual QString glass_cached_pixmap_path() const = 0;
};

class Backdrop
{
public:
    // `raw` holds one pixel per logical pixel of the surface.
    explicit Backdrop(const QImage &raw);
    virtual ~Backdrop();

    Backdrop(const Backdrop &) = delete;
    Backdrop &operator=(const Backdrop &) = delete;

    // Unique for the life of the process. Caches key on it rather than on
    // the address, which a later backdrop may reuse.
    quint64 serial() const { return m_serial; }
    QSize size() const { return m_raw.size(); }

    // The softened image that fills the glass over `rect`, and the
    // luminance (0..1) that chose its light or dark recolouring.
    virtual std::pair<QImage, double> body(const QRectF &rect) const;
    // Whether the mean luminance under `rect` is above LIGHT_ABOVE; an area
    // outside the backdrop counts as dark.
    virtual bool is_light(const QRectF &rect) const;
    // A shadow-toned image of the whole backdrop, at its size.
    virtual QImage deep() const;

protected:
    virtual double _rect_lum(const QRectF &rect) const;

private:
    using Key = std::tuple<int, int, int, int>;
    QRect clipped(const QRectF &rect) const;
    static Key key_of(const QRect &rect);

    quint64 m_serial;
    QImage m_raw;
    mutable std::map<Key, double> m_lums;
    mutable std::map<Key, std::pair<QImage, double>> m_bodies;
    mutable QImage m_deep;
};

// The wallpaper under `global_rect` as the visible canvas window shows it;
// nothing when no canvas window is visible.
std::shared_ptr<Backdrop> desktop_backdrop(const QRect &global_rect);

// The screen under `global_rect`, only where the system lets the program
// capture the screen without asking (X11); nothing otherwise, without a
// screen, or when the grab is empty.
std::shared_ptr<Backdrop> screen_backdrop(const QRect &global_rect);

} // namespace kestrune::ui
