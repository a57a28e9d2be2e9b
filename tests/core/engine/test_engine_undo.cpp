/*
 * Runs the engine's capture and restore of folder links and whole folder snapshots against a
 * database file, and checks the rows that are left afterwards. The usual path is to write rows
 * with SQL, capture through the engine, delete or change rows, restore, and compare the tables as
 * lists of text. Capture has to come before the deletion, since it reads the rows that the
 * deletion removes. Restores take both typed records and loose JSON, and the failure cases require
 * that a rejected restore leaves folders, links and entry states as they were.
 */
#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "base/profile.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QStringList>

#include <memory>
#include <stdexcept>

namespace KESTRUNE_TEST_FILE {

using kestrune::core::Connection;
using kestrune::core::DatabaseError;
using kestrune::core::DatabaseManager;
using kestrune::core::Row;
using kestrune::core::VirtualEngine;
using kestrune::core::VirtualFolderLink;
using kestrune::core::VirtualFolderSnapshot;
using kestrune::platform::PlatformProfile;
using kestrune::platform::ScopedProfile;
using Json = nlohmann::ordered_json;

namespace {

// A real database file with two workspaces and nothing else; each case adds
// the folders, entries and links it talks about.
class EngineUndo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_db = std::make_shared<DatabaseManager>(kestrune::test::makeTempDir(QStringLiteral("undo"))
                                                 + QStringLiteral("/kestrune.db"));
        // Clears whatever workspaces the new database may hold, so that ids 1 and 2 are free for
        // the insert below.
        exec(QStringLiteral("DELETE FROM workspaces"));
        exec(QStringLiteral("INSERT INTO workspaces (id, uuid, name) VALUES (1, 'u1', 'Home'), (2, 'u2', 'Work')"));
    }

    // Builds a new engine for each call on the same manager, so a result can't depend on state
    // kept in an earlier engine object; what carries over is in the database.
    VirtualEngine engine() const { return VirtualEngine(m_db); }

    // Runs one statement in a transaction of its own, so a setup step is complete before the
    // engine is called.
    void exec(const QString &sql, const QVariantList &params = {}) const
    {
        m_db->transaction([&](Connection &conn) { conn.execute(sql, params); });
    }

    // The first row is dereferenced without a check, so the query must yield one; SELECT COUNT(*)
    // does so even for an empty table.
    qint64 scalar(const QString &sql, const QVariantList &params = {}) const
    {
        return m_db->connection([&](Connection &conn) { return conn.query_one(sql, params)->at(0).toLongLong(); });
    }

    // Turns each row into one string with its cells joined by '|', so whole tables can be compared
    // in one check. NULL is written as <null> to keep it apart from empty text: a link in folder
    // 10 to entry 1 without an order reads "10|1|<null>".
    QStringList texts(const QString &sql, const QVariantList &params = {}) const
    {
        QStringList all;
        m_db->connection([&](Connection &conn) {
            for (const Row &row : conn.query_all(sql, params)) {
                QStringList cells;
                for (int i = 0; i < row.size(); ++i)
                    cells.append(row.at(i).isNull() ? QStringLiteral("<null>") : row.at(i).toString());
                all.append(cells.join(u'|'));
            }
        });
        return all;
    }

    // The default parent is an invalid QVariant, which is bound as NULL and makes a top-level
    // folder.
    void addFolder(qint64 id, qint64 workspaceId, const QString &name, const QVariant &parentId = QVariant()) const
    {
        exec(QStringLiteral("INSERT INTO virtual_folders (id, workspace_id, name, parent_id) VALUES (?, ?, ?, ?)"),
             {id, workspaceId, name, parentId});
    }

    // The marker fills missing_silenced_path and is NULL unless given. Name, extension, size and
    // times are fixed fillers, so entries differ just in id, path, status and marker.
    void addEntry(qint64 id, const QString &path, const QString &status = QStringLiteral("ACTIVE"),
                  const QVariant &marker = QVariant()) const
    {
        exec(QStringLiteral("INSERT INTO indexed_files (id, original_path, filename, extension, size_bytes, mtime, "
                            "ctime, status, missing_silenced_path) VALUES (?, ?, 'f', 'txt', 0, 0, 0, ?, ?)"),
             {id, path, status, marker});
    }

