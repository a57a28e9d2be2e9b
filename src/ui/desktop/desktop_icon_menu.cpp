// The icon's context menu, by kind of item and size of the selection.
//
// The menu only dispatches: each entry calls a method of the icon, emits one
// of its signals or calls the canvas. An entry may make the canvas reload,
// which retires this icon while the menu's loop still runs; the canvas
// deletes retired icons only once control is back in the main loop, and
// _show_context_menu checks a guard before it touches the icon again.

#include "ui/desktop/desktop_icon.h"

#include "core/database.h"
#include "core/engine.h"
#include "core/entry_guard.h"
#include "core/i18n.h"
#include "core/netpath.h"
#include "platform/profile.h"
#include "platform/windows.h"
#include "ui/desktop/icon_host.h"
#include "ui/icons.h"
#include "ui/smooth_menu.h"

#include <QAction>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <cstdint>

namespace kestrune::ui::desktop {

namespace {

// Turns one item and the current selection into a menu, runs it, and carries out two of its
// entries here. _show_context_menu asks _build_context_menu for the menu, which first settles the
// selection, then adds either one group entry or a block chosen by kind_of, followed by the
// removal entries. The handlers run later, inside exec, so they work on members or captured copies
// and not on the builder's locals. The menu is a child of the icon, so its lifetime is bound to
// the icon's.
Q_LOGGING_CATEGORY(lcIconMenu, "kestrune.ui.desktop.icon_menu")

constexpr auto kMenuStyle = "QMenu { background-color: #1E1E28; color: #F3F4F6; border: 1px solid #374151;"
                            " border-radius: 8px; padding: 4px; }"
                            " QMenu::item { padding: 6px 18px; border-radius: 4px; }"
                            " QMenu::item:selected { background-color: #2563EB; }";
constexpr int kMenuIconSize = 16;
// This prefix both marks an item as a virtual folder and is stripped to get at the folder's id, so
// the two uses must stay in step.
constexpr QLatin1StringView kVirtualPrefix("virtual://");
constexpr QLatin1StringView kWorkspacePrefix("workspace://");

// Selects only the upper block of entries; the removal entries below the separator ask
// is_virtual_folder instead.
enum class MenuKind { WorkspaceShortcut, WebLink, VirtualFolder, Other };

// Either sign is enough: an item with the type but another form of target still counts, so its
// target need not yield a folder id.
bool is_virtual_folder(const core::DesktopItem &item)
{
    return item.item_type == QLatin1String("VIRTUAL_FOLDER") || item.target_path.startsWith(kVirtualPrefix);
}

MenuKind kind_of(const core::DesktopItem &item)
{
    if (item.item_type == QLatin1String("VIRTUAL_WORKSPACE") || item.item_type == QLatin1String("WORKSPACE")
        || item.target_path.startsWith(kWorkspacePrefix))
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
    text.remove(kVirtualPrefix);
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
    return render_svg_icon(QString::fromLatin1(key), QString::fromLatin1(color), kMenuIconSize);
}

// The system's own menu is a Windows feature the user switches on; its
// target must be an existing local entry. A path on another machine is
// not even looked at from here.
bool offers_native_menu(IconHost *host, const QString &target)
{
    if (!platform::is_windows_profile() || !host || !host->db())
        return false;
    // Only the exact text "true" switches the menu on; an unset value falls back to "false".
    if (host->db()->get_setting(QStringLiteral("enable_windows_native_menu"), QStringLiteral("false"))
        != QStringLiteral("true"))
        return false;
    // This test must stay ahead of QFileInfo::exists, which goes to the file system and could
    // stall the menu on an unreachable share.
    if (target.isEmpty() || core::is_network_path(target))
        return false;
    return QFileInfo::exists(target);
}

} // namespace

// Returns a menu that has not been run yet; the caller runs it and deletes it. pos is in the
// icon's own coordinates.
QMenu *DraggableDesktopIcon::_build_context_menu(const QPoint &pos)
{
    IconHost *canvas = host();
    // Opening the menu on an unselected icon moves the selection to it, while on a selected one
    // the group stays as it is. This has to happen before the selection is read below, since its
    // size decides which menu is built.
    if (!m_is_selected) {
        if (canvas)
            canvas->deselect_all_icons(this);
        set_selected(true);
    }
    const QList<DraggableDesktopIcon *> selection = canvas ? canvas->get_selected_icons()
                                                           : QList<DraggableDesktopIcon *>{this};

    auto *menu = new SmoothMenu(this);
    menu->setStyleSheet(QString::fromLatin1(kMenuStyle));

    // Every entry runs inside the menu's loop; nothing may escape it.
    const auto entry = [menu](const QString &text, const char *where, auto body, const QIcon &icon = QIcon()) {
        QAction *action = icon.isNull() ? menu->addAction(text) : menu->addAction(icon, text);
        // The menu is the connection's context, so the handler goes when the menu does.
        QObject::connect(action, &QAction::triggered, menu, core::guard_entry(lcIconMenu(), where, std::move(body)));
        return action;
    };

    if (selection.size() > 1) {
        QAction *remove = menu->addAction(QStringLiteral("🗑️ Remove %1 items from Desktop").arg(selection.size()));
        if (canvas) {
            QPointer<DraggableDesktopIcon> self(this);
            QObject::connect(remove, &QAction::triggered, menu,
                             core::guard_entry(lcIconMenu(), "remove selection", [self] {
                                 // The host is looked up again at the click, so an icon that is
                                 // gone or detached by then does nothing.
                                 if (IconHost *current = self ? self->host() : nullptr)
                                     current->delete_selected_icons();
                             }));
        }
        return menu;
    }

    switch (kind_of(m_item)) {
    case MenuKind::WorkspaceShortcut:
        entry(core::t(QStringLiteral("canvas.switch_workspace_item"), QStringLiteral("🖥️ Switch to this Workspace")),
              "switch workspace", [this] { _launch_item(); });
        break;
    case MenuKind::WebLink:
        entry(core::t(QStringLiteral("canvas.open_browser"), QStringLiteral("Open in Browser")), "open browser",
              [this] { _launch_item(); }, menu_icon("globe_wire", "#38BDF8"));
        entry(core::t(QStringLiteral("canvas.copy_web_address"), QStringLiteral("Copy Web Address")),
              "copy web address", [this] { _copy_path(); }, menu_icon("globe_wire", "#9CA3AF"));
        entry(core::t(QStringLiteral("canvas.rename_website_shortcut"), QStringLiteral("Rename Website Shortcut")),
              "rename web link", [this] { _rename_item(); }, menu_icon("pen_tool", "#FBBF24"));
        break;
    case MenuKind::VirtualFolder: {
        entry(core::t(QStringLiteral("canvas.open_virtual_folder"), QStringLiteral("📁 Open Virtual Folder")),
              "open virtual folder", [this] { _launch_item(); });
        const qint64 folder_id = fence_folder_id(m_item.target_path);
        if (folder_id > 0)
            entry(QStringLiteral("Expand to Desktop Fence"), "expand fence",
                  [this, folder_id] { Q_EMIT toggle_fence(folder_id); }, menu_icon("expand_fence", "#60A5FA"));
        entry(core::t(QStringLiteral("canvas.rename_virtual_folder"), QStringLiteral("✏️ Rename Virtual Folder")),
              "rename virtual folder", [this] { _rename_virtual_folder(); });
        break;
    }
    case MenuKind::Other:
        entry(core::t(QStringLiteral("canvas.open_launch"), QStringLiteral("⚡ Open / Launch")), "open",
              [this] { _launch_item(); });
        // The handler takes pos by copy because it runs after this method has returned.
        if (offers_native_menu(canvas, m_item.target_path))
            entry(core::t(QStringLiteral("canvas.windows_native_menu"), QStringLiteral("Windows Native Menu")),
                  "native menu", [this, pos] { _open_windows_native_menu(pos); }, menu_icon("system_pc", "#38BDF8"));
        entry(core::t(QStringLiteral("canvas.reveal_in_explorer"), QStringLiteral("🔍 Reveal in Windows Explorer")),
              "reveal", [this] {
                  if (m_win)
                      m_win->reveal_in_explorer(m_item.target_path);
              });
        entry(core::t(QStringLiteral("canvas.copy_original_path"), QStringLiteral("📋 Copy Original Path")),
              "copy path", [this] { _copy_path(); });
        if (m_is_missing)
            entry(QStringLiteral("📂 Locate / Relink..."), "relink", [this] { _locate_missing_item(); });
        break;
    }

    menu->addSeparator();

    const bool folder = is_virtual_folder(m_item);
    // Only folders are counted. Without a canvas or engine the count stays 0, which withholds the
    // remove entry from a folder.
    const qint64 placements = folder && canvas && canvas->engine()
                                  ? canvas->engine()->count_desktop_items_for_target(m_item.target_path)
                                  : 0;
    // A folder's last placement cannot be removed from here: with one placement only deletion is
    // offered, with two both entries appear. Other items can always be removed.
    if (!folder || placements > 1)
        entry(core::t(QStringLiteral("canvas.remove_from_desktop"), QStringLiteral("🗑️ Remove from Desktop")),
              "remove", [this] {
                  // An item without an id emits nothing.
                  if (m_item.id)
                      Q_EMIT deleted(*m_item.id);
              });
    if (folder && canvas) {
        // Id and name are copied while the menu is built, so the handler reads nothing from the
        // icon but its host.
        if (const std::optional<qint64> folder_id = delete_folder_id(m_item.target_path)) {
            QPointer<DraggableDesktopIcon> self(this);
            entry(core::t(QStringLiteral("canvas.delete_virtual_folder"), QStringLiteral("🗑️ Delete Virtual Folder…")),
                  "delete virtual folder", [self, id = *folder_id, name = m_item.name] {
                      if (IconHost *current = self ? self->host() : nullptr)
                          current->delete_virtual_folder_with_confirm(id, name);
                  });
        }
    }
    return menu;
}

void DraggableDesktopIcon::_show_context_menu(const QPoint &pos)
{
    core::guarded(lcIconMenu(), "icon context menu", [&] {
        QPointer<DraggableDesktopIcon> self(this);
        // A guarded pointer, because destroying the icon also destroys its child menu and would
        // leave a plain pointer dangling.
        QPointer<QMenu> menu = _build_context_menu(pos);
        if (!menu)
            return;
        // Blocks until the menu closes; the chosen entry's handler has run by the time it returns.
        menu->exec(mapToGlobal(pos));
        // The icon may have been retired by the chosen entry; it is still
        // alive here, but a detached icon keeps no menu around.
        if (self)
            delete menu.data();
    });
}

void DraggableDesktopIcon::_open_windows_native_menu(const QPoint &pos)
{
    if (!m_win)
        return;
    const QPoint global = mapToGlobal(pos);
    QWidget *top = window();
    // internalWinId only looks, whereas winId would create a native window if there were none;
    // without one the parent handle is 0.
    const std::intptr_t parent_hwnd = top && top->internalWinId() ? std::intptr_t(top->winId()) : 0;
    QPointer<DraggableDesktopIcon> self(this);
    m_win->show_native_context_menu(m_item.target_path, global, parent_hwnd, [self](const QString &path) {
        // The rename runs its own dialog; the icon may go during it.
        if (self)
            self->_handle_native_rename(path);
    });
}

void DraggableDesktopIcon::_copy_path()
{
    // The target is copied unchanged, so for a web link this is its address and for other items
    // their path.
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(m_item.target_path);
}

} // namespace kestrune::ui::desktop
