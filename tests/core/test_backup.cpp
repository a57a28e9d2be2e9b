// Workspace files and full backups on a real database: what an export
// writes, what the analysis makes of a file, that an import and a restore
// change all or nothing, and the files refused.

#include "core/backup.h"
#include "support/engine_fixture.h"

#include <QDir>
#include <QFile>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using json = nlohmann::ordered_json;

// Every test starts with two workspaces: Work with a file and an application, in that order, and
// Home with one folder. Tests rely on these counts and names, for example when an imported "Home"
// has to become "Home (2)", so a change here shifts their expected values.
class Backup : public test::EngineFixture
{
protected:
    Backup()
    {
        // Clears whatever workspaces the database starts with, so that the totals checked later,
        // such as three after one import, are exact.
        exec(QStringLiteral("DELETE FROM workspaces"));
        m_work = *m_engine.create_workspace(QStringLiteral("Work"), QStringLiteral("desk"), QStringLiteral("briefcase"),
                                            QStringLiteral("#112233"))
                      .id;
        m_home = *m_engine.create_workspace(QStringLiteral("Home")).id;
        insertItem(m_work, QStringLiteral("Notes"), QStringLiteral("/home/u/notes.txt"));
        insertItem(m_work, QStringLiteral("Editor"), QStringLiteral("/usr/share/applications/e.desktop"),
                   QStringLiteral("APP"));
        insertItem(m_home, QStringLiteral("Photos"), QStringLiteral("/home/u/Pictures"), QStringLiteral("FOLDER"));
    }

    QString path(const char *name) const { return m_dir + QLatin1Char('/') + QString::fromLatin1(name); }

    // Parses into ordered_json, which keeps the keys in the order of the file; plain
    // nlohmann::json would sort them and hide the written order. The check is an EXPECT because an
    // ASSERT cannot be used in a function that returns a value. If the file cannot be opened, the
    // empty text then makes parse throw, which ends the test as well.
    json read(const QString &file_path)
    {
        QFile file(file_path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return json::parse(file.readAll().toStdString());
    }

    // Puts the bytes in the file exactly as given, which the refused files need. A failed ASSERT
    // leaves only this helper; the calling test goes on.
    void write(const QString &file_path, const QByteArray &bytes)
    {
        QFile file(file_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    void write(const QString &file_path, const json &document) { write(file_path, QByteArray::fromStdString(document.dump(2))); }

    int itemCount(qint64 workspace_id) { return int(m_engine.get_desktop_items(workspace_id).size()); }

    // Works on the fixture's database, the one m_engine reads, so a test can look through the
    // engine at what an import or a restore did. The base class is constructed first, so m_db is
    // ready when this member is initialised.
    core::BackupManager m_backup{m_db};
    qint64 m_work = 0;
    qint64 m_home = 0;
};

TEST_F(Backup, AWorkspaceFileHoldsTheChosenWorkspacesWithTheirItemsInKeyOrder)
{
    // No workspace has the id 999. It is passed over as long as another id is known, and the
    // export still succeeds; with 999 alone the next test expects a refusal and no file.
    ASSERT_TRUE(m_backup.export_workspaces_kestrune(path("w.kestrune"), {m_work, 999}));
    const json document = read(path("w.kestrune"));

    std::vector<std::string> keys;
    for (const auto &[key, value] : document.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"format", "version", "created_at", "workspaces", "desktop_items"}));
    EXPECT_EQ(document["format"], "kestrune_workspace");
    ASSERT_EQ(document["workspaces"].size(), 1u);
    EXPECT_EQ(document["workspaces"][0]["name"], "Work");
    EXPECT_EQ(document["workspaces"][0]["color"], "#112233");
    ASSERT_EQ(document["desktop_items"].size(), 2u);
    // Items come in the order they were inserted, so index 1 is "Editor", the application, after
    // "Notes".
    EXPECT_EQ(document["desktop_items"][1]["item_type"], "APP");
    EXPECT_EQ(document["desktop_items"][1]["workspace_name"], "Work");
    // Written in one step: no temporary file is left beside it.
    EXPECT_EQ(QDir(m_dir).entryList({QStringLiteral("*.part*"), QStringLiteral(".*part*")}, QDir::Files | QDir::Hidden),
              QStringList());
}

TEST_F(Backup, NothingIsWrittenForUnknownIdsOrAMissingFolder)
{
    EXPECT_FALSE(m_backup.export_workspaces_kestrune(path("none.kestrune"), {999}));
    EXPECT_FALSE(QFile::exists(path("none.kestrune")));
    // This export does not make missing folders, unlike export_backup_json, which is given
    // "sub/folder" further down and creates it.
    EXPECT_FALSE(m_backup.export_workspaces_kestrune(path("no/such/folder/w.kestrune"), {m_work}));
}

// The same file read back on this installation merges by uuid; on another
// one (other uuids) it adds new workspaces under free names.
TEST_F(Backup, TheAnalysisMergesByUuidAndNamesNewWorkspacesApart)
{
    ASSERT_TRUE(m_backup.export_workspaces_kestrune(path("w.kestrune"), {m_work}));
    std::optional<QList<core::WorkspaceDiff>> same = m_backup.analyze_kestrune_file(path("w.kestrune"));
    ASSERT_TRUE(same);
    ASSERT_EQ(same->size(), 1);
    EXPECT_EQ(same->at(0).status, QStringLiteral("EXISTING"));
    EXPECT_EQ(same->at(0).local_ws_id, m_work);
    EXPECT_TRUE(same->at(0).to_add.isEmpty()) << "both items are there already";

    json document = read(path("w.kestrune"));
    // The uuid is changed in the workspace and in each of its items, since an item finds its
    // workspace by it. Changed in the workspace alone, the items would belong to none in the file
    // and to_add would not hold both.
    document["workspaces"][0]["uuid"] = "0f0e0d0c-0b0a-4900-8800-112233445566";
    for (auto &item : document["desktop_items"])
        item["workspace_uuid"] = "0f0e0d0c-0b0a-4900-8800-112233445566";
    write(path("other.kestrune"), document);
    const std::optional<QList<core::WorkspaceDiff>> other = m_backup.analyze_kestrune_file(path("other.kestrune"));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->at(0).status, QStringLiteral("NEW"));
    // The local "Work" still exists, so the name is taken and the first free one is "Work (2)".
    EXPECT_EQ(other->at(0).resolved_name, QStringLiteral("Work (2)"));
    EXPECT_EQ(other->at(0).to_add.size(), 2);
}

