// What lands in the database from a reviewed import and from a restore,
// all or nothing, on real database files; the risk classes and the
// untrusted-targets setting; the saved backups and the reset marker.

#include "core/sharing/backup.h"
#include "core/sharing/backup_folder.h"
#include "core/sharing/backup_restore_folders.h"
#include "core/sharing/factory_reset.h"
#include "core/sharing/import_risk.h"
#include "base/profile.h"
#include "platform/native/process_launcher.h"
#include "support/logs/category_log.h"
#include "support/thread_wait.h"
#include "support/worlds/engine_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <nlohmann/json.hpp>

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>
#include <utime.h>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using json = nlohmann::ordered_json;

// Runs imports, restores and the backup file helpers against real SQLite databases and real files,
// then checks the rows, settings, log lines and files they leave. This fixture is the common base:
// a test writes JSON text into the sandbox directory, hands the path to one BackupManager, and
// reads the result back through the same database object. An import takes two steps, first
// analysing the file into diffs and then applying them with selections, while a restore is a
// single call. Failure tests compare a text dump taken before with one taken after. The risk,
// folder and reset tests further down need no database and stand outside the fixture.
class Merge : public test::EngineFixture
{
protected:
    // The tests compare exact workspace counts and look up rows without naming a workspace, so the
    // table has to start empty.
    Merge() { exec(QStringLiteral("DELETE FROM workspaces")); }

    // The result lies in the fixture's own directory. A nested name such as "new/Kestrune Backups"
    // is only joined on, and no folder is created for it.
    QString path(const char *name) const { return m_dir + QLatin1Char('/') + QString::fromLatin1(name); }

    // WriteOnly truncates, so a second call with the same name replaces the first text. The file
    // is flushed and closed when the local QFile goes out of scope, before the caller reads it
    // back. A failed open ends only this helper and marks the test as failed; the calling test
    // still goes on.
    void write(const QString &file_path, const QByteArray &bytes)
    {
        QFile file(file_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // The uuid is a QVariant so that a test can pass a null one for a workspace that has no uuid
    // yet. SQLite keeps the last rowid per connection, so it is read inside the same transaction
    // as the insert.
    qint64 workspace(const QString &name, const QVariant &uuid)
    {
        return m_db->transaction([&](core::Connection &conn) {
            conn.execute(QStringLiteral("INSERT INTO workspaces (uuid, name) VALUES (?, ?)"), {uuid, name});
            return conn.last_insert_rowid();
        });
    }

    // Turns the listed tables into one text, a line per row, so that "nothing changed" becomes a
    // single string comparison. A change in a table outside the list goes unseen, so a table that
    // imports or restores begin to write belongs in it.
    QString dump()
    {
        QString text;
        for (const char *table : {"workspaces", "virtual_folders", "virtual_folder_items", "indexed_files",
                                  "workspace_desktop_items", "smart_rules", "user_settings"}) {
            // Table names cannot be bound as SQL parameters, hence the arg(). The order by rowid
            // makes two dumps of the same rows equal, and SELECT * takes in a newly added column
            // by itself.
            m_db->connection([&](core::Connection &conn) {
                for (const core::Row &row :
                     conn.query_all(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QString::fromLatin1(table)))) {
                    text += QString::fromLatin1(table);
                    // NULL is spelled out because toString() would turn it into an empty string,
                    // and a change from NULL to an empty string would then go unnoticed.
                    for (int i = 0; i < row.size(); ++i)
                        text += QLatin1Char('|') + (row.at(i).isNull() ? QStringLiteral("NULL") : row.at(i).toString());
                    text += QLatin1Char('\n');
                }
            });
        }
        return text;
    }

    // First of the two import steps. It returns a value, so gtest's ASSERT macros cannot be used
    // here; a file that cannot be analysed records a failure and yields an empty list, which is
    // why callers check the size before indexing where they depend on it.
    QList<core::WorkspaceDiff> analyse(const char *text)
    {
        write(path("in.kestrune"), text);
        const auto diffs = m_backup.analyze_kestrune_file(path("in.kestrune"));
        EXPECT_TRUE(diffs.has_value());
        return diffs.value_or(QList<core::WorkspaceDiff>());
    }

    // The text goes to the same file name each time, so a test can restore several texts in turn.
    // The result is handed back unchecked because some tests expect false.
    bool restore(const char *text, const core::RestoreOptions &options = {})
    {
        write(path("backup.json"), text);
        return m_backup.import_backup_json(path("backup.json"), options);
    }

    QString setting(const char *key) { return m_db->get_setting(QString::fromLatin1(key)).value_or(QStringLiteral("<none>")); }

    // Built from the base class's m_db, which is ready by then because bases are constructed
    // before members.
    core::BackupManager m_backup{m_db};
};

constexpr const char *kShared = R"({"format": "kestrune_workspace", "workspaces": [
    {"id": 1, "uuid": "in-1", "name": "Shared", "color": "#123456"},
    {"id": 2, "uuid": "in-2", "name": "Skipped"}],
  "virtual_folders": [{"id": 7, "workspace_id": 1, "name": "Tools", "fence_width": 5000},
                      {"id": 8, "workspace_id": 2, "name": "Never"}],
  "virtual_folder_items": [{"virtual_folder_id": 7, "original_path": "/t/run.sh"},
                           {"virtual_folder_id": 7, "original_path": "//server/share/x.txt"},
                           {"virtual_folder_id": 8, "original_path": "/never"}],
  "smart_rules": [{"virtual_folder_id": 7, "field": "extension", "operator": "EQUALS", "value": "sh"}],
  "desktop_items": [{"workspace_id": 1, "name": "Tools", "target_path": "virtual://7"},
                    {"workspace_id": 1, "name": "Script", "target_path": "/t/go.sh", "dna": "x", "item_uuid": "u"},
                    {"workspace_id": 2, "name": "Hidden", "target_path": "/t/hidden.exe"}]})";

