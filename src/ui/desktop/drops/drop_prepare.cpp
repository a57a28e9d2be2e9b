#include "ui/desktop/drops/drop_prepare.h"

#include "core/engine/engine.h"
#include "core/engine/fingerprint.h"
#include "base/netpath.h"
#include "base/plain_text.h"

#include <QLoggingCategory>

#include <algorithm>
#include <exception>

namespace kestrune::ui::desktop {

namespace {

Q_LOGGING_CATEGORY(lcDropPrepare, "kestrune.ui.desktop.drop_prepare")

} // namespace

QList<RelinkMatch> relink_matches(const QList<core::MissingTrackedItem> &missing, const QString &candidate)
{
    // A candidate on another machine is never fingerprinted.
    if (missing.isEmpty() || core::is_network_path(candidate))
        return {};
    const std::optional<core::DnaRecord> dna = core::compute_dna(candidate);
    if (!dna)
        return {};
    QList<RelinkMatch> matches;
    for (const core::MissingTrackedItem &item : missing) {
        int score = 0;
        try {
            score = core::score_dna(item.dna_dict, *dna);
        } catch (const std::exception &error) {
            // One damaged stored record must not fail the whole drop.
            qCWarning(lcDropPrepare).noquote() << "Skipping a missing item whose fingerprint cannot be scored:"
                                               << core::escape_line_breaks(item.entry.target_path) << "-"
                                               << core::escape_line_breaks(QString::fromUtf8(error.what()));
            continue;
        }
        if (score >= core::RELINK_OFFER_THRESHOLD)
            matches.append(RelinkMatch{item.entry.target_path, item.entry.name, score});
    }
    // Stable: of equal scores the engine's first item stays first, as the
    // single offer picks it.
    std::stable_sort(matches.begin(), matches.end(),
                     [](const RelinkMatch &a, const RelinkMatch &b) { return a.score > b.score; });
    return matches;
}

PreparedDrop prepare_desktop_drop(const core::VirtualEngine &engine, qint64 workspace_id, const QStringList &paths,
                                  bool offer_relink, const std::function<bool()> &stop)
{
    PreparedDrop prepared;
    prepared.workspace_id = workspace_id;
    for (const core::DesktopItem &item : engine.get_desktop_items(workspace_id))
        prepared.known.add_item_target(item.target_path);
    // Read once for the whole drop, however many paths it brings.
    const QList<core::MissingTrackedItem> missing =
        offer_relink ? engine.get_missing_items_with_dna() : QList<core::MissingTrackedItem>();
    prepared.offer_relink = !missing.isEmpty();

    for (const QString &path : paths) {
        if (stop && stop())
            break;
        if (prepared.paths.contains(path))
            continue;
        PreparedPath entry;
        try {
            entry.stored = stored_drop_path(path);
        } catch (const std::exception &) {
            // A loop of links or a NUL character: that path alone is left out.
        }
        if (entry.stored) {
            entry.item_type = dropped_item_type(*entry.stored);
            entry.name = dropped_item_name(*entry.stored, entry.item_type);
            // A target the workspace shows already is a duplicate: never offered.
            if (!prepared.known.has_path(*entry.stored))
                entry.matches = relink_matches(missing, *entry.stored);
        }
        prepared.paths.insert(path, entry);
    }
    return prepared;
}

} // namespace kestrune::ui::desktop
