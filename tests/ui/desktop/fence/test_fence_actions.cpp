// What a fence does for its tiles and its add menu, against a real database
// and real files: removing, renaming, relinking and launching entries, and
// the five add flows, each through scripted prompts or a stand-in for the
// user at the dialog.

#include "core/sync/watcher.h"
#include "core/web/web_icons.h"
#include "platform/native/process_launcher.h"
#include "support/doubles/fixed_canvas_screen.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/screens.h"
#include "support/event_wait.h"
#include "base/profile.h"
#include "support/prompts/prompt_script.h"
#include "support/prompts/silent_prompts.h"
#include "support/qt_printers.h"
#include "support/shots.h"
#include "ui/dialogs/add/add_web_folder_dialog.h"
#include "ui/dialogs/add/installed_apps_dialog.h"
#include "ui/modal_runner.h"
#include "ui/dialogs/index/search_add_dialog.h"
#include "ui/import_trust.h"
#include "ui/styles/palette.h"
#include "lone_fence_stage.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <functional>
#include <ostream>
#include <stdexcept>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using ui::PromptAnswer;
using ui::PromptKind;
using ui::desktop::DesktopFenceWidget;
using ui::desktop::FenceItemTile;

namespace {

class FenceActions : public test::LoneFenceStage
{
protected:
    void SetUp() override
    {
        // The base goes first, since it makes the database and the engine. The favicon switch
        // belongs to the whole process, so its present value is kept for TearDown.
        LoneFenceStage::SetUp();
        // Website entries would otherwise send their favicon requests out.
        m_favicons_were_on = core::is_favicon_fetching_enabled();
        core::set_favicon_fetching_enabled(false);
    }

    void TearDown() override
    {
        // The fence is deleted while fetching is still off; then the switch goes back to what
        // SetUp found, so that later tests in the process are not affected.
        LoneFenceStage::TearDown();
        core::set_favicon_fetching_enabled(m_favicons_were_on);
    }

    DesktopFenceWidget *build_with(const QStringList &targets)
    {
        DesktopFenceWidget *built = build(QPoint(200, 300), targets);
        // Attached after the links are made and the fence is built, so the count starts at zero
        // for the action under test. A case that calls build() directly leaves this pointer null.
        changed = std::make_unique<QSignalSpy>(built, &DesktopFenceWidget::items_changed);
        return built;
    }

    // Asks the engine rather than the fence, so it shows what is stored even if the tiles are
    // stale. The target has to match the stored path exactly, letter case included.
    std::optional<core::FileRecord> entry(const QString &target) const
    {
        for (const core::FileRecord &record : engine->get_files_in_virtual_folder(*folder.id)) {
            if (record.original_path == target)
                return record;
        }
        return std::nullopt;
    }

    // Gives 0 when the folder holds no such target.
    qint64 id_of(const QString &target) const { return entry(target) ? entry(target)->id.value_or(0) : 0; }

    // items_changed was emitted exactly once, for this fence's folder.
    void expect_one_change() const
    {
        // The assertion guards the at(0) below. It leaves this helper and not the calling test,
        // which goes on with its own checks.
        ASSERT_EQ(changed->count(), 1);
        EXPECT_EQ(changed->at(0).at(0).toLongLong(), *folder.id);
    }

    // Held by the fixture and not by the fence, so the count can still be read after the fence has
    // been deleted.
    std::unique_ptr<QSignalSpy> changed;
    bool m_favicons_were_on = true;
};

// ------------------------------------------------------------ remove

TEST_F(FenceActions, RemoveUnlinksTheEntryReloadsAndReportsOnce)
{
    const QString keep = file(QStringLiteral("keep.txt"));
    const QString drop = file(QStringLiteral("drop.txt"));
    build_with({keep, drop});
    ASSERT_EQ(fence->tiles().size(), 2);

    // Removal goes by the id of the link, not by the path, which is why the file on disk is no
    // part of it.
    fence->_remove_item(id_of(drop));

    EXPECT_EQ(entry_targets(), QStringList{keep});
    EXPECT_EQ(fence->entry_names(), QStringList{QStringLiteral("keep.txt")});
    EXPECT_EQ(fence->count_badge()->text(), QStringLiteral("1"));
    expect_one_change();
    EXPECT_TRUE(QFile::exists(drop)) << "the file itself stays";
}

TEST_F(FenceActions, RemoveFromTheTilesOwnSignalLeavesTheTileAliveUntilLater)
{
    const QString only = file(QStringLiteral("only.txt"));
    build_with({only});
    // Clears itself when the tile is destroyed, which lets the test tell a tile that was retired
    // from one that was deleted.
    const QPointer<FenceItemTile> tile = fence->tiles().constFirst();

    // Emitted from the tile as a user's click would do, so the removal and the reload run while
    // the tile's own signal is still on the stack. Deleting the tile there would return into a
    // destroyed object.
    Q_EMIT tile->remove_requested(tile->file_id());

    EXPECT_TRUE(entry_targets().isEmpty());
    ASSERT_TRUE(tile) << "retired, not deleted under its own signal";
    // Deferred deletions wait for an event loop, and none has run since the signal; this runs them
    // on the spot.
    test::flush_deferred_deletes();
    EXPECT_FALSE(tile);
    // The removed entry was the last one, so the reload has to put the empty label in place of the
    // grid.
    EXPECT_NE(fence->empty_label(), nullptr);
}

TEST_F(FenceActions, RemovingALinkTheFolderDoesNotHoldLeavesTheTilesAlone)
{
    const QString keep = file(QStringLiteral("keep.txt"));
    build_with({keep});
    // Compared by address further down: a reload would make a new tile, even for the same entry.
    const QPointer<FenceItemTile> tile = fence->tiles().constFirst();
    test::PromptScript script;

    // An id that no entry in this folder has. The fence must neither reload nor announce nor
    // complain.
    fence->_remove_item(987654);

    EXPECT_EQ(fence->tiles().constFirst(), tile.data()) << "not rebuilt";
    EXPECT_EQ(changed->count(), 0);
    EXPECT_TRUE(script->asked().isEmpty());
}

// ------------------------------------------------------------ rename

struct RenameRow
{
    const char *name;
    bool web;
    // The cancelled row carries an empty text rather than nothing, because its prompt does appear.
    // Only the file row holds nothing.
    std::optional<QString> typed;  // nothing: no prompt expected
    bool cancel;
    // Left empty where the name must stay as it was; the check then compares with the name read
    // before the call.
    QString stored;  // the name afterwards
    bool reported;
};

void PrintTo(const RenameRow &row, std::ostream *os)
{
    *os << row.name;
}

class RenameEntry : public FenceActions, public ::testing::WithParamInterface<RenameRow>
{
};

TEST_P(RenameEntry, OnlyAWebLinkIsRenamedToTheTrimmedText)
{
    const RenameRow &row = GetParam();
    const QString target = row.web ? QStringLiteral("https://example.org/docs") : file(QStringLiteral("Plan.txt"));
    build_with({target});
    // Read back from the engine, which names a fresh link by itself, so the row need not spell
    // that name out.
    const QString before = entry(target)->filename;

    test::PromptScript script;
    // The answer is queued before the call, as _rename_item() waits for it. For the file row
    // nothing is queued and the call has to return without asking.
    if (row.typed)
        script->expect(PromptKind::Text, row.cancel ? PromptAnswer::cancel() : PromptAnswer::enter(*row.typed));
    fence->_rename_item(id_of(target), before);

    if (row.typed) {
        ASSERT_EQ(script->asked().size(), 1);
        EXPECT_EQ(script->asked().at(0).title, QStringLiteral("Rename Website Shortcut"));
        EXPECT_EQ(script->asked().at(0).text, QStringLiteral("Enter new name:"));
        EXPECT_EQ(script->asked().at(0).initial, before);
    }
    EXPECT_EQ(entry(target)->filename, row.stored.isEmpty() ? before : row.stored);
    EXPECT_EQ(changed->count(), row.reported ? 1 : 0);
    if (row.reported) {
        EXPECT_EQ(fence->entry_names(), QStringList{row.stored});
    }
}

// "  Team Docs  " is stored as "Team Docs". Three spaces trim down to nothing, so that row is
// asked but neither stored nor announced, just like the cancelled one.
INSTANTIATE_TEST_SUITE_P(
    Rows, RenameEntry,
    ::testing::Values(RenameRow{"web_link_trimmed", true, QStringLiteral("  Team Docs  "), false,
                                QStringLiteral("Team Docs"), true},
                      RenameRow{"web_link_blank", true, QStringLiteral("   "), false, QString(), false},
                      RenameRow{"web_link_cancelled", true, QString(), true, QString(), false},
                      RenameRow{"file_is_never_asked", false, std::nullopt, false, QString(), false}),
    [](const ::testing::TestParamInfo<RenameRow> &info) { return std::string(info.param.name); });

TEST_F(FenceActions, RenameOfAnIdTheFenceDoesNotHoldAsksNothing)
{
    // A web link is the kind that may be renamed, so the silence below is owed to the unknown id
    // alone.
    build_with({QStringLiteral("https://example.org/docs")});
    test::PromptScript script;
    fence->_rename_item(987654, QStringLiteral("Other"));
    EXPECT_TRUE(script->asked().isEmpty());
    EXPECT_EQ(changed->count(), 0);
}

TEST_F(FenceActions, ANameThatLooksLikeMarkupIsPrefilledAsWritten)
{
    build_with({QStringLiteral("https://example.org/docs")});
    const QString markup = QStringLiteral("<b>Docs</b>");
    test::PromptScript script;
    script->expect(PromptKind::Text, PromptAnswer::enter(markup));
    // The name passed in is the prompt's initial text. What ends up stored is the scripted answer,
    // here with its angle brackets.
    fence->_rename_item(id_of(QStringLiteral("https://example.org/docs")), QStringLiteral("Docs"));
    EXPECT_EQ(fence->tiles().constFirst()->name(), markup);
    // The caption shows the characters themselves (cut into lines), never markup.
    EXPECT_EQ(QString(fence->tiles().constFirst()->caption_text()).remove(QLatin1Char('\n')), markup);
}

// ------------------------------------------------------------ relink

class RelinkEntry : public FenceActions
{
protected:
    // A linked file that has since moved to Moved/<name>.
    void moved_away(const QString &name)
    {
        // Content goes in before the file is linked, because the relink later compares the picked
        // file with the stored fingerprint. The move keeps the bytes, so the two agree.
        old_path = file(name, "the same content for both places");
        build_with({old_path});
        new_path = QDir(dir).filePath(QStringLiteral("Moved/") + name);
        // QFile::rename() does not create folders, so the destination has to exist first.
        QDir().mkpath(QFileInfo(new_path).absolutePath());
        ASSERT_TRUE(QFile::rename(old_path, new_path));
    }

