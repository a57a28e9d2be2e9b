// The icon's context menu, by kind of item and size of the selection.
//
// The menu only dispatches: each entry calls a method of the icon, emits one
// of its signals or calls the canvas. An entry may make the canvas reload,
// which retires this icon while the menu's loop still runs; the canvas
// deletes retired icons only once control is back in the main loop, and
// _show_context_menu checks a guard before it touches the icon again.

#include "ui/desktop/icon/desktop_icon.h"

#include "base/entry_guard.h"
#include "core/text/i18n.h"
#include "base/netpath.h"
#include "base/profile.h"
#include "platform/windows.h"
#include "ui/desktop/icon/icon_actions.h"
#include "ui/desktop/icon/icon_records.h"
#include "ui/desktop/icon/icon_selection.h"
#include "ui/icons/icons.h"
#include "ui/widgets/smooth_menu.h"
#include "core/storage/item_schemes.h"

#include <QAction>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <cstdint>

namespace kestrune::ui::desktop {

namespace {

Q_LOGGING_CATEGORY(lcIconMenu, "kestrune.ui.desktop.icon_menu")

constexpr auto kMenuStyle = "QMenu { background-color: #1E1E28; color: #F3F4F6; border: 1px solid #374151;"
                            " border-radius: 8px; padding: 4px; }"
                            " QMenu::item { padding: 6px 18px; border-radius: 4px; }"
                            " QMenu::item:selected { background-color: #2563EB; }";

enum class MenuKind { WorkspaceShortcut, WebLink, VirtualFolder, Other };

bool is_virtual_folder(const core::DesktopItem &item)
{
    return item.item_type == QLatin1String("VIRTUAL_FOLDER") || item.target_path.startsWith(core::VIRTUAL_PREFIX);
}

MenuKind kind_of(const core::DesktopItem &item)
{
    if (item.item_type == QLatin1String("VIRTUAL_WORKSPACE") || item.item_type == QLatin1String("WORKSPACE")
        || item.target_path.startsWith(core::WORKSPACE_PREFIX))
        return MenuKind::WorkspaceShortcut;
    if (item.item_type == QLatin1String("LINK"))
        return MenuKind::WebLink;
    if (is_virtual_folder(item))
        return MenuKind::VirtualFolder;
    return MenuKind::Other;
}

// The fence entry's folder: the target with every "virtual://" taken out.
qint64 fence_folder_id(const QString &target)
{
    QString text = target;
    text.remove(core::VIRTUAL_PREFIX);
    return parse_item_id(text).value_or(0);
}

// The delete entry's folder: the text after the first "://".
std::optional<qint64> delete_folder_id(const QString &target)
{
    const qsizetype separator = target.indexOf(QLatin1String("://"));
    if (separator < 0)
        return std::nullopt;
    return parse_item_id(QStringView(target).mid(separator + 3));
}

QIcon menu_icon(const char *key, const char *color)
{
    return render_svg_icon(QString::fromLatin1(key), QString::fromLatin1(color), MENU_ICON_SIZE);
}

// The system's own menu is a Windows feature the user switches on; its
// target must be an existing local entry. A path on another machine is
// not even looked at from here.
bool offers_native_menu(IconActions *host, const QString &target)
{
    if (!platform::is_windows_profile() || !host || !host->icon_records().native_menu_enabled())
        return false;
    if (target.isEmpty() || core::is_network_path(target))
        return false;
    return QFileInfo::exists(target);
}

// Adds the entries of one menu for one icon. Every entry runs inside the
// menu's loop, so nothing may escape it.
class MenuEntries
{
public:
    MenuEntries(SmoothMenu *menu, DraggableDesktopIcon *icon)
        : m_menu(menu)
        , m_icon(icon)
    {
    }

    template <typename Body>
    QAction *add(const QString &text, const char *where, Body body, const QIcon &icon = QIcon())
    {
        QAction *action = icon.isNull() ? m_menu->addAction(text) : m_menu->addAction(icon, text);
        QObject::connect(action, &QAction::triggered, m_menu, core::guard_entry(lcIconMenu(), where, std::move(body)));
        return action;
    }

