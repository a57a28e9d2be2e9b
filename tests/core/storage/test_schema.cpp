/*
 * Checks how the program's database is created, migrated, repaired or refused, by running the real
 * set-up on files in temporary directories and reading the result back. A test typically builds a
 * file in some starting state, constructs a DatabaseManager on it, whose constructor does the
 * whole set-up, lets the manager go out of scope, and inspects the file over a separate raw
 * connection. Two checks serve many tests: one compares a database with a freshly made one, the
 * other dumps its contents to show that a further start alters nothing. Parameterised suites hold
 * the starting states as table rows, each with its own builder or seed and its own expectations.
 * Log messages are compared as well, through a capture that must be in place before the set-up
 * runs.
 */
#include "core/storage/database.h"
#include "core/storage/schema.h"
#include "core/storage/schema_check.h"
#include "core/storage/sqlite.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <functional>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using core::Connection;
using core::DatabaseManager;

namespace {

// ---------------------------------------------------------------------------
// Helpers: raw connections, dumps, log capture
// ---------------------------------------------------------------------------

QString newDatabasePath()
{
    // Only the path is made here; no file exists at it until something opens or writes it. The
    // test of a missing file depends on that.
    return test::makeTempDir(QStringLiteral("schema")) + QStringLiteral("/kestrune.db");
}

// A plain connection that reads every value as stored, so dumps compare text.
Connection openRaw(const QString &path)
{
    // With declared-type conversion left on, a TIMESTAMP column could come back as something other
    // than its stored text, and dumps would then compare converted values.
    core::ConnectionOptions options;
    options.convert_declared_types = false;
    Connection connection = Connection::open(path, options);
    // SQLite keeps this setting per connection, not in the file. The cascade checks and the
    // refusal of an item in a missing workspace work only because it is switched on here, and
    // seeds run through this connection must insert parents before children.
    connection.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    return connection;
}

// Reads the first column of the first row. No row and a NULL value both come back as an empty
// string, so use it where that difference does not matter.
QString scalarText(Connection &connection, const QString &sql, const QVariantList &params = {})
{
    const auto row = connection.query_one(sql, params);
    return row ? row->at(0).toString() : QString();
}

// Returns -1 when there is no row, which no COUNT can produce. An aggregate such as MAX over an
// empty table still yields one row, holding NULL, and that reads as 0 rather than -1.
qlonglong scalarInt(Connection &connection, const QString &sql, const QVariantList &params = {})
{
    const auto row = connection.query_one(sql, params);
    return row ? row->at(0).toLongLong() : -1;
}

// The name filter drops SQLite's own tables, such as the sqlite_sequence that AUTOINCREMENT brings
// along. Sorting by name lets callers compare against a fixed list.
QStringList userTables(Connection &connection)
{
    QStringList tables;
    for (const auto &row : connection.query_all(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name")))
        tables.append(row.value(u"name").toString());
    return tables;
}

QStringList columnsOf(Connection &connection, const QString &table)
{
    QStringList columns;
    for (const auto &row : connection.query_all(QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"),
                                                {table}))
        columns.append(row.value(u"name").toString());
    return columns;
}

// Puts the type before the value so that values with equal text stay distinct: the integer 3
// becomes "qlonglong:3", the text 3 becomes "QString:3", and NULL is just "NULL".
QString describe(const QVariant &value)
{
    return value.isValid() ? QStringLiteral("%1:%2").arg(value.typeName(), value.toString()) : QStringLiteral("NULL");
}

// Every object definition and every row of every table, sequence included.
QString dumpDatabase(const QString &path)
{
    Connection connection = openRaw(path);
    QStringList lines;
    for (const auto &row : connection.query_all(
             QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name")))
        lines.append(row.value(u"name").toString() + QLatin1Char('|') + row.value(u"sql").toString());
    // Unlike userTables, this query does not filter out SQLite's own tables, so the AUTOINCREMENT
    // counters land in the dump. A start that inserted a row and deleted it again would still show
    // up through the changed counter.
    for (const auto &row : connection.query_all(
             QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))) {
        const QString table = row.value(u"name").toString();
        // A table name is an identifier and cannot be bound as a parameter, so it is put into the
        // statement text inside double quotes.
        for (const auto &data : connection.query_all(QStringLiteral("SELECT * FROM \"%1\"").arg(table))) {
            QStringList cells;
            for (int i = 0; i < data.size(); ++i)
                cells.append(describe(data.at(i)));
            lines.append(table + QLatin1Char('|') + cells.join(u", "));
        }
    }
    return lines.join(u'\n');
}

// What every query of the program can see: columns by name with their
// declarations, and the named indexes. Column positions and the implicit
// indexes behind UNIQUE column constraints are left out on purpose: they
// differ between fresh and migrated databases and nothing depends on them.
QStringList shapeOf(const QString &path)
{
    Connection connection = openRaw(path);
    QStringList shape;
    for (const QString &table : userTables(connection)) {
        // One line per column, for example "virtual_folders.fence_width INTEGER notnull=1
        // default=QString:360 pk=0". The default passes through describe so that a column without
        // a default differs from one whose default is some text.
        for (const auto &column : connection.query_all(QStringLiteral(
                 "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)"),
                                                    {table})) {
            shape.append(QStringLiteral("%1.%2 %3 notnull=%4 default=%5 pk=%6")
                             .arg(table, column.value(u"name").toString(), column.value(u"type").toString(),
                                  column.value(u"notnull").toString(), describe(column.value(u"dflt_value")),
                                  column.value(u"pk").toString()));
        }
        // Origin 'c' marks indexes made by a CREATE INDEX statement. Those that SQLite makes
        // itself for UNIQUE and PRIMARY KEY have other origins and are skipped.
        for (const auto &index : connection.query_all(
                 QStringLiteral("SELECT name, \"unique\" FROM pragma_index_list(?) WHERE origin = 'c'"), {table})) {
            QStringList keys;
            for (const auto &key : connection.query_all(
                     QStringLiteral("SELECT name, \"desc\" FROM pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno"),
                     {index.value(u"name")}))
                keys.append(key.value(u"name").toString() + (key.value(u"desc").toInt() ? " DESC" : ""));
            shape.append(QStringLiteral("index %1 on %2(%3) unique=%4")
                             .arg(index.value(u"name").toString(), table, keys.join(u", "),
                                  index.value(u"unique").toString()));
        }
    }
    // Sorting the finished lines removes the column positions, so a column appended by ALTER TABLE
    // compares equal to the same column declared in the middle of a CREATE TABLE.
    shape.sort();
    return shape;
}

// Accepts lower-case hexadecimal with hyphens only. The third group must start with 4, the
// version, and the fourth with 8, 9, a or b, the variant. The ids in the seed data, such as those
// with the groups 4c4e and 9a52, are written to pass, since expectUpToDate applies this to seeded
// rows too.
bool isCanonicalV4(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    return pattern.match(text).hasMatch();
}

struct LoggedLine
{
    QtMsgType type;
    QString text;
};

// Collects what the database module logs while it is alive.
class DatabaseLogCapture
{
public:
    DatabaseLogCapture()
    {
        // The list is shared by all captures, so lines left by an earlier test must go before the
        // handler is installed. For the same reason two captures must not be alive together: the
        // second would empty the first one's list.
        s_lines.clear();
        m_previous = qInstallMessageHandler(&DatabaseLogCapture::handle);
    }
    // Puts back the handler that was active before. Without this, messages from later tests would
    // still end up in the static list and never reach the usual output.
    ~DatabaseLogCapture() { qInstallMessageHandler(m_previous); }

    // Filters by severity and keeps the order of logging, so callers can compare the sequence of
    // messages and not just their presence.
    QStringList texts(QtMsgType type) const
    {
        QStringList result;
        for (const LoggedLine &line : s_lines) {
            if (line.type == type)
                result.append(line.text);
        }
        return result;
    }

private:
    // Qt takes a plain function pointer, so this is static and has no object to write to. Messages
    // of other categories are dropped rather than passed on while a capture is alive. The category
    // pointer may be null and is tested before its text is compared.
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (context.category && QByteArrayView(context.category) == "kestrune.core.database")
            s_lines.append({type, message});
    }

    // Static because the handler has no instance to reach. The lines therefore outlive the capture
    // that gathered them, until the next capture clears them.
    inline static QList<LoggedLine> s_lines;
    QtMessageHandler m_previous = nullptr;
};

// ---------------------------------------------------------------------------
// Databases as older versions of the program left them
// ---------------------------------------------------------------------------

// The first release's workspaces: no wallpaper (added by version 3), no uuid
// (version 7).
const char *const kFirstWorkspacesSql = R"SQL(
CREATE TABLE workspaces (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT UNIQUE NOT NULL,
    description TEXT,
    icon TEXT DEFAULT 'workspace_default',
    color TEXT DEFAULT '#4A90E2',
    is_active INTEGER NOT NULL DEFAULT 0,
    display_order INTEGER NOT NULL DEFAULT 0,
    created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    updated_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP
))SQL";

// Virtual folders before the fence state of version 9.
const char *const kFirstVirtualFoldersSql = R"SQL(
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
CREATE INDEX idx_vf_workspace ON virtual_folders(workspace_id);
)SQL";

// The catalogue before the tracking columns of version 10.
const char *const kFirstIndexedFilesSql = R"SQL(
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
CREATE INDEX idx_files_path ON indexed_files(original_path);
CREATE INDEX idx_files_ext ON indexed_files(extension);
CREATE INDEX idx_files_mtime ON indexed_files(mtime);
CREATE INDEX idx_files_status ON indexed_files(status);
)SQL";