// Imports the first workspace, leaves the second unticked, and then checks each place where a
// value from the file must be translated, limited or dropped.
TEST_F(Merge, AnImportWritesWhatIsTickedAndLeavesNoTraceOfTheRest)
{
    workspace(QStringLiteral("Mine"), QStringLiteral("m"));
    const QList<core::WorkspaceDiff> diffs = analyse(kShared);
    ASSERT_EQ(diffs.size(), 2);
    core::ImportSelections chosen;
    // The unticked workspace still has its item 0 ticked. The workspace's own tick has to win,
    // otherwise "Hidden" would be written without a workspace to belong to.
    chosen[diffs.at(1).ws_uuid].import_workspace = false;
    chosen[diffs.at(1).ws_uuid].add_indices = QSet<int>{0};
    ASSERT_TRUE(m_backup.apply_kestrune_import(diffs, chosen));

    const qint64 shared = scalar(QStringLiteral("SELECT id FROM workspaces WHERE uuid = 'in-1'")).toLongLong();
    EXPECT_FALSE(scalar(QStringLiteral("SELECT id FROM workspaces WHERE uuid = 'in-2'")).isValid());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM virtual_folders WHERE name = 'Never'")).toInt(), 0);
    // The new workspace is placed after "Mine" and does not become the active one.
    EXPECT_EQ(scalar(QStringLiteral("SELECT display_order FROM workspaces WHERE id = ?"), {shared}).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT is_active FROM workspaces WHERE id = ?"), {shared}).toInt(), 0);
    // The key carries the local id, not the file's id 1. The temporary byte array behind
    // constData() lives until the end of the full expression, so the pointer stays valid during
    // the call.
    EXPECT_EQ(setting(QStringLiteral("ws_seeded_%1").arg(shared).toLatin1().constData()), QStringLiteral("true"));
    const qint64 folder = scalar(QStringLiteral("SELECT id FROM virtual_folders WHERE workspace_id = ?"), {shared}).toLongLong();
    // The file asks for a fence width of 5000 and the stored width is 1200, so an oversized value
    // is limited and does not fail the import.
    EXPECT_EQ(scalar(QStringLiteral("SELECT fence_width FROM virtual_folders WHERE id = ?"), {folder}).toInt(), 1200);
    EXPECT_EQ(scalar(QStringLiteral("SELECT target_path FROM workspace_desktop_items WHERE name = 'Tools'")).toString(),
              QStringLiteral("virtual://%1").arg(folder));
    // The file's dna "x" is dropped and its item_uuid "u" is replaced by a new one. 36 characters
    // is the length of a UUID written with hyphens and without braces.
    EXPECT_EQ(scalar(QStringLiteral("SELECT dna FROM workspace_desktop_items WHERE name = 'Script'")), QVariant());
    EXPECT_EQ(scalar(QStringLiteral("SELECT length(item_uuid) FROM workspace_desktop_items WHERE name = 'Script'")).toInt(), 36);
    EXPECT_EQ(countRows(QStringLiteral("virtual_folder_items")), 1) << "the entry on another machine is skipped";
    EXPECT_EQ(countRows(QStringLiteral("smart_rules")), 1);
    // One target comes from a desktop item and the other from a folder entry, and both go into one
    // sorted list. /t/hidden.exe is missing because its workspace was not imported.
    EXPECT_EQ(setting("imported_untrusted_targets"), QStringLiteral(R"(["/t/go.sh", "/t/run.sh"])"));

    // The same file again: nothing doubles, the list stays sorted and unique.
    ASSERT_TRUE(m_backup.apply_kestrune_import(analyse(kShared), chosen));
    // The same selections fit the second analysis because they are keyed by workspace uuid and the
    // file's uuids have not changed.
    EXPECT_EQ(countRows(QStringLiteral("smart_rules")), 1);
    EXPECT_EQ(setting("imported_untrusted_targets"), QStringLiteral(R"(["/t/go.sh", "/t/run.sh"])"));
}

// The bad folder belongs to the second workspace while the first is sound, so a rollback limited
// to the failing workspace would leave "A" behind in the dump.
TEST_F(Merge, ABadFolderTypeRollsBackTheWholeImport)
{
    // This stored value is part of the dump too, so the failed import must leave it as it is,
    // although it cannot be parsed.
    exec(QStringLiteral("INSERT INTO user_settings (key, value) VALUES ('imported_untrusted_targets', 'not json')"));
    const QString before = dump();
    const QList<core::WorkspaceDiff> diffs = analyse(R"({"format": "kestrune_workspace", "workspaces": [
        {"id": 1, "name": "A"}, {"id": 2, "name": "B"}],
      "virtual_folders": [{"id": 3, "workspace_id": 2, "name": "Bad", "folder_type": "ODD"}],
      "desktop_items": [{"workspace_id": 1, "target_path": "/a.sh"}]})");
    // The capture has to exist before the call that logs. Only the start of the line is compared,
    // as the reason for the failure follows it.
    const test::CategoryLog log("kestrune.core.backup");
    EXPECT_FALSE(m_backup.apply_kestrune_import(diffs));
    EXPECT_EQ(dump(), before);
    EXPECT_TRUE(log.captured().last().startsWith(QStringLiteral("Kestrune workspace import failed, rolled back: ")));

    // A broken stored list is replaced by what the import records.
    ASSERT_TRUE(m_backup.apply_kestrune_import(analyse(R"({"format": "kestrune_workspace", "workspaces": [{"id": 1}],
        "desktop_items": [{"workspace_id": 1, "target_path": "/b\u00fc.sh"}]})")));
    EXPECT_EQ(setting("imported_untrusted_targets"), QStringLiteral(R"(["/b\u00fc.sh"])"));
}

// The file's workspace matches "Mine" by its uuid u1, so its item updates the existing "Doc" row
// and adds no second one.
TEST_F(Merge, UpdatesAndRemovalsTouchOnlyTheirOwnWorkspace)
{
    const qint64 mine = workspace(QStringLiteral("Mine"), QStringLiteral("u1"));
    const qint64 other = workspace(QStringLiteral("Other"), QStringLiteral("u2"));
    const qint64 doc = insertItem(mine, QStringLiteral("Doc"), QStringLiteral("/doc"));
    const qint64 gone = insertItem(mine, QStringLiteral("Gone"), QStringLiteral("/gone"));
    const qint64 foreign = insertItem(other, QStringLiteral("Foreign"), QStringLiteral("/foreign"));
    QList<core::WorkspaceDiff> diffs = analyse(R"({"format": "kestrune_workspace", "workspaces": [{"id": 1, "uuid": "u1"}],
        "desktop_items": [{"workspace_id": 1, "name": "Doc", "target_path": "/doc", "pos_x": 99,
                           "icon_path": "//server/icons/d.png"}]})");
    ASSERT_EQ(diffs.at(0).to_update.size(), 1u);
    core::ImportSelections chosen;
    // The removal list also names an item of the other workspace. Only "Gone" may disappear: an id
    // counts only within the workspace whose selection lists it. Nothing is said here about
    // updates, and the update is still applied, so that is what a fresh selection does.
    chosen[diffs.at(0).ws_uuid].remove_ids = QSet<qint64>{gone, foreign};
    ASSERT_TRUE(m_backup.apply_kestrune_import(diffs, chosen));
    EXPECT_EQ(itemColumn(doc, QStringLiteral("pos_x")).toInt(), 99);
    EXPECT_TRUE(itemColumn(doc, QStringLiteral("icon_path")).isNull()) << "an icon on another machine is not kept";
    // An invalid QVariant means that there is no such row, whereas the null check on the icon path
    // above concerns a row that exists.
    EXPECT_FALSE(itemColumn(gone, QStringLiteral("id")).isValid());
    EXPECT_TRUE(itemColumn(foreign, QStringLiteral("id")).isValid());
}

