/*
 * Adds one item to a workspace directly in the database and reports the outcome on the console.
 * The send runs a chain of checks (network path, workspace, existence, duplicate), and each
 * failure leaves through the same refusing lambda, which prints and returns false. The loop that
 * looks for a duplicate also collects the occupied positions, from which the slot search picks the
 * new item's place. The insert comes last, after every check has passed.
 */
#include "app/offline_send.h"

#include "app/console.h"
#include "base/config.h"
#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "base/netpath.h"
#include "platform/linux/desktop_entries.h"
#include "platform/paths.h"
#include "base/profile.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QSet>
#include <QString>

#include <exception>
#include <memory>

namespace kestrune::app {

namespace {

// Absolute (against the current folder) with symbolic links resolved as far
// as the path exists.
QString resolved_absolute(const QString &path)
{
    // The canonical path is empty when nothing exists there; the fallback then only tidies the
    // text, so a stored item whose file is gone still gets a comparable path.
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

bool same_path(const QString &a, const QString &b)
{
    const Qt::CaseSensitivity cs = platform::paths_case_insensitive() ? Qt::CaseInsensitive : Qt::CaseSensitive;
    return QString::compare(a, b, cs) == 0;
}

bool blocks(const GridPosition &occupied, qint64 x, qint64 y)
{
    // Both comparisons are strict: (79, 80) blocks the slot at (40, 80), being 39 away, but (80,
    // 80) does not. Slots lie at least 90 apart on one axis, more than twice the distance, so no
    // position can block two; the search's end relies on that.
    return qAbs(occupied.first - x) < OFFLINE_BLOCK_DISTANCE && qAbs(occupied.second - y) < OFFLINE_BLOCK_DISTANCE;
}

} // namespace

GridPosition find_offline_slot(const QList<GridPosition> &occupied)
{
    // One occupied position blocks at most one slot, so this ends after at
    // most occupied.size() + 1 slots.
    for (qint64 index = 0;; ++index) {
        // Index 9 gives column 1, row 1, and so the position (130, 176).
        const qint64 column = index / OFFLINE_GRID_ROWS;
        const qint64 row = index % OFFLINE_GRID_ROWS;
        const qint64 x = OFFLINE_GRID_LEFT + OFFLINE_GRID_DX * column;
        const qint64 y = OFFLINE_GRID_TOP + OFFLINE_GRID_DY * row;
        bool blocked = false;
        for (const GridPosition &position : occupied) {
            if (blocks(position, x, y)) {
                blocked = true;
                break;
            }
        }
        if (!blocked)
            return {x, y};
    }
}

bool send_to_workspace_offline(qint64 workspace_id, const QString &path)
{
    return send_to_workspace_offline(workspace_id, path, QString());
}

bool send_to_workspace_offline(qint64 workspace_id, const QString &path, const QString &db_path)
{
    const auto refuse = [](const QString &text) {
        print_console_line(text);
        return false;
    };
    try {
        // A target on another machine is never examined: resolving it could
        // reach out to that machine.
        if (core::is_network_path(path))
            return refuse(QStringLiteral("Network paths are not accepted: '%1'").arg(path));
        auto db = std::make_shared<core::DatabaseManager>(db_path.isEmpty() ? config::get_default_db_path() : db_path);
        const core::VirtualEngine engine(db);
        // Checked before anything is written: the insert would otherwise fail
        // half-way on the foreign key.
        if (!engine.get_workspace(workspace_id))
            return refuse(QStringLiteral("Workspace %1 does not exist; '%2' was not added.").arg(workspace_id).arg(path));

        // Resolved before the duplicate check and the insert, so a link and the file it leads to
        // count as the same item.
        const QString target = resolved_absolute(path);
        if (!QFileInfo::exists(target))
            return refuse(QStringLiteral("'%1' does not exist; nothing was added.").arg(path));
        // A launcher is the program its entry names, as the running
        // program adds it.
        const std::optional<platform::desktop::LauncherItem> launcher = platform::desktop::launcher_item(target);
        const QString item_type = launcher ? launcher->item_type : platform::paths::classify_path(target);

        const QList<core::DesktopItem> items = engine.get_desktop_items(workspace_id);
        QSet<GridPosition> seen;
        QList<GridPosition> occupied;
        for (const core::DesktopItem &item : items) {
            // The network test must stay first: it short-circuits, so a stored network target is
            // never resolved and never counts as a duplicate.
            if (!core::is_network_path(item.target_path) && same_path(resolved_absolute(item.target_path), target))
                return refuse(QStringLiteral("'%1' is already in workspace %2.").arg(target).arg(workspace_id));
            const GridPosition position{item.pos_x, item.pos_y};
            // Items stacked on one spot are kept once, which shortens the scan for each slot.
            if (!seen.contains(position)) {
                seen.insert(position);
                occupied.append(position);
            }
        }

        const auto [x, y] = find_offline_slot(occupied);
        const QString name = launcher ? launcher->name : QFileInfo(target).fileName();
        engine.add_desktop_item(workspace_id, item_type, name, target, x, y);
        print_console_line(QStringLiteral("Added '%1' to workspace %2 in database.").arg(name).arg(workspace_id));
        return true;
    } catch (const std::exception &e) {
        // Also reached when opening the database or reading its items throws, not only when the
        // insert does.
        return refuse(QStringLiteral("Failed to save item to database: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        return refuse(QStringLiteral("Failed to save item to database: unknown error"));
    }
}

} // namespace kestrune::app