// Desktop items as version 2 added them: four item kinds only.
const char *const kNarrowDesktopItemsSql = R"SQL(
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
)SQL";

// Desktop items after version 4 widened the kinds, before version 10.
const char *const kWideDesktopItemsSql = R"SQL(
CREATE TABLE workspace_desktop_items (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    workspace_id INTEGER NOT NULL,
    item_type TEXT NOT NULL CHECK(item_type IN ('FILE', 'APP', 'VIRTUAL_FOLDER', 'LINK', 'FOLDER', 'VIRTUAL_WORKSPACE')),
    name TEXT NOT NULL,
    target_path TEXT NOT NULL,
    pos_x INTEGER NOT NULL DEFAULT 40,
    pos_y INTEGER NOT NULL DEFAULT 40,
    icon_path TEXT,
    created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    FOREIGN KEY(workspace_id) REFERENCES workspaces(id) ON DELETE CASCADE
);
CREATE INDEX idx_wdi_workspace ON workspace_desktop_items(workspace_id);
)SQL";

// Builds a database in the shape it had once `version` was recorded: the
// unchanged tables come from today's script, the four tables that later
// versions changed are built the way they looked then, with columns that
// migrations appended standing last, as ALTER TABLE leaves them.
void buildDatabaseAtVersion(const QString &path, int version)
{
    Connection connection = openRaw(path);
    connection.execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    connection.execute_script(QString::fromUtf8(core::SCHEMA_V1_SQL));
    // Removes the tables whose early form differs, and file_change_events as well, which is not
    // rebuilt below for any version. The set-up therefore has to create that table itself, or the
    // shape comparison in expectUpToDate fails.
    connection.execute_script(QStringLiteral("DROP TABLE workspace_desktop_items; DROP TABLE file_change_events; "
                                             "DROP TABLE workspaces; DROP TABLE virtual_folders; "
                                             "DROP TABLE indexed_files;"));
    connection.execute_script(QString::fromUtf8(kFirstWorkspacesSql));
    connection.execute_script(QString::fromUtf8(kFirstVirtualFoldersSql));
    connection.execute_script(QString::fromUtf8(kFirstIndexedFilesSql));
    // Versions 0 and 1 get no desktop items table at all, 2 and 3 get the one with four kinds, and
    // 4 onwards the one with six.
    if (version >= 2)
        connection.execute_script(QString::fromUtf8(version >= 4 ? kWideDesktopItemsSql : kNarrowDesktopItemsSql));
    if (version >= 3) {
        connection.execute(QStringLiteral("ALTER TABLE workspaces ADD COLUMN wallpaper_type TEXT DEFAULT 'COLOR'"));
        connection.execute(QStringLiteral("ALTER TABLE workspaces ADD COLUMN wallpaper_value TEXT DEFAULT '#0D0F18'"));
    }
    // SQLite cannot add a column that is declared UNIQUE, so uniqueness comes from a separate
    // named index. Being named, that index is part of what shapeOf compares.
    if (version >= 7) {
        connection.execute(QStringLiteral("ALTER TABLE workspaces ADD COLUMN uuid TEXT"));
        connection.execute(QStringLiteral("CREATE UNIQUE INDEX idx_workspaces_uuid ON workspaces(uuid)"));
    }
    // Each column carries a default because SQLite demands a non-null one when a NOT NULL column
    // is added to an existing table. Rows already present then read as collapsed, 360 by 270.
    if (version >= 9) {
        connection.execute(QStringLiteral("ALTER TABLE virtual_folders ADD COLUMN is_expanded INTEGER NOT NULL DEFAULT 0"));
        connection.execute(QStringLiteral("ALTER TABLE virtual_folders ADD COLUMN fence_width INTEGER NOT NULL DEFAULT 360"));
        connection.execute(
            QStringLiteral("ALTER TABLE virtual_folders ADD COLUMN fence_height INTEGER NOT NULL DEFAULT 270"));
    }
    // Version 0 runs this loop zero times and leaves the record table empty, which stands for a
    // release that recorded nothing. Version 3 writes the rows 1, 2 and 3.
    for (int recorded = 1; recorded <= version; ++recorded)
        connection.execute(QStringLiteral("INSERT INTO schema_migrations (version) VALUES (?)"), {recorded});
    connection.commit();
}

// A database made by today's program, with data, whose version records were
// all lost.
void buildCurrentDatabaseWithoutRecords(const QString &path)
{
    { DatabaseManager manager(path); }
    // The manager above is already closed when this connection opens. Only the records go; tables,
    // columns and the five default workspaces stay, so the next start faces a complete layout that
    // claims no version.
    Connection connection = openRaw(path);
    connection.execute(QStringLiteral("DELETE FROM schema_migrations"));
    connection.commit();
}

// Runs a script over an existing file and commits it, since uncommitted rows would vanish with the
// connection. Foreign keys are enforced here, so a script has to list workspaces before their
// folders and items, and folders and files before the links between them.
void seed(const QString &path, const char *sql)
{
    Connection connection = openRaw(path);
    connection.execute_script(QString::fromUtf8(sql));
    connection.commit();
}

// One workspace as read back from the file, with text columns as plain strings: a NULL description
// arrives here as an empty string. The order of the members matters, because workspacesByName
// fills the struct by position.
struct WorkspaceRow
{
    qlonglong id;
    QString name;
    QString description;
    QString icon;
    QString color;
    int is_active;
    int display_order;
    QString wallpaper_type;
    QString wallpaper_value;
    QString uuid;
};

// Keyed by name, which the table keeps unique, so no row overwrites another. The query names the
// wallpaper and uuid columns and therefore works only from version 7 on. Keys come sorted by
// character code, capitals first, which is why expected lists put "admin" after "Work".
QMap<QString, WorkspaceRow> workspacesByName(const QString &path)
{
    Connection connection = openRaw(path);
    QMap<QString, WorkspaceRow> result;
    for (const auto &row : connection.query_all(QStringLiteral(
             "SELECT id, name, description, icon, color, is_active, display_order, wallpaper_type, "
             "wallpaper_value, uuid FROM workspaces"))) {
        WorkspaceRow workspace{row.value(u"id").toLongLong(),       row.value(u"name").toString(),
                               row.value(u"description").toString(), row.value(u"icon").toString(),
                               row.value(u"color").toString(),       row.value(u"is_active").toInt(),
                               row.value(u"display_order").toInt(),  row.value(u"wallpaper_type").toString(),
                               row.value(u"wallpaper_value").toString(), row.value(u"uuid").toString()};
        result.insert(workspace.name, workspace);
    }
    return result;
}

// Gives each item as one line of typed cells, in id order. The item_uuid column is left out on
// purpose: migration generates those values, so they cannot be written into an expected string,
// and expectUpToDate checks their form instead.
QStringList desktopItems(const QString &path)
{
    Connection connection = openRaw(path);
    QStringList items;
    for (const auto &row : connection.query_all(QStringLiteral(
             "SELECT id, workspace_id, item_type, name, target_path, pos_x, pos_y, icon_path, created_at "
             "FROM workspace_desktop_items ORDER BY id"))) {
        QStringList cells;
        for (int i = 0; i < row.size(); ++i)
            cells.append(describe(row.at(i)));
        items.append(cells.join(u"|"));
    }
    return items;
}

// Already in the sorted order that the keys of workspacesByName have.
const QStringList kFiveDefaults = {QStringLiteral("AI & Tools"), QStringLiteral("Media"), QStringLiteral("Personal"),
                                   QStringLiteral("Project"), QStringLiteral("Work")};

