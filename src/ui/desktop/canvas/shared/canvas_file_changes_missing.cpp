// Uninstalled programs and the clean-up of missing shortcuts.

#include "ui/desktop/canvas/shared/canvas_file_changes.h"

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/text/i18n.h"
#include "ui/desktop/changes/file_change_ui.h"
#include "ui/prompts.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QWidget>

Q_DECLARE_LOGGING_CATEGORY(lcCanvas)

namespace kestrune::ui::desktop {

namespace {

// The notifier's setting: whether an uninstalled program's items are
// removed without asking.
bool auto_remove_uninstalled_apps(core::DatabaseManager &db)
{
    return db.get_setting(QStringLiteral("auto_remove_uninstalled_apps"), QStringLiteral("false"))
           == QStringLiteral("true");
}

} // namespace

void CanvasFileChanges::handle_uninstalled_app_click(const core::DesktopItem &item)
{
    const QString target = item.target_path;
    if (m_file_notifier && auto_remove_uninstalled_apps(*m_needs.db)) {
        // Handled as if target sync had found the program gone: the notifier
        // removes its items with an undo, or leaves a silenced target alone.
        const QVariantMap payload{{QStringLiteral("locations"), m_needs.engine->get_item_locations(target).to_variant_map()}};
        m_file_notifier->handle_sync_event(QStringLiteral("app_uninstalled"), target, QString(), payload);
        return;
    }

    enum Choice { Remove, Locate, Keep };
    const QList<ui::PromptChoice> choices{
        {core::t(QStringLiteral("sync.btn_remove_icon"), QStringLiteral("Remove icon")), QMessageBox::DestructiveRole},
        {core::t(QStringLiteral("sync.btn_locate"), QStringLiteral("Locate\u2026")), QMessageBox::ActionRole},
        {core::t(QStringLiteral("sync.btn_keep"), QStringLiteral("Keep")), QMessageBox::AcceptRole},
    };
    // The choice box shows its text as plain text: the name is a file's.
    const QPointer<QWidget> self(&m_needs.canvas);
    const ui::ChoiceAnswer answer = ui::prompts().choice(
        &m_needs.canvas, QMessageBox::Warning,
        core::t(QStringLiteral("sync.app_uninstalled_title"), QStringLiteral("Program May Be Uninstalled")),
        core::t(QStringLiteral("sync.app_uninstalled_msg"),
                QStringLiteral("{name} can't be found \u2014 it may have been uninstalled."),
                {{QStringLiteral("name"), item.name}}),
        choices);
    // The box's loop may have reloaded the canvas: only `item`, the record
    // as the icon held it when opened, is used from here on.
    if (!self || !answer.choice)
        return;
    switch (*answer.choice) {
    case Remove:
        if (item.id) {
            m_needs.engine->resolve_file_change_events_for_path(target);
            m_calls.remove_item(*item.id);
        }
        break;
    case Locate:
        locate_and_relink_path(target, {.is_folder_hint = false,
                                        .is_app_hint = true,
                                        .expected_dna = item.dna,
                                        .item_name = item.name,
                                        .fallback_item_id = item.id});
        break;
    case Keep:
        // Only the notices are silenced: opening the icon asks again.
        m_needs.engine->silence_missing_item(target);
        if (m_file_notifier)
            m_file_notifier->emit_badge_count();
        break;
    default:
        break;
    }
}

void CanvasFileChanges::_cleanup_missing_items_in_workspace()
{
    if (!m_needs.workspace.id)
        return;
    const core::MissingRemoval removed = m_needs.engine->remove_missing_items_in_workspace(*m_needs.workspace.id);
    const qint64 total = removed.desktop_count + removed.link_count;
    m_calls.load_workspace_icons(true);
    if (m_file_notifier)
        m_file_notifier->emit_badge_count();
    if (total > 0) {
        ShowToastOptions options;
        options.timeout_ms = 5000;
        options.severity = QStringLiteral("info");
        show_toast(QStringLiteral("Cleaned Up Missing Shortcuts"),
                   QStringLiteral("Removed ") + QString::number(total) + QStringLiteral(" broken shortcut(s)."),
                   options);
    }
}

} // namespace kestrune::ui::desktop