    void add_selection_removal(int count, IconSelection *canvas)
    {
        QAction *remove = m_menu->addAction(QStringLiteral("🗑️ Remove %1 items from Desktop").arg(count));
        if (!canvas)
            return;
        QObject::connect(remove, &QAction::triggered, m_menu,
                         core::guard_entry(lcIconMenu(), "remove selection", [icon = QPointer(m_icon)] {
                             if (IconSelection *current = icon ? icon->selection() : nullptr)
                                 current->delete_selected_icons();
                         }));
    }

    void add_workspace_shortcut()
    {
        add(core::t(QStringLiteral("canvas.switch_workspace_item"), QStringLiteral("🖥️ Switch to this Workspace")),
            "switch workspace", [icon = m_icon] { icon->_launch_item(); });
    }

    void add_web_link()
    {
        DraggableDesktopIcon *icon = m_icon;
        add(core::t(QStringLiteral("canvas.open_browser"), QStringLiteral("Open in Browser")), "open browser",
            [icon] { icon->_launch_item(); }, menu_icon("globe_wire", "#38BDF8"));
        add(core::t(QStringLiteral("canvas.copy_web_address"), QStringLiteral("Copy Web Address")), "copy web address",
            [icon] { icon->_copy_path(); }, menu_icon("globe_wire", "#9CA3AF"));
        add(core::t(QStringLiteral("canvas.rename_website_shortcut"), QStringLiteral("Rename Website Shortcut")),
            "rename web link", [icon] { icon->_rename_item(); }, menu_icon("pen_tool", "#FBBF24"));
    }

    void add_virtual_folder()
    {
        DraggableDesktopIcon *icon = m_icon;
        add(core::t(QStringLiteral("canvas.open_virtual_folder"), QStringLiteral("📁 Open Virtual Folder")),
            "open virtual folder", [icon] { icon->_launch_item(); });
        const qint64 folder_id = fence_folder_id(icon->item().target_path);
        if (folder_id > 0)
            add(QStringLiteral("Expand to Desktop Fence"), "expand fence",
                [icon, folder_id] { Q_EMIT icon->toggle_fence(folder_id); }, menu_icon("expand_fence", "#60A5FA"));
        add(core::t(QStringLiteral("canvas.rename_virtual_folder"), QStringLiteral("✏️ Rename Virtual Folder")),
            "rename virtual folder", [icon] { icon->_rename_virtual_folder(); });
    }

    void add_other_item(IconActions *canvas, const QPoint &pos)
    {
        DraggableDesktopIcon *icon = m_icon;
        add(core::t(QStringLiteral("canvas.open_launch"), QStringLiteral("⚡ Open / Launch")), "open",
            [icon] { icon->_launch_item(); });
        if (offers_native_menu(canvas, icon->item().target_path))
            add(core::t(QStringLiteral("canvas.windows_native_menu"), QStringLiteral("Windows Native Menu")),
                "native menu", [icon, pos] { icon->_open_windows_native_menu(pos); },
                menu_icon("system_pc", "#38BDF8"));
        add(core::t(QStringLiteral("canvas.reveal_in_explorer"), QStringLiteral("🔍 Reveal in Windows Explorer")),
            "reveal", [icon] {
                if (icon->win())
                    icon->win()->reveal_in_explorer(icon->item().target_path);
            });
        add(core::t(QStringLiteral("canvas.copy_original_path"), QStringLiteral("📋 Copy Original Path")), "copy path",
            [icon] { icon->_copy_path(); });
        if (icon->_is_missing())
            add(QStringLiteral("📂 Locate / Relink..."), "relink", [icon] { icon->_locate_missing_item(); });
    }

