#pragma once

// The offline half of "--send-to-workspace": when no running instance takes
// the item, the launch writes it straight into the database on a fixed grid
// of its own and ends. The canvas picks the item up the next time it loads
// the workspace.

#include <QtGlobal>

#include <utility>

class QString;
template <typename T> class QList;

namespace kestrune::app {

// The grid: slot (column, row) lies at (40 + 90 column, 80 + 96 row); a
// column has 8 rows and there is no last column.
inline constexpr qint64 OFFLINE_GRID_LEFT = 40;
inline constexpr qint64 OFFLINE_GRID_TOP = 80;
inline constexpr qint64 OFFLINE_GRID_DX = 90;
inline constexpr qint64 OFFLINE_GRID_DY = 96;
inline constexpr int OFFLINE_GRID_ROWS = 8;
// A slot is blocked by a position closer than this on both axes at once.
inline constexpr qint64 OFFLINE_BLOCK_DISTANCE = 40;

using GridPosition = std::pair<qint64, qint64>;

// The first slot, down the columns, that no occupied position blocks.
GridPosition find_offline_slot(const QList<GridPosition> &occupied);

// Adds `path` (already cleaned) to the workspace in the database at
// `db_path` (empty: the default database) and prints one console line that
// says what happened. True only when the item was added: false for a
// workspace that does not exist (checked before anything is written), a
// target that does not exist or that the workspace already has, a network
// path and a database failure. Never throws.
bool send_to_workspace_offline(qint64 workspace_id, const QString &path, const QString &db_path);
bool send_to_workspace_offline(qint64 workspace_id, const QString &path);

} // namespace kestrune::app