// What every database looks like once the set-up has finished, however it
// started out.
void expectUpToDate(const QString &path)
{
    // The reference comes from a real set-up of a new file, not from a written list, so it follows
    // the schema by itself. It is built on the first call only. That set-up logs too, so a test
    // that compares information messages must read them before calling this function.
    static const QStringList freshShape = [] {
        const QString fresh = newDatabasePath();
        { DatabaseManager manager(fresh); }
        return shapeOf(fresh);
    }();
    EXPECT_EQ(shapeOf(path), freshShape);

    Connection connection = openRaw(path);
    QList<int> versions;
    for (const auto &row : connection.query_all(QStringLiteral("SELECT version FROM schema_migrations ORDER BY version")))
        versions.append(row.value(u"version").toInt());
    // A fresh set-up logs no line for version 5, yet its record has to be there: the records must
    // run from 1 to 10 without a gap, whichever version the file started at.
    EXPECT_EQ(versions, QList<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

    const QStringList itemColumns = columnsOf(connection, QStringLiteral("workspace_desktop_items"));
    // The shape comparison ignores positions, so this one order is checked by itself: item_uuid
    // has to stand somewhere after created_at.
    EXPECT_LT(itemColumns.indexOf(QStringLiteral("created_at")), itemColumns.indexOf(QStringLiteral("item_uuid")));

    // A single set spans the three tables, so an id shared by a workspace and a file counts as a
    // duplicate just like one shared by two workspaces. A NULL id reads as an empty string and
    // fails the pattern check.
    QSet<QString> seen;
    for (const auto &[table, column] : {std::pair{"workspaces", "uuid"}, std::pair{"workspace_desktop_items", "item_uuid"},
                                        std::pair{"indexed_files", "item_uuid"}}) {
        for (const auto &row : connection.query_all(QStringLiteral("SELECT %1 AS id FROM %2").arg(column, table))) {
            const QString uuid = row.value(u"id").toString();
            EXPECT_TRUE(isCanonicalV4(uuid)) << table << ": " << uuid.toStdString();
            EXPECT_FALSE(seen.contains(uuid));
            seen.insert(uuid);
        }
    }
    // The widened kinds are accepted wherever the set-up started from.
    EXPECT_EQ(scalarText(connection,
                         QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'workspace_desktop_items'"))
                  .contains(QStringLiteral("'FOLDER', 'VIRTUAL_WORKSPACE'")),
              true);
}

// ---------------------------------------------------------------------------
// A new database
// ---------------------------------------------------------------------------

TEST(SchemaSetup, FreshDatabaseHoldsTheCurrentSchemaAndFiveDefaults)
{
    // The whole sequence of messages is compared, so adding a migration or rewording its message
    // means changing this list as well. It holds nothing for version 5, which is recorded
    // silently.
    const QString path = newDatabasePath();
    DatabaseLogCapture logs;
    { DatabaseManager manager(path); }

    EXPECT_EQ(logs.texts(QtInfoMsg),
              QStringList({
                  "Applying schema version 1...",
                  "Applying schema version 2 (Desktop Items & Workspaces)...",
                  "Applying schema version 3 (Wallpaper per Workspace)...",
                  "Applying schema version 4 (Expand item_type to support FOLDER & VIRTUAL_WORKSPACE)...",
                  "Applying schema version 6 (Upgrade default workspaces from black background to rich Windows "
                  "wallpapers)...",
                  "Applying schema version 7 (Add persistent uuid column to workspaces)...",
                  "Applying schema version 8 (Upgrade legacy Admin/Network/Browsing to 5 commercial workspaces)...",
                  "Applying schema version 9 (Add desktop fence expand/collapse state to virtual_folders)...",
                  "Applying schema version 10 (File operation awareness tracking, DNA & history)...",
                  "Schema initialized and up to date.",
              }));
    EXPECT_TRUE(logs.texts(QtWarningMsg).isEmpty());

    // Comes after the messages have been compared, because this call may set up a second database
    // while the capture is still listening.
    expectUpToDate(path);
    Connection connection = openRaw(path);
    EXPECT_EQ(userTables(connection),
              QStringList({"file_change_events", "indexed_files", "indexed_roots", "scan_history", "schema_migrations",
                           "smart_rules", "user_settings", "virtual_folder_items", "virtual_folders",
                           "workspace_desktop_items", "workspaces"}));
    // Here positions do count: columnsOf returns table order, so this fixes the exact layout a new
    // database gets.
    EXPECT_EQ(columnsOf(connection, QStringLiteral("workspace_desktop_items")),
              QStringList({"id", "workspace_id", "item_type", "name", "target_path", "pos_x", "pos_y", "icon_path",
                           "created_at", "item_uuid", "vol_serial", "file_index", "dna", "source_lnk_path",
                           "missing_silenced_path"}));
    EXPECT_EQ(scalarInt(connection, QStringLiteral("SELECT COUNT(*) FROM user_settings")), 0);

    struct Expected
    {
        const char *name, *description, *icon, *color;
        int order, active;
        const char *wallpaper;
    };
    const Expected expected[] = {
        {"Work", "Daily operations, office tasks, and business documents", "briefcase", "#3B82F6", 0, 1,
         "builtin://kestrune_work_sculptural.jpg"},
        {"Project", "Active projects, client deliverables, and focused builds", "folder", "#F59E0B", 1, 0,
         "builtin://kestrune_office.jpg"},
        {"Media", "Media production, creative assets, music, and streaming", "play_circle", "#F43F5E", 2, 0,
         "builtin://kestrune_media.jpg"},
        {"Personal", "Personal files, finance, photos, and leisure", "desktop_layers", "#10B981", 3, 0,
         "builtin://kestrune_home_2.jpg"},
        {"AI & Tools", "AI assistants, model prompts, and utility tools", "sparkle", "#8B5CF6", 4, 0,
         "builtin://kestrune_server_room.jpg"},
    };
    // The size is asserted first, so a surplus workspace ends the test at once instead of slipping
    // past a loop that looks up only the expected names.
    const auto workspaces = workspacesByName(path);
    ASSERT_EQ(workspaces.size(), 5);
    for (const Expected &row : expected) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(workspaces.contains(row.name));
        // The map returns a copy, and binding it to a const reference keeps that copy alive until
        // the end of the iteration.
        const WorkspaceRow &workspace = workspaces.value(row.name);
        EXPECT_EQ(workspace.description, row.description);
        EXPECT_EQ(workspace.icon, row.icon);
        EXPECT_EQ(workspace.color, row.color);
        EXPECT_EQ(workspace.display_order, row.order);
        EXPECT_EQ(workspace.is_active, row.active);
        EXPECT_EQ(workspace.wallpaper_type, "IMAGE");
        EXPECT_EQ(workspace.wallpaper_value, row.wallpaper);
    }
}

// The dump holds definitions, rows, generated ids, timestamps and counters, so a second start that
// rewrote any of them with a new value would be noticed.
TEST(SchemaSetup, SecondStartChangesNothing)
{
    const QString path = newDatabasePath();
    { DatabaseManager manager(path); }
    const QString before = dumpDatabase(path);

    // Installed after the first start on purpose, so that only the messages of the second are
    // collected. No "Applying" line may be among them, since each version is on record by then.
    DatabaseLogCapture logs;
    { DatabaseManager manager(path); }

    EXPECT_EQ(dumpDatabase(path), before);
    EXPECT_EQ(logs.texts(QtInfoMsg), QStringList({"Schema initialized and up to date."}));
}

TEST(SchemaSetup, InMemoryDatabaseIsSetUpToo)
{
    DatabaseManager manager;
    // The database has no file, so a raw connection could not look into it. The count is taken
    // through the manager's own connection, and the value the callback returns is handed back to
    // the caller. COUNT always yields a row, so the result can be dereferenced without a test.
    const qlonglong count = manager.connection([](Connection &connection) {
        return connection.query_one(QStringLiteral("SELECT COUNT(*) AS n FROM workspaces"))->value(u"n").toLongLong();
    });
    EXPECT_EQ(count, 5);
}

// ---------------------------------------------------------------------------
// Files the set-up refuses or takes
// ---------------------------------------------------------------------------

// A whole current database of ours, closed again.
void buildOurs(const QString &path)
{
    DatabaseManager manager(path);
}

// Executes the statements one by one in the given order and then commits. Order can matter, as in
// the write-ahead case below.
void runOn(const QString &path, const QStringList &statements)
{
    Connection connection = openRaw(path);
    for (const QString &sql : statements)
        connection.execute(sql);
    connection.commit();
}

// Refused means the set-up threw DatabaseRefused, its own judgement about the file. Fails means a
// different DatabaseError came through, such as one raised by SQLite itself.
enum class Outcome { Opens, Refused, Fails };

struct FileCase
{
    // Doubles as the test's name, so it may hold only letters, digits and underscores, as
    // GoogleTest requires.
    const char *name;
    std::function<void(const QString &path)> build;
    Outcome outcome;
    QString says;  // part of the refusal or the error
};

// GoogleTest finds this overload by the argument's type and uses it when it prints a parameter.
// Without it, a failure would show the struct as raw bytes.
void PrintTo(const FileCase &row, std::ostream *out)
{
    *out << row.name;
}

class DatabaseFiles : public ::testing::TestWithParam<FileCase>
{
};

// SQLite keeps these two files beside a database in write-ahead mode. Finding either one is enough
// to show that the file has been opened in a way that leaves traces.
bool companionsExist(const QString &path)
{
    return QFileInfo::exists(path + "-wal") || QFileInfo::exists(path + "-shm");
}

TEST_P(DatabaseFiles, AreOpenedOrRefusedBeforeAnythingIsWritten)
{
    const FileCase &row = GetParam();
    const QString path = newDatabasePath();
    row.build(path);
    // The bytes and the companion files are noted after the builder has closed its connection, so
    // a later difference can only come from the set-up under test.
    const QByteArray before = test::readFile(path);
    const bool hadCompanions = companionsExist(path);

    QString error;
    bool refused = false;
    // The manager lives inside the try block and is closed again before the file is inspected. A
    // refusal has a handler of its own so that the flag can tell it from other database errors. An
    // exception of another type is not caught and fails the test.
    try {
        DatabaseManager manager(path);
    } catch (const core::DatabaseRefused &e) {
        refused = true;
        error = e.message();
    } catch (const core::DatabaseError &e) {
        error = e.message();
    }

    switch (row.outcome) {
    case Outcome::Opens: {
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        Connection connection = openRaw(path);
        // Reaching the newest record is not enough, because records and columns can disagree. The
        // next check therefore compares the actual columns as well.
        EXPECT_EQ(scalarInt(connection, "SELECT MAX(version) FROM schema_migrations"), core::CURRENT_SCHEMA_VERSION);
        EXPECT_NO_THROW(core::check_schema_columns(connection));
        break;
    }
    case Outcome::Refused:
        EXPECT_TRUE(refused) << error.toStdString();
        EXPECT_TRUE(error.contains(row.says)) << error.toStdString();
        break;
    case Outcome::Fails:
        // The flag must stay false: a damaged file should report the underlying error and not be
        // described as belonging to another program or a newer release.
        EXPECT_FALSE(refused);
        EXPECT_TRUE(error.contains(row.says)) << error.toStdString();
        break;
    }
    // Proves that the verdict came before any write: the file is the same byte for byte, and no
    // companion file has appeared or vanished. A file that opens is exempt, since setting it up
    // changes it.
    if (row.outcome != Outcome::Opens) {
        EXPECT_EQ(test::readFile(path), before);
        EXPECT_EQ(companionsExist(path), hadCompanions);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DatabaseFiles,
    ::testing::Values(
        FileCase{"empty_file_is_created_normally", [](const QString &path) { test::writeFile(path, {}); },
                 Outcome::Opens, {}},
        FileCase{"file_without_tables_is_created_normally",
                 [](const QString &path) { runOn(path, {"PRAGMA user_version = 7"}); }, Outcome::Opens, {}},
        FileCase{"ours_with_a_table_of_the_users_opens",
                 [](const QString &path) {
                     buildOurs(path);
                     // A table the schema does not know is no reason to refuse, as long as the
                     // program's own tables are there.
                     runOn(path, {"CREATE TABLE notes (body TEXT)"});
                 },
                 Outcome::Opens, {}},
        FileCase{"older_version_lacking_the_columns_its_migration_adds_migrates",
                 [](const QString &path) {
                     buildOurs(path);
                     // Removing the records 9 and 10 makes version 8 the newest, so the missing
                     // fence columns are expected and migration 9 adds them back. Migration 10
                     // runs again too, over tables that still have its columns, and must cope with
                     // finding them.
                     runOn(path, {"ALTER TABLE virtual_folders DROP COLUMN fence_height",
                                  "ALTER TABLE virtual_folders DROP COLUMN fence_width",
                                  "ALTER TABLE virtual_folders DROP COLUMN is_expanded",
                                  "DELETE FROM schema_migrations WHERE version >= 9"});
                 },
                 Outcome::Opens, {}},
        FileCase{"another_programs_tables_are_refused",
                 [](const QString &path) {
                     // The tables are created with invoices first, but the message names customers
                     // first: the expected text has them sorted by name.
                     runOn(path, {"CREATE TABLE invoices (id INTEGER PRIMARY KEY)", "CREATE TABLE customers (name)",
                                  "INSERT INTO customers VALUES ('Ada')"});
                 },
                 Outcome::Refused, "another program (customers, invoices)"},
        FileCase{"another_programs_file_in_write_ahead_mode_keeps_no_companions",
                 [](const QString &path) {
                     // The journal mode has to be set first, as SQLite does not change to or from
                     // write-ahead mode inside a transaction. The mode is stored in the file, so
                     // merely opening it in the ordinary way could create the companion files that
                     // must not appear.
                     runOn(path, {"PRAGMA journal_mode = WAL", "CREATE TABLE photos (id INTEGER PRIMARY KEY)"});
                 },
                 Outcome::Refused, "another program (photos)"},
        FileCase{"long_table_list_is_cut",
                 [](const QString &path) {
                     // Six tables are one more than the message lists: five names are printed and
                     // an ellipsis stands for the rest.
                     runOn(path, {"CREATE TABLE a1 (x)", "CREATE TABLE a2 (x)", "CREATE TABLE a3 (x)",
                                  "CREATE TABLE a4 (x)", "CREATE TABLE a5 (x)", "CREATE TABLE a6 (x)"});
                 },
                 Outcome::Refused, "(a1, a2, a3, a4, a5, \u2026)"},
        FileCase{"newer_version_is_refused",
                 [](const QString &path) {
                     buildOurs(path);
                     // Nothing but the record changes. The layout is still the current one, so the
                     // refusal rests on the number 11 being above the supported 10.
                     runOn(path, {"INSERT INTO schema_migrations (version) VALUES (11)"});
                 },
                 Outcome::Refused, "schema version 11; this release reads up to version 10"},
        FileCase{"current_version_missing_a_column_is_refused",
                 [](const QString &path) {
                     buildOurs(path);
                     // The records still say version 10, so no migration would run to restore the
                     // column. The file is refused for that reason, while the case above, with its
                     // records taken back to 8, migrates.
                     runOn(path, {"ALTER TABLE virtual_folders DROP COLUMN fence_height"});
                 },
                 Outcome::Refused, "virtual_folders lacks its column fence_height"},
        FileCase{"current_version_missing_a_table_is_refused",
                 [](const QString &path) {
                     buildOurs(path);
                     runOn(path, {"DROP TABLE scan_history"});
                 },
                 Outcome::Refused, "lacks its table scan_history"},
        FileCase{"no_database_at_all_fails_with_sqlites_error",
                 [](const QString &path) { test::writeFile(path, QByteArray(4096, 'x')); }, Outcome::Fails,
                 "file is not a database"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SchemaCheck, CurrentColumnsAreThoseOfTheCreatingScript)
{
    const QMap<QString, QStringList> &columns = core::current_schema_columns();
    // Equals the number of tables listed in the fresh database test, with schema_migrations among
    // them. A new table changes both places.
    EXPECT_EQ(columns.size(), 11);
    EXPECT_TRUE(columns.value("virtual_folders").contains("fence_height"));
    EXPECT_TRUE(columns.value("workspace_desktop_items").contains("item_uuid"));
    // A fresh database holds exactly these.
    const QString path = newDatabasePath();
    buildOurs(path);
    Connection connection = openRaw(path);
    // A listed table that the database lacks gives an empty column list and so fails the
    // comparison. Both sides are sorted because only the set of names matters here, not the
    // positions.
    for (auto table = columns.cbegin(); table != columns.cend(); ++table) {
        QStringList present = columnsOf(connection, table.key());
        QStringList expected = table.value();
        present.sort();
        expected.sort();
        EXPECT_EQ(present, expected) << table.key().toStdString();
    }
}

TEST(SchemaCheck, AMissingFileIsNotCreatedByTheCheck)
{
    const QString path = newDatabasePath();
    // A path without a file passes the check quietly, since a new database is a normal start.
    // SQLite creates a missing file when it opens one in its default mode, so the check must not
    // open the path that way.
    EXPECT_NO_THROW(core::check_database_file(path));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(companionsExist(path));
}

// ---------------------------------------------------------------------------
// Databases left by older versions
// ---------------------------------------------------------------------------

struct MigrationCase
{
    const char *name;
    // Leaves a closed database file at the path, in the state from which the migration is to
    // start.
    std::function<void(const QString &path)> build;
    std::function<void(const QString &path)> check;
    // Warnings the set-up must log, in order.
    QStringList warnings;
};

void PrintTo(const MigrationCase &row, std::ostream *out)
{
    *out << row.name;
}

class Migrations : public ::testing::TestWithParam<MigrationCase>
{
};

TEST_P(Migrations, BringTheDatabaseToTheCurrentVersion)
{
    const MigrationCase &row = GetParam();
    const QString path = newDatabasePath();
    row.build(path);

    // Starts after the build step, because a builder may run the program's own set-up, whose
    // messages do not belong to the case.
    DatabaseLogCapture logs;
    // An exception ends the test here, as the checks that follow would only repeat the same
    // failure. The braces close the manager before the file is read.
    ASSERT_NO_THROW({ DatabaseManager manager(path); });

    expectUpToDate(path);
    // Runs after the general check and looks at what is particular to the case: the fate of the
    // seeded rows. It should leave the file unchanged, because the dump below is taken from it.
    row.check(path);
    EXPECT_EQ(logs.texts(QtWarningMsg), row.warnings);

    // Whatever the starting point, a second start is a no-op.
    const QString settled = dumpDatabase(path);
    { DatabaseManager manager(path); }
    EXPECT_EQ(dumpDatabase(path), settled);
}

// The first release, before any version was recorded: legacy emoji icons and
// names, a red Admin.
const char *const kFirstReleaseData = R"SQL(
INSERT INTO workspaces (id, name, description, icon, color, is_active, display_order)
    VALUES (1, 'Admin', 'tools', '🛠️', '#EF4444', 1, 0),
           (2, 'Browsing', NULL, '🌍', '#4A90E2', 0, 1),
           (7, 'Garage', 'my own', '🎮', '#123456', 0, 2);
INSERT INTO virtual_folders (id, workspace_id, name) VALUES (3, 7, 'Cars');
INSERT INTO indexed_files (id, original_path, filename, extension, size_bytes, mtime, ctime)
    VALUES (11, '/home/u/a.txt', 'a.txt', 'txt', 5, 1.5, 1.5);
INSERT INTO virtual_folder_items (virtual_folder_id, file_id) VALUES (3, 11);
)SQL";

void checkFirstRelease(const QString &path)
{
    const auto workspaces = workspacesByName(path);
    // Admin became Work and Browsing became Media, while Garage stayed. Project and Personal are
    // absent because the seed has no Network and no AI to turn into them. "AI & Tools" replaces no
    // old name and is added as a new row.
    EXPECT_EQ(workspaces.keys(), QStringList({"AI & Tools", "Garage", "Media", "Work"}));
    // The id survives because the row is renamed in place. A delete followed by an insert would
    // give a new id and cut off the folders and items that refer to the old one.
    EXPECT_EQ(workspaces.value("Work").id, 1);
    EXPECT_EQ(workspaces.value("Work").color, "#3B82F6");
    EXPECT_EQ(workspaces.value("Work").is_active, 1);
    EXPECT_EQ(workspaces.value("Work").wallpaper_value, "builtin://kestrune_work_sculptural.jpg");
    EXPECT_EQ(workspaces.value("Media").id, 2);
    // This is the place Browsing had. A fresh database puts Media at 2, so the rename must not
    // bring the default position along.
    EXPECT_EQ(workspaces.value("Media").display_order, 1);
    // A workspace of the user's own keeps all but its legacy icon.
    const WorkspaceRow garage = workspaces.value("Garage");
    EXPECT_EQ(garage.id, 7);
    EXPECT_EQ(garage.icon, "gamepad");
    EXPECT_EQ(garage.color, "#123456");
    EXPECT_EQ(garage.description, "my own");
    // Both values are the defaults of the columns that version 3 adds. The wallpaper upgrade of
    // version 6 is meant for the default workspaces and must pass this one by.
    EXPECT_EQ(garage.wallpaper_type, "COLOR");
    EXPECT_EQ(garage.wallpaper_value, "#0D0F18");
    EXPECT_EQ(workspaces.value("AI & Tools").is_active, 0);
    // 4 is its place in a fresh database. It is not the next free number, which would be 3 after
    // Garage's 2.
    EXPECT_EQ(workspaces.value("AI & Tools").display_order, 4);

    Connection connection = openRaw(path);
    // The folder was stored before these columns existed, so it must show the defaults that
    // version 9 gives them.
    EXPECT_EQ(scalarText(connection, QStringLiteral("SELECT fence_width || 'x' || fence_height || ':' || is_expanded "
                                                    "FROM virtual_folders WHERE id = 3")),
              "360x270:0");
    // The one link, from folder 3 to file 11, must survive the changes made to the tables on both
    // of its ends.
    EXPECT_EQ(scalarInt(connection, QStringLiteral("SELECT COUNT(*) FROM virtual_folder_items")), 1);
}

// Version 3, just before the desktop items are copied into their wider table:
// item ids with gaps, a retired higher id, legacy names with every kind of
// old wallpaper, and a look-alike "admin" that must not be mistaken for one.
const char *const kVersion3Data = R"SQL(
INSERT INTO workspaces (id, name, icon, color, is_active, display_order, wallpaper_type, wallpaper_value)
    VALUES (1, 'Admin', '⚙', '#EF4444', 1, 0, 'COLOR', '#0D0F18'),
           (2, 'Network', 'LAN', '#4A90E2', 0, 1, 'COLOR', NULL),
           (3, 'Browsing', '🌎', '#4A90E2', 0, 2, 'COLOR', '#000000'),
           (4, 'AI', '🤖', '#4A90E2', 0, 3, 'IMAGE', '/pics/mine.jpg'),
           (5, 'admin', '⚙️', '#EF4444', 0, 5, 'COLOR', '#0D0F18');
INSERT INTO workspace_desktop_items (id, workspace_id, item_type, name, target_path, pos_x, pos_y, icon_path, created_at)
    VALUES (3, 1, 'FILE', 'notes.txt', '/home/u/notes.txt', 100, 200, NULL, '2023-01-02 03:04:05'),
           (17, 2, 'APP', 'Term', '/usr/bin/xterm', 40, 40, '/icons/term.png', '2023-02-03 04:05:06'),
           (42, 5, 'LINK', 'Site', 'https://example.com', -8, 9000, NULL, '2023-03-04 05:06:07');
UPDATE sqlite_sequence SET seq = 50 WHERE name = 'workspace_desktop_items';
INSERT INTO indexed_files (id, original_path, filename, extension, size_bytes, mtime, ctime)
    VALUES (8, '/home/u/b.PDF', 'b.PDF', 'pdf', 10, 2.0, 2.0);
)SQL";

// Typed cells in the column order of desktopItems. The coordinates -8 and 9000 lie far from the
// default of 40 and show that positions are copied as they are, without being clamped.
const QStringList kVersion3Items = {
    "qlonglong:3|qlonglong:1|QString:FILE|QString:notes.txt|QString:/home/u/notes.txt|qlonglong:100|qlonglong:200|NULL|"
    "QString:2023-01-02 03:04:05",
    "qlonglong:17|qlonglong:2|QString:APP|QString:Term|QString:/usr/bin/xterm|qlonglong:40|qlonglong:40|"
    "QString:/icons/term.png|QString:2023-02-03 04:05:06",
    "qlonglong:42|qlonglong:5|QString:LINK|QString:Site|QString:https://example.com|qlonglong:-8|qlonglong:9000|NULL|"
    "QString:2023-03-04 05:06:07",
};

void checkVersion3(const QString &path)
{
    EXPECT_EQ(desktopItems(path), kVersion3Items);

    const auto workspaces = workspacesByName(path);
    // The old AI becomes Personal, not "AI & Tools", which is a new row. The lower-case "admin"
    // matches no legacy name and comes last, because capitals sort before small letters.
    EXPECT_EQ(workspaces.keys(), QStringList({"AI & Tools", "Media", "Personal", "Project", "Work", "admin"}));
    const QList<std::pair<QString, int>> idsByName = {{"Work", 1}, {"Project", 2}, {"Media", 3}, {"Personal", 4},
                                                     {"admin", 5}};
    for (const auto &[name, id] : idsByName) {
        EXPECT_EQ(workspaces.value(name).id, id) << name.toStdString();
        // The first four keep the positions 0 to 3, which is id minus 1, and "admin" keeps its 5.
        // The seed leaves 4 free, and the added "AI & Tools" takes it.
        EXPECT_EQ(workspaces.value(name).display_order, id == 5 ? 5 : id - 1) << name.toStdString();
    }
    EXPECT_EQ(workspaces.value("Work").is_active, 1);
    // The user's own picture, /pics/mine.jpg, gives way here: a renamed workspace takes on the
    // whole look of its new name, wallpaper included.
    EXPECT_EQ(workspaces.value("Personal").wallpaper_value, "builtin://kestrune_home_2.jpg");
    EXPECT_EQ(workspaces.value("Personal").icon, "desktop_layers");
    // Exact names only: the look-alike keeps colour and wallpaper; its
    // emoji icon is replaced like any other.
    const WorkspaceRow lookAlike = workspaces.value("admin");
    EXPECT_EQ(lookAlike.color, "#EF4444");
    EXPECT_EQ(lookAlike.wallpaper_value, "#0D0F18");
    EXPECT_EQ(lookAlike.icon, "admin_shield");
    const WorkspaceRow tools = workspaces.value("AI & Tools");
    EXPECT_EQ(tools.display_order, 4);
    EXPECT_EQ(tools.is_active, 0);
    EXPECT_EQ(tools.wallpaper_value, "builtin://kestrune_server_room.jpg");

    Connection connection = openRaw(path);
    // Wider kinds fit now, and retired ids stay retired.
    connection.execute(QStringLiteral("INSERT INTO workspace_desktop_items (workspace_id, item_type, name, target_path) "
                                      "VALUES (1, 'FOLDER', 'Docs', '/home/u/Docs')"));
    // The highest stored id is 42, but the seed sets the counter to 50. Widening the kinds means
    // copying the rows into a new table, and the counter has to be carried over with them. If it
    // were lost, this insert would get 43 and reuse an id that had been retired.
    EXPECT_EQ(connection.last_insert_rowid(), 51);
    // Items still belong to their workspace: deleting it takes them along.
    connection.execute(QStringLiteral("DELETE FROM workspaces WHERE id = 2"));
    // Item 17 belongs to workspace 2. That it disappears shows that the copied table still has its
    // foreign key with the cascade, and that openRaw has enforcement switched on.
    EXPECT_EQ(scalarInt(connection, QStringLiteral("SELECT COUNT(*) FROM workspace_desktop_items WHERE id = 17")), 0);
    // Takes back the insert and the delete, so the dump taken next in the test shows the database
    // as the migration left it.
    connection.rollback();
}

// Version 7 with the four legacy names, customised by the user, with items.
const char *const kVersion7LegacyData = R"SQL(
INSERT INTO workspaces (id, uuid, name, description, icon, color, is_active, display_order, wallpaper_type, wallpaper_value)
    VALUES (10, '0a6f4a8e-1d0b-4c4e-9a52-1f1e5d1c0001', 'Admin', 'mine', 'admin_shield', '#111111', 0, 3, 'IMAGE', '/pics/a.jpg'),
           (11, '0a6f4a8e-1d0b-4c4e-9a52-1f1e5d1c0002', 'Network', NULL, 'network_nodes', '#222222', 1, 0, 'COLOR', '#0D0F18'),
           (12, '0a6f4a8e-1d0b-4c4e-9a52-1f1e5d1c0003', 'Browsing', 'web', 'compass', '#333333', 0, 1, 'COLOR', '#ABCDEF'),
           (13, '0a6f4a8e-1d0b-4c4e-9a52-1f1e5d1c0004', 'AI', 'bots', 'sparkle', '#444444', 0, 2, 'COLOR', '#000000');
INSERT INTO workspace_desktop_items (id, workspace_id, item_type, name, target_path, pos_x, pos_y, created_at)
    VALUES (5, 11, 'FOLDER', 'Share', '/mnt/share', 1, 2, '2024-05-06 07:08:09');
)SQL";

void checkVersion7Legacy(const QString &path)
{
    const auto workspaces = workspacesByName(path);
    EXPECT_EQ(workspaces.keys(), QStringList({"AI & Tools", "Media", "Personal", "Project", "Work"}));
    // The id, order, active flag and uuid come from the seeded row; the description, icon, colour
    // and wallpaper come from the new default.
    struct Renamed
    {
        const char *name;
        qlonglong id;
        int order, active;
        const char *uuid, *description, *icon, *color, *wallpaper;
    };
    // The first row traced: Admin was seeded with id 10, order 3 and inactive, and Work has
    // exactly these. Its description "mine" and colour #111111 are replaced although the user had
    // chosen them.
    const Renamed renamed[] = {
        {"Work", 10, 3, 0, "0a6f4a8e-1d0b-4c4e-9a52-1f1e5d1c0001",
         "Daily operations, office tasks, and business documents", "briefcase", "#3B82F6",
         "builtin://kestrune_work_sculptural.jpg"},
        {"Project", 11, 0, 1, "0a6f4a8e-1d0b-4c4e-9a52-1f1e5d1c0002",
         "Active projects, client deliverables, and focused builds", "folder", "#F59E0B",
         "builtin://kestrune_office.jpg"},
        {"Media", 12, 1, 0, "0a6f4a8e-1d0b-4c4e-9a52-1f1e5d1c0003",
         "Media production, creative assets, music, and streaming", "play_circle", "#F43F5E",
         "builtin://kestrune_media.jpg"},
        {"Personal", 13, 2, 0, "0a6f4a8e-1d0b-4c4e-9a52-1f1e5d1c0004", "Personal files, finance, photos, and leisure",
         "desktop_layers", "#10B981", "builtin://kestrune_home_2.jpg"},
    };
    for (const Renamed &row : renamed) {
        SCOPED_TRACE(row.name);
        const WorkspaceRow workspace = workspaces.value(row.name);
        EXPECT_EQ(workspace.id, row.id);
        EXPECT_EQ(workspace.display_order, row.order);
        EXPECT_EQ(workspace.is_active, row.active);
        EXPECT_EQ(workspace.uuid, row.uuid);
        EXPECT_EQ(workspace.description, row.description);
        EXPECT_EQ(workspace.icon, row.icon);
        EXPECT_EQ(workspace.color, row.color);
        EXPECT_EQ(workspace.wallpaper_type, "IMAGE");
        EXPECT_EQ(workspace.wallpaper_value, row.wallpaper);
    }
    // The added workspace stays inactive because Project, once Network, is the one shown. Setting
    // it active would leave two.
    const WorkspaceRow tools = workspaces.value("AI & Tools");
    EXPECT_EQ(tools.display_order, 4);
    EXPECT_EQ(tools.is_active, 0);
    EXPECT_EQ(tools.icon, "sparkle");
    EXPECT_EQ(tools.color, "#8B5CF6");
    // The item still points to workspace 11, which has kept its id under the new name.
    EXPECT_EQ(desktopItems(path),
              QStringList({"qlonglong:5|qlonglong:11|QString:FOLDER|QString:Share|QString:/mnt/share|qlonglong:1|"
                           "qlonglong:2|NULL|QString:2024-05-06 07:08:09"}));
}

// Neither name is a legacy one, so migration finds nothing to rename. Two tests use this seed: a
// migration case and the one that compares complete rows before and after.
const char *const kVersion7OwnNamesData = R"SQL(
INSERT INTO workspaces (id, uuid, name, icon, color, is_active, display_order, wallpaper_type, wallpaper_value)
    VALUES (1, '0a6f4a8e-1d0b-4c4e-9a52-1f1e5d1c0011', 'Studio', 'palette', '#010203', 1, 0, 'COLOR', '#0D0F18'),
           (2, '0a6f4a8e-1d0b-4c4e-9a52-1f1e5d1c0012', 'Garage', 'gamepad', '#040506', 0, 1, 'IMAGE', '/x.png');
)SQL";

