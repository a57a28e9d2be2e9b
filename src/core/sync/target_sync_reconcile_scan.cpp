// The start-up comparison itself: every tracked item of the snapshot against
// the disk, on the reconcile worker. It only decides; nothing is written to
// the database here and nothing is emitted.

#include "core/sync/target_sync.h"

#include "core/engine/fingerprint.h"
#include "core/sync/identity_match.h"
#include "platform/linux/file_identity.h"
#include "platform/paths.h"
#include "platform/windows.h"

#include <QFile>
#include <QFileInfo>

#include <exception>

#include <sys/stat.h>

namespace kestrune::core {

namespace {

namespace win = platform::windows;

// A default-made Found, with an empty path and layer none, is the answer "not found"; the memo
// keeps that answer too.
struct Found
{
    QString path{};
    int layer = sync_layer::none;
};

// A silence belongs to one path: once the item points elsewhere the texts differ and a new loss is
// reported again. Letter case and the outer spaces of the silenced path are ignored, but
// separators are not evened out.
bool silenced_for(const TrackedItemEntry &entry, const QString &target)
{
    const QString silenced = entry.missing_silenced_path.value_or(QString()).trimmed();
    return silenced.toLower() == target.toLower();
}

// A letter and a colon at the start, or nothing.
std::optional<QString> drive_of(const QString &path)
{
    if (path.size() >= 2 && path.at(0).isLetter() && path.at(0).unicode() < 128 && path.at(1) == u':')
        return path.left(2);
    // The optional still holds a value here: "C:\data" gives "C:", while "/home/a" gives an empty
    // string, not nullopt.
    return QString();
}

// Links are followed, so a dangling one counts as absent. So does a path whose test throws, which
// keeps one bad path from ending the scan.
bool exists_guarded(const QString &path)
{
    try {
        return QFileInfo::exists(path);
    } catch (...) {
        return false;
    }
}

QString source_shortcut_of(const TrackedItemEntry &entry, const QString &target)
{
    QString source = entry.source_lnk_path.value_or(QString());
    if (source.isEmpty() && target.endsWith(QStringLiteral(".lnk"), Qt::CaseInsensitive))
        source = target;
    return source.trimmed();
}

// The item type gives the first answer and a DNA kind of "folder" or "file" overrules it: type
// FOLDER with kind "file" gives false. Missing or unreadable DNA, or another kind, leaves the
// type's answer.
bool expects_folder(const TrackedItemEntry &entry)
{
    bool expect_dir = entry.item_type.trimmed().toUpper() == QStringLiteral("FOLDER");
    if (const std::optional<DnaRecord> dna = parse_dna(entry.dna); dna && dna->is_object()) {
        const auto kind = dna->find("kind");
        if (kind != dna->end() && kind->is_string() && (*kind == "folder" || *kind == "file"))
            expect_dir = *kind == "folder";
    }
    return expect_dir;
}

// A volume serial of 0 counts as no identity, while a file index of 0 is accepted. Callers
// dereference both optionals on the strength of this test.
bool has_identity(const TrackedItemEntry &entry)
{
    return entry.vol_serial && *entry.vol_serial != 0 && entry.file_index;
}

// What one look at a path without following it tells: whether something is
// there for certain (anything but a link, which may dangle) and its identity.
struct PathLook
{
    bool surely_there = false;
    std::optional<win::FileId> identity{};
};

PathLook look_at(const QString &target)
{
    struct stat info {};
    // lstat describes a link itself and not its target. A failed call returns an empty look, so
    // the caller still has to ask exists().
    if (::lstat(QFile::encodeName(target).constData(), &info) != 0)
        return {};
    return {!S_ISLNK(info.st_mode), win::FileId{platform::fold_device(static_cast<std::uint64_t>(info.st_dev)),
                                                 static_cast<std::uint64_t>(info.st_ino)}};
}

// The path holds another object of the same file system than the one the
// item was stored with: two files swapped names, or one took the other's.
bool holds_other_object(const TrackedItemEntry &entry, const std::optional<win::FileId> &present)
{
    // The entry must have passed has_identity, as both its optionals are dereferenced. With (5,
    // 100) stored, (5, 200) on disk is another object, but (6, 200) is not judged as one, because
    // index numbers compare only within one volume.
    return present && static_cast<qint64>(present->vol_serial) == *entry.vol_serial
        && static_cast<qint64>(present->file_index) != *entry.file_index;
}

// The state of one scan, dropped at its end.
class ReconcileScan
{
public:
    // The set of unresolved paths is kept by reference and must outlive the scan. The time budget
    // runs from here, so the walk in prepare() uses it up as well.
    ReconcileScan(const QSet<QString> &unresolved, double budget_sec, std::function<double()> now)
        : m_unresolved(unresolved)
        , m_budget(budget_sec)
        , m_now(std::move(now))
        , m_start(m_now())
        , m_links_dir(win::get_tracking_links_dir())
    {
    }

