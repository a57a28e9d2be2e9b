// Adding outside paths to a workspace: the single and the batch form on a
// real canvas, a real database file and real files, links and folders.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/sync/target_sync.h"
#include "base/profile.h"
#include "support/event_wait.h"
#include "support/logs/category_log.h"
#include "support/worlds/seeded_workspaces.h"
#include "support/logs/sql_statement_log.h"
#include "support/test_env.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/canvas/shared/canvas_toast.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <functional>
#include <memory>
#include <stdexcept>

namespace KESTRUNE_TEST_FILE {

using kestrune::core::DatabaseManager;
using kestrune::core::DesktopItem;
using kestrune::core::VirtualEngine;
using kestrune::platform::PlatformProfile;
using kestrune::platform::ScopedProfile;
namespace test = kestrune::test;

namespace {

// Runs each add against a canvas built on a fresh database in a temporary folder, then checks what
// came back, what the engine stored, the toast, the log, the icon widgets and the sync count. The
// helpers create real files, folders and links and return their full paths, so they can stand
// directly in an argument list or a table row. Rows that must not see each other's items get
// workspaces of their own. Tests that look at the sync timer start the target watcher first,
// because a request made before that leaves the timer inactive.
class CanvasAdd : public ::testing::Test
{
public: // the rows of a table reach the fixture through a reference
    void SetUp() override
    {
        // Expected targets are built from this folder with path(). Stored targets are canonical,
        // so a temporary folder that is itself reached through a link would make every comparison
        // fail if it were not resolved here.
        m_dir = QDir(test::makeTempDir(QStringLiteral("canvas_add"))).canonicalPath();
        m_db = std::make_shared<DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        // Must come before build_canvas, so that the canvas meets a database already marked as
        // seeded.
        test::mark_workspaces_seeded(m_db);
        m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
        m_workspace = *m_canvas->active_workspace().id;
        m_workspace_name = m_canvas->active_workspace().name;
    }

    QString path(const QString &name) const { return m_dir + QLatin1Char('/') + name; }

    // The content does not matter to these tests, only that the file exists. Calling it again with
    // the same name rewrites the same file and returns the same path.
    QString file(const QString &name) const
    {
        test::writeFile(path(name), "x");
        return path(name);
    }

    QString folder(const QString &name) const
    {
        QDir(m_dir).mkpath(name);
        return path(name);
    }

    // QFile::link takes the existing target first and the link's own name second, the reverse of
    // this helper's parameters.
    QString link(const QString &name, const QString &to) const
    {
        QFile::link(to, path(name));
        return path(name);
    }

    VirtualEngine &engine() const { return *m_canvas->engine(); }
    // A default argument cannot name a member, so an empty optional stands for the fixture's own
    // workspace.
    QList<DesktopItem> items(std::optional<qint64> workspace = std::nullopt) const
    {
        return engine().get_desktop_items(workspace.value_or(m_workspace));
    }
    // Each call creates a workspace, which a test uses to give a row an empty place with all its
    // slots free.
    qint64 other_workspace(const QString &name = QStringLiteral("Elsewhere")) const
    {
        return *engine().create_workspace(name).id;
    }
    // An item stored directly, as an earlier add would have left it.
    DesktopItem stored(const QString &type, const QString &target, int x = 40, int y = 80,
                       std::optional<qint64> workspace = std::nullopt) const
    {
        // Goes straight to the engine, past the canvas's duplicate check, toast and reload. A test
        // that needs such an item to have an icon must call load_workspace_icons itself.
        return engine().add_desktop_item(workspace.value_or(m_workspace), type, QFileInfo(target).fileName(), target,
                                         x, y);
    }

    // The icon widgets now on the canvas: a reload replaces every one.
    QList<const void *> icon_identities() const
    {
        // The addresses are only compared, never followed, so a list taken before a reload may be
        // kept after its widgets are gone.
        QList<const void *> ids;
        for (const auto *icon : m_canvas->_icon_widgets())
            ids << icon;
        return ids;
    }

    int syncs() const { return m_canvas->changes().target_sync()->sync_count(); }

    static void pump_for(int ms) { test::run_events_for(ms); }

    // The two-argument arg() fills both places in one pass, so a percent sign inside the item's
    // name is not taken for a placeholder.
    QString already_on(const QString &name) const
    {
        return QStringLiteral("Already Exists\n'%1' is already on '%2'.").arg(name, m_workspace_name);
    }

