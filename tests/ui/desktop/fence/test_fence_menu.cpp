// The fence's own context menu and the rename it offers.

#include "support/logs/category_log.h"
#include "support/event_wait.h"
#include "support/doubles/fixed_canvas_screen.h"
#include "support/prompts/prompt_script.h"
#include "support/shots.h"
#include "support/logs/sql_statement_log.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/screens.h"
#include "ui/desktop/dock/dock.h"
#include "ui/widgets/smooth_menu.h"
#include "ui/styles/palette.h"

#include "ui/desktop/dock/dock_menu_hand.h"
#include "fence_frame_world.h"
#include "ui/desktop/session/desktop_session.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>

#include <ostream>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using ui::PromptAnswer;
using ui::PromptKind;

namespace {

// These are the menu's texts to the character, emoji included. The tests use them both as the
// entry to pick and as the text to expect, so a change of wording in the menu has to be made here
// too.
const QString kOpen = QStringLiteral("📂 Open in Full Window");
const QString kUp = QStringLiteral("⬆️ Move Fence Up");
const QString kDown = QStringLiteral("⬇️ Move Fence Down");
const QString kRight = QStringLiteral("➡️ Send to Right Edge");
const QString kCollapse = QStringLiteral("🪟 Collapse back to Folder");
const QString kWebsite = QStringLiteral("🌐 Add Website...");
const QString kRename = QStringLiteral("✏️ Rename Fence");
const QString kRemove = QStringLiteral("🗑️ Remove from Desktop");
// Ends in the single ellipsis character, while the website entry has three full stops; the two are
// not interchangeable when texts are compared.
const QString kDelete = QStringLiteral("🗑️ Delete Virtual Folder…");

// Every signal of a fence that the menu may send, as one line each.
QStringList *record_signals(ui::desktop::DesktopFenceWidget *fence, QStringList *log)
{
    using Fence = ui::desktop::DesktopFenceWidget;
    // The fence is also the context object, so the connections end with it. The log is only
    // pointed to and has to be there whenever a signal is sent. All signals share one list, which
    // keeps their order across kinds, as in "open 3 Projects" followed by "right 3".
    QObject::connect(fence, &Fence::open_window_requested, fence,
                     [log](qint64 id, const QString &name) { *log << QStringLiteral("open %1 %2").arg(id).arg(name); });
    QObject::connect(fence, &Fence::move_order_requested, fence,
                     [log](qint64 id, int d) { *log << QStringLiteral("move %1 %2").arg(id).arg(d); });
    QObject::connect(fence, &Fence::send_to_right_requested, fence,
                     [log](qint64 id) { *log << QStringLiteral("right %1").arg(id); });
    QObject::connect(fence, &Fence::collapse_requested, fence,
                     [log](qint64 id) { *log << QStringLiteral("collapse %1").arg(id); });
    // Here the number is the id of the desktop item and not of the folder, as the removal test
    // below expects.
    QObject::connect(fence, &Fence::deleted, fence, [log](qint64 id) { *log << QStringLiteral("deleted %1").arg(id); });
    QObject::connect(fence, &Fence::delete_folder_requested, fence, [log](qint64 id, const QString &name) {
        *log << QStringLiteral("delete folder %1 %2").arg(id).arg(name);
    });
    QObject::connect(fence, &Fence::items_changed, fence,
                     [log](qint64 id) { *log << QStringLiteral("items changed %1").arg(id); });
    return log;
}

// The entries of the last menu shown, "text" or "text (off)" for a
// disabled one, "---" for a separator.
QStringList entries_of(const QMenu *menu)
{
    QStringList entries;
    for (const QAction *action : menu->actions()) {
        if (action->isSeparator())
            entries << QStringLiteral("---");
        else
            entries << action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)"));
    }
    return entries;
}

