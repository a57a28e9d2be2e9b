#pragma once

// What a fence asks of the canvas that holds it. The fence keeps no pointer
// to the canvas: the canvas is its parent widget, and the fence finds this
// interface there. A fence whose parent does not offer it (no parent, a
// detached fence, a plain widget in a test) skips those steps.

#include <QList>

namespace kestrune::ui::desktop {

class DesktopFenceWidget;

class FenceHost
{
public:
    virtual ~FenceHost() = default;

    // Ends a rubber-band selection at once; harmless when none runs.
    virtual void _cancel_rubber_band() = 0;
    // Raises the canvas's toast when it is on show, so it stays above a
    // fence that was just raised.
    virtual void raise_toast_if_visible() = 0;
    // drops: the fences on show, so a tile moved out of one folder
    // rebuilds every fence of that folder.
    virtual const QList<DesktopFenceWidget *> &_fence_widgets() const = 0;

protected:
    FenceHost() = default;
    FenceHost(const FenceHost &) = default;
    FenceHost &operator=(const FenceHost &) = default;
};

} // namespace kestrune::ui::desktop