TEST(ImportRisk, EachTargetHasItsClass)
{
    // Pins the platform profile for the length of the test, so the expected classes do not depend
    // on the machine that runs it.
    const platform::ScopedProfile profile(platform::PlatformProfile::linux);
    const struct
    {
        // Letter case and trailing dots or blanks must not hide an extension: "RUN.SH" and "x.exe.
        // " are both programs.
        const char *target;
        // The type can make a program of a target without a telling extension, as "/a/editor" with
        // "app" shows. It cannot take the class away: "/a/folder.com" stays a program although its
        // type is FOLDER.
        const char *type;
        // An empty string means the target falls into no risk class.
        const char *risk;
    } rows[] = {
        {"/a/run.sh", "", "program"},        {"/a/RUN.SH", "", "program"},
        {"C:\\a\\x.exe. ", "", "program"},   {"shell:startup", "", "program"},
        {"explorer.exe shell:::{x}", "", "program"}, {"https://x.example/a.exe", "", ""},
        {"mailto:a@b.c", "", ""},             {"virtual://3", "APP", ""},
        {"/a/editor", "app", "program"},     {"/a/My.app", "FOLDER", "program"},
        {"//server/share/run.exe", "", "network"}, {"\\\\server\\share", "", "network"},
        {"   ", "APP", ""},                   {"/a/notes.txt", "FILE", ""},
        {"/usr/share/applications/e.desktop", "", "program"}, {"/a/folder.com", "FOLDER", "program"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(core::classify_import_target_risk(QString::fromUtf8(row.target), QString::fromUtf8(row.type)),
                  QString::fromUtf8(row.risk))
            << row.target;
}

// Fixes the exact text of the setting, because other tests compare it as a string and not as
// parsed JSON.
TEST(ImportRisk, TheSettingIsWrittenWithCommaBlankAndEscapes)
{
    // The elements come out in the order given, so sorting is up to the caller. U+1F600 lies
    // beyond 16 bits and is written as two surrogates: 0x1F600 - 0x10000 = 0xF600, whose upper ten
    // bits 0x3D give d83d and whose lower ten bits 0x200 give de00.
    EXPECT_EQ(core::untrusted_targets_text({}), QStringLiteral("[]"));
    EXPECT_EQ(core::untrusted_targets_text({QStringLiteral("/a"), QString::fromUtf8("/\u00fc"),
                                            QString::fromUtf8("/\U0001F600"), QStringLiteral("/\"q\"")}),
              QStringLiteral(R"(["/a", "/\u00fc", "/\ud83d\ude00", "/\"q\""])"));
}

constexpr const char *kBackup = R"({"format": "kestrune_backup", "version": 2,
  "workspaces": [{"id": 3, "uuid": "b-3", "name": "Work"}, {"id": 4, "uuid": "b-4", "name": "Home"}],
  "virtual_folders": [{"id": 12, "workspace_id": 3, "name": "Docs", "parent_id": null},
                      {"id": 13, "workspace_id": 3, "name": "Inner", "parent_id": 12}],
  "virtual_folder_items": [{"virtual_folder_id": 12, "original_path": "/d/a.txt", "filename": "a.txt"}],
  "smart_rules": [{"virtual_folder_id": 12, "field": "extension", "operator": "EQUALS", "value": "pdf"}],
  "desktop_items": [{"workspace_id": 3, "name": "Docs", "target_path": "virtual://12"},
                    {"workspace_id": 3, "name": "Site", "target_path": "https://x.example"},
                    {"workspace_id": 3, "name": "Site again", "target_path": "https://x.example"},
                    {"workspace_id": 3, "name": "Home", "target_path": "workspace://4"},
                    {"workspace_id": 3, "name": "Odd", "target_path": "virtual://abc"}],
  "user_settings": {"ws_sort_by_3": "name", "ws_sort_by_x": "y", "ws_seeded_99": "true", "dock_autostart": "true",
                    "imported_untrusted_targets": "[]", "startup_workspace_mode": "specific",
                    "startup_workspace_id": "4", "dock_theme": "mica_dark"}})";

// Restores the same file twice. The first pass checks the translation of ids and the choice of
// settings, the second that each row finds its existing counterpart.
TEST_F(Merge, ARestoreMapsEveryIdAndARepeatAddsNoRow)
{
    ASSERT_TRUE(restore(kBackup));
    const qint64 work = scalar(QStringLiteral("SELECT id FROM workspaces WHERE uuid = 'b-3'")).toLongLong();
    const qint64 home = scalar(QStringLiteral("SELECT id FROM workspaces WHERE uuid = 'b-4'")).toLongLong();
    const qint64 docs = scalar(QStringLiteral("SELECT id FROM virtual_folders WHERE name = 'Docs'")).toLongLong();
    EXPECT_EQ(scalar(QStringLiteral("SELECT parent_id FROM virtual_folders WHERE name = 'Inner'")).toLongLong(), docs);
    const auto target = [&](const char *name) {
        return scalar(QStringLiteral("SELECT target_path FROM workspace_desktop_items WHERE name = ?"),
                      {QString::fromLatin1(name)})
            .toString();
    };
    EXPECT_EQ(target("Docs"), QStringLiteral("virtual://%1").arg(docs));
    EXPECT_EQ(target("Home"), QStringLiteral("workspace://%1").arg(home));
    // "abc" is not an id, so there is nothing to translate and the target is kept as written.
    EXPECT_EQ(target("Odd"), QStringLiteral("virtual://abc"));
    EXPECT_EQ(target("Site again"), QStringLiteral("https://x.example")) << "two items sharing a target stay two";
    // The 3 in ws_sort_by_3 is a workspace id of the file, so the key is stored under the new id.
    EXPECT_EQ(setting(QStringLiteral("ws_sort_by_%1").arg(work).toLatin1().constData()), QStringLiteral("name"));
    // Settings left out by the restore: ws_sort_by_x has no number, ws_seeded_99 names a workspace
    // that the file does not hold, and dock_autostart and the list of untrusted targets are not
    // taken from a backup.
    EXPECT_EQ(setting("ws_sort_by_x"), QStringLiteral("<none>"));
    EXPECT_EQ(setting("ws_seeded_99"), QStringLiteral("<none>"));
    EXPECT_EQ(setting("dock_autostart"), QStringLiteral("<none>"));
    EXPECT_EQ(setting("imported_untrusted_targets"), QStringLiteral("<none>"));
    // Here the id is in the value and not in the key: "4" in the file means "Home", whatever id
    // that workspace received.
    EXPECT_EQ(setting("startup_workspace_id"), QString::number(home));
    EXPECT_EQ(setting("startup_workspace_mode"), QStringLiteral("specific"));
    // Nothing in the file marks a workspace as active, and still exactly one is active after the
    // restore.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM workspaces WHERE is_active = 1")).toInt(), 1);

    ASSERT_TRUE(restore(kBackup));
    // Five is the number of items in the file, including the two that share a target. Matching by
    // target alone, without using each local row just once, could not tell that pair apart.
    EXPECT_EQ(countRows(QStringLiteral("workspace_desktop_items")), 5);
    EXPECT_EQ(countRows(QStringLiteral("virtual_folders")), 2);
    EXPECT_EQ(countRows(QStringLiteral("smart_rules")), 1);
    EXPECT_EQ(countRows(QStringLiteral("virtual_folder_items")), 1);
    EXPECT_EQ(countRows(QStringLiteral("workspaces")), 2);
}

