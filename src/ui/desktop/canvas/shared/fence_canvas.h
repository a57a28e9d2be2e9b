#pragma once

// What the fence coordinator asks of the canvas that shows its fences. The
// canvas implements it; the coordinator keeps a reference and never sees the
// rest of the canvas.

#include <QList>

#include <memory>

class QWidget;

namespace kestrune::core {
class DatabaseManager;
class VirtualEngine;
} // namespace kestrune::core

namespace kestrune::platform {
class WindowsIntegration;
} // namespace kestrune::platform

namespace kestrune::ui {
class KestruneDock;
} // namespace kestrune::ui

namespace kestrune::ui::desktop {

class DesktopFenceWidget;

class FenceCanvas
{
public:
    virtual ~FenceCanvas() = default;

    // The objects a fence is made with; they outlive every fence.
    virtual kestrune::core::VirtualEngine *engine() const = 0;
    virtual const std::shared_ptr<kestrune::core::DatabaseManager> &db() const = 0;
    virtual kestrune::platform::WindowsIntegration *win() const = 0;
    // Null while there is none; a hidden dock takes no room at the edge.
    virtual kestrune::ui::KestruneDock *dock() const = 0;
    // The height icons and fences are laid out in, above the dock's band.
    virtual int _icon_area_height() const = 0;
    // Puts the fences over the icons again, and the band and toast over both.
    virtual void _restack_canvas_layers() = 0;
    // Brings icons and fences in line with the database (a fence that
    // folded up becomes an icon).
    virtual void load_workspace_icons(bool sync_watcher = true) = 0;
    // Hides and detaches the widgets at once and deletes them once control
    // is back in the main loop: a fence's own handler may still be running.
    virtual void retire_widgets(const QList<QWidget *> &widgets) = 0;
    // Connects a new fence's requests to whoever carries them out.
    virtual void connect_fence(DesktopFenceWidget *fence) = 0;

protected:
    FenceCanvas() = default;
    FenceCanvas(const FenceCanvas &) = default;
    FenceCanvas &operator=(const FenceCanvas &) = default;
};

} // namespace kestrune::ui::desktop