    QString old_path;
    QString new_path;
};

TEST_F(RelinkEntry, APickRetargetsTheEntryResolvesItsHistoryAndReloads)
{
    moved_away(QStringLiteral("report.txt"));
    test::PromptScript script;
    // Two prompts are queued in the order in which they come: the picker, then the question about
    // the match.
    script->expect(PromptKind::OpenFile, PromptAnswer::choose({new_path}));
    // The stored fingerprint goes with the question: the same content is a
    // match, named by the entry's own name.
    script->expect(PromptKind::Question, PromptAnswer::press(QMessageBox::Yes));

    // The entry is named by its old path, which is what the fence still stores although the file
    // has moved.
    fence->_relink_item(old_path, QStringLiteral("txt"));

    EXPECT_EQ(entry_targets(), QStringList{new_path});
    // The tile is checked as well as the record: without the reload it would keep offering the old
    // path.
    EXPECT_EQ(fence->tiles().constFirst()->target_path(), new_path);
    expect_one_change();
    ASSERT_EQ(script->asked().size(), 2);
    EXPECT_EQ(script->asked().at(0).initial, dir) << "the picker starts where the target was";
    EXPECT_EQ(script->asked().at(1).title, QStringLiteral("Match Found"));
    EXPECT_TRUE(script->asked().at(1).text.contains(QStringLiteral("report.txt")));
}

TEST_F(RelinkEntry, AnUntrustedMarkFollowsTheTargetToItsNewPlace)
{
    moved_away(QStringLiteral("tool.sh"));
    // The mark is a JSON list of paths. It is written by hand here with the old path as its one
    // item.
    db->set_setting(QString::fromLatin1(ui::IMPORTED_UNTRUSTED_TARGETS_KEY),
                    QStringLiteral("[\"%1\"]").arg(old_path));
    test::PromptScript script;
    script->expect(PromptKind::OpenFile, PromptAnswer::choose({new_path}));
    script->expect(PromptKind::Question, PromptAnswer::press(QMessageBox::Yes));

    fence->_relink_item(old_path, QStringLiteral("sh"));

    // If the mark stayed on the old path, a relink would be enough to rid an imported program of
    // its warning at launch.
    const QString marks =
        db->get_setting(QString::fromLatin1(ui::IMPORTED_UNTRUSTED_TARGETS_KEY)).value_or(QString());
    EXPECT_TRUE(marks.contains(new_path)) << marks.toStdString();
    // With the quotes around it the search matches a whole item of the list and not a part of a
    // longer path.
    EXPECT_FALSE(marks.contains(QStringLiteral("\"") + old_path + QStringLiteral("\""))) << marks.toStdString();
}

TEST_F(RelinkEntry, ExactlyTheOldPathsOpenHistoryIsSettled)
{
    moved_away(QStringLiteral("report.txt"));
    const QString other = QDir(dir).filePath(QStringLiteral("other.txt"));
    // Records a "missing" event with the two ends of a move; the cases differ in which end, if
    // either, is the old path.
    const auto record = [this](const QString &from, const QString &to) {
        return engine->record_file_change_event(QStringLiteral("missing"), from, to, QString(), QString(), {}, {},
                                                nullptr, false);
    };
    // The old path stands once as the source and once as the destination, and the third event does
    // not mention it. The first two must be settled and the third left open.
    const qint64 from_old = record(old_path, QString());
    const qint64 to_old = record(other, old_path);
    const qint64 elsewhere = record(other, QString());
    test::PromptScript script;
    script->expect(PromptKind::OpenFile, PromptAnswer::choose({new_path}));
    script->expect(PromptKind::Question, PromptAnswer::press(QMessageBox::Yes));

    fence->_relink_item(old_path, QStringLiteral("txt"));

    // The pair holds resolved first and read second; relinking has to set both.
    QHash<qint64, std::pair<bool, bool>> state;
    for (const core::FileChangeEvent &event : engine->list_file_change_events())
        state.insert(*event.id, {event.is_resolved, event.is_read});
    EXPECT_EQ(state.value(from_old), std::pair(true, true));
    EXPECT_EQ(state.value(to_old), std::pair(true, true));
    EXPECT_EQ(state.value(elsewhere), std::pair(false, false));
}

TEST_F(RelinkEntry, APathTheFenceDoesNotHoldIsStillAskedForAndAnnounced)
{
    build_with({file(QStringLiteral("kept.txt"))});
    // Neither linked nor created on disk, so the fence has no entry to take a fingerprint from.
    const QString unknown = QDir(dir).filePath(QStringLiteral("unknown.txt"));
    const QString picked = file(QStringLiteral("picked.txt"));
    test::PromptScript script;
    // No stored fingerprint: no confirmation box follows the picker.
    script->expect(PromptKind::OpenFile, PromptAnswer::choose({picked}));

    fence->_relink_item(unknown);

    // The announcement follows from the completed pick and not from an entry having matched.
    expect_one_change();
}

struct PickerRow
{
    const char *name;
    // Passed on to _relink_item() as it stands, so the rows can vary its letter case.
    const char *extension;
    PromptKind picker;
};

void PrintTo(const PickerRow &row, std::ostream *os)
{
    *os << row.name;
}

class RelinkPicker : public RelinkEntry, public ::testing::WithParamInterface<PickerRow>
{
};

TEST_P(RelinkPicker, TheKindOfPickerFollowsTheExtensionAndACancelChangesNothing)
{
    moved_away(QStringLiteral("notes.txt"));
    test::PromptScript script;
    // Naming the expected kind is the real check here: the cancel then shows that opening a picker
    // changes nothing by itself.
    script->expect(GetParam().picker, PromptAnswer::cancel());

    fence->_relink_item(old_path, QString::fromLatin1(GetParam().extension));

    EXPECT_EQ(entry_targets(), QStringList{old_path});
    EXPECT_EQ(changed->count(), 0);
}

// The word "folder" is recognised in any letter case and leads to the folder picker. The other
// rows, the one without an extension included, get the file picker.
INSTANTIATE_TEST_SUITE_P(Rows, RelinkPicker,
                         ::testing::Values(PickerRow{"folder", "folder", PromptKind::ExistingFolder},
                                           PickerRow{"folder_upper_case", "FOLDER", PromptKind::ExistingFolder},
                                           PickerRow{"folder_mixed_case", "Folder", PromptKind::ExistingFolder},
                                           PickerRow{"file", "txt", PromptKind::OpenFile},
                                           PickerRow{"no_extension", "", PromptKind::OpenFile}),
                         [](const ::testing::TestParamInfo<PickerRow> &info) { return std::string(info.param.name); });

TEST_F(RelinkEntry, APlaceOnAnotherMachineIsNeitherPickedFromNorStored)
{
    moved_away(QStringLiteral("deck.txt"));
    test::PromptScript script;
    // Here the network path is the target to be replaced. The call must stop before a picker is
    // opened on it.
    fence->_relink_item(QStringLiteral("//server/share/deck.txt"), QStringLiteral("txt"));
    EXPECT_TRUE(script->asked().isEmpty());

    // Now the network path is what the user picks. The picker does open, but its answer must be
    // thrown away with the entry left at its old path.
    script->expect(PromptKind::OpenFile, PromptAnswer::choose({QStringLiteral("//server/share/deck.txt")}));
    fence->_relink_item(old_path, QStringLiteral("txt"));
    EXPECT_EQ(entry_targets(), QStringList{old_path});
    EXPECT_EQ(changed->count(), 0);
}

// ------------------------------------------------------------ launch

TEST_F(FenceActions, LaunchOpensWebAddressesAndPresentFilesThroughThePlatform)
{
    const QString doc = file(QStringLiteral("doc.txt"));
    build_with({doc, QStringLiteral("https://example.org/a")});
    test::PromptScript script;

    // Launching goes by target and needs no entry id. The web address is opened as it stands,
    // while the file has to be found on disk first.
    fence->_launch_item(QStringLiteral("https://example.org/a"));
    fence->_launch_item(doc);

    EXPECT_EQ(win.opened, (QStringList{QStringLiteral("https://example.org/a"), doc}));
    EXPECT_TRUE(script->asked().isEmpty());
    EXPECT_EQ(changed->count(), 0);
}

TEST_F(FenceActions, LaunchRefusesAPlaceOnAnotherMachineBeforeLookingAtIt)
{
    build_with({});
    // Three spellings of a place on another host: forward slashes, backslashes, and a file URL
    // that names a host. Each has to be recognised from the text alone, since looking for the file
    // would already contact that machine.
    const QStringList remote{QStringLiteral("//server/share/doc.txt"), QStringLiteral("\\\\server\\share\\a"),
                             QStringLiteral("file://server/share/b.txt")};
    test::PromptScript script;
    for (const QString &path : remote) {
        // Queued afresh for each path, because the launch waits for its own warning box.
        script->expect(PromptKind::Warning);
        fence->_launch_item(path);
    }
    EXPECT_TRUE(win.opened.isEmpty());
    // Guards the three at(i) calls in the loop below.
    ASSERT_EQ(script->asked().size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(script->asked().at(i).title, QStringLiteral("Blocked Network Path")) << "not the missing-item box";
        EXPECT_EQ(test::shown_in_message_box(script->asked().at(i).text),
                  QStringLiteral("Network/UNC paths are blocked for security:\n") + remote.at(i));
    }
}

struct TrustRow
{
    const char *name;
    // The button the user presses in the warning box.
    QMessageBox::StandardButton answer;
    bool opened;
};

void PrintTo(const TrustRow &row, std::ostream *os)
{
    *os << row.name;
}

class LaunchUntrusted : public FenceActions, public ::testing::WithParamInterface<TrustRow>
{
};

TEST_P(LaunchUntrusted, AnImportedProgramRunsOnlyWhenTheUserAgrees)
{
    const QString tool = file(QStringLiteral("setup.sh"), "#!/bin/sh\n");
    build_with({tool});
    // The mark has to equal the stored target, so the same string is used for the link, the mark
    // and the launch.
    db->set_setting(QString::fromLatin1(ui::IMPORTED_UNTRUSTED_TARGETS_KEY), QStringLiteral("[\"%1\"]").arg(tool));
    test::PromptScript script;
    script->expect(PromptKind::Warning, PromptAnswer::press(GetParam().answer));

    fence->_launch_item(tool);

    // Refusing must leave the platform untouched; agreeing opens the program once.
    EXPECT_EQ(win.opened, GetParam().opened ? QStringList{tool} : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(Rows, LaunchUntrusted,
                         ::testing::Values(TrustRow{"declined", QMessageBox::No, false},
                                           TrustRow{"agreed", QMessageBox::Yes, true}),
                         [](const ::testing::TestParamInfo<TrustRow> &info) { return std::string(info.param.name); });

class LaunchMissing : public RelinkEntry
{
protected:
    // The choices offered by the first prompt. An empty list when nothing was asked makes a size
    // check fail plainly instead of reading past the end.
    QStringList choices() { return script->asked().isEmpty() ? QStringList{} : script->asked().at(0).choices; }

    test::PromptScript script;
};

TEST_F(LaunchMissing, CancelledTheBoxChangesNothing)
{
    // The entry still names the old path, where there is no file any more; that is what brings up
    // the box.
    moved_away(QStringLiteral("gone.txt"));
    script->expect(PromptKind::Choice, PromptAnswer::cancel());

    fence->_launch_item(old_path);

    ASSERT_EQ(script->asked().size(), 1);
    EXPECT_EQ(script->asked().at(0).title, QStringLiteral("Item Missing"));
    EXPECT_EQ(script->asked().at(0).text, QStringLiteral("gone.txt can't be found on disk:\n\n") + old_path);
    // Both choices are there because the fence holds the entry.
    EXPECT_EQ(choices().size(), 2) << "locate and remove";
    EXPECT_TRUE(win.opened.isEmpty());
    EXPECT_EQ(entry_targets(), QStringList{old_path});
    EXPECT_EQ(changed->count(), 0);
}

TEST_F(LaunchMissing, LocateRelinksTheEntry)
{
    moved_away(QStringLiteral("gone.txt"));
    // Choice 0 is to locate the file. It leads into the same picker and match question as a direct
    // relink, so those two answers are queued behind it.
    script->expect(PromptKind::Choice, PromptAnswer::pick(0));
    script->expect(PromptKind::OpenFile, PromptAnswer::choose({new_path}));
    script->expect(PromptKind::Question, PromptAnswer::press(QMessageBox::Yes));

    fence->_launch_item(old_path);

    EXPECT_EQ(entry_targets(), QStringList{new_path});
    EXPECT_TRUE(win.opened.isEmpty()) << "relinked, not opened";
    expect_one_change();
}

TEST_F(LaunchMissing, RemoveTakesTheEntryOutOfTheFence)
{
    moved_away(QStringLiteral("gone.txt"));
    // Choice 1 is to remove the entry, which needs no further question.
    script->expect(PromptKind::Choice, PromptAnswer::pick(1));

    fence->_launch_item(old_path);

    EXPECT_TRUE(entry_targets().isEmpty());
    expect_one_change();
}

// With no entry under that path there is nothing to take out of the fence, so the removal is not
// offered.
TEST_F(LaunchMissing, ATargetTheFenceDoesNotHoldIsOfferedOnlyTheRelink)
{
    build_with({});
    script->expect(PromptKind::Choice, PromptAnswer::cancel());
    fence->_launch_item(QDir(dir).filePath(QStringLiteral("never-there.txt")));
    EXPECT_EQ(choices().size(), 1);
}

// ------------------------------------------------------------ launch on the canvas

class LaunchOnCanvas : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ui::desktop::set_canvas_screens(std::make_shared<test::FixedCanvasScreen>(QSize(1920, 1080)));
        platform::native::set_process_launcher_api(m_launcher);
        m_dir = QFileInfo(test::makeTempDir(QStringLiteral("fence-launch"))).canonicalFilePath();
        m_db = std::make_shared<core::DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        // Lives only for this method. It writes the folder, its fence state and the desktop item
        // to the database, and the canvas reads them from there.
        core::VirtualEngine engine(m_db);
        m_workspace = *engine.get_active_workspace().id;
        const core::VirtualFolder made = engine.create_virtual_folder(m_workspace, QStringLiteral("Work"));
        m_folder_id = *made.id;
        // Has to be stored before the canvas is built, which makes its fence from this state.
        engine.set_virtual_folder_fence_state(m_folder_id, true, 360, 270);
        engine.add_desktop_item(m_workspace, QStringLiteral("VIRTUAL_FOLDER"), made.name,
                                QStringLiteral("virtual://%1").arg(m_folder_id), 400, 200);
        m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
        m_canvas->show();
        // Stops here if the canvas made no fence; constFirst() on an empty list would be
        // undefined.
        ASSERT_EQ(m_canvas->_fence_widgets().size(), 1);
        m_fence = m_canvas->_fence_widgets().constFirst();
    }

    void TearDown() override
    {
        m_canvas.reset();
        platform::native::set_process_launcher_api(nullptr);
        ui::desktop::set_canvas_screens(nullptr);
    }

    // Shared with the platform layer, which starts programs through it, while the tests read the
    // recorded starts from here.
    std::shared_ptr<platform::native::StandInProcessLauncher> m_launcher =
        std::make_shared<platform::native::StandInProcessLauncher>();
    QString m_dir;
    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<ui::desktop::KestruneCanvas> m_canvas;
    // The canvas owns the fence; this pointer turns null by itself when the canvas is reset.
    QPointer<DesktopFenceWidget> m_fence;
    qint64 m_workspace = 0;
    qint64 m_folder_id = 0;
};

TEST_F(LaunchOnCanvas, AnOpenedDocumentsFolderIsWatchedForThisFolder)
{
    const QString document = m_dir + QStringLiteral("/report.txt");
    test::writeFile(document, "report");

    m_fence->_launch_item(document);

    // Guards the access to the first start below.
    ASSERT_EQ(m_launcher->starts().size(), 1);
    EXPECT_EQ(m_launcher->starts()[0].arguments, QStringList{document});
    ASSERT_NE(m_canvas->changes().save_as_monitor(), nullptr);
    // The watch carries the document's folder, the workspace, the file's name and the id of this
    // fence's folder, so that a copy saved next to the document can be traced back to the fence it
    // was opened from.
    EXPECT_EQ(m_canvas->changes().save_as_monitor()->watches(),
              (QList<core::SaveAsWatch>{{m_dir, m_workspace, QStringLiteral("report.txt"), m_folder_id}}));
}

TEST_F(LaunchOnCanvas, AProgramIsOpenedButNotWatched)
{
    const QString tool = m_dir + QStringLiteral("/tool.command");
    test::writeFile(tool, "#!/bin/sh\n");

    m_fence->_launch_item(tool);

    EXPECT_EQ(m_launcher->starts().size(), 1);
    // The monitor has to exist, so that the empty list below means the program was passed over and
    // not that nothing was there to watch.
    ASSERT_NE(m_canvas->changes().save_as_monitor(), nullptr);
    EXPECT_TRUE(m_canvas->changes().save_as_monitor()->watches().isEmpty());
}

// ------------------------------------------------------------ linking

TEST_F(FenceActions, LinkPathsLinksEveryLocalTargetAndReportsOnce)
{
    build_with({});
    const QString a = file(QStringLiteral("a.txt"));
    const QString b = file(QStringLiteral("b.txt"));

    // Four paths go in and two are linked: the network path and the blank one are skipped without
    // ending the batch. The order of the rest is kept, and the whole batch is announced once.
    fence->_link_paths({a, QStringLiteral("//server/share/c.txt"), QStringLiteral("   "), b});

    EXPECT_EQ(entry_targets(), (QStringList{a, b}));
    EXPECT_EQ(fence->tiles().size(), 2);
    expect_one_change();
}

TEST_F(FenceActions, LinkPathsThatLinkNothingReportNothing)
{
    build_with({});
    // First an empty list, then one whose single path is refused. Neither may reload or announce.
    fence->_link_paths({});
    fence->_link_paths({QStringLiteral("//server/share/c.txt")});
    EXPECT_EQ(changed->count(), 0);
    EXPECT_NE(fence->empty_label(), nullptr);
}

TEST_F(FenceActions, LinkPathsSkipsAVanishedPathAndKeepsOneEntryPerFile)
{
    const QString held = file(QStringLiteral("held.txt"));
    build_with({held});
    const QString a = file(QStringLiteral("a.txt"));
    const QString b = file(QStringLiteral("b.txt"));

    // The path that is gone stands between two good ones, so the result shows that the loop
    // carries on after a failure.
    fence->_link_paths({a, QDir(dir).filePath(QStringLiteral("vanished.txt")), b});
    EXPECT_EQ(entry_targets(), (QStringList{held, a, b}));
    expect_one_change();

    // Already held: the engine reports the entry it has, so the fence
    // still reloads and announces, with no second tile.
    fence->_link_paths({held});
    EXPECT_EQ(fence->tiles().size(), 3);
    // One announcement for the first batch and one for the repeated path.
    EXPECT_EQ(changed->count(), 2);
}

TEST_F(FenceActions, TheExistingTargetsHoldTheResolvedAndTheStoredFormFoldedNamesToo)
{
    // Mixed case in folder and file name, so that the folding to lower case shows in both sets.
    const QString real = file(QStringLiteral("Real/Alpha.TXT"));
    // A link stored as such (the engine keeps ".app" paths unresolved):
    // pickers must know it by both its own path and where it leads.
    const QString bundle = QDir(dir).filePath(QStringLiteral("Editor.app"));
    // The link leads to the folder Real, so resolving it gives a path quite different from its
    // own.
    ASSERT_TRUE(QFile::link(QFileInfo(real).absolutePath(), bundle));
    build_with({real, bundle, QStringLiteral("https://Example.org/Docs")});
    // Taken from the engine, as the stored form of an address may differ from the one typed.
    const QString web = entry_targets().at(2);
    // Renamed behind the fence's back, straight through the engine. The fence still holds its
    // earlier records, hence the reload before the sets are collected.
    ASSERT_TRUE(engine->rename_virtual_folder_item(id_of(web), QStringLiteral("  Team DOCS ")));
    fence->reload_items();

    const auto [targets, names] = fence->_collect_existing_targets_and_names();

    // Three links give four targets, because the bundle counts twice: by its own path and by the
    // folder it leads to. A picker that knew only one of them would offer the same thing again.
    EXPECT_EQ(targets, (QSet<QString>{real.toLower(), bundle.toLower(), QFileInfo(real).absolutePath().toLower(),
                                      web.toLower()}));
    // Names are folded as well, and the spaces around "  Team DOCS " are gone.
    EXPECT_EQ(names, (QSet<QString>{QStringLiteral("alpha.txt"), entry(bundle)->filename.toLower(),
                                    QStringLiteral("team docs")}));
}

TEST_F(FenceActions, AMissingTargetIsKnownByItsPathFolded)
{
    const QString gone = file(QStringLiteral("Gone.txt"));
    build_with({gone});
    // Deleted after linking, so the path can no longer be resolved and has to be used as stored,
    // only folded.
    QFile::remove(gone);
    const auto [targets, names] = fence->_collect_existing_targets_and_names();
    EXPECT_EQ(targets, QSet<QString>{gone.toLower()});
}

// ------------------------------------------------------------ the add menu

// Stands in for the user at the add menu: records what it shows and where,
// whether the header was held meanwhile, picks an entry and closes it.
class AddMenuHand
{
public:
    // `shot`: the name of a picture of the open menu, for people to look at.
    AddMenuHand(DesktopFenceWidget *fence, QString pick, QString shot = QString())
        : m_fence(fence)
        , m_pick(std::move(pick))
        , m_shot(std::move(shot))
    {
        // The call that opens the menu does not return while the menu is up. A timer keeps firing
        // inside the menu's own event loop, so the hand can act from there.
        m_poll.setInterval(5);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { act(); });
        m_poll.start();
    }