void checkVersion7OwnNames(const QString &path)
{
    const auto workspaces = workspacesByName(path);
    // No "AI & Tools" appears. It is added where legacy workspaces were present, as in the first
    // release data, but a collection made up purely of the user's own names gets no additions.
    EXPECT_EQ(workspaces.keys(), QStringList({"Garage", "Studio"}));
    EXPECT_EQ(workspaces.value("Studio").color, "#010203");
    EXPECT_EQ(workspaces.value("Studio").wallpaper_value, "#0D0F18");
    EXPECT_EQ(workspaces.value("Garage").wallpaper_value, "/x.png");
}

// A database holding both an old name and the name it would become.
const char *const kRenameCollisionData = R"SQL(
INSERT INTO workspaces (id, uuid, name, color, is_active, display_order)
    VALUES (1, '0a6f4a8e-1d0b-4c4e-9a52-1f1e5d1c0021', 'Admin', '#111111', 1, 0),
           (2, '0a6f4a8e-1d0b-4c4e-9a52-1f1e5d1c0022', 'Work', '#222222', 0, 1),
           (3, '0a6f4a8e-1d0b-4c4e-9a52-1f1e5d1c0023', 'Network', '#333333', 0, 2);
INSERT INTO workspace_desktop_items (id, workspace_id, item_type, name, target_path) VALUES (1, 1, 'FILE', 'a', '/a');
)SQL";

