#pragma once

// What lies behind a glass surface at the moment it is shown: the pixels
// under the surface, asked how light they are and turned into the softened
// image the glass body shows. Rectangles are in the surface's own logical
// coordinates, (0, 0) at its top-left corner. Every answer is worked out
// once per rectangle (aligned to whole pixels and clipped to the backdrop)
// and kept for the life of the backdrop. GUI thread only.

#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

class QRectF;
class QWidget;

namespace kestrune::core {
struct Workspace;
}

namespace kestrune::ui {

class WallpaperGlass;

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

// A backdrop over an image of its own (a screen grab). The kind over a
// cached wallpaper sheet, CroppedBackdrop, replaces every operation.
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
    // The surface's size in logical pixels.
    QSize size() const { return m_size; }

    // The softened image that fills the glass over `rect` (the size of the
    // clipped rectangle) and the luminance (0..1) that chose its light or
    // dark recolouring.
    virtual std::pair<QImage, double> body(const QRectF &rect) const;
    // Whether the luminance under `rect` is above LIGHT_ABOVE. Here it is
    // measured on the full-resolution pixels until body() has run for the
    // rectangle, then body()'s own measure answers.
    virtual bool is_light(const QRectF &rect) const;
    // A shadow-toned, softened image of the whole backdrop, at its size.
    virtual QImage deep() const;
    // The luminance under `rect`; 0.0 where it clips to nothing.
    virtual double _rect_lum(const QRectF &rect) const;

protected:
    // For kinds that keep no image of their own.
    explicit Backdrop(const QSize &size);

    using Key = std::tuple<int, int, int, int>;
    // `rect` in whole pixels (edges rounded outward) clipped to the
    // backdrop; its four numbers are the key of every memo.
    QRect clipped(const QRectF &rect, const QRect &bounds) const;
    static Key key_of(const QRect &rect);

    mutable std::map<Key, double> m_lums;
    mutable std::map<Key, std::pair<QImage, double>> m_bodies;
    mutable QImage m_deep;

private:
    quint64 m_serial;
    QSize m_size;
    QImage m_raw;
};

// A window-sized view into a cached wallpaper sheet. It keeps the sheet
// alive after the sheet cache has let it go.
class CroppedBackdrop final : public Backdrop
{
public:
    // `origin` is the surface's top-left corner in the sheet's full-size
    // coordinates and may lie outside them; each side of `size` is raised to
    // at least 1.
    CroppedBackdrop(std::shared_ptr<const WallpaperGlass> sheet, const QPoint &origin, const QSize &size);

    std::pair<QImage, double> body(const QRectF &rect) const override;
    bool is_light(const QRectF &rect) const override;
    QImage deep() const override;
    double _rect_lum(const QRectF &rect) const override;

    // `local_rect` moved into the sheet's full-size coordinates, each side at
    // least 1.
    QRect _full_rect(const QRect &local_rect) const;

    const std::shared_ptr<const WallpaperGlass> &sheet() const { return m_sheet; }
    QPoint origin() const { return m_origin; }

private:
    QRect local_bounds() const;

    std::shared_ptr<const WallpaperGlass> m_sheet;
    QPoint m_origin;
};

// How a body over a clipped rectangle is made: the inset part of it that is
// read, the size a plain backdrop shrinks that part to, the size the
// recoloured image passes through on the way back up, and the body's size.
struct BodyPlan
{
    QRect inner;
    QSize small;
    QSize through;
    QSize size;
};
BodyPlan _body_plan(const QRect &clipped);
// The size a plain backdrop's deep image is worked out at.
QSize _deep_small_size(const QSize &size);

// How much dark glass over a backdrop of luminance `lum` is dimmed: 0.94
// up to 0.35, falling to 0.74 at LIGHT_ABOVE, never below 0.5.
double _dark_shade(double lum);
// The alpha of the black veil that dims a wallpaper body of luminance
// `lum` from the dark sheet's shade to _dark_shade(lum); 0 for none.
int _veil_alpha(double lum);

// The wallpaper under `global_rect` as the visible canvas window shows it,
// or, without a visible canvas, the system desktop picture of the screen
// under it; nothing when neither can be had.
std::shared_ptr<Backdrop> desktop_backdrop(const QRect &global_rect);

// The screen under `global_rect`, only where the system lets the program
// capture the screen without asking (X11); nothing otherwise, without a
// screen, or when the grab is empty. Nothing of the grab is kept.
std::shared_ptr<Backdrop> screen_backdrop(const QRect &global_rect);

// The first visible top-level widget whose class is "KestruneCanvas".
QWidget *_find_canvas();

// The backdrop of `global_rect` over the wallpaper of `canvas`, read
// through `source`; nothing when no sheet can be made. While the wallpaper
// pixmap is still loading the canvas is grabbed as it looks.
std::shared_ptr<Backdrop> _canvas_backdrop(QWidget &canvas, const CanvasGlassSource &source,
                                           const QRect &global_rect);

// The last system desktop picture looked at: decoded only when its path or
// modification time changes; a picture that cannot be decoded is
// remembered as a null image.
struct SystemWallpaperMemo
{
    QString path;
    double mtime = 0.0;
    QImage image;
};
const SystemWallpaperMemo &_wallpaper_memo();

// The shorter side above which the system desktop picture is decoded
// reduced (its aspect kept).
inline constexpr int SYSTEM_PICTURE_SIDE = 256;

// The system desktop picture, decoded; a null image when there is none.
QImage _mac_wallpaper();

// Whether the screen may be grabbed without prompting the user.
bool _screen_capture_allowed();

// Forgets the sheet cache and the system picture; tests share one process.
void _reset_glass_state_for_tests();

} // namespace kestrune::ui
