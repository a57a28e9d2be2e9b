#pragma once

// Qt tells a widget the pointer has left it by sending Leave to the widget
// it last saw the pointer over. When that widget is gone (a bar rebuilt
// under the pointer) or the window loses the pointer in one quick move, the
// Leave reaches only the window, and the child keeps counting itself under
// the pointer, so its hover look stays on until the pointer comes back.

class QWidget;

namespace kestrune::ui {

// Sends Leave (and HoverLeave to those that track hover) to every widget
// inside `window` that still counts itself under the pointer, innermost
// first as Qt leaves them, and repaints it. For a window's own leaveEvent:
// once the pointer is out of the window, none of its children is under it.
void release_stale_hover(QWidget *window);

} // namespace kestrune::ui
