// What the program opens on the dock for the world outside it: the review
// of a workspace file named on the command line, handed over by a later
// launch or opened from the system, and the chooser of predefined
// workspaces at a first start.

#include "app/kestrune_app.h"

#include "base/netpath.h"
#include "base/plain_text.h"
#include "ui/desktop/dock/dock.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcOpeners, "kestrune.app.dock_openers")

namespace kestrune::app {

bool KestruneApp::open_workspace_import(const QString &path)
{
    // Every road from outside ends here, so none of them reads a file on
    // another machine: an unreachable server would hold the reader.
    if (core::is_network_path(path)) {
        qCWarning(lcOpeners).noquote() << "Refused to import a workspace file on another machine:"
                                       << core::escape_line_breaks(path);
        return false;
    }
    ui::KestruneDock *dock = this->dock();
    if (!dock) {
        qCWarning(lcOpeners) << "No dock to review the workspace file in";
        return false;
    }
    dock->open_import_workspace_dialog(path);
    return true;
}

bool KestruneApp::open_workspace_presets()
{
    ui::KestruneDock *dock = this->dock();
    return dock && dock->_open_workspace_presets_dialog();
}

} // namespace kestrune::app
