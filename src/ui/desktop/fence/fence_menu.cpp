// The fence's context menu and its rename.

#include "ui/desktop/fence/fence.h"

#include "core/engine/engine.h"
#include "base/entry_guard.h"
#include "core/text/i18n.h"
#include "base/textnum.h"
#include "ui/desktop/fence/fence_log.h"
#include "ui/prompts.h"
#include "ui/widgets/smooth_menu.h"

#include <QAction>
#include <QPushButton>

#include <memory>

namespace kestrune::ui::desktop {

namespace {

// SmoothMenu takes its panel's fill, outline and radius from the QMenu rule.
constexpr char kFenceMenuSheet[] =
    "QMenu { background-color: #1E1E28; color: #F3F4F6; border: 1px solid #374151; border-radius: 8px;"
    " padding: 4px; }"
    "QMenu::item { padding: 6px 18px; border-radius: 4px; }"
    "QMenu::item:selected { background-color: #2563EB; }";

// Removing one placement is offered only while another one keeps the
// folder on some desktop; the last placement goes with the folder itself.
// A count that cannot be read offers nothing.
bool offers_removal_from_desktop(const DesktopFenceWidget &fence)
{
    const qint64 item_id = fence.desktop_item().id.value_or(0);
    if (item_id == 0 || !fence.engine())
        return false;
    qint64 placements = 0;
    core::guarded(lcFence(), "fence menu placements", [&] {
        placements = fence.engine()->count_desktop_items_for_target(QStringLiteral("virtual://")
                                                                     + QString::number(fence.folder_id()));
    });
    return placements > 1;
}

} // namespace

void DesktopFenceWidget::_show_fence_context_menu(const QPoint &pos)
{
    // Held until it runs, so a failure while building leaves no hidden menu
    // behind on the fence.
    auto owned = std::make_unique<SmoothMenu>(this);
    owned->setStyleSheet(QString::fromUtf8(kFenceMenuSheet));

    // Each entry reads the fence's id and name when it is chosen.
    const auto entry = [this, menu = owned.get()](const QString &text, const char *where, auto body) {
        QAction *action = menu->addAction(text);
        connect(action, &QAction::triggered, this, core::guard_entry(lcFence(), where, std::move(body)));
        return action;
    };
    entry(QStringLiteral("📂 Open in Full Window"), "fence menu open",
          [this] { Q_EMIT open_window_requested(m_folder_id, m_folder_name); });
    entry(QStringLiteral("⬆️ ") + core::t(QStringLiteral("fence.move_up"), QStringLiteral("Move Fence Up")),
          "fence menu move up", [this] { Q_EMIT move_order_requested(m_folder_id, -1); })
        ->setEnabled(m_can_move_up);
    entry(QStringLiteral("⬇️ ") + core::t(QStringLiteral("fence.move_down"), QStringLiteral("Move Fence Down")),
          "fence menu move down", [this] { Q_EMIT move_order_requested(m_folder_id, 1); })
        ->setEnabled(m_can_move_down);
    entry(QStringLiteral("➡️ Send to Right Edge"), "fence menu send right",
          [this] { Q_EMIT send_to_right_requested(m_folder_id); });
    entry(QStringLiteral("🪟 Collapse back to Folder"), "fence menu collapse",
          [this] { Q_EMIT collapse_requested(m_folder_id); });
    entry(QStringLiteral("🌐 Add Website..."), "fence menu add website", [this] { _add_website(); });
    entry(QStringLiteral("✏️ Rename Fence"), "fence menu rename", [this] { _rename_fence(); });
    owned->addSeparator();
    if (offers_removal_from_desktop(*this)) {
        entry(QStringLiteral("🗑️ Remove from Desktop"), "fence menu remove",
              [this] { Q_EMIT deleted(m_desktop_item.id.value_or(0)); });
    }
    entry(core::t(QStringLiteral("canvas.delete_virtual_folder"), QStringLiteral("🗑️ Delete Virtual Folder…")),
          "fence menu delete folder", [this] { Q_EMIT delete_folder_requested(m_folder_id, m_folder_name); });

    // The fence may be taken down from inside the menu (its canvas reloads
    // the workspace); the menu goes with it then.
    QPointer<SmoothMenu> menu = owned.release();
    menu->exec(mapToGlobal(pos));
    if (menu)
        menu->deleteLater();
}

void DesktopFenceWidget::_rename_fence()
{
    if (!m_engine)
        return;
    QPointer<DesktopFenceWidget> self(this);
    // The label names the folder as written, never as markup.
    const std::optional<QString> answer =
        prompts().text(this, QStringLiteral("Rename Fence"),
                       plain_prompt_text(QStringLiteral("Enter new name for '") + m_folder_name + QStringLiteral("':")),
                       m_folder_name);
    if (!self || !answer)
        return;
    const QString new_name = textnum::strip(*answer);
    if (new_name.isEmpty() || new_name == m_folder_name)
        return;

    // Nothing of the fence changes until the engine has renamed the folder;
    // a database error is logged and ends the rename quietly.
    bool renamed = false;
    core::guarded(lcFence(), "fence rename",
                  [&] { renamed = m_engine->rename_virtual_folder(m_folder_id, new_name); });
    if (!renamed)
        return;
    m_folder_name = new_name;
    m_desktop_item.name = new_name;
    if (m_title_label)
        m_title_label->setText(new_name);
    Q_EMIT items_changed(m_folder_id);
}

} // namespace kestrune::ui::desktop