    QString m_dir;
    std::shared_ptr<DatabaseManager> m_db;
    // Declared after m_db, so it is destroyed first and the canvas goes before the fixture lets go
    // of its database.
    std::unique_ptr<KestruneCanvas> m_canvas;
    qint64 m_workspace = 0;
    QString m_workspace_name;
};

// ---- what is stored ---------------------------------------------------

TEST_F(CanvasAdd, BothFormsStoreTheCanonicalTargetNamedByItsLastComponent)
{
    struct Row
    {
        const char *name;
        // A function rather than a string, so that a row's files are made when its turn comes and
        // through the running fixture.
        std::function<QString(CanvasAdd &)> given;
        QString target; // below the test folder
        QString type;
    };
    // In the last row the folder "a" is really created, so "a/./../b.txt" steps through an
    // existing folder and comes out as "b.txt" in the test folder. The link row expects the name
    // of the file behind it, not "notes-link".
    const QList<Row> rows{
        {"plain file", [](CanvasAdd &t) { return t.file("report.pdf"); }, "report.pdf", "FILE"},
        {"folder with a trailing separator", [](CanvasAdd &t) { return t.folder("projects") + "/"; }, "projects",
         "FOLDER"},
        {"symbolic link to a file", [](CanvasAdd &t) { return t.link("notes-link", t.file("notes.txt")); },
         "notes.txt", "FILE"},
        {"dot and dot-dot steps", [](CanvasAdd &t) { return t.folder("a") + "/./../" + QFileInfo(t.file("b.txt")).fileName(); },
         "b.txt", "FILE"},
    };
    for (const Row &row : rows) {
        // The two forms get separate workspaces. In a shared one the second add would be a
        // duplicate of the first, and the batch would return nothing.
        const qint64 single_ws = other_workspace(QStringLiteral("single %1").arg(row.name));
        const qint64 batch_ws = other_workspace(QStringLiteral("batch %1").arg(row.name));
        const QString given = row.given(*this);

        const auto single = m_canvas->outside_items().add_external_item_to_workspace(single_ws, given);
        const QList<DesktopItem> batch = m_canvas->add_external_items_to_workspace(batch_ws, {given});

        ASSERT_TRUE(single.has_value()) << row.name;
        ASSERT_EQ(batch.size(), 1) << row.name;
        // One loop checks both results, so the two forms are held to the same path, name, type and
        // position.
        for (const DesktopItem &item : {*single, batch.constFirst()}) {
            EXPECT_EQ(item.target_path, path(row.target)) << row.name;
            EXPECT_EQ(item.name, row.target) << row.name;
            EXPECT_EQ(item.item_type, row.type) << row.name;
            // Both workspaces were empty, so each form must hand out the first slot, (40, 80).
            EXPECT_EQ(QPoint(int(item.pos_x), int(item.pos_y)), QPoint(40, 80)) << row.name;
        }
    }
}

// ---- duplicates ---------------------------------------------------------

TEST_F(CanvasAdd, AnotherSpellingOfATargetAlreadyThereIsADuplicate)
{
    // "first" is added to an empty workspace and "again" is offered twice after it, once to each
    // form.
    struct Row
    {
        const char *name;
        QString first;
        QString again;
    };
    const QString notes = file(QStringLiteral("notes.txt"));
    const QString docs = folder(QStringLiteral("docs"));
    // Each pair ends at the same file or folder. For example, docs + "/../notes.txt" goes into
    // docs and out again to notes.txt, the target already stored by that row's first add.
    const QList<Row> rows{
        {"the same text", notes, notes},
        {"a trailing separator", docs, docs + "/"},
        {"through a symbolic link", notes, link(QStringLiteral("notes-link"), notes)},
        {"added through a link, given plainly", link(QStringLiteral("docs-link"), docs), docs},
        {"dot-dot steps", notes, docs + "/../notes.txt"},
    };
    for (const Row &row : rows) {
        const qint64 workspace = other_workspace(QString::fromUtf8(row.name));
        // Read back from the engine because the toast must name the workspace that was added to,
        // which is not the shown one.
        const QString ws_name = engine().get_workspace(workspace)->name;
        const auto first = m_canvas->outside_items().add_external_item_to_workspace(workspace, row.first);
        ASSERT_TRUE(first.has_value()) << row.name;
        // Built from the stored name, not from the text given. In the row added through a link,
        // the toast speaks of 'docs' and not of 'docs-link'.
        const QString expected_toast =
            QStringLiteral("Already Exists\n'%1' is already on '%2'.").arg(first->name, ws_name);

        // The single form answers with the item that is there already.
        auto log = std::make_unique<test::CategoryLog>("kestrune.ui.desktop.canvas");
        const auto single = m_canvas->outside_items().add_external_item_to_workspace(workspace, row.again);
        ASSERT_TRUE(single.has_value()) << row.name;
        // The single form returns a value for a new item and for a duplicate alike, so only the id
        // shows that no second row was made.
        EXPECT_EQ(single->id, first->id) << row.name;
        EXPECT_EQ(m_canvas->toasts().text(), expected_toast) << row.name;
        EXPECT_EQ(log->lines(), QStringList(QStringLiteral("info: Item '%1' already exists in workspace %2")
                                                .arg(first->target_path)
                                                .arg(workspace)))
            << row.name;

        // Hidden so that the single form's toast is no longer up when the batch's is read; both
        // have the same text.
        m_canvas->toasts().widget()->hide();
        log.reset(); // one capture at a time: each puts back the handler it found
        log = std::make_unique<test::CategoryLog>("kestrune.ui.desktop.canvas");
        EXPECT_TRUE(m_canvas->add_external_items_to_workspace(workspace, {row.again}).isEmpty()) << row.name;
        EXPECT_EQ(m_canvas->toasts().text(), expected_toast) << row.name;
        // Unlike the single form, the batch reports the duplicate by toast alone and writes no
        // line in this log category.
        EXPECT_EQ(log->lines(), QStringList()) << row.name;
        log.reset();
        // One item after three adds: neither repeated add stored anything.
        EXPECT_EQ(items(workspace).size(), 1) << row.name;
    }
}

TEST_F(CanvasAdd, StoredWebLinksAndRemoteTargetsNeverMakeAPathADuplicate)
{
    const QString notes = file(QStringLiteral("notes.txt"));
    // This web link has exactly the file's path as its target, so only its LINK type keeps it from
    // counting as a duplicate.
    stored(QStringLiteral("LINK"), notes, 40, 80);
    // Shares just the last component with the local file. Its x of 152 is 112 to the right of the
    // first item, so the two do not overlap.
    stored(QStringLiteral("FILE"), QStringLiteral("//server/share/notes.txt"), 152, 80);

    const auto single = m_canvas->outside_items().add_external_item_to_workspace(m_workspace, notes);
    ASSERT_TRUE(single.has_value());
    // The type shows that a new FILE item came back and not the stored LINK with the same target.
    EXPECT_EQ(single->item_type, QStringLiteral("FILE"));
    EXPECT_TRUE(m_canvas->toasts().text().isEmpty());

    // The default workspace now holds a FILE item for notes, which would be a true duplicate, so
    // the batch gets a workspace with the link alone.
    const qint64 other = other_workspace();
    stored(QStringLiteral("LINK"), notes, 40, 80, other);
    EXPECT_EQ(m_canvas->add_external_items_to_workspace(other, {notes}).size(), 1);
    EXPECT_TRUE(m_canvas->toasts().text().isEmpty());
}

// The single form compares paths as the running system does; the batch form
// compares the profile's duplicate keys.
TEST_F(CanvasAdd, LetterCaseCountsAsEachProfileSays)
{
    // The two forms have separate expectations because they differ under the mac profile: the
    // batch finds a duplicate there and the single form adds a second item.
    struct Row
    {
        const char *name;
        PlatformProfile profile;
        bool batch_duplicate;
        bool single_duplicate;
    };
    const QList<Row> rows{
        {"mac", PlatformProfile::mac, true, false},
        {"windows", PlatformProfile::windows, true, true},
        {"linux", PlatformProfile::linux, false, false},
    };
    const QString lower = file(QStringLiteral("case.txt"));
    const QString upper = file(QStringLiteral("CASE.txt"));
    for (const Row &row : rows) {
        // Lives for one pass of the loop, so the stored items and both adds of a row fall under
        // that row's profile.
        const ScopedProfile profile(row.profile);
        const qint64 single_ws = other_workspace(QStringLiteral("single %1").arg(row.name));
        const qint64 batch_ws = other_workspace(QStringLiteral("batch %1").arg(row.name));
        // Stored directly, so the first item is there whatever the profile says, and its id is
        // kept to recognise it below.
        const DesktopItem single_first = stored(QStringLiteral("FILE"), lower, 40, 80, single_ws);
        stored(QStringLiteral("FILE"), lower, 40, 80, batch_ws);

        const auto single = m_canvas->outside_items().add_external_item_to_workspace(single_ws, upper);
        ASSERT_TRUE(single.has_value()) << row.name;
        // An equal id means the stored item was found; a different one means a new item was made.
        // The item count of 1 or 2 on the next line must agree.
        EXPECT_EQ(single->id == single_first.id, row.single_duplicate) << row.name;
        EXPECT_EQ(items(single_ws).size(), row.single_duplicate ? 1 : 2) << row.name;

        const QList<DesktopItem> batch = m_canvas->add_external_items_to_workspace(batch_ws, {upper});
        EXPECT_EQ(batch.isEmpty(), row.batch_duplicate) << row.name;
        EXPECT_EQ(items(batch_ws).size(), row.batch_duplicate ? 1 : 2) << row.name;
    }
}

TEST_F(CanvasAdd, TheSamePathTwiceInOneBatchIsAddedOnceWithoutAToast)
{
    const QString a = file(QStringLiteral("a.txt"));
    const QString b = file(QStringLiteral("b.txt"));

    // The repeat of a is dropped silently, and the result keeps the given order: a, then b. A
    // toast is for items that were on the workspace before the batch.
    const QList<DesktopItem> added = m_canvas->add_external_items_to_workspace(m_workspace, {a, b, a});

    ASSERT_EQ(added.size(), 2);
    EXPECT_EQ(added.at(0).name, QStringLiteral("a.txt"));
    EXPECT_EQ(added.at(1).name, QStringLiteral("b.txt"));
    // Different positions show that the slot given to the first item counts as taken for the
    // second, within the same batch.
    EXPECT_NE(QPoint(int(added.at(0).pos_x), int(added.at(0).pos_y)),
              QPoint(int(added.at(1).pos_x), int(added.at(1).pos_y)));
    EXPECT_EQ(items().size(), 2);
    EXPECT_TRUE(m_canvas->toasts().text().isEmpty());
}

TEST_F(CanvasAdd, ABatchOfOnlyDuplicatesNamesThemOnceAndNeitherReloadsNorSyncs)
{
    struct Row
    {
        const char *name;
        QStringList again;
        QString toast;
    };
    const QString a = file(QStringLiteral("a.txt"));
    const QString b = file(QStringLiteral("b.txt"));
    const QString c = file(QStringLiteral("c.txt"));
    ASSERT_EQ(m_canvas->add_external_items_to_workspace(m_workspace, {a, b, c}).size(), 3);
    // With the watcher not started the timer stays inactive whatever is requested, and the check
    // below that it is inactive would prove nothing.
    m_canvas->changes()._start_target_watcher();
    pump_for(80); // the hand-over the batch asked for

    // A single duplicate is named, while several are only counted, so {a, b, c} gives "3 items are
    // already on" and no names.
    const QList<Row> rows{
        {"one", {a}, already_on(QStringLiteral("a.txt"))},
        {"three", {a, b, c}, QStringLiteral("Already Exists\n3 items are already on '%1'.").arg(m_workspace_name)},
    };
    for (const Row &row : rows) {
        m_canvas->toasts().widget()->hide();
        // Both baselines are taken just before the add, so each row is judged by its own effects
        // only.
        const QList<const void *> icons_before = icon_identities();
        const int syncs_before = syncs();

        EXPECT_TRUE(m_canvas->add_external_items_to_workspace(m_workspace, row.again).isEmpty()) << row.name;

        EXPECT_EQ(m_canvas->toasts().text(), row.toast) << row.name;
        EXPECT_EQ(icon_identities(), icons_before) << row.name;
        // An inactive timer rules out a sync still to come, and the unchanged count below rules
        // out one already made.
        EXPECT_FALSE(m_canvas->changes()._watcher_sync_timer()->isActive()) << row.name;
        EXPECT_EQ(syncs(), syncs_before) << row.name;
    }
    EXPECT_EQ(items().size(), 3);
}

TEST_F(CanvasAdd, NewPathsBesideDuplicatesAreAddedWithoutAToast)
{
    const QString a = file(QStringLiteral("a.txt"));
    ASSERT_TRUE(m_canvas->outside_items().add_external_item_to_workspace(m_workspace, a).has_value());

    // In a mixed batch the result lists only what was added. The duplicate a is left out without a
    // word, as the empty toast text shows.
    const QList<DesktopItem> added =
        m_canvas->add_external_items_to_workspace(m_workspace, {a, file(QStringLiteral("b.txt"))});

    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added.constFirst().name, QStringLiteral("b.txt"));
    EXPECT_TRUE(m_canvas->toasts().text().isEmpty());
}

// ---- what the batch touches ---------------------------------------------

TEST_F(CanvasAdd, AnEmptyBatchReadsNothing)
{
    // Opened after SetUp, so the statements that built the canvas are not in it. An empty batch
    // must not even look up the workspace.
    const test::SqlStatementLog log(*m_db);
    EXPECT_TRUE(m_canvas->add_external_items_to_workspace(m_workspace, {}).isEmpty());
    EXPECT_EQ(log.statements(), QStringList());
    EXPECT_TRUE(m_canvas->toasts().text().isEmpty());
}

// The workspace is read once, the missing fingerprinted items are asked for
// once (never when the caller skips the offer), and all rows go in one
// write block.
TEST_F(CanvasAdd, ABatchReadsTheWorkspaceOnceAndWritesInOneBlock)
{
    struct Row
    {
        const char *name;
        bool skip_dna_check;
        qsizetype missing_item_reads;
    };
    // The same twenty paths serve both rows. They are new each time because every row has its own
    // workspace.
    QStringList paths;
    for (int i = 0; i < 20; ++i)
        paths << file(QStringLiteral("f%1.txt").arg(i));
    for (const Row &row : {Row{"with the relink offer", false, 1}, Row{"offer skipped", true, 0}}) {
        const qint64 other = other_workspace(QString::fromUtf8(row.name));
        stored(QStringLiteral("FILE"), file(QStringLiteral("there.txt")), 40, 80, other);

        // Opened after the setup writes, and anew for each row, so the counts below belong to one
        // batch call alone.
        const test::SqlStatementLog log(*m_db);
        EXPECT_EQ(m_canvas->add_external_items_to_workspace(other, paths, row.skip_dna_check).size(), 20) << row.name;

        const std::string statements = log.statements().join(QLatin1Char('\n')).toStdString();
        // The counts match on the text of the SQL, so rewording these queries in the engine means
        // changing the patterns here too.
        EXPECT_EQ(log.count(QStringLiteral("FROM workspace_desktop_items WHERE workspace_id")), 1) << statements;
        EXPECT_EQ(log.count(QStringLiteral("FROM workspace_desktop_items WHERE dna IS NOT NULL")),
                  row.missing_item_reads)
            << statements;
        // Twenty items in one write block; a block for each item would give 20.
        EXPECT_EQ(log.write_blocks(), 1) << statements;
    }
}

// ---- workspaces not shown -------------------------------------------------

TEST_F(CanvasAdd, AWorkspaceNotShownGetsFreeSlotsOfItsOwnAndNoReload)
{
    const qint64 other = other_workspace();
    stored(QStringLiteral("FILE"), file(QStringLiteral("there.txt")), 40, 80, other);
    // Taken on the shown workspace only: the other workspace still has it free.
    stored(QStringLiteral("FILE"), file(QStringLiteral("shown.txt")), 40, 196);
    // stored() does not tell the canvas, so the icons are loaded here to give the identity check
    // something to compare.
    m_canvas->load_workspace_icons();
    m_canvas->changes()._start_target_watcher();
    pump_for(20);
    const QList<const void *> icons_before = icon_identities();
    // Without any icon, the before and after lists would both be empty and equal, and the check
    // for no reload would pass for nothing.
    ASSERT_FALSE(icons_before.isEmpty());

    const auto single =
        m_canvas->outside_items().add_external_item_to_workspace(other, file(QStringLiteral("one.txt")));
    const QList<DesktopItem> batch = m_canvas->add_external_items_to_workspace(
        other, {file(QStringLiteral("two.txt")), file(QStringLiteral("three.txt"))});

    ASSERT_TRUE(single.has_value());
    ASSERT_EQ(batch.size(), 2);
    // Slots go down the column in steps of 116: 80 is taken by there.txt, so the single add gets
    // 196 and the batch goes on with 312 and 428. The item at 196 on the shown workspace does not
    // count.
    EXPECT_EQ(QPoint(int(single->pos_x), int(single->pos_y)), QPoint(40, 196));
    EXPECT_EQ(QPoint(int(batch.at(0).pos_x), int(batch.at(0).pos_y)), QPoint(40, 312));
    EXPECT_EQ(QPoint(int(batch.at(1).pos_x), int(batch.at(1).pos_y)), QPoint(40, 428));
    EXPECT_EQ(icon_identities(), icons_before);
    EXPECT_EQ(items().size(), 1);
    // The new targets are still handed to target sync once.
    EXPECT_TRUE(m_canvas->changes()._watcher_sync_timer()->isActive());
    // Taken while the timer is still running. The single add and the batch together must then
    // bring the count up by exactly one.
    const int syncs_before = syncs();
    pump_for(120);
    EXPECT_EQ(syncs(), syncs_before + 1);
}

TEST_F(CanvasAdd, TheShownWorkspaceReloadsOncePerAdd)
{
    m_canvas->changes()._start_target_watcher();
    pump_for(20);
    struct Row
    {
        const char *name;
        std::function<void(CanvasAdd &)> add;
        // The forms reach target sync by different ways. The single add's reload hands over at
        // once and leaves nothing waiting, so 1 and false; the batch only arms the timer, so 0 and
        // true.
        int syncs_inside;  // hand-overs made by the reload itself
        bool sync_pending; // one asked for after it
    };
    const QList<Row> rows{
        {"single",
         [](CanvasAdd &t) {
             t.m_canvas->outside_items().add_external_item_to_workspace(t.m_workspace, t.file("one.txt"));
         },
         1, false},
        {"batch",
         [](CanvasAdd &t) {
             t.m_canvas->add_external_items_to_workspace(t.m_workspace, {t.file("two.txt"), t.file("three.txt")});
         },
         0, true},
    };
    for (const Row &row : rows) {
        const qsizetype icons_before = icon_identities().size();
        const int syncs_before = syncs();
        row.add(*this);
        EXPECT_GT(icon_identities().size(), icons_before) << row.name;
        EXPECT_EQ(syncs(), syncs_before + row.syncs_inside) << row.name;
        EXPECT_EQ(m_canvas->changes()._watcher_sync_timer()->isActive(), row.sync_pending) << row.name;
        // Lets a pending sync run out, so that it cannot fall into the next row's count.
        pump_for(100);
    }
}

// ---- refused paths ----------------------------------------------------------

// A path that names another machine is refused before anything resolves or
// stats it. The "//" spelling of the test folder exists when resolved as a
// local path, so a form that touched it would add it.
TEST_F(CanvasAdd, PathsOnAnotherMachineAreRefusedUntouched)
{
    file(QStringLiteral("remote.txt"));
    // The first entry puts a slash before an absolute path, giving "//" and then the rest of the
    // test folder's path. The other three name a server by backslashes, by an smb address and by a
    // file address with a host.
    const QStringList remote{
        QLatin1Char('/') + path(QStringLiteral("remote.txt")),
        QStringLiteral("\\\\server\\share\\remote.txt"),
        QStringLiteral("smb://server/share/remote.txt"),
        QStringLiteral("file://server/share/remote.txt"),
    };
    // Guards the test itself: if this spelling did not lead to the real file, the add would fail
    // for want of a file and say nothing about the refusal.
    ASSERT_TRUE(QFileInfo::exists(remote.constFirst()));
    for (const QString &given : remote) {
        EXPECT_FALSE(m_canvas->outside_items().add_external_item_to_workspace(m_workspace, given).has_value())
            << given.toStdString();
        EXPECT_TRUE(m_canvas->add_external_items_to_workspace(m_workspace, {given}).isEmpty()) << given.toStdString();
    }
    EXPECT_TRUE(items().isEmpty());
    EXPECT_TRUE(m_canvas->toasts().text().isEmpty());
}

TEST_F(CanvasAdd, APathThatCannotBeAddedStopsOnlyItself)
{
    // Two links that point at each other, so following loop-a never reaches a file. The first is
    // made while its target does not exist yet.
    QFile::link(path(QStringLiteral("loop-b")), path(QStringLiteral("loop-a")));
    QFile::link(path(QStringLiteral("loop-a")), path(QStringLiteral("loop-b")));
    // A QString keeps its length, so the null character stays inside the path instead of ending it
    // at "a".
    const QString with_nul = path(QStringLiteral("a")) + QChar(0) + QStringLiteral("b");
    const QString missing = path(QStringLiteral("missing.txt"));
    const QString good = file(QStringLiteral("good.txt"));

    // The good path stands last, behind a missing file, a null character, a link loop and an empty
    // string. A batch that gave up at any of them would lose it.
    const QList<DesktopItem> added = m_canvas->add_external_items_to_workspace(
        m_workspace, {missing, with_nul, path(QStringLiteral("loop-a")), QString(), good});
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added.constFirst().target_path, good);

