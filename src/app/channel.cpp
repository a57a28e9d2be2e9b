// The running instance's side of the single-instance channel: what the
// application object does with the requests of later launches.

#include "app/kestrune_app.h"

#include "app/single_instance.h"
#include "core/engine/engine.h"
#include "base/entry_guard.h"
#include "base/netpath.h"
#include "platform/mac/mac_window.h"
#include "base/profile.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/dock/dock.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcChannel, "kestrune.app.channel")

namespace kestrune::app {

void KestruneApp::setup_ipc_server()
{
    // Made before the canvas, so a child of this object until the canvas
    // exists and takes it (see the constructor).
    m_ipc_server = new SingleInstanceServer(m_options.ipc_name, this);
    QString error;
    if (!m_ipc_server->listen(&error)) {
        // The program still runs; later launches just cannot reach it.
        qCWarning(lcChannel).noquote() << "Single-instance channel is not listening:" << error;
    }
    // Direct connections: the server answers the sender once the slot has
    // returned, with what the slot said.
    connect(m_ipc_server, &SingleInstanceServer::activate_requested, this,
            core::guard_entry(lcChannel(), "activating from the channel", [this] { _on_ipc_activate(); }));
    connect(m_ipc_server, &SingleInstanceServer::import_requested, this,
            core::guard_entry(lcChannel(), "importing from the channel",
                              [this](const QString &path) { _on_ipc_import(path); }));
    connect(m_ipc_server, &SingleInstanceServer::add_item_requested, this,
            [this](int workspace_id, const QString &path, ChannelReply *reply) {
                const bool done = core::guarded(lcChannel(), "adding an item from the channel",
                                                [&] { _on_ipc_add_item(workspace_id, path, reply); });
                if (!done && reply)
                    reply->refuse(QStringLiteral("the item could not be saved"));
            },
            Qt::DirectConnection);
}

SingleInstanceServer *KestruneApp::ipc_server() const
{
    return m_ipc_server;
}

void KestruneApp::bring_canvas_forward()
{
    // A request handled while the canvas is still being made (a nested
    // loop of the start) needs nothing: the canvas is shown once it stands.
    ui::desktop::KestruneCanvas *canvas = this->canvas();
    if (!canvas)
        return;
    canvas->switch_to_virtual_desktop();
    if (canvas->isMinimized())
        canvas->showNormal();
    canvas->show();
    canvas->raise();
    canvas->activateWindow();
    if (ui::KestruneDock *dock = canvas->dock()) {
        dock->show();
        dock->raise();
    }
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
    // The review opens once the canvas and the dock stand in front; the
    // dock is asked for when the timer fires, and without one nothing
    // opens.
    QTimer::singleShot(IPC_IMPORT_DELAY_MS, this,
                       core::guard_entry(lcChannel(), "import review from the channel",
                                         [this, path] { open_workspace_import(path); }));
}

void KestruneApp::_on_ipc_add_item(int workspace_id, const QString &path, ChannelReply *reply)
{
    ChannelReply ignored;
    ChannelReply &answer = reply ? *reply : ignored;
    // Still starting: the sender tries again shortly, as with a full server.
    if (!m_session) {
        answer.refuse(QString::fromLatin1(CHANNEL_BUSY_REASON));
        return;
    }
    // Checked before anything is written: a missing workspace would otherwise
    // surface as a foreign-key failure from the middle of the insert.
    if (!core::VirtualEngine(m_db_manager).get_workspace(workspace_id)) {
        answer.refuse(QStringLiteral("workspace %1 does not exist").arg(workspace_id));
        return;
    }
    // The canvas refuses network paths before it touches the path.
    if (core::is_network_path(path)) {
        answer.refuse(QStringLiteral("network paths are not accepted"));
        return;
    }
    if (!QFileInfo::exists(path)) {
        answer.refuse(QStringLiteral("'%1' does not exist").arg(path));
        return;
    }
    // Stored before this returns, so the answer follows the row; the canvas
    // shows the new icon afterwards, and only when the workspace is shown.
    const ui::desktop::OutsideItems::SentItem sent = canvas()->outside_items().add_sent_item(workspace_id, path);
    if (!sent.item || !sent.added)
        answer.refuse(QStringLiteral("'%1' is already in workspace %2").arg(path).arg(workspace_id));
}

} // namespace kestrune::app
