#pragma once

// Translucent windows on a desktop without a compositor. The X server then
// shows every clear pixel of such a window as black, so each translucent
// window (the dock, menus, popovers, toasts shown as windows) names the
// shape of its body, and while no compositor runs it is cut to that shape
// with a window mask and paints no shadow band. With a compositor nothing
// changes: the mask is cleared and shadows are painted as always.

#include <QPainterPath>

class QWidget;

namespace kestrune::ui {

// What a translucent window tells about itself, in its own coordinates.
class ShapedWindow
{
public:
    virtual ~ShapedWindow() = default;
    // The part that must be seen: what the window paints opaque, its
    // shadow left out. An empty path leaves the whole window shown.
    virtual QPainterPath window_body() const = 0;
};

// Keeps `window` (a ShapedWindow) cut to its body while no compositor
// runs: again after every resize and show and whenever a compositor arrives
// or leaves. Call once, after construction; the keeper is a child of the
// window and goes with it.
void keep_window_shaped(QWidget *window);

// Cuts the window again now: for a body that changes without a resize (the
// dock collapsing to its tab). Does nothing for a window not kept shaped.
void reshape_window(QWidget *window);

// Whether translucent windows paint their shadows: false while no
// compositor runs, since a shadow outside the body is cut off and one
// inside it would only darken the rim.
bool window_shadows_shown();

} // namespace kestrune::ui