    // The order is a QVariant so that a test can store NULL as well as a number.
    void link(qint64 folderId, qint64 fileId, const QVariant &order) const
    {
        exec(QStringLiteral("INSERT INTO virtual_folder_items (virtual_folder_id, file_id, manual_order) "
                            "VALUES (?, ?, ?)"),
             {folderId, fileId, order});
    }

    // Reads manual_order as stored, with no fallback for NULL. The sort by folder and then entry
    // makes the result independent of the order in which links were inserted.
    QStringList links() const
    {
        return texts(QStringLiteral("SELECT virtual_folder_id, file_id, manual_order FROM virtual_folder_items "
                                    "ORDER BY virtual_folder_id, file_id"));
    }

    // Shows the two columns a link restore resets, status and missing_silenced_path, so a restored
    // entry 1 reads "1|ACTIVE|<null>".
    QStringList entryStates() const
    {
        return texts(QStringLiteral("SELECT id, status, missing_silenced_path FROM indexed_files ORDER BY id"));
    }

    QStringList folders() const
    {
        return texts(QStringLiteral("SELECT id, workspace_id, parent_id, name FROM virtual_folders ORDER BY id"));
    }

    // The state a removal of the program at `path` leaves: its links gone,
    // its entries marked missing.
    void removeLinksOf(const QList<qint64> &fileIds) const
    {
        // Links are deleted by entry id alone, so an entry disappears from each folder that held
        // it. The marker is set to the entry's own path, which gives a later restore something to
        // clear.
        for (const qint64 id : fileIds) {
            exec(QStringLiteral("DELETE FROM virtual_folder_items WHERE file_id = ?"), {id});
            exec(QStringLiteral("UPDATE indexed_files SET status = 'MISSING', missing_silenced_path = original_path "
                                "WHERE id = ?"),
                 {id});
        }
    }

    // Shared with the engines that engine() hands out, so they work on the same database as the
    // helpers.
    std::shared_ptr<DatabaseManager> m_db;
};

// ---- links of a path -----------------------------------------------------------

TEST_F(EngineUndo, LinksOfAPathComeByFolderThenOrderWhateverTheStatus)
{
    addFolder(10, 1, QStringLiteral("Docs"));
    addFolder(11, 2, QStringLiteral("Refs"));
    addEntry(1, QStringLiteral("/Apps/Tool.app"), QStringLiteral("MISSING"));
    addEntry(2, QStringLiteral("/Apps/Tool.app/Contents"));
    addEntry(3, QStringLiteral("/apps/tool.app"));
    // The links are inserted out of order on purpose: folder 11 comes before folder 10, so a
    // result in insertion order would fail.
    link(11, 1, 4);
    link(10, 1, QVariant());
    link(10, 2, 0);
    link(10, 3, 2);

    // Under this profile letter case counts, so "/apps/tool.app" is a different file and entry 3
    // stays out of the first result.
    const ScopedProfile profile(PlatformProfile::linux);
    // The surrounding space and newline are trimmed before matching. Entry 2 lies beneath the path
    // but is not the path, so it doesn't match. That leaves the two links of entry 1, and its NULL
    // order in folder 10 comes back as 0.
    const QList<VirtualFolderLink> found = engine().get_virtual_folder_links_for_path(QStringLiteral(" /Apps/Tool.app\n"));
    const QList<VirtualFolderLink> expected{
        {.virtual_folder_id = 10, .file_id = 1, .manual_order = 0, .original_path = QStringLiteral("/Apps/Tool.app")},
        {.virtual_folder_id = 11, .file_id = 1, .manual_order = 4, .original_path = QStringLiteral("/Apps/Tool.app")},
    };
    EXPECT_EQ(found, expected);

    {
        // Where letter case does not count, the other spelling is the same
        // file, and each link carries its entry's own spelling.
        const ScopedProfile mac(PlatformProfile::mac);
        // Three links match now: folder 10 with order 0 (entry 1), folder 10 with order 2 (entry
        // 3), then folder 11 with order 4 (entry 1). Folder decides first, then order.
        const QList<VirtualFolderLink> both = engine().get_virtual_folder_links_for_path(QStringLiteral("/APPS/TOOL.APP"));
        ASSERT_EQ(both.size(), 3);
        EXPECT_EQ(both.at(0).original_path, QStringLiteral("/Apps/Tool.app"));
        EXPECT_EQ(both.at(1).original_path, QStringLiteral("/apps/tool.app"));
        EXPECT_EQ(both.at(2).virtual_folder_id, 11);
    }

    // A path that is blank after trimming finds nothing, and neither does the directory above a
    // linked path.
    EXPECT_TRUE(engine().get_virtual_folder_links_for_path(QStringLiteral("   ")).isEmpty());
    EXPECT_TRUE(engine().get_virtual_folder_links_for_path(QStringLiteral("/Apps")).isEmpty());
}