    // Removing this one item, and deleting the folder a virtual-folder icon
    // stands for. A folder shown on one desktop only is not offered the
    // plain removal: that would delete the folder without saying so.
    void add_removals(IconActions *canvas)
    {
        DraggableDesktopIcon *icon = m_icon;
        const core::DesktopItem &item = icon->item();
        const bool folder = is_virtual_folder(item);
        const qint64 placements =
            folder && canvas ? canvas->icon_records().count_placements(item.target_path) : 0;
        if (!folder || placements > 1)
            add(core::t(QStringLiteral("canvas.remove_from_desktop"), QStringLiteral("🗑️ Remove from Desktop")),
                "remove", [icon] {
                    if (icon->item().id)
                        Q_EMIT icon->deleted(*icon->item().id);
                });
        if (!folder || !canvas)
            return;
        const std::optional<qint64> folder_id = delete_folder_id(item.target_path);
        if (!folder_id)
            return;
        add(core::t(QStringLiteral("canvas.delete_virtual_folder"), QStringLiteral("🗑️ Delete Virtual Folder…")),
            "delete virtual folder", [icon = QPointer(icon), id = *folder_id, name = item.name] {
                if (IconActions *current = icon ? icon->actions() : nullptr)
                    current->delete_virtual_folder_with_confirm(id, name);
            });
    }

private:
    SmoothMenu *m_menu;
    DraggableDesktopIcon *m_icon;
};

} // namespace

QMenu *DraggableDesktopIcon::_build_context_menu(const QPoint &pos)
{
    IconSelection *group = this->selection();
    IconActions *canvas = actions();
    if (!m_is_selected) {
        if (group)
            group->deselect_all_icons(this);
        set_selected(true);
    }
    // Selected items without a widget count too: the selection is the
    // workspace's.
    const qsizetype selected = group ? group->selected_item_count() : 1;

    auto *menu = new SmoothMenu(this);
    menu->setStyleSheet(QString::fromLatin1(kMenuStyle));
    MenuEntries entries(menu, this);
    if (selected > 1) {
        entries.add_selection_removal(int(selected), group);
        return menu;
    }
    switch (kind_of(m_item)) {
    case MenuKind::WorkspaceShortcut:
        entries.add_workspace_shortcut();
        break;
    case MenuKind::WebLink:
        entries.add_web_link();
        break;
    case MenuKind::VirtualFolder:
        entries.add_virtual_folder();
        break;
    case MenuKind::Other:
        entries.add_other_item(canvas, pos);
        break;
    }
    menu->addSeparator();
    entries.add_removals(canvas);
    return menu;
}

void DraggableDesktopIcon::_show_context_menu(const QPoint &pos)
{
    const BusyScope busy(this);
    core::guarded(lcIconMenu(), "icon context menu", [&] {
        QPointer<DraggableDesktopIcon> self(this);
        QPointer<QMenu> menu = _build_context_menu(pos);
        if (!menu)
            return;
        menu->exec(mapToGlobal(pos));
        // The chosen entry may have reloaded the canvas; the canvas deletes
        // retired icons only later, but nothing of the icon is touched
        // unless it is still there.
        if (!self)
            return;
        // One menu per request: the icon does not collect them.
        delete menu.data();
    });
}

void DraggableDesktopIcon::_open_windows_native_menu(const QPoint &pos)
{
    const BusyScope busy(this);
    if (!m_win)
        return;
    const QPoint global = mapToGlobal(pos);
    // The window's native id where it has one; asking winId() would make
    // one for a window that has none.
    const QWidget *top = window();
    const std::intptr_t parent_hwnd = top ? std::intptr_t(top->internalWinId()) : 0;
    QPointer<DraggableDesktopIcon> self(this);
    m_win->show_native_context_menu(m_item.target_path, global, parent_hwnd, [self](const QString &path) {
        // The rename runs its own dialog; the icon may go during it.
        if (self)
            self->_handle_native_rename(path);
    });
}

void DraggableDesktopIcon::_copy_path()
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(m_item.target_path);
}

} // namespace kestrune::ui::desktop
