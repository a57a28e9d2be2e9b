#pragma once

// What the editing parts of the canvas (undo, removals, sorting, starter
// items, navigation, drop targets) ask of the canvas that holds them: its
// objects, the workspace on show, the icon items and widgets, and the few canvas actions
// they end with (a reload, the watcher's sync, a toast, a switch). The
// canvas implements it; the parts keep a reference and never see the rest
// of the canvas.

#include "base/models.h"
#include "ui/desktop/toast_options.h"

#include <QList>
#include <QLoggingCategory>
#include <QString>

#include <memory>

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

class DraggableDesktopIcon;
class FileChangeNotifier;
class IconPool;

class EditingCanvas
{
public:
    virtual kestrune::core::VirtualEngine *engine() const = 0;
    virtual const std::shared_ptr<kestrune::core::DatabaseManager> &db() const = 0;
    virtual kestrune::platform::WindowsIntegration *win() const = 0;
    // Null while there is none.
    virtual kestrune::ui::KestruneDock *dock() const = 0;
    // Null until the session made it.
    virtual FileChangeNotifier *file_notifier() const = 0;
    virtual const core::Workspace &active_workspace() const = 0;
    virtual int _icon_area_height() const = 0;
    // The widgets of the selected items that have one.
    virtual QList<DraggableDesktopIcon *> get_selected_icons() const = 0;
    // Every selected item, with a widget or without.
    virtual QList<core::DesktopItem> get_selected_items() const = 0;
    // The widgets on show, for the items on the canvas's area.
    virtual const QList<DraggableDesktopIcon *> &_icon_widgets() const = 0;
    // The workspace's icon items, whether or not they have a widget.
    virtual const IconPool &icon_pool() const = 0;

    virtual void load_workspace_icons(bool sync_watcher = true) = 0;
    virtual void _sync_target_watcher() = 0;
    virtual void switch_workspace(qint64 workspace_id) = 0;
    virtual void show_toast(const QString &title, const QString &message, const ShowToastOptions &options = {}) = 0;

protected:
    ~EditingCanvas() = default;
};

} // namespace kestrune::ui::desktop

// The canvas's log, which its parts write to as well.
Q_DECLARE_LOGGING_CATEGORY(lcCanvas)