TEST_F(EngineUndo, LinkRecordsKeepTheirStoredJsonForm)
{
    const VirtualFolderLink link{.virtual_folder_id = 7, .file_id = 9, .manual_order = 3,
                                 .original_path = QStringLiteral("/Bühne/a.txt")};
    // The dump is compared as text, so key names, key order and the unescaped "ü" are part of the
    // stored form. Renaming or moving a field breaks this check.
    EXPECT_EQ(link.to_json().dump(),
              "{\"virtual_folder_id\":7,\"file_id\":9,\"manual_order\":3,\"original_path\":\"/Bühne/a.txt\"}");
}

// ---- restoring links -------------------------------------------------------------

TEST_F(EngineUndo, RestoringLinksBringsThemBackActiveAndUnsilenced)
{
    addFolder(10, 1, QStringLiteral("Docs"));
    addFolder(11, 2, QStringLiteral("Refs"));
    addEntry(1, QStringLiteral("/Apps/Tool.app"));
    link(10, 1, 5);
    link(11, 1, 2);
    // Captured while the links still exist; after the removal below there would be nothing left to
    // find.
    const QList<VirtualFolderLink> captured = engine().get_virtual_folder_links_for_path(QStringLiteral("/Apps/Tool.app"));
    removeLinksOf({1});

    // The result counts links that were added, here one in each of the two folders, and both get
    // back their recorded orders 5 and 2.
    EXPECT_EQ(engine().restore_virtual_folder_links(captured), 2);
    EXPECT_EQ(links(), (QStringList{QStringLiteral("10|1|5"), QStringLiteral("11|1|2")}));
    EXPECT_EQ(entryStates(), QStringList{QStringLiteral("1|ACTIVE|<null>")});

    // A second restore adds nothing, yet marks the entry active again.
    exec(QStringLiteral("UPDATE indexed_files SET status = 'MISSING', missing_silenced_path = 'x'"));
    // The count is 0 because both links already exist, although the entry's row was updated.
    EXPECT_EQ(engine().restore_virtual_folder_links(captured), 0);
    EXPECT_EQ(entryStates(), QStringList{QStringLiteral("1|ACTIVE|<null>")});
}