    QStringList texts;
    QPoint shown_at;
    // Read while the menu is open; once the call has returned the header has been let go.
    bool header_held = false;
    QString parent_class;

private:
    void act()
    {
        // Null until a popup is open, in which case the timer simply tries again.
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // Stopped first: processing events for the picture below could otherwise fire the timer
        // again and run the whole act twice.
        m_poll.stop();
        shown_at = menu->pos();
        header_held = m_fence && m_fence->header_popup_open();
        parent_class = menu->parent() == m_fence ? QStringLiteral("fence") : QStringLiteral("other");
        // The loop goes on after the trigger, so the list of texts is complete whichever entry was
        // picked.
        for (QAction *action : menu->actions()) {
            texts << action->text();
            if (action->text() == m_pick)
                action->trigger();
        }
        if (!m_shot.isEmpty()) {
            // The first entry is highlighted and the pending events are run, so that the picture
            // shows the menu painted in that state.
            menu->setActiveAction(menu->actions().constFirst());
            QCoreApplication::processEvents();
            test::save_shot(menu->grab().toImage(), m_shot);
        }
        // Ends the menu's event loop. Without it the call under test would wait for ever.
        menu->close();
    }

    // Guarded, because some cases let the fence go while a menu or dialog is open.
    QPointer<DesktopFenceWidget> m_fence;
    QString m_pick;
    QString m_shot;
    QTimer m_poll;
};

