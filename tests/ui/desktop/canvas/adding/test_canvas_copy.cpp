// Copying desktop icons and fence entries onto a workspace, shown or not,
// on a real canvas over a real database and real files.

#include "core/engine/engine.h"
#include "base/profile.h"
#include "support/worlds/canvas_items_fixture.h"
#include "support/test_env.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/canvas/shared/canvas_toast.h"
#include "ui/desktop/icon/desktop_icon.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <memory>
#include <vector>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using core::DesktopItem;
using core::FileRecord;
using platform::PlatformProfile;
using platform::ScopedProfile;

// Runs the two copy routes, icons through copy_icons_to_workspace and a fence entry through
// copy_file_record_to_workspace, and checks the return value, the stored items and the toast. The
// fixture holds two workspaces: m_workspace, which the canvas shows, and m_target, which it does
// not. Icons must be loaded onto the canvas before icon_of can find them, while loose icons and
// hand-made records stand for things dragged from elsewhere. Whether the canvas was rebuilt is
// told by comparing the addresses of its icon widgets before and after.
class CanvasCopy : public test::CanvasItemsFixture
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since it provides the folder and the engine that the
        // next two steps use.
        CanvasItemsFixture::SetUp();
        // The temporary folder may be reached through a link. With its canonical path, the paths
        // made by the helpers have no link left in their folder part, so a test that compares
        // targets sees only the difference it sets up itself.
        m_dir = QDir(m_dir).canonicalPath();
        m_target = other_workspace();
    }

    QString file(const QString &name) const
    {
        const QString path = QDir(m_dir).filePath(name);
        test::writeFile(path, "x");
        return path;
    }

    QString folder(const QString &name) const
    {
        QDir(m_dir).mkpath(name);
        return QDir(m_dir).filePath(name);
    }

    // The addresses are only compared and never followed, so a list taken before a reload may be
    // kept after its widgets are gone.
    QList<const void *> icon_identities() const
    {
        QList<const void *> ids;
        for (const auto *icon : m_canvas->_icon_widgets())
            ids << icon;
        return ids;
    }

    // An icon that is not on the canvas, as a drag from another workspace
    // would hand it over.
    Icon *loose_icon(const QString &type, const QString &name, const QString &target)
    {
        // The item gets no id and no position, so a copy made from it can rely only on its type,
        // name and target.
        DesktopItem item;
        item.item_type = type;
        item.name = name;
        item.target_path = target;
        // The icon has no parent, so the vector owns it and the fixture frees it. Each one is held
        // by its own pointer, so an icon returned earlier remains valid when the vector grows.
        m_loose.push_back(std::make_unique<Icon>(item, nullptr));
        return m_loose.back().get();
    }

    // Builds a record that is in no database. The label and the extension are left empty unless
    // given, which lets a row show what is derived from the path alone.
    static FileRecord entry(const QString &original_path, const QString &filename = QString(),
                            const QString &extension = QString())
    {
        FileRecord record;
        record.original_path = original_path;
        record.filename = filename;
        record.extension = extension;
        return record;
    }

    qint64 m_target = 0;
    std::vector<std::unique_ptr<Icon>> m_loose;
};

// ---- icons dragged onto a workspace button --------------------------------

TEST_F(CanvasCopy, OrdinaryItemsDraggedOntoTheShownWorkspaceAreTheirOwnDuplicates)
{
    const qint64 a = *add_file(QStringLiteral("a.txt")).id;
    const qint64 b = *add_file(QStringLiteral("b.txt")).id;
    m_canvas->load_workspace_icons();
    ASSERT_NE(icon_of(a), nullptr);
    ASSERT_NE(icon_of(b), nullptr);
    const QList<const void *> icons_before = icon_identities();

    // Source and destination are the same workspace, so each icon finds its own stored item as the
    // duplicate. Nothing is copied, the toast says so, and the unchanged widgets show that no
    // reload followed.
    EXPECT_EQ(m_canvas->icon_services().copy_icons_to_workspace({icon_of(a), icon_of(b)}, m_workspace), 0);

    EXPECT_EQ(m_canvas->toasts().text(), QStringLiteral("Already Exists\nItem(s) already exist on '%1'.")
                                          .arg(m_canvas->active_workspace().name));
    EXPECT_EQ(icon_identities(), icons_before);
    EXPECT_EQ(item_names().size(), 2);
}