TEST_F(EngineUndo, RestoringLinksSkipsWhatIsGoneAndFindsEntriesByIdThenPath)
{
    addFolder(10, 1, QStringLiteral("Docs"));
    addFolder(12, 1, QStringLiteral("Gone"));
    addEntry(1, QStringLiteral("/moved/elsewhere.txt"), QStringLiteral("MISSING"));  // retargeted after capture
    addEntry(5, QStringLiteral("/d/reindexed.txt"), QStringLiteral("MISSING"));
    addEntry(6, QStringLiteral("/d/kept.txt"));
    // This order of 9 differs from the 0 in the record below, so overwriting an existing link
    // would show.
    link(10, 6, 9);
    // The folder is deleted rather than never created, as happens when a folder goes away between
    // capture and undo.
    exec(QStringLiteral("DELETE FROM virtual_folders WHERE id = 12"));

    const QList<VirtualFolderLink> records{
        // By id, although the entry has another path now.
        {.virtual_folder_id = 10, .file_id = 1, .manual_order = 3, .original_path = QStringLiteral("/d/old.txt")},
        // Its folder is gone: skipped.
        {.virtual_folder_id = 12, .file_id = 1, .manual_order = 1, .original_path = QStringLiteral("/d/old.txt")},
        // Entry id gone, path indexed again under a new id.
        {.virtual_folder_id = 10, .file_id = 4, .manual_order = 4, .original_path = QStringLiteral(" /d/reindexed.txt ")},
        // Neither id nor path: skipped, no entry created.
        {.virtual_folder_id = 10, .file_id = 99, .manual_order = 5, .original_path = QStringLiteral("/d/nowhere.txt")},
        // Already linked: the link keeps its own order.
        {.virtual_folder_id = 10, .file_id = 6, .manual_order = 0, .original_path = QStringLiteral("/d/kept.txt")},
        // No folder at all.
        {.virtual_folder_id = 0, .file_id = 6, .manual_order = 0, .original_path = QString()},
    };
    // Counts the first record (entry 1, found by id) and the third (id 4 doesn't exist, so the
    // trimmed path leads to entry 5). The skipped records and the link that was already there add
    // nothing to it.
    EXPECT_EQ(engine().restore_virtual_folder_links(records), 2);
    EXPECT_EQ(links(), (QStringList{QStringLiteral("10|1|3"), QStringLiteral("10|5|4"), QStringLiteral("10|6|9")}));
    // Still the three entries from the setup, so the unknown path "/d/nowhere.txt" created no row.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM indexed_files")), 3);
    EXPECT_EQ(entryStates(), (QStringList{QStringLiteral("1|ACTIVE|<null>"), QStringLiteral("5|ACTIVE|<null>"),
                                          QStringLiteral("6|ACTIVE|<null>")}));
    // The list type is spelled out to pick the overload for typed records; the function also
    // accepts JSON.
    EXPECT_EQ(engine().restore_virtual_folder_links(QList<VirtualFolderLink>{}), 0);
}

// Loose values are read leniently: the folder id may be the text "10" or the number 10.0. A null
// file_id falls back to the path, which finds entry 2, and a missing or null manual_order becomes
// 0. The last record names no folder and is skipped, so three links are added.
TEST_F(EngineUndo, LinksReadBackFromAHistoryPayloadRestoreWithFallbacks)
{
    addFolder(10, 1, QStringLiteral("Docs"));
    addEntry(1, QStringLiteral("/d/a.txt"), QStringLiteral("MISSING"));
    addEntry(2, QStringLiteral("/d/b.txt"), QStringLiteral("MISSING"));
    addEntry(3, QStringLiteral("/d/c.txt"), QStringLiteral("MISSING"));

    // Stored as text inside a payload, possibly by an older run.
    const Json payload = Json::parse(R"({"vf_links": [
        {"virtual_folder_id": 10, "file_id": 1, "manual_order": 2, "original_path": "/d/a.txt"},
        {"virtual_folder_id": "10", "file_id": null, "original_path": "/d/b.txt"},
        {"virtual_folder_id": 10.0, "file_id": 3, "manual_order": null},
        {"file_id": 1}
    ]})");
    EXPECT_EQ(engine().restore_virtual_folder_links(payload.at("vf_links")), 3);
    EXPECT_EQ(links(), (QStringList{QStringLiteral("10|1|2"), QStringLiteral("10|2|0"), QStringLiteral("10|3|0")}));
    // A null or an empty array counts as nothing to restore and raises no error.
    EXPECT_EQ(engine().restore_virtual_folder_links(Json(nullptr)), 0);
    EXPECT_EQ(engine().restore_virtual_folder_links(Json::array()), 0);
}

