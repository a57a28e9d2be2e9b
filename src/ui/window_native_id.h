#pragma once

// The native id of a window, for the system services that take one (a
// dark title bar, a flash, a store window's owner).
//
// QWidget::winId() marks its widget native. On a window with a parent (a
// dialog over the canvas) Qt takes that mark as a reason to make every
// child of the parent a native window of its own, for good: the canvas's
// translucent rubber band, its icons and its fences then stop painting
// over one another. The id is taken here without the mark.

#include <QtGlobal>

class QWidget;

namespace kestrune::ui {

// The id of `widget`'s window, whose native window is made if need be;
// 0 for no widget.
quintptr native_window_id(QWidget *widget);

} // namespace kestrune::ui