// The order counts twice: it is compared with the menu as shown, and AddRow::entry is an index
// into it.
const QStringList kAddEntries{QStringLiteral("📄 Add File(s)..."), QStringLiteral("📁 Add Folder..."),
                              QStringLiteral("🚀 Add App / Shortcut..."), QStringLiteral("🌐 Add Website..."),
                              QStringLiteral("🔍 Search PC...")};

TEST_F(FenceActions, TheAddMenuOffersFiveEntriesBelowTheButtonWhileHoldingTheHeader)
{
    build_with({});
    fence->set_header_actions_visible(true);
    // The attribute is set by hand, so the result does not depend on where the real pointer
    // happens to be.
    fence->setAttribute(Qt::WA_UnderMouse, false);
    AddMenuHand hand(fence, QString());

    // Returns after the hand has closed the menu, so its notes can be read straight away.
    QTest::mouseClick(fence->btn_add(), Qt::LeftButton);

    EXPECT_EQ(hand.texts, kAddEntries);
    EXPECT_EQ(hand.parent_class, QStringLiteral("fence"));
    EXPECT_TRUE(hand.header_held);
    // The menu's top left corner lies four pixels below the button's bottom left corner, in global
    // coordinates.
    EXPECT_EQ(hand.shown_at, fence->btn_add()->mapToGlobal(QPoint(0, fence->btn_add()->height() + 4)));
    // Letting the header go is not enough with the pointer elsewhere: the hide timer has to start
    // too, or the actions would stay in view with no leave event to come.
    EXPECT_FALSE(fence->header_popup_open());
    ASSERT_TRUE(fence->hover_hide_timer()->isActive()) << "the pointer is elsewhere";
    EXPECT_EQ(fence->hover_hide_timer()->interval(), 120);
    EXPECT_EQ(changed->count(), 0);
}