void checkRenameCollision(const QString &path)
{
    const auto workspaces = workspacesByName(path);
    // Admin keeps its name because Work is taken, and names are unique. The conflict stops just
    // that one rename: Network still becomes Project, and "AI & Tools" is still added.
    EXPECT_EQ(workspaces.keys(), QStringList({"AI & Tools", "Admin", "Project", "Work"}));
    EXPECT_EQ(workspaces.value("Admin").id, 1);
    EXPECT_EQ(workspaces.value("Admin").color, "#111111");
    EXPECT_EQ(workspaces.value("Work").id, 2);
    // The existing Work is a row of the user's own and must not be given the default's colour
    // #3B82F6.
    EXPECT_EQ(workspaces.value("Work").color, "#222222");
    EXPECT_EQ(workspaces.value("Project").id, 3);
    EXPECT_EQ(desktopItems(path).size(), 1);
}

// Today's layout with data, but no version records: everything runs again
// over it and only fills in what is missing.
const char *const kCurrentData = R"SQL(
DELETE FROM workspaces;
INSERT INTO workspaces (id, uuid, name, display_order) VALUES (20, '0a6f4a8e-1d0b-4c4e-9a52-1f1e5d1c0031', 'Studio', 0);
INSERT INTO workspace_desktop_items (id, workspace_id, item_type, name, target_path, pos_x, pos_y, created_at)
    VALUES (9, 20, 'VIRTUAL_WORKSPACE', 'Go', 'workspace://20', 7, 8, '2024-01-01 00:00:00');