TEST_F(CanvasCopy, AFolderIconAmongThemIsCopiedIntoASecondFolderWithTheSameEntriesInOrder)
{
    const qint64 a = *add_file(QStringLiteral("a.txt")).id;
    const DesktopItem docs = add_folder(QStringLiteral("Docs"));
    const qint64 source = folder_of(docs);
    QList<qint64> entry_ids;
    // The names are out of alphabetical order on purpose, so a copy that sorted its entries would
    // be noticed.
    for (const char *name : {"zeta.txt", "alpha.txt", "mid.txt"})
        entry_ids << *engine().link_path_to_virtual_folder(source, file(QString::fromUtf8(name)));
    m_canvas->load_workspace_icons();
    ASSERT_NE(icon_of(a), nullptr);
    ASSERT_NE(icon_of(*docs.id), nullptr);
    const QList<const void *> icons_before = icon_identities();

    // The file is refused as its own duplicate, but the folder icon is not: copying it creates a
    // new folder, so the count is 1 even on the same workspace.
    EXPECT_EQ(m_canvas->icon_services().copy_icons_to_workspace({icon_of(a), icon_of(*docs.id)}, m_workspace), 1);

    QList<DesktopItem> folders;
    for (const DesktopItem &item : engine().get_desktop_items(m_workspace)) {
        if (item.item_type == QLatin1String("VIRTUAL_FOLDER"))
            folders << item;
    }
    ASSERT_EQ(folders.size(), 2);
    // The copy was stored after the original and so comes second in the list. Its target has to
    // carry the new folder's id, because with the old one both icons would open the same folder.
    const qint64 copy = folder_of(folders.at(1));
    EXPECT_NE(copy, source);
    EXPECT_EQ(folders.at(1).name, QStringLiteral("Docs"));
    EXPECT_EQ(folders.at(1).target_path, QStringLiteral("virtual://%1").arg(copy));
    QList<qint64> copied_ids;
    for (const FileRecord &record : engine().get_files_in_virtual_folder(copy))
        copied_ids << record.id.value_or(0);
    // The ids are the same as in the source folder: both folders link to the same file records,
    // and the records themselves are not cloned.
    EXPECT_EQ(copied_ids, entry_ids);
    EXPECT_EQ(m_canvas->toasts().text(), QStringLiteral("Copied to Workspace\nCopied 'Docs' to '%1'.")
                                          .arg(m_canvas->active_workspace().name));
    EXPECT_NE(icon_identities(), icons_before);
}

TEST_F(CanvasCopy, CopiesToAWorkspaceNotShownTakeItsFreeSlotsAndLeaveTheCanvasAlone)
{
    // This item serves twice: it occupies the first slot of the other workspace, and it makes the
    // dragged held.txt a duplicate there.
    engine().add_desktop_item(m_target, QStringLiteral("FILE"), QStringLiteral("held.txt"),
                              file(QStringLiteral("held.txt")), 40, 80);
    const qint64 a = *add_file(QStringLiteral("a.txt")).id;
    const qint64 b = *add_file(QStringLiteral("b.txt")).id;
    const qint64 held = *add_file(QStringLiteral("held.txt")).id;
    m_canvas->load_workspace_icons();
    const QList<const void *> icons_before = icon_identities();

    // The duplicate stands between the two others, to show that it neither ends the run nor uses
    // up a slot: a.txt gets (40, 196) and b.txt follows directly at (40, 312).
    EXPECT_EQ(m_canvas->icon_services().copy_icons_to_workspace({icon_of(a), icon_of(held), icon_of(b)}, m_target), 2);

    const QList<DesktopItem> there = engine().get_desktop_items(m_target);
    ASSERT_EQ(there.size(), 3);
    EXPECT_EQ(QPoint(int(there.at(1).pos_x), int(there.at(1).pos_y)), QPoint(40, 196));
    EXPECT_EQ(QPoint(int(there.at(2).pos_x), int(there.at(2).pos_y)), QPoint(40, 312));
    EXPECT_EQ(m_canvas->toasts().text(), QStringLiteral("Copied to Workspace\nCopied 2 items to 'Other'."));
    EXPECT_EQ(icon_identities(), icons_before);
}

// A stored target on another machine is compared by its text: the "//"
// spelling of a local file would resolve to that file if it were touched.
TEST_F(CanvasCopy, ARemoteStoredTargetIsComparedByTextNeverResolved)
{
    const QString local = file(QStringLiteral("c.txt"));
    // The extra slash turns "/tmp/c.txt", for example, into "//tmp/c.txt". As text the two differ,
    // so the copy is made and the workspace ends up with two items. Resolving the stored path
    // would have found the same file and refused it.
    engine().add_desktop_item(m_target, QStringLiteral("FILE"), QStringLiteral("c.txt"), QLatin1Char('/') + local,
                              40, 80);

    EXPECT_EQ(m_canvas->icon_services().copy_icons_to_workspace({loose_icon(QStringLiteral("FILE"), QStringLiteral("c.txt"), local)},
                                                m_target),
              1);
    EXPECT_EQ(engine().get_desktop_items(m_target).size(), 2);
}