TEST_F(FenceActions, TheAddMenuClosedOverTheFenceLeavesTheActionsShown)
{
    build_with({});
    fence->set_header_actions_visible(true);
    // The opposite case: with the pointer over the fence the actions stay, and hiding is left to
    // the next time it leaves.
    fence->setAttribute(Qt::WA_UnderMouse, true);
    AddMenuHand hand(fence, QString());
    fence->_show_add_menu();
    EXPECT_FALSE(fence->header_popup_open());
    EXPECT_FALSE(fence->hover_hide_timer()->isActive());
}

// One add flow through its menu entry: what the user answers, and what the
// fence holds afterwards (targets and names in grid order).
struct AddRow
{
    const char *name;
    int entry;  // index into kAddEntries
    bool cancel;
};

void PrintTo(const AddRow &row, std::ostream *os)
{
    *os << row.name;
}

class AddFlow : public FenceActions, public ::testing::WithParamInterface<AddRow>
{
protected:
    // Sets up the user's answers; gives the targets the fence should hold.
    QStringList answer(int entry, bool cancel)
    {
        switch (entry) {
        case 0: {
            // The files are made in the cancelled case too, so an empty fence afterwards is owed
            // to the cancel and not to missing files.
            const QString a = file(QStringLiteral("a.txt"));
            const QString b = file(QStringLiteral("b.txt"));
            script->expect(PromptKind::OpenFiles, cancel ? PromptAnswer::cancel() : PromptAnswer::choose({a, b}));
            return {a, b};
        }
        case 1: {
            const QString folder_path = QDir(dir).filePath(QStringLiteral("Photos"));
            QDir().mkpath(folder_path);
            script->expect(PromptKind::ExistingFolder,
                           cancel ? PromptAnswer::cancel() : PromptAnswer::choose({folder_path}));
            return {folder_path};
        }
        case 2: {
            const QString app = file(QStringLiteral("editor.desktop"), "[Desktop Entry]\nName=Editor\n");
            win.applications = {{QStringLiteral("Editor"), app}};
            // Runs in place of the dialog's own event loop. The list of applications is captured
            // by value, since the lambda is called only after this method has returned.
            runner = std::make_unique<ui::dialogs::ScopedModalRunner>([cancel, listed = win.applications](QDialog &dialog) {
                auto *apps = qobject_cast<ui::dialogs::InstalledAppsDialog *>(&dialog);
                EXPECT_NE(apps, nullptr);
                // The picker lists through its own platform object.
                if (apps)
                    apps->set_applications(listed);
                if (apps && !cancel)
                    apps->add_rows({0});
                // Rejected even when a row was added: this dialog hands over its picks while it is
                // open, so the way it closes must not undo them.
                return int(QDialog::Rejected);
            });
            return {app};
        }
        case 3:
            runner = std::make_unique<ui::dialogs::ScopedModalRunner>([cancel](QDialog &dialog) {
                auto *web = qobject_cast<ui::dialogs::AddWebFolderDialog *>(&dialog);
                EXPECT_NE(web, nullptr);
                // A failed cast or a cancel ends the dialog before anything is typed.
                if (!web || cancel)
                    return int(QDialog::Rejected);
                web->name_edit()->setText(QStringLiteral("Team Docs"));
                web->address_edit()->setText(QStringLiteral("example.org/docs"));
                web->accept();
                // The dialog's own result is returned rather than a fixed Accepted, so an address
                // it turned down would show up as a rejection.
                return web->result();
            });
            return {QStringLiteral("https://example.org/docs")};
        default: {
            const QString notes = file(QStringLiteral("notes.md"));
            runner = std::make_unique<ui::dialogs::ScopedModalRunner>([cancel, notes](QDialog &dialog) {
                auto *search = qobject_cast<ui::dialogs::SearchAndAddDialog *>(&dialog);
                EXPECT_NE(search, nullptr);
                // As with the applications, the results are linked while the dialog is open, and
                // closing it then counts for nothing.
                if (search && !cancel)
                    search->add_results({{QStringLiteral("My Notes"), notes, QStringLiteral("FILE")}});
                return int(QDialog::Rejected);
            });
            return {notes};
        }
        }
    }