INSERT INTO virtual_folders (id, workspace_id, name, is_expanded, fence_width, fence_height)
    VALUES (4, 20, 'Fence', 1, 500, 300);
)SQL";

void checkCurrentWithoutRecords(const QString &path)
{
    const auto workspaces = workspacesByName(path);
    EXPECT_EQ(workspaces.keys(), QStringList({"Studio"}));
    // Migration 7 runs again here because its record is gone, but it must not give a new uuid to a
    // row that has one.
    EXPECT_EQ(workspaces.value("Studio").uuid, "0a6f4a8e-1d0b-4c4e-9a52-1f1e5d1c0031");
    // The kind VIRTUAL_WORKSPACE exists only in the widened table. Running migrations 2 and 4
    // again must neither bring back the narrow form nor lose the row.
    EXPECT_EQ(desktopItems(path),
              QStringList({"qlonglong:9|qlonglong:20|QString:VIRTUAL_WORKSPACE|QString:Go|QString:workspace://20|"
                           "qlonglong:7|qlonglong:8|NULL|QString:2024-01-01 00:00:00"}));
    Connection connection = openRaw(path);
    // The stored 500 by 300 and the expanded state have to outlast a second run of migration 9. A
    // reset would show up as "0,360,270".
    EXPECT_EQ(scalarText(connection, QStringLiteral("SELECT is_expanded || ',' || fence_width || ',' || fence_height "
                                                    "FROM virtual_folders WHERE id = 4")),
              "1,500,300");
}