TEST_F(CanvasCopy, NothingToCopyShowsNothing)
{
    // Three ways to have nothing to do: no icons, the workspace id 0, and a folder icon whose
    // target holds no numeric id. All return 0 without a toast, so the caller gets no message to
    // the user from here.
    EXPECT_EQ(m_canvas->icon_services().copy_icons_to_workspace({}, m_target), 0);
    Icon *icon = loose_icon(QStringLiteral("FILE"), QStringLiteral("a.txt"), file(QStringLiteral("a.txt")));
    EXPECT_EQ(m_canvas->icon_services().copy_icons_to_workspace({icon}, 0), 0);
    EXPECT_EQ(m_canvas->icon_services().copy_icons_to_workspace(
                  {loose_icon(QStringLiteral("VIRTUAL_FOLDER"), QStringLiteral("Bad"), QStringLiteral("virtual://x"))},
                  m_target),
              0);
    EXPECT_TRUE(engine().get_desktop_items(m_target).isEmpty());
    EXPECT_TRUE(m_canvas->toasts().text().isEmpty());
}

// ---- one fence entry dropped onto a workspace button ----------------------

TEST_F(CanvasCopy, AFenceEntryBecomesAnItemOfTheWorkspace)
{
    // An entry and the type, name and target it should be stored with.
    struct Row
    {
        const char *name;
        FileRecord record;
        QString type;
        QString item_name;
        QString target;
    };
    const QString report = file(QStringLiteral("report.pdf"));
    const QString docs = folder(QStringLiteral("docs"));
    const QString dotted = m_dir + QStringLiteral("/./report.pdf");
    const QList<Row> rows{
        {"a file with its label", entry(report, QStringLiteral(" Quarterly ")), "FILE", "Quarterly", report},
        {"a file without a label", entry(report), "FILE", "report.pdf", report},
        {"the target is stored as written", entry(dotted), "FILE", "report.pdf", dotted},
        {"a folder", entry(docs + "  "), "FOLDER", "docs", docs},
        {"an application bundle", entry(QStringLiteral("/Applications/Notes.app")), "APP", "Notes.app",
         "/Applications/Notes.app"},
        {"a web entry without a label", entry(QStringLiteral("https://example.com/guides/"), QString(), "URL"), "LINK",
         "guides", "https://example.com/guides/"},
        {"an address without the url extension", entry(QStringLiteral("HTTP://example.com/a")), "LINK", "a",
         "HTTP://example.com/a"},
        // Not looked at: resolved locally it would be the docs folder.
        {"a path on another machine", entry(QLatin1Char('/') + docs), "FILE", "docs", QLatin1Char('/') + docs},
    };
    for (const Row &row : rows) {
        // Each row gets a workspace of its own. Several rows lead to the same report.pdf and would
        // refuse one another on a shared one, and each expects the first slot (40, 80) to be free.
        const qint64 workspace = *engine().create_workspace(QString::fromUtf8(row.name)).id;
        ASSERT_TRUE(m_canvas->copy_file_record_to_workspace(row.record, workspace)) << row.name;
        const QList<DesktopItem> there = engine().get_desktop_items(workspace);
        ASSERT_EQ(there.size(), 1) << row.name;
        EXPECT_EQ(there.constFirst().item_type, row.type) << row.name;
        EXPECT_EQ(there.constFirst().name, row.item_name) << row.name;
        EXPECT_EQ(there.constFirst().target_path, row.target) << row.name;
        EXPECT_EQ(QPoint(int(there.constFirst().pos_x), int(there.constFirst().pos_y)), QPoint(40, 80)) << row.name;
    }
    // Unlike the copying of icons, this route leaves the toast empty after a success, so the
    // return value is the only report.
    EXPECT_TRUE(m_canvas->toasts().text().isEmpty());
}

TEST_F(CanvasCopy, AFenceEntryAlreadyOnTheWorkspaceIsRefused)
{
    // What the workspace already holds, the entry dropped on it, and whether that counts as a
    // duplicate.
    struct Row
    {
        const char *name;
        QString held_type;
        QString held_target;
        FileRecord record;
        bool refused;
    };
    const QString notes = file(QStringLiteral("notes.txt"));
    const QString link = QDir(m_dir).filePath(QStringLiteral("notes-link"));
    ASSERT_TRUE(QFile::link(notes, link));
    // Web addresses are compared without regard to letter case or to the type of the item that
    // holds them. Paths are compared by the file they lead to, so a link or a trailing separator
    // makes no difference. The last row guards against a check that refuses everything.
    const QList<Row> rows{
        {"a web address in other letter case", "LINK", "https://Example.com/Page",
         entry(QStringLiteral("https://example.com/page"), QStringLiteral("Page"), QStringLiteral("url")), true},
        {"a web address held by an item of another type", "FILE", "https://example.com/page",
         entry(QStringLiteral("https://example.com/page")), true},
        {"a file through a symbolic link", "FILE", notes, entry(link), true},
        {"a file with a trailing separator held", "FILE", notes + "/", entry(notes), true},
        {"another file", "FILE", notes, entry(file(QStringLiteral("other.txt"))), false},
    };
    for (const Row &row : rows) {
        const qint64 workspace = *engine().create_workspace(QString::fromUtf8(row.name)).id;
        engine().add_desktop_item(workspace, row.held_type, QStringLiteral("held"), row.held_target, 40, 80);
        EXPECT_EQ(m_canvas->copy_file_record_to_workspace(row.record, workspace), !row.refused) << row.name;
        // The stored count is checked beside the return value: a refusal must leave the held item
        // alone, and an acceptance must really have written a second one.
        EXPECT_EQ(engine().get_desktop_items(workspace).size(), row.refused ? 1 : 2) << row.name;
    }
}

TEST_F(CanvasCopy, AFileEntryInOtherLetterCaseIsRefusedOnlyUnderWindows)
{
    struct Row
    {
        const char *name;
        PlatformProfile profile;
        bool refused;
    };
    // Where the disk ignores letter case, both calls write the same file. The helper still returns
    // the two spellings, and those are what is compared.
    const QString lower = file(QStringLiteral("case.txt"));
    const QString upper = file(QStringLiteral("CASE.txt"));
    // The profile is replaced in each pass, so all three rules are tested on one system: only the
    // windows row treats "case.txt" and "CASE.txt" as the same target.
    for (const Row &row : {Row{"mac", PlatformProfile::mac, false}, Row{"windows", PlatformProfile::windows, true},
                           Row{"linux", PlatformProfile::linux, false}}) {
        const ScopedProfile profile(row.profile);
        const qint64 workspace = *engine().create_workspace(QString::fromUtf8(row.name)).id;
        engine().add_desktop_item(workspace, QStringLiteral("FILE"), QStringLiteral("case.txt"), lower, 40, 80);
        EXPECT_EQ(m_canvas->copy_file_record_to_workspace(entry(upper), workspace), !row.refused) << row.name;
    }
}

TEST_F(CanvasCopy, AFenceEntryReloadsOnlyTheShownWorkspace)
{
    add_file(QStringLiteral("a.txt"));
    m_canvas->load_workspace_icons();
    const QList<const void *> icons_before = icon_identities();
    ASSERT_EQ(icons_before.size(), 1);
    // A new widget could be given the address of an old one, so the number of rebuilds is compared
    // as well as the addresses.
    const int rebuilds = m_canvas->reload()._rebuild_count();

    // The other workspace is not on the canvas, so the item is stored without a rebuild. The same
    // call for the shown one, further down, has to bring in a second icon at once.
    EXPECT_TRUE(m_canvas->copy_file_record_to_workspace(entry(file(QStringLiteral("b.txt"))), m_target));
    EXPECT_EQ(icon_identities(), icons_before);
    EXPECT_EQ(m_canvas->reload()._rebuild_count(), rebuilds);

    EXPECT_TRUE(m_canvas->copy_file_record_to_workspace(entry(file(QStringLiteral("c.txt"))), m_workspace));
    ASSERT_EQ(icon_identities().size(), 2);
    EXPECT_GT(m_canvas->reload()._rebuild_count(), rebuilds);
}

TEST_F(CanvasCopy, AFenceEntryWithoutTargetOrWorkspaceIsRefused)
{
    // The target is trimmed before it is tested, so three spaces count as none. The id 0 stands
    // for no workspace, and a valid file does not make up for it.
    EXPECT_FALSE(m_canvas->copy_file_record_to_workspace(entry(QStringLiteral("   ")), m_target));
    EXPECT_FALSE(m_canvas->copy_file_record_to_workspace(entry(file(QStringLiteral("a.txt"))), 0));
    EXPECT_TRUE(engine().get_desktop_items(m_target).isEmpty());
}

} // namespace
} // namespace kestrune
