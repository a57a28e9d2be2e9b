// Removing desktop items and virtual folders, with the question before the
// last shortcut of a virtual folder goes.

#include "ui/desktop/canvas.h"

#include "core/engine.h"
#include "core/i18n.h"
#include "ui/desktop/desktop_icon.h"
#include "ui/prompts.h"

#include <QPointer>

using namespace kestrune;

namespace {

QVariantMap item_to_map(const core::DesktopItem &item)
{
    return {{QStringLiteral("item_type"), item.item_type}, {QStringLiteral("name"), item.name},
            {QStringLiteral("target_path"), item.target_path}, {QStringLiteral("pos_x"), item.pos_x},
            {QStringLiteral("pos_y"), item.pos_y}};
}

} // namespace

void KestruneCanvas::delete_selected_icons()
{
    const QList<DraggableDesktopIcon *> selected = get_selected_icons();
    if (selected.isEmpty() || !m_active_workspace.id)
        return;
    // The confirmation before the last link to a virtual folder goes arrives
    // with the virtual-folder workflow; such links are left in place.
    QVariantList removed;
    for (DraggableDesktopIcon *icon : selected) {
        const core::DesktopItem &item = icon->item();
        if (item.item_type == QLatin1String("VIRTUAL_FOLDER") || !item.id)
            continue;
        if (m_engine->delete_desktop_item(*item.id))
            removed << item_to_map(item);
    }
    if (removed.isEmpty())
        return;
    _push_undo_entry(m_active_workspace.id,
                     {{QStringLiteral("kind"), QStringLiteral("delete_items")},
                      {QStringLiteral("label"), removed.size() == 1 ? QStringLiteral("Delete Item")
                                                                     : QStringLiteral("Delete Items")},
                      {QStringLiteral("items"), removed}});
    load_workspace_icons();
}

bool KestruneCanvas::_cleanup_orphaned_virtual_folder_if_unused(const QString &)
{
    // Arrives with the virtual-folder deletion workflow.
    return false;
}

bool KestruneCanvas::delete_virtual_folder_with_confirm(qint64 folder_id, const QString &folder_name)
{
    QString name = folder_name;
    if (name.isEmpty()) {
        const std::optional<core::VirtualFolder> folder = m_engine->get_virtual_folder(folder_id);
        name = folder ? folder->name : QStringLiteral("Virtual Folder #%1").arg(folder_id);
    }
    // The folder's name is the user's text: never markup in the question.
    const QString question = core::t(QStringLiteral("canvas.delete_vf_msg"),
                                     QStringLiteral("Delete virtual folder '{name}' and remove it from your desktop?"
                                                    "\n\nYour original files on disk will NOT be modified or deleted."),
                                     {{QStringLiteral("name"), name}});
    QPointer<KestruneCanvas> self(this);
    const auto answer = ui::prompts().question(
        this, core::t(QStringLiteral("canvas.delete_vf_title"), QStringLiteral("Delete Virtual Folder")),
        ui::plain_prompt_text(question), QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (!self || answer != QMessageBox::Yes)
        return false;
    m_engine->delete_virtual_folder(folder_id);
    // Open folder windows of the folder are closed here once folders have
    // windows of their own.
    load_workspace_icons();
    _sync_target_watcher();
    return true;
}

bool KestruneCanvas::_confirm_removing_last_virtual_folders(const QList<DesktopItem> &)
{
    // Nothing is removed without this confirmation, which arrives with the
    // virtual-folder deletion workflow.
    return false;
}

void KestruneCanvas::_on_item_deleted(qint64)
{
    // Removing one item from its own menu arrives with the icon feature.
}