// What comes from another person's file is checked before it goes in.
TEST_F(Backup, TheAnalysisDropsNetworkTargetsUnknownKindsAndOddColours)
{
    // One item of four is left. The first points at a network share, the second has a kind that is
    // not accepted, and the last names a workspace that is not in the file, so only "/tmp/b"
    // stays. The blank name becomes "Workspace", and the colour, which carries more than a colour,
    // is replaced by the default. The file as a whole is still accepted.
    const json document = json::parse(R"J({"format": "kestrune_workspace", "version": 1, "workspaces": [
        {"uuid": "0f0e0d0c-0b0a-4900-8800-112233445566", "name": "  ", "color": "red; background: url(x)"}],
        "desktop_items": [
        {"workspace_uuid": "0f0e0d0c-0b0a-4900-8800-112233445566", "item_type": "FILE", "target_path": "//server/share/x"},
        {"workspace_uuid": "0f0e0d0c-0b0a-4900-8800-112233445566", "item_type": "SCRIPT", "target_path": "/tmp/a"},
        {"workspace_uuid": "0f0e0d0c-0b0a-4900-8800-112233445566", "item_type": "FILE", "target_path": "/tmp/b"},
        {"workspace_uuid": "another", "item_type": "FILE", "target_path": "/tmp/c"}]})J");
    write(path("x.kestrune"), document);
    const std::optional<QList<core::WorkspaceDiff>> diffs = m_backup.analyze_kestrune_file(path("x.kestrune"));
    ASSERT_TRUE(diffs);
    ASSERT_EQ(diffs->size(), 1);
    EXPECT_EQ(diffs->at(0).resolved_name, QStringLiteral("Workspace"));
    EXPECT_EQ(diffs->at(0).color, QStringLiteral("#4A90E2"));
    ASSERT_EQ(diffs->at(0).to_add.size(), 1);
    EXPECT_EQ(diffs->at(0).to_add.at(0).target_path, QStringLiteral("/tmp/b"));
}

struct RefusedRow
{
    const char *name;
    const char *bytes;
};

void PrintTo(const RefusedRow &row, std::ostream *os)
{
    *os << row.name;
}