// Fixture with one stored folder, one placement of it and a shown fence whose signals are logged.
// open_menu runs the context menu once, checks what holds for every opening, and returns the
// entries.
class FenceMenu : public test::FenceWorld
{
protected:
    void SetUp() override
    {
        m_vf = folder(QStringLiteral("Projects"));
        m_item = place(m_vf);
        m_fence = fence(m_item, m_vf);
        m_fence->show();
        // Connected last, so signals sent while the fence is built and shown do not appear in the
        // log.
        record_signals(m_fence.get(), &m_log);
    }

    // Opens the menu at a point of the fence; the hand picks `pick`.
    QStringList open_menu(const QString &pick = QString())
    {
        // The menu call below does not return until the menu has closed, so the hand that picks
        // from it must be in place beforehand.
        test::MenuHand hand(pick);
        m_fence->_show_fence_context_menu(QPoint(60, 12));
        EXPECT_TRUE(hand.shown) << "no menu came up";
        // The expectation above records the failure but does not stop the function, so this return
        // keeps the null menu from being used.
        if (!hand.shown)
            return {};
        EXPECT_EQ(hand.shown->parent(), m_fence.get());
        // The point is given in the fence's coordinates, while the menu has to open at the
        // matching point of the screen.
        EXPECT_EQ(hand.shown_at, m_fence->mapToGlobal(QPoint(60, 12)));
        // Fails both when an entry was to be picked and was not, and when something was picked
        // though nothing was asked for.
        EXPECT_EQ(pick.isEmpty(), !hand.picked);
        // The panel takes its look from the menu's own sheet.
        if (auto *smooth = qobject_cast<ui::SmoothMenu *>(hand.shown.data())) {
            // Upper case on both sides, so the letter case of the colour in the sheet does not
            // matter.
            EXPECT_EQ(smooth->look().fill.toUpper(), QStringLiteral("#1E1E28"));
            EXPECT_EQ(smooth->look().border.toUpper(), QStringLiteral("#374151"));
            EXPECT_EQ(smooth->look().radius, 8.0);
        } else {
            ADD_FAILURE() << "not the program's menu";
        }
        // The menu has finished its run but is only marked for deletion, so its actions can still
        // be read here.
        return entries_of(hand.shown);
    }

    // The folder was stored in SetUp, so its id is set and may be dereferenced.
    qint64 id() const { return *m_vf.id; }

    core::VirtualFolder m_vf;
    core::DesktopItem m_item;
    std::unique_ptr<Fence> m_fence;
    QStringList m_log;
};

// With a single placement there is no entry to remove it, only the one that deletes the folder.
// Both moves are off because nothing has enabled them on this fence yet.
TEST_F(FenceMenu, OnePlacementOffersOnlyTheFolderDeletion)
{
    EXPECT_EQ(open_menu(), (QStringList{kOpen, kUp + QStringLiteral(" (off)"), kDown + QStringLiteral(" (off)"), kRight,
                                        kCollapse, kWebsite, kRename, QStringLiteral("---"), kDelete}));
    EXPECT_TRUE(m_log.isEmpty());
}

TEST_F(FenceMenu, APlacementInASecondWorkspaceOffersRemovalOfThisOne)
{
    const qint64 other = *m_engine->create_workspace(QStringLiteral("Second")).id;
    place(m_vf, other);

    const QStringList entries = open_menu(kRemove);
    // The nine entries of a single placement plus the removal; the assertion also covers the slice
    // from index 7 below.
    ASSERT_EQ(entries.size(), 10);
    EXPECT_EQ(entries.mid(7), (QStringList{QStringLiteral("---"), kRemove, kDelete}));
    // Removal reports the id of this placement, so the one in the other workspace is not meant.
    EXPECT_EQ(m_log, QStringList{QStringLiteral("deleted %1").arg(*m_item.id)});
}

// Placements are counted for the folder as a whole, so a second one in the same workspace brings
// the removal entry as well.
TEST_F(FenceMenu, TwoPlacementsOnOneDesktopCountToo)
{
    place(m_vf);
    EXPECT_TRUE(open_menu().contains(kRemove));
}