TEST_F(EngineUndo, OneBadLinkRecordRestoresNothingOfTheList)
{
    addFolder(10, 1, QStringLiteral("Docs"));
    // The entry starts missing and with a marker, so a restore that got as far as the good record
    // would visibly change both columns.
    addEntry(1, QStringLiteral("/d/a.txt"), QStringLiteral("MISSING"), QStringLiteral("/d/a.txt"));
    const QStringList before = entryStates();

    struct Case
    {
        const char *label;
        // The first three lists open with a valid record. The bad one behind it must therefore
        // also stop or undo the work for the good one, not just be skipped.
        Json list;
    } const cases[] = {
        {"order is no number",
         Json::parse(R"([{"virtual_folder_id": 10, "file_id": 1}, {"virtual_folder_id": 10, "file_id": 1,
                         "manual_order": "first"}])")},
        {"id is a list", Json::parse(R"([{"virtual_folder_id": 10, "file_id": 1}, {"virtual_folder_id": [10]}])")},
        {"record is no mapping", Json::parse(R"([{"virtual_folder_id": 10, "file_id": 1}, 7])")},
        {"list is no list", Json::parse(R"({"virtual_folder_id": 10, "file_id": 1})")},
    };
    // The cases share one database. Each must leave it untouched, which also gives the next case
    // the same starting point.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // A malformed value is reported as std::invalid_argument, unlike a record whose folder or
        // entry is gone, which is skipped quietly.
        EXPECT_THROW(engine().restore_virtual_folder_links(c.list), std::invalid_argument);
        EXPECT_TRUE(links().isEmpty());
        EXPECT_EQ(entryStates(), before);
    }
}

// ---- folder snapshots ---------------------------------------------------------

TEST_F(EngineUndo, CaptureHoldsTheFolderAndAllItsLinksInOrder)
{
    addFolder(10, 1, QStringLiteral("Docs"));
    addFolder(20, 1, QStringLiteral("Sub"), 10);
    exec(QStringLiteral("UPDATE virtual_folders SET folder_type = 'SMART', icon = NULL, color = '#123456', "
                        "display_order = 4, is_expanded = 1, fence_width = 800, fence_height = 600 WHERE id = 20"));
    addEntry(1, QStringLiteral("/d/a.txt"));
    addEntry(2, QStringLiteral("/d/b.txt"), QStringLiteral("MISSING"));
    addEntry(3, QStringLiteral("/d/c.txt"));
    // Entries 3 and 2 share order 1 and entry 3 is linked first, yet the snapshot must list entry
    // 2 before it: ties don't follow insertion order. The NULL order of entry 1 is read as 0 and
    // puts it in front.
    link(20, 3, 1);
    link(20, 2, 1);
    link(20, 1, QVariant());

    const auto snapshot = engine().capture_virtual_folder_snapshot(20);
    ASSERT_TRUE(snapshot);
    // Entry 2 is missing but still listed, since capture doesn't filter by status. A NULL icon
    // stays an empty optional and is not replaced by the default icon.
    const VirtualFolderSnapshot expected{
        .id = 20,
        .workspace_id = 1,
        .parent_id = 10,
        .name = QStringLiteral("Sub"),
        .folder_type = QStringLiteral("SMART"),
        .icon = std::nullopt,
        .color = QStringLiteral("#123456"),
        .display_order = 4,
        .is_expanded = true,
        .fence_width = 800,
        .fence_height = 600,
        .items = {{.file_id = 1, .manual_order = 0, .original_path = QStringLiteral("/d/a.txt")},
                  {.file_id = 2, .manual_order = 1, .original_path = QStringLiteral("/d/b.txt")},
                  {.file_id = 3, .manual_order = 1, .original_path = QStringLiteral("/d/c.txt")}},
    };
    EXPECT_EQ(*snapshot, expected);
    // Fixes the text form of a snapshot: the empty icon is written as null rather than dropped,
    // and is_expanded is a JSON boolean although the column was set to 1.
    EXPECT_EQ(snapshot->to_json().dump(),
              "{\"id\":20,\"workspace_id\":1,\"parent_id\":10,\"name\":\"Sub\",\"folder_type\":\"SMART\","
              "\"icon\":null,\"color\":\"#123456\",\"display_order\":4,\"is_expanded\":true,\"fence_width\":800,"
              "\"fence_height\":600,\"items\":[{\"file_id\":1,\"manual_order\":0,\"original_path\":\"/d/a.txt\"},"
              "{\"file_id\":2,\"manual_order\":1,\"original_path\":\"/d/b.txt\"},"
              "{\"file_id\":3,\"manual_order\":1,\"original_path\":\"/d/c.txt\"}]}");

    const auto empty = engine().capture_virtual_folder_snapshot(10);
    ASSERT_TRUE(empty);
    // A folder without links still gives a snapshot, with an empty item list.
    EXPECT_TRUE(empty->items.isEmpty());
    EXPECT_EQ(empty->parent_id, std::nullopt);
    // addFolder sets no icon, so this value comes from the default for new rows.
    EXPECT_EQ(empty->icon, QStringLiteral("folder_default"));
    // An unknown id gives an empty optional and doesn't throw.
    EXPECT_EQ(engine().capture_virtual_folder_snapshot(999), std::nullopt);
}