    // Under linux every identity the scan will ask for is found by one walk
    // before the first visit.
    void prepare(const QList<TrackedItemEntry> &snapshot, const QStringList &watched,
                 const platform::IdentityWalkLimits &limits);
    void visit(const TrackedItemEntry &entry);
    // Moves the result out, so it is the last call on a scan.
    ReconcileResult take() { return std::move(m_result); }

private:
    QString shortcut_for(const QString &uuid) const
    {
        return uuid.isEmpty() ? QString() : m_links_dir + QLatin1Char('/') + uuid + QStringLiteral(".lnk");
    }
    // The walk's preparation already asked the disk and normalised the
    // path of most entries; the visit reuses what it learnt.
    bool exists(const QString &target);
    QString norm_of(const QString &target);
    void note_restored(const QString &norm, const QString &target, const TrackedItemEntry &entry);
    void backfill(const TrackedItemEntry &entry, const QString &target);
    void vanished_program(const TrackedItemEntry &entry, const QString &target, bool silenced);
    Found look_up(const TrackedItemEntry &entry, const QString &target);

    const QSet<QString> &m_unresolved;
    double m_budget;
    // Must stay declared before m_start, whose initialiser calls it.
    std::function<double()> m_now;
    double m_start;
    QString m_links_dir;
    ReconcileResult m_result;
    // Normalised missing path -> what was found (layer none: unresolved).
    QHash<QString, Found> m_memo;
    // Normalised paths already reported as restored, so that several items on one target give one
    // entry.
    QSet<QString> m_restored;
    // Normalised path -> where the walk found its object (empty: not found).
    QHash<QString, QString> m_walked;
    // Present paths that hold another object than the item's.
    QSet<QString> m_replaced;
    QSet<QString> m_moved_away;
    // Keyed by the target as written, as is m_norms: two spellings of one path are asked and
    // normalised separately.
    QHash<QString, bool> m_exists;
    QHash<QString, QString> m_norms;
};

// The first answer holds for the whole scan, even if the disk changes meanwhile, so entries with
// the same target text are judged alike.
bool ReconcileScan::exists(const QString &target)
{
    const auto known = m_exists.constFind(target);
    if (known != m_exists.cend())
        return *known;
    const bool present = exists_guarded(target);
    m_exists.insert(target, present);
    return present;
}

QString ReconcileScan::norm_of(const QString &target)
{
    const auto known = m_norms.constFind(target);
    if (known != m_norms.cend())
        return *known;
    const QString norm = _norm_fs_path(target);
    m_norms.insert(target, norm);
    return norm;
}

void ReconcileScan::prepare(const QList<TrackedItemEntry> &snapshot, const QStringList &watched,
                            const platform::IdentityWalkLimits &limits)
{
    // Elsewhere look_up() asks for each identity directly, and the walk's tables stay empty.
    if (!finds_identity_by_walk())
        return;
    QList<platform::IdentityLookup> lookups;
    QStringList keys;
    QSet<QString> asked;
    for (const TrackedItemEntry &entry : snapshot) {
        const QString target = entry.target_path.trimmed();
        QString item_type = entry.item_type.trimmed().toUpper();
        if (item_type.isEmpty())
            item_type = QStringLiteral("FILE");
        if (!has_identity(entry) || platform::paths::is_store_app_target(target)
            || !platform::paths::is_local_fs_target(item_type, target))
            continue;
        const QString norm = norm_of(target);
        // One lookup per path: the first entry queued for it decides which identity is searched.
        if (asked.contains(norm))
            continue;
        // One look serves the existence test of the visit as well.
        const PathLook look = look_at(target);
        // A link proves nothing about its target, so it is left to exists(), which follows it.
        if (look.surely_there)
            m_exists.insert(target, true);
        if (exists(target)) {
            // The stored object is still in place, or cannot be told from it, so there is nothing
            // to search for.
            if (!holds_other_object(entry, look.identity))
                continue;
            // Say a.txt was stored with index 100 and b.txt with 200, and they swapped names. Both
            // paths exist, yet each holds the other's index, so both are marked and searched, and
            // visit() can report a to b and b to a.
            m_replaced.insert(norm);
        } else if (item_type == QStringLiteral("APP")
                   || platform::paths::is_uninstalled_program_target(item_type, target)) {
            // A vanished program goes to vanished_program() in the visit, which never reads the
            // walk's answers.
            continue;
        }
        lookups.append(identity_lookup_for(*entry.vol_serial, *entry.file_index, expects_folder(entry), target,
                                           entry.dna));
        // Appended in step with lookups, since the answers are matched to their paths by index.
        keys.append(norm);
        asked.insert(norm);
    }
    const QList<std::optional<QString>> found = platform::resolve_file_ids(lookups, watched, limits);
    // value() yields an empty optional past the end of the list, so a path without an answer is
    // stored as not found.
    for (qsizetype i = 0; i < keys.size(); ++i)
        m_walked.insert(keys[i], found.value(i).value_or(QString()));
}

void ReconcileScan::note_restored(const QString &norm, const QString &target, const TrackedItemEntry &entry)
{
    if (!m_unresolved.contains(norm) || m_restored.contains(norm))
        return;
    m_restored.insert(norm);
    m_result.restored.append(ReconcileRestored{target, entry});
}

void ReconcileScan::backfill(const TrackedItemEntry &entry, const QString &target)
{
    const QString shortcut = shortcut_for(entry.item_uuid.trimmed());
    // A replaced path gets here only when the walk did not find the old object; the item then
    // takes on the identity of what now lies at its path.
    const bool lacks_identity = !entry.vol_serial || !entry.file_index || m_replaced.contains(norm_of(target));
    const bool lacks_dna = entry.dna.value_or(QString()).isEmpty() && !platform::paths::is_program_folder_path(target);
    const bool lacks_shortcut = !shortcut.isEmpty() && !QFileInfo::exists(shortcut);
    if (!lacks_identity && !lacks_dna && !lacks_shortcut)
        return;
    const std::optional<win::FileId> identity = lacks_identity ? win::get_file_id(target) : std::nullopt;
    const std::optional<QString> dna = lacks_dna ? serialize_dna(compute_dna(target)) : std::nullopt;
    // Written to disk at once, so an entry lacking only its shortcut adds no backfill.
    if (lacks_shortcut)
        win::create_tracking_lnk(target, shortcut);
    if (!identity && !dna)
        return;
    ReconcileBackfill fill{entry.table, entry.id, std::nullopt, std::nullopt, dna};
    if (identity) {
        fill.vol_serial = static_cast<qint64>(identity->vol_serial);
        fill.file_index = static_cast<qint64>(identity->file_index);
    }
    m_result.backfills.append(fill);
}

// A source shortcut that now points to another path is reported as a retarget even for a silenced
// item. Without a source, or if it resolves to nothing or to the same path, the item counts as
// uninstalled unless silenced.
void ReconcileScan::vanished_program(const TrackedItemEntry &entry, const QString &target, bool silenced)
{
    const QString source = source_shortcut_of(entry, target);
    const std::optional<QString> points_at =
        source.isEmpty() ? std::nullopt : win::resolve_lnk_target_strict(source);
    if (points_at && !points_at->isEmpty() && _norm_fs_path(*points_at) != _norm_fs_path(target))
        m_result.app_retargeted.append(ReconcileAppRetarget{target, *points_at, entry});
    else if (!silenced)
        m_result.uninstalled.append(entry);
}

Found ReconcileScan::look_up(const TrackedItemEntry &entry, const QString &target)
{
    const bool expect_dir = expects_folder(entry);
    if (finds_identity_by_walk()) {
        const QString path = m_walked.value(norm_of(target));
        if (!path.isEmpty())
            return {path, sync_layer::file_identity};
    } else if (has_identity(entry)) {
        const std::optional<QString> path =
            win::resolve_by_file_id(*entry.vol_serial, *entry.file_index, drive_of(target), expect_dir);
        if (path && !path->isEmpty())
            return {*path, sync_layer::file_identity};
    }
    const QString uuid = entry.item_uuid.trimmed();
    // The budget limits only this step. With 5 seconds and a start at 100, a look-up at 105 is
    // skipped, while identity matches are still reported; what is left over ends up missing.
    if (!uuid.isEmpty() && m_now() - m_start < m_budget) {
        const QString shortcut = shortcut_for(uuid);
        if (QFileInfo::exists(shortcut)) {
            const std::optional<QString> path =
                win::resolve_tracking_lnk(shortcut, expect_dir, win::TRACKING_LNK_TIMEOUT_RECONCILE_MS);
            if (path && !path->isEmpty())
                return {*path, sync_layer::tracking_shortcut};
        }
    }
    return {};
}

void ReconcileScan::visit(const TrackedItemEntry &entry)
{
    const QString target = entry.target_path.trimmed();
    QString item_type = entry.item_type.trimmed().toUpper();
    if (item_type.isEmpty())
        item_type = QStringLiteral("FILE");
    const bool silenced = silenced_for(entry, target);

    if (platform::paths::is_store_app_target(target)) {
        // Only a definite "not installed" counts; an unknown state reports nothing.
        if (win::is_store_app_installed(target) == std::optional<bool>(false) && !silenced)
            m_result.uninstalled.append(entry);
        return;
    }
    if (!platform::paths::is_local_fs_target(item_type, target))
        return;
    if (exists(target)) {
        const QString norm = norm_of(target);
        const QString moved_to = m_replaced.contains(norm) ? m_walked.value(norm) : QString();
        if (!moved_to.isEmpty()) {
            // The relink works by path, so one move serves every item stored with it.
            if (!m_moved_away.contains(norm)) {
                m_moved_away.insert(norm);
                m_result.retargeted.append(ReconcileMove{target, moved_to, sync_layer::file_identity, entry});
            }
            return;
        }
        note_restored(norm, target, entry);
        backfill(entry, target);
        return;
    }
    if (item_type == QStringLiteral("APP") || platform::paths::is_uninstalled_program_target(item_type, target)) {
        vanished_program(entry, target, silenced);
        return;
    }
    const QString norm = norm_of(target);
    if (const auto memo = m_memo.constFind(norm); memo != m_memo.cend()) {
        // Each further item on an unresolved path is listed too, and reconcile_missing_of() later
        // reduces them to one per target. For a resolved path the first visit has already recorded
        // the outcome.
        if (memo->layer == sync_layer::none && !silenced)
            m_result.missing.append(entry);
        return;
    }
    const Found found = look_up(entry, target);
    // Stored before the silence is looked at, so a silenced first item does not hide a later one
    // on the same path.
    m_memo.insert(norm, found);
    if (found.layer == sync_layer::none) {
        if (!silenced)
            m_result.missing.append(entry);
    } else if (_norm_fs_path(found.path) == norm) {
        // The look-up led back to the same path, so the target is there again and no move is
        // recorded.
        note_restored(norm, target, entry);
    } else {
        m_result.retargeted.append(ReconcileMove{target, found.path, found.layer, entry});
    }
}

} // namespace

ReconcileResult TargetSyncService::_compute_reconcile(const QList<TrackedItemEntry> &snapshot,
                                                      const QSet<QString> &unresolved_paths, double time_budget_sec)
{
    ReconcileScan scan(unresolved_paths, time_budget_sec, [this] { return _monotonic(); });
    const QSet<QString> watching = watched_directories();
    QStringList watched(watching.cbegin(), watching.cend());
    // A set has no fixed order; sorting hands the walk its folders in the same order on every run.
    watched.sort();
    // Must come before the first visit, which reads the tables filled here.
    scan.prepare(snapshot, watched, m_identity_walk_limits);
    for (const TrackedItemEntry &entry : snapshot) {
        // Stopping leaves a partial result, which the stopped service neither emits nor applies.
        if (m_stopped)
            break;
        scan.visit(entry);
    }
    return scan.take();
}

} // namespace kestrune::core