TEST_F(FenceMenu, AnItemWithoutARowNeverOffersRemoval)
{
    // Together with the placement from SetUp this makes two rows, enough for removal to be
    // offered; only the missing id can hold it back.
    place(m_vf);
    core::DesktopItem loose = m_item;
    loose.id.reset();
    // Uses a fence and a hand of its own, because open_menu works on the fixture's fence, whose
    // item does have a row.
    auto unstored = fence(loose, m_vf);
    unstored->show();
    test::MenuHand hand;
    unstored->_show_fence_context_menu(QPoint(10, 10));
    ASSERT_TRUE(hand.shown);
    EXPECT_FALSE(hand.texts.contains(kRemove));
    EXPECT_TRUE(hand.texts.contains(kDelete));
}

// One entry to pick, the move state to pick it under, and the log line it should leave.
struct PickRow
{
    const char *name;
    QString entry;
    bool can_up;
    bool can_down;
    QString expected; // %1 is the folder id
};

void PrintTo(const PickRow &row, std::ostream *os)
{
    *os << row.name;
}

class FenceMenuPick : public FenceMenu, public ::testing::WithParamInterface<PickRow>
{
};

// Comparing the whole log shows that the entry sent its own signal once and no other one besides.
TEST_P(FenceMenuPick, EachEntrySendsItsSignalWithTheFencesValues)
{
    const PickRow &row = GetParam();
    // The two move entries can be picked only while enabled, so their rows allow both directions.
    m_fence->set_move_order_enabled(row.can_up, row.can_down);
    open_menu(row.entry);
    EXPECT_EQ(m_log, QStringList{row.expected.arg(id())});
}

INSTANTIATE_TEST_SUITE_P(
    Entries, FenceMenuPick,
    ::testing::Values(PickRow{"open", kOpen, false, false, QStringLiteral("open %1 Projects")},
                      PickRow{"up", kUp, true, true, QStringLiteral("move %1 -1")},
                      PickRow{"down", kDown, true, true, QStringLiteral("move %1 1")},
                      PickRow{"right", kRight, false, false, QStringLiteral("right %1")},
                      PickRow{"collapse", kCollapse, false, false, QStringLiteral("collapse %1")},
                      PickRow{"delete", kDelete, false, false, QStringLiteral("delete folder %1 Projects")}),
    [](const ::testing::TestParamInfo<PickRow> &info) { return std::string(info.param.name); });

// Each entry must follow its own flag: with only up allowed, the up entry is on and the down entry
// is marked off.
TEST_F(FenceMenu, MoveEntriesFollowTheButtons)
{
    struct Row
    {
        bool can_up;
        bool can_down;
        bool up_on;
        bool down_on;
    };
    // All four combinations run on the same fence, so the menu has to read the state anew at each
    // opening.
    for (const Row &row : {Row{false, false, false, false}, Row{true, false, true, false},
                           Row{false, true, false, true}, Row{true, true, true, true}}) {
        SCOPED_TRACE(testing::Message() << row.can_up << row.can_down);
        m_fence->set_move_order_enabled(row.can_up, row.can_down);
        const QStringList entries = open_menu();
        ASSERT_GE(entries.size(), 3);
        EXPECT_EQ(entries.at(1), kUp + (row.up_on ? QString() : QStringLiteral(" (off)")));
        EXPECT_EQ(entries.at(2), kDown + (row.down_on ? QString() : QStringLiteral(" (off)")));
    }
}

// Opens three menus in a row: the first renames, the other two must send "Archive" although the
// fence was built with "Projects".
TEST_F(FenceMenu, TheRenamedNameIsWhatTheEntriesSend)
{
    test::PromptScript script;
    // Only one question is scripted, so only the rename entry is meant to ask.
    script->expect(PromptKind::Text, PromptAnswer::enter(QStringLiteral("Archive")));
    open_menu(kRename);
    open_menu(kOpen);
    open_menu(kDelete);
    // The rename itself announces a change of items, which is why that line comes first.
    EXPECT_EQ(m_log, (QStringList{QStringLiteral("items changed %1").arg(id()),
                                  QStringLiteral("open %1 Archive").arg(id()),
                                  QStringLiteral("delete folder %1 Archive").arg(id())}));
}

