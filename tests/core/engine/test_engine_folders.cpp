#include "core/storage/sqlite.h"
#include "support/worlds/folder_engine_fixture.h"

#include <gtest/gtest.h>

namespace KESTRUNE_TEST_FILE {

using kestrune::core::DatabaseError;
using kestrune::core::FolderType;
using kestrune::core::VirtualEngine;
using kestrune::core::VirtualFolder;

namespace {

class EngineFolders : public kestrune::test::FolderEngineFixture
{
protected:
    // Keeps the order in which the engine lists the folders, which is what the ordering test
    // compares.
    QStringList folderNames(qint64 workspace)
    {
        QStringList names;
        for (const VirtualFolder &folder : m_engine->get_virtual_folders(workspace))
            names.append(folder.name);
        return names;
    }
};

TEST_F(EngineFolders, CreateTrimsTheNameAndReturnsTheValuesPassed)
{
    const VirtualFolder created = m_engine->create_virtual_folder(1, QStringLiteral("  Projects \t"));
    ASSERT_TRUE(created.id.has_value());
    EXPECT_EQ(created.name, QStringLiteral("Projects"));
    EXPECT_EQ(created.workspace_id, 1);
    EXPECT_EQ(created.folder_type, FolderType::MANUAL);
    EXPECT_EQ(created.icon, QStringLiteral("folder_default"));
    EXPECT_EQ(created.color, QStringLiteral("#607D8B"));

    // The folder is read again because values such as the order, the fence size and the creation
    // time are checked on the stored row, not on the returned object.
    const auto stored = m_engine->get_virtual_folder(*created.id);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->name, QStringLiteral("Projects"));
    EXPECT_EQ(stored->display_order, 1);
    EXPECT_FALSE(stored->is_expanded);
    EXPECT_EQ(stored->fence_width, 360);
    EXPECT_EQ(stored->fence_height, 270);
    EXPECT_TRUE(stored->created_at.has_value());
}

TEST_F(EngineFolders, NewFoldersGoAfterEveryFolderOfTheWorkspace)
{
    const qint64 a = *m_engine->create_virtual_folder(1, QStringLiteral("a")).id;
    const qint64 b = *m_engine->create_virtual_folder(1, QStringLiteral("b")).id;
    const qint64 c = *m_engine->create_virtual_folder(1, QStringLiteral("c")).id;
    // Leaves a gap after 1 and 2, so the next position shows the rule: one more than the highest,
    // 8, and not the number of folders plus one, which would be 4.
    exec(QStringLiteral("UPDATE virtual_folders SET display_order = 7 WHERE id = ?"), {c});
    EXPECT_EQ(m_engine->get_virtual_folder(a)->display_order, 1);
    EXPECT_EQ(m_engine->get_virtual_folder(b)->display_order, 2);

    // A sub-folder draws from the same sequence as the rest of its workspace and does not start
    // again at 1 under its parent.
    const qint64 sub = *m_engine->create_virtual_folder(1, QStringLiteral("sub"), a).id;
    EXPECT_EQ(m_engine->get_virtual_folder(sub)->display_order, 8);
    EXPECT_EQ(m_engine->get_virtual_folder(sub)->parent_id, a);
    const qint64 next = *m_engine->create_virtual_folder(1, QStringLiteral("next")).id;
    EXPECT_EQ(m_engine->get_virtual_folder(next)->display_order, 9);
    // Another workspace counts on its own.
    const qint64 other = *m_engine->create_virtual_folder(2, QStringLiteral("other")).id;
    EXPECT_EQ(m_engine->get_virtual_folder(other)->display_order, 1);
}

TEST_F(EngineFolders, NameClashesBindOnlyAmongSiblings)
{
    // Two top-level folders may share a name; the rule applies only below a common parent.
    m_engine->create_virtual_folder(1, QStringLiteral("A"));
    m_engine->create_virtual_folder(1, QStringLiteral("A"));
    EXPECT_EQ(count(QStringLiteral("virtual_folders")), 2);

    const qint64 parent = *m_engine->create_virtual_folder(1, QStringLiteral("P")).id;
    m_engine->create_virtual_folder(1, QStringLiteral("S"), parent);
    // The name is trimmed before it is stored, so " S " clashes with the existing "S". The count
    // below confirms that the failed call left no second row.
    EXPECT_THROW(m_engine->create_virtual_folder(1, QStringLiteral(" S "), parent), DatabaseError);
    EXPECT_EQ(count(QStringLiteral("virtual_folders"), QStringLiteral("name = 'S'")), 1);
}

TEST_F(EngineFolders, CreateRefusesAnUnknownWorkspaceOrParent)
{
    EXPECT_THROW(m_engine->create_virtual_folder(99, QStringLiteral("x")), DatabaseError);
    EXPECT_THROW(m_engine->create_virtual_folder(1, QStringLiteral("x"), 12345), DatabaseError);
    // Neither failure may leave a folder behind.
    EXPECT_EQ(count(QStringLiteral("virtual_folders")), 0);
}

TEST_F(EngineFolders, StoredOddValuesReadAsTheirDefaults)
{
    const qint64 id = *m_engine->create_virtual_folder(1, QStringLiteral("f")).id;
    // Written with SQL to get odd values into the row. A size of 0 reads as the default, 360 or
    // 270, and any flag other than 0, such as 2, should read as expanded, as checked here for 2.
    exec(QStringLiteral("UPDATE virtual_folders SET fence_width = 0, fence_height = 0, is_expanded = 2 WHERE id = ?"),
         {id});
    const auto folder = m_engine->get_virtual_folder(id);
    EXPECT_TRUE(folder->is_expanded);
    EXPECT_EQ(folder->fence_width, 360);
    EXPECT_EQ(folder->fence_height, 270);

    // A row without the fence columns converts with their defaults.
    const auto row = m_db->connection([&](kestrune::core::Connection &conn) {
        // The column list leaves out is_expanded, fence_width and fence_height, so the conversion
        // has to cope with columns that are absent, not merely zero.
        return conn.query_one(QStringLiteral("SELECT id, workspace_id, parent_id, name, folder_type, icon, color, "
                                             "display_order, created_at FROM virtual_folders WHERE id = ?"),
                              {id});
    });
    const VirtualFolder partial = VirtualEngine::_row_to_virtual_folder(*row);
    EXPECT_FALSE(partial.is_expanded);
    EXPECT_EQ(partial.fence_width, 360);
    EXPECT_EQ(partial.fence_height, 270);
}

TEST_F(EngineFolders, UnknownIdReadsAsNothing)
{
    // One unknown id is used for both calls: as a folder it gives an empty optional, and as a
    // workspace an empty list.
    EXPECT_FALSE(m_engine->get_virtual_folder(42).has_value());
    EXPECT_TRUE(m_engine->get_virtual_folders(42).isEmpty());
}

TEST_F(EngineFolders, ListOrdersByDisplayOrderThenBinaryName)
{
    for (const char *name : {"beta", "Alpha", "alpha", "Beta"})
        m_engine->create_virtual_folder(1, QString::fromLatin1(name));
    // Gives the four folders the same position, so only the name can order them.
    exec(QStringLiteral("UPDATE virtual_folders SET display_order = 5"));
    const qint64 first = *m_engine->create_virtual_folder(1, QStringLiteral("zzz")).id;
    exec(QStringLiteral("UPDATE virtual_folders SET display_order = 1 WHERE id = ?"), {first});
    // Names compare by character code, so capitals come before small letters: "Alpha", "Beta",
    // "alpha", "beta". "zzz" leads because its position is 1 against 5.
    EXPECT_EQ(folderNames(1), (QStringList{QStringLiteral("zzz"), QStringLiteral("Alpha"), QStringLiteral("Beta"),
                                           QStringLiteral("alpha"), QStringLiteral("beta")}));
}

TEST_F(EngineFolders, DeleteRemovesTheSubtreeItsLinksAndShortcuts)
{
    const qint64 top = *m_engine->create_virtual_folder(1, QStringLiteral("top")).id;
    const qint64 mid = *m_engine->create_virtual_folder(1, QStringLiteral("mid"), top).id;
    const qint64 low = *m_engine->create_virtual_folder(1, QStringLiteral("low"), mid).id;
    const qint64 keep = *m_engine->create_virtual_folder(1, QStringLiteral("keep")).id;
    addIndexed(10, QStringLiteral("/a"));
    // All four folders link to the same file, so the delete must remove three links while keeping
    // the fourth and the file itself.
    for (const qint64 folder : {top, mid, low, keep})
        link(folder, 10, 1);
    // Attached to the deepest folder, so its removal shows that the delete cleans up at the bottom
    // of the tree too.
    exec(QStringLiteral("INSERT INTO smart_rules (virtual_folder_id, field, operator, value) "
                        "VALUES (?, 'extension', 'EQUALS', 'txt')"),
         {low});
    // Six shortcuts in two workspaces point into the doomed subtree; with the one to "keep" there
    // are seven, and one must remain.
    for (const qint64 folder : {top, mid, low}) {
        addItem(1, QStringLiteral("s"), QStringLiteral("virtual://%1").arg(folder));
        addItem(2, QStringLiteral("s"), QStringLiteral("virtual://%1").arg(folder));
    }
    addItem(1, QStringLiteral("other"), QStringLiteral("virtual://%1").arg(keep));

    EXPECT_TRUE(m_engine->delete_virtual_folder(top));

    EXPECT_EQ(count(QStringLiteral("virtual_folders")), 1);
    EXPECT_TRUE(m_engine->get_virtual_folder(keep).has_value());
    EXPECT_EQ(count(QStringLiteral("virtual_folder_items")), 1);
    EXPECT_EQ(count(QStringLiteral("smart_rules")), 0);
    EXPECT_EQ(count(QStringLiteral("workspace_desktop_items")), 1);
    EXPECT_EQ(m_engine->count_desktop_items_for_target(QStringLiteral("virtual://%1").arg(keep)), 1);
    EXPECT_EQ(count(QStringLiteral("indexed_files")), 1);
}

// A damaged file can leave folders that name each other as parents; the
// delete still ends, and takes the loop with what hangs from it.
TEST_F(EngineFolders, DeletingAFolderOfAParentLoopEndsAndTakesTheLoop)
{
    const qint64 a = *m_engine->create_virtual_folder(1, QStringLiteral("a")).id;
    const qint64 b = *m_engine->create_virtual_folder(1, QStringLiteral("b"), a).id;
    const qint64 c = *m_engine->create_virtual_folder(1, QStringLiteral("c"), b).id;
    const qint64 below = *m_engine->create_virtual_folder(1, QStringLiteral("below"), c).id;
    const qint64 keep = *m_engine->create_virtual_folder(1, QStringLiteral("keep")).id;
    // Closes the loop: a is now below c, c below b and b below a. A walk that did not remember
    // visited folders would never end.
    exec(QStringLiteral("UPDATE virtual_folders SET parent_id = ? WHERE id = ?"), {c, a});
    for (const qint64 folder : {a, b, c, below, keep})
        addItem(1, QStringLiteral("s"), QStringLiteral("virtual://%1").arg(folder));

    // Starts in the middle of the loop, so the walk has to pass through the others to come back to
    // b. "below" must go as well, since it hangs from c.
    EXPECT_TRUE(m_engine->delete_virtual_folder(b));

    EXPECT_EQ(count(QStringLiteral("virtual_folders")), 1);
    EXPECT_TRUE(m_engine->get_virtual_folder(keep).has_value());
    EXPECT_EQ(count(QStringLiteral("workspace_desktop_items")), 1);
    EXPECT_EQ(m_engine->count_desktop_items_for_target(QStringLiteral("virtual://%1").arg(keep)), 1);
}

TEST_F(EngineFolders, DeletingAnUnknownIdChangesNothing)
{
    m_engine->create_virtual_folder(1, QStringLiteral("a"));
    addItem(1, QStringLiteral("s"), QStringLiteral("virtual://77"));
    // The delete reports true even though no such folder exists, so its result does not tell
    // whether anything was removed.
    EXPECT_TRUE(m_engine->delete_virtual_folder(77));
    EXPECT_EQ(count(QStringLiteral("virtual_folders")), 1);
    // Without a folder row there is no subtree, so its stray shortcut stays.
    EXPECT_EQ(count(QStringLiteral("workspace_desktop_items")), 1);
}

TEST_F(EngineFolders, RenameRenamesTheFolderAndEveryExactShortcut)
{
    const qint64 id = *m_engine->create_virtual_folder(1, QStringLiteral("old")).id;
    const QString target = QStringLiteral("virtual://%1").arg(id);
    const qint64 same1 = addItem(1, QStringLiteral("old"), target);
    const qint64 same2 = addItem(2, QStringLiteral("my own label"), target);
    const qint64 upper = addItem(1, QStringLiteral("upper"), QStringLiteral("VIRTUAL://%1").arg(id));
    const qint64 longer = addItem(1, QStringLiteral("longer"), QStringLiteral("virtual://%1").arg(id) + u'2');

    EXPECT_TRUE(m_engine->rename_virtual_folder(id, QStringLiteral("  new name ")));

    EXPECT_EQ(m_engine->get_virtual_folder(id)->name, QStringLiteral("new name"));
    auto nameOf = [&](qint64 item) {
        return scalar(QStringLiteral("SELECT name FROM workspace_desktop_items WHERE id = ?"), {item}).toString();
    };
    EXPECT_EQ(nameOf(same1), QStringLiteral("new name"));
    // The user's own label is replaced as well; the rename does not look at what a shortcut was
    // called before.
    EXPECT_EQ(nameOf(same2), QStringLiteral("new name"));
    EXPECT_EQ(nameOf(upper), QStringLiteral("upper"));
    EXPECT_EQ(nameOf(longer), QStringLiteral("longer"));
}

TEST_F(EngineFolders, RenameRefusesABlankNameAndAnUnknownFolder)
{
    const qint64 id = *m_engine->create_virtual_folder(1, QStringLiteral("keep")).id;
    // The name is trimmed first, so blanks and tabs count as empty and the old name stays.
    EXPECT_FALSE(m_engine->rename_virtual_folder(id, QStringLiteral(" \t ")));
    EXPECT_EQ(m_engine->get_virtual_folder(id)->name, QStringLiteral("keep"));
    EXPECT_FALSE(m_engine->rename_virtual_folder(999, QStringLiteral("x")));
}

TEST_F(EngineFolders, RenameToASiblingsNameFailsWhole)
{
    const qint64 parent = *m_engine->create_virtual_folder(1, QStringLiteral("P")).id;
    m_engine->create_virtual_folder(1, QStringLiteral("A"), parent);
    const qint64 b = *m_engine->create_virtual_folder(1, QStringLiteral("B"), parent).id;
    const qint64 item = addItem(1, QStringLiteral("B"), QStringLiteral("virtual://%1").arg(b));
    // The shortcut must keep its label along with the folder. If the shortcuts were renamed
    // despite the clash, the two would show different names.
    EXPECT_THROW(m_engine->rename_virtual_folder(b, QStringLiteral("A")), DatabaseError);
    EXPECT_EQ(m_engine->get_virtual_folder(b)->name, QStringLiteral("B"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT name FROM workspace_desktop_items WHERE id = ?"), {item}).toString(),
              QStringLiteral("B"));
}

TEST_F(EngineFolders, CountMatchesTheTrimmedTargetInEveryWorkspace)
{
    addItem(1, QStringLiteral("a"), QStringLiteral("virtual://3"));
    addItem(2, QStringLiteral("b"), QStringLiteral("virtual://3"));
    // Begins with the same text as the target counted below, so it would be included if the match
    // were by prefix.
    addItem(2, QStringLiteral("c"), QStringLiteral("virtual://30"));
    EXPECT_EQ(m_engine->count_desktop_items_for_target(QStringLiteral("  virtual://3 ")), 2);
    EXPECT_EQ(m_engine->count_desktop_items_for_target(QStringLiteral("virtual://4")), 0);
    // Empty and blank targets count as 0. No folder is created in this test, so the count depends
    // on the shortcuts alone.
    EXPECT_EQ(m_engine->count_desktop_items_for_target(QString()), 0);
    EXPECT_EQ(m_engine->count_desktop_items_for_target(QStringLiteral("   ")), 0);
}

// ---- fence state ------------------------------------------------------------------

struct FenceCase
{
    const char *name;
    // An empty optional means that this side is not passed on as a change, so its stored size must
    // remain at the default.
    std::optional<qint64> width;
    std::optional<qint64> height;
    // What the row must hold afterwards, after limiting; for a side that was not given, this is
    // 360 for the width or 270 for the height.
    qint64 storedWidth;
    qint64 storedHeight;
};

void PrintTo(const FenceCase &c, std::ostream *os)
{
    *os << c.name;
}

// EngineFolders is already a fixture, so only the parameter interface is added to it.
class FenceClamp : public EngineFolders, public ::testing::WithParamInterface<FenceCase>
{
};

TEST_P(FenceClamp, StoresTheClampedSize)
{
    const FenceCase &c = GetParam();
    const qint64 id = *m_engine->create_virtual_folder(1, QStringLiteral("f")).id;
    // The expanded flag is left out, so the call concerns the size alone.
    EXPECT_TRUE(m_engine->set_virtual_folder_fence_state(id, std::nullopt, c.width, c.height));
    const auto folder = m_engine->get_virtual_folder(id);
    EXPECT_EQ(folder->fence_width, c.storedWidth);
    EXPECT_EQ(folder->fence_height, c.storedHeight);
}

// Widths are kept within 240 to 1200 and heights within 170 to 900, both ends included: 100
// becomes 240, 5000 becomes 1200 and 901 becomes 900. A height of 0 passed here is stored as 170,
// whereas a 0 already in the row reads as the default 270.
INSTANTIATE_TEST_SUITE_P(Rows, FenceClamp,
                         ::testing::Values(FenceCase{"width_100", 100, std::nullopt, 240, 270},
                                           FenceCase{"width_5000", 5000, std::nullopt, 1200, 270},
                                           FenceCase{"width_negative", -50, std::nullopt, 240, 270},
                                           FenceCase{"width_240", 240, std::nullopt, 240, 270},
                                           FenceCase{"width_1200", 1200, std::nullopt, 1200, 270},
                                           FenceCase{"height_0", std::nullopt, 0, 360, 170},
                                           FenceCase{"height_901", std::nullopt, 901, 360, 900},
                                           FenceCase{"both", 500, 400, 500, 400}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(EngineFolders, FenceStatePartsAreIndependent)
{
    const qint64 id = *m_engine->create_virtual_folder(1, QStringLiteral("f")).id;
    EXPECT_TRUE(m_engine->set_virtual_folder_fence_state(id, std::nullopt, 500, 400));
    // Only the flag is given, so the size of 500 by 400 from the call before must survive; the
    // next size change must in turn leave the flag alone.
    EXPECT_TRUE(m_engine->set_virtual_folder_fence_state(id, true));
    auto folder = m_engine->get_virtual_folder(id);
    EXPECT_TRUE(folder->is_expanded);
    EXPECT_EQ(folder->fence_width, 500);
    EXPECT_EQ(folder->fence_height, 400);

    EXPECT_TRUE(m_engine->set_virtual_folder_fence_state(id, std::nullopt, 600, 300));
    folder = m_engine->get_virtual_folder(id);
    EXPECT_TRUE(folder->is_expanded);
    EXPECT_EQ(folder->fence_width, 600);

    // Writing the value it already has still counts.
    EXPECT_TRUE(m_engine->set_virtual_folder_fence_state(id, std::nullopt, 600));
    // Here false means that no such folder exists, which is why the unchanged value above must
    // still give true.
    EXPECT_FALSE(m_engine->set_virtual_folder_fence_state(999, true));
}

TEST_F(EngineFolders, ToggleFlipsAndStoresTheFlag)
{
    const qint64 id = *m_engine->create_virtual_folder(1, QStringLiteral("f")).id;
    // Returns the state after the flip, and a new folder starts collapsed, so the first call gives
    // true. The SQL reads confirm that the flag was stored and not just returned.
    EXPECT_EQ(m_engine->toggle_virtual_folder_fence(id), std::optional<bool>(true));
    EXPECT_EQ(scalar(QStringLiteral("SELECT is_expanded FROM virtual_folders WHERE id = ?"), {id}).toInt(), 1);
    EXPECT_EQ(m_engine->toggle_virtual_folder_fence(id), std::optional<bool>(false));
    EXPECT_EQ(scalar(QStringLiteral("SELECT is_expanded FROM virtual_folders WHERE id = ?"), {id}).toInt(), 0);
    // An unknown folder gives an empty optional, which is distinct from a stored false.
    EXPECT_FALSE(m_engine->toggle_virtual_folder_fence(999).has_value());
}

TEST_F(EngineFolders, CallsThatNeedNoDatabaseOpenNone)
{
    // From here on, a call that opens the database fails, so a normal return shows that the
    // arguments alone decided the result.
    makeDatabaseUnreachable();
    // No flag, width or height is given, so there is nothing to write.
    EXPECT_FALSE(m_engine->set_virtual_folder_fence_state(1));
    EXPECT_FALSE(m_engine->rename_virtual_folder(1, QStringLiteral("  ")));
    EXPECT_EQ(m_engine->count_desktop_items_for_target(QStringLiteral(" ")), 0);
    // Ids of zero or below are refused at once, whether for the folder or, as in the next line,
    // for the file.
    EXPECT_FALSE(m_engine->add_file_to_virtual_folder(0, 1));
    EXPECT_FALSE(m_engine->add_file_to_virtual_folder(1, -3));
    EXPECT_FALSE(m_engine->rename_virtual_folder_item(1, QStringLiteral(" ")));
    // The check itself is sound: a call that does open one fails.
    EXPECT_ANY_THROW(m_engine->get_virtual_folder(1));
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
