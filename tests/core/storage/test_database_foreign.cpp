// Database files that hold tables of our names but are not ours: they are
// refused from a read-only look, before the set-up creates a table or
// writes a byte; and the set-up itself is one transaction, so a file whose
// set-up fails halfway keeps the tables it had. Real database files.

#include "core/storage/database.h"
#include "core/storage/schema.h"
#include "core/storage/schema_check.h"
#include "core/storage/sqlite.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QStringList>

#include <functional>
#include <string>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using core::Connection;
using core::DatabaseManager;

// Tests build and inspect files through this rather than through DatabaseManager, whose
// constructor runs the set-up and could change the very file being looked at.
Connection openRaw(const QString &path)
{
    core::ConnectionOptions options;
    options.convert_declared_types = false;
    return Connection::open(path, options);
}

// The statements share one connection and a single commit at the end, so a statement that throws
// skips the commit.
void runOn(const QString &path, const QStringList &statements)
{
    Connection connection = openRaw(path);
    for (const QString &sql : statements)
        connection.execute(sql);
    connection.commit();
}

// Leaves out SQLite's own tables, such as the sqlite_sequence that AUTOINCREMENT brings. The fixed
// order lets two lists taken at different times be compared directly.
QStringList tablesOf(const QString &path)
{
    Connection connection = openRaw(path);
    QStringList tables;
    for (const core::Row &row : connection.query_all(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name")))
        tables.append(row.value(u"name").toString());
    return tables;
}

// Our database as version 6 left it: no uuid of workspaces (7), no fence
// state (9), no tracking columns and no history table (10).
void buildVersion6(const QString &path)
{
    Connection connection = openRaw(path);
    connection.execute_script(QString::fromUtf8(core::SCHEMA_V1_SQL));
    // The script just run already has the later columns, so they are taken away again here. The
    // items table is dropped before workspaces because it refers to it. 'Kept' is the first row of
    // a new table and gets id 1, which the item's workspace_id relies on. The six version rows
    // make MAX(version) 6, so the set-up has to start from there.
    connection.execute_script(QStringLiteral(
        "DROP TABLE file_change_events; DROP TABLE workspace_desktop_items; DROP TABLE workspaces;"
        "CREATE TABLE workspaces (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT UNIQUE NOT NULL, description TEXT,"
        " icon TEXT DEFAULT 'workspace_default', color TEXT DEFAULT '#4A90E2', is_active INTEGER NOT NULL DEFAULT 0,"
        " display_order INTEGER NOT NULL DEFAULT 0, created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP,"
        " updated_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP, wallpaper_type TEXT DEFAULT 'COLOR',"
        " wallpaper_value TEXT DEFAULT '#0D0F18');"
        "CREATE TABLE workspace_desktop_items (id INTEGER PRIMARY KEY AUTOINCREMENT, workspace_id INTEGER NOT NULL,"
        " item_type TEXT NOT NULL, name TEXT NOT NULL, target_path TEXT NOT NULL, pos_x INTEGER NOT NULL DEFAULT 40,"
        " pos_y INTEGER NOT NULL DEFAULT 40, icon_path TEXT, created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP,"
        " FOREIGN KEY(workspace_id) REFERENCES workspaces(id) ON DELETE CASCADE);"
        "ALTER TABLE virtual_folders DROP COLUMN is_expanded; ALTER TABLE virtual_folders DROP COLUMN fence_width;"
        "ALTER TABLE virtual_folders DROP COLUMN fence_height;"
        "ALTER TABLE indexed_files DROP COLUMN item_uuid; ALTER TABLE indexed_files DROP COLUMN vol_serial;"
        "ALTER TABLE indexed_files DROP COLUMN file_index; ALTER TABLE indexed_files DROP COLUMN dna;"
        "ALTER TABLE indexed_files DROP COLUMN missing_silenced_path;"
        "INSERT INTO workspaces (name) VALUES ('Kept');"
        "INSERT INTO workspace_desktop_items (workspace_id, item_type, name, target_path) VALUES (1, 'FILE', 'n', '/n');"
        "INSERT INTO schema_migrations (version) VALUES (1), (2), (3), (4), (5), (6);"));
}

// One case: build puts a file at the path, and opens picks which half of the test body judges the
// result.
struct FileRow
{
    // Also becomes the end of the test's name, so it must be unique and hold only letters, digits
    // and underscores. The test body compares it with "version_6_of_ours"; renaming that row alone
    // would silently skip its data checks.
    const char *name;
    std::function<void(const QString &path)> build;
    bool opens;
    const char *says; // part of the refusal
};

// GoogleTest finds this by argument type and prints the row's name in its messages instead of the
// raw bytes of the struct.
void PrintTo(const FileRow &row, std::ostream *out)
{
    *out << row.name;
}

class ForeignDatabase : public ::testing::TestWithParam<FileRow>
{
};

TEST_P(ForeignDatabase, IsRefusedUntouchedWhileOursOpens)
{
    const QString path = test::makeTempDir(QStringLiteral("foreign")) + QStringLiteral("/kestrune.db");
    GetParam().build(path);
    // Taken before tablesOf opens the file, so the later comparison covers that opening too.
    const QByteArray before = test::readFile(path);
    const QStringList tablesBefore = QFileInfo(path).size() > 0 ? tablesOf(path) : QStringList();

    QString refusal;
    try {
        // The manager is destroyed at the end of the try block, before the file is examined. An
        // exception of an unrelated type is not caught and fails the test.
        DatabaseManager manager(path);
    } catch (const core::DatabaseRefused &error) {
        refusal = error.message();
    }

    if (GetParam().opens) {
        EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
        Connection connection = openRaw(path);
        // An aggregate without GROUP BY yields one row even from an empty table, so there is a row
        // to dereference.
        EXPECT_EQ(connection.query_one(QStringLiteral("SELECT MAX(version) AS v FROM schema_migrations"))->value(u"v"),
                  core::CURRENT_SCHEMA_VERSION);
        // The version number only says which steps were recorded; this checks that the columns are
        // there as well.
        EXPECT_NO_THROW(core::check_schema_columns(connection));
        if (QString::fromUtf8(GetParam().name) == QLatin1String("version_6_of_ours")) {
            EXPECT_EQ(connection.query_one(QStringLiteral("SELECT COUNT(*) FROM workspaces WHERE name = 'Kept'"))->at(0),
                      1);
            // The item refers to its workspace with ON DELETE CASCADE, so dropping or emptying
            // workspaces with foreign keys on would delete it. A count of 1 shows it survived the
            // upgrade.
            EXPECT_EQ(connection.query_one(QStringLiteral("SELECT COUNT(*) FROM workspace_desktop_items"))->at(0), 1);
        }
        return;
    }
    EXPECT_TRUE(refusal.contains(QString::fromUtf8(GetParam().says))) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(QStringLiteral("It was left unchanged."))) << refusal.toStdString();
    // Compared as bytes before tablesOf opens the file again, so a change that leaves the table
    // list alone is still noticed.
    EXPECT_EQ(test::readFile(path), before);
    EXPECT_EQ(tablesOf(path), tablesBefore);
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-shm")));
}

INSTANTIATE_TEST_SUITE_P(
    Files, ForeignDatabase,
    ::testing::Values(
        FileRow{"empty_file", [](const QString &path) { test::writeFile(path, {}); }, true, ""},
        FileRow{"current_schema", [](const QString &path) { DatabaseManager manager(path); }, true, ""},
        FileRow{"version_6_of_ours", buildVersion6, true, ""},
        FileRow{"workspaces_beside_a_foreign_table",
                [](const QString &path) {
                    // Shares only the table's name with ours: it has title and owner but no name
                    // column. The projects table is foreign too, yet the refusal must speak of the
                    // shape of workspaces.
                    runOn(path, {"CREATE TABLE workspaces (id INTEGER PRIMARY KEY, title TEXT, owner TEXT)",
                                 "CREATE TABLE projects (id INTEGER PRIMARY KEY, workspace_id INTEGER)",
                                 "INSERT INTO workspaces (title, owner) VALUES ('Q3', 'Ada')"});
                },
                false, "its table workspaces is not the one Kestrune makes"},
        FileRow{"our_workspaces_shape_beside_a_foreign_table",
                [](const QString &path) {
                    // The reverse case: workspaces comes from our own script and is left out of
                    // the drops, so its shape is right and only invoices can give the file away.
                    Connection connection = openRaw(path);
                    connection.execute_script(QString::fromUtf8(core::SCHEMA_V1_SQL));
                    connection.execute_script(QStringLiteral(
                        "DROP TABLE schema_migrations; DROP TABLE indexed_roots; DROP TABLE indexed_files;"
                        "DROP TABLE virtual_folders; DROP TABLE virtual_folder_items; DROP TABLE smart_rules;"
                        "DROP TABLE user_settings; DROP TABLE scan_history; DROP TABLE workspace_desktop_items;"
                        "DROP TABLE file_change_events; CREATE TABLE invoices (id INTEGER PRIMARY KEY);"));
                },
                false, "tables Kestrune never made (invoices)"},
        FileRow{"only_user_settings_of_another_shape",
                [](const QString &path) {
                    // There is no table with a foreign name here, so only the columns can show
                    // that the file is not ours.
                    runOn(path, {"CREATE TABLE user_settings (id INTEGER PRIMARY KEY, theme TEXT, font_size INTEGER)",
                                 "INSERT INTO user_settings (theme, font_size) VALUES ('dark', 12)"});
                },
                false, "its table user_settings is not the one Kestrune makes"},
        FileRow{"user_settings_lacking_a_first_version_column",
                [](const QString &path) { runOn(path, {"CREATE TABLE user_settings (key TEXT PRIMARY KEY, value TEXT)"}); },
                false, "its table user_settings is not the one Kestrune makes"}),
    [](const auto &info) { return std::string(info.param.name); });

// A file the look lets through whose set-up then fails: the tables of
// version 1 were created and kept before the failure; now they go with it.
TEST(SchemaSetupTransaction, AFailedSetUpLeavesTheTablesAsTheyWere)
{
    const QString path = test::makeTempDir(QStringLiteral("foreign")) + QStringLiteral("/kestrune.db");
    // The trigger lets tables be created but aborts the first version row. RAISE(ABORT) undoes
    // only its own statement, so tables created earlier disappear only if the whole set-up is
    // rolled back.
    runOn(path, {"CREATE TABLE schema_migrations (version INTEGER PRIMARY KEY, applied_at TIMESTAMP)",
                 "CREATE TRIGGER no_versions BEFORE INSERT ON schema_migrations BEGIN SELECT RAISE(ABORT, 'no'); END"});

    EXPECT_THROW(DatabaseManager manager(path), core::DatabaseError);
    EXPECT_EQ(tablesOf(path), QStringList{QStringLiteral("schema_migrations")});
}

// Foreign keys are back on for the blocks after the set-up.
TEST(SchemaSetupTransaction, ForeignKeysAreOnAfterTheSetUp)
{
    const QString path = test::makeTempDir(QStringLiteral("foreign")) + QStringLiteral("/kestrune.db");
    buildVersion6(path);
    DatabaseManager manager(path);
    // This setting belongs to a connection, not to the file, so it must be asked through the
    // manager's own connection. SQLite ignores a change to it inside an open transaction, so
    // switching it back on before the set-up's transaction ends would leave 0 here.
    const int enabled = manager.connection([](Connection &connection) {
        return connection.query_one(QStringLiteral("PRAGMA foreign_keys"))->at(0).toInt();
    });
    EXPECT_EQ(enabled, 1);
}

} // namespace
} // namespace kestrune
