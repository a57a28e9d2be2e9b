#pragma once

// Liquid glass: the translucent look of the default theme. Window glass is
// the system backdrop that theme asks for (only Windows 11 draws it;
// everywhere else switching it is a no-op). The glass painters draw glass
// surfaces (popup menus, glass buttons) over a backdrop of what lies behind
// them, see ui/glass/glass_backdrop.h.

#include <QLatin1StringView>

#include <functional>
#include <optional>

class QPainter;
class QRectF;
class QString;
class QWidget;

namespace kestrune::ui {

class Backdrop;

// The theme under which glass surfaces are painted.
inline constexpr QLatin1StringView THEME_KEY("liquid_glass");
// The band a glass surface keeps free below its body for its shadow.
inline constexpr int SHADOW_SPACE = 14;
// Text colours on glass over a light and over a dark (or no) backdrop.
inline constexpr char TEXT_ON_LIGHT[] = "#111827";
inline constexpr char TEXT_ON_DARK[] = "#F3F4F6";
// Mean luminance (0..1) above which a backdrop counts as light.
inline constexpr double LIGHT_ABOVE = 0.6;

// The soft shadow a glass body `rect` with corner `radius` casts downward:
// the glass outline pulled in at the sides and pushed down, blurred, cut
// away under the body except its bottom 4 px, tinted by the backdrop's deep
// image (a fixed dark tint without one) and faded out over the surface's
// lowest 10 px. The painter's origin is the surface's top-left corner and
// the surface keeps `SHADOW_SPACE` free below `rect`. The painter is drawn
// on once and its state is not changed.
void paint_glass_shadow(QPainter &painter, const QRectF &rect, double radius, const Backdrop *backdrop);

// A glass panel filling the rounded `rect`: the backdrop's small recoloured
// image stretched over it under a faint white veil (a translucent dark tint
// without a backdrop), a diagonal sheen, an inner shade, a top rim, the
// depth, an edge line, glints at two corners (four with `four_corners`) and
// light specks. Leaves the painter's state as it found it.
void paint_liquid_glass(QPainter &painter, const QRectF &rect, double radius, const Backdrop *backdrop = nullptr,
                        bool four_corners = false);

// The background of a small glass button, corner radius 8 at any size: a
// glow of `accent` when given, a white body (denser when `strong`), a sheen,
// a rim and the depth. Leaves the painter's state as it found it.
void paint_glass_pill(QPainter &painter, const QRectF &rect, const std::optional<QString> &accent = std::nullopt,
                      bool strong = false);

// Set on a window when window glass was installed on it.
inline constexpr char WINDOW_GLASS_HOOKED_PROP[] = "_window_glass_hooked";

// The native seam that turns the system backdrop of one window on or off.
// Whatever it does is expected to set `WINDOW_GLASS_PROP` on the window to
// `on`, since the window hook paints the window's base by that property.
// Nothing is switched until a seam is set.
using WindowGlassSwitch = std::function<void(QWidget *window, bool on)>;
void set_window_glass_switch(WindowGlassSwitch glassSwitch);

// Turns native glass on or off for `window`, only where the system draws it
// (the windows profile with `windows_glass_supported()`); a no-op elsewhere.
void set_window_glass(QWidget *window, bool on);

// Asks again for the wanted glass (on exactly while the active theme is the
// liquid glass) of every visible top-level window that carries
// `WINDOW_GLASS_HOOKED_PROP`. Does nothing without an application object.
void refresh_window_glass();

} // namespace kestrune::ui

namespace kestrune::ui {

// Set (by the glass switch) on a window whose native glass is in effect;
// while it is true the window hook paints the window's background itself.
inline constexpr char WINDOW_GLASS_PROP[] = "_window_glass";

// The plain window background in the dark base palette, used when glass is
// in effect on a window but the active theme no longer wants it.
inline constexpr char WINDOW_BACKGROUND[] = "#12141F";

// Hooks `window` for window glass: at every show the glass is switched on,
// on the next turn of the event loop and only if the window is still
// visible, exactly when the active theme is the liquid glass. Marks the
// window with `WINDOW_GLASS_HOOKED_PROP` so later theme switches reach it.
// Installing it twice on one window has the effect of installing it once.
void install_window_glass(QWidget *window);

} // namespace kestrune::ui
