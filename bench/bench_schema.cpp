// Start-up cost of bringing an old database forward: a version-3 database
// with many desktop items, whose table migration 4 copies whole.

#include "core/storage/database.h"
#include "core/storage/schema.h"
#include "core/storage/sqlite.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using kestrune::core::Connection;
using kestrune::core::DatabaseManager;

namespace {

// The tables that versions 3 to 10 reshape, as a version-3 database has them.
const char *const kVersion3TablesSql = R"SQL(
DROP TABLE workspace_desktop_items;
DROP TABLE file_change_events;
DROP TABLE workspaces;
DROP TABLE virtual_folders;
DROP TABLE indexed_files;
CREATE TABLE workspaces (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT UNIQUE NOT NULL,
    description TEXT,
    icon TEXT DEFAULT 'workspace_default',
    color TEXT DEFAULT '#4A90E2',
    is_active INTEGER NOT NULL DEFAULT 0,
    display_order INTEGER NOT NULL DEFAULT 0,
    created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    updated_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    wallpaper_type TEXT DEFAULT 'COLOR',
    wallpaper_value TEXT DEFAULT '#0D0F18'
);
CREATE TABLE virtual_folders (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    workspace_id INTEGER NOT NULL,
    parent_id INTEGER,
    name TEXT NOT NULL,
    folder_type TEXT NOT NULL DEFAULT 'MANUAL' CHECK(folder_type IN ('MANUAL', 'SMART')),
    icon TEXT DEFAULT 'folder_default',
    color TEXT DEFAULT '#607D8B',
    display_order INTEGER NOT NULL DEFAULT 0,
    created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    FOREIGN KEY(workspace_id) REFERENCES workspaces(id) ON DELETE CASCADE,
    FOREIGN KEY(parent_id) REFERENCES virtual_folders(id) ON DELETE CASCADE,
    UNIQUE(workspace_id, parent_id, name)
);
CREATE TABLE indexed_files (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    original_path TEXT UNIQUE NOT NULL,
    filename TEXT NOT NULL,
    extension TEXT NOT NULL COLLATE NOCASE,
    size_bytes INTEGER NOT NULL,
    mtime REAL NOT NULL,
    ctime REAL NOT NULL,
    last_verified_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    status TEXT NOT NULL DEFAULT 'ACTIVE' CHECK(status IN ('ACTIVE', 'MISSING', 'ERROR')),
    content_hash TEXT
);
CREATE TABLE workspace_desktop_items (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    workspace_id INTEGER NOT NULL,
    item_type TEXT NOT NULL CHECK(item_type IN ('FILE', 'APP', 'VIRTUAL_FOLDER', 'LINK')),
    name TEXT NOT NULL,
    target_path TEXT NOT NULL,
    pos_x INTEGER NOT NULL DEFAULT 40,
    pos_y INTEGER NOT NULL DEFAULT 40,
    icon_path TEXT,
    created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    FOREIGN KEY(workspace_id) REFERENCES workspaces(id) ON DELETE CASCADE
);
CREATE INDEX idx_wdi_workspace ON workspace_desktop_items(workspace_id);
INSERT INTO schema_migrations (version) VALUES (1), (2), (3);
INSERT INTO workspaces (id, name, icon, is_active, display_order)
    VALUES (1, 'Admin', '⚙', 1, 0), (2, 'Network', 'LAN', 0, 1), (3, 'Browsing', '🌍', 0, 2), (4, 'AI', '🤖', 0, 3);
)SQL";

// Writes template.db in the given folder and returns its path, for the caller to copy before each
// timed run. The folder must not already hold a template.db from an earlier call, since both
// scripts expect to start from an empty database.
QString buildVersion3Template(const QString &folder, int items)
{
    const QString path = folder + QStringLiteral("/template.db");
    Connection connection = Connection::open(path);
    // This script has to run first: the next one drops five tables without IF EXISTS and inserts
    // into schema_migrations without creating it, so both rely on what this one makes.
    connection.execute_script(QString::fromUtf8(kestrune::core::SCHEMA_V1_SQL));
    connection.execute_script(QString::fromUtf8(kVersion3TablesSql));
    QList<QVariantList> rows;
    rows.reserve(items);
    for (int i = 0; i < items; ++i) {
        // The workspace ids cycle through 1 to 4, the ids the script above inserted, so each
        // foreign key finds its row. Every third item is an APP and the rest are FILE, both
        // allowed by the table's CHECK. Item 41, for example, goes to workspace 2 as a FILE at x
        // 90, y 90: column 1 of row 1 in a grid 40 wide.
        rows.append({1 + i % 4, i % 3 ? QStringLiteral("FILE") : QStringLiteral("APP"),
                     QStringLiteral("item %1").arg(i), QStringLiteral("/home/user/Desktop/file-%1.txt").arg(i),
                     (i % 40) * 90, (i / 40) * 90});
    }
    // The values in each row stand in the order of these six columns; a change to one list needs
    // the same change in the other.
    connection.execute_many(QStringLiteral("INSERT INTO workspace_desktop_items "
                                           "(workspace_id, item_type, name, target_path, pos_x, pos_y) "
                                           "VALUES (?, ?, ?, ?, ?, ?)"),
                            rows);
    // The caller copies template.db alone, without a -wal file beside it, so the rows have to be
    // committed before the connection ends with this function.
    connection.commit();
    return path;
}

// Every repetition builds its template in a folder of its own and every
// run migrates a fresh copy of it: a copy left by an earlier repetition
// would be a database already brought forward, and a template built twice
// in one place would fail on its second build.
void BM_MigrateFromVersion3(benchmark::State &state)
{
    const int items = static_cast<int>(state.range(0));
    QTemporaryDir folder(QDir::homePath() + QStringLiteral("/bench_schema-XXXXXX"));
    if (!folder.isValid()) {
        state.SkipWithError("cannot make the benchmark's folder");
        return;
    }
    const QString templatePath = buildVersion3Template(folder.path(), items);
    const QString path = folder.path() + QStringLiteral("/run.db");
    for (auto _ : state) {
        state.PauseTiming();
        // QFile::copy refuses to overwrite, so the last run's database has to go first. Its -wal
        // and -shm files go too, because SQLite would take them as belonging to the fresh copy. On
        // the first pass there is nothing to remove, and the failed removals are ignored.
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(path + QString::fromLatin1(suffix));
        if (!QFile::copy(templatePath, path)) {
            state.SkipWithError("cannot copy the version-3 template");
            break;
        }
        state.ResumeTiming();

        // The constructor does the migration being timed. The manager lives only for this pass, so
        // its destruction is timed as well, and it is gone before the next pass removes the files.
        DatabaseManager manager(path);
        benchmark::DoNotOptimize(manager.db_path());
    }
    // Reports throughput in desktop items rather than runs: 5 iterations over 20000 items count as
    // 100000.
    state.SetItemsProcessed(state.iterations() * items);
}

// The iteration count is fixed because each pass needs a new copy of the template, which is made
// outside the timing but still costs real time.
BENCHMARK(BM_MigrateFromVersion3)->Arg(20000)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