TEST_F(EngineUndo, SnapshotRoundTripBringsTheFolderBackUnderItsIdWithItsLinks)
{
    addFolder(10, 1, QStringLiteral("Docs"));
    addEntry(1, QStringLiteral("/d/a.txt"));
    addEntry(2, QStringLiteral("/d/b.txt"));
    // The orders run against the entry ids, so a restore that numbered the links afresh by id
    // would be noticed.
    link(10, 1, 1);
    link(10, 2, 0);
    exec(QStringLiteral("UPDATE virtual_folders SET display_order = 3, is_expanded = 1, fence_width = 2000, "
                        "fence_height = 2000 WHERE id = 10"));
    const auto snapshot = engine().capture_virtual_folder_snapshot(10);
    ASSERT_TRUE(snapshot);
    // The columns are kept as text before the deletion, so the comparison after the restore
    // doesn't rely on the capture code under test.
    const QStringList foldersBefore = texts(QStringLiteral(
        "SELECT id, workspace_id, parent_id, name, folder_type, icon, color, display_order, is_expanded, "
        "fence_width, fence_height FROM virtual_folders"));
    const QStringList linksBefore = links();

    exec(QStringLiteral("DELETE FROM virtual_folders WHERE id = 10"));
    // Confirms that deleting the folder took its links along; otherwise the link check after the
    // restore would prove nothing.
    ASSERT_TRUE(links().isEmpty());

    // Id 10 is free again, so the folder gets its old id back and not a new one.
    EXPECT_EQ(engine().restore_virtual_folder_snapshot(*snapshot), 10);
    EXPECT_EQ(texts(QStringLiteral("SELECT id, workspace_id, parent_id, name, folder_type, icon, color, display_order, "
                                   "is_expanded, fence_width, fence_height FROM virtual_folders")),
              foldersBefore);
    EXPECT_EQ(links(), linksBefore);
    // Capturing again must give an equal snapshot, items and their order included.
    EXPECT_EQ(engine().capture_virtual_folder_snapshot(10), snapshot);
}

TEST_F(EngineUndo, SnapshotWhoseIdIsTakenComesBackUnderANewId)
{
    addFolder(10, 1, QStringLiteral("Docs"));
    addEntry(1, QStringLiteral("/d/a.txt"));
    link(10, 1, 0);
    const auto snapshot = engine().capture_virtual_folder_snapshot(10);
    ASSERT_TRUE(snapshot);

    // The folder still exists: a second one stands beside it (top-level
    // names may repeat).
    const auto restored = engine().restore_virtual_folder_snapshot(*snapshot);
    ASSERT_TRUE(restored);
    // The recorded id is in use by the original folder, so the existing row is left alone and the
    // copy gets a higher id.
    EXPECT_GT(*restored, 10);
    // Both folders now link entry 1: the original keeps its link and the copy gets its own, with
    // the same order.
    EXPECT_EQ(links(), (QStringList{QStringLiteral("10|1|0"), QStringLiteral("%1|1|0").arg(*restored)}));
}

TEST_F(EngineUndo, SnapshotOfASubFolderWhoseParentIsGoneComesBackAtTheTop)
{
    addFolder(10, 1, QStringLiteral("Parent"));
    addFolder(20, 1, QStringLiteral("Child"), 10);
    const auto snapshot = engine().capture_virtual_folder_snapshot(20);
    ASSERT_TRUE(snapshot);
    exec(QStringLiteral("DELETE FROM virtual_folders WHERE id = 10")); // takes the child with it

    // The recorded parent 10 no longer exists. The child is still restored under its own id 20,
    // with parent_id set to NULL instead of a reference to a missing folder.
    EXPECT_EQ(engine().restore_virtual_folder_snapshot(*snapshot), 20);
    EXPECT_EQ(folders(), QStringList{QStringLiteral("20|1|<null>|Child")});
}

