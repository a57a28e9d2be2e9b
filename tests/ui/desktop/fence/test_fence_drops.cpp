// Drags over a fence on a real canvas with two fences over a real
// database, sent as Qt sends them: which drags the fence takes, its drop
// border and reorder mark while a drag moves, and what a drop does —
// reorder, move an entry between fences, link files and web addresses.

#include "core/web/web_icons.h"
#include "support/logs/category_log.h"
#include "support/event_wait.h"
#include "support/shots.h"
#include "support/logs/sql_statement_log.h"
#include "support/prompts/silent_prompts.h"
#include "ui/desktop/drops/drop_preparer.h"
#include "ui/desktop/fence/fence_canvas_stage.h"
#include "ui/prompts.h"
#include "ui/styles/palette.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QUrl>

#include <functional>
#include <ostream>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::desktop::DesktopFenceWidget;
using ui::desktop::FenceItemTile;

// Converted once here because QMimeData::setData takes its format name as a QString, while the
// constant is Latin-1.
const QString kTileFormat = QString::fromLatin1(ui::desktop::FENCE_TILE_MIME);
// Offered by every enter, move and drop event below, so a refusal reflects the data carried and
// not a missing drop action.
constexpr Qt::DropActions kActions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

// Stores the payload as given, with no check, so tests can pass malformed tiles. The result has no
// parent: drop() takes it over, while callers of enter() and move() must hold it themselves.
QMimeData *tile_data(const QByteArray &payload)
{
    auto *md = new QMimeData;
    md->setData(kTileFormat, payload);
    return md;
}

// Writes the well-formed payload, both ids in decimal with a colon between: folder 3 and file 4
// give "3:4".
QMimeData *tile_data(qint64 folder, qint64 file)
{
    return tile_data(QByteArray::number(folder) + ':' + QByteArray::number(file));
}

// Carries text and no URL list, which lets a test reach the fence's handling of plain web text by
// itself.
QMimeData *text_data(const QString &text)
{
    auto *md = new QMimeData;
    md->setText(text);
    return md;
}

// With no text given, the drag gets no text entry of its own. An empty string would still set one,
// which is why the argument is optional and not just defaulted to empty.
QMimeData *url_data(const QList<QUrl> &urls, const std::optional<QString> &text = std::nullopt)
{
    auto *md = new QMimeData;
    md->setUrls(urls);
    if (text)
        md->setText(*text);
    return md;
}

// Stage shared by the tests here: two fences with no entries at first. Left receives the drags,
// and Right mostly serves as the other fence a tile comes from.
class FenceDrops : public test::FenceCanvasStage
{
protected:
    void SetUp() override
    {
        // The base goes first because the fences are placed on the canvas it prepares.
        FenceCanvasStage::SetUp();
        // No favicon request leaves the test.
        m_favicons_were_on = core::is_favicon_fetching_enabled();
        // The switch is global and outlives the fixture, so its old value is read before this line
        // overwrites it.
        core::set_favicon_fetching_enabled(false);
        // Both fences exist before a test body starts, so their folder ids can be used in payloads
        // straight away.
        left = canvas_fence(QStringLiteral("Left"), QPoint(100, 100));
        right = canvas_fence(QStringLiteral("Right"), QPoint(700, 100));
    }

    void TearDown() override
    {
        // Fetching is still off while the base tears down; the saved value comes back only
        // afterwards, so the next test finds the switch as this one did.
        FenceCanvasStage::TearDown();
        core::set_favicon_fetching_enabled(m_favicons_were_on);
    }

    // Puts a real one-byte file in the test's directory and returns its full path, ready to be
    // linked or turned into a file URL.
    QString file(const QString &name)
    {
        const QString path = m_dir + QLatin1Char('/') + name;
        test::writeFile(path, "x");
        return path;
    }

    // Links files into a fence's folder and shows them; their entry ids.
    QList<qint64> fill(DesktopFenceWidget *fence, const QStringList &names)
    {
        // The ids keep the order of the names, so on a fence that began empty ids[i] belongs to
        // tiles().at(i). Tests rely on this when they pair an id with centre_of().
        QList<qint64> ids;
        for (const QString &name : names)
            ids << *m_engine->link_path_to_virtual_folder(fence->folder_id(), file(name));
        // Linking goes straight to the engine, so the fence has to be told to read its folder
        // again. The wait then covers layout as well: the last tile needs a real width, or
        // centre_of() would give useless points. Since the tile count is compared with the names
        // given, the fence must hold no earlier entries.
        fence->reload_items();
        EXPECT_TRUE(test::run_events_until([&] {
            return fence->tiles().size() == names.size()
                   && (names.isEmpty() || fence->tiles().constLast()->geometry().width() > 0);
        }));
        return ids;
    }

