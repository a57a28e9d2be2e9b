#include "core/storage/schema_setup.h"

#include "core/storage/default_workspaces.h"
#include "core/storage/schema.h"
#include "core/storage/schema_check.h"
#include "core/storage/sqlite.h"

#include <QLoggingCategory>
#include <QSet>
#include <QUuid>

#include <iterator>
#include <optional>

#include <sqlite3.h>

namespace kestrune::core {

namespace {

Q_LOGGING_CATEGORY(lcSchema, "kestrune.core.database")

const QString kPlaceholderWorkspace = QStringLiteral("Default Workspace");

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Only SQLite's plain "SQL error" (a column that exists already, a table that
// is not there) means a tolerant step had nothing to do. A busy, locked, full
// or broken database must end the set-up instead: recording the version
// anyway would leave the column missing for good.
bool isExpectedSchemaError(const DatabaseError &error)
{
    return (error.code() & 0xff) == SQLITE_ERROR;
}

void executeTolerant(Connection &connection, const QString &sql)
{
    try {
        connection.execute(sql);
    } catch (const DatabaseError &error) {
        if (!isExpectedSchemaError(error))
            throw;
    }
}

bool tableExists(Connection &connection, const QString &table)
{
    return connection
        .query_one(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?"), {table})
        .has_value();
}

int recordedVersionOrZero(Connection &connection)
{
    if (!tableExists(connection, QStringLiteral("schema_migrations")))
        return 0;
    const auto row = connection.query_one(QStringLiteral("SELECT MAX(version) AS version FROM schema_migrations"));
    if (!row)
        return 0;
    const QVariant version = row->value(u"version");
    return version.isValid() ? version.toInt() : 0;
}

void recordVersion(Connection &connection, int version)
{
    connection.execute(QStringLiteral("INSERT OR REPLACE INTO schema_migrations (version) VALUES (?)"), {version});
}

// Gives every row of `table` whose uuid column is NULL or empty its own new
// UUID. Table and column names are fixed by the callers, never outside text.
void backfillUuids(Connection &connection, const QString &table, const QString &column)
{
    const QList<Row> rows = connection.query_all(
        QStringLiteral("SELECT id FROM %1 WHERE %2 IS NULL OR %2 = ''").arg(table, column));
    if (rows.isEmpty())
        return;
    QList<QVariantList> updates;
    updates.reserve(rows.size());
    for (const Row &row : rows)
        updates.append({newUuid(), row.value(u"id")});
    connection.execute_many(QStringLiteral("UPDATE %1 SET %2 = ? WHERE id = ?").arg(table, column), updates);
}

// The desktop-items table in the nine-column shape migrations 2 and 4 build.
QString desktopItemsTableSql(const QString &table)
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 ("
                          "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                          "workspace_id INTEGER NOT NULL, "
                          "item_type TEXT NOT NULL CHECK(item_type IN ('FILE', 'APP', 'VIRTUAL_FOLDER', 'LINK', "
                          "'FOLDER', 'VIRTUAL_WORKSPACE')), "
                          "name TEXT NOT NULL, "
                          "target_path TEXT NOT NULL, "
                          "pos_x INTEGER NOT NULL DEFAULT 40, "
                          "pos_y INTEGER NOT NULL DEFAULT 40, "
                          "icon_path TEXT, "
                          "created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP, "
                          "FOREIGN KEY(workspace_id) REFERENCES workspaces(id) ON DELETE CASCADE)")
        .arg(table);
}

const QString kDesktopItemsIndexSql =
    QStringLiteral("CREATE INDEX IF NOT EXISTS idx_wdi_workspace ON workspace_desktop_items(workspace_id)");

const QString kDesktopItemsColumns =
    QStringLiteral("id, workspace_id, item_type, name, target_path, pos_x, pos_y, icon_path, created_at");

// The statements of a script one by one: execute_script would commit the
// set-up's transaction first and create the tables outside it.
QStringList statementsOf(const QString &script)
{
    QStringList statements;
    QString pending;
    for (const QString &line : script.split(u'\n')) {
        pending += line + u'\n';
        if (sqlite3_complete(pending.toUtf8().constData())) {
            statements.append(pending.trimmed());
            pending.clear();
        }
    }
    if (!pending.trimmed().isEmpty())
        statements.append(pending.trimmed());
    return statements;
}

void applyVersion1(Connection &connection)
{
    qCInfo(lcSchema) << "Applying schema version 1...";
    for (const QString &statement : statementsOf(QString::fromUtf8(SCHEMA_V1_SQL)))
        connection.execute(statement);
}

void applyVersion2(Connection &connection)
{
    qCInfo(lcSchema) << "Applying schema version 2 (Desktop Items & Workspaces)...";
    connection.execute(desktopItemsTableSql(QStringLiteral("workspace_desktop_items")));
    connection.execute(kDesktopItemsIndexSql);
}

void applyVersion3(Connection &connection)
{
    qCInfo(lcSchema) << "Applying schema version 3 (Wallpaper per Workspace)...";
    executeTolerant(connection, QStringLiteral("ALTER TABLE workspaces ADD COLUMN wallpaper_type TEXT DEFAULT 'COLOR'"));
    executeTolerant(connection,
                    QStringLiteral("ALTER TABLE workspaces ADD COLUMN wallpaper_value TEXT DEFAULT '#0D0F18'"));
}

qint64 desktopItemsSequence(Connection &connection)
{
    if (!tableExists(connection, QStringLiteral("sqlite_sequence")))
        return 0;
    const auto row = connection.query_one(
        QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'workspace_desktop_items'"));
    return row ? row->value(u"seq").toLongLong() : 0;
}

// Rebuilds the desktop-items table so its CHECK list admits folders and
// workspace shortcuts; SQLite cannot change a CHECK in place. The set-up
// runs with foreign keys off, so the copy keeps rows whatever they point at.
void applyVersion4(Connection &connection)
{
    qCInfo(lcSchema) << "Applying schema version 4 (Expand item_type to support FOLDER & VIRTUAL_WORKSPACE)...";
    if (!tableExists(connection, QStringLiteral("workspace_desktop_items")))
        return;
    // Ids of deleted items must stay retired: the copy alone would restart
    // the counter at the highest surviving id.
    const qint64 sequence = desktopItemsSequence(connection);
    connection.execute(desktopItemsTableSql(QStringLiteral("workspace_desktop_items_new")));
    connection.execute(QStringLiteral("INSERT INTO workspace_desktop_items_new (%1) SELECT %1 FROM workspace_desktop_items")
                           .arg(kDesktopItemsColumns));
    connection.execute(QStringLiteral("DROP TABLE workspace_desktop_items"));
    connection.execute(QStringLiteral("ALTER TABLE workspace_desktop_items_new RENAME TO workspace_desktop_items"));
    connection.execute(kDesktopItemsIndexSql);
    if (sequence > desktopItemsSequence(connection)) {
        connection.execute(
            QStringLiteral("UPDATE sqlite_sequence SET seq = ? WHERE name = 'workspace_desktop_items'"), {sequence});
    }
}

void applyVersion5(Connection &connection)
{
    for (const LegacyIconMapping &mapping : legacy_icon_mappings()) {
        QStringList placeholders;
        QVariantList params{QString::fromUtf8(mapping.icon)};
        for (const QString &oldValue : mapping.old_values) {
            placeholders.append(QStringLiteral("?"));
            params.append(oldValue);
        }
        connection.execute(
            QStringLiteral("UPDATE workspaces SET icon = ? WHERE icon IN (%1)").arg(placeholders.join(u", ")), params);
    }
}

void applyVersion6(Connection &connection)
{
    qCInfo(lcSchema)
        << "Applying schema version 6 (Upgrade default workspaces from black background to rich Windows wallpapers)...";
    const QList<DefaultWallpaper> wallpapers = _resolve_default_workspace_wallpapers();
    for (const LegacyWorkspaceName &legacy : legacy_workspace_names()) {
        const DefaultWallpaper &wallpaper = wallpapers.at(legacy.default_index);
        connection.execute(QStringLiteral("UPDATE workspaces SET wallpaper_type = ?, wallpaper_value = ? "
                                          "WHERE name = ? AND (wallpaper_value IN ('#0D0F18', '#000000', '') "
                                          "OR wallpaper_value IS NULL)"),
                           {wallpaper.type, wallpaper.value, QString::fromUtf8(legacy.name)});
    }
}

void applyVersion7(Connection &connection)
{
    qCInfo(lcSchema) << "Applying schema version 7 (Add persistent uuid column to workspaces)...";
    executeTolerant(connection, QStringLiteral("ALTER TABLE workspaces ADD COLUMN uuid TEXT"));
    backfillUuids(connection, QStringLiteral("workspaces"), QStringLiteral("uuid"));
    connection.execute(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS idx_workspaces_uuid ON workspaces(uuid)"));
}

std::optional<int> legacyDefaultIndex(const QString &name)
{
    for (const LegacyWorkspaceName &legacy : legacy_workspace_names()) {
        if (name == QLatin1StringView(legacy.name))
            return legacy.default_index;
    }
    return std::nullopt;
}

bool workspaceNamed(Connection &connection, const QString &name, const QVariant &exceptId = {})
{
    return connection
        .query_one(QStringLiteral("SELECT id FROM workspaces WHERE name = ? AND id IS NOT ?"), {name, exceptId})
        .has_value();
}

void renameLegacyWorkspace(Connection &connection, const Row &workspace, int defaultIndex,
                           const QList<DefaultWallpaper> &wallpapers)
{
    const DefaultWorkspace &target = default_workspaces().at(defaultIndex);
    const QString newName = QString::fromUtf8(target.name);
    const QVariant id = workspace.value(u"id");
    // A database that already holds the new name would break the unique
    // name on every start from here on; leave that one workspace as it is.
    if (workspaceNamed(connection, newName, id)) {
        qCWarning(lcSchema).noquote() << QStringLiteral("Not renaming workspace \"%1\" to \"%2\": a workspace of "
                                                        "that name exists already")
                                             .arg(workspace.value(u"name").toString(), newName);
        return;
    }
    const DefaultWallpaper &wallpaper = wallpapers.at(target.wallpaper_index);
    connection.execute(QStringLiteral("UPDATE workspaces SET name = ?, description = ?, icon = ?, color = ?, "
                                      "wallpaper_type = ?, wallpaper_value = ? WHERE id = ?"),
                       {newName, QString::fromUtf8(target.description), QString::fromUtf8(target.icon),
                        QString::fromUtf8(target.color), wallpaper.type, wallpaper.value, id});
}

void insertWorkspace(Connection &connection, const DefaultWorkspace &workspace, bool active,
                     const DefaultWallpaper &wallpaper)
{
    connection.execute(QStringLiteral("INSERT INTO workspaces (uuid, name, description, icon, color, is_active, "
                                      "display_order, wallpaper_type, wallpaper_value) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       {newUuid(), QString::fromUtf8(workspace.name), QString::fromUtf8(workspace.description),
                        QString::fromUtf8(workspace.icon), QString::fromUtf8(workspace.color), active ? 1 : 0,
                        workspace.display_order, wallpaper.type, wallpaper.value});
}

void applyVersion8(Connection &connection)
{
    qCInfo(lcSchema)
        << "Applying schema version 8 (Upgrade legacy Admin/Network/Browsing to 5 commercial workspaces)...";
    const QList<Row> workspaces =
        connection.query_all(QStringLiteral("SELECT id, name FROM workspaces ORDER BY display_order, id"));
    bool anyLegacy = false;
    const QList<DefaultWallpaper> wallpapers = _resolve_default_workspace_wallpapers();
    for (const Row &workspace : workspaces) {
        if (const auto index = legacyDefaultIndex(workspace.value(u"name").toString())) {
            anyLegacy = true;
            renameLegacyWorkspace(connection, workspace, *index, wallpapers);
        }
    }
    if (!anyLegacy)
        return;
    const DefaultWorkspace &tools = default_workspaces().at(4);
    if (!workspaceNamed(connection, QString::fromUtf8(tools.name)))
        insertWorkspace(connection, tools, false, wallpapers.at(tools.wallpaper_index));
}

void applyVersion9(Connection &connection)
{
    qCInfo(lcSchema) << "Applying schema version 9 (Add desktop fence expand/collapse state to virtual_folders)...";
    executeTolerant(connection,
                    QStringLiteral("ALTER TABLE virtual_folders ADD COLUMN is_expanded INTEGER NOT NULL DEFAULT 0"));
    executeTolerant(connection,
                    QStringLiteral("ALTER TABLE virtual_folders ADD COLUMN fence_width INTEGER NOT NULL DEFAULT 360"));
    executeTolerant(connection,
                    QStringLiteral("ALTER TABLE virtual_folders ADD COLUMN fence_height INTEGER NOT NULL DEFAULT 270"));
}

const char *const kFileChangeEventsSql = R"SQL(
CREATE TABLE IF NOT EXISTS file_change_events (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    kind TEXT NOT NULL,
    old_path TEXT NOT NULL DEFAULT '',
    new_path TEXT NOT NULL DEFAULT '',
    title TEXT NOT NULL DEFAULT '',
    message TEXT NOT NULL DEFAULT '',
    workspaces_json TEXT NOT NULL DEFAULT '[]',
    virtual_folders_json TEXT NOT NULL DEFAULT '[]',
    payload_json TEXT NOT NULL DEFAULT '{}',
    is_resolved INTEGER NOT NULL DEFAULT 0,
    is_read INTEGER NOT NULL DEFAULT 0,
    created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP
))SQL";

void addTrackingColumns(Connection &connection, const QString &table, const QStringList &columns)
{
    for (const QString &column : columns)
        executeTolerant(connection, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table, column));
}

void backfillItemUuidsTolerant(Connection &connection, const QString &table)
{
    try {
        backfillUuids(connection, table, QStringLiteral("item_uuid"));
    } catch (const DatabaseError &error) {
        if (!isExpectedSchemaError(error))
            throw;
    }
}

void applyVersion10(Connection &connection)
{
    qCInfo(lcSchema) << "Applying schema version 10 (File operation awareness tracking, DNA & history)...";
    addTrackingColumns(connection, QStringLiteral("workspace_desktop_items"),
                       {QStringLiteral("item_uuid TEXT"), QStringLiteral("vol_serial INTEGER"),
                        QStringLiteral("file_index INTEGER"), QStringLiteral("dna TEXT"),
                        QStringLiteral("source_lnk_path TEXT"), QStringLiteral("missing_silenced_path TEXT")});
    addTrackingColumns(connection, QStringLiteral("indexed_files"),
                       {QStringLiteral("item_uuid TEXT"), QStringLiteral("vol_serial INTEGER"),
                        QStringLiteral("file_index INTEGER"), QStringLiteral("dna TEXT"),
                        QStringLiteral("missing_silenced_path TEXT")});
    connection.execute(QString::fromUtf8(kFileChangeEventsSql));
    connection.execute(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS idx_fce_resolved_created ON file_change_events(is_resolved, created_at DESC)"));
    backfillItemUuidsTolerant(connection, QStringLiteral("workspace_desktop_items"));
    backfillItemUuidsTolerant(connection, QStringLiteral("indexed_files"));
}

struct Migration
{
    int version;
    void (*apply)(Connection &);
};

constexpr Migration kMigrations[] = {
    {1, applyVersion1}, {2, applyVersion2}, {3, applyVersion3}, {4, applyVersion4},  {5, applyVersion5},
    {6, applyVersion6}, {7, applyVersion7}, {8, applyVersion8}, {9, applyVersion9}, {10, applyVersion10},
};
static_assert(std::size(kMigrations) == CURRENT_SCHEMA_VERSION);

void runMigrations(Connection &connection)
{
    int version = recordedVersionOrZero(connection);
    for (const Migration &migration : kMigrations) {
        if (version >= migration.version)
            continue;
        migration.apply(connection);
        recordVersion(connection, migration.version);
        version = migration.version;
    }
}

QSet<QString> workspaceNames(Connection &connection)
{
    QSet<QString> names;
    for (const Row &row : connection.query_all(QStringLiteral("SELECT name FROM workspaces")))
        names.insert(row.value(u"name").toString());
    return names;
}

void recolourLegacyAdmin(Connection &connection)
{
    connection.execute(
        QStringLiteral("UPDATE workspaces SET color = '#3B82F6' WHERE name = 'Admin' AND color = '#EF4444'"));
}

bool placeholderHoldsContent(Connection &connection)
{
    const auto row = connection.query_one(
        QStringLiteral("SELECT EXISTS (SELECT 1 FROM workspace_desktop_items WHERE workspace_id = w.id) "
                       "OR EXISTS (SELECT 1 FROM virtual_folders WHERE workspace_id = w.id) AS has_content "
                       "FROM workspaces AS w WHERE w.name = ?"),
        {kPlaceholderWorkspace});
    return row && row->value(u"has_content").toBool();
}

bool anyWorkspaceActive(Connection &connection)
{
    return connection.query_one(QStringLiteral("SELECT id FROM workspaces WHERE is_active = 1")).has_value();
}

// A placeholder left by an early version gives way to the five defaults. One
// that still holds items or folders stays, since deleting it would take the
// user's content with it through the cascades.
void seedDefaultWorkspaces(Connection &connection)
{
    if (placeholderHoldsContent(connection)) {
        qCWarning(lcSchema) << "Keeping \"Default Workspace\": it still holds desktop items or virtual folders";
    } else {
        connection.execute(QStringLiteral("DELETE FROM workspaces WHERE name = ?"), {kPlaceholderWorkspace});
    }
    // Only one workspace is shown at a time; a kept placeholder that is the
    // shown one stays so.
    const bool keepActive = anyWorkspaceActive(connection);
    const QList<DefaultWallpaper> wallpapers = _resolve_default_workspace_wallpapers();
    for (const DefaultWorkspace &workspace : default_workspaces())
        insertWorkspace(connection, workspace, workspace.is_active && !keepActive,
                        wallpapers.at(workspace.wallpaper_index));
}

// Look-ups of one target (an expired deletion, a relink) find its rows
// through these instead of reading every item. Made at every start, so a
// database of any earlier version gains them without a new version number;
// the NOCASE ones serve the profiles that compare paths without case.
void addTargetIndexes(Connection &connection)
{
    executeTolerant(connection, QStringLiteral("CREATE INDEX IF NOT EXISTS idx_wdi_target "
                                               "ON workspace_desktop_items(target_path)"));
    executeTolerant(connection, QStringLiteral("CREATE INDEX IF NOT EXISTS idx_wdi_target_nocase "
                                               "ON workspace_desktop_items(target_path COLLATE NOCASE)"));
    executeTolerant(connection, QStringLiteral("CREATE INDEX IF NOT EXISTS idx_files_path_nocase "
                                               "ON indexed_files(original_path COLLATE NOCASE)"));
    // The relink offer on every new file reads the items with a fingerprint
    // only; items an import brought from another machine have none.
    executeTolerant(connection, QStringLiteral("CREATE INDEX IF NOT EXISTS idx_wdi_fingerprinted "
                                               "ON workspace_desktop_items(id) WHERE dna IS NOT NULL"));
}

// The open-entry test and the resolution by path look for one path among
// the open history entries, and an import from another machine can leave
// as many open entries as it has items. The state leads each index, so the
// planner takes it over the one on (is_resolved, created_at) for "= ?".
// Made at every start, as the target indexes are.
void addHistoryIndexes(Connection &connection)
{
    executeTolerant(connection, QStringLiteral("CREATE INDEX IF NOT EXISTS idx_fce_resolved_old_path "
                                               "ON file_change_events(is_resolved, old_path)"));
    executeTolerant(connection, QStringLiteral("CREATE INDEX IF NOT EXISTS idx_fce_resolved_old_path_nocase "
                                               "ON file_change_events(is_resolved, old_path COLLATE NOCASE)"));
    // Most entries have no new path (every missing target): they stay out,
    // and the 100 000 entries of an import cost nothing here.
    executeTolerant(connection, QStringLiteral("CREATE INDEX IF NOT EXISTS idx_fce_resolved_new_path "
                                               "ON file_change_events(is_resolved, new_path) WHERE new_path <> ''"));
    executeTolerant(connection,
                    QStringLiteral("CREATE INDEX IF NOT EXISTS idx_fce_resolved_new_path_nocase "
                                   "ON file_change_events(is_resolved, new_path COLLATE NOCASE) WHERE new_path <> ''"));
}

void runEveryStartSteps(Connection &connection)
{
    addTargetIndexes(connection);
    addHistoryIndexes(connection);
    const QSet<QString> names = workspaceNames(connection);
    recolourLegacyAdmin(connection);
    if (names.isEmpty() || names == QSet<QString>{kPlaceholderWorkspace})
        seedDefaultWorkspaces(connection);
    backfillUuids(connection, QStringLiteral("workspaces"), QStringLiteral("uuid"));
}

// Foreign keys are off for the set-up (the rebuild of version 4 needs that,
// and SQLite ignores the switch inside a transaction) and on again after.
class ForeignKeysOff
{
public:
    explicit ForeignKeysOff(Connection &connection)
        : m_connection(connection)
    {
        m_connection.execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    }
    ~ForeignKeysOff()
    {
        try {
            m_connection.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
        } catch (const DatabaseError &) {
            // Only after a failed set-up, whose connection is closed anyway.
        }
    }
    ForeignKeysOff(const ForeignKeysOff &) = delete;
    ForeignKeysOff &operator=(const ForeignKeysOff &) = delete;

private:
    Connection &m_connection;
};

} // namespace

void run_schema_setup(Connection &connection)
{
    connection.commit();
    const ForeignKeysOff keys(connection);
    // One transaction from the first created table to the last seeded row:
    // a set-up that fails or refuses halfway leaves the file as it was.
    // Immediate, so a second process starting at the same time waits here
    // instead of failing when both want to write.
    connection.execute(QStringLiteral("BEGIN IMMEDIATE"));
    runMigrations(connection);
    // A table the recorded version promises but lacks a column of fails
    // every later query that needs it; the start says so here instead.
    check_schema_columns(connection);
    runEveryStartSteps(connection);
    connection.commit();
    qCInfo(lcSchema) << "Schema initialized and up to date.";
}

} // namespace kestrune::core
