// Relinking a moved or missing target: from a notice, by locating it, or
// when a new path matches its fingerprint; and showing an item on its
// workspace. Every relink the user makes ends in
// relink_missing_to_candidate.

#include "ui/desktop/canvas/shared/canvas_file_changes.h"

#include "core/workspace/canonical_path.h"
#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/engine/fingerprint.h"
#include "core/text/i18n.h"
#include "base/netpath.h"
#include "base/plain_text.h"
#include "core/sync/target_sync.h"
#include "base/textnum.h"
#include "platform/path_rules.h"
#include "base/profile.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/desktop/drops/drop_prepare.h"
#include "ui/desktop/changes/file_change_ui.h"
#include "ui/dialogs/folder_window/relink_prompt.h"
#include "ui/import_trust.h"
#include "ui/prompts.h"

#include <QDir>
#include <QLoggingCategory>
#include <QPointer>
#include <QWidget>

Q_DECLARE_LOGGING_CATEGORY(lcCanvas)

namespace kestrune::ui::desktop {

namespace {

using platform::path_rules::last_component;

// The picked path normalised by text only: repeated separators and "." and
// ".." segments folded, no trailing separator; links are left as picked.
QString normalise_picked_path(const QString &path)
{
    if (!platform::is_windows_profile())
        return QDir::cleanPath(path);
    QString forward = path;
    forward.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(forward).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

} // namespace

// ---- showing an item on its workspace ---------------------------------------

void CanvasFileChanges::switch_and_flash_item(const QString &target_path, const QString &workspace_name,
                                           const QString &vf_name)
{
    const QString key = core::duplicate_key(textnum::strip(target_path));
    const QList<core::Workspace> workspaces = m_needs.engine->list_workspaces();

    std::optional<qint64> found;
    if (!workspace_name.isEmpty()) {
        const QString wanted = textnum::lower(workspace_name);
        for (const core::Workspace &workspace : workspaces) {
            if (textnum::lower(workspace.name) == wanted) {
                found = workspace.id;
                break;
            }
        }
    }
    // Only desktop items are searched: an entry that lives only inside a
    // virtual folder is found by its workspace's name or not at all.
    if (!found && !key.isEmpty()) {
        for (const core::Workspace &workspace : workspaces) {
            if (!workspace.id)
                continue;
            for (const core::DesktopItem &item : m_needs.engine->get_desktop_items(*workspace.id)) {
                if (core::duplicate_key(textnum::strip(item.target_path)) == key) {
                    found = workspace.id;
                    break;
                }
            }
            if (found)
                break;
        }
    }

    if (found && m_needs.workspace.id != found)
        m_calls.switch_to_workspace(*found);

    // The switch rebuilt the icons: only the list as it is now is read.
    const QString folder = textnum::lower(vf_name);
    for (DraggableDesktopIcon *icon : std::as_const(m_needs.icons)) {
        const core::DesktopItem &item = icon->item();
        const bool is_target = core::duplicate_key(textnum::strip(item.target_path)) == key;
        const bool is_folder = !folder.isEmpty() && item.item_type == QLatin1String("VIRTUAL_FOLDER")
                               && textnum::lower(item.name) == folder;
        if (is_target || is_folder) {
            icon->flash_highlight();
            return;
        }
    }
}

// ---- the relink itself --------------------------------------------------------

int CanvasFileChanges::relink_missing_to_candidate(const QString &old_path, const QString &new_path)
{
    if (old_path.isEmpty() || new_path.isEmpty())
        return 0;
    // Every relink the user makes ends here; a place on another machine is
    // never made a target: every later launch and watch would reach out.
    if (core::is_network_path(new_path)) {
        qCWarning(lcCanvas) << "Relink to a path on another machine refused";
        return 0;
    }
    if (m_target_sync)
        m_target_sync->mark_self_change(new_path);
    const core::RetargetResult result = m_needs.engine->retarget_path_detailed(old_path, new_path);
    m_needs.engine->resolve_file_change_events_for_path(old_path);
    // An imported target the user has not agreed to run stays unagreed
    // under its new path.
    ui::move_untrusted_marks(*m_needs.db, old_path, new_path);
    m_calls.load_workspace_icons(true);
    if (m_file_notifier)
        m_file_notifier->emit_badge_count();
    return int(result.changed);
}

// ---- locating a missing target by hand ----------------------------------------

bool CanvasFileChanges::locate_and_relink_path(const QString &old_path, const RelinkOptions &options)
{
    const QString old_target = textnum::strip(old_path);
    if (old_target.isEmpty())
        return false;

    std::optional<QString> expected_dna = options.expected_dna;
    QString item_name = options.item_name;
    if (!expected_dna) {
        const QString key = core::duplicate_key(textnum::strip(old_target));
        for (const core::TrackedItemEntry &entry : m_needs.engine->get_all_tracked_items()) {
            if (core::duplicate_key(textnum::strip(entry.target_path)) == key) {
                expected_dna = entry.dna;
                if (item_name.isEmpty())
                    item_name = entry.name;
                break;
            }
        }
    }
    const bool pick_folder =
        options.is_folder_hint.value_or(
        platform::path_rules::suffix(old_target, platform::current_profile()).isEmpty() && !options.is_app_hint);
    if (item_name.isEmpty())
        item_name = last_component(old_target);

    const QPointer<QWidget> self(&m_needs.canvas);
    const std::optional<QString> chosen =
        ui::dialogs::prompt_relink_missing_target(&m_needs.canvas, old_target, pick_folder, expected_dna, item_name);
    if (!self || !chosen || chosen->isEmpty())
        return false;

    const QString new_target = normalise_picked_path(*chosen);
    const int changed = relink_missing_to_candidate(old_target, new_target);
    // Nothing stored pointed at the old path (the caller's item may hold it
    // in another spelling): the caller's own item takes the new target,
    // keeping its name.
    if (changed == 0 && options.fallback_item_id) {
        m_needs.engine->update_desktop_item(*options.fallback_item_id, std::nullopt, new_target);
        m_calls.load_workspace_icons(true);
    }
    return true;
}

// ---- the fingerprint offer when a path is about to be added -------------------

bool CanvasFileChanges::_maybe_offer_dna_relink(const QString &candidate_path)
{
    // A candidate on another machine is never fingerprinted.
    if (core::is_network_path(candidate_path))
        return false;
    // The candidate first: the database then hands over only the missing
    // items that may match it, not every fingerprint it holds.
    const std::optional<core::DnaRecord> candidate = core::compute_dna(candidate_path);
    if (!candidate)
        return false;
    const QList<core::MissingTrackedItem> missing = m_needs.engine->get_missing_items_with_dna(*candidate);
    if (missing.isEmpty())
        return false;

    std::optional<core::MissingTrackedItem> best;
    int best_score = 0;
    for (const core::MissingTrackedItem &entry : missing) {
        int score = 0;
        try {
            score = core::score_dna(entry.dna_dict, *candidate);
        } catch (const std::exception &error) {
            // One damaged stored record must not make every add and drop
            // fail: it is left out of the match, and said so.
            qCWarning(lcCanvas).noquote() << "Skipping a missing item whose fingerprint cannot be scored:"
                                          << core::escape_line_breaks(entry.entry.target_path) << "-"
                                          << core::escape_line_breaks(QString::fromUtf8(error.what()));
            continue;
        }
        if (score > best_score) {
            best = entry;
            best_score = score;
        }
    }
    if (!best || best_score < core::RELINK_OFFER_THRESHOLD)
        return false;
    return _offer_relink_match(candidate_path,
                               RelinkMatch{best->entry.target_path, best->entry.name, best_score});
}

bool CanvasFileChanges::_offer_relink_match(const QString &candidate_path, const RelinkMatch &match)
{
    const QString text = core::t(
        QStringLiteral("sync.relink_offer_msg"),
        QStringLiteral("This looks like your missing {name} ({score}% match). Relink the old icon instead of adding a new one?"),
        {{QStringLiteral("name"), match.missing_name}, {QStringLiteral("score"), match.score}});
    const QList<ui::PromptChoice> choices{
        {core::t(QStringLiteral("sync.btn_relink"), QStringLiteral("Relink")), QMessageBox::AcceptRole},
        {core::t(QStringLiteral("sync.btn_add_as_new"), QStringLiteral("Add as new")), QMessageBox::RejectRole},
    };
    const QPointer<QWidget> self(&m_needs.canvas);
    // The choice box shows its text as plain text: the name is a file's.
    const ui::ChoiceAnswer answer = ui::prompts().choice(
        &m_needs.canvas, QMessageBox::Question, core::t(QStringLiteral("sync.relink_offer_title"), QStringLiteral("Match Found")),
        text, choices);
    if (!self || answer.choice != 0)
        return false;
    relink_missing_to_candidate(match.missing_target, candidate_path);
    return true;
}

} // namespace kestrune::ui::desktop