    test::PromptScript script;
    // A member, because it has to stay installed after answer() returns until the click has run
    // the flow.
    std::unique_ptr<ui::dialogs::ScopedModalRunner> runner;
};

TEST_P(AddFlow, LinksWhatTheUserChoseOrNothingOnCancel)
{
    const AddRow &row = GetParam();
    build_with({});
    // Answers are set up ahead of the click, which runs the menu and the chosen flow in one go.
    const QStringList expected = answer(row.entry, row.cancel);
    fence->set_header_actions_visible(true);
    AddMenuHand hand(fence, kAddEntries.at(row.entry));

    QTest::mouseClick(fence->btn_add(), Qt::LeftButton);

    ASSERT_TRUE(fence);
    EXPECT_FALSE(fence->header_popup_open());
    if (row.entry == 0) {
        ASSERT_EQ(script->asked().size(), 1);
        EXPECT_EQ(script->asked().at(0).title, QStringLiteral("Select File(s) or Shortcuts to Add to Fence"));
        EXPECT_EQ(script->asked().at(0).filter, QStringLiteral("All Files (*)"));
        EXPECT_EQ(script->asked().at(0).initial, QDir::homePath());
        EXPECT_TRUE(script->asked().at(0).keep_links);
    } else if (row.entry == 1) {
        ASSERT_EQ(script->asked().size(), 1);
        EXPECT_EQ(script->asked().at(0).title, QStringLiteral("Select Folder to Add to Fence"));
    }
    // The cancelled rows still return the targets they would have added, so these are left out of
    // the comparison and the fence must be empty.
    if (row.cancel) {
        EXPECT_TRUE(entry_targets().isEmpty());
        EXPECT_EQ(changed->count(), 0);
        EXPECT_TRUE(fence->tiles().isEmpty());
        return;
    }
    EXPECT_EQ(entry_targets(), expected);
    EXPECT_EQ(fence->tiles().size(), expected.size());
    expect_one_change();
}

INSTANTIATE_TEST_SUITE_P(Rows, AddFlow,
                         ::testing::Values(AddRow{"files", 0, false}, AddRow{"files_cancelled", 0, true},
                                           AddRow{"folder", 1, false}, AddRow{"folder_cancelled", 1, true},
                                           AddRow{"app", 2, false}, AddRow{"app_closed_unused", 2, true},
                                           AddRow{"website", 3, false}, AddRow{"website_cancelled", 3, true},
                                           AddRow{"search", 4, false}, AddRow{"search_closed_unused", 4, true}),
                         [](const ::testing::TestParamInfo<AddRow> &info) { return std::string(info.param.name); });

// The add-files picker offers every file: "*.*" would leave out the files
// without a dot in their names, common on Linux (a Makefile, a script).
TEST_F(FenceActions, TheFilePickerOffersFilesWithoutADotUnderLinux)
{
    struct Row
    {
        const char *name;
        platform::PlatformProfile profile;
        QString filter;
        // Whether a file with no dot in its name passes the filter.
        bool offers_makefile;
    };
    const Row rows[] = {
        {"linux", platform::PlatformProfile::linux, QStringLiteral("All Files (*)"), true},
        {"mac", platform::PlatformProfile::mac, QStringLiteral("All Files (*.*)"), false},
        {"windows", platform::PlatformProfile::windows, QStringLiteral("All Files (*.*)"), false},
    };
    build_with({});
    test::PromptScript script;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Lasts for one turn of the loop, so each row begins from the real profile again.
        const platform::ScopedProfile profile(row.profile);
        // The script keeps its prompts from the earlier rows, so the new one is found by comparing
        // counts and reading the last.
        const qsizetype before = script->asked().size();
        script->expect(PromptKind::OpenFiles, PromptAnswer::cancel());
        fence->_add_files();
        ASSERT_EQ(script->asked().size(), before + 1);
        const QString filter = script->asked().back().filter;
        EXPECT_EQ(filter, row.filter);
        // "Makefile" passes "*" but not "*.*", which asks for a dot; "notes.txt" passes both.
        EXPECT_EQ(test::name_filter_offers(filter, QStringLiteral("Makefile")), row.offers_makefile);
        EXPECT_TRUE(test::name_filter_offers(filter, QStringLiteral("notes.txt")));
    }
    EXPECT_TRUE(entry_targets().isEmpty());
}