TEST_F(FenceMenu, AFenceWithoutAnEngineOffersNoRemovalAndDoesNotRename)
{
    // With an engine this second placement would bring the removal entry, so its absence below is
    // due to the missing engine.
    place(m_vf);
    // The engine argument is null. Neither the count of placements nor the rename can be carried
    // out, and the menu must still open.
    auto bare = std::make_unique<Fence>(m_db, nullptr, &m_win, m_item, m_vf);
    bare->show();
    QStringList log;
    record_signals(bare.get(), &log);
    test::PromptScript script; // no prompt is expected
    test::MenuHand hand(kRename);
    bare->_show_fence_context_menu(QPoint(10, 10));
    ASSERT_TRUE(hand.shown);
    EXPECT_FALSE(hand.texts.contains(kRemove));
    // The rename entry was picked, but without an engine it must stop before any question is
    // asked.
    EXPECT_TRUE(script->asked().isEmpty());
    EXPECT_EQ(bare->folder_name(), QStringLiteral("Projects"));
    EXPECT_TRUE(log.isEmpty());
}

// The menu must outlive its own run and then go, instead of piling up as a child of the fence with
// every opening.
TEST_F(FenceMenu, TheMenuIsLetGoOnceItHasRun)
{
    test::MenuHand hand;
    m_fence->_show_fence_context_menu(QPoint(10, 10));
    ASSERT_TRUE(hand.shown);
    // A QPointer turns null when its object is deleted, so it can be asked at any time whether the
    // menu still exists.
    const QPointer<QMenu> menu = hand.shown;
    EXPECT_TRUE(menu) << "deleted inside its own run";
    // Carries out the pending deleteLater calls right here; an ordinary processEvents outside a
    // running loop would leave them waiting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(menu.isNull());
    EXPECT_TRUE(m_fence->findChildren<QMenu *>().isEmpty());
}

// The canvas decides the fence's place in its column; the menu follows.
class FenceMenuOnCanvas : public test::FenceWorld
{
protected:
    void SetUp() override
    {
        // Set before the canvas is built, so that it finds a fixed 1920 by 1080 screen and the
        // positions do not depend on the machine's monitor.
        ui::desktop::set_canvas_screens(std::make_shared<test::FixedCanvasScreen>(QSize(1920, 1080)));
        m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
        m_canvas->show();
        m_canvas->dock()->hide();
    }
    void TearDown() override
    {
        // The canvas goes first, so it is never left alive while its screens are taken away.
        m_canvas.reset();
        ui::desktop::set_canvas_screens(nullptr);
    }

    // Every fence gets x 100 and differs only in y, which puts them all into one column. The
    // canvas keeps the fence; the pointer returned is good only until the canvas retires it.
    Fence *on_canvas(const QString &name, int y)
    {
        const core::VirtualFolder vf = folder(name, 300, 200);
        return m_canvas->fences().create(place(vf, *m_canvas->active_workspace().id, 100, y), vf);
    }

    // Gives an empty list if no menu came up, so callers check the size before they look at single
    // entries.
    static QStringList menu_of(Fence *fence)
    {
        test::MenuHand hand;
        fence->_show_fence_context_menu(QPoint(10, 10));
        return hand.shown ? entries_of(hand.shown) : QStringList{};
    }

    std::unique_ptr<ui::desktop::KestruneCanvas> m_canvas;
};

