// Arming the Save-As watch after an entry was opened: which canvas is asked
// (up the launching view's parents first, else among the top-level windows
// the one on the engine's own database, else the first shown, else the
// last), and for which workspace. Stand-in canvases record the call.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "ui/desktop/save_as_arming.h"

#include "support/doubles/recording_icon_host.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using test::RecordingIconHost;
using ui::desktop::arm_virtual_folder_save_as_watch;

namespace {

class SaveAsArming : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The recorded calls hold this path as plain text, so links in it are resolved first;
        // otherwise the same folder could be spelled in two ways and the comparison would fail.
        dir = QFileInfo(test::makeTempDir(QStringLiteral("arming"))).canonicalFilePath();
        db = std::make_shared<core::DatabaseManager>(dir + QStringLiteral("/kestrune.db"));
        engine = std::make_unique<core::VirtualEngine>(db);
        other_db = std::make_shared<core::DatabaseManager>(dir + QStringLiteral("/other.db"));
        const qint64 ws = *engine->create_workspace(QStringLiteral("Drafts")).id;
        folder_id = *engine->create_virtual_folder(ws, QStringLiteral("Papers")).id;
        folder_ws = ws;
        document = dir + QStringLiteral("/Report.docx");
        test::writeFile(document, "report");
    }

    // The watch call a canvas received, in the stand-in's notation.
    QString watch(qint64 workspace, qint64 folder) const
    {
        // The workspace comes before the file name and the folder after it: watch(7, 4711) ends in
        // ";7;Report.docx;4711)".
        return QStringLiteral("watch_source_folder_for_save_as(%1;%2;Report.docx;%3)").arg(dir).arg(workspace).arg(folder);
    }

    QString dir;
    std::shared_ptr<core::DatabaseManager> db;
    std::shared_ptr<core::DatabaseManager> other_db;
    std::unique_ptr<core::VirtualEngine> engine;
    qint64 folder_id = 0;
    qint64 folder_ws = 0;
    QString document;
};

TEST_F(SaveAsArming, TheLaunchingViewsOwnCanvasComesFirst)
{
    // This canvas is hidden and on the other database, while same_db is shown and on the engine's,
    // so only the parent chain can make this one win.
    RecordingIconHost own(other_db);
    RecordingIconHost same_db(db);
    same_db.show();
    // A canvas-like view inside the canvas is not itself asked.
    RecordingIconHost inner(db, &own);
    QWidget view(&inner);

    // The search starts above the widget passed in: from view the nearest canvas is inner, from
    // inner it is own. One call each shows that the walk stops at the first canvas found.
    arm_virtual_folder_save_as_watch(&view, engine.get(), folder_id, document);
    arm_virtual_folder_save_as_watch(&inner, engine.get(), folder_id, document);

    EXPECT_EQ(inner.calls, QStringList{watch(folder_ws, folder_id)});
    EXPECT_EQ(own.calls, QStringList{watch(folder_ws, folder_id)});
    EXPECT_TRUE(same_db.calls.isEmpty());
}

TEST_F(SaveAsArming, AmongTopLevelCanvasesTheEnginesOwnDatabaseWinsOverBeingShown)
{
    RecordingIconHost shown_elsewhere(other_db);
    shown_elsewhere.show();
    // Being hidden, it can win only through its database, which must be the very object the engine
    // holds.
    RecordingIconHost hidden_own(db);
    // An equal database is not the same one.
    RecordingIconHost same_file(std::make_shared<core::DatabaseManager>(dir + QStringLiteral("/kestrune.db")));
    same_file.show();
    QWidget lone;

    arm_virtual_folder_save_as_watch(&lone, engine.get(), folder_id, document);

    EXPECT_EQ(hidden_own.calls, QStringList{watch(folder_ws, folder_id)});
    EXPECT_TRUE(shown_elsewhere.calls.isEmpty());
    EXPECT_TRUE(same_file.calls.isEmpty());
}

TEST_F(SaveAsArming, WithoutTheEnginesDatabaseTheShownCanvasElseTheLastIsTaken)
{
    QWidget lone;
    {
        // The hidden canvas is built first, so simply taking the earliest one would fail here.
        // Both go at the end of the block, which leaves only_hidden as the sole candidate for the
        // second call.
        RecordingIconHost hidden(other_db);
        RecordingIconHost shown(other_db);
        shown.show();
        arm_virtual_folder_save_as_watch(&lone, engine.get(), folder_id, document);
        EXPECT_EQ(shown.calls.size(), 1);
        EXPECT_TRUE(hidden.calls.isEmpty());
    }
    RecordingIconHost only_hidden(other_db);
    arm_virtual_folder_save_as_watch(&lone, engine.get(), folder_id, document);
    EXPECT_EQ(only_hidden.calls.size(), 1);
}

TEST_F(SaveAsArming, WithoutAnyCanvasNothingHappens)
{
    QWidget lone;
    arm_virtual_folder_save_as_watch(&lone, engine.get(), folder_id, document);
    // A missing view and a missing engine are accepted too; the test passes by returning from both
    // calls.
    arm_virtual_folder_save_as_watch(nullptr, nullptr, folder_id, document);
    SUCCEED();
}

TEST_F(SaveAsArming, TheWorkspaceIsTheFoldersElseTheShownOneElseTheFirst)
{
    RecordingIconHost canvas(db);
    QWidget view(&canvas);

    arm_virtual_folder_save_as_watch(&view, engine.get(), folder_id, document);
    // The fixture made no folder 4711, so the lookup by folder gives nothing and the canvas's
    // workspace 7 is used. Once that id is empty as well, the call falls back to workspace 1.
    canvas.workspace.id = 7;
    arm_virtual_folder_save_as_watch(&view, engine.get(), 4711, document);
    canvas.workspace.id = std::nullopt;
    arm_virtual_folder_save_as_watch(&view, engine.get(), 4711, document);

    EXPECT_EQ(canvas.calls, (QStringList{watch(folder_ws, folder_id), watch(7, 4711), watch(1, 4711)}));
}

TEST_F(SaveAsArming, ADocumentOnAnotherMachineIsNeverWatched)
{
    RecordingIconHost canvas(db);
    QWidget view(&canvas);
    // Everything else here would lead to a call, as the first test shows, so only the path can
    // prevent it. Both slash styles of a network path must be recognised.
    for (const QString &remote : {QStringLiteral("//server/share/Report.docx"),
                                  QStringLiteral("\\\\server\\share\\Report.docx")})
        arm_virtual_folder_save_as_watch(&view, engine.get(), folder_id, remote);
    EXPECT_TRUE(canvas.calls.isEmpty());
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
