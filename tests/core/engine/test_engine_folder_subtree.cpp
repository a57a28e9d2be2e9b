// A virtual folder captured with its sub-folders, their links and the
// sub-folders' desktop shortcuts, deleted, and re-created parents first.

#include "support/worlds/folder_engine_fixture.h"

#include <gtest/gtest.h>

#include <ostream>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;

namespace {

// Projects (1 link)
// ├── Clients (2 links, a shortcut in workspace 1 and one in workspace 2)
// │   └── Archive (1 link)
// └── Drafts
class FolderSubtree : public test::FolderEngineFixture
{
protected:
    void SetUp() override
    {
        // Must come first, because the lines below already use the engine.
        FolderEngineFixture::SetUp();
        // Parents are created before their children, since each child needs its parent's id.
        m_root = *m_engine->create_virtual_folder(1, QStringLiteral("Projects")).id;
        m_clients = *m_engine->create_virtual_folder(1, QStringLiteral("Clients"), m_root).id;
        m_drafts = *m_engine->create_virtual_folder(1, QStringLiteral("Drafts"), m_root).id;
        m_archive = *m_engine->create_virtual_folder(1, QStringLiteral("Archive"), m_clients).id;
        link(m_root, addIndexed(11, QStringLiteral("/data/plan.txt")), 0);
        link(m_clients, addIndexed(12, QStringLiteral("/data/a.txt")), 0);
        link(m_clients, addIndexed(13, QStringLiteral("/data/b.txt")), 1);
        link(m_archive, addIndexed(14, QStringLiteral("/data/old.txt")), 0);
        m_root_shortcut = addItem(1, QStringLiteral("Projects"), target(m_root));
        // One shortcut per workspace, listed in the order of creation; the capture test compares
        // this order too.
        m_clients_shortcuts = {addItem(1, QStringLiteral("Clients"), target(m_clients)),
                               addItem(2, QStringLiteral("Clients"), target(m_clients))};
    }

    // The form in which a desktop shortcut names a folder. It is used both to create shortcuts and
    // to look them up after a restore, when the id may have changed.
    static QString target(qint64 folder) { return QStringLiteral("virtual://%1").arg(folder); }

    // A top-level folder has NULL as its parent, which becomes an empty optional here.
    std::optional<qint64> parent_of(qint64 folder)
    {
        const QVariant parent = scalar(QStringLiteral("SELECT parent_id FROM virtual_folders WHERE id = ?"), {folder});
        return parent.isNull() ? std::nullopt : std::optional<qint64>(parent.toLongLong());
    }

    // Finds a folder without knowing its id, which works because no two folders in these tests
    // share a name; the rows that occupy old ids are named "Taken root" and "Taken child" for that
    // reason.
    std::optional<qint64> folder_named(const QString &name)
    {
        const QVariant id = scalar(QStringLiteral("SELECT id FROM virtual_folders WHERE name = ?"), {name});
        return id.isNull() ? std::nullopt : std::optional<qint64>(id.toLongLong());
    }

    // Keeps the engine's order, so comparing the result with a list checks the order of the links
    // as well.
    QList<qint64> linked_files(qint64 folder)
    {
        QList<qint64> files;
        for (const core::FileRecord &file : m_engine->get_files_in_virtual_folder(folder))
            files << *file.id;
        return files;
    }