TEST_F(FenceMenuOnCanvas, AFenceAloneInItsColumnShowsBothMovesDisabled)
{
    Fence *alone = on_canvas(QStringLiteral("Alone"), 68);
    // The move state depends on the neighbours in the column, so it is brought up to date once all
    // fences are in place.
    m_canvas->fences().sync_order_buttons();
    const QStringList entries = menu_of(alone);
    ASSERT_GE(entries.size(), 3);
    // The slice takes the two entries at index 1 and 2, the moves up and down.
    EXPECT_EQ(entries.mid(1, 2), (QStringList{kUp + QStringLiteral(" (off)"), kDown + QStringLiteral(" (off)")}));
}

TEST_F(FenceMenuOnCanvas, TheTopOfThreeMovesDownOnly)
{
    // The fences are 200 high and 12 apart: 68 + 200 + 12 is 280, and 280 + 212 is 492, so they
    // stand in order without overlapping.
    Fence *top = on_canvas(QStringLiteral("Top"), 68);
    on_canvas(QStringLiteral("Middle"), 280);
    on_canvas(QStringLiteral("Bottom"), 492);
    m_canvas->fences().sync_order_buttons();
    const QStringList entries = menu_of(top);
    ASSERT_GE(entries.size(), 3);
    EXPECT_EQ(entries.mid(1, 2), (QStringList{kUp + QStringLiteral(" (off)"), kDown}));
}

// The canvas takes the fence down from inside the fence's own menu; the
// menu's run ends on a live fence, which goes once the loop is back.
TEST_F(FenceMenuOnCanvas, AnEntryThatRetiresTheFenceEndsSafely)
{
    struct Row
    {
        QString entry;
        bool expanded_after;
        int placements_after;
    };
    // Collapsing keeps both placements and marks the folder as no longer expanded; removing drops
    // one placement of the two and leaves the folder expanded.
    for (const Row &row : {Row{kCollapse, false, 2}, Row{kRemove, true, 1}}) {
        SCOPED_TRACE(row.entry.toStdString());
        Fence *fence = on_canvas(QStringLiteral("Retired %1").arg(row.placements_after), 68);
        // Read now, because the fence cannot be asked any more once it has been retired.
        const qint64 id = fence->folder_id();
        const QString target = QStringLiteral("virtual://%1").arg(id);
        const qint64 elsewhere = *m_engine->create_workspace(QStringLiteral("Elsewhere %1").arg(id)).id;
        // A second placement, so that the removal entry is offered at all and the count starts at
        // two for both rows.
        place(*m_engine->get_virtual_folder(id), elsewhere);
        const QPointer<Fence> alive = fence;
        {
            test::MenuHand hand(row.entry);
            fence->_show_fence_context_menu(QPoint(10, 10));
            EXPECT_TRUE(hand.picked);
        }
        // The menu's handler still runs inside the fence after the signal, so deleting the fence
        // at once would pull the object away beneath it.
        EXPECT_TRUE(alive) << "deleted inside its own menu";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(test::run_events_until([&] { return alive.isNull(); }));
        // Only the pointer's value is looked up here; the object behind it is gone by now.
        EXPECT_FALSE(m_canvas->_fence_widgets().contains(fence));
        EXPECT_EQ(m_engine->get_virtual_folder(id)->is_expanded, row.expanded_after);
        EXPECT_EQ(m_engine->count_desktop_items_for_target(target), row.placements_after);
    }
}

// ---------------------------------------------------------------- rename

class FenceRename : public FenceMenu
{
protected:
    // Renames with `typed` as the answer (nothing cancels); how many times
    // the folder row was written.
    qsizetype rename(const std::optional<QString> &typed)
    {
        test::PromptScript script;
        script->expect(PromptKind::Text, typed ? PromptAnswer::enter(*typed) : PromptAnswer::cancel());
        // Started just before the rename, so statements from the setup are not counted.
        test::SqlStatementLog sql(*m_db);
        m_fence->_rename_fence();
        // Copied out because the script ends with this function, while the tests look at the
        // questions afterwards.
        m_asked = script->asked();
        // Counts statements sent, not rows changed: an update that matches no row still counts as
        // one.
        return sql.count(QStringLiteral("UPDATE virtual_folders"));
    }