    // Reads the names from the database, not from the widget. Comparing this with entry_names()
    // shows whether the fence displays what is stored.
    QStringList entries(const DesktopFenceWidget *fence) const
    {
        QStringList names;
        for (const core::FileRecord &record : m_engine->get_files_in_virtual_folder(fence->folder_id()))
            names << record.filename;
        return names;
    }

    // Like entries(), but gives the stored target, which tells a linked file from a web address
    // and shows the exact text kept.
    QStringList targets(const DesktopFenceWidget *fence) const
    {
        QStringList paths;
        for (const core::FileRecord &record : m_engine->get_files_in_virtual_folder(fence->folder_id()))
            paths << record.original_path;
        return paths;
    }

    // Events are sent to the fence itself, so the tile's centre is mapped into the fence's
    // coordinates. The tile must exist and be laid out, which fill() waits for.
    static QPoint centre_of(const DesktopFenceWidget *fence, int tile)
    {
        const FenceItemTile *shown = fence->tiles().at(tile);
        return shown->mapTo(fence, shown->rect().center());
    }

    // The drag comes in over the fence; whether the fence took it.
    bool enter(DesktopFenceWidget *fence, QMimeData *md, const QPoint &at = QPoint(180, 150))
    {
        // Qt creates drag events in the ignored state, so a true result means the event was
        // accepted on the way. sendEvent delivers before it returns, which lets the event live on
        // the stack.
        QDragEnterEvent event(at, kActions, md, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(fence, &event);
        return event.isAccepted();
    }

    // Qt passes moves to the widget that accepted the last enter, so a test must call enter()
    // first or the move reaches nobody.
    bool move(DesktopFenceWidget *fence, QMimeData *md, const QPoint &at)
    {
        QDragMoveEvent event(at, kActions, md, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(fence, &event);
        return event.isAccepted();
    }

    // Ends a drag without a drop. Like a move, it needs an accepted enter() before it to reach the
    // fence.
    void leave(DesktopFenceWidget *fence)
    {
        QDragLeaveEvent event;
        QCoreApplication::sendEvent(fence, &event);
    }

    // A whole drag that ends over the fence: Qt hands the drop only to the
    // widget that took the drag's entry. Whether the drop was accepted.
    bool drop(DesktopFenceWidget *fence, QMimeData *md, const QPoint &at = QPoint(180, 150))
    {
        // Owns the data from the first line, so it is freed on the early return too and stays
        // alive through the wait below.
        const std::unique_ptr<QMimeData> owned(md);
        if (!enter(fence, md, at))
            return false;
        // The result is ignored because the drop event gives the verdict. The move is still sent
        // so that the border or reorder mark is set as in a real drag, and the drop has something
        // to clear.
        move(fence, md, at);
        QDropEvent event(QPointF(at), kActions, md, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(fence, &event);
        // Files and addresses are read on the fence's drop worker and
        // linked when that answers.
        EXPECT_TRUE(test::run_events_until([fence] {
            // Looked up again on each pass. A fence with no reader has nothing to wait for, as
            // after a drop of a tile, so the condition holds at once.
            const auto *reader = fence->findChild<ui::desktop::DropPreparer *>();
            return !reader || reader->pending() == 0;
        }));
        return event.isAccepted();
    }

    DesktopFenceWidget *left = nullptr;
    DesktopFenceWidget *right = nullptr;
    // The switch as it stood before SetUp, kept for TearDown to put back.
    bool m_favicons_were_on = true;
};

// ---- which drags the fence takes --------------------------------------------

struct EnterRow
{
    const char *name;
    // A function and not ready data, because rows are built when the tests are registered, while
    // the folder ids exist only after SetUp. The caller owns what it returns.
    std::function<QMimeData *(qint64 own_folder, qint64 other_folder)> data;
    bool accepted;
    // Separate from accepted, since a tile of the fence's own folder is taken but lights no
    // border: it would add no entry.
    bool border;
};

// GoogleTest finds this by argument lookup and prints the row's name in place of its raw bytes.
void PrintTo(const EnterRow &row, std::ostream *os) { *os << row.name; }

class DragEnter : public FenceDrops, public ::testing::WithParamInterface<EnterRow>
{
};

TEST_P(DragEnter, TakesTilesUrlsAndWebTextAndLightsTheBorderForNewEntries)
{
    const EnterRow &row = GetParam();
    // Held by the test because enter() does not take ownership; it has to outlive the leave below
    // as well.
    const std::unique_ptr<QMimeData> md(row.data(left->folder_id(), right->folder_id()));
    EXPECT_EQ(enter(left, md.get()), row.accepted);
    EXPECT_EQ(left->drop_hovered(), row.border);
    // For an accepted row this must switch the border off. For a refused row no widget took the
    // drag, so the border simply stays off.
    leave(left);
    EXPECT_FALSE(left->drop_hovered());
}

INSTANTIATE_TEST_SUITE_P(
    Drags, DragEnter,
    ::testing::Values(
        EnterRow{"a_tile_of_this_fence", [](qint64 own, qint64) { return tile_data(own, 4); }, true, false},
        EnterRow{"a_tile_of_another_fence", [](qint64, qint64 other) { return tile_data(other, 4); }, true, true},
        EnterRow{"a_file", [](qint64, qint64) { return url_data({QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"))}); },
                 true, true},
        EnterRow{"a_mail_link", [](qint64, qint64) { return url_data({QUrl(QStringLiteral("mailto:a@b.org"))}); },
                 true, true},
        EnterRow{"web_text_in_capitals", [](qint64, qint64) { return text_data(QStringLiteral("  HTTPS://A.org ")); },
                 true, true},
        EnterRow{"a_bare_host_name", [](qint64, qint64) { return text_data(QStringLiteral("example.com")); }, false,
                 false},
        EnterRow{"a_tile_of_folder_zero", [](qint64, qint64) { return tile_data("0:4"); }, false, false},
        EnterRow{"a_tile_of_a_negative_folder", [](qint64, qint64) { return tile_data("-3:4"); }, false, false},
        EnterRow{"a_tile_without_a_colon", [](qint64, qint64) { return tile_data("34"); }, false, false},
        EnterRow{"a_tile_with_a_letter", [](qint64, qint64) { return tile_data("3:4a"); }, false, false},
        EnterRow{"a_tile_with_two_colons", [](qint64, qint64) { return tile_data("3:4:5"); }, false, false},
        EnterRow{"a_tile_that_is_not_utf8", [](qint64, qint64) { return tile_data(QByteArray("3:\xff\xfe")); }, false,
                 false},
        // A malformed tile is judged by what else the drag carries.
        EnterRow{"a_malformed_tile_with_web_text",
                 [](qint64, qint64) {
                     // Neither half is a number, so the tile part fails and the web text alone
                     // gets the drag accepted, with the border that a new entry brings.
                     QMimeData *md = tile_data("x:y");
                     md->setText(QStringLiteral("http://a.org"));
                     return md;
                 },
                 true, true}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- the marks while a drag moves ---------------------------------------------

TEST_F(FenceDrops, TheReorderMarkFollowsThePointerAndSparesTheDraggedTile)
{
    const QList<qint64> ids = fill(left, {QStringLiteral("A.txt"), QStringLiteral("B.txt"), QStringLiteral("C.txt")});
    const std::unique_ptr<QMimeData> md(tile_data(left->folder_id(), ids[0]));
    // The drag starts over A, the tile being dragged, as it would when a user picks it up.
    ASSERT_TRUE(enter(left, md.get(), centre_of(left, 0)));

    // Over its own place: no tile is marked, no border.
    EXPECT_TRUE(move(left, md.get(), centre_of(left, 0)));
    // The move is accepted although nothing is marked, so a null mark does not mean a refused
    // drag.
    EXPECT_EQ(left->reorder_hovered_tile(), nullptr);
    // On to B, then to C: one mark, moving with the pointer.
    EXPECT_TRUE(move(left, md.get(), centre_of(left, 1)));
    // The fence's pointer and the tile's own flag are checked separately, because both must change
    // together when the mark moves on. A stale flag would leave two tiles looking marked.
    EXPECT_EQ(left->reorder_hovered_tile(), left->tiles().at(1));
    EXPECT_TRUE(left->tiles().at(1)->reorder_hovered());
    EXPECT_TRUE(move(left, md.get(), centre_of(left, 2)));
    EXPECT_EQ(left->reorder_hovered_tile(), left->tiles().at(2));
    EXPECT_FALSE(left->tiles().at(1)->reorder_hovered());
    EXPECT_TRUE(left->tiles().at(2)->reorder_hovered());
    // Back over its own place clears the mark.
    EXPECT_TRUE(move(left, md.get(), centre_of(left, 0)));
    EXPECT_EQ(left->reorder_hovered_tile(), nullptr);
    EXPECT_FALSE(left->tiles().at(2)->reorder_hovered());
    // Checked after several moves: reordering within a fence must not light the border at any
    // point up to here.
    EXPECT_FALSE(left->drop_hovered());

    // Marks B again so that the leave has a mark to clear; the step before had already removed the
    // last one.
    EXPECT_TRUE(move(left, md.get(), centre_of(left, 1)));
    leave(left);
    EXPECT_EQ(left->reorder_hovered_tile(), nullptr);
    EXPECT_FALSE(left->tiles().at(1)->reorder_hovered());
}

// The pointer rests on B, where a tile of this fence would set a mark. A foreign entry is added
// after the last one wherever it is dropped, so marking B would promise a place it does not get.
TEST_F(FenceDrops, ATileOfAnotherFenceLightsTheBorderAndMarksNoTile)
{
    fill(left, {QStringLiteral("A.txt"), QStringLiteral("B.txt")});
    const QList<qint64> theirs = fill(right, {QStringLiteral("Z.txt")});
    const std::unique_ptr<QMimeData> md(tile_data(right->folder_id(), theirs[0]));
    ASSERT_TRUE(enter(left, md.get(), centre_of(left, 1)));
    EXPECT_TRUE(move(left, md.get(), centre_of(left, 1)));
    EXPECT_TRUE(left->drop_hovered());
    EXPECT_EQ(left->reorder_hovered_tile(), nullptr);
    leave(left);
    EXPECT_FALSE(left->drop_hovered());
}

TEST_F(FenceDrops, AMarkedTileRetiredByAReloadIsForgottenAndTheDropStillClears)
{
    const QList<qint64> ids = fill(left, {QStringLiteral("A.txt"), QStringLiteral("B.txt")});
    const std::unique_ptr<QMimeData> md(tile_data(left->folder_id(), ids[0]));
    ASSERT_TRUE(enter(left, md.get(), centre_of(left, 1)));
    ASSERT_TRUE(move(left, md.get(), centre_of(left, 1)));
    // A QPointer turns null when the tile is destroyed, which makes the moment of deletion visible
    // to the wait further down.
    QPointer<FenceItemTile> marked = left->reorder_hovered_tile();
    ASSERT_TRUE(marked);
    left->reload_items();
    // Read straight after the reload, before events run, so the fence must let go of the tile
    // without waiting for its deletion.
    EXPECT_EQ(left->reorder_hovered_tile(), nullptr);
    // Lets the old tile be deleted first, so that the leave after it runs when the once-marked
    // tile is gone.
    test::run_events_until([&] { return marked.isNull(); });
    leave(left);
    EXPECT_EQ(left->reorder_hovered_tile(), nullptr);
}

// ---- dropping a tile ----------------------------------------------------------

TEST_F(FenceDrops, ATileDroppedOnAnotherTileOfItsFenceTakesItsPlace)
{
    const QList<qint64> ids = fill(
        left, {QStringLiteral("A.txt"), QStringLiteral("B.txt"), QStringLiteral("C.txt"), QStringLiteral("D.txt")});
    QSignalSpy changed(left, &DesktopFenceWidget::items_changed);
    // A goes from index 0 to C's index 2. Taking A out leaves B, C, D; putting it back at 2 gives
    // B, C, A, D, so C moves forward and D stays.
    EXPECT_TRUE(drop(left, tile_data(left->folder_id(), ids[0]), centre_of(left, 2)));
    EXPECT_EQ(entries(left),
              (QStringList{QStringLiteral("B.txt"), QStringLiteral("C.txt"), QStringLiteral("A.txt"),
                           QStringLiteral("D.txt")}));
    // The tiles shown must follow the stored order, and the whole reorder must be announced once,
    // not once per entry shifted.
    EXPECT_EQ(left->entry_names(), entries(left));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(left->reorder_hovered_tile(), nullptr);
    EXPECT_FALSE(left->drop_hovered());
}

// Drops B on B. The drag is still accepted, but with no change in order there must be no signal,
// so listeners are not told of a change that did not happen.
TEST_F(FenceDrops, ATileDroppedOnItsOwnPlaceIsAcceptedAndChangesNothing)
{
    const QList<qint64> ids = fill(left, {QStringLiteral("A.txt"), QStringLiteral("B.txt")});
    QSignalSpy changed(left, &DesktopFenceWidget::items_changed);
    EXPECT_TRUE(drop(left, tile_data(left->folder_id(), ids[1]), centre_of(left, 1)));
    EXPECT_EQ(entries(left), (QStringList{QStringLiteral("A.txt"), QStringLiteral("B.txt")}));
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(FenceDrops, ATileOfAnotherFenceMovesItsEntryHereAndBothFencesRebuild)
{
    fill(left, {QStringLiteral("A.txt")});
    const QList<qint64> theirs = fill(right, {QStringLiteral("Y.txt"), QStringLiteral("Z.txt")});
    QSignalSpy here(left, &DesktopFenceWidget::items_changed);
    QSignalSpy there(right, &DesktopFenceWidget::items_changed);

    // Uses the default drop point and aims at no tile, since the entry goes to the end in any
    // case.
    EXPECT_TRUE(drop(left, tile_data(right->folder_id(), theirs[0])));

    // After the last entry here, gone there.
    EXPECT_EQ(entries(left), (QStringList{QStringLiteral("A.txt"), QStringLiteral("Y.txt")}));
    EXPECT_EQ(entries(right), QStringList{QStringLiteral("Z.txt")});
    EXPECT_EQ(left->entry_names(), entries(left));
    EXPECT_EQ(right->entry_names(), entries(right));
    // Right has to drop its tile for Y as well, although the drop event went only to Left.
    EXPECT_EQ(right->tiles().size(), 1);
    ASSERT_EQ(here.count(), 1);
    // The signal carries the folder of the receiving fence. Right rebuilds but sends nothing, so a
    // listener hears of the move once.
    EXPECT_EQ(here.at(0).at(0).toLongLong(), left->folder_id());
    EXPECT_EQ(there.count(), 0);
    EXPECT_FALSE(left->drop_hovered());
}

TEST_F(FenceDrops, ATileWhoseEntryIsAlreadyHereOrGoneFromItsFolderChangesNothing)
{
    const QList<qint64> mine = fill(left, {QStringLiteral("A.txt")});
    fill(right, {QStringLiteral("Z.txt")});
    // A.txt is in both folders; B.txt's entry exists but not in Right.
    ASSERT_TRUE(m_engine->add_file_to_virtual_folder(right->folder_id(), mine[0]));
    // Right now shows A as well, so its tiles match its folder before they are recorded for
    // comparison.
    right->reload_items();
    // Gives an id that is valid in the database but has no link in Right, so a payload naming
    // Right and this id describes a move that cannot be made.
    const qint64 elsewhere = *m_engine->link_path_to_virtual_folder(
        *m_engine->create_virtual_folder(m_workspace, QStringLiteral("Other")).id, file(QStringLiteral("B.txt")));
    QSignalSpy here(left, &DesktopFenceWidget::items_changed);
    QSignalSpy there(right, &DesktopFenceWidget::items_changed);
    // The tile pointers are kept because a rebuild makes new tiles: equal lists afterwards mean
    // the same widgets are still in place, which comparing names could not show.
    const QList<FenceItemTile *> left_tiles = left->tiles();
    const QList<FenceItemTile *> right_tiles = right->tiles();

    EXPECT_TRUE(drop(left, tile_data(right->folder_id(), mine[0])));
    EXPECT_TRUE(drop(left, tile_data(right->folder_id(), elsewhere)));

    EXPECT_EQ(entries(left), QStringList{QStringLiteral("A.txt")});
    // A follows Z because it was linked to Right second. The first drop must not remove it from
    // Right, even though Left already has it.
    EXPECT_EQ(entries(right), (QStringList{QStringLiteral("Z.txt"), QStringLiteral("A.txt")}));
    EXPECT_EQ(here.count(), 0);
    EXPECT_EQ(there.count(), 0);
    // Neither fence was rebuilt.
    EXPECT_EQ(left->tiles(), left_tiles);
    EXPECT_EQ(right->tiles(), right_tiles);
}

// ---- dropping files and addresses -------------------------------------------------

// Counts the widgets that come into the grid: the tiles of each rebuild.
class TileArrivals : public QObject
{
public:
    // Only goes up. Tiles removed by a rebuild are not subtracted, so an extra rebuild shows even
    // when the final number of tiles is right.
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Sent while the tile is still being built, so only its widget
        // kind can be told. The empty fence's hint is made whole and then
        // placed, so it shows as what it is, and is no tile: it comes and
        // goes with the empty grid's layout while the drop is read.
        if (event->type() != QEvent::ChildAdded)
            return QObject::eventFilter(watched, event);
        QObject *child = static_cast<QChildEvent *>(event)->child();
        if (child->isWidgetType() && !qobject_cast<QLabel *>(child))
            ++count;
        // The base returns false, so the event still reaches the grid and the filter only watches.
        return QObject::eventFilter(watched, event);
    }
};

TEST_F(FenceDrops, SeveralFilesAreLinkedWithOneRebuildAndOneSignal)
{
    const QList<QUrl> urls{QUrl::fromLocalFile(file(QStringLiteral("one.txt"))),
                           QUrl::fromLocalFile(file(QStringLiteral("two.txt"))),
                           QUrl::fromLocalFile(file(QStringLiteral("three.txt")))};
    QSignalSpy changed(left, &DesktopFenceWidget::items_changed);
    TileArrivals arrivals;
    // ChildAdded is sent to the parent, so the filter sits on the grid container, and it is in
    // place before the drop so that the first tile counts.
    left->grid_container()->installEventFilter(&arrivals);
    EXPECT_TRUE(drop(left, url_data(urls)));
    left->grid_container()->removeEventFilter(&arrivals);
    EXPECT_EQ(entries(left),
              (QStringList{QStringLiteral("one.txt"), QStringLiteral("two.txt"), QStringLiteral("three.txt")}));
    // The three entries must be both stored and shown in the order of the URLs.
    EXPECT_EQ(left->entry_names(), entries(left));
    // One rebuild makes three tiles; one per file would make six.
    EXPECT_EQ(arrivals.count, 3);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toLongLong(), left->folder_id());
}

// The files are read on the fence's drop worker; the GUI thread writes
// them in one write block.
TEST_F(FenceDrops, DroppedFilesAreReadOffTheGuiThreadAndWrittenInOneBlock)
{
    const QList<QUrl> urls{QUrl::fromLocalFile(file(QStringLiteral("one.txt"))),
                           QUrl::fromLocalFile(file(QStringLiteral("two.txt"))),
                           QUrl::fromLocalFile(file(QStringLiteral("three.txt")))};
    QSignalSpy changed(left, &DesktopFenceWidget::items_changed);
    // Created after the files and fences, just before the drag, so the count at the end covers the
    // drop and not the setup.
    const test::SqlStatementLog log(*m_db);
    auto *md = url_data(urls);
    const std::unique_ptr<QMimeData> owned(md);
    // Sends the events by hand because drop() waits for the worker, and this test has to look at
    // the database between the drop and the answer.
    ASSERT_TRUE(enter(left, md));
    QDropEvent event(QPointF(180, 150), kActions, md, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(left, &event);

    EXPECT_TRUE(event.isAccepted());
    EXPECT_TRUE(entries(left).isEmpty()) << "nothing is written before the read answers";
    // Runs the event loop until the signal comes or five seconds pass. The worker's answer is
    // handled in that loop, which is why the check above still finds an empty folder.
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_EQ(entries(left),
              (QStringList{QStringLiteral("one.txt"), QStringLiteral("two.txt"), QStringLiteral("three.txt")}));
    // Three files, one block: a block per file would make this three.
    EXPECT_EQ(log.write_blocks(), 1);
}

struct LinkRow
{
    const char *name;
    // Takes the directory as an argument because it is known only once a test is running.
    std::function<QMimeData *(const QString &dir)> data;
    // Can be true while linked is empty: a drop may be accepted even when nothing in it can be
    // stored.
    bool accepted;
    QStringList linked; // the targets stored, in order
};

void PrintTo(const LinkRow &row, std::ostream *os) { *os << row.name; }

class LinkDrop : public FenceDrops, public ::testing::WithParamInterface<LinkRow>
{
};

TEST_P(LinkDrop, LinksWhatItCanAndAcceptsEveryDragWithUrls)
{
    const LinkRow &row = GetParam();
    // Present for every row, so the rows that name doc.txt point at an existing file; the others
    // ignore it.
    file(QStringLiteral("doc.txt"));
    QSignalSpy changed(left, &DesktopFenceWidget::items_changed);
    EXPECT_EQ(drop(left, row.data(m_dir)), row.accepted);
    // Stored targets are canonical paths, so "<dir>" is replaced with the resolved directory; a
    // temporary directory reached through a symbolic link would not match otherwise. The row is
    // const and replace() edits in place, hence the copy.
    QStringList expected;
    for (const QString &target : row.linked)
        expected << QString(target).replace(QStringLiteral("<dir>"), QFileInfo(m_dir).canonicalFilePath());
    EXPECT_EQ(targets(left), expected);
    // One signal however many entries were linked, and none when nothing was.
    EXPECT_EQ(changed.count(), expected.isEmpty() ? 0 : 1);
    EXPECT_EQ(left->tiles().size(), expected.size());
}

INSTANTIATE_TEST_SUITE_P(
    Drops, LinkDrop,
    ::testing::Values(
        LinkRow{"a_mail_link_alone",
                [](const QString &) { return url_data({QUrl(QStringLiteral("mailto:a@b.org"))}); }, true, {}},
        LinkRow{"a_mail_link_and_plain_text",
                [](const QString &) {
                    // "hello" is no web address, so the fallback to the text finds nothing either.
                    return url_data({QUrl(QStringLiteral("mailto:a@b.org"))}, QStringLiteral("hello"));
                },
                true, {}},
        LinkRow{"an_http_url", [](const QString &) { return url_data({QUrl(QStringLiteral("http://a.org/x"))}); },
                true, {QStringLiteral("http://a.org/x")}},
        LinkRow{"a_file_and_web_text_keeps_the_file_only",
                [](const QString &dir) {
                    return url_data({QUrl::fromLocalFile(dir + QStringLiteral("/doc.txt"))},
                                    QStringLiteral("https://b.org/y"));
                },
                true, {QStringLiteral("<dir>/doc.txt")}},
        LinkRow{"a_mail_link_and_web_text_takes_the_text",
                [](const QString &) {
                    return url_data({QUrl(QStringLiteral("mailto:a@b.org"))}, QStringLiteral(" https://b.org/y "));
                },
                true, {QStringLiteral("https://b.org/y")}},
        LinkRow{"web_text_in_capitals_goes_as_dropped",
                [](const QString &) { return text_data(QStringLiteral("  HTTPS://b.org/Page  ")); }, true,
                {QStringLiteral("HTTPS://b.org/Page")}},
        LinkRow{"web_text_the_engine_refuses_is_left_unaccepted",
                [](const QString &) { return text_data(QStringLiteral("http://")); }, false, {}},
        // Files on another machine are refused untouched; the rest of the
        // drop still links.
        LinkRow{"a_file_url_naming_a_host",
                [](const QString &dir) {
                    // QUrl reads "server" as the host here, leaving "/share/doc.txt" as the path.
                    // In the row after this one the host is empty and the path itself begins with
                    // two slashes, so both spellings need a check.
                    return url_data({QUrl(QStringLiteral("file://server/share/doc.txt")),
                                     QUrl::fromLocalFile(dir + QStringLiteral("/doc.txt"))});
                },
                true, {QStringLiteral("<dir>/doc.txt")}},
        LinkRow{"a_file_url_of_a_network_share",
                [](const QString &) { return url_data({QUrl(QStringLiteral("file:////server/share/doc.txt"))}); },
                true, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(FenceDrops, TheEngineRefusesANetworkPathOnItsOwn)
{
    // Calls the engine directly, past the fence and its reader, with forward slashes here and
    // backslashes next. Each call must return no entry id.
    EXPECT_FALSE(m_engine->link_path_to_virtual_folder(left->folder_id(), QStringLiteral("//server/share/doc.txt")));
    EXPECT_FALSE(m_engine->link_path_to_virtual_folder(left->folder_id(), QStringLiteral("\\\\server\\share\\doc.txt")));
    EXPECT_TRUE(entries(left).isEmpty());
}

// ---- failures ----------------------------------------------------------------------

TEST_F(FenceDrops, AnEngineFailureEndsTheDropInsideTheFence)
{
    // Both fences are filled while the table still exists; the drag then needs only the ids
    // already in hand.
    fill(left, {QStringLiteral("A.txt")});
    const QList<qint64> theirs = fill(right, {QStringLiteral("Z.txt")});
    // Every read of a folder's entries fails from now on.
    m_db->transaction([](core::Connection &conn) { conn.execute(QStringLiteral("DROP TABLE virtual_folder_items")); });
    test::CategoryLog log("kestrune.ui.desktop.fence");
    QSignalSpy changed(left, &DesktopFenceWidget::items_changed);

    // Entering still succeeds, since it looks only at the payload, so the failure happens in the
    // drop itself. The log line checked below confirms that the drop handler was reached, which a
    // false result alone would not.
    EXPECT_FALSE(drop(left, tile_data(right->folder_id(), theirs[0])));

    EXPECT_EQ(changed.count(), 0);
    // The border must go out even though the drop ended in an error.
    EXPECT_FALSE(left->drop_hovered());
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().constFirst().startsWith(QStringLiteral("critical: Unhandled error in fence drop")))
        << log.lines().constFirst().toStdString();
}

// Remembers the warnings it is asked to show.
class WarningLog : public test::SilentPrompts
{
public:
    Button warning(QWidget *, const QString &title, const QString &text, Buttons, Button) override
    {
        // Title and text are joined by a line break, so a test can compare a whole warning as one
        // string.
        shown << title + QLatin1Char('\n') + text;
        return {};
    }
    QStringList shown;
};

TEST_F(FenceDrops, AMoveBetweenFencesThatFailsHalfwayChangesNeitherAndSaysSo)
{
    fill(left, {QStringLiteral("A.txt")});
    const QList<qint64> theirs = fill(right, {QStringLiteral("Z.txt")});
    // The entry's new link is written, then its old one cannot go.
    m_db->transaction([](core::Connection &conn) {
        // RAISE(ABORT) undoes only the failing DELETE and keeps earlier statements of the same
        // transaction. The new link in Left therefore disappears only if the move rolls its
        // transaction back, which is what the entry checks below test.
        conn.execute(QStringLiteral("CREATE TRIGGER refuse_unlink BEFORE DELETE ON virtual_folder_items "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    });
    WarningLog prompts;
    // Declared after the log, so it is destroyed first and the log outlives the scope that uses
    // it.
    const ui::ScopedPrompts scoped(prompts);
    QSignalSpy changed(left, &DesktopFenceWidget::items_changed);

    drop(left, tile_data(right->folder_id(), theirs[0]));

    // Left without Z shows that the new link was rolled back; Right with Z shows that the old one
    // survived.
    EXPECT_EQ(entries(left), QStringList{QStringLiteral("A.txt")});
    EXPECT_EQ(entries(right), QStringList{QStringLiteral("Z.txt")});
    EXPECT_EQ(changed.count(), 0);
    // Said once the drop has returned.
    ASSERT_TRUE(test::run_events_until([&] { return !prompts.shown.isEmpty(); }));
    EXPECT_EQ(prompts.shown, QStringList{QStringLiteral("Could Not Move Item\nThe item could not be moved to this "
                                                        "fence. Both fences are as they were.")});
}

// ---- pictures ---------------------------------------------------------------------

class DropPictures : public FenceDrops, public ::testing::WithParamInterface<const char *>
{
protected:
    void TearDown() override
    {
        // The theme is global, so it is cleared here to keep it from colouring later tests.
        ui::styles::set_active_theme(std::nullopt);
        FenceDrops::TearDown();
    }
};

// Written only with KESTRUNE_SHOT_DIR set, for a person to look at.
TEST_P(DropPictures, TheReorderMarkAndTheDropBorder)
{
    const QString theme = QString::fromLatin1(GetParam());
    // Set before the fences are filled, so the tiles are built under the theme being pictured.
    ui::styles::set_active_theme(theme);
    const QList<qint64> ids = fill(left, {QStringLiteral("Alpha.txt"), QStringLiteral("Beta.txt"),
                                          QStringLiteral("Gamma.txt"), QStringLiteral("Delta.txt")});
    const QList<qint64> theirs = fill(right, {QStringLiteral("Zeta.txt")});
    // Gives the event loop a short time to finish pending layout and painting before the pictures
    // are taken.
    test::run_events_for(50);

    const std::unique_ptr<QMimeData> own(tile_data(left->folder_id(), ids[0]));
    ASSERT_TRUE(enter(left, own.get(), centre_of(left, 0)));
    ASSERT_TRUE(move(left, own.get(), centre_of(left, 2)));
    ASSERT_EQ(left->reorder_hovered_tile(), left->tiles().at(2));
    // grab() renders the widget into a pixmap, so the picture is made and checked even when no
    // directory is set for saving it.
    const QImage marked = left->grab().toImage();
    EXPECT_FALSE(marked.isNull());
    test::save_shot(marked, QStringLiteral("fence-reorder-mark-%1").arg(theme));
    // Clears the reorder mark so that the second picture shows the border alone.
    leave(left);

    const std::unique_ptr<QMimeData> other(tile_data(right->folder_id(), theirs[0]));
    ASSERT_TRUE(enter(left, other.get(), centre_of(left, 1)));
    ASSERT_TRUE(move(left, other.get(), centre_of(left, 1)));
    ASSERT_TRUE(left->drop_hovered());
    const QImage bordered = left->grab().toImage();
    EXPECT_FALSE(bordered.isNull());
    test::save_shot(bordered, QStringLiteral("fence-drop-border-%1").arg(theme));
    leave(left);
}

// Each theme name also becomes part of the test's name and of the picture's file name, so it must
// keep to letters, digits and underscores, which GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Themes, DropPictures, ::testing::Values("liquid_glass", "mica_dark"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace
} // namespace kestrune