std::function<void(const QString &)> buildAt(int version, const char *data)
{
    // The version and the pointer are captured by value, as the function runs long after buildAt
    // has returned. Just the address of the seed is kept, so it must point to something that lives
    // as long as the program, as the string constants here do.
    return [version, data](const QString &path) {
        buildDatabaseAtVersion(path, version);
        seed(path, data);
    };
}

INSTANTIATE_TEST_SUITE_P(
    SchemaSetup, Migrations,
    ::testing::Values(
        MigrationCase{"FirstReleaseWithoutRecords", buildAt(0, kFirstReleaseData), checkFirstRelease, {}},
        MigrationCase{"CurrentLayoutWithoutRecords",
                      [](const QString &path) {
                          // Builds first and seeds afterwards: the seed starts by deleting the
                          // five default workspaces, which exist only once the set-up has run.
                          buildCurrentDatabaseWithoutRecords(path);
                          seed(path, kCurrentData);
                      },
                      checkCurrentWithoutRecords,
                      {}},
        MigrationCase{"Version3BeforeTheItemsCopy", buildAt(3, kVersion3Data), checkVersion3, {}},
        MigrationCase{"Version7LegacyNames", buildAt(7, kVersion7LegacyData), checkVersion7Legacy, {}},
        MigrationCase{"Version7OwnNames", buildAt(7, kVersion7OwnNamesData), checkVersion7OwnNames, {}},
        MigrationCase{"Version7RenameCollision",
                      buildAt(7, kRenameCollisionData),
                      checkRenameCollision,
                      {"Not renaming workspace \"Admin\" to \"Work\": a workspace of that name exists already"}}),
    [](const ::testing::TestParamInfo<MigrationCase> &info) { return std::string(info.param.name); });

TEST(SchemaSetup, Version7WithoutLegacyNamesOnlyGainsTheRecords)
{
    const QString path = newDatabasePath();
    buildDatabaseAtVersion(path, 7);
    // The names are the user's own, so the migrations from 8 to 10 have no workspace to alter and
    // the rows must come through unchanged.
    seed(path, kVersion7OwnNamesData);
    const auto before = workspacesByName(path);

    { DatabaseManager manager(path); }

    const auto after = workspacesByName(path);
    // Asserted rather than expected, because the loop looks up each old name in the new map and a
    // missing one would be compared as an empty row.
    ASSERT_EQ(after.keys(), before.keys());
    for (const QString &name : before.keys()) {
        const WorkspaceRow &was = before.value(name);
        const WorkspaceRow &is = after.value(name);
        // Compares nine fields in one go. The name is not among them, as it is the key by which
        // the two rows were paired.
        EXPECT_EQ(std::tie(was.id, was.description, was.icon, was.color, was.is_active, was.display_order,
                           was.wallpaper_type, was.wallpaper_value, was.uuid),
                  std::tie(is.id, is.description, is.icon, is.color, is.is_active, is.display_order,
                           is.wallpaper_type, is.wallpaper_value, is.uuid));
    }
}

// A step that fails for a reason other than "already done" ends the set-up:
// the constructor reports it and nothing after the failure is recorded.
TEST(SchemaSetup, FailedStepLeavesTheVersionUnrecorded)
{
    const QString path = newDatabasePath();
    buildDatabaseAtVersion(path, 6);
    // Version 7 is the next step. The uuid column it would add is already there, which the set-up
    // tolerates, but two rows share the value 'same', so the unique index on that column cannot be
    // built. This is a true failure and not a sign of finished work.
    seed(path, R"SQL(
        ALTER TABLE workspaces ADD COLUMN uuid TEXT;
        INSERT INTO workspaces (name, uuid) VALUES ('One', 'same'), ('Two', 'same');
    )SQL");

    EXPECT_THROW({ DatabaseManager manager(path); }, core::DatabaseError);

    Connection connection = openRaw(path);
    // The record for 7 must be missing, so that the next start tries the step again instead of
    // taking it as done. The two workspaces also have to be there still.
    EXPECT_EQ(scalarInt(connection, QStringLiteral("SELECT MAX(version) FROM schema_migrations")), 6);
    EXPECT_EQ(scalarInt(connection, QStringLiteral("SELECT COUNT(*) FROM workspaces")), 2);
}

// ---------------------------------------------------------------------------
// Steps that run at every start
// ---------------------------------------------------------------------------

struct StartCase
{
    const char *name;
    const char *data; // run over a database that is already up to date
    std::function<void(const QString &path)> check;
};

void PrintTo(const StartCase &row, std::ostream *out)
{
    *out << row.name;
}

class EveryStart : public ::testing::TestWithParam<StartCase>
{
};

TEST_P(EveryStart, RepairsAndSeedsAsNeeded)
{
    const StartCase &row = GetParam();
    const QString path = newDatabasePath();
    { DatabaseManager manager(path); }
    // The seed goes between two starts. By then all versions are recorded, so whatever the second
    // start repairs is done by steps that run regardless of the records.
    seed(path, row.data);

    ASSERT_NO_THROW({ DatabaseManager manager(path); });
    // Also examines the seeded rows. A desktop item or indexed file in a case's data therefore
    // needs a valid uuid of its own unless the start supplies one.
    expectUpToDate(path);
    row.check(path);
}

