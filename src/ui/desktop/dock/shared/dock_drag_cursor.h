#pragma once

// The move cursor a dock drag shows over the whole application. Qt keeps
// override cursors on a stack, so every push needs exactly one pop, or the
// program keeps the move cursor for good. A drag whose release never came
// (another window took the mouse) must not push a second time, and a dock
// that goes away during a drag must not leave its cursor behind: the hold
// pushes at most once and pops at most once, whatever path ends the drag.

namespace kestrune::ui {

class DragCursorHold
{
public:
    DragCursorHold() = default;
    ~DragCursorHold();

    DragCursorHold(const DragCursorHold &) = delete;
    DragCursorHold &operator=(const DragCursorHold &) = delete;

    // Shows the move cursor unless this hold shows it already.
    void hold();
    // Takes the move cursor away again if this hold shows it.
    void release() noexcept;
    bool held() const { return m_held; }

private:
    bool m_held = false;
};

} // namespace kestrune::ui