// Our own backup, restored into the database it came from, adds no row.
TEST_F(Merge, ARoundTripAddsNoRow)
{
    const qint64 id = workspace(QStringLiteral("Mine"), QVariant());
    const qint64 folder = addFolder(id, QStringLiteral("F"));
    linkEntry(folder, insertEntry(QStringLiteral("/f/a"), QStringLiteral("a"), QString()), 0);
    insertItem(id, QStringLiteral("Doc"), QStringLiteral("/doc"));
    insertItem(id, QStringLiteral("Doc twin"), QStringLiteral("/doc"));
    ASSERT_TRUE(m_backup.export_backup_json(path("own.json")));
    const qint64 items = countRows(QStringLiteral("workspace_desktop_items"));
    ASSERT_TRUE(m_backup.import_backup_json(path("own.json")));
    EXPECT_EQ(countRows(QStringLiteral("workspaces")), 1) << "merged by its name, taking the file's uuid";
    EXPECT_EQ(countRows(QStringLiteral("workspace_desktop_items")), items);
    EXPECT_EQ(countRows(QStringLiteral("virtual_folders")), 1);
    EXPECT_EQ(countRows(QStringLiteral("virtual_folder_items")), 1);
    EXPECT_FALSE(scalar(QStringLiteral("SELECT uuid FROM workspaces")).toString().isEmpty());
}

// The uuids differ on both sides, so "Work" is matched by name and keeps its local uuid. The
// comparison respects case, so "work" finds no partner and becomes a workspace of its own.
TEST_F(Merge, AnotherInstallationsBackupMergesByNameAndCaseMakesASecondWorkspace)
{
    const qint64 work = workspace(QStringLiteral("Work"), QStringLiteral("local"));
    ASSERT_TRUE(restore(R"({"format": "kestrune_backup", "workspaces": [{"id": 1, "uuid": "far", "name": "Work"},
        {"id": 2, "uuid": "far-2", "name": "work"}], "desktop_items": [{"workspace_id": 1, "name": "N", "target_path": "/n"}]})"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT uuid FROM workspaces WHERE id = ?"), {work}).toString(), QStringLiteral("local"));
    EXPECT_EQ(countRows(QStringLiteral("workspaces")), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT workspace_id FROM workspace_desktop_items")).toLongLong(), work);
}

// A failure anywhere, also at the last setting, leaves every table as it was.
TEST_F(Merge, AFailedRestoreChangesNothing)
{
    workspace(QStringLiteral("Mine"), QStringLiteral("m"));
    const QString before = dump();
    const struct
    {
        // In the row with user_settings the key "a" is valid and "z" is null, so the fault shows
        // up only after the workspace and possibly "a" have been written.
        const char *text;
        // The start of the expected log line; it tells a rolled-back restore from a file that was
        // turned down before that.
        const char *line;
    } rows[] = {
        {R"({"format": "kestrune_backup", "workspaces": [{"id": 1, "uuid": "n"}]})", "Restore failed, nothing was changed: "},
        {R"({"format": "kestrune_backup", "workspaces": [{"id": 1, "uuid": "n", "name": "N"}],
             "desktop_items": [{"workspace_id": 1, "target_path": null}]})", "Restore failed, nothing was changed: "},
        {R"({"format": "kestrune_backup", "workspaces": [{"id": 1, "uuid": "n", "name": "N"}],
             "virtual_folders": [{"workspace_id": 1, "name": "no id"}]})", "Restore failed, nothing was changed: "},
        {R"({"format": "kestrune_backup", "workspaces": [{"id": 1, "uuid": "n", "name": "N"}], "smart_rules": null})",
         "Restore failed, nothing was changed: "},
        {R"({"format": "kestrune_backup", "workspaces": [{"id": 1, "uuid": "n", "name": "N"}],
             "user_settings": {"a": "b", "z": null}})", "Restore failed, nothing was changed: "},
        {R"({"format": "kestrune_workspace"})", "Invalid backup format in "},
        {R"({"format": "Kestrune_backup"})", "Invalid backup format in "},
        {R"([1])", "Invalid backup format in "},
        {"\xEF\xBB\xBF{\"format\": \"kestrune_backup\"}", "Unreadable backup file "},
    };
    for (const auto &row : rows) {
        // Made anew for each row, so last() cannot return a line from the row before.
        const test::CategoryLog log("kestrune.core.backup");
        EXPECT_FALSE(restore(row.text)) << row.text;
        EXPECT_EQ(dump(), before) << row.text;
        ASSERT_FALSE(log.captured().isEmpty());
        EXPECT_TRUE(log.captured().last().startsWith(QString::fromUtf8(row.line))) << log.captured().last().toStdString();
    }
    EXPECT_FALSE(m_backup.import_backup_json(path("nowhere.json")));
}

// With from_outside set, a restore records its program targets as an import does. The file's own
// empty list must not replace them, and the entry on another machine is skipped, which leaves one
// folder entry.
TEST_F(Merge, APickedBackupIsOutsideInput)
{
    const char *text = R"({"format": "kestrune_backup", "workspaces": [{"id": 1, "uuid": "n", "name": "N"}],
        "virtual_folders": [{"id": 2, "workspace_id": 1, "name": "F"}],
        "virtual_folder_items": [{"virtual_folder_id": 2, "original_path": "//server/x"},
                                 {"virtual_folder_id": 2, "original_path": "/f/tool.py"}],
        "desktop_items": [{"workspace_id": 1, "name": "Run", "target_path": "/r/run.sh"}],
        "user_settings": {"imported_untrusted_targets": "[]"}})";
    ASSERT_TRUE(restore(text, {.from_outside = true}));
    EXPECT_EQ(setting("imported_untrusted_targets"), QStringLiteral(R"(["/f/tool.py", "/r/run.sh"])"));
    EXPECT_EQ(countRows(QStringLiteral("virtual_folder_items")), 1);
}

// Folder trees for the restore's folder matching. A folder is written as
// "label:name" or "label:name<parent label"; each carries one entry,
// "/local/<label>" or "/file/<label>", so the result shows which rows the
// file's folders landed in.
struct FolderTreeRow
{
    // Also becomes the end of the gtest test name, so it must be unique and consist of letters,
    // digits and underscores.
    const char *name;
    // Parents must come before their children, because make_local looks up the parent's id as it
    // goes.
    std::vector<const char *> local;
    // May be in any order and may name a parent that is not listed, as backup_of hands out its ids
    // first.
    std::vector<const char *> file;
    // Must be in the sorted order that tree() produces. A slash sorts before a colon, so "A/Sub:
    // ..." stands before "A: ...".
    std::vector<const char *> expected;
};