    // The single form leaves a malformed path to its caller and says
    // nothing of a missing one.
    EXPECT_FALSE(m_canvas->outside_items().add_external_item_to_workspace(m_workspace, missing).has_value());
    // The batch above skipped this very path, while the single form throws, so a caller of the
    // single form must be ready for the exception.
    EXPECT_THROW(m_canvas->outside_items().add_external_item_to_workspace(m_workspace, with_nul),
                 std::invalid_argument);
    EXPECT_EQ(items().size(), 1);
    EXPECT_TRUE(m_canvas->toasts().text().isEmpty());
}

// ---- the coalesced hand-over to target sync -----------------------------

TEST_F(CanvasAdd, WatcherSyncWaitsForTheWatcherToStart)
{
    // Building a canvas does not start the watcher, and the rest of the test depends on that.
    ASSERT_FALSE(m_canvas->changes()._watcher_started());
    m_canvas->outside_items()._schedule_watcher_sync();
    EXPECT_FALSE(m_canvas->changes()._watcher_sync_timer()->isActive());
    // The request that comes with a batch add is held back like the direct one, yet the item
    // itself is still added.
    ASSERT_EQ(m_canvas->add_external_items_to_workspace(m_workspace, {file(QStringLiteral("a.txt"))}).size(), 1);
    EXPECT_FALSE(m_canvas->changes()._watcher_sync_timer()->isActive());
}