TEST_F(EngineUndo, SnapshotWhoseWorkspaceIsGoneWritesNothing)
{
    addFolder(10, 2, QStringLiteral("Docs"));
    const auto snapshot = engine().capture_virtual_folder_snapshot(10);
    ASSERT_TRUE(snapshot);
    // Removes the folder together with its workspace, so a folder found below could come just from
    // the restore.
    exec(QStringLiteral("DELETE FROM workspaces WHERE id = 2"));

    // A folder can't exist without its workspace, so unlike a missing parent this has no fallback:
    // the result is empty and nothing is written.
    EXPECT_EQ(engine().restore_virtual_folder_snapshot(*snapshot), std::nullopt);
    EXPECT_TRUE(folders().isEmpty());

    // Null, an empty object and a missing, zero or negative workspace_id all count as no
    // workspace. They give an empty result, not an exception, even though workspace 1 exists.
    for (const Json &loose : {Json(nullptr), Json::object(), Json{{"id", 3}}, Json{{"workspace_id", 0}},
                              Json{{"workspace_id", -1}, {"name", "x"}}}) {
        SCOPED_TRACE(loose.dump());
        EXPECT_EQ(engine().restore_virtual_folder_snapshot(loose), std::nullopt);
    }
    EXPECT_TRUE(folders().isEmpty());
}

