#pragma once

// What the canvas's file changes ask of it, made from the parts that answer
// each call (canvas_file_change_calls.cpp): the toast and a reload are the
// canvas's, a switch the navigator's, a removal the removal's, an add the
// outside items', and the way back from the tray the desktop states'.

#include <memory>

class QWidget;

namespace kestrune::ui::desktop {

class CanvasLifecycle;
class DesktopStates;
class EditingCanvas;
class ItemRemoval;
class OutsideItems;
class WorkspaceNavigator;
struct CanvasFileChangeCalls;

// All of it outlives the calls. `window` is the canvas, shown and raised on
// the way back; the desktop states and the lifecycle are made after the
// file changes, so they are asked when needed.
struct FileChangeCallParts
{
    QWidget &window;
    EditingCanvas &canvas;
    const std::unique_ptr<DesktopStates> &states;
    const std::unique_ptr<CanvasLifecycle> &lifecycle;
    WorkspaceNavigator &navigator;
    ItemRemoval &removal;
    OutsideItems &outside_items;
};

CanvasFileChangeCalls canvas_file_change_calls(FileChangeCallParts parts);

} // namespace kestrune::ui::desktop
