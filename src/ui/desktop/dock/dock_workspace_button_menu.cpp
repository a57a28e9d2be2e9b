// The workspace button's menu: Edit, Share / Export and Delete. The entries
// only ask the dock; a rebuild of the bar from one of them may let go of
// this very button, so nothing touches it once the menu has returned.

#include "base/entry_guard.h"
#include "core/text/i18n.h"
#include "ui/common.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/dock/shared/dock_log.h"
#include "ui/desktop/dock/dock_workspace_button.h"
#include "ui/icons/icons.h"
#include "ui/widgets/smooth_menu.h"

#include <QAction>
#include <QPointer>

namespace kestrune::ui {

namespace {

constexpr auto kMenuStyle = "QMenu { background-color: #1E1E28; color: #F3F4F6; border: 1px solid #374151;"
                            " border-radius: 8px; padding: 4px; }"
                            " QMenu::item { padding: 6px 18px; border-radius: 4px; }"
                            " QMenu::item:selected { background-color: #2563EB; }";

// The entry's text; the name goes in after the translation's wording, so
// it shows exactly as it is, and never makes a mnemonic. It is isolated, so
// a Latin name in an Arabic entry (or the other way round) keeps its quote
// marks on its own two sides.
QString entry_text(const char *key, const char *english, const QString &name)
{
    return escape_mnemonic(core::t(QString::fromLatin1(key), QString::fromUtf8(english),
                                   {{QStringLiteral("name"), core::isolate_bidi(name)}}));
}

QIcon entry_icon(const char *key, const char *color)
{
    return render_svg_icon(QString::fromLatin1(key), QString::fromLatin1(color), MENU_ICON_SIZE);
}

} // namespace

SmoothMenu *DockWorkspaceButton::_build_context_menu()
{
    auto *menu = new SmoothMenu(this);
    menu->setStyleSheet(QString::fromLatin1(kMenuStyle));
    const QString &name = m_workspace.name;
    const std::optional<qint64> id = m_workspace.id;

    QAction *edit = menu->addAction(entry_icon("sliders", "#60A5FA"),
                                    entry_text("dock.edit_workspace", "Edit '{name}'\u2026", name));
    connect(edit, &QAction::triggered, this, core::guard_entry(lcDock(), "workspace menu edit", [this, id] {
                if (id)
                    Q_EMIT rename_requested(*id);
            }));

    const QPointer<KestruneDock> dock = _find_top_dock();
    if (dock && id) {
        QAction *share = menu->addAction(entry_icon("cloud_sync", "#34D399"),
                                         entry_text("dock.share_workspace", "Share / Export '{name}' (.kestrune)...", name));
        connect(share, &QAction::triggered, dock,
                core::guard_entry(lcDock(), "workspace menu share", [dock, ws = *id] {
                    if (dock)
                        dock->_export_workspaces_kestrune(QList<qint64>{ws});
                }));
    }
    menu->addSeparator();
    QAction *remove = menu->addAction(entry_icon("close", "#EF4444"),
                                      entry_text("dock.delete_workspace", "Delete '{name}'", name));
    connect(remove, &QAction::triggered, this, core::guard_entry(lcDock(), "workspace menu delete", [this, id] {
                if (id)
                    Q_EMIT delete_requested(*id);
            }));

    return menu;
}

void DockWorkspaceButton::_show_context_menu(const QPoint &pos)
{
    SmoothMenu *menu = _build_context_menu();
    if (KestruneDock *dock = _find_top_dock()) {
        dock->_exec_menu_below_dock(menu, mapToGlobal(pos).x());
        return;
    }
    const QPointer<SmoothMenu> guarded(menu);
    menu->exec(mapToGlobal(pos));
    if (guarded)
        guarded->deleteLater();
}

} // namespace kestrune::ui