TEST_F(FenceActions, PickedAppsKeepTheirNamesSearchResultsTakeTheEnginesOwn)
{
    build_with({});
    const QString app = file(QStringLiteral("editor.desktop"), "[Desktop Entry]\nName=Editor\n");
    const QString notes = file(QStringLiteral("notes.md"));
    // The two handlers differ in whose name wins. The application keeps the "Text Editor" it was
    // listed under, while the search result's "My Notes" gives way to the file name notes.md.
    fence->_on_apps_selected({{QStringLiteral("Text Editor"), app}});
    fence->_on_search_items_added({{QStringLiteral("My Notes"), notes, QStringLiteral("FILE")}});
    EXPECT_EQ(entry(app)->filename, QStringLiteral("Text Editor"));
    EXPECT_EQ(entry(notes)->filename, QStringLiteral("notes.md"));
    EXPECT_EQ(changed->count(), 2) << "one announcement per emission";
}

TEST_F(FenceActions, TheAppPickerMarksWhatTheFenceHoldsAndHandsItNotOver)
{
    const QString app = file(QStringLiteral("editor.desktop"), "[Desktop Entry]\nName=Editor\n");
    build_with({app});
    win.applications = {{QStringLiteral("Editor"), app}};
    // Starts at -1, so the 0 expected below shows that the dialog ran and refused the row, not
    // that it was never reached.
    int handed = -1;
    const ui::dialogs::ScopedModalRunner runner([&handed, this](QDialog &dialog) {
        auto *apps = qobject_cast<ui::dialogs::InstalledAppsDialog *>(&dialog);
        EXPECT_NE(apps, nullptr);
        if (apps)
            apps->set_applications(win.applications);
        if (apps)
            handed = apps->add_rows({0});
        return int(QDialog::Rejected);
    });
    fence->_add_apps();
    EXPECT_EQ(handed, 0);
    EXPECT_EQ(changed->count(), 0);
}

TEST_F(FenceActions, AWebsiteWithoutAnAddressIsNotLinked)
{
    build_with({});
    // Accepts with the fields untouched, as if the user had confirmed an unfilled form. The fence
    // itself has to notice that there is no address.
    const ui::dialogs::ScopedModalRunner runner([](QDialog &) { return int(QDialog::Accepted); });
    fence->_add_website();
    EXPECT_TRUE(entry_targets().isEmpty());
    EXPECT_EQ(changed->count(), 0);
}

TEST_F(FenceActions, AWebsiteTheEngineRefusesIsNotLinked)
{
    build_with({});
    const ui::dialogs::ScopedModalRunner runner([](QDialog &dialog) {
        auto *web = qobject_cast<ui::dialogs::AddWebFolderDialog *>(&dialog);
        EXPECT_NE(web, nullptr);
        if (!web)
            return int(QDialog::Rejected);
        // The dialog takes an ftp address; the engine does not.
        web->address_edit()->setText(QStringLiteral("ftp://example.org/pub"));
        web->accept();
        // Passes on the dialog's acceptance, so the address does reach the engine and it is the
        // engine's refusal that is tested.
        return web->result();
    });
    fence->_add_website();
    EXPECT_TRUE(entry_targets().isEmpty());
    EXPECT_EQ(changed->count(), 0);
}

// Notes whether the fence still holds its header while a picker is open.
class HeaderWitness final : public test::SilentPrompts
{
public:
    QPointer<DesktopFenceWidget> fence;
    // Unset until the picker is opened, which tells a flow that never ran from one that ran with
    // the header already released.
    std::optional<bool> held;
    QStringList open_files(QWidget *, const QString &, const QString &, const QString &, bool) override
    {
        held = fence && fence->header_popup_open();
        // An empty list is a cancel, so the flow ends without linking.
        return {};
    }
};

TEST_F(FenceActions, TheHeaderStaysHeldWhileTheChosenFlowsPickerIsOpen)
{
    build_with({});
    fence->set_header_actions_visible(true);
    fence->setAttribute(Qt::WA_UnderMouse, false);
    HeaderWitness witness;
    // Set before the menu is shown: the witness is asked in the middle of _show_add_menu().
    witness.fence = fence;
    const ui::ScopedPrompts scope(witness);
    AddMenuHand hand(fence, kAddEntries.at(0));

    fence->_show_add_menu();

    // The menu itself has closed by the time its flow ends, so the hold must span the flow as
    // well; otherwise the header could vanish behind an open picker.
    EXPECT_EQ(witness.held, std::optional<bool>(true));
    EXPECT_FALSE(fence->header_popup_open());
    EXPECT_TRUE(fence->hover_hide_timer()->isActive());
}

TEST_F(FenceActions, AFenceRetiredWhileItsDialogRunsActsOnNothing)
{
    build_with({});
    const ui::dialogs::ScopedModalRunner runner([this](QDialog &dialog) {
        auto *web = qobject_cast<ui::dialogs::AddWebFolderDialog *>(&dialog);
        EXPECT_NE(web, nullptr);
        if (!web)
            return int(QDialog::Rejected);
        web->address_edit()->setText(QStringLiteral("example.org"));
        web->accept();
        // The canvas lets the fence go while the dialog is open.
        fence->cleanup_signals();
        // The address is good and the dialog accepted, so nothing but the disposal stands between
        // the answer and a new link.
        return int(QDialog::Accepted);
    });
    fence->_add_website();
    EXPECT_TRUE(entry_targets().isEmpty());
    EXPECT_EQ(changed->count(), 0);
}

// A picker that fails as it opens.
class FailingPicker final : public test::SilentPrompts
{
public:
    QStringList open_files(QWidget *, const QString &, const QString &, const QString &, bool) override
    {
        // Thrown from within the chosen flow, while the header is held.
        throw std::runtime_error("picker failed");
    }
};

TEST_F(FenceActions, AFlowThatFailsStillLetsTheHeaderGo)
{
    build_with({});
    fence->set_header_actions_visible(true);
    fence->setAttribute(Qt::WA_UnderMouse, false);
    FailingPicker failing;
    const ui::ScopedPrompts scope(failing);
    AddMenuHand hand(fence, kAddEntries.at(0));

    // The exception must come through to the caller, and the header has to be released on the way
    // out. A release written after the flow as a plain statement would be skipped.
    EXPECT_THROW(fence->_show_add_menu(), std::runtime_error);

    EXPECT_FALSE(fence->header_popup_open());
    EXPECT_TRUE(fence->hover_hide_timer()->isActive());
}

// ------------------------------------------------------------ retired during a question

// Answers every question as a user who goes ahead would, but first lets the
// canvas retire the fence, as a reload run from the nested loop does.
class RetiringPrompts final : public test::SilentPrompts
{
public:
    // Called in the middle of a question; depending on the row it cleans the fence up or deletes
    // it.
    std::function<void()> retire;
    QString path;
    int asked = 0;

    std::optional<QString> text(QWidget *, const QString &, const QString &, const QString &) override
    {
        // The fence goes before the answer is given, so the code that asked resumes with a usable
        // answer and no live fence.
        hit();
        return QStringLiteral("Renamed");
    }
    ui::ChoiceAnswer choice(QWidget *, QMessageBox::Icon, const QString &, const QString &,
                            const QList<ui::PromptChoice> &, Buttons) override
    {
        hit();
        // Index 0 is the choice to locate the file. Acting on it would open a picker and raise the
        // count of questions to two.
        return ui::ChoiceAnswer{0, QMessageBox::NoButton};
    }
    QString open_file(QWidget *, const QString &, const QString &, const QString &, bool) override
    {
        hit();
        return path;
    }
    QStringList open_files(QWidget *, const QString &, const QString &, const QString &, bool) override
    {
        hit();
        return {path};
    }
    QString existing_folder(QWidget *, const QString &, const QString &) override
    {
        hit();
        // A folder that really exists, so that the add-folder flow has no other reason to drop it.
        return QFileInfo(path).absolutePath();
    }

private:
    void hit()
    {
        // Counted before the fence is retired, so a further question is noticed in either way of
        // retiring.
        ++asked;
        if (retire)
            retire();
    }
};

