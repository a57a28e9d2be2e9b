// What the start-up comparison's missing entries come to before they are
// reported: one per target, without those that a moved folder carries
// along, and their list for the summary. Made on the reconcile's worker.

#include "core/sync/target_sync.h"

#include <QSet>

namespace kestrune::core {

namespace {

bool is_separator_char(QChar c)
{
    return c == u'/' || c == u'\\';
}

// The normalised old paths of the moves the comparison found.
QSet<QString> moved_places(const QList<ReconcileMove> &moves)
{
    QSet<QString> places;
    places.reserve(moves.size());
    for (const ReconcileMove &move : moves)
        places.insert(_norm_fs_path(move.old_path));
    return places;
}

// A missing item below a folder that moves goes along with it: the
// folder's relink carries its target to the new place. Each folder above
// the target is looked up once, so this costs the depth of the path.
bool carried_along(const QString &norm, const QSet<QString> &moved)
{
    for (qsizetype cut = norm.size() - 1; cut > 0; --cut) {
        if (is_separator_char(norm.at(cut)) && moved.contains(norm.left(cut)))
            return true;
    }
    return false;
}

} // namespace

ReconcileMissing reconcile_missing_of(const ReconcileResult &result)
{
    ReconcileMissing prepared;
    if (result.missing.isEmpty())
        return prepared;
    const QSet<QString> moved = moved_places(result.retargeted);
    QSet<QString> seen;
    seen.reserve(result.missing.size());
    for (const TrackedItemEntry &entry : result.missing) {
        const QString norm = _norm_fs_path(entry.target_path);
        if (seen.contains(norm) || (!moved.isEmpty() && carried_along(norm, moved)))
            continue;
        seen.insert(norm);
        prepared.distinct.append(entry);
    }
    prepared.listed = listed_missing(prepared.distinct);
    return prepared;
}

} // namespace kestrune::core