// Takes WithParamInterface rather than TestWithParam, because the fixture already derives from
// testing::Test and TestWithParam would bring that base in a second time.
class BackupRefused : public Backup, public ::testing::WithParamInterface<RefusedRow>
{
};

TEST_P(BackupRefused, TheAnalysisAnswersNothing)
{
    // Wrapped in QByteArray to choose the overload that writes raw bytes. The json overload would
    // store the text as one quoted JSON string, and each row would then test the same thing.
    write(path("bad.kestrune"), QByteArray(GetParam().bytes));
    EXPECT_FALSE(m_backup.analyze_kestrune_file(path("bad.kestrune")).has_value());
}

// Each row breaks one thing. "other_format" differs from the accepted text only in its capitals,
// so that comparison is exact. The last row is a valid document behind a UTF-8 byte order mark;
// the JSON library's parser skips such a mark, so parsing alone would not refuse it.
INSTANTIATE_TEST_SUITE_P(
    Files, BackupRefused,
    ::testing::Values(RefusedRow{"not_json", "{"}, RefusedRow{"array", "[]"},
                      RefusedRow{"no_format", R"J({"workspaces": []})J"},
                      RefusedRow{"other_format", R"J({"format": "Kestrune_Workspace", "workspaces": []})J"},
                      RefusedRow{"workspaces_not_a_list", R"J({"format": "kestrune_workspace", "workspaces": {}})J"},
                      RefusedRow{"byte_order_mark", "\xEF\xBB\xBF{\"format\": \"kestrune_workspace\", \"workspaces\": []}"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Backup, AnImportAddsWhatTheSelectionsKeep)
{
    // The items give no item_type and the workspaces no colour, and the file has no version. Such
    // gaps do not keep a file from being imported.
    json document = json::parse(R"J({"format": "kestrune_workspace", "workspaces": [
        {"uuid": "0f0e0d0c-0b0a-4900-8800-112233445566", "name": "Home"},
        {"uuid": "1f0e0d0c-0b0a-4900-8800-112233445566", "name": "Skipped"}],
        "desktop_items": [
        {"workspace_uuid": "0f0e0d0c-0b0a-4900-8800-112233445566", "name": "A", "target_path": "/tmp/a"},
        {"workspace_uuid": "0f0e0d0c-0b0a-4900-8800-112233445566", "name": "B", "target_path": "/tmp/b"}]})J");
    write(path("x.kestrune"), document);
    const std::optional<QList<core::WorkspaceDiff>> diffs = m_backup.analyze_kestrune_file(path("x.kestrune"));
    ASSERT_TRUE(diffs);
    core::ImportSelections selections;
    // The numbers are positions in the workspace's to_add list: 0 is "A" and 1 is "B". Position 7
    // does not exist and is ignored instead of failing the import, so "B" alone arrives.
    selections.insert(QStringLiteral("0f0e0d0c-0b0a-4900-8800-112233445566"), {true, QList<int>{1, 7}});
    // False leaves out the whole workspace, so the total below is the two of the fixture plus one.
    selections.insert(QStringLiteral("1f0e0d0c-0b0a-4900-8800-112233445566"), {false, std::nullopt});

    ASSERT_TRUE(m_backup.apply_kestrune_import(*diffs, selections));
    const QList<core::Workspace> workspaces = m_engine.list_workspaces();
    ASSERT_EQ(workspaces.size(), 3);
    EXPECT_EQ(workspaces.at(2).name, QStringLiteral("Home (2)"));
    // Only the name gives way to the local "Home"; the uuid stays that of the file, so a later
    // analysis of the same file can recognise the workspace.
    EXPECT_EQ(workspaces.at(2).uuid, QStringLiteral("0f0e0d0c-0b0a-4900-8800-112233445566"));
    const QList<core::DesktopItem> items = m_engine.get_desktop_items(*workspaces.at(2).id);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.at(0).name, QStringLiteral("B"));
}