void expectFiveDefaultsAnd(const QString &path, const QStringList &others)
{
    // The map's keys are sorted, so the joined list has to be as well: "Default Workspace" belongs
    // between "AI & Tools" and "Media", not at the end.
    QStringList expected = kFiveDefaults + others;
    expected.sort();
    EXPECT_EQ(workspacesByName(path).keys(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    SchemaSetup, EveryStart,
    ::testing::Values(
        StartCase{"NoWorkspacesGetsTheDefaults", "DELETE FROM workspaces;",
                  [](const QString &path) {
                      expectFiveDefaultsAnd(path, {});
                      EXPECT_EQ(workspacesByName(path).value("Work").is_active, 1);
                  }},
        StartCase{"EmptyPlaceholderIsReplaced",
                  "DELETE FROM workspaces; INSERT INTO workspaces (name, is_active) VALUES ('Default Workspace', 1);",
                  [](const QString &path) {
                      // The lone placeholder owns no items and no folders, so it is removed and
                      // the defaults take its place. Its active flag goes with it, which leaves
                      // Work to be the one shown.
                      expectFiveDefaultsAnd(path, {});
                      EXPECT_EQ(workspacesByName(path).value("Work").is_active, 1);
                  }},
        StartCase{"PlaceholderWithItemsIsKept",
                  R"SQL(DELETE FROM workspaces;
                        INSERT INTO workspaces (id, name, is_active) VALUES (30, 'Default Workspace', 1);
                        INSERT INTO workspace_desktop_items (id, workspace_id, item_type, name, target_path, item_uuid)
                            VALUES (3, 30, 'FILE', 'keep me', '/home/u/keep.txt',
                                    '0a6f4a8e-1d0b-4c4e-9a52-1f1e5d1c0041');)SQL",
                  [](const QString &path) {
                      // One item is enough to keep the placeholder, because deleting the workspace
                      // would delete the item through the cascade. The defaults are then added
                      // beside it.
                      expectFiveDefaultsAnd(path, {"Default Workspace"});
                      const auto workspaces = workspacesByName(path);
                      EXPECT_EQ(workspaces.value("Default Workspace").id, 30);
                      // The shown workspace stays the only one shown.
                      EXPECT_EQ(workspaces.value("Default Workspace").is_active, 1);
                      // Work is normally added as active, but here the placeholder is already
                      // shown, so it has to come in inactive.
                      EXPECT_EQ(workspaces.value("Work").is_active, 0);
                      EXPECT_EQ(desktopItems(path).size(), 1);
                  }},
        StartCase{"PlaceholderWithFolderIsKept",
                  R"SQL(DELETE FROM workspaces;
                        INSERT INTO workspaces (id, name) VALUES (31, 'Default Workspace');
                        INSERT INTO virtual_folders (id, workspace_id, name) VALUES (2, 31, 'Stuff');)SQL",
                  [](const QString &path) {
                      expectFiveDefaultsAnd(path, {"Default Workspace"});
                      // This placeholder was inserted without an active flag, which defaults to 0.
                      // No workspace is shown, so Work becomes the active one, unlike in the case
                      // before.
                      EXPECT_EQ(workspacesByName(path).value("Work").is_active, 1);
                      Connection connection = openRaw(path);
                      EXPECT_EQ(scalarInt(connection, QStringLiteral("SELECT workspace_id FROM virtual_folders")), 31);
                  }},
        StartCase{"PlaceholderBesideAnotherIsLeftAlone",
                  "DELETE FROM workspaces; INSERT INTO workspaces (name) VALUES ('Default Workspace'), ('Studio');",
                  [](const QString &path) {
                      // The placeholder is empty here too, but it is not the only workspace. The
                      // user has clearly begun to use the program, so nothing is removed and no
                      // defaults are added.
                      EXPECT_EQ(workspacesByName(path).keys(), QStringList({"Default Workspace", "Studio"}));
                  }},
        StartCase{"RedAdminIsRecolouredExactNameOnly",
                  "INSERT INTO workspaces (name, color) VALUES ('Admin', '#EF4444'), ('admin', '#EF4444'), "
                  "('Admin2', '#EF4444');",
                  [](const QString &path) {
                      // Admin changes from #EF4444 to #3B82F6 but keeps its name, since renaming
                      // belongs to version 8, which is already on record. The other two names show
                      // that the match is neither case-blind nor by prefix.
                      const auto workspaces = workspacesByName(path);
                      EXPECT_EQ(workspaces.value("Admin").color, "#3B82F6");
                      EXPECT_EQ(workspaces.value("admin").color, "#EF4444");
                      EXPECT_EQ(workspaces.value("Admin2").color, "#EF4444");
                  }},
        StartCase{"MissingUuidsAreFilledIn",
                  "UPDATE workspaces SET uuid = NULL WHERE name = 'Work'; "
                  "UPDATE workspaces SET uuid = '' WHERE name = 'Media';",
                  [](const QString &path) {
                      // The seed clears the two ids in different ways, and both ways have to count
                      // as missing.
                      const auto workspaces = workspacesByName(path);
                      EXPECT_TRUE(isCanonicalV4(workspaces.value("Work").uuid));
                      EXPECT_TRUE(isCanonicalV4(workspaces.value("Media").uuid));
                  }}),
    [](const ::testing::TestParamInfo<StartCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// What the tables accept
// ---------------------------------------------------------------------------

struct ConstraintCase
{
    const char *name;
    const char *sql;
    // True if the statement must run without an error, false if it must raise a DatabaseError.
    bool accepted;
};

void PrintTo(const ConstraintCase &row, std::ostream *out)
{
    *out << row.name;
}

class Constraints : public ::testing::TestWithParam<ConstraintCase>
{
};

TEST_P(Constraints, AreEnforced)
{
    const ConstraintCase &row = GetParam();
    const QString path = newDatabasePath();
    { DatabaseManager manager(path); }
    // Gives the cases fixed rows to refer to: workspace 100, top-level folder 50 and file 60,
    // already linked to each other. The high ids keep clear of those that the default workspaces
    // take in a new database.
    seed(path, R"SQL(
        INSERT INTO workspaces (id, name) VALUES (100, 'Base');
        INSERT INTO virtual_folders (id, workspace_id, parent_id, name) VALUES (50, 100, NULL, 'Top');
        INSERT INTO indexed_files (id, original_path, filename, extension, size_bytes, mtime, ctime)
            VALUES (60, '/a/Report.PDF', 'Report.PDF', 'pdf', 1, 1, 1);
        INSERT INTO virtual_folder_items (virtual_folder_id, file_id) VALUES (50, 60);
    )SQL");
    Connection connection = openRaw(path);
    // The verdict falls while the statement runs, because SQLite checks these constraints at once
    // and not at commit. Nothing is committed, and each case has a file of its own.
    if (row.accepted)
        EXPECT_NO_THROW(connection.execute(QString::fromUtf8(row.sql)));
    else
        EXPECT_THROW(connection.execute(QString::fromUtf8(row.sql)), core::DatabaseError);
}

// Some accepted rows mark limits of the constraints. A second top-level folder 'Top' is allowed
// because SQLite treats NULL parents as distinct in a UNIQUE constraint. Names and paths that
// differ only in case are separate values, unlike extensions.
INSTANTIATE_TEST_SUITE_P(
    SchemaSetup, Constraints,
    ::testing::Values(
        ConstraintCase{"ItemKindWorkspaceRefused",
                       "INSERT INTO workspace_desktop_items (workspace_id, item_type, name, target_path) "
                       "VALUES (100, 'WORKSPACE', 'x', 'y')",
                       false},
        ConstraintCase{"ItemKindVirtualWorkspaceAccepted",
                       "INSERT INTO workspace_desktop_items (workspace_id, item_type, name, target_path) "
                       "VALUES (100, 'VIRTUAL_WORKSPACE', 'x', 'workspace://100')",
                       true},
        ConstraintCase{"ItemOfMissingWorkspaceRefused",
                       "INSERT INTO workspace_desktop_items (workspace_id, item_type, name, target_path) "
                       "VALUES (999, 'FILE', 'x', '/x')",
                       false},
        ConstraintCase{"FileStatusOutsideListRefused",
                       "INSERT INTO indexed_files (original_path, filename, extension, size_bytes, mtime, ctime, "
                       "status) VALUES ('/b', 'b', 'txt', 1, 1, 1, 'GONE')",
                       false},
        ConstraintCase{"FolderTypeOutsideListRefused",
                       "INSERT INTO virtual_folders (workspace_id, name, folder_type) VALUES (100, 'S', 'AUTO')", false},
        ConstraintCase{"RuleFieldInOtherCaseRefused",
                       "INSERT INTO smart_rules (virtual_folder_id, field, operator, value) "
                       "VALUES (50, 'EXTENSION', 'EQUALS', 'pdf')",
                       false},
        ConstraintCase{"RuleOperatorOutsideListRefused",
                       "INSERT INTO smart_rules (virtual_folder_id, field, operator, value) "
                       "VALUES (50, 'extension', 'LIKE', 'pdf')",
                       false},
        ConstraintCase{"WorkspaceNameDifferingInCaseAccepted", "INSERT INTO workspaces (name) VALUES ('base')", true},
        ConstraintCase{"WorkspaceNameRepeatedRefused", "INSERT INTO workspaces (name) VALUES ('Base')", false},
        ConstraintCase{"SharedWorkspaceUuidRefused",
                       "UPDATE workspaces SET uuid = (SELECT uuid FROM workspaces WHERE name = 'Work') "
                       "WHERE name = 'Base'",
                       false},
        ConstraintCase{"PathDifferingInCaseAccepted",
                       "INSERT INTO indexed_files (original_path, filename, extension, size_bytes, mtime, ctime) "
                       "VALUES ('/a/report.pdf', 'report.pdf', 'pdf', 1, 1, 1)",
                       true},
        ConstraintCase{"SameTopLevelFolderNameAccepted",
                       "INSERT INTO virtual_folders (workspace_id, parent_id, name) VALUES (100, NULL, 'Top')", true},
        ConstraintCase{"LinkingTheSameEntryTwiceRefused",
                       "INSERT INTO virtual_folder_items (virtual_folder_id, file_id) VALUES (50, 60)", false}),
    [](const ::testing::TestParamInfo<ConstraintCase> &info) { return std::string(info.param.name); });

TEST(SchemaSetup, ExtensionComparesWithoutCaseAndDeletesCascade)
{
    const QString path = newDatabasePath();
    { DatabaseManager manager(path); }
    // Builds a chain: folder 51 lies inside folder 50 in workspace 100, and the rule and the file
    // link hang on 51. Deleting the workspace must therefore pass through several levels. The
    // extension is stored as 'PDF' in capitals for the comparison that follows.
    seed(path, R"SQL(
        INSERT INTO workspaces (id, name) VALUES (100, 'Base');
        INSERT INTO virtual_folders (id, workspace_id, parent_id, name) VALUES (50, 100, NULL, 'Top'),
                                                                              (51, 100, 50, 'Sub');
        INSERT INTO smart_rules (virtual_folder_id, field, operator, value) VALUES (51, 'extension', 'EQUALS', 'pdf');
        INSERT INTO indexed_files (id, original_path, filename, extension, size_bytes, mtime, ctime)
            VALUES (60, '/a/Report.PDF', 'Report.PDF', 'PDF', 1, 1, 1);
        INSERT INTO virtual_folder_items (virtual_folder_id, file_id) VALUES (51, 60);
        INSERT INTO workspace_desktop_items (workspace_id, item_type, name, target_path) VALUES (100, 'FILE', 'r', '/r');
    )SQL");
    Connection connection = openRaw(path);
    // Stored 'PDF' matches 'pdf' because the column itself is declared with a case-blind
    // collation; the query asks for nothing special.
    EXPECT_EQ(scalarInt(connection, QStringLiteral("SELECT COUNT(*) FROM indexed_files WHERE extension = 'pdf'")), 1);

    connection.execute(QStringLiteral("DELETE FROM workspaces WHERE id = 100"));
    // The whole tables are counted, without a filter. That works because the default workspaces
    // come with no folders, rules, links or items of their own.
    for (const char *table : {"virtual_folders", "smart_rules", "virtual_folder_items", "workspace_desktop_items"})
        EXPECT_EQ(scalarInt(connection, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)), 0) << table;
    // The file's entry belongs to no workspace. The cascade takes its link to folder 51, but the
    // catalogue row has to stay.
    EXPECT_EQ(scalarInt(connection, QStringLiteral("SELECT COUNT(*) FROM indexed_files")), 1);
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
