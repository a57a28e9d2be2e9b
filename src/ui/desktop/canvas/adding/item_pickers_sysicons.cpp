// System places and tools ticked in the system-icons dialog: the unticked
// ones leave the active workspace, the newly ticked ones join it at free
// grid slots.

#include "ui/desktop/canvas/adding/item_pickers.h"

#include "ui/desktop/canvas/items/icon_grid.h"

#include "core/engine/engine.h"
#include "base/entry_guard.h"
#include "base/textnum.h"
#include "platform/windows.h"
#include "ui/desktop/pickers.h"
#include "ui/dialogs/add/system_icons_dialog.h"

#include <QLoggingCategory>

#include <array>

Q_DECLARE_LOGGING_CATEGORY(lcCanvas)

using namespace kestrune;
using ui::dialogs::SystemIconEntry;

namespace {

// A target or name as the presence rule compares it.
QString text_form(const QString &value)
{
    return textnum::lower(textnum::strip(value));
}

// A catalogue folder that is really a shell location, a settings page or a
// program becomes an application item: only a plain folder opens as one.
QString system_icon_item_type(const SystemIconEntry &entry)
{
    static const std::array<QLatin1StringView, 5> kNotFolderPrefixes{
        QLatin1StringView("explorer.exe"), QLatin1StringView("shell:"), QLatin1StringView("ms-settings:"),
        QLatin1StringView("control.exe"), QLatin1StringView("mac:")};
    if (entry.value(QStringLiteral("icon_type")) != QLatin1String("Folder"))
        return QStringLiteral("APP");
    const QString target = text_form(entry.value(QStringLiteral("target")));
    for (const QLatin1StringView prefix : kNotFolderPrefixes) {
        if (target.startsWith(prefix))
            return QStringLiteral("APP");
    }
    return target.endsWith(QLatin1String(".exe")) ? QStringLiteral("APP") : QStringLiteral("FOLDER");
}

} // namespace

namespace kestrune::ui::desktop {

void ItemPickers::_open_system_icons_dialog()
{
    if (!m_active_workspace.id)
        return;
    const ui::desktop::PresentOnWorkspace sets =
        ui::desktop::present_on_workspace(m_host.engine()->get_desktop_items(*m_active_workspace.id));
    // The dialog reads the catalogue from its own platform object.
    auto *dialog = new ui::dialogs::WindowsSystemIconsDialog(&m_canvas, sets.targets, sets.names);
    QObject::connect(dialog, &ui::dialogs::WindowsSystemIconsDialog::icons_updated, &m_canvas,
            core::guard_entry(lcCanvas(), "_on_system_icons_updated",
                              [this](const QList<SystemIconEntry> &to_add, const QList<SystemIconEntry> &to_remove) {
                                  _on_system_icons_updated(to_add, to_remove);
                              }),
            Qt::DirectConnection);
    ui::desktop::run_picker(dialog);
}

void ItemPickers::_on_system_icons_updated(const QList<QHash<QString, QString>> &to_add,
                                              const QList<QHash<QString, QString>> &to_remove)
{
    if (!m_active_workspace.id || (to_add.isEmpty() && to_remove.isEmpty()))
        return;
    if (!to_remove.isEmpty()) {
        // One entry removes every item it matches, judged item by item.
        const QList<DesktopItem> items = m_host.engine()->get_desktop_items(*m_active_workspace.id);
        for (const SystemIconEntry &entry : to_remove) {
            for (const DesktopItem &item : items) {
                if (ui::dialogs::is_system_item_present(entry, {text_form(item.target_path)}, {text_form(item.name)})
                    && item.id)
                    m_host.engine()->delete_desktop_item(*item.id);
            }
        }
    }
    // After the removals, so the new items may take the slots they freed.
    if (!to_add.isEmpty())
        _add_system_icons_to_desktop(to_add);
    load_workspace_icons();
}

void ItemPickers::_on_system_icons_selected(const QList<QHash<QString, QString>> &selected_items)
{
    if (selected_items.isEmpty())
        return;
    _add_system_icons_to_desktop(selected_items);
    load_workspace_icons();
}

void ItemPickers::_add_system_icons_to_desktop(const QList<QHash<QString, QString>> &selected_items)
{
    if (!m_active_workspace.id)
        return;
    const qint64 workspace_id = *m_active_workspace.id;
    ui::desktop::PresentOnWorkspace sets =
        ui::desktop::present_on_workspace(m_host.engine()->get_desktop_items(workspace_id));
    QList<SystemIconEntry> to_store;
    for (const SystemIconEntry &entry : selected_items) {
        if (ui::dialogs::is_system_item_present(entry, sets.targets, sets.names))
            continue;
        to_store.append(entry);
        sets.targets.insert(text_form(entry.value(QStringLiteral("target"))));
        sets.names.insert(text_form(entry.value(QStringLiteral("name"))));
    }
    if (to_store.isEmpty())
        return;

    Positions occupied = m_grid.get_occupied_positions(workspace_id);
    for (const SystemIconEntry &entry : to_store) {
        const auto [x, y] = m_grid.find_next_free_slot(occupied, workspace_id);
        occupied.emplace(x, y);
        m_host.engine()->add_desktop_item(workspace_id, system_icon_item_type(entry),
                                          entry.value(QStringLiteral("name")), entry.value(QStringLiteral("target")), x,
                                          y);
    }
}

} // namespace kestrune::ui::desktop