TEST_F(CanvasAdd, ANegativeDelaySyncsAtOnce)
{
    m_canvas->changes()._start_target_watcher();
    const int syncs_before = syncs();
    // A delay below zero is taken as zero. The timer is therefore active but cannot fire until
    // events run, which is why it is checked before pump_for.
    m_canvas->outside_items()._schedule_watcher_sync(-250);
    EXPECT_TRUE(m_canvas->changes()._watcher_sync_timer()->isActive());
    EXPECT_EQ(m_canvas->changes()._watcher_sync_timer()->interval(), 0);
    pump_for(30);
    EXPECT_EQ(syncs(), syncs_before + 1);
}

TEST_F(CanvasAdd, ABurstOfRequestsEndsInOneSyncAfterTheLast)
{
    m_canvas->changes()._start_target_watcher();
    pump_for(20);
    const int syncs_before = syncs();
    QElapsedTimer since_last;
    // Stays at -1 if the timer never fires, which then fails the lower bound at the end.
    qint64 synced_after = -1;
    QObject::connect(m_canvas->changes()._watcher_sync_timer(), &QTimer::timeout, m_canvas.get(),
                     [&] { synced_after = since_last.elapsed(); });

    // The pauses put the last request at least 40 ms after the first. If a new request did not
    // restart the timer, the sync would come too soon after the last one and miss the lower bound.
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            pump_for(20);
        m_canvas->outside_items()._schedule_watcher_sync();
        // Restarted with every request, so the time read in the timeout handler runs from the last
        // of the three.
        since_last.start();
    }
    // No request of the burst has been served yet; the single sync must come from the longer wait
    // that follows.
    EXPECT_EQ(syncs(), syncs_before);
    pump_for(200);

    EXPECT_EQ(syncs(), syncs_before + 1);
    EXPECT_GE(synced_after, 55);  // a coarse timer may fire 5 % early
    EXPECT_LT(synced_after, 150);
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
