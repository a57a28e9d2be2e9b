// The offline send-to-workspace: the fixed grid and the write into a real
// database file.

#include "app/offline_send.h"

#include "base/config.h"
#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "base/profile.h"

#include "app/channel_test_helpers.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

using namespace kestrune;
using app::GridPosition;

namespace {

// The sending code gets only the path of the database file, while the checks read through
// `engine`. An item seen there has therefore been written to the file under test.
struct Fixture
{
    // Reading the workspace id needs a new database to hold at least one workspace already, since
    // first() must not be called on an empty list.
    Fixture()
        : db_path(test::makeTempDir("db") + "/kestrune.db")
        , db(std::make_shared<core::DatabaseManager>(db_path))
        , engine(db)
        , workspace_id(*engine.list_workspaces().first().id)
        , files(test::makeTempDir("files"))
    {
    }

    // Gives back what the call printed and leaves its result in `added`, so one send can be
    // checked for both. gtest allows one stdout capture at a time, so the capture ends before this
    // returns.
    std::string send(qint64 workspace, const QString &path)
    {
        testing::internal::CaptureStdout();
        added = app::send_to_workspace_offline(workspace, path, db_path);
        return testing::internal::GetCapturedStdout();
    }

    // Members are initialised in the order they are declared here: the path, the manager on it,
    // the engine on that, then the id read through the engine. Moving one up would use a member
    // before it is built.
    QString db_path;
    std::shared_ptr<core::DatabaseManager> db;
    core::VirtualEngine engine;
    qint64 workspace_id;
    QString files;
    // Holds the result of the latest send only; each call overwrites it.
    bool added = false;
};

} // namespace