// One failing row undoes the workspaces added before it.
TEST_F(Backup, AnImportThatFailsHalfwayLeavesNothing)
{
    json document = json::parse(R"J({"format": "kestrune_workspace", "workspaces": [
        {"uuid": "0f0e0d0c-0b0a-4900-8800-112233445566", "name": "First"},
        {"uuid": "1f0e0d0c-0b0a-4900-8800-112233445566", "name": "Second"}], "desktop_items": []})J");
    write(path("x.kestrune"), document);
    const std::optional<QList<core::WorkspaceDiff>> diffs = m_backup.analyze_kestrune_file(path("x.kestrune"));
    ASSERT_TRUE(diffs);
    // RAISE(ABORT) undoes just the failing INSERT and leaves an open transaction standing. "First"
    // is therefore gone afterwards only if the import itself rolls back.
    exec(QStringLiteral("CREATE TRIGGER refuse_second BEFORE INSERT ON workspaces WHEN NEW.name = 'Second'"
                        " BEGIN SELECT RAISE(ABORT, 'no'); END"));

    EXPECT_FALSE(m_backup.apply_kestrune_import(*diffs, {}));
    // Work and Home; a "First" left behind would make it three.
    EXPECT_EQ(m_engine.list_workspaces().size(), 2);
}

TEST_F(Backup, AFullBackupRestoresWhatChangedAndLeavesOtherWorkspaces)
{
    m_db->set_setting(QStringLiteral("dock_theme"), QStringLiteral("mica_dark"));
    ASSERT_TRUE(m_backup.export_backup_json(path("sub/folder/full.json")));
    EXPECT_EQ(read(path("sub/folder/full.json"))["format"], "kestrune_backup");

    // From here the database moves away from the backup in four ways: a new name, an additional
    // item, an additional workspace and another theme. The restore must take back all but the
    // workspace, which the backup does not know.
    ASSERT_TRUE(m_engine.rename_workspace(m_work, QStringLiteral("Job")));
    insertItem(m_work, QStringLiteral("Extra"), QStringLiteral("/tmp/extra"));
    const qint64 later = *m_engine.create_workspace(QStringLiteral("Later")).id;
    m_db->set_setting(QStringLiteral("dock_theme"), QStringLiteral("oled_black"));

    ASSERT_TRUE(m_backup.import_backup_json(path("sub/folder/full.json")));
    EXPECT_EQ(m_engine.get_workspace(m_work)->name, QStringLiteral("Work"));
    // Three before the restore. "Extra" is gone because the items of a restored workspace are
    // replaced by those in the backup, not merged with them.
    EXPECT_EQ(itemCount(m_work), 2);
    EXPECT_EQ(itemCount(m_home), 1);
    EXPECT_TRUE(m_engine.get_workspace(later).has_value());
    EXPECT_EQ(m_db->get_setting(QStringLiteral("dock_theme")), QStringLiteral("mica_dark"));
}

TEST_F(Backup, ARestoreRefusesAWorkspaceFileAndAFailedRestoreChangesNothing)
{
    ASSERT_TRUE(m_backup.export_workspaces_kestrune(path("w.kestrune"), {m_work}));
    // The file is well-formed, but its format is "kestrune_workspace", where a full backup carries
    // "kestrune_backup".
    EXPECT_FALSE(m_backup.import_backup_json(path("w.kestrune")));

    ASSERT_TRUE(m_backup.export_backup_json(path("full.json")));
    // Renamed after the export, so that the backup says "Work" and the database "Job". Without
    // this difference, workspace rows left over from the failed restore could not be seen.
    ASSERT_TRUE(m_engine.rename_workspace(m_work, QStringLiteral("Job")));
    // The workspace rows go through; the items fail after them.
    exec(QStringLiteral("CREATE TRIGGER refuse_items BEFORE INSERT ON workspace_desktop_items"
                        " BEGIN SELECT RAISE(ABORT, 'no'); END"));
    EXPECT_FALSE(m_backup.import_backup_json(path("full.json")));
    EXPECT_EQ(m_engine.get_workspace(m_work)->name, QStringLiteral("Job"));
    // A restore that cleared the old items before adding the new ones, and did not roll back,
    // would leave 0 here.
    EXPECT_EQ(itemCount(m_work), 2);
}

TEST_F(Backup, TheBackupsFolderIsInTheDocumentsFolder)
{
    const QString base = m_dir + QStringLiteral("/home");
    // With false the path is only worked out. This has to be checked before the call with true,
    // which creates the folder and its parents and would make the next check fail.
    EXPECT_EQ(core::get_backups_dir(false, base), base + QStringLiteral("/Documents/Kestrune Backups"));
    EXPECT_FALSE(QDir(base).exists());
    EXPECT_TRUE(QDir(core::get_backups_dir(true, base)).exists());
}

} // namespace
} // namespace kestrune