// gtest finds this by the type's namespace and prints the row's name in place of its raw bytes.
void PrintTo(const FolderTreeRow &row, std::ostream *os)
{
    *os << row.name;
}

// WithParamInterface adds only the parameter. The test fixture itself already comes from Merge,
// and TestWithParam would bring in a second one.
class RestoreFolders : public Merge, public ::testing::WithParamInterface<FolderTreeRow>
{
protected:
    struct FolderLine
    {
        QString label;
        QString name;
        QString parent;
    };

    // "as:Sub<a" splits at "<" into "as:Sub" and the parent "a", and the first part splits at ":"
    // into label "as" and name "Sub". Without "<" the parent is empty, which means top level.
    static FolderLine folder_line(const char *text)
    {
        const QString all = QString::fromUtf8(text);
        const QString named = all.section(QLatin1Char('<'), 0, 0);
        return {named.section(QLatin1Char(':'), 0, 0), named.section(QLatin1Char(':'), 1), all.section(QLatin1Char('<'), 1)};
    }

    // Creates the folders one by one and keeps each new id under its label. Labels tell same-named
    // folders apart, and a top-level folder gets NULL as its parent.
    void make_local(qint64 workspace_id, const std::vector<const char *> &folders)
    {
        QHash<QString, qint64> ids;
        for (const char *text : folders) {
            const FolderLine folder = folder_line(text);
            ids[folder.label] = m_db->transaction([&](core::Connection &conn) {
                conn.execute(QStringLiteral("INSERT INTO virtual_folders (workspace_id, parent_id, name) VALUES (?, ?, ?)"),
                             {workspace_id, folder.parent.isEmpty() ? QVariant() : QVariant(ids.value(folder.parent)),
                              folder.name});
                return conn.last_insert_rowid();
            });
            linkEntry(ids[folder.label], insertEntry(QStringLiteral("/local/") + folder.label, folder.label, QString()), 0);
        }
    }

    // Builds the backup text for a list of folders. Its workspace has another uuid than the local
    // one but the same name, "Work", so the restore merges the two and the folder matching comes
    // into play.
    static std::string backup_of(const std::vector<const char *> &folders)
    {
        json document = {{"format", "kestrune_backup"},
                         {"workspaces", {{{"id", 1}, {"uuid", "far"}, {"name", "Work"}}}},
                         {"virtual_folders", json::array()},
                         {"virtual_folder_items", json::array()}};
        // Ids are given in a first pass, counting up from 10, so that a child listed before its
        // parent can still name it. For {"ps:Sub<p", "p:P"} ps gets 10 and p gets 11, and ps is
        // written with parent 11.
        QHash<QString, int> ids;
        for (const char *text : folders)
            ids.insert(folder_line(text).label, int(ids.size()) + 10);
        for (const char *text : folders) {
            const FolderLine folder = folder_line(text);
            // A parent that is not in the list becomes 99, an id that no folder in these small
            // files reaches.
            const json parent = folder.parent.isEmpty() ? json(nullptr) : json(ids.value(folder.parent, 99));
            document["virtual_folders"].push_back(
                {{"id", ids[folder.label]}, {"workspace_id", 1}, {"parent_id", parent}, {"name", folder.name.toStdString()}});
            document["virtual_folder_items"].push_back(
                {{"virtual_folder_id", ids[folder.label]}, {"original_path", "/file/" + folder.label.toStdString()}});
        }
        return document.dump();
    }

    // "path: entries" for every folder, sorted; a path names the folders
    // from the workspace down.
    QStringList tree()
    {
        // Both tables are read into maps first, so the paths can be built afterwards without
        // further queries.
        QHash<qint64, std::pair<QVariant, QString>> folders;
        QHash<qint64, QStringList> entries;
        m_db->connection([&](core::Connection &conn) {
            for (const core::Row &row : conn.query_all(QStringLiteral("SELECT id, parent_id, name FROM virtual_folders")))
                folders.insert(row.value(u"id").toLongLong(), {row.value(u"parent_id"), row.value(u"name").toString()});
            for (const core::Row &row : conn.query_all(
                     QStringLiteral("SELECT vfi.virtual_folder_id AS folder, f.original_path AS path FROM"
                                    " virtual_folder_items vfi JOIN indexed_files f ON f.id = vfi.file_id")))
                entries[row.value(u"folder").toLongLong()] << row.value(u"path").toString();
        });
        QStringList lines;
        for (auto folder = folders.cbegin(); folder != folders.cend(); ++folder) {
            QString path = folder->second;
            QVariant parent = folder->first;
            // Climbs from the folder to the top and puts each parent's name in front. The limit of
            // ten steps ends the climb if the stored parents form a loop; the path then comes out
            // far too long and the comparison fails, where an unlimited climb would hang.
            for (int depth = 0; !parent.isNull() && depth < 10; ++depth) {
                path = folders.value(parent.toLongLong()).second + QLatin1Char('/') + path;
                parent = folders.value(parent.toLongLong()).first;
            }
            QStringList held = entries.value(folder.key());
            // The query has no ORDER BY, so the entries are sorted here. The lines are sorted as
            // well, because a QHash has no fixed order.
            held.sort();
            lines << path + QStringLiteral(": ") + held.join(QLatin1Char(' '));
        }
        lines.sort();
        return lines;
    }
};