// An absent key takes the default, but an explicit null for icon or color is stored as NULL. Fence
// sizes differ: both 0 and null fall back to 360 and 270, while a recorded 2000 is kept. Loose
// values are converted: workspace "1" is read as 1, display_order 7.9 is cut to 7, and the text
// "yes" counts as expanded.
TEST_F(EngineUndo, LooseSnapshotTakesTheFolderDefaults)
{
    struct Case
    {
        const char *label;
        Json snapshot;
        QString stored; // name|folder_type|icon|color|display_order|is_expanded|fence_width|fence_height
    } const cases[] = {
        {"only a workspace", Json{{"workspace_id", 1}},
         QStringLiteral("Virtual Folder|MANUAL|folder_default|#607D8B|0|0|360|270")},
        {"zeros and nulls",
         Json{{"workspace_id", "1"}, {"name", "Z"}, {"icon", nullptr}, {"color", nullptr}, {"display_order", nullptr},
              {"is_expanded", 0}, {"fence_width", 0}, {"fence_height", nullptr}, {"items", nullptr}},
         QStringLiteral("Z|MANUAL|<null>|<null>|0|0|360|270")},
        {"recorded values unclamped",
         Json{{"workspace_id", 1}, {"name", "Big"}, {"folder_type", "SMART"}, {"display_order", 7.9},
              {"is_expanded", "yes"}, {"fence_width", 2000}, {"fence_height", 2000}, {"items", Json::array()}},
         QStringLiteral("Big|SMART|folder_default|#607D8B|7|1|2000|2000")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const auto id = engine().restore_virtual_folder_snapshot(c.snapshot);
        ASSERT_TRUE(id);
        // Read by the returned id, because the folders restored by earlier cases are still in the
        // table.
        EXPECT_EQ(texts(QStringLiteral("SELECT name, folder_type, icon, color, display_order, is_expanded, "
                                       "fence_width, fence_height FROM virtual_folders WHERE id = ?"),
                        {*id}),
                  QStringList{c.stored});
    }
}

// An undo either brings the folder back with its links or changes nothing:
// a failure after the folder's row was written must take that row back.
TEST_F(EngineUndo, SnapshotRestoreThatFailsMidwayChangesNothing)
{
    addFolder(10, 1, QStringLiteral("Parent"));
    // Occupies the name under parent 10. Names must be unique below a parent, whereas top-level
    // names may repeat.
    addFolder(11, 1, QStringLiteral("Taken"), 10);
    // Entry 1 has a marker and entry 2 has none, so a partial restore would show in the entry
    // states of either.
    addEntry(1, QStringLiteral("/d/a.txt"), QStringLiteral("MISSING"), QStringLiteral("/d/a.txt"));
    addEntry(2, QStringLiteral("/d/b.txt"), QStringLiteral("MISSING"));

    const Json goodItems = Json::parse(R"([{"file_id": 1, "manual_order": 0, "original_path": "/d/a.txt"},
                                           {"file_id": 2, "manual_order": 1, "original_path": "/d/b.txt"}])");
    struct Case
    {
        const char *label;
        Json snapshot;
        // Tells which exception is due: true for a row the database refuses, raised as
        // DatabaseError, and false for link data that can't be read, raised as
        // std::invalid_argument.
        bool databaseError;
    } const cases[] = {
        {"name taken under the same parent",
         Json{{"id", 30}, {"workspace_id", 1}, {"parent_id", 10}, {"name", "Taken"}, {"items", goodItems}}, true},
        {"null name", Json{{"id", 30}, {"workspace_id", 1}, {"name", nullptr}, {"items", goodItems}}, true},
        {"unknown folder type", Json{{"id", 30}, {"workspace_id", 1}, {"name", "N"}, {"folder_type", "AUTO"}}, true},
        {"a link value that is no integer, after a good one",
         Json{{"id", 30},
              {"workspace_id", 1},
              {"name", "N"},
              {"items", Json::parse(R"([{"file_id": 1, "manual_order": 0},
                                        {"file_id": "two", "manual_order": 1}])")}},
         false},
        {"a link that is no mapping",
         Json{{"id", 30}, {"workspace_id", 1}, {"name", "N"}, {"items", Json::array({Json{{"file_id", 1}}, "x"})}},
         false},
    };
    // Taken once before the loop, since no case may leave a change behind for the next.
    const QStringList foldersBefore = folders();
    const QStringList entriesBefore = entryStates();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        if (c.databaseError)
            EXPECT_THROW(engine().restore_virtual_folder_snapshot(c.snapshot), DatabaseError);
        else
            EXPECT_THROW(engine().restore_virtual_folder_snapshot(c.snapshot), std::invalid_argument);
        // Folder 30 must not appear, even where its own row was valid and just a link behind it
        // was bad.
        EXPECT_EQ(folders(), foldersBefore);
        EXPECT_TRUE(links().isEmpty());
        // In the case with a good link first, entry 1 must still be missing and keep its marker,
        // so the status change is undone along with the link.
        EXPECT_EQ(entryStates(), entriesBefore);
    }

    // A database failure while the links are written: the folder goes too.
    exec(QStringLiteral("CREATE TRIGGER refuse_second_link BEFORE INSERT ON virtual_folder_items "
                        "WHEN NEW.file_id = 2 BEGIN SELECT RAISE(ABORT, 'disk says no'); END"));
    const Json snapshot{{"id", 30}, {"workspace_id", 1}, {"name", "N"}, {"items", goodItems}};
    // The trigger lets the link to entry 1 through and aborts the one to entry 2. The folder row,
    // the first link and the reset of entry 1 all have to be rolled back together.
    EXPECT_THROW(engine().restore_virtual_folder_snapshot(snapshot), DatabaseError);
    EXPECT_EQ(folders(), foldersBefore);
    EXPECT_TRUE(links().isEmpty());
    EXPECT_EQ(entryStates(), entriesBefore);

    // Links to entries that no longer exist are no failure: they are left out.
    exec(QStringLiteral("DROP TRIGGER refuse_second_link"));
    // With entry 2 deleted, its item matches neither an id nor a path in the table.
    exec(QStringLiteral("DELETE FROM indexed_files WHERE id = 2"));
    // The same snapshot now succeeds. It gets id 30, which is still free because the failed
    // attempts left no row behind.
    EXPECT_EQ(engine().restore_virtual_folder_snapshot(snapshot), 30);
    EXPECT_EQ(links(), QStringList{QStringLiteral("30|1|0")});
    // Entry 1 is active with its marker cleared, and entry 2 was not created again from its
    // recorded path.
    EXPECT_EQ(entryStates(), QStringList{QStringLiteral("1|ACTIVE|<null>")});
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
