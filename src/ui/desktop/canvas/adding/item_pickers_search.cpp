// Results of the search-and-add dialog become desktop items of the active
// workspace: those already there are refused and named once, a result that
// matches a missing item's fingerprint may relink that item instead, and
// the rest take the first free grid slots, one insert each.

#include "ui/desktop/canvas/adding/item_pickers.h"

#include "ui/desktop/canvas/items/icon_grid.h"

#include "core/workspace/canonical_path.h"
#include "core/engine/engine.h"
#include "base/entry_guard.h"
#include "base/netpath.h"
#include "base/textnum.h"
#include "platform/linux/desktop_entries.h"
#include "ui/desktop/pickers.h"
#include "ui/dialogs/index/search_add_dialog.h"
#include "ui/prompts.h"

#include <QLoggingCategory>
#include <QPointer>

Q_DECLARE_LOGGING_CATEGORY(lcCanvas)

using namespace kestrune;

namespace {

constexpr int kMaxNamedDuplicates = 5;

// The target trimmed and lower-cased.
QString plain_form(const QString &target)
{
    return textnum::lower(textnum::strip(target));
}

// The key by which a result meets the workspace's targets: the canonical
// path as a duplicate key, so that letter case (where the system ignores
// it), a trailing separator or a symbolic link make no difference. A path
// on another machine is never resolved, and one that cannot be resolved
// counts by its plain form.
QString search_add_key(const QString &target)
{
    if (core::is_network_path(target))
        return plain_form(target);
    try {
        if (const std::optional<QString> canonical = core::canonical_path(target))
            return core::duplicate_key(*canonical);
    } catch (const std::exception &) {
    }
    return plain_form(target);
}

QString already_exists_text(const QStringList &refused)
{
    if (refused.size() == 1)
        return QLatin1Char('\'') + refused.first() + QStringLiteral("' already exists on this desktop workspace.");
    QString text = QStringLiteral("The following items already exist on this desktop workspace:");
    for (qsizetype i = 0; i < std::min<qsizetype>(refused.size(), kMaxNamedDuplicates); ++i)
        text += QStringLiteral("\n\u2022 '") + refused[i] + QLatin1Char('\'');
    if (refused.size() > kMaxNamedDuplicates)
        text += QStringLiteral("\n\u2022 ... and %1 more").arg(refused.size() - kMaxNamedDuplicates);
    return text;
}

} // namespace

namespace kestrune::ui::desktop {

void ItemPickers::_open_search_add_dialog()
{
    if (!m_active_workspace.id)
        return;
    const QList<DesktopItem> items = m_host.engine()->get_desktop_items(*m_active_workspace.id);
    ui::desktop::PresentOnWorkspace present = ui::desktop::present_on_workspace(items);
    // A target also counts by its resolved form, the same file written
    // another way being present too: the dialog resolves the targets as
    // stored on its worker, so it opens at once however many there are.
    for (const DesktopItem &item : items) {
        if (!item.target_path.isEmpty())
            present.targets.insert(item.target_path);
    }
    auto *dialog = new ui::dialogs::SearchAndAddDialog(m_host.db(), &m_canvas, present.targets, present.names);
    QObject::connect(dialog, &ui::dialogs::SearchAndAddDialog::items_added, &m_canvas,
            core::guard_entry(lcCanvas(), "_on_search_items_added",
                              [this](const QList<ui::dialogs::SearchResult> &items) { _on_search_items_added(items); }),
            Qt::DirectConnection);
    ui::desktop::run_picker(dialog);
}

void ItemPickers::_on_search_items_added(const QList<std::tuple<QString, QString, QString>> &items_list)
{
    if (!m_active_workspace.id)
        return;
    const qint64 workspace_id = *m_active_workspace.id;

    QSet<QString> existing_keys;
    for (const DesktopItem &item : m_host.engine()->get_desktop_items(workspace_id)) {
        if (!item.target_path.isEmpty())
            existing_keys.insert(search_add_key(item.target_path));
    }

    QList<std::tuple<QString, QString, QString>> accepted;
    QStringList refused;
    for (const auto &result : items_list) {
        const QString &path = std::get<1>(result);
        // A path on another machine is refused untouched: nothing resolves,
        // fingerprints or stores it.
        if (core::is_network_path(path)) {
            qCWarning(lcCanvas) << "Search-and-add result on another machine left out";
            continue;
        }
        const QString key = search_add_key(path);
        if (existing_keys.contains(key)) {
            refused.append(std::get<0>(result));
            continue;
        }
        existing_keys.insert(key);
        accepted.append(result);
    }

    const QPointer<QWidget> self(&m_canvas);
    Positions occupied = m_grid.get_occupied_positions(workspace_id);
    for (const auto &[name, path, kind] : accepted) {
        // The offer may ask the user: a nested loop.
        const bool relinked = _maybe_offer_dna_relink(path);
        if (!self)
            return;
        if (relinked)
            continue;
        const auto [x, y] = m_grid.find_next_free_slot(occupied, workspace_id);
        occupied.emplace(x, y);
        // A launcher is the program its entry names, as from every road.
        const std::optional<platform::desktop::LauncherItem> launcher = platform::desktop::launcher_item(path);
        m_host.engine()->add_desktop_item(workspace_id, launcher ? launcher->item_type : kind,
                                          launcher ? launcher->name : name, path, x, y);
    }

    if (!accepted.isEmpty())
        load_workspace_icons();
    if (!refused.isEmpty())
        ui::prompts().information(&m_canvas, QStringLiteral("Already Exists"),
                                  ui::plain_prompt_text(already_exists_text(refused)));
}

void ItemPickers::_on_search_item_added(const QString &name, const QString &path_str, const QString &itype)
{
    _on_search_items_added({{name, path_str, itype}});
}

} // namespace kestrune::ui::desktop