    // Asks the engine anew, so it shows what was stored and not what the fence remembers. The
    // folder's row must exist, since the result is dereferenced unchecked.
    QString stored_name() const { return m_engine->get_virtual_folder(id())->name; }
    QString stored_item_name() const { return m_engine->get_desktop_item_by_id(*m_item.id)->name; }

    QList<ui::AskedPrompt> m_asked;
};

TEST_F(FenceRename, AsksWithTheFolderNameAsWritten)
{
    // Changed in the database behind the fence's back; reload_items is what brings the new name
    // into the fence.
    exec(QStringLiteral("UPDATE virtual_folders SET name = '<b>x</b>' WHERE id = %1").arg(id()));
    m_fence->reload_items();
    ASSERT_EQ(m_fence->folder_name(), QStringLiteral("<b>x</b>"));
    rename(std::nullopt);
    ASSERT_EQ(m_asked.size(), 1);
    EXPECT_EQ(m_asked.at(0).title, QStringLiteral("Rename Fence"));
    // The question may be read as rich text, so it is compared as a person would see it, while the
    // initial text of the input must be the name exactly as stored.
    EXPECT_EQ(test::shown_in_message_box(m_asked.at(0).text), QStringLiteral("Enter new name for '<b>x</b>':"));
    EXPECT_EQ(m_asked.at(0).initial, QStringLiteral("<b>x</b>"));
}

// One answer to the question and what should come of it. An unset typed means the question was
// cancelled, which is not the same as an empty or blank text.
struct RenameRow
{
    const char *name;
    std::optional<QString> typed;
    qsizetype writes;   // of the folder row
    QString final_name; // of the fence, the title, the item and the row
};

void PrintTo(const RenameRow &row, std::ostream *os)
{
    *os << row.name;
}

class FenceRenameAnswer : public FenceRename, public ::testing::WithParamInterface<RenameRow>
{
};