// Cleaned up, the object is still there and can be asked whether it is disposed. Deleted, none of
// its members may be touched after the prompt returns, so the caller needs a guard kept outside
// the fence.
enum class Retire { CleanedUp, Deleted };

struct RetiredRow
{
    const char *name;
    // Receives both targets so that one signature fits all the flows; each uses the one it needs,
    // or neither.
    std::function<void(DesktopFenceWidget &, const QString &web_target, const QString &moved_target)> run;
    Retire how;
};

void PrintTo(const RetiredRow &row, std::ostream *os)
{
    *os << row.name;
}

class RetiredDuringQuestion : public RelinkEntry, public ::testing::WithParamInterface<RetiredRow>
{
};

TEST_P(RetiredDuringQuestion, TheAnswerIsNotActedOn)
{
    const QString web = QStringLiteral("https://example.org/docs");
    // Linked before moved_away(), which builds the fence; that way the fence reads both entries at
    // once.
    ASSERT_TRUE(engine->link_url_to_virtual_folder(*folder.id, web).has_value());
    moved_away(QStringLiteral("report.txt"));
    const QStringList before = entry_targets();
    const QString web_name = entry(web)->filename;
    RetiringPrompts prompts;
    prompts.path = new_path;
    // Asks for the row's way at the moment of the question. The fence pointer clears itself on
    // deletion, so a second question would not delete it twice.
    prompts.retire = [this] {
        if (GetParam().how == Retire::Deleted)
            delete fence.data();
        else if (fence)
            fence->cleanup_signals();
    };
    const ui::ScopedPrompts scope(prompts);

    // A plain pointer to start the call with, as the guarded one may turn null while the call is
    // running.
    DesktopFenceWidget *target = fence.data();
    GetParam().run(*target, web, old_path);

    EXPECT_EQ(prompts.asked, 1) << "no question after the fence went";
    // Read through the engine, which outlives the fence, so the comparison works for the deleted
    // rows too.
    EXPECT_EQ(entry_targets(), before);
    EXPECT_EQ(entry(web)->filename, web_name);
    EXPECT_EQ(changed->count(), 0);
    EXPECT_EQ(GetParam().how == Retire::Deleted, fence.isNull());
}

const std::function<void(DesktopFenceWidget &, const QString &, const QString &)> kRename =
    [](DesktopFenceWidget &f, const QString &web, const QString &) {
        // Copied first: the fence and its entries may be gone once asked.
        std::optional<std::pair<qint64, QString>> found;
        // Looks the entry up in the fence's own records, as a tile would, and keeps copies of the
        // id and the name.
        for (const core::FileRecord &entry : f.cached_files()) {
            if (entry.original_path == web)
                found.emplace(*entry.id, entry.filename);
        }
        if (found)
            f._rename_item(found->first, found->second);
    };
const std::function<void(DesktopFenceWidget &, const QString &, const QString &)> kRelink =
    [](DesktopFenceWidget &f, const QString &, const QString &moved) { f._relink_item(moved, QStringLiteral("txt")); };
// Only the box for the missing file may appear; the picker behind its first choice must not
// follow.
const std::function<void(DesktopFenceWidget &, const QString &, const QString &)> kLaunchMissing =
    [](DesktopFenceWidget &f, const QString &, const QString &moved) { f._launch_item(moved); };
const std::function<void(DesktopFenceWidget &, const QString &, const QString &)> kAddFiles =
    [](DesktopFenceWidget &f, const QString &, const QString &) { f._add_files(); };
const std::function<void(DesktopFenceWidget &, const QString &, const QString &)> kAddFolder =
    [](DesktopFenceWidget &f, const QString &, const QString &) { f._add_folder(); };

INSTANTIATE_TEST_SUITE_P(
    Rows, RetiredDuringQuestion,
    ::testing::Values(RetiredRow{"rename_cleaned_up", kRename, Retire::CleanedUp},
                      RetiredRow{"rename_deleted", kRename, Retire::Deleted},
                      RetiredRow{"relink_cleaned_up", kRelink, Retire::CleanedUp},
                      RetiredRow{"relink_deleted", kRelink, Retire::Deleted},
                      RetiredRow{"missing_box_cleaned_up", kLaunchMissing, Retire::CleanedUp},
                      RetiredRow{"missing_box_deleted", kLaunchMissing, Retire::Deleted},
                      RetiredRow{"add_files_cleaned_up", kAddFiles, Retire::CleanedUp},
                      RetiredRow{"add_files_deleted", kAddFiles, Retire::Deleted},
                      RetiredRow{"add_folder_cleaned_up", kAddFolder, Retire::CleanedUp},
                      RetiredRow{"add_folder_deleted", kAddFolder, Retire::Deleted}),
    [](const ::testing::TestParamInfo<RetiredRow> &info) { return std::string(info.param.name); });

TEST_F(FenceActions, AFenceDeletedWhileItsAddMenuIsOpenRunsNoFlow)
{
    build_with({});
    test::PromptScript script;
    // The menu is the fence's child: deleting the fence takes the open
    // menu with it, and the chosen entry must not run on the dead fence.
    QTimer::singleShot(20, [this] {
        // By now the menu should be open. If it is not, the timer does nothing, and the fence
        // lives on.
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            // The entry is chosen first and the deletion scheduled after it, so the fence has a
            // flow waiting to run when it is destroyed.
            menu->actions().constFirst()->trigger();
            fence->deleteLater();
        }
    });
    // Needed for the call alone and not touched afterwards, since the fence may be gone when it
    // returns.
    DesktopFenceWidget *target = fence.data();
    target->_show_add_menu();
    EXPECT_TRUE(script->asked().isEmpty());
    EXPECT_TRUE(entry_targets().isEmpty());
}

// ------------------------------------------------------------ pictures

class AddMenuShots : public FenceActions, public ::testing::WithParamInterface<const char *>
{
protected:
    void TearDown() override
    {
        // The fence is destroyed while the theme is still set; then the theme is cleared for the
        // tests that follow.
        FenceActions::TearDown();
        ui::styles::set_active_theme(std::nullopt);
    }
};

TEST_P(AddMenuShots, TheAddMenu)
{
    // Chosen before the fence is built, so that the fence and its menu are styled with it from the
    // start.
    ui::styles::set_active_theme(QString::fromLatin1(GetParam()));
    build_with({});
    fence->set_header_actions_visible(true);
    // The theme's name becomes part of the picture's name, so the two rows do not overwrite each
    // other.
    AddMenuHand hand(fence, QString(), QStringLiteral("fence_add_menu_%1").arg(QString::fromLatin1(GetParam())));
    fence->_show_add_menu();
    EXPECT_EQ(hand.texts, kAddEntries);
}

INSTANTIATE_TEST_SUITE_P(Themes, AddMenuShots, ::testing::Values("liquid_glass", "mica_dark"),
                         [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

} // namespace

} // namespace KESTRUNE_TEST_FILE