    // These keep the ids from the set-up. After a deletion they are the old ids, against which the
    // restored ones are compared.
    qint64 m_root = 0;
    qint64 m_clients = 0;
    qint64 m_drafts = 0;
    qint64 m_archive = 0;
    qint64 m_root_shortcut = 0;
    QList<qint64> m_clients_shortcuts;
};

TEST_F(FolderSubtree, CapturesEveryFolderParentsFirstWithTheSubFoldersShortcuts)
{
    const auto subtree = m_engine->capture_virtual_folder_subtree(m_root);

    ASSERT_TRUE(subtree.has_value());
    QList<qint64> ids;
    for (const core::VirtualFolderSnapshot &folder : subtree->folders)
        ids << folder.id;
    // The order goes level by level: Drafts comes before Archive, although Archive belongs to the
    // earlier Clients. A parent thus always precedes its children, which lets a restore create
    // folders in list order.
    EXPECT_EQ(ids, (QList<qint64>{m_root, m_clients, m_drafts, m_archive}));
    // Fatal on purpose, since the lines below index into the list.
    ASSERT_EQ(subtree->folders.size(), 4);
    EXPECT_EQ(subtree->folders.at(0), *m_engine->capture_virtual_folder_snapshot(m_root));
    // Entry 1 is Clients, with its links to files 12 and 13.
    EXPECT_EQ(subtree->folders.at(1).items.size(), 2);
    // The folder's own shortcuts are the caller's business; its
    // sub-folders' go with the subtree, from every workspace.
    QList<qint64> shortcuts;
    for (const core::DesktopItem &item : subtree->shortcuts)
        shortcuts << *item.id;
    EXPECT_EQ(shortcuts, m_clients_shortcuts);
}

TEST_F(FolderSubtree, CapturesNothingForAnUnknownFolder)
{
    EXPECT_FALSE(m_engine->capture_virtual_folder_subtree(9999).has_value());
}

// Archive has no sub-folders, so the result holds the folder itself and no shortcuts.
TEST_F(FolderSubtree, ALeafIsASubtreeOfOne)
{
    const auto subtree = m_engine->capture_virtual_folder_subtree(m_archive);
    ASSERT_TRUE(subtree.has_value());
    ASSERT_EQ(subtree->folders.size(), 1);
    EXPECT_EQ(subtree->folders.constFirst().id, m_archive);
    EXPECT_TRUE(subtree->shortcuts.isEmpty());
}

// Which old ids someone else took between the deletion and the restore.
struct RestoreRow
{
    const char *name;
    // When set, a row with the old id is inserted in workspace 2 before the restore, so that
    // folder has to come back under a new id.
    bool root_taken;
    bool clients_taken;
};

void PrintTo(const RestoreRow &row, std::ostream *os)
{
    *os << row.name;
}

// FolderSubtree is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class FolderSubtreeRestore : public FolderSubtree, public ::testing::WithParamInterface<RestoreRow>
{
};

TEST_P(FolderSubtreeRestore, BringsBackTheTreeItsLinksAndItsShortcuts)
{
    const RestoreRow &row = GetParam();
    // Captured before the deletion, because afterwards there is nothing left to read.
    const auto subtree = *m_engine->capture_virtual_folder_subtree(m_root);
    m_engine->delete_virtual_folder(m_root);
    // Deleting the root must clear everything, including its own shortcut; otherwise the counts at
    // the end would include leftovers.
    ASSERT_EQ(count(QStringLiteral("virtual_folders")), 0);
    ASSERT_EQ(count(QStringLiteral("workspace_desktop_items")), 0);
    if (row.root_taken)
        exec(QStringLiteral("INSERT INTO virtual_folders (id, workspace_id, name) VALUES (?, 2, 'Taken root')"),
             {m_root});
    if (row.clients_taken)
        exec(QStringLiteral("INSERT INTO virtual_folders (id, workspace_id, name) VALUES (?, 2, 'Taken child')"),
             {m_clients});

    const QHash<qint64, qint64> ids = m_engine->restore_virtual_folder_subtree(subtree);

    // The map goes from old to new id and has an entry for each folder, even where the id did not
    // change.
    ASSERT_EQ(ids.size(), 4);
    const qint64 root = *folder_named(QStringLiteral("Projects"));
    const qint64 clients = *folder_named(QStringLiteral("Clients"));
    const qint64 drafts = *folder_named(QStringLiteral("Drafts"));
    const qint64 archive = *folder_named(QStringLiteral("Archive"));
    EXPECT_EQ(ids.value(m_root), root);
    EXPECT_EQ(ids.value(m_clients), clients);
    EXPECT_EQ(ids.value(m_drafts), drafts);
    EXPECT_EQ(ids.value(m_archive), archive);
    // Both sides are compared as booleans: the old id comes back exactly when it was free. With
    // root_taken true, the right side is false, so the new id must differ.
    EXPECT_EQ(root == m_root, !row.root_taken);
    EXPECT_EQ(clients == m_clients, !row.clients_taken);

    EXPECT_EQ(parent_of(root), std::nullopt);
    // Parents are checked against the new ids. If Clients came back under another id, Archive must
    // follow it and not the stranger that now holds the old one.
    EXPECT_EQ(parent_of(clients), root);
    EXPECT_EQ(parent_of(drafts), root);
    EXPECT_EQ(parent_of(archive), clients);
    EXPECT_EQ(linked_files(root), QList<qint64>{11});
    EXPECT_EQ(linked_files(clients), (QList<qint64>{12, 13}));
    EXPECT_EQ(linked_files(archive), QList<qint64>{14});

    // The sub-folder's shortcuts point at the id it came back under, in
    // both workspaces; the root's own shortcut is not the subtree's to
    // restore.
    EXPECT_EQ(count(QStringLiteral("workspace_desktop_items"), QStringLiteral("target_path = ?"), {target(clients)}),
              2);
    // Only the shortcut to Clients was ever in workspace 2, so exactly one must be back there.
    EXPECT_EQ(count(QStringLiteral("workspace_desktop_items"), QStringLiteral("workspace_id = 2")), 1);
    EXPECT_EQ(count(QStringLiteral("workspace_desktop_items"), QStringLiteral("target_path = ?"), {target(root)}),
              0);
}

// Covers the four combinations, so a changed root id and a changed sub-folder id are tested apart
// as well as together.
INSTANTIATE_TEST_SUITE_P(Rows, FolderSubtreeRestore,
                         ::testing::Values(RestoreRow{"every_old_id_free", false, false},
                                           RestoreRow{"the_root_id_taken", true, false},
                                           RestoreRow{"a_sub_folder_id_taken", false, true},
                                           RestoreRow{"both_taken", true, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(FolderSubtree, AShortcutWhoseWorkspaceIsGoneStaysAway)
{
    const auto subtree = *m_engine->capture_virtual_folder_subtree(m_root);
    m_engine->delete_virtual_folder(m_root);
    // The folders belong to workspace 1, so they can still be restored; only the shortcut that was
    // in workspace 2 has lost its place.
    exec(QStringLiteral("DELETE FROM workspaces WHERE id = 2"));

    m_engine->restore_virtual_folder_subtree(subtree);

    EXPECT_EQ(count(QStringLiteral("virtual_folders")), 4);
    EXPECT_EQ(count(QStringLiteral("workspace_desktop_items")), 1);
    EXPECT_EQ(count(QStringLiteral("workspace_desktop_items"), QStringLiteral("workspace_id = 1")), 1);
}

TEST_F(FolderSubtree, NothingComesBackWhenTheFoldersWorkspaceIsGone)
{
    const auto subtree = *m_engine->capture_virtual_folder_subtree(m_root);
    m_engine->delete_virtual_folder(m_root);
    // This time the workspace of the folders themselves goes, so none of the four can be created
    // and the returned map is empty.
    exec(QStringLiteral("DELETE FROM workspaces WHERE id = 1"));

    EXPECT_TRUE(m_engine->restore_virtual_folder_subtree(subtree).isEmpty());
    EXPECT_EQ(count(QStringLiteral("virtual_folders")), 0);
    // The shortcut in the other workspace would point at nothing.
    EXPECT_EQ(count(QStringLiteral("workspace_desktop_items")), 0);
}

TEST_F(FolderSubtree, AnEmptySubtreeRestoresNothing)
{
    // The braces make a subtree without folders or shortcuts; it must be accepted and give an
    // empty map.
    EXPECT_TRUE(m_engine->restore_virtual_folder_subtree({}).isEmpty());
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
