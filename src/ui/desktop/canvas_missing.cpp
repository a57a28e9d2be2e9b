// Uninstalled programs and the clean-up of missing shortcuts.

#include "ui/desktop/canvas.h"

#include "core/database.h"
#include "core/engine.h"
#include "core/i18n.h"
#include "core/textnum.h"
#include "ui/desktop/file_change_ui.h"
#include "ui/prompts.h"

using namespace kestrune;

// Handles a click on an icon whose program is gone. With automatic removal on and a notifier
// present, the event is handed over without a question; otherwise the user chooses to remove,
// relink or keep the item. The stripped target path is the key for every step, so the engine and
// the notifier all work on the same string.
void KestruneCanvas::handle_uninstalled_app_click(const DesktopItem &item)
{
    const QString target = textnum::strip(item.target_path);
    // Only the exact text "true" turns this on; an unset or different value leads to the prompt.
    const bool auto_remove = m_db->get_setting(QStringLiteral("auto_remove_uninstalled_apps"), QStringLiteral("false"))
                             == QStringLiteral("true");
    if (m_file_notifier && auto_remove) {
        const QVariantMap payload{{QStringLiteral("locations"), m_engine->get_item_locations(target).to_variant_map()}};
        m_file_notifier->handle_sync_event(QStringLiteral("app_uninstalled"), target, QString(), payload);
        return;
    }

    // The enumerators index the list of choices below, so both must keep the same order: Locate is
    // 1 and the second button.
    enum Choice { Remove, Locate, Keep };
    const QList<ui::PromptChoice> choices{
        {core::t(QStringLiteral("sync.btn_remove_icon"), QStringLiteral("Remove icon")), QMessageBox::DestructiveRole},
        {core::t(QStringLiteral("sync.btn_locate"), QStringLiteral("Locate\u2026")), QMessageBox::ActionRole},
        {core::t(QStringLiteral("sync.btn_keep"), QStringLiteral("Keep")), QMessageBox::RejectRole},
    };
    const ui::ChoiceAnswer answer = ui::prompts().choice(
        this, QMessageBox::Warning,
        core::t(QStringLiteral("sync.app_uninstalled_title"), QStringLiteral("Program May Be Uninstalled")),
        core::t(QStringLiteral("sync.app_uninstalled_msg"),
                QStringLiteral("{name} can't be found \u2014 it may have been uninstalled."),
                {{QStringLiteral("name"), item.name}}),
        choices);
    // Dismissed without a choice: nothing is changed, not even silenced as Keep would do.
    if (!answer.choice)
        return;
    switch (*answer.choice) {
    case Remove:
        // The path's file-change events are settled first, whether or not the item has an id; the
        // deletion needs one.
        m_engine->resolve_file_change_events_for_path(target);
        if (item.id)
            _on_item_deleted(*item.id);
        break;
    case Locate:
        // The item's DNA, name and id go along, so the relink has more than the dead path to work
        // with.
        locate_and_relink_path(target, {.is_folder_hint = std::nullopt,
                                        .is_app_hint = true,
                                        .expected_dna = item.dna,
                                        .item_name = item.name,
                                        .fallback_item_id = item.id});
        break;
    case Keep:
        // Silencing comes before the badge count is sent out, so the count is announced after the
        // change.
        m_engine->silence_missing_item(target);
        if (m_file_notifier)
            m_file_notifier->emit_badge_count();
        break;
    default:
        break;
    }
}

void KestruneCanvas::_cleanup_missing_items_in_workspace()
{
    // Arrives with the relink workflow.
}
