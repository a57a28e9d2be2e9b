// The running instance's side of the single-instance channel: what the
// application object does with the requests of later launches.

#include "app/kestrune_app.h"

#include "app/single_instance.h"
#include "core/netpath.h"
#include "platform/mac_window.h"
#include "platform/profile.h"
#include "ui/desktop/canvas.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcChannel, "kestrune.app.channel")

namespace kestrune::app {

void KestruneApp::setup_ipc_server()
{
    // A child of the canvas, so it listens exactly as long as the canvas lives.
    m_ipc_server = new SingleInstanceServer(m_options.ipc_name, m_canvas.get());
    QString error;
    if (!m_ipc_server->listen(&error)) {
        // The program still runs; later launches just cannot reach it.
        qCWarning(lcChannel).noquote() << "Single-instance channel is not listening:" << error;
    }
    connect(m_ipc_server, &SingleInstanceServer::activate_requested, this, &KestruneApp::_on_ipc_activate);
    connect(m_ipc_server, &SingleInstanceServer::import_requested, this, &KestruneApp::_on_ipc_import);
    connect(m_ipc_server, &SingleInstanceServer::add_item_requested, this, &KestruneApp::_on_ipc_add_item);
}

SingleInstanceServer *KestruneApp::ipc_server() const
{
    return m_ipc_server;
}

void KestruneApp::bring_canvas_forward()
{
    ui::desktop::KestruneCanvas *canvas = m_canvas.get();
    canvas->switch_to_virtual_desktop();
    if (canvas->isMinimized())
        canvas->showNormal();
    canvas->show();
    canvas->raise();
    canvas->activateWindow();
    // The dock is shown and raised here once the canvas has one.
}

void KestruneApp::_on_ipc_activate()
{
    if (platform::takes_mac_branch())
        platform::mac_window::activate_app();
    bring_canvas_forward();
}

void KestruneApp::_on_ipc_import(const QString &path)
{
    // A path on another machine is never opened, not even to read it.
    if (core::is_network_path(path)) {
        qCWarning(lcChannel) << "Ignoring an import request for a network path";
        return;
    }
    bring_canvas_forward();
    // The import dialog is the dock's; without a dock no import is opened.
}

void KestruneApp::_on_ipc_add_item(int workspace_id, const QString &path)
{
    // The canvas refuses network paths before it touches the path.
    m_canvas->add_external_item_to_workspace(workspace_id, path);
}

} // namespace kestrune::app