// A nested folder of the file is matched by its path from the workspace:
// folders made in another order, or listed before their parents, land in
// the local folder at the same place, and nothing is moved under a parent
// that holds one of that name already. Where no local folder sits at that
// path, a same-named nested folder is matched wherever it is and moved.
TEST_P(RestoreFolders, NestedFoldersLandAtTheirOwnPath)
{
    const FolderTreeRow &row = GetParam();
    make_local(workspace(QStringLiteral("Work"), QStringLiteral("local")), row.local);
    write(path("backup.json"), QByteArray::fromStdString(backup_of(row.file)));
    const test::CategoryLog log("kestrune.core.backup");

    // An EXPECT and not an ASSERT, so a failed restore still goes on to show the resulting tree
    // next to the captured log.
    EXPECT_TRUE(m_backup.import_backup_json(path("backup.json"))) << log.captured().join(QLatin1Char('\n')).toStdString();
    QStringList expected;
    for (const char *line : row.expected)
        expected << QString::fromUtf8(line);
    // Joined into one text, so that a failure shows both trees whole.
    EXPECT_EQ(tree().join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
}

// In "the_one_at_its_own_path_first" the file lists C/Sub before A/Sub. A/Sub must still get the
// local A/Sub, so C/Sub takes the one left over from B, and /local/bs appears under C. In the loop
// of two, A goes under B and B's reference back to A is the one not set.
INSTANTIATE_TEST_SUITE_P(
    Trees, RestoreFolders,
    ::testing::Values(
        FolderTreeRow{"made_in_another_order",
                      {"a:A", "b:B", "as:Sub<a", "bs:Sub<b"},
                      {"b:B", "a:A", "bs:Sub<b", "as:Sub<a"},
                      {"A/Sub: /file/as /local/as", "A: /file/a /local/a", "B/Sub: /file/bs /local/bs",
                       "B: /file/b /local/b"}},
        FolderTreeRow{"three_levels_children_listed_first",
                      {"a:A", "as:Sub<a", "ad:Deep<as", "b:B", "bs:Sub<b", "bd:Deep<bs"},
                      {"bd:Deep<bs", "ad:Deep<as", "bs:Sub<b", "as:Sub<a", "b:B", "a:A"},
                      {"A/Sub/Deep: /file/ad /local/ad", "A/Sub: /file/as /local/as", "A: /file/a /local/a",
                       "B/Sub/Deep: /file/bd /local/bd", "B/Sub: /file/bs /local/bs", "B: /file/b /local/b"}},
        FolderTreeRow{"a_chain_listed_from_its_end",
                      {"r:R", "s1:Sub<r", "s2:Sub<s1", "s3:Sub<s2"},
                      {"s3:Sub<s2", "s2:Sub<s1", "s1:Sub<r", "r:R"},
                      {"R/Sub/Sub/Sub: /file/s3 /local/s3", "R/Sub/Sub: /file/s2 /local/s2", "R/Sub: /file/s1 /local/s1",
                       "R: /file/r /local/r"}},
        FolderTreeRow{"two_top_level_folders_of_one_name",
                      {"d1:Docs", "d2:Docs", "s1:Sub<d1", "s2:Sub<d2"},
                      {"d1:Docs", "d2:Docs", "s2:Sub<d2", "s1:Sub<d1"},
                      {"Docs/Sub: /file/s1 /local/s1", "Docs/Sub: /file/s2 /local/s2", "Docs: /file/d1 /local/d1",
                       "Docs: /file/d2 /local/d2"}},
        FolderTreeRow{"same_name_under_another_parent_is_moved",
                      {"x:X", "xs:Sub<x"},
                      {"y:Y", "ys:Sub<y"},
                      {"X: /local/x", "Y/Sub: /file/ys /local/xs", "Y: /file/y"}},
        FolderTreeRow{"the_one_at_its_own_path_first",
                      {"a:A", "b:B", "as:Sub<a", "bs:Sub<b"},
                      {"c:C", "cs:Sub<c", "a:A", "as:Sub<a"},
                      {"A/Sub: /file/as /local/as", "A: /file/a /local/a", "B: /local/b", "C/Sub: /file/cs /local/bs",
                       "C: /file/c"}},
        FolderTreeRow{"a_new_parent_takes_its_new_child",
                      {},
                      {"ps:Sub<p", "p:P"},
                      {"P/Sub: /file/ps", "P: /file/p"}},
        FolderTreeRow{"a_parent_missing_from_the_file_leaves_it_on_top",
                      {},
                      {"qs:Sub<q"},
                      {"Sub: /file/qs"}},
        FolderTreeRow{"folders_swapped_since_the_backup",
                      {"t:T", "x:X<t", "y:Y<x"},
                      {"t:T", "x:X<y", "y:Y<t"},
                      {"T/Y/X: /file/x /local/x", "T/Y: /file/y /local/y", "T: /file/t /local/t"}},
        // Parents that name each other: the reference that would close the
        // loop is not set, so every folder stays reachable from the top.
        FolderTreeRow{"a_loop_of_two_in_the_file",
                      {},
                      {"a:A<b", "b:B<a"},
                      {"B/A: /file/a", "B: /file/b"}},
        FolderTreeRow{"a_loop_of_three_with_a_branch",
                      {},
                      {"a:A<c", "b:B<a", "c:C<b", "d:D<c"},
                      {"C/A/B: /file/b", "C/A: /file/a", "C/D: /file/d", "C: /file/c"}},
        FolderTreeRow{"a_loop_through_the_local_tree_keeps_the_old_parent",
                      {"t:T", "x:X<t", "y:Y<x"},
                      {"y:Y<gone", "x:X<y"},
                      {"T/X/Y: /file/y /local/y", "T/X: /file/x /local/x", "T: /local/t"}}),
    [](const auto &info) { return std::string(info.param.name); });

// A loop already stored (by an older restore) neither stops the planning
// nor gets a folder hung into it; a folder whose new and old parents would
// both close a loop goes to the top level.
TEST(RestoreFolderParents, NoWrittenParentClosesALoop)
{
    // 1 and 2 name each other, and so do 6 and 7, which the file leaves.
    const std::unordered_map<qint64, std::optional<qint64>> current{
        {1, 2}, {2, 1}, {3, std::nullopt}, {4, 3}, {5, std::nullopt}, {6, 7}, {7, 6}};
    // Taken in order: 3 goes under 1 and 5 under 4. Then 1 wants 5, but 5 leads over 4 and 3 back
    // to 1. Its old parent 2 also names 1, so neither can be used.
    const std::vector<core::FolderParent> wanted{{3, 1}, {5, 4}, {1, 5}};

    const std::vector<core::FolderParent> writes = core::parents_without_loops(current, wanted);

    // The top level is an explicit write with an empty parent; leaving 1 out would keep its old
    // loop with 2. Nothing is written for 6 and 7.
    EXPECT_EQ(writes, (std::vector<core::FolderParent>{{3, 1}, {5, 4}, {1, std::nullopt}}));
}

// Our own backup, restored into the database it came from, changes
// nothing, also where subfolders of one name sit under several parents.
TEST_F(Merge, ARoundTripKeepsSubfoldersOfOneNameApart)
{
    const qint64 work = workspace(QStringLiteral("Work"), QStringLiteral("w"));
    // A restore leaves one workspace active. Without this line it would have to change is_active,
    // and the dumps would differ.
    exec(QStringLiteral("UPDATE workspaces SET is_active = 1"));
    const auto nested = [&](qint64 parent) {
        return m_db->transaction([&](core::Connection &conn) {
            conn.execute(QStringLiteral("INSERT INTO virtual_folders (workspace_id, parent_id, name) VALUES (?, ?, 'Sub')"),
                         {work, parent});
            return conn.last_insert_rowid();
        });
    };
    const qint64 a = addFolder(work, QStringLiteral("A"));
    const qint64 b = addFolder(work, QStringLiteral("B"));
    // B's subfolder is made before A's, so the order of the ids does not follow the order of the
    // parents. In the end both A and B hold Sub/Sub, four folders of one name that only their
    // paths tell apart.
    const qint64 b_sub = nested(b);
    nested(nested(a));
    nested(b_sub);
    // Taken before the export, so the comparison also shows that exporting changes none of the
    // dumped tables.
    const QString before = dump();
    ASSERT_TRUE(m_backup.export_backup_json(path("own.json")));

    EXPECT_TRUE(m_backup.import_backup_json(path("own.json")));
    EXPECT_EQ(dump().toStdString(), before.toStdString());
}

// Holds a restore inside its write transaction, at its first new
// workspace, until the writer it waits for has begun its write.
struct RestoreGate
{
    // Set by the restoring thread once its trigger fires; the main thread waits for it before it
    // starts to write. The flags are atomic because two threads use them.
    std::atomic_bool holding{false};
    // Set by the main thread's trace callback and awaited by the restoring thread inside its
    // transaction.
    std::atomic_bool writing{false};
    // True only if the writer was seen while the restore was still held. False means the wait ran
    // out, and the test would have shown nothing about overlapping writes.
    std::atomic_bool write_began_inside{false};

    // An SQL function called by the trigger, so it runs in the middle of the restore's insert. The
    // exchange lets only the first call wait; the second workspace passes straight through.
    static void hold(sqlite3_context *context, int, sqlite3_value **)
    {
        auto *gate = static_cast<RestoreGate *>(sqlite3_user_data(context));
        if (!gate->holding.exchange(true)) {
            gate->write_began_inside = test::sleep_until([gate] { return gate->writing.load(); }, 30000);
        }
        sqlite3_result_null(context);
    }
    // Marks the writer's insert as it starts to run.
    static int mark(unsigned, void *self, void *, void *text)
    {
        const char *sql = static_cast<const char *>(text);
        if (sql && std::strstr(sql, "INSERT INTO user_settings"))
            static_cast<RestoreGate *>(self)->writing = true;
        return 0;
    }
};

// A restore on a worker holds the write lock; a setting written meanwhile
// waits for it and lands after it, and neither write is lost.
TEST_F(Merge, ASettingsWriteDuringARestoreSucceeds)
{
    write(path("backup.json"), kBackup);
    RestoreGate gate;
    sqlite3 *own = m_db->connection([](core::Connection &conn) { return conn.handle(); });
    // A trace belongs to one connection. It is set on the handle that this thread gets, as this
    // thread does the later settings write.
    sqlite3_trace_v2(own, SQLITE_TRACE_STMT, &RestoreGate::mark, &gate);
    bool restored = false;
    std::thread restoring([&] {
        // Both the function and a TEMP trigger exist only on the connection that made them, so
        // they are set up on the same thread that then runs the restore.
        m_db->connection([&gate](core::Connection &conn) {
            sqlite3_create_function_v2(conn.handle(), "restore_gate", 0, SQLITE_UTF8, &gate, &RestoreGate::hold,
                                       nullptr, nullptr, nullptr);
            conn.execute(QStringLiteral("CREATE TEMP TRIGGER gate AFTER INSERT ON workspaces "
                                        "BEGIN SELECT restore_gate(); END"));
        });
        restored = m_backup.import_backup_json(path("backup.json"));
    });
    // Must not be an ASSERT: returning from here with the thread not joined would end the whole
    // process through std::terminate.
    EXPECT_TRUE(test::sleep_until([&gate] { return gate.holding.load(); }, 30000))
        << "the restore never reached its first workspace";
    EXPECT_NO_THROW(m_db->set_setting(QStringLiteral("dock_theme"), QStringLiteral("liquid_glass")));
    // After the join, restored can be read without a lock or an atomic.
    restoring.join();
    // The trace holds a pointer to the local gate, while the connection belongs to the fixture and
    // outlives it, so the trace is removed first.
    sqlite3_trace_v2(own, 0, nullptr, nullptr);

    EXPECT_TRUE(gate.write_began_inside) << "the write began after the restore";
    EXPECT_TRUE(restored);
    // The file sets dock_theme to mica_dark. The later value wins because the waiting write lands
    // after the commit, and the mode on the next line shows that the restore's own settings were
    // kept.
    EXPECT_EQ(setting("dock_theme"), QStringLiteral("liquid_glass"));
    EXPECT_EQ(setting("startup_workspace_mode"), QStringLiteral("specific"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM workspaces")).toInt(), 2);
}

// The reference time is one minute past midnight on 6 March 2026, so that days counted by the
// calendar and days counted in 24 hours give different answers.
TEST(BackupFolder, TimesReadTodayYesterdayOrTheDate)
{
    std::tm day{};
    day.tm_year = 2026 - 1900;
    // Months count from 0, so 2 is March. The -1 for tm_isdst below lets mktime work out summer
    // time for the local zone.
    day.tm_mon = 2;
    day.tm_mday = 6;
    day.tm_hour = 0;
    day.tm_min = 1;
    day.tm_isdst = -1;
    const double now = double(std::mktime(&day));
    // Two minutes earlier is already yesterday. Further down, two days back plus 9 hours and 6
    // minutes turns 00:01 into 09:07 on 4 March, and a time in the future is shown as a date.
    EXPECT_EQ(core::format_backup_timestamp(now - 120, now), QStringLiteral("Yesterday, 23:59"));
    EXPECT_EQ(core::format_backup_timestamp(now, now), QStringLiteral("Today, 00:01"));
    EXPECT_EQ(core::format_backup_timestamp(now - 86400 * 2 + 9 * 3600 + 6 * 60, now), QStringLiteral("Mar 4, 09:07"));
    EXPECT_EQ(core::format_backup_timestamp(now + 86400, now), QStringLiteral("Mar 7, 00:01"));
}

// The modification times are set by hand so that the order is certain. notes.txt and .json are the
// newest of all and would head the list if they were let in.
TEST(BackupFolder, TheListHoldsJsonFilesNewestFirst)
{
    const QString folder = test::makeTempDir(QStringLiteral("backups"));
    const auto touch = [&](const char *name, long when) {
        test::writeFile(folder + QLatin1Char('/') + QString::fromLatin1(name), "{}");
        // The first value is the access time, the second the modification time.
        const utimbuf times{when, when};
        ::utime(QFile::encodeName(folder + QLatin1Char('/') + QString::fromLatin1(name)).constData(), &times);
    };
    touch("a.json", 100);
    touch("b.JSON", 300);
    touch("kestrune_backup_1.json", 200);
    touch("kestrune_backup_2.json", 200);
    touch("Old_BEFORE_RESET.json", 50);
    touch("notes.txt", 400);
    touch(".json", 400);
    // A folder whose name ends in .json must not be listed as a backup.
    QDir().mkpath(folder + QStringLiteral("/old.json"));
    QStringList names;
    for (const core::SavedBackupInfo &info : core::list_saved_backups(std::nullopt, folder))
        names << info.filename + (info.is_before_reset ? QStringLiteral("*") : QString());
    // Newest first; the two files with time 200 are ordered by name, descending, so number 2
    // stands before number 1. The extension and the before-reset mark are recognised in either
    // case.
    EXPECT_EQ(names, (QStringList{QStringLiteral("b.JSON"), QStringLiteral("kestrune_backup_2.json"),
                                  QStringLiteral("kestrune_backup_1.json"), QStringLiteral("a.json"),
                                  QStringLiteral("Old_BEFORE_RESET.json*")}));
    // A limit of 0 means no entries, while nullopt means no limit. A missing folder gives an empty
    // list and is not created by asking.
    EXPECT_EQ(core::list_saved_backups(3, folder).size(), 3);
    EXPECT_TRUE(core::list_saved_backups(0, folder).isEmpty());
    EXPECT_TRUE(core::list_saved_backups(std::nullopt, folder + QStringLiteral("/none")).isEmpty());
    EXPECT_FALSE(QDir(folder + QStringLiteral("/none")).exists());
}

// A delete removes only an entry directly in the backups folder, and a
// link as a link; a file already gone counts as removed.
struct DeleteRow
{
    const char *name;
    const char *asked;      // relative to the sandbox; "F" is the backups folder
    bool removed;           // the asked entry is gone afterwards
    bool refused;           // an error came back
};

void PrintTo(const DeleteRow &row, std::ostream *os)
{
    *os << row.name;
}

// Needs no database, since deleting works on paths alone; each row gets a fresh sandbox.
class BackupDelete : public ::testing::TestWithParam<DeleteRow>
{
};

TEST_P(BackupDelete, RemovesOnlyAnEntryDirectlyInTheFolder)
{
    const QString root = test::makeTempDir(QStringLiteral("deleting"));
    const QString folder = root + QStringLiteral("/F");
    QDir().mkpath(folder + QStringLiteral("/sub"));
    // This name looks like a backup but is a folder, and a folder has to be refused.
    QDir().mkpath(folder + QStringLiteral("/dir.json"));
    test::writeFile(root + QStringLiteral("/outside.json"), "{}");
    test::writeFile(folder + QStringLiteral("/own.json"), "{}");
    test::writeFile(folder + QStringLiteral("/sub/deep.json"), "{}");
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/outside.json"), folder + QStringLiteral("/link.json")));
    const QString asked = root + QLatin1Char('/') + QString::fromLatin1(GetParam().asked);

    const std::optional<QString> refused = core::delete_saved_backup(asked, folder);

    EXPECT_EQ(refused.has_value(), GetParam().refused) << refused.value_or(QString()).toStdString();
    if (refused) {
        EXPECT_TRUE(refused->endsWith(asked)) << refused->toStdString();
    }
    // exists() follows a link and is false for a dangling one, so isSymLink() is asked too; only
    // when both are false is the entry itself gone.
    EXPECT_EQ(!QFileInfo(asked).exists() && !QFileInfo(asked).isSymLink(), GetParam().removed);
    // What a link pointed at, and every file outside, stay.
    EXPECT_TRUE(QFile::exists(root + QStringLiteral("/outside.json")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/sub/deep.json")));
}

INSTANTIATE_TEST_SUITE_P(
    Entries, BackupDelete,
    ::testing::Values(DeleteRow{"own_file", "F/own.json", true, false},
                      DeleteRow{"link_as_link", "F/link.json", true, false},
                      DeleteRow{"already_gone", "F/none.json", true, false},
                      DeleteRow{"outside_the_folder", "outside.json", false, true},
                      DeleteRow{"through_dot_dot", "F/../outside.json", false, true},
                      DeleteRow{"in_a_subfolder", "F/sub/deep.json", false, true},
                      DeleteRow{"a_folder_entry", "F/dir.json", false, true},
                      DeleteRow{"the_folder_itself", "F/.", false, true}),
    [](const auto &info) { return std::string(info.param.name); });

// Covers the choice of file names, an automatic backup into a folder that does not exist yet, and
// an opener that fails.
TEST_F(Merge, BackupsInOneSecondAreNumberedAndTheOpenerFailsQuietly)
{
    const QString folder = path("new/Kestrune Backups");
    QStringList names;
    QDir().mkpath(folder);
    for (int i = 0; i < 3; ++i) {
        // The time stamp is fixed, so only the files already present make the names differ. Each
        // file is written before the next call, otherwise the same name would come back. The first
        // has no number and the second gets _2.
        const QString next = core::next_backup_path(folder, QStringLiteral("kestrune_backup"), QStringLiteral("20260101-000000"));
        names << QFileInfo(next).fileName();
        test::writeFile(next, "{}");
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("kestrune_backup_20260101-000000.json"),
                                  QStringLiteral("kestrune_backup_20260101-000000_2.json"),
                                  QStringLiteral("kestrune_backup_20260101-000000_3.json")}));
    const std::optional<QString> written = core::create_auto_backup(m_db, QStringLiteral("kestrune_backup"), path("auto/x"));
    ASSERT_TRUE(written);
    EXPECT_TRUE(QFile::exists(*written));

    auto launcher = std::make_shared<platform::native::StandInProcessLauncher>();
    launcher->set_failure(QStringLiteral("no opener"));
    // The launcher is shared by the whole process, so it is put back before the first ASSERT that
    // could leave the test early.
    platform::native::set_process_launcher_api(launcher);
    const test::CategoryLog log("kestrune.core.backup");
    // The folder's path is returned although opening it failed. The failure shows only in the log,
    // and the folder has been created all the same.
    EXPECT_EQ(core::open_backups_folder(path("opened")), path("opened"));
    platform::native::set_process_launcher_api(nullptr);
    EXPECT_TRUE(QDir(path("opened")).exists());
    ASSERT_EQ(log.captured().size(), 1);
    EXPECT_TRUE(log.captured().first().startsWith(QStringLiteral("Failed to open backups folder ") + path("opened")));
}

// Walks the marker through its states: none, requested, cancelled, requested again and taken.
TEST(FactoryResetMarker, ARequestCanBeCancelledAndTheWipeTakesIt)
{
    const QString data = test::makeTempDir(QStringLiteral("data"));
    EXPECT_FALSE(core::is_factory_reset_pending(data));
    // Cancelling without a request must do no harm, and a request made afterwards must still
    // count.
    core::cancel_factory_reset(data);
    const QString marker = core::request_factory_reset(data);
    EXPECT_TRUE(core::is_factory_reset_pending(data));
    QFile file(marker);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("{\"requested_at\": "));
    core::cancel_factory_reset(data);
    EXPECT_FALSE(core::is_factory_reset_pending(data));
    core::request_factory_reset(data);
    EXPECT_TRUE(core::apply_pending_factory_reset(data));
    // The wipe removes the marker it acted on; if it stayed, the next check would find a reset
    // pending again.
    EXPECT_FALSE(core::is_factory_reset_pending(data));
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune
