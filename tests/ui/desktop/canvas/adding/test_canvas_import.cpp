// The native desktop import on a real canvas and database: what it stores
// and where, the one information box, and running it again.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/storage/sqlite.h"
#include "support/worlds/canvas_items_fixture.h"
#include "support/prompts/prompt_script.h"
#include "support/qt_printers.h"
#include "support/test_env.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/icon/desktop_icon.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <set>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using test::PromptScript;
using ui::PromptKind;

namespace {

// Appended only after the placeholders are filled, so the tail never passes through arg().
constexpr auto kTail = "\n\nAll physical files and shortcuts remain safely in their original locations.";

// Builds the expected record of one box as a single string, title and message joined by a bar, so
// one comparison checks both. The count is filled in before the name, and nothing is filled in
// after it, so a percent sign in a workspace name stays as it is.
QString report(int count, const QString &workspace)
{
    return QStringLiteral("Native Desktop Import|Successfully imported %1 native desktop icons into '%2'.")
               .arg(count)
               .arg(workspace)
        + QString::fromLatin1(kTail);
}

class CanvasImport : public test::CanvasItemsFixture
{
protected:
    void SetUp() override
    {
        CanvasItemsFixture::SetUp();
        // Only the path is formed here. The folder appears when a test writes into it, and
        // NoDesktopFolderStillReportsAndReloads depends on it being absent until then.
        m_desk = QDir::homePath() + QStringLiteral("/Desktop");
        m_public = test::makeTempDir(QStringLiteral("public"));
    }

    QString workspace_name() const { return m_canvas->active_workspace().name; }

    QString m_desk;
    QString m_public;
    // The public folder is read only when named by an absolute path.
    test::ScopedEnv m_no_public{"PUBLIC", std::nullopt};
};

TEST_F(CanvasImport, StoresEachNewEntryOnItsOwnFreeSlotAndReportsTheCount)
{
    // Stored before the import, so one slot is already taken and the import has to place its
    // entries around it.
    const DesktopItem existing = add_file(QStringLiteral("kept.txt"));
    ASSERT_TRUE(test::writeFile(m_desk + QStringLiteral("/a.txt"), "a"));
    ASSERT_TRUE(test::writeFile(m_desk + QStringLiteral("/b.txt"), "b"));
    ASSERT_TRUE(QDir().mkpath(m_desk + QStringLiteral("/Projects")));
    ASSERT_TRUE(test::writeFile(m_public + QStringLiteral("/Desktop/shared.txt"), "s"));
    // Overrides the fixture's unset PUBLIC for this test only, which brings the second desktop
    // folder into the import.
    const test::ScopedEnv public_folder("PUBLIC", QFile::encodeName(m_public));
    PromptScript script;
    script->expect(PromptKind::Information);

    m_canvas->outside_items().import_native_desktop_icons();

    // The four are a.txt, b.txt, Projects and shared.txt. The item that was already there is not
    // counted, though it is among the five read back below.
    EXPECT_EQ(test::shown_prompts(script), QStringList{report(4, workspace_name())});
    const QList<DesktopItem> items = engine().get_desktop_items(m_workspace);
    ASSERT_EQ(items.size(), 5);
    // A set of positions: two items on one slot collapse into a single pair, so five items must
    // leave five pairs.
    std::set<std::pair<qint64, qint64>> slots;
    std::map<QString, QString> stored;
    for (const DesktopItem &item : items) {
        slots.insert({item.pos_x, item.pos_y});
        // Type and path are joined so that one comparison per name covers both.
        stored[item.name] = item.item_type + QLatin1Char(' ') + item.target_path;
    }
    EXPECT_EQ(slots.size(), 5u) << "two items share a slot";
    EXPECT_EQ(stored[QStringLiteral("a.txt")], QStringLiteral("FILE ") + m_desk + QStringLiteral("/a.txt"));
    EXPECT_EQ(stored[QStringLiteral("Projects")], QStringLiteral("FOLDER ") + m_desk + QStringLiteral("/Projects"));
    EXPECT_EQ(stored[QStringLiteral("shared.txt")],
              QStringLiteral("FILE ") + m_public + QStringLiteral("/Desktop/shared.txt"));
    EXPECT_EQ(stored[existing.name], QStringLiteral("FILE ") + existing.target_path);
    // The icons were rebuilt once, at the end.
    EXPECT_EQ(m_canvas->_icon_widgets().size(), 5);
}

TEST_F(CanvasImport, SecondRunStoresNothingAndReportsZero)
{
    ASSERT_TRUE(test::writeFile(m_desk + QStringLiteral("/a.txt"), "a"));
    ASSERT_TRUE(test::writeFile(m_desk + QStringLiteral("/b.txt"), "b"));
    PromptScript script;
    // One expectation per run: the second run shows its box too, even with nothing to store.
    script->expect(PromptKind::Information).expect(PromptKind::Information);

    m_canvas->outside_items().import_native_desktop_icons();
    m_canvas->outside_items().import_native_desktop_icons();

    // The files are still on the desktop in the second run, so the zero shows that entries already
    // stored are recognised and not added again.
    EXPECT_EQ(test::shown_prompts(script), (QStringList{report(2, workspace_name()), report(0, workspace_name())}));
    EXPECT_EQ(engine().get_desktop_items(m_workspace).size(), 2);
}

// Without a desktop folder the box still comes, and the icons are still
// rebuilt: an item stored behind the canvas's back shows afterwards.
TEST_F(CanvasImport, NoDesktopFolderStillReportsAndReloads)
{
    ASSERT_FALSE(QFileInfo::exists(m_desk));
    // Goes straight to the engine, so the canvas has no widget for it until it rebuilds its icons.
    engine().add_desktop_item(m_workspace, QStringLiteral("FILE"), QStringLiteral("late"),
                              m_dir + QStringLiteral("/late.txt"), 40, 80);
    ASSERT_TRUE(m_canvas->_icon_widgets().isEmpty());
    PromptScript script;
    script->expect(PromptKind::Information);

    m_canvas->outside_items().import_native_desktop_icons();

    EXPECT_EQ(test::shown_prompts(script), QStringList{report(0, workspace_name())});
    EXPECT_EQ(m_canvas->_icon_widgets().size(), 1);
}

// The workspace name is the user's own text: the box shows it as written.
TEST_F(CanvasImport, WorkspaceNameIsShownAsPlainText)
{
    ASSERT_TRUE(engine().rename_workspace(m_workspace, QStringLiteral("<b>Mine</b> & more")));
    // Switching to the workspace already shown makes the canvas take up the new name; the
    // assertion below confirms it before the box is tested.
    m_canvas->switch_workspace(m_workspace);
    ASSERT_EQ(workspace_name(), QStringLiteral("<b>Mine</b> & more"));
    PromptScript script;
    script->expect(PromptKind::Information);

    m_canvas->outside_items().import_native_desktop_icons();

    EXPECT_EQ(test::shown_prompts(script), QStringList{report(0, QStringLiteral("<b>Mine</b> & more"))});
}

// A store that refuses an item ends the whole import there: what was
// stored before stays, and neither the rebuild nor the box follows.
TEST_F(CanvasImport, RefusedStoreEndsTheImportAtThatEntry)
{
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        ASSERT_TRUE(test::writeFile(m_desk + QLatin1Char('/') + QLatin1String(name), "x"));
    // The trigger aborts only the insert of b.txt, so entries before it are stored normally and
    // the failure comes in the middle of the run.
    m_db->transaction([](core::Connection &conn) {
        conn.execute(QStringLiteral("CREATE TRIGGER refuse_b BEFORE INSERT ON workspace_desktop_items "
                                    "WHEN NEW.name = 'b.txt' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    });
    // The folder is listed unsorted, so the order is up to the file system. The expected names are
    // those listed before b.txt: an order of c, b, a gives only c.txt, and with b.txt first the
    // list is empty.
    QStringList before_b;
    for (const QString &name : QDir(m_desk).entryList(QDir::Files, QDir::Unsorted)) {
        if (name == QLatin1String("b.txt"))
            break;
        before_b << name;
    }
    PromptScript script; // no box is expected

    EXPECT_ANY_THROW(m_canvas->outside_items().import_native_desktop_icons());

    EXPECT_EQ(item_names(), before_b);
    // Entries stored before the failure are in the database yet have no widgets, which shows that
    // the rebuild at the end was not reached.
    EXPECT_TRUE(m_canvas->_icon_widgets().isEmpty()) << "the icons were rebuilt";
    EXPECT_TRUE(script.asked().isEmpty());
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