// Checks the fence, its item and both stored rows together, because a rename that reached only
// some of them would leave the name differing from place to place.
TEST_P(FenceRenameAnswer, OnlyATrimmedChangedNameReachesTheEngine)
{
    const RenameRow &row = GetParam();
    EXPECT_EQ(rename(row.typed), row.writes);
    EXPECT_EQ(m_fence->folder_name(), row.final_name);
    EXPECT_EQ(m_fence->desktop_item().name, row.final_name);
    EXPECT_EQ(stored_name(), row.final_name);
    EXPECT_EQ(stored_item_name(), row.final_name);
    // Without a change the log must stay empty, so nobody reloads for nothing.
    const bool changed = row.final_name != QStringLiteral("Projects");
    EXPECT_EQ(m_log, changed ? QStringList{QStringLiteral("items changed %1").arg(id())} : QStringList{});
    if (changed) {
        EXPECT_EQ(m_fence->title_label()->text(), row.final_name);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, FenceRenameAnswer,
    ::testing::Values(RenameRow{"cancelled", std::nullopt, 0, QStringLiteral("Projects")},
                      RenameRow{"blank", QStringLiteral("   "), 0, QStringLiteral("Projects")},
                      RenameRow{"same", QStringLiteral("Projects"), 0, QStringLiteral("Projects")},
                      RenameRow{"spaces_only", QStringLiteral("  Projects\t"), 0, QStringLiteral("Projects")},
                      RenameRow{"letter_case", QStringLiteral("projects"), 1, QStringLiteral("projects")},
                      RenameRow{"spaces_around", QStringLiteral("  Archive 2026  "), 1,
                                QStringLiteral("Archive 2026")}),
    [](const ::testing::TestParamInfo<RenameRow> &info) { return std::string(info.param.name); });

TEST_F(FenceRename, AFolderTheEngineCannotFindKeepsTheOldName)
{
    // The row vanishes beneath a fence that still shows it.
    exec(QStringLiteral("DELETE FROM virtual_folders WHERE id = %1").arg(id()));
    // The update is sent and matches no row, so the fence has to judge by the result and not by
    // the absence of an error.
    EXPECT_EQ(rename(QStringLiteral("Archive")), 1);
    EXPECT_EQ(m_fence->folder_name(), QStringLiteral("Projects"));
    EXPECT_EQ(m_fence->desktop_item().name, QStringLiteral("Projects"));
    EXPECT_NE(m_fence->title_label()->text(), QStringLiteral("Archive"));
    EXPECT_TRUE(m_log.isEmpty());
}

TEST_F(FenceRename, ADatabaseErrorChangesNothingAndShowsNothing)
{
    // The trigger makes SQLite abort each update of the table with the text "refused", a database
    // error that can be produced at will.
    exec(QStringLiteral("CREATE TRIGGER refuse_rename BEFORE UPDATE ON virtual_folders "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // Must be listening before the rename, since the error is reported to this log category and
    // not to the person.
    test::CategoryLog log("kestrune.ui.desktop.fence");
    rename(QStringLiteral("Archive"));
    EXPECT_EQ(m_asked.size(), 1); // the question only, no message after it
    EXPECT_EQ(m_fence->folder_name(), QStringLiteral("Projects"));
    EXPECT_EQ(m_fence->desktop_item().name, QStringLiteral("Projects"));
    EXPECT_NE(m_fence->title_label()->text(), QStringLiteral("Archive"));
    EXPECT_EQ(stored_name(), QStringLiteral("Projects"));
    EXPECT_TRUE(m_log.isEmpty());
    // The database's own message has to reach the log; on failure the captured lines are printed.
    EXPECT_FALSE(log.captured().filter(QStringLiteral("refused")).isEmpty()) << log.lines().join(u'\n').toStdString();
}

TEST_F(FenceRename, AFenceGoneWhileAskingIsLeftAlone)
{
    // The canvas may take the fence down while the question is open.
    struct DeletingPrompts final : test::SilentPrompts
    {
        // Points to the owning pointer and not to the fence, so that the prompt can destroy the
        // fence.
        std::unique_ptr<Fence> *fence = nullptr;
        std::optional<QString> text(QWidget *, const QString &, const QString &, const QString &) override
        {
            fence->reset();
            // A usable new name, so only noticing that the fence is gone can keep the rename from
            // going on.
            return QStringLiteral("Archive");
        }
    } prompts;
    prompts.fence = &m_fence;
    ui::ScopedPrompts scope(prompts);
    test::SqlStatementLog sql(*m_db);
    // The fence dies during the call below; the raw pointer is not used again after it.
    Fence *raw = m_fence.get();
    raw->_rename_fence();
    EXPECT_EQ(sql.count(QStringLiteral("UPDATE virtual_folders")), 0);
    EXPECT_EQ(stored_name(), QStringLiteral("Projects"));
}

// ---------------------------------------------------------------- pictures

// The menu as it opens, under two themes, for a person to look at.
TEST_F(FenceMenu, Pictures)
{
    place(m_vf); // so that both removal entries show
    for (const char *theme : {"liquid_glass", "mica_dark"}) {
        ui::styles::set_active_theme(QString::fromLatin1(theme));
        QImage shot;
        QTimer poll;
        poll.setInterval(10);
        // The menu call blocks until the menu closes, so the picture has to be taken by a timer
        // that fires inside the menu's own loop.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            // An early tick may come before the menu is up; it does nothing and the next one
            // follows 10 ms later.
            if (!popup)
                return;
            poll.stop();
            // Highlights the first entry, so the picture shows the selected look next to the plain
            // one.
            popup->setActiveAction(popup->actions().at(0));
            shot = popup->grab().toImage();
            // Closing the menu ends its run and lets the blocked call return.
            popup->close();
        });
        poll.start();
        m_fence->_show_fence_context_menu(QPoint(20, 12));
        ASSERT_FALSE(shot.isNull());
        test::save_shot(shot, QStringLiteral("fence_menu_%1").arg(QString::fromLatin1(theme)));
    }
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