TEST(OfflineGrid, FirstFreeSlotDownTheColumns)
{
    // The eight slots of the first column run from y = 80 to 80 + 96 * 7 = 752. With all of them
    // taken, the search has to move right to x = 130.
    QList<GridPosition> full_column;
    for (int row = 0; row < 8; ++row)
        full_column.append({40, 80 + 96 * row});
    struct Row
    {
        const char *name;
        QList<GridPosition> occupied;
        GridPosition expected;
    };
    // An item blocks a slot only when it is less than 40 pixels away both across and down. {79,
    // 119} is 39 off {40, 80} each way and blocks it; {80, 80} is 40 off across and does not. {1,
    // 41} shows that the distance counts to the left and upwards too.
    const QList<Row> rows{
        {"empty workspace", {}, {40, 80}},
        {"two taken", {{40, 80}, {40, 176}}, {40, 272}},
        {"39 pixels away blocks", {{79, 119}}, {40, 176}},
        {"40 pixels across does not block", {{80, 80}}, {40, 80}},
        {"40 pixels down does not block", {{40, 120}}, {40, 80}},
        {"full first column", full_column, {130, 80}},
        {"far away", {{500, 500}}, {40, 80}},
        {"negative neighbour", {{1, 41}}, {40, 176}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(app::find_offline_slot(row.occupied), row.expected);
    }
}

TEST(OfflineSend, AddsTheItemOnTheGridAndSaysSo)
{
    Fixture f;
    test::writeFile(f.files + "/report.pdf", "x");
    // Takes the first slot, so the sent file must land one row down, at 80 + 96 = 176. Its target
    // is never created on disk.
    f.engine.add_desktop_item(f.workspace_id, "FILE", "other", f.files + "/nothing", 40, 80);
    EXPECT_EQ(f.send(f.workspace_id, f.files + "/report.pdf"),
              QStringLiteral("[Kestrune] Added 'report.pdf' to workspace %1 in database.\n").arg(f.workspace_id).toStdString());
    const QList<core::DesktopItem> items = f.engine.get_desktop_items(f.workspace_id);
    // Stops the test here on a wrong count, before last() is used on the list.
    ASSERT_EQ(items.size(), 2);
    const core::DesktopItem &added = items.last();
    EXPECT_EQ(added.name, "report.pdf");
    EXPECT_EQ(added.item_type, "FILE");
    EXPECT_EQ(added.target_path, QFileInfo(f.files + "/report.pdf").canonicalFilePath());
    EXPECT_EQ(added.pos_x, 40);
    EXPECT_EQ(added.pos_y, 176);
}

TEST(OfflineSend, ItemTypeFollowsTheTarget)
{
    Fixture f;
    QDir(f.files).mkpath("Folder");
    QDir(f.files).mkpath("Tool.app");
    test::writeFile(f.files + "/plain.txt", "x");
    // Folder and Tool.app are both plain empty directories; only the ending of the name makes the
    // second an APP. The ending stays in the item's name.
    const QList<std::pair<QString, QString>> rows{{"Folder", "FOLDER"}, {"Tool.app", "APP"}, {"plain.txt", "FILE"}};
    for (const auto &[name, type] : rows) {
        SCOPED_TRACE(name.toStdString());
        f.send(f.workspace_id, f.files + "/" + name);
        EXPECT_TRUE(f.added);
        const core::DesktopItem added = f.engine.get_desktop_items(f.workspace_id).last();
        EXPECT_EQ(added.name, name);
        EXPECT_EQ(added.item_type, type);
    }
}

// A launcher of the Linux desktop sent while the program is closed is the
// program its entry names, as the running program adds it; elsewhere it is
// a plain file.
TEST(OfflineSend, ALauncherIsTheProgramItsEntryNames)
{
    const test::ScopedEnv locale("LC_ALL", QByteArray("C"));
    for (const platform::PlatformProfile profile : {platform::PlatformProfile::linux, platform::PlatformProfile::mac}) {
        // Set before the fixture is built and undone after it is gone, so the whole pass runs
        // under one profile.
        const platform::ScopedProfile scoped(profile);
        Fixture f;
        const QString launcher = f.files + "/org.example.Editor.desktop";
        // Exec holds a command line, so "true" is the program of that name and not a yes/no value.
        test::writeFile(launcher, "[Desktop Entry]\nType=Application\nName=Text Editor\nExec=true\n");
        const bool on_linux = profile == platform::PlatformProfile::linux;
        EXPECT_EQ(f.send(f.workspace_id, launcher),
                  QStringLiteral("[Kestrune] Added '%1' to workspace %2 in database.\n")
                      .arg(on_linux ? QStringLiteral("Text Editor") : QStringLiteral("org.example.Editor.desktop"))
                      .arg(f.workspace_id)
                      .toStdString());
        const core::DesktopItem added = f.engine.get_desktop_items(f.workspace_id).last();
        EXPECT_EQ(added.item_type, on_linux ? "APP" : "FILE");
        EXPECT_EQ(added.name, on_linux ? "Text Editor" : "org.example.Editor.desktop");
        // Under both profiles the target is the launcher file itself, not the command it runs.
        EXPECT_EQ(added.target_path, QFileInfo(launcher).canonicalFilePath());
    }
}

TEST(OfflineSend, RefusalsSayWhyAndWriteNothing)
{
    Fixture f;
    test::writeFile(f.files + "/a.txt", "x");
    QFile::link(f.files + "/a.txt", f.files + "/link-to-a");
    // This first send must succeed: the two "already in workspace" rows below depend on it.
    f.send(f.workspace_id, f.files + "/a.txt");
    ASSERT_TRUE(f.added);
    const QString resolved = QFileInfo(f.files + "/a.txt").canonicalFilePath();
    struct Row
    {
        const char *name;
        qint64 workspace;
        QString path;
        QString out;
    };
    // The duplicate messages quote the resolved path, so the link is reported under the name of
    // the file it leads to. The other refusals quote the path as it was given.
    const QList<Row> rows{
        {"the same file again", f.workspace_id, f.files + "/a.txt",
         QStringLiteral("'%1' is already in workspace %2.").arg(resolved).arg(f.workspace_id)},
        {"a link to it", f.workspace_id, f.files + "/link-to-a",
         QStringLiteral("'%1' is already in workspace %2.").arg(resolved).arg(f.workspace_id)},
        {"a missing file", f.workspace_id, f.files + "/missing.txt",
         QStringLiteral("'%1/missing.txt' does not exist; nothing was added.").arg(f.files)},
        {"a network path", f.workspace_id, "//server/share/a.txt",
         QStringLiteral("Network paths are not accepted: '//server/share/a.txt'")},
        {"a workspace that does not exist", 987654, f.files + "/a.txt",
         QStringLiteral("Workspace 987654 does not exist; '%1/a.txt' was not added.").arg(f.files)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(f.send(row.workspace, row.path), "[Kestrune] " + row.out.toStdString() + "\n");
        EXPECT_FALSE(f.added);
    }
    // The one item is from the first send. The unknown workspace is checked as well, so that no
    // row is left behind under an id without a workspace.
    EXPECT_EQ(f.engine.get_desktop_items(f.workspace_id).size(), 1);
    EXPECT_TRUE(f.engine.get_desktop_items(987654).isEmpty());
}

TEST(OfflineSend, RelativePathIsTakenFromTheCurrentFolder)
{
    Fixture f;
    test::writeFile(f.files + "/rel.txt", "x");
    const QString previous = QDir::currentPath();
    QDir::setCurrent(f.files);
    f.send(f.workspace_id, "rel.txt");
    // The current folder belongs to the whole process. It is put back before the assertions,
    // because a failing ASSERT leaves the test at once and later tests would run in the wrong
    // folder.
    QDir::setCurrent(previous);
    const auto items = f.engine.get_desktop_items(f.workspace_id);
    ASSERT_FALSE(items.isEmpty());
    EXPECT_EQ(items.last().target_path, QFileInfo(f.files + "/rel.txt").canonicalFilePath());
}

TEST(OfflineSend, ADatabaseFailureIsReportedNotThrown)
{
    Fixture f;
    test::writeFile(f.files + "/a.txt", "x");
    // A folder where the database file should be: opening it fails.
    const QString blocked = test::makeTempDir("blocked");
    testing::internal::CaptureStdout();
    // Called directly, since the fixture's send() always passes its own database. The workspace id
    // and the file are valid, which leaves the database path as the cause of the failure.
    const bool added = app::send_to_workspace_offline(f.workspace_id, f.files + "/a.txt", blocked);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(added);
    // rfind from position 0 matches only at the start of the text. The rest is the error's own
    // wording and is not fixed here.
    EXPECT_EQ(out.rfind("[Kestrune] Failed to save item to database: ", 0), 0u) << out;
}

TEST(OfflineSend, CreatesTheDefaultDatabaseWhenThereIsNone)
{
    const QString file = test::makeTempDir("files") + "/first.txt";
    test::writeFile(file, "x");
    // Another test in this process may have left a default database, and then nothing would show
    // that the send creates one.
    test::remove_default_database();
    ASSERT_FALSE(QFileInfo::exists(config::get_default_db_path()));
    testing::internal::CaptureStdout();
    {
        // The default workspaces get ids from 1 in a new database.
        app::send_to_workspace_offline(1, file);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "[Kestrune] Added 'first.txt' to workspace 1 in database.\n");
    // Opened only after the send, because a manager on a new path sets up a database itself, as
    // the fixture relies on.
    auto db = std::make_shared<core::DatabaseManager>(config::get_default_db_path());
    EXPECT_EQ(core::VirtualEngine(db).get_desktop_items(1).size(), 1);
}
